// The observing records' catalogue on the open sky database and the chart screen's chart: a stored
// reference is checked against the object at its place and found again by its names and
// designations (the database's own matching), its names and designations are the object's
// (in English, whatever language the program shows), its place is computed by the chart and
// lists are sorted by the chart's sort.
#pragma once

#include "SkyObjectCatalogue.h"

class CSkyChart;
class CSkyDatabase;

namespace app {

class SkyDatabaseCatalogue : public SkyObjectCatalogue {
public:
    SkyDatabaseCatalogue(CSkyDatabase* database, CSkyChart* chart) : database_(database), chart_(chart) {}

    std::optional<Found> lookUp(const SkyObjectID& id) const override;
    bool matches(const SkyObjectID& id, const std::vector<std::string>& names,
                 const std::vector<std::string>& designations, int type) const override;
    bool resolve(SkyObjectID& id, const std::vector<std::string>& names, const std::vector<std::string>& designations,
                 bool lenient) const override;
    std::optional<Names> names(const SkyObjectID& id) const override;
    std::optional<SkyObjectID> findSolarSystemObjectNamed(const std::string& name) const override;
    std::optional<std::pair<double, double>> position(const SkyObjectID& id) const override;
    void sort(std::vector<SkyObjectID>& ids, int sortType) const override;

    // Installs the database's catalogue for the records (null database: none); the chart (may be
    // null) gives places and sorts.
    static void installFor(CSkyDatabase* database, CSkyChart* chart = nullptr);

private:
    CSkyDatabase* database_;
    CSkyChart* chart_;
};

}  // namespace app
