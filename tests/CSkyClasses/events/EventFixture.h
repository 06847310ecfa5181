// A chart over the event searches' solar-system catalogue in a temporary folder, and helpers for
// civil instants and the chart's state.
#pragma once

#include "Calendars.h"
#include "CPlanet.h"
#include "CSkyDatabase.h"
#include "CSkyDataWriter.h"
#include "CSkyMechanics.h"
#include "SkyObjects.h"
#include "SolarSystemBodies.h"
#include "SolarSystemCatalogue.h"
#include "TemporaryPaths.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace eventfixture {

constexpr double kDegree = 0.017453292519943295;
constexpr double kMinute = 1.0 / 1440;

// A Julian date (UT) of a Gregorian civil instant in Universal Time.
inline double UT(int year, int month, int day, int hour = 0, int minute = 0, double second = 0)
{
    return CalendarToJulianDate(year, month, day, hour, minute, second, 1, 0);
}

class EventChart : public ::testing::Test {
protected:
    EventChart()
    {
        folder_ = testpaths::MakeTemporaryFolder("skyevents");
        EXPECT_TRUE(WriteEventBodiesCatalogue(folder_ + "/SolarSystem.skydat"));
        database_ = std::make_unique<CSkyDatabase>(folder_.c_str());
        EXPECT_NE(database_->openSolarSystemFile("SolarSystem.skydat", true), nullptr);
        chart = std::make_unique<CSkyMechanics>(database_.get());
    }
    ~EventChart() override
    {
        chart.reset();
        database_.reset();
        std::filesystem::remove_all(folder_);
    }
    // Places the observer (degrees east and north, metres) and the clock.
    void place(double lonDeg, double latDeg, double altitude, double jd)
    {
        chart->setLocation(lonDeg * kDegree, latDeg * kDegree, altitude);
        chart->setJulianDate(jd);
    }
    // Writes the catalogue again with further objects after the bodies and opens it in place of
    // the first, with a new chart (placed again by the caller).
    void reopenWith(const std::vector<CSkyObject*>& extras)
    {
        chart.reset();
        database_.reset();
        EXPECT_TRUE(WriteEventBodiesCatalogue(folder_ + "/SolarSystem.skydat", extras));
        database_ = std::make_unique<CSkyDatabase>(folder_.c_str());
        EXPECT_NE(database_->openSolarSystemFile("SolarSystem.skydat", true), nullptr);
        chart = std::make_unique<CSkyMechanics>(database_.get());
    }
    CSkyDatabase* database() const { return database_.get(); }
    const std::string& folder() const { return folder_; }

    std::unique_ptr<CSkyMechanics> chart;

private:
    std::string folder_;
    std::unique_ptr<CSkyDatabase> database_;
};

// The chart's clock, place and light-time switch, to compare before and after a search.
struct ChartState {
    double jd, lon, lat, alt;
    bool lightTime;
    explicit ChartState(const CSkyMechanics& c)
        : jd(c.julianDate()),
          lon(c.longitude()),
          lat(c.latitude()),
          alt(c.CSkyCoordinates::altitude()),
          lightTime(c.lightTimeOn())
    {}
    bool operator==(const ChartState& o) const
    {
        return jd == o.jd && lon == o.lon && lat == o.lat && alt == o.alt && lightTime == o.lightTime;
    }
};

}  // namespace eventfixture
