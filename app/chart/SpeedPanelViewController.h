// The speed panels: two small panels of one-touch chart settings that the chart screen keeps
// under its status bar. The left one steps the star and deep-sky magnitude limits (held down, a
// step repeats every 0.25 s), switches the field-of-view indicator rings, looks north, east,
// south or west and picks the coordinate system; the right one sets wide and narrow fields of
// view, mirrors the chart and toggles the meridian, the ecliptic, the constellations, the
// asterisms and daylight.
#pragma once

#include "FOVIndicator.h"

#include <QObject>
#include <QPointer>
#include <QWidget>

#include <functional>

class QLabel;

namespace kit {
class KVRoundedBorderedButton;
class KVSegmentedControl;
}  // namespace kit

namespace app {

class ChartViewController;

class SpeedPanelViewController : public QObject {
public:
    // Tags of the step buttons.
    static constexpr int kStarMinus = 1001, kStarPlus = 1002, kDeepSkyMinus = 1003, kDeepSkyPlus = 1004;
    static constexpr double kRepeatInterval = 0.25;
    static constexpr const char* kRingOn = "\u25CB";

    // Builds both panels, hidden, as children of parent.
    SpeedPanelViewController(ChartViewController* controller, QWidget* parent);
    ~SpeedPanelViewController() override;

    QWidget* leftView() const { return leftView_; }
    QWidget* rightView() const { return rightView_; }

    // The user's field-of-view indicators by index; without a source there are none.
    std::function<FOVIndicator::Ptr(int index)> fovIndicatorAtIndex;

    // Sets every control from the chart; runs whenever a panel is shown.
    void viewWillAppear();
    void segControlChanged(kit::KVSegmentedControl* control);
    void ringSegControlTapped(int segment);
    void toggleButtonTapped(kit::KVRoundedBorderedButton* button);
    // A step button held down (its tag) and let go.
    void touchDownOnSegControl(int tag);
    void touchUpOnSegControl();
    void handleButtonRepeat();

    kit::KVSegmentedControl* starMagSegControl() const { return starMagSegControl_; }
    kit::KVSegmentedControl* dsoMagSegControl() const { return dsoMagSegControl_; }
    kit::KVSegmentedControl* ringsSegControl() const { return ringsSegControl_; }
    kit::KVSegmentedControl* azSegControl() const { return azSegControl_; }
    kit::KVSegmentedControl* coordSystemSegControl() const { return coordSystemSegControl_; }
    kit::KVSegmentedControl* wideFovSegControl() const { return wideFovSegControl_; }
    kit::KVSegmentedControl* narrowFovSegControl() const { return narrowFovSegControl_; }
    kit::KVSegmentedControl* flipSegControl() const { return flipSegControl_; }
    QLabel* starMagLabel() const { return starMagLabel_; }
    QLabel* dsoMagLabel() const { return dsoMagLabel_; }
    kit::KVRoundedBorderedButton* meridianButton() const { return meridianButton_; }
    kit::KVRoundedBorderedButton* eclipticButton() const { return eclipticButton_; }
    kit::KVRoundedBorderedButton* constellationsButton() const { return constellationsButton_; }
    kit::KVRoundedBorderedButton* asterismsButton() const { return asterismsButton_; }
    kit::KVRoundedBorderedButton* daylightButton() const { return daylightButton_; }
    // The step button with the tag (on the minus and plus ends of the magnitude controls).
    QWidget* stepButton(int tag) const;
    int buttonTag() const { return buttonTag_; }
    float starLimit() const { return starLimit_; }
    float dsoLimit() const { return dsoLimit_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    kit::KVSegmentedControl* addSegments(QWidget* panel, const QStringList& titles);
    void refreshMagnitudeLabels();
    void redraw();
    bool telescopeConnected() const;
    // Field-of-view indicator i, when it exists.
    FOVIndicator::Ptr indicator(int index) const;

    ChartViewController* controller_;
    QPointer<QWidget> leftView_, rightView_;
    kit::KVSegmentedControl *starMagSegControl_, *dsoMagSegControl_, *ringsSegControl_, *azSegControl_,
        *coordSystemSegControl_, *wideFovSegControl_, *narrowFovSegControl_, *flipSegControl_;
    QLabel *starMagLabel_, *dsoMagLabel_, *starMagLimitLabel_, *dsoMagLimitLabel_, *ringsLabel_, *flipLabel_;
    kit::KVRoundedBorderedButton *meridianButton_, *eclipticButton_, *constellationsButton_, *asterismsButton_,
        *daylightButton_;
    int buttonTag_ = 0;
    float starLimit_ = 0, dsoLimit_ = 0;
};

}  // namespace app
