// The one object through which the engine and the interface reach the catalogues: it knows the
// data folders, keeps one catalogue file open per file code, turns object references, numbers
// and names into objects, and keeps the proxy objects that stand in for references whose
// catalogue place no longer leads to a record.
//
// Objects handed out are resident (they belong to a loaded region and stay valid until that
// region is purged; never delete them) or owned by the caller (*resident false). The results of
// getStarByHRNumber and getBinaryPrimaryStar belong to the database until the same call is made
// again.
// Failure: null (no object), -1 (no record or slot); see README.md.
#pragma once

#include <cstddef>
#include <cstdint>
#include <limits>
#include <map>
#include <mutex>
#include <tuple>
#include <vector>

#include "SearchQuery.h"
#include "SkyObjectID.h"
#include "SolarSystemBodies.h"

class CBinaryStar;
class CConstellation;
class CMeteorShower;
class CPlanet;
class CPlanetFeature;
class CSettings;
class CSkyDataFile;
class CSkyDataRegion;
class CSkyObject;
class CStar;

class CSkyDatabase;

// The test a region walk of a search hands to CSkyDataFile::scanRegions: with a region, whether it
// may hold a match; with an object, whether it passes (filter: the search's SearchFilter).
bool SearchFilterTest(CSkyDataRegion* region, CSkyObject* object, void* filter);
struct SearchFilter {
    const SearchQuery* query = nullptr;
    SearchObserver* observer = nullptr;  // null: objects as stored
};
// Whether an object passes every criterion of a query, seen from the observer (null: as stored).
bool ObjectPassesFilter(const SearchQuery& query, CSkyObject* object, SearchObserver* observer);
// True when one of the first count IDs has this place, or this catalogue number (not 0), or this
// name (not empty).
bool IsSearchResultPresent(uint16_t file, uint32_t region, uint16_t index, int64_t number, const char* name,
                           const SkyObjectID* ids, int count);

class CSkyDatabase {
public:
    static constexpr int kHRNumberCount = 9110;
    static constexpr float kSearchInfinity = SearchQuery::kInfinity;

    explicit CSkyDatabase(const char* dataDirectory);
    virtual ~CSkyDatabase();
    CSkyDatabase(const CSkyDatabase&) = delete;
    CSkyDatabase& operator=(const CSkyDatabase&) = delete;

    // Folders: the data directory (at most 255 characters) and the local directory (at most 1023)
    // are kept with a final "/" unless empty.
    virtual const char* getDataDirectory(char* buffer, size_t size);
    virtual void setDataDirectory(const char* path);
    virtual const char* getLocalDirectory(char* buffer, size_t size);
    virtual void setLocalDirectory(const char* path);

    virtual CSkyDataFile* getSolarSystemFile() { return files_[0]; }
    virtual void setSolarSystemFile(CSkyDataFile* file) { files_[0] = file; }
    virtual CSkyDataFile* getStarsFile() { return getDataFile(kStarsFile); }
    virtual CSkyDataFile* getTychoStarsFile() { return getDataFile(kTychoStarsFile); }
    virtual CSkyDataFile* getGAIAStarsFile() { return getDataFile(kGAIAStarsFile); }
    virtual CSkyDataFile* getGAIAExtensionFile() { return getDataFile(kGAIAExtensionFile); }
    virtual CSkyDataFile* getDoubleStarsFile() { return getDataFile(kDoubleStarsFile); }
    virtual CSkyDataFile* getDeepSkyDataFile() { return getDataFile(kDeepSkyFile); }
    virtual CSkyDataFile* getGalaxyExtensionFile() { return getDataFile(kGalaxyExtensionFile); }
    virtual CSkyDataFile* getConstellationsFile() { return getDataFile(kConstellationsFile); }
    virtual CSkyDataFile* getUserObjectFile() { return getDataFile(kUserObjectFile); }
    // Deletes and forgets the open file of a code (1 to 9, 100); other codes do nothing.
    virtual void closeDataFile(int code);

