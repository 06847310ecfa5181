#include "TonightRows.h"

#include "CObjectInfo.h"
#include "CPlanet.h"
#include "CSkyChart.h"
#include "CSkyDatabase.h"
#include "EngineBridge.h"
#include "ObserverSky.h"
#include "ObserverState.h"
#include "RiseSetSearch.h"
#include "SkyConstants.h"
#include "SkyObjects.h"
#include "Utility.h"

#include <Paths.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <memory>

namespace tonightscreen {

namespace {

constexpr double kAstronomicalTwilight = -18.0 * kDegToRad;

std::string LocalizedString(const char* text) { return std::string(LocalizeEngineString(text)); }

bool BundleImageExists(const std::string& path)
{
    std::error_code ignored;
    return std::filesystem::is_regular_file(fnd::Paths::bundleFilePath(path), ignored);
}

// The rows the engine fills in a sky of their own at the chart's instant and place, made into
// screen rows: the live chart's time and place never move for them.
template <typename Fill>
std::vector<ObjectRow> RowsOf(CSkyChart& chart, Fill fill)
{
    ObserverSky sky{ObserverState(chart.mechanics())};
    ObjectInfoSettings settings = chart.objectInfoSettings();
    settings.recompute = true;
    settings.riseSetForNight = true;
    CObjectInfo info(&sky.mechanics(), settings);
    auto infos = std::make_unique<BasicObjectInfo[]>(TonightRows::kCapacity);
    const int count = std::clamp(fill(info, infos.get()), 0, TonightRows::kCapacity);
    std::vector<ObjectRow> rows;
    rows.reserve(static_cast<size_t>(count));
    for (int i = 0; i < count; ++i) rows.push_back(TonightRows::rowFor(chart, infos[i]));
    return rows;
}

}  // namespace

std::string TonightRows::objectRiseTimeString(const std::string& text)
{
    return text.empty() ? LocalizedString("Does not rise") : text;
}

std::string TonightRows::objectSetTimeString(const std::string& text)
{
    return text.empty() ? LocalizedString("Does not set") : text;
}

std::string TonightRows::moonImageFor(const std::string& phase, bool (*imageExists)(const std::string&))
{
    const std::string named = "Icons/SolarSystem/" + phase + ".jpg";
    if (!phase.empty() && imageExists && imageExists(named)) return named;
    return "Icons/SolarSystem/Moon.jpg";
}

SunAndMoonCard TonightRows::sunAndMoonCard(CSkyChart& chart)
{
    SunAndMoonCard card;
    if (!chart.mechanics().database()) return card;
    // A sky of the card's own at the chart's instant and place: the live chart never moves.
    ObserverSky sky{ObserverState(chart.mechanics())};
    CPlanet* sun = sky.sun();
    CPlanet* moon = sky.moon();
    if (!sun || !moon) return card;
    ObjectInfoSettings settings = chart.objectInfoSettings();
    settings.recompute = true;
    settings.riseSetForNight = true;
    CObjectInfo info(&sky.mechanics(), settings);
    const double now = sky.origin().julianDate();
    sky.compute(sun);
    sky.compute(moon);
    BasicObjectInfo row;
    info.fillSolarSystemBasicInfo(sun, &row, now, now + 1);
    card.sunrise = objectRiseTimeString(row.rise);
    card.sunset = objectSetTimeString(row.set);
    card.dawn = row.dawn;
    card.dusk = row.dusk;
    card.sunriseJD = row.riseJD;
    card.sunsetJD = row.setJD;
    // The night's evening dusk and its next morning's dawn, as the texts give them.
    RiseSetSearch twilight(sky.origin());
    const double night = CObjectInfo::nightStart(sky.origin());
    card.dawnJD = twilight.find(sun, kEventRise, kAstronomicalTwilight, night + 0.5);
    card.duskJD = twilight.find(sun, kEventSet, kAstronomicalTwilight, night);
    info.fillSolarSystemBasicInfo(moon, &row, now, now + 1);
    card.moonrise = objectRiseTimeString(row.rise);
    card.moonset = objectSetTimeString(row.set);
    card.moonriseJD = row.riseJD;
    card.moonsetJD = row.setJD;
    card.moonPhase = row.illum;
    sky.setJulianDate(now);
    sky.compute(moon);
    card.moonIlluminatedFraction = moon->getIlluminatedFraction();
    card.moonAgeDays = GetMoonAge(now);
    char illuminated[64], age[64];
    std::snprintf(illuminated, sizeof illuminated, LocalizedString("%.0f%% illuminated").c_str(),
                  card.moonIlluminatedFraction * 100.0);
    std::snprintf(age, sizeof age, LocalizedString("%.2f days old").c_str(), card.moonAgeDays);
    card.moonIlluminationAge = std::string(illuminated) + ", " + age;
    card.moonImage = moonImageFor(card.moonPhase, &BundleImageExists);
    return card;
}

std::vector<ObjectRow> TonightRows::solarSystemRows(CSkyChart& chart)
{
    return RowsOf(chart, [](CObjectInfo& info, BasicObjectInfo* rows) {
        return info.fillPlanetsTonightInfo(1, rows, kCapacity);
    });
}

std::vector<ObjectRow> TonightRows::deepSkyRows(CSkyChart& chart)
{
    return RowsOf(chart, [](CObjectInfo& info, BasicObjectInfo* rows) {
        return info.fillDeepSkyTonightInfo(1, rows, kCapacity);
    });
}

ObjectRow TonightRows::rowFor(CSkyChart& chart, const BasicObjectInfo& info)
{
    ObjectRow row;
    row.info = info;
    row.name = kit::Utility::nameForObject_style(info.objectID, 2);
    row.setValue = objectSetTimeString(info.set);
    row.riseValue = info.setJD == INFINITY ? std::string(" - ") : objectRiseTimeString(info.rise);
    char text[160];
    if (info.mag[0]) {
        char magnitude[64];
        std::snprintf(magnitude, sizeof magnitude, LocalizedString("Mag. %s").c_str(), info.mag);
        std::snprintf(text, sizeof text, LocalizedString("%s in %s").c_str(), info.type, info.constellationAbb);
        row.description = std::string(magnitude) + " " + text;
    } else {
        std::snprintf(text, sizeof text, LocalizedString("%s in %s").c_str(), info.type, info.constellation);
        row.description = text;
    }
    if (info.objectID.file == kSolarSystemFile) {
        // Without the body the row keeps the default colours of a solar-system row.
        row.gradient = {"#030D3B", "#8CAA9B", true};
        CSkyDatabase* database = chart.mechanics().database();
        bool resident = true;
        CSkyObject* body = database ? database->getSkyObject(&info.objectID, &resident) : nullptr;
        if (body) {
            row.gradient = gradientForPlanet(body);
            if (!resident) delete body;
        }
    } else {
        row.gradient = {"#0DFFFFFF", "#1AFFFFFF", false};  // white at 5 % and 10 %
    }
    return row;
}

RowGradient TonightRows::gradientForPlanet(CSkyObject* object)
{
    const int type = CSkyObject::getType(object);
    CPlanet* body = AsPlanet(object);
    const int number = body ? body->getNumber() : 0;
    auto pair = [](const char* left, const char* right) { return RowGradient{left, right, true}; };
    if (type == kTypePlanet) {
        switch (number) {
        case 1: return pair("#242324", "#cbcbcb");
        case 2: return pair("#605347", "#b5a99d");
        case 4: return pair("#0B1324", "#B8A894");
        case 5: return pair("#2b1509", "#78716d");
        case 6: return pair("#3c3510", "#d9c681");
        case 7: return pair("#0d292d", "#84a5ac");
        case 8: return pair("#0C0C26", "#505785");
        case 9: return pair("#170505", "#cab2a6");
        default: break;
        }
    } else if (IsMoonObject(object)) {
        return pair("#292425", "#7F7572");
    } else if (type == kTypeComet) {
        return pair("#07192b", "#267dd0");
    } else if (type == kTypeAsteroid) {
        switch (number) {
        case 1: return pair("#23211c", "#afa998");
        case 134340: return pair("#170505", "#cab2a6");
        case 136108: return pair("#292625", "#988d87");
        case 136199: return pair("#2c2825", "#9e9b99");
        case 136472: return pair("#28190b", "#beb0a3");
        default: return pair("#111010", "#adadad");
        }
    } else if (type == kTypeMoon) {
        return number == 606 ? pair("#030D3B", "#8CAA9B") : pair("#2c2b29", "#c9bdb1");
    }
    return pair("#111010", "#adadad");
}

}  // namespace tonightscreen
