// What an object search asks for, as a value: the name or number it looks for, the type range,
// the ranges of place, horizon, brightness, distance, size and separation, a time window, the
// region identifiers and the satellite categories it admits. A default query is the open one:
// any name and number, types 1 to 42, every range unbounded, all satellite categories, every
// match listed. Searches take a query and leave it as it is, so any number of them may run at
// once, each with its own.
//
// Ranges are radians (right ascension, declination, altitude, azimuth, size, separation),
// parsecs (distance) and Julian dates (the time window).
#pragma once

#include <array>
#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "SkyMath.h"

class CSkyDataRegion;
class CSkyObject;

struct SearchQuery {
    static constexpr float kInfinity = std::numeric_limits<float>::infinity();
    static constexpr int kSatelliteCategoryCount = 256;

    // The text names begin with (or equal, or contain), and the catalogue number objects carry
    // (0: any); with neither, any object of the ranges.
    std::optional<std::string> name;
    int64_t catalogNumber = 0;
    // When set, an object passes by carrying a number that matches one of these (a number with
    // the catalogue's code alone matches every number of that catalogue).
    std::vector<int64_t> catalogNumberList;
    bool caseSensitive = false;
    bool wholeName = false;
    bool substring = false;
    // Names in the engine language (through its string table) rather than English; such a
    // search walks the regions instead of the name indexes.
    bool localizedNames = false;
    // Every match is listed; when off a result already present (by place, number or name) is
    // not listed again.
    bool listAllMatches = true;

    int32_t typeMin = 1;
    int32_t typeMax = 42;
    float distanceMin = 0.0f;
    float distanceMax = kInfinity;
    float magnitudeMin = -kInfinity;
    float magnitudeMax = kInfinity;
    float raMin = -kInfinity;
    float raMax = kInfinity;
    float decMin = -kInfinity;
    float decMax = kInfinity;
    float sizeMin = 0.0f;
    float sizeMax = kInfinity;
    double timeWindowStart = -kInfinity;
    double timeWindowEnd = kInfinity;
    float altitudeMin = -kInfinity;
    float altitudeMax = kInfinity;
    float azimuthMin = -kInfinity;
    float azimuthMax = kInfinity;
    float separationMin = 0.0f;
    float separationMax = kInfinity;
    int32_t constellation = 0;  // 0: any
    // Region identifiers allowed, compared unsigned: 0 to -1 allows every region.
    int32_t regionMin = 0;
    int32_t regionMax = -1;
    // The place (east longitude and latitude, radians) the time window is seen from when the
    // search has no observer.
    double longitude = 0.0;
    double latitude = 0.0;

    SearchQuery() { satelliteCategories.fill(true); }

    // Categories above 255 read as not allowed and are ignored when set.
    bool satelliteCategory(int category) const;
    void setSatelliteCategory(int category, bool allowed);
    // Allows this category alone.
    void selectSatelliteCategory(int category);
    std::array<bool, kSatelliteCategoryCount> satelliteCategories;

    // Type, satellite category, catalogue numbers and names.
    bool matchesObject(CSkyObject* object) const;
    // Whether a region may hold a match, by identifier, distance and magnitude, before its
    // records are read.
    bool regionMayMatch(CSkyDataRegion* region) const;

    // Which criteria of place, horizon, brightness, distance, size and separation ask nothing.
    struct OpenCriteria {
        bool sky = false;  // right ascension, declination and constellation
        bool horizon = false;
        bool magnitude = false;
        bool distance = false;
        bool size = false;
        bool separation = false;
        bool all() const { return sky && horizon && magnitude && distance && size && separation; }
    };
    OpenCriteria openCriteria() const;
};

// How a search sees objects from its observer. A search without one tests objects at their places
// as stored (stars that have none at their catalogue place) and the time window from the query's
// place; with one, every object it tests is brought to the observer's instant first. One search at
// a time uses an observer.
class SearchObserver {
public:
    virtual ~SearchObserver() = default;
    // The object with its apparent direction, magnitude and distance at the observer's instant:
    // a copy that stays valid until the next call, or the object itself.
    virtual CSkyObject* computed(CSkyObject* object) = 0;
    // A unit direction of the fundamental frame in the equator of date and in the horizon frame.
    virtual Vector3 toEquatorial(const Vector3& direction) const = 0;
    virtual Vector3 toHorizon(const Vector3& direction) const = 0;
    // The observer's east longitude and latitude (radians).
    virtual double longitude() const = 0;
    virtual double latitude() const = 0;
};
