// The manual-exposure panel of the camera strip: an integer exposure in one of four units
// (0 microseconds, 1 milliseconds, 2 seconds, 3 minutes) with +1 and -1 buttons, a text field and
// a units button. The allowed range comes from the smart telescope's cached camera information
// and mount configuration: outside snapshot mode 1 to 30 seconds, up to 12 hours on a wedge, and
// the camera's own range in snapshot mode. A value past either end is held at the end with an
// alert that names the way past it (a wedge, snapshot mode).
//
// The class operations read the stored exposure (written by the strip's receiver, never by the
// panel) and compute the range; they are plain functions of the settings store they are given and
// the message cache.
#pragma once

#include "CameraStripPanel.h"
#include "TapticEngine.h"

#include <QString>

#include <cstdint>

namespace kit {
class KVTextField;
}

namespace app {

class ExposureSettingsDelegate {
public:
    virtual ~ExposureSettingsDelegate() = default;
    virtual void exposureValueUpdated(int64_t value) = 0;
    virtual void backFromExposureSettings() = 0;
    virtual void displayTimeUnitSelector() = 0;
};

class ExposureSettings : public CameraStripPanel {
public:
    enum Unit : int64_t { kMicroseconds = 0, kMilliseconds = 1, kSeconds = 2, kMinutes = 3 };

    static constexpr const char* kValueKey = "Camera:GetCaptureParameters:ManualExposureTimeValue";
    static constexpr const char* kUnitsKey = "Camera:GetCaptureParameters:ManualExposureTimeUnits";
    static constexpr const char* kSnapShotSuffix = "SnapShot";
    // The keys of the current mode (snapshot mode adds the suffix).
    static std::string valueKey(const fnd::UserDefaults& defaults);
    static std::string unitsKey(const fnd::UserDefaults& defaults);

    static bool hasSavedUserDefaults(const fnd::UserDefaults& defaults);
    static int64_t manualExposureTimeValue(const fnd::UserDefaults& defaults);
    static int64_t manualExposureTimeUnits(const fnd::UserDefaults& defaults);
    // One unit in seconds: 0.000001, 0.001, 1, 60; any other code 1.
    static double secondsPerUnit(int64_t unit);
    static double manualExposureTimeInSecondsForUnits_andValue(int64_t unit, int64_t value);
    static double manualExposureTimeInSecondsFromUserDefaults(const fnd::UserDefaults& defaults);
    // "100.0μs", "50.0ms", "30.0s".
    static QString exposureTimeStringForTimeInSeconds(double seconds);
    static QString manualExposureTimeString(const fnd::UserDefaults& defaults);
    static double minimumExposureTime(const fnd::UserDefaults& defaults);
    static double maximumExposureTime(const fnd::UserDefaults& defaults);
    // The allowed integer range in a unit.
    static int64_t minValueForUnits(const fnd::UserDefaults& defaults, int64_t unit);
    static int64_t maxValueForUnits(const fnd::UserDefaults& defaults, int64_t unit);

    // Why a value was held at an end: nothing, past the maximum, below the minimum.
    enum class Limit { None, Maximum, Minimum };
    struct Clamped {
        int64_t value = 0;
        Limit limit = Limit::None;
        // The alert the user sees when warnings are on; empty when none is due.
        QString alert;
    };
    // The allowed value in the unit and the alert its limit calls for (the wedge alert only when
    // the mount is not on a wedge, the snapshot alert only outside snapshot mode).
    static Clamped clampValue_forUnits(const fnd::UserDefaults& defaults, int64_t value, int64_t unit);
    static QString wedgeAlertText(const fnd::UserDefaults& defaults);
    static QString snapShotAlertText(const fnd::UserDefaults& defaults);

    // initWithValue:andUnit: (the range follows the snapshot mode stored in the settings store,
    // which outlives the panel)
    ExposureSettings(const fnd::UserDefaults& defaults, int64_t value, int64_t unit, QWidget* parent = nullptr);

    int64_t minValueForCurrentUnits() const { return minValueForUnits(defaults_, unit_); }
    int64_t maxValueForCurrentUnits() const { return maxValueForUnits(defaults_, unit_); }
    int64_t clampValueForCurrentUnits_warnUser(int64_t value, bool warn) const;
    int64_t clampValue_forUnits_warnUser(int64_t value, int64_t unit, bool warn) const;

    void setValue(int64_t value) { setValue_warnUser(value, false); }
    // Clamps, stores and shows the value; true when clamping changed it.
    bool setValue_warnUser(int64_t value, bool warn);
    void setUnit(int64_t unit);

    void increaseButtonTapped();
    void decreaseButtonTapped();
    void textFieldDidEndEditing();
    void unitsButtonTapped();
    void backButtonTapped();

    int64_t value() const { return value_; }
    int64_t unit() const { return unit_; }
    kit::KVLabel* exposureTitleLabel() const { return exposureTitleLabel_; }
    QWidget* exposureValueBox() const { return exposureValueBox_; }
    kit::KVButton* unitsButton() const { return unitsButton_; }
    kit::KVTextField* exposureValueTextField() const { return exposureValueTextField_; }
    kit::KVButton* increaseButton() const { return increaseButton_; }
    kit::KVButton* decreaseButton() const { return decreaseButton_; }
    kit::KVButton* backButton() const { return backButton_; }
    ExposureSettingsDelegate* delegate() const { return delegate_; }
    void setDelegate(ExposureSettingsDelegate* delegate) { delegate_ = delegate; }
    kit::TapticEngine::Notification& hapticFeedbackGenerator() { return hapticFeedbackGenerator_; }

    // The localised title of a unit code ("Microsec", "Millisec", "Sec", "Min"); empty for others.
    static QString unitTitle(int64_t unit);

private:
    void stepBy(int64_t delta);

    const fnd::UserDefaults& defaults_;
    int64_t value_ = 0;
    int64_t unit_ = kSeconds;
    kit::KVLabel* exposureTitleLabel_;
    QWidget* exposureValueBox_;
    kit::KVButton* unitsButton_;
    kit::KVTextField* exposureValueTextField_;
    kit::KVButton* increaseButton_;
    kit::KVButton* decreaseButton_;
    kit::KVButton* backButton_;
    ExposureSettingsDelegate* delegate_ = nullptr;
    kit::TapticEngine::Notification hapticFeedbackGenerator_;
};

}  // namespace app
