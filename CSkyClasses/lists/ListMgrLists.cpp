// The object lists of the list screens: each title of the lists table builds its list by setting
// a search query and searching one catalogue file, or by walking one of the built-in tables.
#include "ListMgr.h"

#include "BuiltInObjectTables.h"
#include "CatalogNumbers.h"
#include "CObjectInfo.h"
#include "CSkyDatabase.h"
#include "CSkyMechanics.h"
#include "CSkyObject.h"
#include "EngineStrings.h"
#include "ObjectSearch.h"
#include "ObserverState.h"
#include "ResolvedSkyObject.h"
#include "SkyConstants.h"
#include "SkyMath.h"
#include "SkyObjects.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <optional>
#include <vector>

namespace {

// Held as a plain pointer and never deleted here, so setChart has to replace it before the chart
// goes away. Builders use it as the observer of their searches and getList as the observer of its
// sort; null selects the paths without an observer.
CSkyMechanics* gChart = nullptr;
ListMgr::SortTypeSource gSortSource;
ListMgr::TonightsBestSource gTonightsBest;
ListMgr::Localizer gLocalizer;
std::vector<std::string> gTitles;

constexpr double kTonightsBestMinAltitude = 6.0 * kDegToRad;  // 6 degrees
constexpr int kGeostationaryCategory = 20;

std::string Localized(const char* text) { return gLocalizer ? gLocalizer(text) : std::string(text); }

// What a list builder works with: the database, the chart (the observer of the list's
// searches; none: objects as stored), the query it sets and the list it appends to.
struct ListBuild {
    CSkyDatabase* db;
    CSkyMechanics* chart;
    std::vector<SkyObjectID>& out;
    // One query serves the whole build: search does not reset it, so conditions set earlier still
    // hold for a later search by the same builder. getList starts every build with a new one.
    SearchQuery query;

