// A reusable date-and-time picker for a Julian date, shown in the time zone of an observing site
// with that site's daylight saving (or in its own zone without a site), with an optional earliest
// and latest date, a date-only mode and a Now button. The delegate receives the chosen date when
// the picker goes away, and every change when it asks for them.
//
// The wheel shows the site's wall-clock time: it runs on UTC and holds the instant moved by the
// site's offset at that instant, so a change across a daylight-saving switch re-fixes the offset.
#pragma once

#include "KVViewController.h"

#include <optional>
#include <string>

namespace kit {
class KVButton;
class KVDatePicker;
}  // namespace kit

namespace app {

// A place whose clock a picker shows: degrees east and north, metres, standard zone in hours.
struct PickerSite {
    std::string name;
    double longitude = 0, latitude = 0, elevation = 0;
    double timeZone = 0;
};

class TimeDatePickerDelegate {
public:
    virtual ~TimeDatePickerDelegate() = default;
    virtual void timeDatePicked(double julianDate) = 0;
    virtual void timeDateChanged(double /*julianDate*/) {}
    virtual void pickerDismissed() {}
};

class TimeDatePickerViewController : public kit::KVViewController {
public:
    explicit TimeDatePickerViewController(QWidget* parent = nullptr);

    std::optional<PickerSite> observingSite;
    double initialJD = 0;
    double minimumJD = 0, maximumJD = 0;  // 0: no limit
    bool dateOnly = false;
    // Whether a site's daylight saving follows the rule of its place (the chart's automatic
    // daylight saving, set by the picker's maker); without it the site keeps its standard zone.
    bool automaticDaylightSaving = true;
    TimeDatePickerDelegate* timeDatePickerDelegate = nullptr;

    kit::KVDatePicker* datePicker() const { return datePicker_; }
    kit::KVButton* nowBtn() const { return nowBtn_; }

    // Sets the wheel up from the properties.
    void updateDateTimeUI();
    // The site's offset from UTC in seconds at the date: its standard zone plus an hour when the
    // date lies in daylight saving by the rule of the site's place (automatic daylight saving),
    // or its standard zone alone.
    static int siteOffsetSeconds(const PickerSite& site, double julianDate, bool automaticDaylightSaving = true);
    int wheelOffsetSeconds() const { return offsetSeconds_; }
    // The wheel's instant as a Julian date, and the wheel moved to one.
    double wheelJulianDate() const;
    void setWheelJulianDate(double julianDate);

    // The wheel's action, and Now.
    void valueChanged();
    void nowTouched();
    void colorize();

    // An error shown as the title, and the regular title put back.
    void setErrorTitle(const QString& text);
    void clearErrorTitle();
    const QString& regularTitleText() const { return regularTitleText_; }

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    kit::KVDatePicker* datePicker_;
    kit::KVButton* nowBtn_;
    int offsetSeconds_ = 0;
    bool settingWheel_ = false;
    QString regularTitleText_;
};

}  // namespace app
