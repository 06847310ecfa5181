// The events finder: which sky events of the requested kinds happen between two instants, seen
// from the chart's place or from anywhere on Earth. It runs the searches of the eclipses, meteor
// showers, planetary events, phenomena of the planets' moons, Moon phases and seasons, merges
// their events in time order up to a cap, and writes each event's local date and time texts.
// Failure: 0 events added; FormatEventText reports a bad pattern by returning false.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "SkyConstants.h"
#include "SkyObjectID.h"

class CSkyMechanics;

// Event categories (SkyEvent::type, EventSearchRequest::categories).
enum : uint64_t {
    kEventJovianMoons = 0,  // the type of Jupiter's moon phenomena; request bit kRequestJovianMoons
    kEventEclipse = 1,
    kEventMoonPhase = 2,
    kEventPlanetary = 4,
    kEventPlanetMoons = 8,
    kRequestJovianMoons = 16,
    kEventMeteorShower = 32,
    kEventSeason = 64,
    kEventAppulse = 512,
};

// Eclipse kinds: lunar 1 penumbral, 2 partial, 4 total; solar 8 partial, 16 total, 32 annular,
// 64 hybrid.
constexpr uint64_t kLunarEclipseKinds = 0x07;
constexpr uint64_t kSolarEclipseKinds = 0x78;

struct SkyEvent {
    uint64_t type = 0;
    uint64_t subType = 0;
    std::string title;
    std::string description;
    std::string timeStr;
    std::string dateStr;
    std::vector<SkyObjectID> skyObjectIds;
    double jdStart = kInfinity;
    double jdEnd = -kInfinity;
    double jdMax = kInfinity;
    double jdStartTotal = kInfinity;
    double jdEndTotal = -kInfinity;
    double lonMax = kInfinity;
    double latMax = kInfinity;
    double elevationMax = kInfinity;

    // jdMax when known, else jdStart.
    double timeKey() const { return jdMax != kInfinity ? jdMax : jdStart; }
};

struct EventSearchRequest {
    uint64_t categories = 0;
    uint64_t eclipseKinds = 0;
    uint64_t moonPhaseKinds = 0;
    uint64_t planetaryKinds = 0;
    std::vector<int32_t> planets;
    uint64_t moonKinds = 0;
    std::vector<int32_t> moonSystems;
    uint64_t seasonKinds = 0;
    uint64_t appulseKinds = 0;
    double moonNearPlanetDegrees = 0, moonNearStarDegrees = 0, moonNearStarMagnitude = 0;
    double planetNearPlanetDegrees = 0, planetNearStarDegrees = 0, planetNearStarMagnitude = 0;
    bool visibleAnywhere = false;
};

// Appends the requested events between start and end (UT), sorted by time, at most maximumCount
// in the list altogether, then remakes the date and time texts of every event of the list.
// Returns the number added. The chart is left at its own time and place.
int FindSkyEvents(CSkyMechanics* chart, const EventSearchRequest* request, std::vector<SkyEvent>* events,
                  int maximumCount, double start, double end);

// A request for the event's category and kind only.
EventSearchRequest MakeEventSearchRequest(const SkyEvent& event);

void AppendSkyEvent(std::vector<SkyEvent>* events, const SkyEvent& event);

// The pattern filled with one text, as snprintf does it. The pattern must hold exactly one "%s"
// (and any number of "%%"); false, with out untouched, for any other pattern or a formatting
// error.
bool FormatEventText(const char* pattern, const char* argument, std::string* out);