    // Appends what the query finds in a file, at most maximum and never past the list's room;
    // the number appended.
    int search(int fileCode, int maximum)
    {
        // The room left in the list can be smaller than the maximum: with 9,990 entries present
        // and a maximum of 100, at most 10 more are asked for.
        const int room = std::min(maximum, ListMgr::kListBufferSize - static_cast<int>(out.size()));
        if (room <= 0) return 0;
        const std::vector<SkyObjectID> found =
            chart ? SearchCatalogFile(*db, query, ObserverState(*chart), fileCode, room)
                  : db->findObjects(query, fileCode, room);
        out.insert(out.end(), found.begin(), found.end());
        return static_cast<int>(found.size());
    }
};

void OnlyRootRegion(SearchQuery& query)
{
    query.regionMin = 0;
    query.regionMax = 0;
}

// Solar-system bodies of one type in the root region of the solar-system file.
void SolarSystemOfType(ListBuild& b, int type, float magnitudeMax, int maximum)
{
    b.query.listAllMatches = true;
    b.query.typeMin = b.query.typeMax = type;
    b.query.magnitudeMax = magnitudeMax;
    OnlyRootRegion(b.query);
    b.search(kSolarSystemFile, maximum);
}

// The Sun and the planets, without the Earth while the observer stands on it (the chart's default
// home): the ground under the observer is no object of its sky, and the chart never draws it then.
// From orbit (a home object) the Earth is a body in view like the others.
void SunAndPlanets(ListBuild& b)
{
    SolarSystemOfType(b, kTypePlanet, SearchQuery::kInfinity, 10000);
    if (b.chart && !b.chart->usesDefaultHome()) return;
    std::erase_if(b.out, [&](const SkyObjectID& id) { return IsEarthID(b.db, &id); });
}

// Only prepares the query; the caller adds its own condition and runs the search. The altitude
// range of -90 to +90 degrees lets satellites below the horizon through as well.
void SatellitesAnyAltitude(ListBuild& b)
{
    b.query.listAllMatches = true;
    b.query.typeMin = b.query.typeMax = kTypeSatellite;
    b.query.altitudeMin = static_cast<float>(-kHalfPi);
    b.query.altitudeMax = static_cast<float>(kHalfPi);
    OnlyRootRegion(b.query);
}

// The Sun as the first entry, then the stars of the stars file that pass the filter.
void SunThenStars(ListBuild& b)
{
    SkyObjectID sun{};
    MakeSunSkyObjectID(&sun);
    // The Sun is added directly and not through the query, so it is in the list whatever filter
    // the caller has set. Its first place lasts only while the list is unsorted: with a sort type
    // other than 0, getList reorders all entries, the Sun included.
    b.out.push_back(sun);
    b.search(kStarsFile, ListMgr::kListBufferSize - 1);
}

// Every object of one or more whole catalogues in the deep-sky file.
void WholeCatalogues(ListBuild& b, std::initializer_list<int> codes)
{
    b.query.listAllMatches = true;
    b.query.name.reset();
    for (int code : codes) {
        // Only the catalogue changes between passes, and results are appended in the order of
        // codes. The passes share the list's room: if the first gave 7,000 entries, the second
        // could add 3,000 at most.
        b.query.catalogNumber = MakeCatalogNumber(code, 0);
        b.search(kDeepSkyFile, ListMgr::kListBufferSize);
    }
}

void ConstellationFileOfType(ListBuild& b, int type)
{
    b.query.listAllMatches = true;
    b.query.typeMin = b.query.typeMax = type;
    b.search(kConstellationsFile, ListMgr::kListBufferSize);
}

// Gives an entry the object's first name, when it has one.
void TakeFirstName(SkyObjectID* id, CSkyObject* object)
{
    const char* name = nullptr;
    if (GetObjectNames(object, &name, 1) > 0 && name && *name) SafeStrCopy(id->name, name, sizeof id->name);
}

// Looks up each table row by the catalogue number of its primary, taking at most one star per row,
// and keeps it only if the loaded object is a double star. search appends the entry first; it is
// then completed in place or removed again.
void BestDoubleStars(ListBuild& b)
{
    b.query.listAllMatches = false;
    for (int i = 0; i < kBestDoubleStarCount; i++) {
        DoubleStarRow row;
        BestDoubleStarEntry(i, &row);
        b.query.catalogNumber = row.primary;
        if (b.search(kStarsFile, 1) == 0) continue;
        SkyObjectID& id = b.out.back();
        bool resident = false;
        CSkyObject* object = b.db->getSkyObject(&id, &resident);
        if (AsDoubleStar(object)) {
            TakeFirstName(&id, object);
            GetObjectCatalogNumbers(object, &id.catalogNumber, 1);
        } else {
            b.out.pop_back();
        }
        // getSkyObject returns either an object that stays resident, which must be left alone, or
        // one that the caller has to delete.
        if (!resident) delete object;
    }
}

// Takes up to two candidates per table row and keeps the first that loads as a variable star, so a
// row adds one entry or none. The candidates use the end of the list only as a workspace and are
// cut off again before the kept one is added.
void BestVariableStars(ListBuild& b)
{
    b.query.listAllMatches = true;
    for (int i = 0; i < kBestVariableStarCount; i++) {
        VariableStarRow row;
        BestVariableStarEntry(i, &row);
        b.query.catalogNumber = row.number;
        const size_t first = b.out.size();
        int found = b.search(kStarsFile, 2);
        // The Tycho file is tried only when the stars file has no match at all; candidates that
        // turn out not to be variable stars do not lead to a second search.
        if (found == 0) found = b.search(kTychoStarsFile, 2);
        std::optional<SkyObjectID> kept;
        for (int k = 0; k < found && !kept; k++) {
            SkyObjectID id = b.out[first + k];
            bool resident = false;
            CSkyObject* object = b.db->getSkyObject(&id, &resident);
            if (AsVariableStar(object)) {
                TakeFirstName(&id, object);
                int64_t numbers[16];
                const int n = GetObjectCatalogNumbers(object, numbers, 16);
                // Starts with the object's first number, or 0 if it has none. The loop then looks
                // through up to 16 numbers and prefers the first one of the variable star
                // catalogue, so such a number in third place still replaces the first.
                id.catalogNumber = n > 0 ? numbers[0] : 0;
                for (int j = 0; j < n; j++) {
                    int code = 0;
                    int64_t number = 0;
                    SplitCatalogNumber(numbers[j], &code, &number);
                    if (code == kCatalogVariableStar) {
                        id.catalogNumber = numbers[j];
                        break;
                    }
                }
                kept = id;
            }
            if (!resident) delete object;
        }
        b.out.resize(first);
        if (kept) b.out.push_back(*kept);
    }
}

using Builder = void (*)(ListBuild&);

// One row per list. The title is the untranslated text, which FindList passes through the
// localizer before comparing. build is a plain function pointer, so the lambdas in the table
// cannot capture anything and get their state from ListBuild or the globals above. defaultSort is
// a sort type value, such as 5 for "Distance".
struct ListRow {
    const char* title;
    Builder build;  // null for the history
    // Rows may share a getter: the three satellite lists use "satellitesSort", so one stored
    // choice governs them all.
    const char* getter;  // the settings document's sort getter; null: none
    const char* selector;
    int defaultSort;
    bool commonNames;
};

const ListRow kLists[] = {
    {"History", nullptr, nullptr, nullptr, 0, true},
    {"Tonight's Best",
     [](ListBuild& b) {
         // Without a source of its own the list comes from the engine's tonight-best builder.
         int n = 0;
         // The list is filled through a raw pointer, so the vector gets its full size of 10,000
         // entries first and is cut to the returned count afterwards. The clamp turns a negative
         // count into an empty list.
         b.out.resize(ListMgr::kListBufferSize);
         if (gTonightsBest)
             n = gTonightsBest(b.chart, b.out.data(), ListMgr::kListBufferSize, 1, kTonightsBestMinAltitude);
         else if (b.chart)
             n = CObjectInfo(b.chart, ObjectInfoSettings())
                     .getTonightsBestList(1, b.out.data(), ListMgr::kListBufferSize, kTonightsBestMinAltitude);
         b.out.resize(static_cast<size_t>(std::clamp(n, 0, ListMgr::kListBufferSize)));
     },
     "tonightsBestSort", "setTonightsBestSort", 6, false},
    {"Sun & Planets", SunAndPlanets, "planetsSort", "setPlanetsSort", 2, true},
    {"Moons", [](ListBuild& b) { SolarSystemOfType(b, kTypeMoon, SearchQuery::kInfinity, 10000); }, "moonsSort",
     "setMoonsSort", 2, true},
    {"Brightest Asteroids", [](ListBuild& b) { SolarSystemOfType(b, kTypeAsteroid, 13.0f, 100); }, "asteroidsSort",
     "setAsteroidsSort", 4, true},
    {"Brightest Comets", [](ListBuild& b) { SolarSystemOfType(b, kTypeComet, 16.0f, 100); }, "cometsSort",
     "setCometsSort", 4, true},
    {"Current Satellites",
     [](ListBuild& b) {
         b.query.altitudeMin = 0.0f;
         b.query.altitudeMax = static_cast<float>(kHalfPi);
         SolarSystemOfType(b, kTypeSatellite, 14.0f, 100);
     },
     "satellitesSort", "setSatellitesSort", 4, true},
    {"GPS Satellites",
     [](ListBuild& b) {
         SatellitesAnyAltitude(b);
         b.query.caseSensitive = true;
         b.query.substring = true;
         b.query.name = "GPS";
         b.search(kSolarSystemFile, 100);
     },
     "satellitesSort", "setSatellitesSort", 4, true},
    {"Geostationary Satellites",
     [](ListBuild& b) {
         SatellitesAnyAltitude(b);
         b.query.selectSatelliteCategory(kGeostationaryCategory);
         b.search(kSolarSystemFile, 100);
     },
     "satellitesSort", "setSatellitesSort", 4, true},
    {"Brightest Stars",
     [](ListBuild& b) {
         b.query.listAllMatches = true;
         b.query.magnitudeMax = 1.7f;
         SunThenStars(b);
     },
     "brightestStarsSort", "setBrightestStarsSort", 4, true},
    {"Nearest Stars",
     [](ListBuild& b) {
         b.query.listAllMatches = true;
         b.query.distanceMin = 0.0f;
         b.query.distanceMax = 3.65f;
         SunThenStars(b);
     },
     "nearestStarsSort", "setNearestStarsSort", 5, true},
    {"Best Double Stars", BestDoubleStars, "doubleStarsSort", "setDoubleStarsSort", 0, true},
    {"Best Variable Stars", BestVariableStars, "variableStarsSort", "setVariableStarsSort", 0, true},
    {"Named Stars",
     [](ListBuild& b) {
         b.query.listAllMatches = true;
         b.query.magnitudeMax = 30.0f;
         b.query.name = "";  // any object with a name
         SunThenStars(b);
     },
     "namedStarsSort", "setNamedStarsSort", 1, true},
    {"Best Deep Sky Objects",
     [](ListBuild& b) {
         b.query.listAllMatches = false;
         b.query.magnitudeMax = 14.0f;
         b.query.name = "";
         b.search(kDeepSkyFile, ListMgr::kListBufferSize);
     },
     "deepSkySort", "setDeepSkySort", 1, false},
    {"Messier Objects", [](ListBuild& b) { WholeCatalogues(b, {kCatalogMessier}); }, "messierSort", "setMessierSort", 2,
     false},
    {"Caldwell Objects", [](ListBuild& b) { WholeCatalogues(b, {kCatalogCaldwell}); }, "caldwellSort",
     "setCaldwellSort", 2, false},
    // Both catalogues: the list is named for both.
    {"NGC-IC Objects",
     [](ListBuild& b) {
         WholeCatalogues(b, {kCatalogNGC, kCatalogIC});
     },
     "ngcICSort", "setNgcICSort", 9, false},
    {"NGC Objects", [](ListBuild& b) { WholeCatalogues(b, {kCatalogNGC}); }, "ngcSort", "setNgcSort", 9, false},
    {"IC Objects", [](ListBuild& b) { WholeCatalogues(b, {kCatalogIC}); }, "icSort", "setIcSort", 9, false},
    {"Constellations", [](ListBuild& b) { ConstellationFileOfType(b, kTypeConstellation); }, "constellationsSort",
     "setConstellationsSort", 1, true},
    {"Asterisms", [](ListBuild& b) { ConstellationFileOfType(b, kTypeAsterism); }, "asterismsSort", "setAsterismsSort",
     1, true},
    {"Meteor Showers", [](ListBuild& b) { ConstellationFileOfType(b, kTypeMeteorShower); }, "meteorShowersSort",
     "setMeteorShowersSort", 1, true},
};

// A subset of kLists in an order of its own, and indexOfTitle returns places in this order:
// "Moons" is 2 here but 3 in kLists. The texts must match the titles in kLists exactly, or
// FindList does not find the list. Titles left out here, such as "GPS Satellites", can still be
// built by getList.
const char* const kMainTitles[ListMgr::kMainTitleCount] = {
    "Tonight's Best",   "Sun & Planets",    "Moons",          "Current Satellites", "Brightest Asteroids",
    "Brightest Comets", "Brightest Stars",  "Nearest Stars",  "Named Stars",        "Best Deep Sky Objects",
    "Messier Objects",  "Caldwell Objects", "Constellations", "Asterisms",          "Meteor Showers"};

const ListRow* FindList(const std::string& title)
{
    for (const ListRow& row : kLists)
        if (Localized(row.title) == title) return &row;
    return nullptr;
}

}  // namespace

