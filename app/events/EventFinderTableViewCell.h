// The event row of the events finder's list (and of the tonight screen's events): the event's
// name, its date and time, and where it is best seen. An event without a place of maximum shows
// the date and time texts its search wrote (local time) with a clock mark; an event with one shows
// the moment of its maximum (its start when the maximum is not known) in Universal Time, and the
// nearest city of the built-in atlas when one lies within 150 km of that place, else the place's
// latitude and longitude. The cell keeps a copy of its event; the list's delegate paints its texts.
#pragma once

#include "EventsFinder.h"
#include "SkyConstants.h"

#include <QString>

class CSkyTime;

namespace events {

class EventFinderTableViewCell {
public:
    // A city farther from the place of maximum than this (km) is not named.
    static constexpr double kNearestCityLimitKm = 150.0;
    // The Earth's equatorial radius (km), which turns a city's angular distance into kilometres.
    static constexpr double kEarthRadiusKm = ::kEarthRadiusKm;

    // The texts follow the date and time formats of the chart (the main chart when null).
    explicit EventFinderTableViewCell(const CSkyTime* chart = nullptr);

    void setEvent(const SkyEvent& event);
    SkyEvent getEvent() const { return event_; }

    const QString& eventName() const { return eventName_; }
    const QString& dateText() const { return date_; }
    const QString& timeText() const { return time_; }
    const QString& bestLocationText() const { return bestLocation_; }
    // Shown for an event without a place of maximum, in place of the place's text.
    bool clockIconShown() const { return clockIcon_; }
    bool bestLocationShown() const { return !clockIcon_; }
    // Date and time stand at the row's right end when the event has a place, else at its left.
    bool timesRightAligned() const { return !clockIcon_; }

private:
    const CSkyTime* chart_;
    SkyEvent event_;
    QString eventName_, date_, time_, bestLocation_;
    bool clockIcon_ = false;
};

}  // namespace events
