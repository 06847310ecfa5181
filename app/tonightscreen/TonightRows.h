// The rows the tonight screen takes straight from the sky engine: the Sun and Moon card (the
// Sun's set and rise and astronomical twilight, the Moon's rise and set, of the night that begins
// this evening; the Moon's phase, illumination and age at the chart's time) and the night's best
// solar-system and deep-sky objects (at most 16 each, their rise and set of that night), with the
// texts and background colours their cells show. The chart's time and place are read, never
// changed.
#pragma once

#include "CObjectInfo.h"

#include <string>
#include <vector>

class CSkyChart;
class CSkyObject;

namespace tonightscreen {

struct SunAndMoonCard {
    std::string sunrise, sunset, dawn, dusk, moonrise, moonset;
    std::string moonPhase;  // the Moon's phase name
    std::string moonIlluminationAge;  // "%.0f%% illuminated, %.2f days old"
    double sunriseJD = 0, sunsetJD = 0, dawnJD = 0, duskJD = 0, moonriseJD = 0, moonsetJD = 0;
    double moonIlluminatedFraction = 0, moonAgeDays = 0;
    std::string moonImage;  // "Icons/SolarSystem/<phase>.jpg", else "Icons/SolarSystem/Moon.jpg"
};

// The background of an object row: two "#rrggbb" colours, dark first.
struct RowGradient {
    std::string left, right;
    bool leftToRight = true;
};

struct ObjectRow {
    BasicObjectInfo info;
    std::string name, description, riseValue, setValue;
    RowGradient gradient;
};

class TonightRows {
public:
    static constexpr int kCapacity = 16;
    // The rise or set time as given, or "Does not rise" / "Does not set" (localized) when it is
    // empty.
    static std::string objectRiseTimeString(const std::string& text);
    static std::string objectSetTimeString(const std::string& text);

    // The card of the night that begins on the evening of the chart's time (CObjectInfo::nightStart);
    // an empty card without the Sun or the Moon.
    static SunAndMoonCard sunAndMoonCard(CSkyChart& chart);
    // The image a phase name gives when the bundle has it (imageExists answers for a bundle path).
    static std::string moonImageFor(const std::string& phase, bool (*imageExists)(const std::string& path));

    // The best solar-system and deep-sky rows of tonight (level 1), in the engine's order.
    static std::vector<ObjectRow> solarSystemRows(CSkyChart& chart);
    static std::vector<ObjectRow> deepSkyRows(CSkyChart& chart);
    // The texts and background of one engine row.
    static ObjectRow rowFor(CSkyChart& chart, const BasicObjectInfo& info);
    // The gradient of a solar-system body (planets and moons by body number, asteroids by number).
    static RowGradient gradientForPlanet(CSkyObject* body);
};

}  // namespace tonightscreen
