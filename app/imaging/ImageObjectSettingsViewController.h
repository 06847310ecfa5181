// The settings page of one target of a smart telescope's imaging schedule: when imaging starts
// (automatically, or at a clock time inside the target's visibility window), how long it lasts
// (the default, or a custom duration of at least a minute) and whether the camera runs on
// automatic settings or on a manual sub-exposure and ISO. Every change is written into the
// target's entry at once (ImagingTargetSettings names its keys) and the schedule is saved to the
// user's cloud data; a failed save is reported.
#pragma once

#include "ImagingTargetSettings.h"
#include "KVViewController.h"
#include "SkyObjectDictionary.h"

#include <functional>
#include <memory>

class CSkyChart;
class QLabel;
class QPushButton;
class QVBoxLayout;

namespace kit {
class KVDatePicker;
class KVLabel;
class KVSectionHeader;
class KVSegmentedControl;
}  // namespace kit

namespace app {

class ImagingSchedule;
class UserProfile;

class ImageObjectSettingsViewController : public kit::KVViewController {
public:
    using ChartProvider = std::function<CSkyChart*()>;
    using ProfileProvider = std::function<UserProfile&()>;

    // The chart of the chart screen gives the place and time; a schedule is saved in the profile
    // the provider gives.
    ImageObjectSettingsViewController(ChartProvider chart, ProfileProvider profile, QWidget* parent = nullptr);

    void setImagingSchedule(std::shared_ptr<ImagingSchedule> schedule);
    void setSkyObjectDict(SkyObjectDictionary::Ptr entry);
    const std::shared_ptr<ImagingSchedule>& imagingSchedule() const { return imagingSchedule_; }
    const SkyObjectDictionary::Ptr& skyObjectDict() const { return skyObjectDict_; }
    bool isForSchedule() const { return imagingSchedule_ != nullptr; }
    bool isVisibleTonight() const { return isVisibleTonight_; }
    void setIsVisibleTonight(bool visible);

    // Sub-exposure segments: 10, 15, 30 s, and 45 and 60 s on a wedge (capped at 30 s off one).
    static double subExposureForSubExposurePickerSegment(int segment);
    static int subExposurePickerSegmentForSubExposure(double seconds);

    void automaticCameraSettingsChanged();
    void imageDurationCustomChanged();
    void imageStartTimeAutomaticChanged();
    void imageDurationChanged();
    void imageStartTimeChanged();
    void subExposureChanged();
    void isoChanged(int32_t iso);
    // Checks the manual start time against the visibility window; an alert offers to reset it.
    void validateManualStartTime();
    void updateSkyObjectDictFromUI();
    void updateUI();
    void imageStartTimeUpdate();
    // Saves the schedule through the profile; a failure is shown in an alert.
    void saveSchedule();
    void applyTheme();

    kit::KVSegmentedControl* imageStartTimeAutomaticSegControl() const { return imageStartTimeAutomaticSegControl_; }
    kit::KVDatePicker* imageStartTimePicker() const { return imageStartTimePicker_; }
    kit::KVSegmentedControl* imageDurationDefaultSegControl() const { return imageDurationDefaultSegControl_; }
    kit::KVDatePicker* imageDurationPicker() const { return imageDurationPicker_; }
    kit::KVSegmentedControl* automaticCameraSettingsSegControl() const { return automaticCameraSettingsSegControl_; }
    kit::KVSegmentedControl* subExposurePicker() const { return subExposurePicker_; }
    QPushButton* isoPickerPopupButton() const { return isoPickerPopupButton_; }
    int32_t selectedObjectISO() const { return selectedObjectISO_; }
    // The rows of the start-time section now shown (none without a schedule).
    int startTimeRowCount() const;
    QWidget* startTimeSection() const { return startTimeSection_; }
    kit::KVSectionHeader* startTimeHeader() const { return startTimeHeader_; }
    QLabel* availabilityLabel() const { return availabilityLabel_; }
    // The duration picker's count-down in seconds, and setting it.
    double durationPickerSeconds() const;
    void setDurationPickerSeconds(double seconds);

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    void buildISOSelectButton(int32_t iso);
    void rebuildStartTimeSection();
    void setPickerToJulianDate(double jd);
    CSkyChart* chart() const { return chart_ ? chart_() : nullptr; }

    ChartProvider chart_;
    ProfileProvider profile_;
    std::shared_ptr<ImagingSchedule> imagingSchedule_;
    SkyObjectDictionary::Ptr skyObjectDict_;
    bool isVisibleTonight_ = false;
    int32_t selectedObjectISO_ = 0;

    QVBoxLayout* layout_ = nullptr;
    kit::KVSectionHeader* startTimeHeader_ = nullptr;
    QWidget* startTimeSection_ = nullptr;
    kit::KVSegmentedControl* imageStartTimeAutomaticSegControl_ = nullptr;
    QWidget* imageStartTimeCell_ = nullptr;
    kit::KVDatePicker* imageStartTimePicker_ = nullptr;
    kit::KVLabel* minimumStartTimeLabel_ = nullptr;
    QWidget* availabilityCell_ = nullptr;
    QLabel* availabilityLabel_ = nullptr;
    QWidget* riseSetCell_ = nullptr;
    QLabel* riseSetLabel_ = nullptr;
    kit::KVSegmentedControl* imageDurationDefaultSegControl_ = nullptr;
    kit::KVDatePicker* imageDurationPicker_ = nullptr;
    kit::KVLabel* imageDurationLabel_ = nullptr;
    kit::KVSegmentedControl* automaticCameraSettingsSegControl_ = nullptr;
    kit::KVLabel* subExposureLabel_ = nullptr;
    kit::KVSegmentedControl* subExposurePicker_ = nullptr;
    kit::KVLabel* isoLabel_ = nullptr;
    QPushButton* isoPickerPopupButton_ = nullptr;
};

}  // namespace app
