// The one object through which the engine and the interface reach the catalogues: it knows the
// data folders, keeps one catalogue file open per file code, turns object references, numbers
// and names into objects, and keeps the proxy objects that stand in for references whose
// catalogue place no longer leads to a record.
//
// Objects handed out are resident (they belong to a loaded region and stay valid until that
// region is purged; never delete them) or owned by the caller (*resident false). The results of
// getStarByHRNumber and getBinaryPrimaryStar belong to the database until the same call is made
// again.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <tuple>
#include <vector>

#include "SkyObjectID.h"
#include "SolarSystemBodies.h"

class CBinaryStar;
class CConstellation;
class CPlanet;
class CPlanetFeature;
class CSettings;
class CSkyDataFile;
class CSkyObject;
class CStar;

class CSkyDatabase {
public:
    static constexpr int kHRNumberCount = 9110;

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
    bool skyObjectIDMatches(const SkyObjectID* id, const char* const* names, int nameCount,
                            const char* const* texts, int textCount, int type, bool aggressive);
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
    HeldObject lastHRStar_;
    HeldObject lastBinaryPrimary_;
    // Keeps object in slot (deleting what the slot owned before) and returns it as a star.
    static CStar* holdStar(HeldObject& slot, CSkyObject* object, bool resident);
};
