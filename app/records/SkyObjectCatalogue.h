// What the observing records ask of the open catalogues and the chart: whether the object at a
// reference's place carries the names and designations stored with it, finding an object again by
// those names and designations when the catalogue files moved it, the names and designations a
// reference is stored with, the object's J2000 place at the chart's time, and the chart's sort of
// references. The application installs the sky database's answers; until one is installed, no
// reference resolves and none gains names.
#pragma once

#include <SkyObjectID.h>

#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace app {

class SkyObjectCatalogue {
public:
    struct Names {
        std::string type;  // the object type's text ("KOxx" for an open cluster); empty when unknown
        std::string commonNames;  // at most 4, in English, joined by "%%"
        std::string catalogNumbers;  // at most 8 designations in their short form, joined by "%%"
    };
    // The object at a reference's place.
    struct Found {
        int type = 0;
        std::string name;  // its first name in English
    };

    virtual ~SkyObjectCatalogue() = default;

    virtual std::optional<Found> lookUp(const SkyObjectID& id) const = 0;
    // Whether the object at the reference's place is of the type (0: any) and carries the names and
    // designations (at least half of each that are given).
    virtual bool matches(const SkyObjectID& id, const std::vector<std::string>& names,
                         const std::vector<std::string>& designations, int type) const = 0;
    // Finds the object by its place, then by its designations, then by its names; on success id
    // holds the object found. Lenient: the type may differ within its kind and one matching name
    // or designation is enough.
    virtual bool resolve(SkyObjectID& id, const std::vector<std::string>& names,
                         const std::vector<std::string>& designations, bool lenient) const = 0;
    virtual std::optional<Names> names(const SkyObjectID& id) const = 0;
    // The first solar-system object whose name begins with the text.
    virtual std::optional<SkyObjectID> findSolarSystemObjectNamed(const std::string&) const { return std::nullopt; }
    // Right ascension and declination (radians, J2000) at the chart's current time; none without
    // a chart.
    virtual std::optional<std::pair<double, double>> position(const SkyObjectID&) const { return std::nullopt; }
    // Sorts references by a list sort type (1 to 14) at the chart's date, time and place; without a
    // chart they keep their order.
    virtual void sort(std::vector<SkyObjectID>&, int /*sortType*/) const {}

    static void install(std::shared_ptr<const SkyObjectCatalogue> catalogue);
    static const SkyObjectCatalogue* installed();
};

}  // namespace app
