// The observing records' catalogue on the open sky database: a stored object reference resolves
// when the database still holds an object at its place, or, when the catalogue files moved it,
// when its catalogue number finds it again (the reference then takes the new place). The names a
// reference carries for validation are the object's type name, its names and its number.
#pragma once

#include "SkyObjectCatalogue.h"

class CSkyDatabase;

namespace app {

class SkyDatabaseCatalogue : public SkyObjectCatalogue {
public:
    explicit SkyDatabaseCatalogue(CSkyDatabase* database) : database_(database) {}

    bool resolve(SkyObjectID& id) const override;
    std::optional<Names> names(const SkyObjectID& id) const override;

    // Installs the database's catalogue for the records (null: none).
    static void installFor(CSkyDatabase* database);

private:
    CSkyDatabase* database_;
};

}  // namespace app
