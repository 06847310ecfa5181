// The go-to-coordinates panel: right ascension (hours, minutes, seconds) and declination (sign,
// degrees, minutes, seconds) in the chart's equatorial frame of date, starting at the telescope's
// last position. Each field is held to its range when it is left and when GoTo is pressed; GoTo
// sends the telescope there through the session, which reports failures itself.
#pragma once

#include <KVViewController.h>

#include <functional>

class QLabel;
class QLineEdit;
class QPushButton;

namespace kit {
class KVSegmentedControl;
}

namespace app {

class TelescopeSession;

class GoToCoordsViewController : public kit::KVViewController {
public:
    enum Field { RaHours, RaMinutes, RaSeconds, DecDegrees, DecMinutes, DecSeconds, FieldCount };

    explicit GoToCoordsViewController(TelescopeSession& session, QWidget* parent = nullptr);

    // Called once the panel has gone (Cancel, GoTo, or the telescope disconnecting).
    void setDismissedHandler(std::function<void()> handler) { dismissed_ = std::move(handler); }
    // Places the panel with its top-left corner at the point in the parent; a negative y is
    // raised to 0 and the height shortened by as much.
    void showViewAt(QPoint point);

    // The value of a field's text held to the field's range, and its text as shown.
    static double limitedValue(Field field, const QString& text);
    static QString formatted(Field field, double value);

    QLineEdit* field(Field f) const { return fields_[f]; }
    kit::KVSegmentedControl* decPosNegControl() const { return decPosNegControl_; }
    // Ends editing and sends the coordinates 0.5 s later.
    void goToTouched();
    // Reads, limits and sends the coordinates (radians of date), then hides the panel.
    void goToNow();
    void cancelTouched() { hideView(); }
    void hideView();
    void textFieldDidEndEditing(Field f);

private:
    TelescopeSession& session_;
    std::function<void()> dismissed_;
    QLineEdit* fields_[FieldCount] = {};
    kit::KVSegmentedControl* decPosNegControl_;
    QPushButton* goToButton_;
    QPushButton* cancelButton_;
    bool hidden_ = false;
};

}  // namespace app
