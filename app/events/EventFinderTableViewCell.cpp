/*
 * Turns one SkyEvent into the texts of a list row. setEvent does all the work and writes every
 * text on both of its paths, so a cell can be given another event; the getters only hand out the
 * results. Without a finite place the event's own strings are used; with one the chart formats the
 * moment, and the atlas or PlaceText names the place.
 */
#include "EventFinderTableViewCell.h"

#include "AngleFormats.h"
#include "ChartViewController.h"
#include "CSkyChart.h"
#include "EngineBridge.h"
#include "LocationDatabase.h"

#include <cmath>

namespace events {

namespace {

constexpr size_t kTextSize = 32;

// Latitude and longitude in degrees and whole minutes with their hemisphere letters.
QString PlaceText(double longitude, double latitude)
{
    char lat[kTextSize] = {}, lon[kTextSize] = {};
    FormatDegrees2(kAngleDecimalMinutes | kAngleDirection, lat, sizeof lat, latitude);
    FormatDegrees3(kAngleDecimalMinutes | kAngleDirection, lon, sizeof lon, longitude);
    return QString::fromUtf8(lat) + " " + QString::fromUtf8(lon);
}

}  // namespace

EventFinderTableViewCell::EventFinderTableViewCell(const CSkyTime* chart) : chart_(chart) {}

void EventFinderTableViewCell::setEvent(const SkyEvent& event)
{
    event_ = event;
    eventName_ = QString::fromStdString(event.description);
    // Both coordinates must be finite: NaN or infinity in either one counts as no place.
    const bool hasPlace = std::isfinite(event.lonMax) && std::isfinite(event.latMax);
    clockIcon_ = !hasPlace;
    if (!hasPlace) {
        date_ = QString::fromStdString(event.dateStr);
        time_ = QString::fromStdString(event.timeStr);
        // Drops the place left by an earlier event.
        bestLocation_.clear();
        return;
    }
    const CSkyTime* chart = chart_;
    const double t = event.jdMax == kInfinity ? event.jdStart : event.jdMax;
    char date[kTextSize] = {}, time[kTextSize] = {};
    if (chart) {
        chart->formatUTDateTime(date, sizeof date, chart->dateFormat(), t);
        chart->formatUTDateTime(time, sizeof time, chart->timeFormat(), t);
    }
    date_ = QString::fromUtf8(date);
    time_ = QString::fromUtf8(time) + " " + QString::fromUtf8(LocalizeEngineString("UTC"));

    Location city = {};
    // The distance is an angle in radians: 150 km on a radius of about 6378 km is roughly 0.0235.
    const double distance = FindNearestCity(0, GetCityCount(), &city, event.lonMax, event.latMax);
    // A negative distance: the atlas holds no city.
    if (distance >= 0 && distance * kEarthRadiusKm < kNearestCityLimitKm && city.name)
        bestLocation_ = QString::fromUtf8(city.name);
    else
        bestLocation_ = PlaceText(event.lonMax, event.latMax);
}

}  // namespace events
