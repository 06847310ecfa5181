// The date-and-time page: sets the chart's date and time with a date picker in the device's time
// zone, with numeric fields stepped by repeating up and down buttons (any year, with the era), by
// typing a Julian date, or by jumping to now, sunrise, sunset, moonrise, moonset, the end of dusk
// or the start of dawn. It switches real time and automatic daylight saving and shows the local
// sidereal time, Universal Time and the daylight-saving state. Every change goes to the chart
// through the chart screen's controller.
#pragma once

#include "KVViewController.h"

#include <memory>

class QLabel;
class QLineEdit;
class QVBoxLayout;

namespace fnd {
class Timer;
}
namespace kit {
class KVButton;
class KVDatePicker;
class KVSegmentedControl;
class KVSwitch;
}  // namespace kit

class CSkyChart;

namespace app {

class ChartViewController;
class TimeZonePickerViewController;

class TimeViewController : public kit::KVViewController {
public:
    // The fields of page 1: the civil date and time on a 12-hour clock with era and AM/PM.
    struct Fields {
        int year = 0, month = 1, day = 1, hour = 12, minute = 0, second = 0;
        bool bce = false, pm = false;
        bool operator==(const Fields&) const = default;
    };
    enum Field { kYear = 0, kMonth, kDay, kHour, kMinute, kSecond, kFieldCount };
    enum Event { kNowEvent = 0, kSunrise, kSunset, kMoonrise, kMoonset, kDuskEnd, kDawnStart, kEventCount };
    static constexpr double kRepeatFirstDelay = 0.5, kRepeatDelay = 0.25;

    explicit TimeViewController(ChartViewController* controller, QWidget* parent = nullptr);
    ~TimeViewController() override;

    // The chart's date as page 1 shows it: civil date and time in the chart's calendar and zone
    // (with daylight saving), the half second carried; astronomical years <= 0 as BCE years in
    // the Julian, Gregorian and mixed calendars.
    static Fields FieldsForChart(const CSkyChart& chart);
    // The Julian date of the fields in the chart's calendar and zone (an hour more while the
    // chart is in daylight saving); out-of-range values carry over.
    static double JulianDateForFields(const CSkyChart& chart, const Fields& fields);
    // The era button applies only to the Julian, Gregorian and mixed calendars.
    static bool EraApplies(int calendar) { return calendar >= 0 && calendar <= 2; }

    int page() const { return page_; }
    void segControlChanged(int index);
    void eventTouched(Event event);
    // A step button held down (field, +1 or -1) and let go.
    void unitUpDownTouchDown(Field field, int sign);
    void unitUpDownTouchUp();
    void handleButtonRepeat();
    void adBCTapped();
    void amPMTapped();
    void timeChangedViaPicker();
    void timeChangedViaAdvancedFields();
    void julianDateEdited();
    void toggleRealtime();
    void toggleAutoDST();
    void updateTime();
    void updateDSTLabel();
    void updateLSTLabel();
    void updateAdvancedFields();
    void showHideAdvancedFields();

    // The fields as typed (text that is not a number reads as 0).
    Fields fieldsFromUI() const;
    // The picker shows the chart's date in the device's zone.
    void setPickerFromChart(bool animated = false);
    // Offers the zone picker; a chosen zone becomes the chart's standard time zone.
    void showTimeZonePicker();

    kit::KVDatePicker* timeDatePicker() const { return timeDatePicker_; }
    kit::KVSegmentedControl* timeDateControl() const { return timeDateControl_; }
    QLineEdit* field(Field f) const { return fields_[f]; }
    kit::KVButton* stepButton(Field f, int sign) const { return sign > 0 ? upButtons_[f] : downButtons_[f]; }
    kit::KVButton* adBCButton() const { return adBCButton_; }
    kit::KVButton* amPMButton() const { return amPMButton_; }
    QLineEdit* julianDateTF() const { return julianDateTF_; }
    QLabel* utcLabel() const { return utcLabel_; }
    QLabel* lstLabel() const { return lstLabel_; }
    QLabel* dstLabel() const { return dstLabel_; }
    kit::KVSwitch* realTimeSwitch() const { return realTimeSwitch_; }
    kit::KVSwitch* autoDSTSwitch() const { return autoDSTSwitch_; }
    kit::KVButton* eventButton(Event event) const { return eventButtons_[event]; }
    QWidget* advancedPicker() const { return advancedPicker_; }
    TimeZonePickerViewController* timeZonePicker() const { return zonePicker_; }

    // Starting to edit a field turns real time off; the field keeps its text until editing ends.
    void textFieldDidBeginEditing(QLineEdit* field);
    QLineEdit* activeTextField() const { return activeTextField_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    CSkyChart* chart() const;
    void turnRealTimeOff();
    void setChartDate(double julianDate);
    // The device zone's offset in seconds at an instant (seconds since 1970).
    static int deviceOffset(double seconds);
    // Julian date of an event on the chart's local day; non-finite when it does not occur.
    double eventDate(Event event) const;
    void buildPage0(QVBoxLayout* layout);
    void buildPage1(QVBoxLayout* layout);
    void watchEditing(QLineEdit* field);

    ChartViewController* controller_;
    kit::KVSegmentedControl* timeDateControl_;
    QWidget *pickerPage_, *dstView_, *advancedPicker_, *advancedView_;
    kit::KVDatePicker* timeDatePicker_;
    QLineEdit* fields_[kFieldCount];
    kit::KVButton *upButtons_[kFieldCount], *downButtons_[kFieldCount];
    kit::KVButton *adBCButton_, *amPMButton_;
    QLineEdit* julianDateTF_;
    QLabel *julianDateLabel_, *utcLabel_, *lstLabel_, *dstLabel_;
    kit::KVButton* eventButtons_[kEventCount];
    kit::KVSwitch *realTimeSwitch_, *autoDSTSwitch_;
    kit::KVButton* zoneButton_;
    TimeZonePickerViewController* zonePicker_ = nullptr;
    std::shared_ptr<fnd::Timer> timeUpdateTimer_;
    int page_ = 0;
    Field repeatingField_ = kYear;
    int repeatingSign_ = 0;  // 0: no step button held
    double repeatDelay_ = kRepeatFirstDelay;
    bool settingPicker_ = false;
    QLineEdit* activeTextField_ = nullptr;
};

}  // namespace app
