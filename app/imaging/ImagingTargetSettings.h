// The imaging settings of one target of a smart telescope's imaging schedule, kept as named keys
// of the target's entry (its cloud dictionary in the schedule):
//
//   "imagingManualCamera"    bool     manual sub-exposure and ISO instead of automatic settings
//   "imagingManualISO"       integer  the ISO, 0 when the chosen value is not one the camera offers
//   "imagingSubExposure"     number   the sub-exposure in seconds
//   "imagingManualDuration"  bool     a custom duration instead of the default
//   "imagingDuration"        number   the custom duration in seconds, at least 60
//   "imagingStartHour"       integer  the manual start time, local clock hour 0-23 ...
//   "imagingStartMinute"     integer  ... and minute 0-59; both absent: an automatic start
//
// Times are Julian dates of the target's imaging night, computed by the chart for its place and
// time: the night's earliest start is the first minute of the target's imaging window (10 degrees
// up, for the custom duration, while the Sun is more than 6 degrees down), and a manual clock time
// is taken in the night that begins at the local noon before that earliest start.
#pragma once

#include "SkyObjectDictionary.h"

#include <cstdint>

class CSkyChart;

namespace app {

class ImagingTargetSettings {
public:
    static constexpr double kDefaultSubExposure = 10;
    static constexpr double kDefaultDuration = 3600;
    static constexpr double kMinimumDuration = 60;
    static constexpr double kMinimumAltitudeDegrees = 10;

    explicit ImagingTargetSettings(SkyObjectDictionary& entry) : entry_(entry) {}

    bool getSkyObjectID(SkyObjectID* id) { return entry_.getSkyObjectID(id); }
    void setWantsManualCameraSettings(bool manual);
    bool wantsManualCameraSettings() const;
    void setManualISO(int32_t iso);
    int32_t manualISO() const;
    void setManualSubExposureSeconds(double seconds);
    double manualSubExposureSeconds() const;
    void setWantsManualDuration(bool manual);
    bool wantsManualDuration() const;
    // Stored at least kMinimumDuration.
    void setImageManualDuration(double seconds);
    double getImageManualDuration() const;
    void setManualStartTime24Hour_minute(int hour, int minute);
    void removeManualStartTime();
    bool hasManualStartTime() const;
    int manualStartHour() const;
    int manualStartMinute() const;

    // The target's imaging window on the chart's night: whether it has one, and its first and
    // last start (Julian dates).
    bool imagingWindow(CSkyChart& chart, double* start, double* end);
    double getImageMinimumAutomaticStartTime(CSkyChart& chart);
    double manualStartTimeAsJDForHour_andMinute_clampToMinimum(int hour, int minute, bool clamp, CSkyChart& chart);
    double getImageStartTime(CSkyChart& chart);

private:
    SkyObjectDictionary& entry_;
};

}  // namespace app
