// The operations of Utility that ask the chart: object names, rise and set times, local date
// texts and the rotation rule. The chart screen lies above the kit, so it is reached through
// hooks the program sets.
#include "Utility.h"

#include "CatalogNumbers.h"
#include "CPlanet.h"
#include "CSkyChart.h"
#include "CSkyDatabase.h"
#include "KVViewController.h"
#include "ResolvedSkyObject.h"
#include "SkyConstants.h"

#include <cmath>
#include <cstring>
#include <exception>
#include <iostream>
#include <mutex>
#include <typeinfo>

namespace kit {

namespace {

// Answers questions about names, times and rotation by calling the chart through one set of hooks,
// kept in a global behind a mutex. Each query copies the hooks under the lock and calls them after
// its release, so a hook may itself install new hooks without a deadlock. A chart hook that is
// unset or returns null counts as having no chart: the time queries then give an empty result,
// while naming goes on without a database.
std::mutex gChartHooksMutex;
Utility::ChartHooks gChartHooks;

Utility::ChartHooks chartHooks()
{
    std::lock_guard lock(gChartHooksMutex);
    return gChartHooks;
}

CSkyChart* currentChart(const Utility::ChartHooks& hooks) { return hooks.chart ? hooks.chart() : nullptr; }

constexpr size_t kTextLimit = 256;  // results stay below 256 bytes, as the engine's buffers do

// Keeps at most 255 bytes: a text of 300 loses its last 45, one of 255 stays whole.
std::string limited(std::string text)
{
    if (text.size() >= kTextLimit) text.resize(kTextLimit - 1);
    return text;
}

}  // namespace

void Utility::setChartHooks(ChartHooks hooks)
{
    std::lock_guard lock(gChartHooksMutex);
    gChartHooks = std::move(hooks);
}

Utility::ChartHooks Utility::installedChartHooks() { return chartHooks(); }

// An empty list means that the three callable hooks are all set.
std::vector<std::string> Utility::ChartHooks::unset() const
{
    std::vector<std::string> names;
    if (!chart) names.push_back("chart");
    if (!allowRotation) names.push_back("allowRotation");
    if (!lastDeviceOrientation) names.push_back("lastDeviceOrientation");
    return names;
}

// Works on its own copy of the object, so the name written into it below does not reach the
// caller. Types 1 to 29 gain a designation from a non-zero catalogue number; types 30 to 35 have
// their name replaced by the resolved one. With designation D and name N, style 1 gives "D - N"
// and style 2 "N - D"; if either is empty the separator goes too.
std::string Utility::nameForObject_style(SkyObjectID object, int style)
{
    const ChartHooks hooks = chartHooks();
    CSkyChart* chart = currentChart(hooks);
    std::string designation;
    {
        const ResolvedSkyObject resolved(chart ? chart->mechanics().database() : nullptr, &object);
        const int type = CSkyObject::getType(resolved.get());
        if (type >= 1 && type <= 29 && object.catalogNumber != 0) {
            char buffer[kDesignationBufferSize];
            FormatCatalogNumber(object.catalogNumber, buffer, sizeof buffer, !hooks.tablet && object.name[0]);
            // After a leading '$' the next character stands for a Bayer letter: both give way to
            // the letter's name, and the text from index 2 on is kept.
            if (buffer[0] == '$' && buffer[1]) {
                designation = std::string(BayerLetterName(BayerLetterIndex(buffer[1]))) + (buffer + 2);
            } else {
                designation = buffer;
            }
        } else if (type >= 30 && type <= 35) {
            char name[sizeof object.name];
            resolved.get()->getName(name, sizeof name);
            std::memcpy(object.name, name, sizeof name);
            object.name[sizeof object.name - 1] = '\0';
        }
    }
    // The length is bounded by the array, so a name that fills it without a terminator is not read
    // past its end.
    const std::string name(object.name, strnlen(object.name, sizeof object.name));
    const auto joined = [](const std::string& first, const std::string& second) {
        if (first.empty()) return second;
        if (second.empty()) return first;
        return first + " - " + second;
    };
    switch (style) {
    case 1: return limited(joined(designation, name));
    case 2: return limited(joined(name, designation));
    case 3: return limited(designation);
    case 4: return limited(name);
    default: return {};
    }
}

std::optional<double> Utility::riseSetFor_rtsFlag_alt(int32_t body, int16_t flag, double altitude)
{
    CSkyChart* chart = currentChart(chartHooks());
    if (!chart || !chart->mechanics().database()) return std::nullopt;
    CPlanet* planet = chart->mechanics().database()->findPlanetByNumber(body);
    if (!planet) return std::nullopt;
    double julianDate = INFINITY;
    try {
        // An altitude of exactly 0 uses the chart's ordinary rise and set time; any other is taken
        // in degrees and converted to radians.
        julianDate = altitude == 0 ? chart->objectInfo().getRiseSetTime(planet, flag)
                                   : chart->editableMechanics().riseSetTime(planet, flag, altitude * kDegToRad);
    } catch (const std::exception& error) {
        std::cerr << "main: Caught " << typeid(error).name() << ": " << error.what() << '\n';
        return std::nullopt;
    }
    // Infinity is also the starting value, and it must not reach the date conversion.
    if (std::isinf(julianDate)) return std::nullopt;
    return NSDateFromJulianDate(julianDate);
}

std::string Utility::formatLocalDateTime_forSite(double julianDate, const std::optional<SiteClock>& site)
{
    CSkyChart* chart = currentChart(chartHooks());
    if (!chart) return {};
    char buffer[kTextLimit] = "";
    if (site) {
        // Longitude goes before latitude, both in radians, and the zone becomes a fraction of a
        // day: 6 hours pass as 0.25.
        chart->mechanics().formatDateAndTimeAt(buffer, sizeof buffer, julianDate, site->longitude * kDegToRad,
                                               site->latitude * kDegToRad, site->timeZone / 24.0);
    } else {
        chart->mechanics().formatDateAndTime(buffer, sizeof buffer, julianDate);
    }
    return buffer;
}

int Utility::supportedInterfaceOrientations()
{
    const ChartHooks hooks = chartHooks();
    // Only a hook that answers false restricts rotation. The screen is then held to the last
    // device orientation, and a value outside 1 to 4, or an unset hook, still allows all.
    if (!hooks.allowRotation || hooks.allowRotation()) return kAll;
    switch (hooks.lastDeviceOrientation ? hooks.lastDeviceOrientation() : 0) {
    case 1: return kPortrait;
    case 2: return kPortraitUpsideDown;
    case 3: return kLandscapeLeft;
    case 4: return kLandscapeRight;
    default: return kAll;
    }
}

}  // namespace kit
