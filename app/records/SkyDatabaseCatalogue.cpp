/*
 * Answers the records' catalogue questions by translating them into calls on the sky database and
 * the chart. Both are held as plain pointers and never deleted here, so they must outlive the
 * installed catalogue. Methods that need the object itself fetch it through Looked, which frees it
 * on return when the database does not keep it; whatever they return is therefore copied out
 * first. Missing pointers and failed lookups give no value or false, and leave the caller's data
 * alone.
 */
#include "SkyDatabaseCatalogue.h"

#include "CatalogNumbers.h"
#include "CSkyChart.h"
#include "CSkyDatabase.h"
#include "CSkyObject.h"
#include "EngineStrings.h"
#include "ObjectSearch.h"
#include "ObserverState.h"
#include "SkyObjects.h"

#include <cmath>

namespace app {

namespace {

// The object at the reference's place, owned here when the database does not keep it.
struct Looked {
    Looked(CSkyDatabase& database, const SkyObjectID& id)
    {
        // An empty reference skips the query and leaves object null, which callers must test
        // before use.
        if (!IsSkyObjectIDEmpty(&id)) object = database.getSkyObject(&id, &resident);
    }
    ~Looked()
    {
        // The database keeps resident objects, so only the others are deleted.
        if (object && !resident) delete object;
    }
    // A copy would delete the same object a second time.
    Looked(const Looked&) = delete;
    Looked& operator=(const Looked&) = delete;

    CSkyObject* object = nullptr;
    bool resident = false;
};

// The texts as the engine's array of C strings (valid while the texts live).
std::vector<const char*> pointers(const std::vector<std::string>& texts)
{
    std::vector<const char*> out;
    out.reserve(texts.size());
    for (const std::string& text : texts) out.push_back(text.c_str());
    return out;
}

}  // namespace

std::optional<SkyObjectCatalogue::Found> SkyDatabaseCatalogue::lookUp(const SkyObjectID& id) const
{
    if (!database_) return std::nullopt;
    // Held until the return, so the name is read in English whatever language the program shows.
    EnglishLanguageScope english;
    Looked found(*database_, id);
    if (!found.object) return std::nullopt;
    Found result;
    result.type = CSkyObject::getType(found.object);
    const char* names[1] = {nullptr};
    // The assignment copies the text into the result before found releases the object.
    if (GetObjectNames(found.object, names, 1) > 0 && names[0]) result.name = names[0];
    return result;
}

bool SkyDatabaseCatalogue::matches(const SkyObjectID& id, const std::vector<std::string>& names,
                                   const std::vector<std::string>& designations, int type) const
{
    if (!database_) return false;
    EnglishLanguageScope english;
    auto n = pointers(names), d = pointers(designations);
    return database_->skyObjectIDMatches(&id, n.data(), static_cast<int>(n.size()), d.data(),
                                         static_cast<int>(d.size()), type, false);
}

bool SkyDatabaseCatalogue::resolve(SkyObjectID& id, const std::vector<std::string>& names,
                                   const std::vector<std::string>& designations, bool lenient) const
{
    if (!database_) return false;
    auto n = pointers(names), d = pointers(designations);
    // The database works on a copy, so a failed search cannot leave the caller's reference half
    // changed.
    SkyObjectID working = id;
    if (!database_->resolveSkyObjectID(&working, n.data(), static_cast<int>(n.size()), d.data(),
                                       static_cast<int>(d.size()), lenient))
        return false;
    id = working;
    return true;
}

std::optional<SkyObjectCatalogue::Names> SkyDatabaseCatalogue::names(const SkyObjectID& id) const
{
    if (!database_) return std::nullopt;
    EnglishLanguageScope english;
    Looked found(*database_, id);
    if (!found.object) return std::nullopt;
    Names result;
    result.type = ObjectTypeNameFromCode(CSkyObject::getType(found.object));
    const char* texts[4] = {};
    const int nameCount = GetObjectNames(found.object, texts, 4);
    for (int i = 0; i < nameCount; ++i) {
        // The separator goes before each entry but the first, even when a text is null, so
        // positions are kept: "A" and "B" give "A%%B", and a null first text gives "%%B".
        if (i) result.commonNames += "%%";
        if (texts[i]) result.commonNames += texts[i];
    }
    int64_t numbers[8] = {};
    const int numberCount = GetObjectCatalogNumbers(found.object, numbers, 8);
    for (int i = 0; i < numberCount; ++i) {
        // Starts empty on each turn, so no designation can carry over from the previous number.
        char buffer[256] = "";
        FormatCatalogNumber(numbers[i], buffer, sizeof buffer, true);
        if (i) result.catalogNumbers += "%%";
        result.catalogNumbers += buffer;
    }
    return result;
}

std::optional<SkyObjectID> SkyDatabaseCatalogue::findSolarSystemObjectNamed(const std::string& name) const
{
    if (!database_ || name.empty()) return std::nullopt;
    EnglishLanguageScope english;
    SearchQuery query;
    query.name = name;
    // The search is confined to the solar-system file and stops at one result.
    const std::vector<SkyObjectID> found = database_->findObjects(query, kSolarSystemFile, 1);
    if (found.empty()) return std::nullopt;
    return found[0];
}

std::optional<std::pair<double, double>> SkyDatabaseCatalogue::position(const SkyObjectID& id) const
{
    if (!database_ || !chart_) return std::nullopt;
    Looked found(*database_, id);
    if (!found.object) return std::nullopt;
    double ra = 0, dec = 0;
    // Coordinates that are not finite count as no position, so callers never receive NaN or
    // infinity.
    if (!chart_->getObjectCoordinates(found.object, 0, &ra, &dec) || !std::isfinite(ra) || !std::isfinite(dec))
        return std::nullopt;
    return std::make_pair(ra, dec);
}

void SkyDatabaseCatalogue::sort(std::vector<SkyObjectID>& ids, int sortType) const
{
    if (!chart_ || ids.size() < 2) return;
    // Sorting uses the database behind the chart's mechanics rather than database_, so that is the
    // one checked.
    if (!chart_->mechanics().database()) return;
    const ObserverState observer(chart_->mechanics());
    // Reorders the references in place, for the observer state taken from the chart just above.
    SortSkyObjectIDs(*chart_->mechanics().database(), &observer, ids.data(), ids.size(), SortOrder{sortType, 0.0});
}

void SkyDatabaseCatalogue::installFor(CSkyDatabase* database, CSkyChart* chart)
{
    // A null database installs a null catalogue, so installed() then returns null; any earlier
    // catalogue is replaced in either case.
    SkyObjectCatalogue::install(database ? std::make_shared<SkyDatabaseCatalogue>(database, chart) : nullptr);
}

}  // namespace app