void ListMgr::setChart(CSkyMechanics* chart) { gChart = chart; }
void ListMgr::setSortTypeSource(SortTypeSource source) { gSortSource = std::move(source); }
void ListMgr::setTonightsBestSource(TonightsBestSource source) { gTonightsBest = std::move(source); }

void ListMgr::setLocalizer(Localizer localizer)
{
    gLocalizer = std::move(localizer);
    // FindList localizes afresh on each call, so titles cached under the former localizer might no
    // longer match. The cache is refilled by the next getTitlesOfLists; a reference obtained
    // earlier sees it empty until then.
    gTitles.clear();
}

const std::vector<std::string>& ListMgr::getTitlesOfLists()
{
    if (gTitles.empty())
        for (const char* title : kMainTitles) gTitles.push_back(Localized(title));
    return gTitles;
}

int ListMgr::indexOfTitle(const std::string& title)
{
    const std::vector<std::string>& titles = getTitlesOfLists();
    for (size_t i = 0; i < titles.size(); i++)
        if (titles[i] == title) return static_cast<int>(i);
    return -1;
}

int ListMgr::defaultSortTypeForList(const std::string& title)
{
    if (const ListRow* row = FindList(title)) return row->defaultSort;
    fprintf(stderr, "Couldn't find sort type for %s\n", title.c_str());
    return 0;
}