    // Each opens a catalogue (a path without a leading "/" is taken in the data directory) and
    // reads what the catalogue needs at once; null when it cannot be used. An open file of the
    // same code is returned as it is, except for the solar system: with install the new file
    // replaces the current one (which its user deletes later), without it the caller owns it.
    virtual CSkyDataFile* openSolarSystemFile(const char* path, bool install);
    virtual CSkyDataFile* openStarsFile(const char* path);
    virtual CSkyDataFile* openTychoStarsFile(const char* path);
    virtual CSkyDataFile* openGAIAStarsFile(const char* path);
    virtual CSkyDataFile* openGAIAExtensionFile(const char* path);
    virtual CSkyDataFile* openDoubleStarsFile(const char* path);
    virtual CSkyDataFile* openDeepSkyDataFile(const char* path);
    virtual CSkyDataFile* openGalaxyExtensionFile(const char* path);
    virtual CSkyDataFile* openConstellationsFile(const char* path);
    // An empty in-memory file for proxy objects, kept as the user-object file.
    virtual CSkyDataFile* createUserObjectFile();

    // Searches by a query. They only read the database: catalogue reads are serialised by its
    // lock, so searches with queries of their own may run on several threads at once (observers
    // are per search). Candidates come from the indexes when a catalogue number or a name text is
    // set (names begin with the text, any letter case, unless localized names are searched),
    // otherwise from a walk of the regions; each must pass the whole filter. Results are IDs
    // without duplicates (unless every match is listed), at most maximum.
    std::vector<SkyObjectID> findObjects(const SearchQuery& query, int fileCode, int maximum,
                                         SearchObserver* observer = nullptr) const;
    // Free text: an all-digit text as a number (findByAnyNumber, the whole result when it finds
    // anything); then, for texts of two or more characters, names in the constellations, the solar
    // system and the star files; then star designations; then (two or more characters) deep-sky
    // names; then deep-sky designations, each step only while the search before it filled its room.
    // Names match by their beginning without regard to case; a single character searches no names.
    // The query's name and number are replaced by each step's.
    std::vector<SkyObjectID> findByText(const SearchQuery& query, const char* text, int maximum,
                                        SearchObserver* observer = nullptr) const;
    // A number as the numbered solar-system body, then as HR, HD, SAO, HIP, ADS, discoverer and V
    // numbers in the star files, then as Messier, Caldwell, NGC, IC, LBN, LDN, UGC, UGCA, PGC, Arp
    // and Markarian numbers in the deep-sky file, in that order.
    std::vector<SkyObjectID> findByAnyNumber(const SearchQuery& query, int64_t number, int maximum,
                                             SearchObserver* observer = nullptr) const;
    // Designations that hold a position: GAIA source identifiers (HEALPix pixel, GAIA files) and
    // the SDSS and 2MASS coordinate names (deep-sky files); the objects near the place carrying
    // exactly that number, at most 16, from the first file that has any. Other codes find nothing.
    std::vector<SkyObjectID> findByPosition(int64_t number, int maximum) const;
    // Held while a search reads the catalogues (recursive).
    std::unique_lock<std::recursive_mutex> lockCatalogs() const
    {
        return std::unique_lock<std::recursive_mutex>(catalogMutex_);
    }

