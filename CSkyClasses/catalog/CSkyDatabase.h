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
#include <tuple>
#include <vector>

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
// may hold a match; with an object, whether it passes (database: the CSkyDatabase).
bool SearchFilterTest(CSkyDataRegion* region, CSkyObject* object, void* database);
// True when one of the first count IDs has this place, or this catalogue number (not 0), or this
// name (not empty).
bool IsSearchResultPresent(uint16_t file, uint32_t region, uint16_t index, int64_t number, const char* name,
                           const SkyObjectID* ids, int count);

class CSkyDatabase {
public:
    static constexpr int kHRNumberCount = 9110;
    static constexpr float kSearchInfinity = std::numeric_limits<float>::infinity();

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

    // Search criteria. The ranges and windows are the public fields below, which callers set
    // directly; these read them (the distance bounds widened to double). Satellite categories
    // above 255 read as false and are ignored when set; selecting one turns every other off.
    virtual const char* getSearchName() { return searchName_; }
    virtual int64_t getSearchCatalogNumber() { return searchCatalogNumber_; }
    virtual bool getListAllMatches() { return listAllMatches_; }
    virtual bool getLocalizedNameSearch() { return localizedNameSearch_; }
    virtual bool getCaseSensitive() { return caseSensitive_; }
    virtual bool getWholeName() { return wholeName_; }
    virtual bool getSubstring() { return substring_; }
    virtual int getTypeMin() { return typeMin; }
    virtual int getTypeMax() { return typeMax; }
    virtual double getDistanceMin() { return distanceMin; }
    virtual double getDistanceMax() { return distanceMax; }
    virtual float getMagnitudeMin() { return magnitudeMin; }
    virtual float getMagnitudeMax() { return magnitudeMax; }
    virtual float getSizeMin() { return sizeMin; }
    virtual float getSizeMax() { return sizeMax; }
    virtual float getRAMin() { return raMin; }
    virtual float getRAMax() { return raMax; }
    virtual float getDecMin() { return decMin; }
    virtual float getDecMax() { return decMax; }
    virtual float getAltitudeMin() { return altitudeMin; }
    virtual float getAltitudeMax() { return altitudeMax; }
    virtual float getAzimuthMin() { return azimuthMin; }
    virtual float getAzimuthMax() { return azimuthMax; }
    virtual float getSeparationMin() { return separationMin; }
    virtual float getSeparationMax() { return separationMax; }
    virtual int getConstellation() { return constellation; }
    virtual double getTimeWindowStart() { return timeWindowStart; }
    virtual double getTimeWindowEnd() { return timeWindowEnd; }
    virtual int getRegionMin() { return regionMin; }
    virtual int getRegionMax() { return regionMax; }
    virtual bool getSatelliteCategory(int category);
    virtual void setSatelliteCategory(int category, bool allowed);
    virtual void selectSatelliteCategory(int category);
    virtual void getSatelliteCategories(bool out[256]);
    virtual void setSatelliteCategories(const bool flags[256]);
    virtual void setCatalogNumberList(const std::vector<int64_t>& list) { catalogNumberList_ = list; }
    virtual std::vector<int64_t> getCatalogNumberList() { return catalogNumberList_; }
    // The name text is borrowed: the caller keeps it alive during the search and clears it after.
    virtual void setSearchName(const char* text) { searchName_ = text; }
    virtual void setSearchCatalogNumber(int64_t number) { searchCatalogNumber_ = number; }
    virtual void setListAllMatches(bool on) { listAllMatches_ = on; }
    virtual void setCaseSensitive(bool on) { caseSensitive_ = on; }
    virtual void setWholeName(bool on) { wholeName_ = on; }
    virtual void setSubstring(bool on) { substring_ = on; }
    // Every criterion back to its open value (any name, number, type 1 to 42, no window, all
    // satellite categories), except list-all-matches, which keeps its setting.
    void resetSearchFilter();
    void setLocalizedNameSearch(bool on) { localizedNameSearch_ = on; }
    // The observer's place (east longitude and latitude, radians) for the altitude and azimuth
    // tested over a time window; 0 and 0 until set.
    void setSearchObserverPlace(double longitude, double latitude)
    {
        searchLongitude_ = longitude;
        searchLatitude_ = latitude;
    }

