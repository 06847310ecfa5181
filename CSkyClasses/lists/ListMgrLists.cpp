// The object lists of the list screens: each title of the lists table builds its list by setting
// the search filter and searching one catalogue file, or by walking one of the built-in tables.
#include "ListMgr.h"

#include "BuiltInObjectTables.h"
#include "CatalogNumbers.h"
#include "CObjectInfo.h"
#include "CSkyDatabase.h"
#include "CSkyMechanics.h"
#include "CSkyObject.h"
#include "EngineStrings.h"
#include "ResolvedSkyObject.h"
#include "SearchContext.h"
#include "SkyMath.h"
#include "SkyObjects.h"

#include <cstdio>
#include <cstring>

namespace {

CSkyMechanics* gChart = nullptr;
ListMgr::SortTypeSource gSortSource;
ListMgr::TonightsBestSource gTonightsBest;
ListMgr::Localizer gLocalizer;
std::vector<std::string> gTitles;
SkyObjectID gListBuffer[ListMgr::kListBufferSize];

constexpr double kTonightsBestMinAltitude = 0.10471975511963333;  // 6 degrees
constexpr int kGeostationaryCategory = 20;

std::string Localized(const char* text) { return gLocalizer ? gLocalizer(text) : std::string(text); }

// What a list builder works with.
struct ListBuild {
    CSkyDatabase* db;
    CSkyMechanics* chart;
    SkyObjectID* out;
};

void OnlyRootRegion(CSkyDatabase* db)
{
    db->regionMin = 0;
    db->regionMax = 0;
}

// Solar-system bodies of one type in the root region of the solar-system file.
int SolarSystemOfType(const ListBuild& b, int type, float magnitudeMax, int maximum)
{
    b.db->setListAllMatches(true);
    b.db->typeMin = b.db->typeMax = type;
    b.db->magnitudeMax = magnitudeMax;
    OnlyRootRegion(b.db);
    return SearchDataFile(b.chart, b.db, kSolarSystemFile, b.out, maximum);
}

// The Sun and the planets, without the Earth while the observer stands on it (the chart's default
// home): the ground under the observer is no object of its sky, and the chart never draws it then.
// From orbit (a home object) the Earth is a body in view like the others.
int SunAndPlanets(const ListBuild& b)
{
    const int found = SolarSystemOfType(b, kTypePlanet, CSkyDatabase::kSearchInfinity, 10000);
    if (b.chart && !b.chart->usesDefaultHome()) return found;
    int kept = 0;
    for (int i = 0; i < found; i++)
        if (!IsEarthID(b.db, &b.out[i])) b.out[kept++] = b.out[i];
    return kept;
}

void SatellitesAnyAltitude(const ListBuild& b)
{
    b.db->setListAllMatches(true);
    b.db->typeMin = b.db->typeMax = kTypeSatellite;
    b.db->altitudeMin = static_cast<float>(-kHalfPi);
    b.db->altitudeMax = static_cast<float>(kHalfPi);
    OnlyRootRegion(b.db);
}

// The Sun as the first entry, then the stars of the stars file that pass the filter.
int SunThenStars(const ListBuild& b)
{
    MakeSunSkyObjectID(&b.out[0]);
    return 1 + SearchDataFile(b.chart, b.db, kStarsFile, b.out + 1, ListMgr::kListBufferSize - 1);
}

// Every object of one or more whole catalogues in the deep-sky file.
int WholeCatalogues(const ListBuild& b, std::initializer_list<int> codes)
{
    b.db->setListAllMatches(true);
    b.db->setSearchName(nullptr);
    int count = 0;
    for (int code : codes) {
        b.db->setSearchCatalogNumber(MakeCatalogNumber(code, 0));
        count += SearchDataFile(b.chart, b.db, kDeepSkyFile, b.out + count, ListMgr::kListBufferSize - count);
    }
    b.db->setSearchCatalogNumber(0);
    return count;
}

int ConstellationFileOfType(const ListBuild& b, int type)
{
    b.db->setListAllMatches(true);
    b.db->typeMin = b.db->typeMax = type;
    b.db->setSearchName(nullptr);
    b.db->setSearchCatalogNumber(0);
    return SearchDataFile(b.chart, b.db, kConstellationsFile, b.out, ListMgr::kListBufferSize);
}

// Gives an entry the object's first name, when it has one.
void TakeFirstName(SkyObjectID* id, CSkyObject* object)
{
    const char* name = nullptr;
    if (GetObjectNames(object, &name, 1) > 0 && name && *name) SafeStrCopy(id->name, name, sizeof id->name);
}

int BestDoubleStars(const ListBuild& b)
{
    b.db->setListAllMatches(false);
    int count = 0;
    for (int i = 0; i < kBestDoubleStarCount; i++) {
        DoubleStarRow row;
        BestDoubleStarEntry(i, &row);
        b.db->setSearchName(nullptr);
        b.db->setSearchCatalogNumber(row.primary);
        if (SearchDataFile(b.chart, b.db, kStarsFile, b.out + count, 1) == 0) continue;
        bool resident = false;
        CSkyObject* object = b.db->getSkyObject(&b.out[count], &resident);
        if (AsDoubleStar(object)) {
            TakeFirstName(&b.out[count], object);
            GetObjectCatalogNumbers(object, &b.out[count].catalogNumber, 1);
            count++;
        }
        if (!resident) delete object;
    }
    b.db->setSearchCatalogNumber(0);
    return count;
}

int BestVariableStars(const ListBuild& b)
{
    b.db->setListAllMatches(true);
    int count = 0;
    for (int i = 0; i < kBestVariableStarCount; i++) {
        VariableStarRow row;
        BestVariableStarEntry(i, &row);
        b.db->setSearchName(nullptr);
        b.db->setSearchCatalogNumber(row.number);
        int found = SearchDataFile(b.chart, b.db, kStarsFile, b.out + count, 2);
        if (found == 0) found = SearchDataFile(b.chart, b.db, kTychoStarsFile, b.out + count, 2);
        for (int k = 0; k < found; k++) {
            bool resident = false;
            CSkyObject* object = b.db->getSkyObject(&b.out[count + k], &resident);
            const bool variable = AsVariableStar(object) != nullptr;
            if (variable) {
                if (k > 0) b.out[count] = b.out[count + k];
                TakeFirstName(&b.out[count], object);
                int64_t numbers[16];
                const int n = GetObjectCatalogNumbers(object, numbers, 16);
                b.out[count].catalogNumber = n > 0 ? numbers[0] : 0;
                for (int j = 0; j < n; j++) {
                    int code = 0;
                    int64_t number = 0;
                    SplitCatalogNumber(numbers[j], &code, &number);
                    if (code == kCatalogVariableStar) {
                        b.out[count].catalogNumber = numbers[j];
                        break;
                    }
                }
                count++;
            }
            if (!resident) delete object;
            if (variable) break;
        }
    }
    b.db->setSearchCatalogNumber(0);
    return count;
}

using Builder = int (*)(const ListBuild&);

struct ListRow {
    const char* title;
    Builder build;  // null for the history
    const char* getter;  // the settings document's sort getter; null: none
    const char* selector;
    int defaultSort;
    bool commonNames;
};

const ListRow kLists[] = {
    {"History", nullptr, nullptr, nullptr, 0, true},
    {"Tonight's Best",
     [](const ListBuild& b) {
         // Without a source of its own the list comes from the engine's tonight-best builder.
         int n = 0;
         if (gTonightsBest)
             n = gTonightsBest(b.chart, b.out, ListMgr::kListBufferSize, 1, kTonightsBestMinAltitude);
         else if (b.chart)
             n = CObjectInfo(b.chart, ObjectInfoSettings())
                     .getTonightsBestList(1, b.out, ListMgr::kListBufferSize, kTonightsBestMinAltitude);
         SetSortRightAscensionZero(0.0);
         return n;
     },
     "tonightsBestSort", "setTonightsBestSort", 6, false},
    {"Sun & Planets", SunAndPlanets, "planetsSort", "setPlanetsSort", 2, true},
    {"Moons", [](const ListBuild& b) { return SolarSystemOfType(b, kTypeMoon, CSkyDatabase::kSearchInfinity, 10000); },
     "moonsSort", "setMoonsSort", 2, true},
    {"Brightest Asteroids", [](const ListBuild& b) { return SolarSystemOfType(b, kTypeAsteroid, 13.0f, 100); },
     "asteroidsSort", "setAsteroidsSort", 4, true},
    {"Brightest Comets", [](const ListBuild& b) { return SolarSystemOfType(b, kTypeComet, 16.0f, 100); }, "cometsSort",
     "setCometsSort", 4, true},
    {"Current Satellites",
     [](const ListBuild& b) {
         b.db->altitudeMin = 0.0f;
         b.db->altitudeMax = static_cast<float>(kHalfPi);
         return SolarSystemOfType(b, kTypeSatellite, 14.0f, 100);
     },
     "satellitesSort", "setSatellitesSort", 4, true},
    {"GPS Satellites",
     [](const ListBuild& b) {
         SatellitesAnyAltitude(b);
         b.db->setCaseSensitive(true);
         b.db->setSubstring(true);
         ScopedSearchContext scope(b.chart, b.db);
         return b.db->searchByName("GPS", kSolarSystemFile, b.out, 100);
     },
     "satellitesSort", "setSatellitesSort", 4, true},
    {"Geostationary Satellites",
     [](const ListBuild& b) {
         SatellitesAnyAltitude(b);
         b.db->selectSatelliteCategory(kGeostationaryCategory);
         return SearchDataFile(b.chart, b.db, kSolarSystemFile, b.out, 100);
     },
     "satellitesSort", "setSatellitesSort", 4, true},
    {"Brightest Stars",
     [](const ListBuild& b) {
         b.db->setListAllMatches(true);
         b.db->magnitudeMax = 1.7f;
         return SunThenStars(b);
     },
     "brightestStarsSort", "setBrightestStarsSort", 4, true},
    {"Nearest Stars",
     [](const ListBuild& b) {
         b.db->setListAllMatches(true);
         b.db->distanceMin = 0.0f;
         b.db->distanceMax = 3.65f;
         return SunThenStars(b);
     },
     "nearestStarsSort", "setNearestStarsSort", 5, true},
    {"Best Double Stars", BestDoubleStars, "doubleStarsSort", "setDoubleStarsSort", 0, true},
    {"Best Variable Stars", BestVariableStars, "variableStarsSort", "setVariableStarsSort", 0, true},
    {"Named Stars",
     [](const ListBuild& b) {
         b.db->setListAllMatches(true);
         b.db->magnitudeMax = 30.0f;
         b.db->setSearchCatalogNumber(0);
         b.db->setSearchName("");  // any object with a name
         const int n = SunThenStars(b);
         b.db->setSearchName(nullptr);
         return n;
     },
     "namedStarsSort", "setNamedStarsSort", 1, true},
    {"Best Deep Sky Objects",
     [](const ListBuild& b) {
         b.db->setListAllMatches(false);
         b.db->magnitudeMax = 14.0f;
         b.db->setSearchCatalogNumber(0);
         ScopedSearchContext scope(b.chart, b.db);
         return b.db->searchByName("", kDeepSkyFile, b.out, ListMgr::kListBufferSize);
     },
     "deepSkySort", "setDeepSkySort", 1, false},
    {"Messier Objects", [](const ListBuild& b) { return WholeCatalogues(b, {kCatalogMessier}); }, "messierSort",
     "setMessierSort", 2, false},
    {"Caldwell Objects", [](const ListBuild& b) { return WholeCatalogues(b, {kCatalogCaldwell}); }, "caldwellSort",
     "setCaldwellSort", 2, false},
    // Both catalogues: the list is named for both.
    {"NGC-IC Objects",
     [](const ListBuild& b) {
         return WholeCatalogues(b, {kCatalogNGC, kCatalogIC});
     },
     "ngcICSort", "setNgcICSort", 9, false},
    {"NGC Objects", [](const ListBuild& b) { return WholeCatalogues(b, {kCatalogNGC}); }, "ngcSort", "setNgcSort", 9,
     false},
    {"IC Objects", [](const ListBuild& b) { return WholeCatalogues(b, {kCatalogIC}); }, "icSort", "setIcSort", 9,
     false},
    {"Constellations", [](const ListBuild& b) { return ConstellationFileOfType(b, kTypeConstellation); },
     "constellationsSort", "setConstellationsSort", 1, true},
    {"Asterisms", [](const ListBuild& b) { return ConstellationFileOfType(b, kTypeAsterism); }, "asterismsSort",
     "setAsterismsSort", 1, true},
    {"Meteor Showers", [](const ListBuild& b) { return ConstellationFileOfType(b, kTypeMeteorShower); },
     "meteorShowersSort", "setMeteorShowersSort", 1, true},
};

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

SkyObjectID* ListMgr::getSkyObjectIDs() { return gListBuffer; }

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

std::shared_ptr<ObjectList> ListMgr::getList(const std::string& title)
{
    auto list = std::make_shared<ObjectList>();
    list->setTitle(title);
    list->setList(gListBuffer);
    list->setSortType(1);
    list->setShowCommonName(true);

    CSkyDatabase* db = skyDatabase();
    SetSortRightAscensionZero(0.0);
    if (db) db->resetSearchFilter();

    const ListRow* row = FindList(title);
    if (!row) return list;
    int sortType = row->defaultSort;
    if (row->getter && gSortSource) {
        const int stored = gSortSource(row->getter);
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
    int count = 0;
    if (db) {
        count = row->build(ListBuild{db, gChart, gListBuffer});
        db->resetSearchFilter();
    }
    list->setCount(count);
    const bool fileOrder = strcmp(row->title, "Sun & Planets") == 0 && sortType == 2;
    if (!fileOrder) SortSkyObjectIDArray(gChart, db, gListBuffer, count, sortType);
    return list;
}