    // The database's own search criteria, for the callers that search through the members below
    // (resetSearchFilter, then the setters, then a search): one set for its callers on the main
    // thread. Searches on other threads take a query of their own.
    const SearchQuery& searchQuery() const { return searchQuery_; }
    SearchQuery& searchQuery() { return searchQuery_; }
    void setSearchQuery(const SearchQuery& query) { searchQuery_ = query; }
    virtual const char* getSearchName() { return searchQuery_.name ? searchQuery_.name->c_str() : nullptr; }
    virtual int64_t getSearchCatalogNumber() { return searchQuery_.catalogNumber; }
    virtual bool getListAllMatches() { return searchQuery_.listAllMatches; }
    virtual bool getLocalizedNameSearch() { return searchQuery_.localizedNames; }
    virtual bool getCaseSensitive() { return searchQuery_.caseSensitive; }
    virtual bool getWholeName() { return searchQuery_.wholeName; }
    virtual bool getSubstring() { return searchQuery_.substring; }
    virtual int getTypeMin() { return searchQuery_.typeMin; }
    virtual int getTypeMax() { return searchQuery_.typeMax; }
    virtual double getDistanceMin() { return searchQuery_.distanceMin; }
    virtual double getDistanceMax() { return searchQuery_.distanceMax; }
    virtual float getMagnitudeMin() { return searchQuery_.magnitudeMin; }
    virtual float getMagnitudeMax() { return searchQuery_.magnitudeMax; }
    virtual float getSizeMin() { return searchQuery_.sizeMin; }
    virtual float getSizeMax() { return searchQuery_.sizeMax; }
    virtual float getRAMin() { return searchQuery_.raMin; }
    virtual float getRAMax() { return searchQuery_.raMax; }
    virtual float getDecMin() { return searchQuery_.decMin; }
    virtual float getDecMax() { return searchQuery_.decMax; }
    virtual float getAltitudeMin() { return searchQuery_.altitudeMin; }
    virtual float getAltitudeMax() { return searchQuery_.altitudeMax; }
    virtual float getAzimuthMin() { return searchQuery_.azimuthMin; }
    virtual float getAzimuthMax() { return searchQuery_.azimuthMax; }
    virtual float getSeparationMin() { return searchQuery_.separationMin; }
    virtual float getSeparationMax() { return searchQuery_.separationMax; }
    virtual int getConstellation() { return searchQuery_.constellation; }
    virtual double getTimeWindowStart() { return searchQuery_.timeWindowStart; }
    virtual double getTimeWindowEnd() { return searchQuery_.timeWindowEnd; }
    virtual int getRegionMin() { return searchQuery_.regionMin; }
    virtual int getRegionMax() { return searchQuery_.regionMax; }
    virtual bool getSatelliteCategory(int category) { return searchQuery_.satelliteCategory(category); }
    virtual void setSatelliteCategory(int category, bool allowed)
    {
        searchQuery_.setSatelliteCategory(category, allowed);
    }
    virtual void selectSatelliteCategory(int category) { searchQuery_.selectSatelliteCategory(category); }
    virtual void getSatelliteCategories(bool out[256]);
    virtual void setSatelliteCategories(const bool flags[256]);
    virtual void setCatalogNumberList(const std::vector<int64_t>& list) { searchQuery_.catalogNumberList = list; }
    virtual std::vector<int64_t> getCatalogNumberList() { return searchQuery_.catalogNumberList; }
    virtual void setSearchName(const char* text)
    {
        if (text)
            searchQuery_.name = text;
        else
            searchQuery_.name.reset();
    }
    virtual void setSearchCatalogNumber(int64_t number) { searchQuery_.catalogNumber = number; }
    virtual void setListAllMatches(bool on) { searchQuery_.listAllMatches = on; }
    virtual void setCaseSensitive(bool on) { searchQuery_.caseSensitive = on; }
    virtual void setWholeName(bool on) { searchQuery_.wholeName = on; }
    virtual void setSubstring(bool on) { searchQuery_.substring = on; }
    // Every criterion back to its open value (any name, number, type 1 to 42, no window, all
    // satellite categories), except list-all-matches, which keeps its setting.
    void resetSearchFilter();
    void setLocalizedNameSearch(bool on) { searchQuery_.localizedNames = on; }
    // The observer's place (east longitude and latitude, radians) for the altitude and azimuth
    // tested over a time window; 0 and 0 until set.
    void setSearchObserverPlace(double longitude, double latitude)
    {
        searchQuery_.longitude = longitude;
        searchQuery_.latitude = latitude;
    }

