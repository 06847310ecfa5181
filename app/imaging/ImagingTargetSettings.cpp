/*
 * Reads and writes the imaging settings in a target's entry and turns them into start times for
 * the night. Each getter copes with a value that is absent or of the wrong type by using a
 * default. For times, imagingWindow asks the chart when the target can be imaged,
 * getImageMinimumAutomaticStartTime makes the earliest start from that, and a manual clock time is
 * placed in the same night. Nothing is cached, so a start time follows the chart's current date
 * and place.
 */
#include "ImagingTargetSettings.h"

#include "CSkyChart.h"
#include "SkyConstants.h"

#include <algorithm>
#include <cmath>

namespace app {

namespace {

constexpr const char* kManualCamera = "imagingManualCamera";
constexpr const char* kManualISO = "imagingManualISO";
constexpr const char* kSubExposure = "imagingSubExposure";
constexpr const char* kManualDuration = "imagingManualDuration";
constexpr const char* kDuration = "imagingDuration";
constexpr const char* kStartHour = "imagingStartHour";
constexpr const char* kStartMinute = "imagingStartMinute";
constexpr double kDarkSunAltitudeDegrees = -6;

// An absent key or a value that is not a boolean counts as false; get is reached only after the
// type test, since it throws on another type.
bool Flag(const nlohmann::json& value) { return value.is_boolean() && value.get<bool>(); }

double Number(const nlohmann::json& value, double fallback)
{
    return value.is_number() && std::isfinite(value.get<double>()) ? value.get<double>() : fallback;
}

}  // namespace

void ImagingTargetSettings::setWantsManualCameraSettings(bool manual) { entry_.setValue_forKey(manual, kManualCamera); }

bool ImagingTargetSettings::wantsManualCameraSettings() const { return Flag(entry_.valueForKey(kManualCamera)); }

void ImagingTargetSettings::setManualISO(int32_t iso) { entry_.setValue_forKey(iso, kManualISO); }

int32_t ImagingTargetSettings::manualISO() const
{
    return static_cast<int32_t>(Number(entry_.valueForKey(kManualISO), 0));
}

void ImagingTargetSettings::setManualSubExposureSeconds(double seconds)
{
    entry_.setValue_forKey(seconds, kSubExposure);
}

double ImagingTargetSettings::manualSubExposureSeconds() const
{
    return Number(entry_.valueForKey(kSubExposure), kDefaultSubExposure);
}

void ImagingTargetSettings::setWantsManualDuration(bool manual) { entry_.setValue_forKey(manual, kManualDuration); }

bool ImagingTargetSettings::wantsManualDuration() const { return Flag(entry_.valueForKey(kManualDuration)); }

void ImagingTargetSettings::setImageManualDuration(double seconds)
{
    // The limit is applied here and again on reading: 30 seconds is stored as 60, and a 30 that
    // got into the entry some other way is read as 60 too.
    entry_.setValue_forKey(std::max(seconds, kMinimumDuration), kDuration);
}

double ImagingTargetSettings::getImageManualDuration() const
{
    return std::max(Number(entry_.valueForKey(kDuration), kDefaultDuration), kMinimumDuration);
}

void ImagingTargetSettings::setManualStartTime24Hour_minute(int hour, int minute)
{
    entry_.setValue_forKey(std::clamp(hour, 0, 23), kStartHour);
    entry_.setValue_forKey(std::clamp(minute, 0, 59), kStartMinute);
}

void ImagingTargetSettings::removeManualStartTime()
{
    // Both keys are set to null, which hasManualStartTime takes for absent because it asks for
    // numbers.
    entry_.setValue_forKey(nullptr, kStartHour);
    entry_.setValue_forKey(nullptr, kStartMinute);
}

bool ImagingTargetSettings::hasManualStartTime() const
{
    // Half a time does not count: with the hour alone the start stays automatic.
    return entry_.valueForKey(kStartHour).is_number() && entry_.valueForKey(kStartMinute).is_number();
}

int ImagingTargetSettings::manualStartHour() const
{
    return std::clamp(static_cast<int>(Number(entry_.valueForKey(kStartHour), 0)), 0, 23);
}

int ImagingTargetSettings::manualStartMinute() const
{
    return std::clamp(static_cast<int>(Number(entry_.valueForKey(kStartMinute), 0)), 0, 59);
}

bool ImagingTargetSettings::imagingWindow(CSkyChart& chart, double* start, double* end)
{
    SkyObjectID id{};
    // An entry that refers to no object has no window, and start and end keep the values the
    // caller gave them.
    if (!entry_.getSkyObjectID(&id)) return false;
    double best = 0;
    return chart.objectInfo().getImagingWindowForID(&id, &best, start, end, kMinimumAltitudeDegrees * kDegToRad,
                                                    wantsManualDuration() ? getImageManualDuration() : 0,
                                                    chart.mechanics().julianDate());
}

double ImagingTargetSettings::getImageMinimumAutomaticStartTime(CSkyChart& chart)
{
    const double now = chart.mechanics().julianDate();
    double start = 0, end = 0;
    // A window that has already opened gives the present moment, so the automatic start does not
    // lie in the past.
    if (imagingWindow(chart, &start, &end) && std::isfinite(start)) return std::max(start, now);
    // Without a window: the coming dark, or now when it is dark already.
    double dusk = 0;
    chart.editableMechanics().sunRiseSetAround(nullptr, &dusk, nullptr, kDarkSunAltitudeDegrees * kDegToRad);
    return std::isfinite(dusk) ? std::max(dusk, now) : now;
}

double ImagingTargetSettings::manualStartTimeAsJDForHour_andMinute_clampToMinimum(int hour, int minute, bool clamp,
                                                                                  CSkyChart& chart)
{
    const double minimum = getImageMinimumAutomaticStartTime(chart);
    // Local Julian dates start at local noon: the night's noon is the one before its earliest start.
    const double localMinimum = minimum + chart.mechanics().timeZone();
    // Works in local days that run from noon to noon, so an evening and the following morning
    // share one whole number. If the earliest start is local 2460000.3 (19:12), the noon is
    // 2460000. A time of 22:30 gives (22 + 12) % 24 = 10 hours, 630 minutes, 2460000.4375; 02:00
    // gives 14 hours, 2460000.5833, after midnight in the same night. The time zone, in days, is
    // taken off again at the end. With clamp, 18:00 (2460000.25) would move up to 2460000.3.
    const double localNoon = std::floor(localMinimum);
    const int minutesAfterNoon = ((std::clamp(hour, 0, 23) + 12) % 24) * 60 + std::clamp(minute, 0, 59);
    const double time = localNoon + minutesAfterNoon / 1440.0 - chart.mechanics().timeZone();
    return clamp ? std::max(time, minimum) : time;
}

double ImagingTargetSettings::getImageStartTime(CSkyChart& chart)
{
    if (!hasManualStartTime()) return getImageMinimumAutomaticStartTime(chart);
    // Passes false for clamp, so the user's clock time is returned as set, even when it is before
    // the earliest start.
    return manualStartTimeAsJDForHour_andMinute_clampToMinimum(manualStartHour(), manualStartMinute(), false, chart);
}

}  // namespace app