std::string ListMgr::localizedStringForSortType(int value)
{
    if (value < 0 || value >= kSortTypeCount) return "";
    return Localized(cStringForSortType(value));
}

// Finds the row, settles the sort type, lets the row's builder fill the entries and sorts them. An
// unknown title returns early with the provisional sort type 1. Without a database the list still
// gets its title, sort type and selector, but no entries.
std::shared_ptr<ObjectList> ListMgr::getList(const std::string& title)
{
    auto list = std::make_shared<ObjectList>();
    list->setTitle(title);
    list->setSortType(1);
    list->setShowCommonName(true);

    CSkyDatabase* db = skyDatabase();

    const ListRow* row = FindList(title);
    if (!row) return list;
    int sortType = row->defaultSort;
    if (row->getter && gSortSource) {
        const int stored = gSortSource(row->getter);
        // A stored 0 counts as a choice and overrides the default; only a negative answer leaves
        // the default in place.
        if (stored >= 0) sortType = stored;
    }
    list->setSortType(sortType);
    list->setShowCommonName(row->commonNames);
    list->setSettingsSelector(row->selector ? row->selector : "");

    if (!row->build) {
        list->setList(history());
        list->setCount(historyCount());
        list->setSortType(0);
        list->setIsHistory(true);
        return list;
    }
    std::vector<SkyObjectID> ids;
    if (db) {
        ListBuild build{db, gChart, ids, SearchQuery()};
        row->build(build);
        // With sort type 2 ("Catalog Number") the Sun and planets keep the order in which the
        // search returned them. The test uses the untranslated row title, so it works in any
        // language.
        const bool fileOrder = strcmp(row->title, "Sun & Planets") == 0 && sortType == 2;
        // Sort type 0 keeps the builder's order, which for the double and variable star lists is
        // that of their tables.
        if (!fileOrder && sortType != 0) {
            // Right ascension from 0 h.
            if (gChart) {
                const ObserverState observer(*gChart);
                SortSkyObjectIDs(*db, &observer, ids.data(), ids.size(), SortOrder{sortType, 0.0});
            } else {
                SortSkyObjectIDs(*db, nullptr, ids.data(), ids.size(), SortOrder{sortType, 0.0});
            }
        }
    }
    list->setIDs(std::move(ids));
    return list;
}