    // The searches above with these criteria and no observer, written into ids (at most maximum);
    // the number written.
    int search(int fileCode, SkyObjectID* ids, int maximum);
    // Set the number (or the text), search, and clear what they set.
    int searchByCatalogNumber(int64_t number, int fileCode, SkyObjectID* ids, int maximum);
    int searchByName(const char* text, int fileCode, SkyObjectID* ids, int maximum);
    int searchByText(const char* text, SkyObjectID* ids, int maximum);
    int searchByNumber(int64_t number, SkyObjectID* ids, int maximum);
    int searchByPosition(int64_t number, SkyObjectID* ids, int maximum);
    // The criteria's tests: type, satellite category, numbers and names; a region; the whole filter.
    bool objectMatchesCriteria(CSkyObject* object) { return searchQuery_.matchesObject(object); }
    bool regionMayMatch(CSkyDataRegion* region) { return searchQuery_.regionMayMatch(region); }
    bool objectPassesFilter(CSkyObject* object) { return ObjectPassesFilter(searchQuery_, object, nullptr); }
    SearchQuery::OpenCriteria openCriteria() const { return searchQuery_.openCriteria(); }
    // Writes ids[count] unless, when not every match is listed, it is already there (by place,
    // catalogue number or name); 1 when written.
    int addSearchResult(const SearchQuery& query, SkyObjectID* ids, int count, uint16_t file, uint32_t region,
                        uint16_t index, int64_t number, const char* name, uint8_t type) const;

    // The open file of a code (1 to 9, 100), or null.
    CSkyDataFile* getDataFile(int code) const;

    // References.
    CSkyObject* getSkyObject(const SkyObjectID* id, bool* resident) const;
    bool isDeepSkyObjectID(const SkyObjectID* id) const;
    // Fills an ID; the place of a proxy object is reported as the reference it stands for.
    SkyObjectID* fillSkyObjectID(SkyObjectID* out, uint16_t file, uint32_t region, uint16_t index, int64_t number,
                                 const char* name, uint8_t type) const;
    SkyObjectID* makeSkyObjectID(SkyObjectID* out, uint16_t file, uint32_t region, uint16_t index,
                                 CSkyObject* object) const;
    bool findProxyObjectID(SkyObjectID* out, uint16_t file, uint32_t region, uint16_t index) const;

    // The ID of the Bright Star number (1 to 9110), or null without a table or for other numbers.
    const SkyObjectID* getHRSkyObjectID(int number) const;

    // References in settings trees. The writer gives a new list (the caller owns it) holding
    // "ObjectID" and the object's identity; the reader fills id from a list and re-validates it,
    // making a proxy object from the list when the reference no longer resolves.
    CSettings* writeSkyObjectIDToCSettings(const SkyObjectID* id, bool full);
    bool readSkyObjectIDFromCSettings(SkyObjectID* id, const CSettings* list);
    // Finds the object again by the ID, its catalogue texts and its names; on success the ID is
    // replaced by the place found.
    bool resolveSkyObjectID(SkyObjectID* id, const char* const* names, int nameCount, const char* const* texts,
                            int textCount, bool aggressive);
    bool skyObjectIDMatches(const SkyObjectID* id, const char* const* names, int nameCount, const char* const* texts,
                            int textCount, int type, bool aggressive);
    bool validateSkyObjectID(SkyObjectID* id);

