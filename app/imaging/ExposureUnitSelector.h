// The exposure-unit panel of the camera strip: microseconds, milliseconds, seconds and minutes.
// A unit whose single step already lies outside the exposure range is refused with the error
// haptic (and the alert that names the way past the range, where one exists); the selected unit
// is highlighted.
#pragma once

#include "CameraStripPanel.h"
#include "TapticEngine.h"

#include <QString>

#include <cstdint>

namespace app {

class ExposureUnitSelectorDelegate {
public:
    virtual ~ExposureUnitSelectorDelegate() = default;
    virtual void exposureUnitChanged(int64_t unit) = 0;
    virtual void backFromExposureUnitSelector() = 0;
};

class ExposureUnitSelector : public CameraStripPanel {
public:
    struct UnitCheck {
        bool refused = false;
        QString alert;  // empty when the refusal has no alert
    };
    // Whether one step of the unit lies outside the exposure range (of the snapshot mode stored in
    // the settings store), and the alert that goes with it.
    static UnitCheck checkTimeUnits(const fnd::UserDefaults& defaults, int64_t unit);

    // initWithUnit: (the settings store outlives the panel)
    ExposureUnitSelector(const fnd::UserDefaults& defaults, int64_t unit, QWidget* parent = nullptr);

    void setValue(int64_t unit);
    // True when the unit is refused (after the alert and the error haptic).
    bool clampForTimeUnits(int64_t unit);

    void microsecondButtonTapped() { unitTapped(0); }
    void millisecondButtonTapped() { unitTapped(1); }
    void secondButtonTapped() { unitTapped(2); }
    void minuteButtonTapped() { unitTapped(3); }
    void backButtonTapped();

    int64_t value() const { return value_; }
    kit::KVButton* microsecondButton() const { return buttons_[0]; }
    kit::KVButton* millisecondButton() const { return buttons_[1]; }
    kit::KVButton* secondButton() const { return buttons_[2]; }
    kit::KVButton* minuteButton() const { return buttons_[3]; }
    kit::KVButton* backButton() const { return backButton_; }
    ExposureUnitSelectorDelegate* delegate() const { return delegate_; }
    void setDelegate(ExposureUnitSelectorDelegate* delegate) { delegate_ = delegate; }
    kit::TapticEngine::Notification& hapticFeedbackGenerator() { return hapticFeedbackGenerator_; }

    void applyTheme() override;

private:
    void unitTapped(int64_t unit);

    const fnd::UserDefaults& defaults_;
    int64_t value_ = -1;
    kit::KVButton* buttons_[4];
    kit::KVButton* backButton_;
    ExposureUnitSelectorDelegate* delegate_ = nullptr;
    kit::TapticEngine::Notification hapticFeedbackGenerator_;
};

}  // namespace app
