// The snapshot-mode panel of the camera strip: one switch for the mode of short exposures. Its
// class operations own the stored mode ("KeyHalcyonSnapShotMode", off when absent) in the settings
// store they are given, which the bar, the focuser panel and the exposure panels read; the switch
// itself only reports the user's choice to the delegate, which decides whether to store it.
#pragma once

#include "CameraStripPanel.h"

namespace kit {
class KVSwitch;
}

namespace app {

class SnapShotModeOptionsDelegate {
public:
    virtual ~SnapShotModeOptionsDelegate() = default;
    virtual void snapShotModeValueUpdated(bool on) = 0;
    virtual void backFromSnapShotModeOptions() = 0;
};

class SnapShotModeOptions : public CameraStripPanel {
public:
    static constexpr const char* kSnapShotModeKey = "KeyHalcyonSnapShotMode";
    static bool snapShotModeFromUserDefaults(const fnd::UserDefaults& defaults);
    static void enableSnapShotMode(fnd::UserDefaults& defaults);
    static void disableSnapShotMode(fnd::UserDefaults& defaults);

    // initWithValue
    explicit SnapShotModeOptions(bool value, QWidget* parent = nullptr);

    void snapShotModeSwitchTapped(kit::KVSwitch* sender);
    void backButtonTapped();

    kit::KVLabel* snapShotModeLabel() const { return snapShotModeLabel_; }
    kit::KVSwitch* snapShotModeSwitch() const { return snapShotModeSwitch_; }
    kit::KVButton* backButton() const { return backButton_; }
    SnapShotModeOptionsDelegate* delegate() const { return delegate_; }
    void setDelegate(SnapShotModeOptionsDelegate* delegate) { delegate_ = delegate; }

private:
    kit::KVLabel* snapShotModeLabel_;
    kit::KVSwitch* snapShotModeSwitch_;
    kit::KVButton* backButton_;
    SnapShotModeOptionsDelegate* delegate_ = nullptr;
};

}  // namespace app