    // Solar-system bodies, constellations and bright stars. All results are resident, except
    // getStarByHRNumber's, which the database keeps until its next call.
    CPlanet* getSun();
    CPlanet* getEarth();
    CPlanet* getMoon();
    CPlanet* findPlanetByNumber(int number);
    CPlanet* findSatelliteByNumber(int number);
    // The body a solar-system body orbits: the Sun or a planet.
    CPlanet* getPrimaryBody(CPlanet* body);
    // Surface features: root record index of the solar-system file to feature, feature to its
    // body, and the record indices of a body's features (written while fewer than maximum; with
    // a maximum above 0 counting stops there); the number found.
    CPlanetFeature* getSolarSystemFeature(int index);
    CPlanet* getPlanetOfFeature(CPlanetFeature* feature);
    int getFeaturesOfPlanet(CPlanet* body, uint16_t* indices, int maximum);
    // The record of a body number in the table of the Sun, planets and moons, or -1.
    int bodyRecordIndex(int number) const;
    bool findSkyObjectIDOfObject(CSkyObject* object, SkyObjectID* id);
    bool getPlanetSkyObjectID(int number, SkyObjectID* id);
    CConstellation* findConstellationByNumber(int number);
    // The meteor showers of the constellation catalogue (its root region, which stays loaded once
    // read), at most maximum, with their references; the number written. Reads the catalogue
    // only: the search filter is left alone, so any thread may ask once the file is open.
    int getMeteorShowers(CMeteorShower** showers, SkyObjectID* ids, int maximum);
    CConstellation* findConstellationByName(const char* text);
    CStar* getStarByHRNumber(int number);
    // The primary star of a binary, from the stars file; held like getStarByHRNumber's result.
    CStar* getBinaryPrimaryStar(CBinaryStar* binary);

protected:
    // The file slot of a code, or -1.
    static int slotOfCode(int code);
    // Makes and checks a catalogue file; null (and nothing kept) when it cannot be used.
    CSkyDataFile* openCatalogue(int code, const char* path, bool (*prepare)(CSkyDataFile*));
    void buildHRTable();
    // Record i of a file's root region, loaded and resident, or null.
    static CSkyObject* rootRecord(CSkyDataFile* file, int i);
    // Objects of a file carrying a catalogue number, or a whole name (any letter case) of one
    // type (0: any): their IDs, at most maximum.
    int findByNumber(int fileCode, int64_t number, SkyObjectID* out, int maximum);
    int findByName(int fileCode, const char* name, int type, SkyObjectID* out, int maximum);
    // The searches, into ids (at most maximum); the number written.
    int searchFile(const SearchQuery& query, SearchObserver* observer, int fileCode, SkyObjectID* ids,
                   int maximum) const;
    int searchText(const SearchQuery& query, SearchObserver* observer, const char* text, SkyObjectID* ids,
                   int maximum) const;
    int searchNumber(const SearchQuery& query, SearchObserver* observer, int64_t number, SkyObjectID* ids,
                     int maximum) const;
    int searchPosition(int64_t number, SkyObjectID* ids, int maximum) const;
    bool makeProxy(SkyObjectID* id, const CSettings* list);

    using ProxyKey = std::tuple<uint16_t, uint32_t, uint16_t>;

    char dataDirectory_[256] = "";
    char localDirectory_[1024] = "";
    // Solar system, stars, Tycho, GAIA, GAIA extension, double stars, deep sky, galaxy
    // extension, constellations, user objects.
    CSkyDataFile* files_[10] = {};
    std::map<ProxyKey, SkyObjectID> proxies_;
    std::vector<SkyObjectID> hrTable_;
    // Body number (0 to 905) to record of the body table, -1 where there is none.
    int32_t bodyIndex_[kSolarSystemBodyIndexSize];
    // The last results of getStarByHRNumber and getBinaryPrimaryStar, and whether the database
    // owns them (a result that was not resident is deleted at the next call).
    struct HeldObject {
        CSkyObject* object = nullptr;
        bool owned = false;
    };
    SearchQuery searchQuery_;
    mutable std::recursive_mutex catalogMutex_;
    HeldObject lastHRStar_;
    HeldObject lastBinaryPrimary_;
    // Keeps object in slot (deleting what the slot owned before) and returns it as a star.
    static CStar* holdStar(HeldObject& slot, CSkyObject* object, bool resident);
};
