#include "SkyDatabaseCatalogue.h"

#include "CSkyDatabase.h"
#include "CSkyObject.h"
#include "SkyObjects.h"

#include <memory>

namespace app {

namespace {

// The object at the reference's place, owned here when the database does not keep it.
struct Looked {
    CSkyObject* object = nullptr;
    bool resident = false;
    ~Looked()
    {
        if (object && !resident) delete object;
    }
};

// An object of the reference's type (when it names one) at the reference's place.
bool SameObjectAt(CSkyDatabase& database, const SkyObjectID& id)
{
    if (IsSkyObjectIDEmpty(&id)) return false;
    Looked found;
    found.object = database.getSkyObject(&id, &found.resident);
    if (!found.object) return false;
    return id.type == 0 || CSkyObject::getType(found.object) == id.type;
}

}  // namespace

bool SkyDatabaseCatalogue::resolve(SkyObjectID& id) const
{
    if (!database_) return false;
    if (SameObjectAt(*database_, id)) return true;
    if (id.catalogNumber == 0) return false;
    // Moved by a new edition of the catalogue files: found again by its number.
    SkyObjectID again{};
    database_->resetSearchFilter();
    if (database_->searchByCatalogNumber(id.catalogNumber, id.file, &again, 1) < 1) return false;
    id.file = again.file;
    id.region = again.region;
    id.index = again.index;
    return true;
}

std::optional<SkyObjectCatalogue::Names> SkyDatabaseCatalogue::names(const SkyObjectID& id) const
{
    if (!database_ || IsSkyObjectIDEmpty(&id)) return std::nullopt;
    Looked found;
    found.object = database_->getSkyObject(&id, &found.resident);
    if (!found.object) return std::nullopt;
    Names names;
    const char* type = GetObjectTypeName(CSkyObject::getType(found.object));
    names.type = type ? type : "";
    const char* text = found.object->getNameText();
    names.commonNames = text ? text : "";
    if (id.catalogNumber != 0) names.catalogNumbers = std::to_string(id.catalogNumber);
    return names;
}

void SkyDatabaseCatalogue::installFor(CSkyDatabase* database)
{
    SkyObjectCatalogue::install(database ? std::make_shared<SkyDatabaseCatalogue>(database) : nullptr);
}

}  // namespace app
