// The radial selection menu: round image buttons laid 40 degrees apart on a circle around the
// selected object, one per selection command, clockwise from the top. It follows the selection
// while open; a button runs its command and closes the menu.
#pragma once

#include <QWidget>

#include <functional>
#include <string>
#include <vector>

namespace kit {
class KVRoundedButton;
}

namespace app {

class RadialSelectionMenu : public QWidget {
public:
    static constexpr int kRadius = 56;
    static constexpr int kButtonSide = 40;
    static constexpr int kImageSide = 28;

    explicit RadialSelectionMenu(QWidget* parent);

    struct Entry {
        std::string identifier, image;
    };
    // The buttons for the entries; endAngle is where the last one sits (degrees from the top).
    void setEntries(const std::vector<Entry>& entries, double endAngle);
    // Centres the menu on a point of the parent.
    void placeAt(QPoint centre);
    QPoint centre() const { return geometry().center(); }
    const std::vector<kit::KVRoundedButton*>& buttons() const { return buttons_; }
    // Called with the chosen entry's identifier.
    std::function<void(const std::string&)> onChoose;
    void adjustColorScheme();

private:
    std::vector<kit::KVRoundedButton*> buttons_;
    std::vector<std::string> identifiers_;
};

}  // namespace app