    // Searching one catalogue file (1 to 9, 100) by the criteria: candidates come from the indexes
    // when a catalogue number or a name text is set (names begin with the text, any letter case,
    // unless localized names are searched), otherwise from a walk of the regions; each must pass
    // the whole filter. Results are written as IDs without duplicates (unless every match is
    // listed), at most maximum; the number written.
    int search(int fileCode, SkyObjectID* ids, int maximum);
    // Set the number (or the text), search, and clear what they set.
    int searchByCatalogNumber(int64_t number, int fileCode, SkyObjectID* ids, int maximum);
    int searchByName(const char* text, int fileCode, SkyObjectID* ids, int maximum);
    // Free-text, number and position searches across the catalogue files
    // Free text: an all-digit text as a number (searchByNumber, the whole result when it finds
    // anything); then, for texts of two or more characters, names in the constellations, the solar
    // system and the star files; then star designations; then (two or more characters) deep-sky
    // names; then deep-sky designations, each step only while the search before it filled its room.
    // Names match by their beginning without regard to case; a single character searches no names.
    int searchByText(const char* text, SkyObjectID* ids, int maximum);
    // A number as the numbered solar-system body, then as HR, HD, SAO, HIP, ADS, discoverer and V
    // numbers in the star files, then as Messier, Caldwell, NGC, IC, LBN, LDN, UGC, UGCA, PGC, Arp
    // and Markarian numbers in the deep-sky file, in that order.
    int searchByNumber(int64_t number, SkyObjectID* ids, int maximum);
    // Designations that hold a position: GAIA source identifiers (HEALPix pixel, GAIA files) and
    // the SDSS and 2MASS coordinate names (deep-sky files); the objects near the place carrying
    // exactly that number, at most 16, from the first file that has any. Other codes find nothing.
    int searchByPosition(int64_t number, SkyObjectID* ids, int maximum);

    // Type, satellite category, catalogue numbers and names.
    bool objectMatchesCriteria(CSkyObject* object);
    // The tests behind SearchFilterTest: may a region hold a match (by identifier, distance and
    // magnitude, before its records are read), and does an object pass every criterion.
    bool regionMayMatch(CSkyDataRegion* region);
    bool objectPassesFilter(CSkyObject* object);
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
    // Writes ids[count] unless, when not every match is listed, it is already there (by place,
    // catalogue number or name); 1 when written.
    int addSearchResult(SkyObjectID* ids, int count, uint16_t file, uint32_t region, uint16_t index, int64_t number,
                        const char* name, uint8_t type);

    // The open file of a code (1 to 9, 100), or null.
    CSkyDataFile* getDataFile(int code) const;

    // References.
    CSkyObject* getSkyObject(const SkyObjectID* id, bool* resident);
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

    // Search ranges and windows (radians, parsecs, Julian dates); see resetSearchFilter.
    int32_t typeMin = 1;
    int32_t typeMax = 42;
    float distanceMin = 0.0f;
    float distanceMax = kSearchInfinity;
    float magnitudeMin = -kSearchInfinity;
    float magnitudeMax = kSearchInfinity;
    float raMin = -kSearchInfinity;
    float raMax = kSearchInfinity;
    float decMin = -kSearchInfinity;
    float decMax = kSearchInfinity;
    float sizeMin = 0.0f;
    float sizeMax = kSearchInfinity;
    double timeWindowStart = -kSearchInfinity;
    double timeWindowEnd = kSearchInfinity;
    float altitudeMin = -kSearchInfinity;
    float altitudeMax = kSearchInfinity;
    float azimuthMin = -kSearchInfinity;
    float azimuthMax = kSearchInfinity;
    float separationMin = 0.0f;
    float separationMax = kSearchInfinity;
    int32_t constellation = 0;  // 0: any
    // Region identifiers allowed, compared unsigned: 0 to -1 allows every region.
    int32_t regionMin = 0;
    int32_t regionMax = -1;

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
    // Search criteria with accessors.
    bool caseSensitive_ = false;
    bool wholeName_ = false;
    bool substring_ = false;
    bool listAllMatches_ = true;
    bool localizedNameSearch_ = false;
    const char* searchName_ = nullptr;
    int64_t searchCatalogNumber_ = 0;
    std::vector<int64_t> catalogNumberList_;
    bool satelliteCategories_[256];
    double searchLongitude_ = 0.0;
    double searchLatitude_ = 0.0;
    HeldObject lastHRStar_;
    HeldObject lastBinaryPrimary_;
    // Keeps object in slot (deleting what the slot owned before) and returns it as a star.
    static CStar* holdStar(HeldObject& slot, CSkyObject* object, bool resident);
};
