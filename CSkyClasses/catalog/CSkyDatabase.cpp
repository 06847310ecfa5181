/*
 * Opens the catalogue files, checks each with a prepare function of its own and keeps those that
 * pass in ten slots, through which the lookups reach their records. Relative paths need the data
 * directory set first. Opening the stars file also builds the table of HR numbers, which takes in
 * user objects only if their file is already there. References are resolved by getSkyObject, first
 * at their own place and then through the proxy map, while the searches for bodies, constellations
 * and showers walk a root region record by record with rootRecord. Stars fetched by HR number or
 * as a binary's primary are held in two slots until the next such call.
 */
#include "CSkyDatabase.h"

#include "CBinaryStar.h"
#include "CConstellation.h"
#include "CPlanet.h"
#include "CPlanetFeature.h"
#include "CSkyDataFile.h"
#include "CStar.h"
#include "EngineStrings.h"
#include "SkyObjects.h"

#include <clocale>
#include <cstdio>
#include <cstring>
#include <new>

namespace {

// The position in this table is the slot in files_. Slots 0 and 9 are also used directly as
// numbers, for the solar system and the user objects, so those two must keep their places.
constexpr int kFileCodes[10] = {kSolarSystemFile,    kStarsFile,       kTychoStarsFile, kGAIAStarsFile,
                                kGAIAExtensionFile,  kDoubleStarsFile, kDeepSkyFile,    kGalaxyExtensionFile,
                                kConstellationsFile, kUserObjectFile};
// Goes into the top byte of a packed catalogue number; buildHRTable shifts it up by 56 bits.
constexpr int64_t kHRCode = 4;

// Makes a folder that a file name can be appended to directly: "/data" becomes "/data/", and
// "/data/" stays as it is. Null or empty stays empty, since a lone "/" would turn relative paths
// into paths from the root.
void SetFolder(char* folder, size_t size, const char* path)
{
    SafeStrCopy(folder, path ? path : "", size);
    size_t n = strlen(folder);
    if (n > 0 && folder[n - 1] != '/') SafeStrCat(folder, "/", size);
}

// With required false the result is true whatever was loaded, so a missing index only costs the
// lookups that would use it.
bool LoadIndexes(CSkyDataFile* file, const uint64_t* codes, int count, bool required)
{
    bool all = true;
    // loadIndex stands before "&& all" so that the remaining indexes are still loaded after one
    // has failed.
    for (int i = 0; i < count; i++) all = file->loadIndex(codes[i]) > 0 && all;
    return all || !required;
}

// Only the header decides; the result of readIndices is ignored, so a file without usable indexes
// is still accepted.
bool PrepareHeaderAndIndices(CSkyDataFile* file)
{
    if (file->readHeader() <= 0) return false;
    file->readIndices(false);
    return true;
}

// The root region must give a result above 0 here, because the Sun, the planets and the other
// bodies are all looked up as root records.
bool PrepareSolarSystem(CSkyDataFile* file)
{
    if (file->readHeader() <= 0 || file->loadRegion(nullptr) <= 0) return false;
    file->readIndices(false);
    return true;
}

// The strictest check: the index section and all six indexes must load, or the stars file is
// refused. A root region result of 0 is accepted, unlike for the solar system.
bool PrepareStars(CSkyDataFile* file)
{
    // Names, Bayer, variable-star, Flamsteed, HR and double-star discoverer numbers.
    static const uint64_t kCodes[] = {0, 1, 3, 2, 4, 30};
    return file->readHeader() > 0 && file->loadRegion(nullptr) >= 0 && file->readIndices(false) > 0 &&
           LoadIndexes(file, kCodes, 6, true);
}

bool PrepareTychoStars(CSkyDataFile* file)
{
    static const uint64_t kCodes[] = {0};
    return PrepareHeaderAndIndices(file) && LoadIndexes(file, kCodes, 1, false);
}

// Only an unreadable header refuses the file. The root region, the index section and the seven
// indexes are tried, and their failures ignored.
bool PrepareDeepSky(CSkyDataFile* file)
{
    // Names, Messier, Caldwell, NGC, IC, nebulae and clusters.
    static const uint64_t kCodes[] = {0, 50, 53, 51, 52, 61, 60};
    if (file->readHeader() <= 0) return false;
    file->loadRegion(nullptr);
    file->readIndices(false);
    return LoadIndexes(file, kCodes, 7, false);
}

// Loads the whole catalogue at once, so the walks over constellations and showers find their
// records in memory.
bool PrepareConstellations(CSkyDataFile* file) { return file->loadAll(nullptr) > 0; }

}  // namespace

CSkyDatabase::CSkyDatabase(const char* dataDirectory)
{
    setDataDirectory(dataDirectory);
    // The search criteria start open, listing every match (SearchQuery's defaults).
    // Every body number of the table up to the last moon of Pluto (905) has its entry.
    FillSolarSystemBodyIndex(bodyIndex_);
    // The user's locale for everything but numbers: number texts in files and settings always
    // use "." whatever the user's language.
    setlocale(LC_ALL, "");
    // Must follow the LC_ALL call, which sets the numeric category too and would bring back a
    // decimal comma. Both calls act on the whole process.
    setlocale(LC_NUMERIC, "C");
}

// Held stars are deleted only when owned, since a resident one belongs to a region of its file.
// Slot 0 is deleted like the others, so a solar-system file installed or set there must not be
// deleted by anyone else while it is in place.
CSkyDatabase::~CSkyDatabase()
{
    if (lastHRStar_.owned) delete lastHRStar_.object;
    if (lastBinaryPrimary_.owned) delete lastBinaryPrimary_.object;
    for (CSkyDataFile*& file : files_) {
        delete file;
        file = nullptr;
    }
}

const char* CSkyDatabase::getDataDirectory(char* buffer, size_t size)
{
    SafeStrCopy(buffer, dataDirectory_, size);
    return buffer;
}

void CSkyDatabase::setDataDirectory(const char* path) { SetFolder(dataDirectory_, sizeof dataDirectory_, path); }

const char* CSkyDatabase::getLocalDirectory(char* buffer, size_t size)
{
    SafeStrCopy(buffer, localDirectory_, size);
    return buffer;
}

void CSkyDatabase::setLocalDirectory(const char* path) { SetFolder(localDirectory_, sizeof localDirectory_, path); }

int CSkyDatabase::slotOfCode(int code)
{
    for (int slot = 0; slot < 10; slot++)
        if (kFileCodes[slot] == code) return slot;
    return -1;
}

CSkyDataFile* CSkyDatabase::getDataFile(int code) const
{
    int slot = slotOfCode(code);
    return slot < 0 ? nullptr : files_[slot];
}

// Resident objects of the file become invalid with it. The HR table is not touched: its references
// to a closed stars file simply find no file there until one is opened again.
void CSkyDatabase::closeDataFile(int code)
{
    int slot = slotOfCode(code);
    if (slot < 0) return;
    delete files_[slot];
    files_[slot] = nullptr;
}

// The code must be one of kFileCodes, as its slot is used as an index without a test. For codes
// other than the solar system an open file is returned before the new path is looked at, so
// changing catalogues takes a closeDataFile first.
CSkyDataFile* CSkyDatabase::openCatalogue(int code, const char* path, bool (*prepare)(CSkyDataFile*))
{
    if (!path || !*path) return nullptr;
    int slot = slotOfCode(code);
    if (code != kSolarSystemFile && files_[slot]) return files_[slot];
    char full[1024];
    if (path[0] == '/') {
        // A returned length equal to the buffer size already means a cut, because the final zero
        // needs a byte: at most 1023 characters fit.
        if (SafeStrCopy(full, path, sizeof full) >= sizeof full) return nullptr;
    } else {
        // A path that does not fit is refused rather than cut to another file's name.
        SafeStrCopy(full, dataDirectory_, sizeof full);
        if (SafeStrCat(full, path, sizeof full) >= sizeof full) return nullptr;
    }
    auto* file = new (std::nothrow) CSkyDataFile(full);
    if (!file) return nullptr;
    // The slot is still untouched at this point, so a refused file leaves nothing behind.
    if (!prepare(file)) {
        delete file;
        return nullptr;
    }
    // The large catalogues with number indexes may come with the table that lets number
    // searches skip decoding (the faint stars have no numbers to search).
    if (code == kStarsFile || code == kDeepSkyFile) {
        // Four bytes more for ".ids": 1023 characters, 4 for the ending and the final zero make
        // 1028, so the name is never cut.
        char table[sizeof full + 4];
        snprintf(table, sizeof table, "%s.ids", full);
        // The result is ignored, so a catalogue without this table opens all the same.
        file->loadRecordIdentities(table);
    }
    // The solar-system file is left to its caller, since openSolarSystemFile may hand it out
    // without installing it.
    if (code != kSolarSystemFile) files_[slot] = file;
    return file;
}

// The name index is loaded only for an installed file. The file replaced is not deleted here, so a
// caller that must delete it has to fetch it with getSolarSystemFile beforehand.
CSkyDataFile* CSkyDatabase::openSolarSystemFile(const char* path, bool install)
{
    CSkyDataFile* file = openCatalogue(kSolarSystemFile, path, PrepareSolarSystem);
    if (file && install) {
        file->loadIndex(0);
        files_[0] = file;
    }
    return file;
}

CSkyDataFile* CSkyDatabase::openStarsFile(const char* path)
{
    // openCatalogue would return the open file as well; leaving here also spares the thousands of
    // index searches of buildHRTable.
    if (CSkyDataFile* open = getStarsFile()) return open;
    CSkyDataFile* file = openCatalogue(kStarsFile, path, PrepareStars);
    // Whatever the outcome: HR numbers of user objects are found without a stars file too.
    buildHRTable();
    return file;
}

CSkyDataFile* CSkyDatabase::openTychoStarsFile(const char* path)
{
    return openCatalogue(kTychoStarsFile, path, PrepareTychoStars);
}

CSkyDataFile* CSkyDatabase::openGAIAStarsFile(const char* path)
{
    return openCatalogue(kGAIAStarsFile, path, PrepareHeaderAndIndices);
}

CSkyDataFile* CSkyDatabase::openGAIAExtensionFile(const char* path)
{
    return openCatalogue(kGAIAExtensionFile, path, PrepareHeaderAndIndices);
}

CSkyDataFile* CSkyDatabase::openDoubleStarsFile(const char* path)
{
    return openCatalogue(kDoubleStarsFile, path, PrepareHeaderAndIndices);
}

CSkyDataFile* CSkyDatabase::openDeepSkyDataFile(const char* path)
{
    return openCatalogue(kDeepSkyFile, path, PrepareDeepSky);
}

CSkyDataFile* CSkyDatabase::openGalaxyExtensionFile(const char* path)
{
    return openCatalogue(kGalaxyExtensionFile, path, PrepareHeaderAndIndices);
}

CSkyDataFile* CSkyDatabase::openConstellationsFile(const char* path)
{
    return openCatalogue(kConstellationsFile, path, PrepareConstellations);
}

// The new file is made before the old one is deleted, so running out of memory leaves the old one
// in use. Afterwards, objects resident in the old file are gone.
CSkyDataFile* CSkyDatabase::createUserObjectFile()
{
    auto* file = new (std::nothrow) CSkyDataFile();
    if (!file) return nullptr;
    delete files_[9];
    files_[9] = file;
    return file;
}

// Entry n - 1 stands for HR number n. When neither file has an HR index, a table built earlier is
// kept; when memory runs out, the table is left empty, which getHRSkyObjectID reports as null.
void CSkyDatabase::buildHRTable()
{
    CSkyDataFile* stars = getStarsFile();
    CSkyDataFile* user = getUserObjectFile();
    bool starsIndex = stars && stars->findIndex(kHRCode);
    bool userIndex = user && user->findIndex(kHRCode);
    if (!starsIndex && !userIndex) return;
    try {
        hrTable_.assign(kHRNumberCount, SkyObjectID{});
    } catch (const std::bad_alloc&) {
        hrTable_.clear();
        return;
    }
    for (int n = 1; n <= kHRNumberCount; n++) {
        // Catalogue code in the top byte, number below: HR 2061 gives 0x040000000000080D.
        const int64_t number = (kHRCode << 56) | n;
        CIndexEntry* found[1];
        SkyObjectID& id = hrTable_[n - 1];
        // The stars file goes first; the user objects are asked only for numbers it does not have.
        // A number found in neither keeps its default ID.
        if (starsIndex && stars->searchIndices(number, nullptr, 0, found, 1) == 1) {
            id.file = kStarsFile;
            id.region = static_cast<uint32_t>(found[0]->region);
            id.index = found[0]->index;
            id.catalogNumber = number;
            // Only after the fields are copied, since found[0] belongs to the search result being
            // freed.
            FreeIndexResults(found, 1);
        } else if (userIndex && user->searchIndices(number, nullptr, 0, found, 1) == 1) {
            // Goes through fillSkyObjectID so that a proxy's place is stored as the reference it
            // stands for.
            fillSkyObjectID(&id, kUserObjectFile, static_cast<uint32_t>(found[0]->region), found[0]->index, number,
                            nullptr, 0);
            FreeIndexResults(found, 1);
        }
    }
}

// A valid number that no star carries still gives a pointer, to a default ID, so non-null does not
// mean that a star exists. The pointer leads into the table, and a rebuild overwrites what it
// shows.
const SkyObjectID* CSkyDatabase::getHRSkyObjectID(int number) const
{
    if (number < 1 || number > kHRNumberCount || hrTable_.empty()) return nullptr;
    return &hrTable_[number - 1];
}

// A record at the place itself wins over a proxy, and a proxy is followed one step only. A result
// with *resident false must be deleted by the caller.
CSkyObject* CSkyDatabase::getSkyObject(const SkyObjectID* id, bool* resident) const
{
    // Set before any return, so the caller's flag is defined for a null result too.
    if (resident) *resident = false;
    if (!id) return nullptr;
    // Held until the return, so that both attempts read the files under one lock.
    auto lock = lockCatalogs();
    if (CSkyDataFile* file = getDataFile(id->file))
        if (CSkyObject* object = file->getObject(id->region, id->index, resident)) return object;
    // A place that no longer leads to a record may be served by a proxy object.
    auto proxy = proxies_.find(ProxyKey(id->file, id->region, id->index));
    if (proxy == proxies_.end()) return nullptr;
    const SkyObjectID& mapped = proxy->second;
    CSkyDataFile* file = getDataFile(mapped.file);
    return file ? file->getObject(mapped.region, mapped.index, resident) : nullptr;
}

bool CSkyDatabase::isDeepSkyObjectID(const SkyObjectID* id) const
{
    return id && (id->file == kDeepSkyFile || id->file == kGalaxyExtensionFile);
}

SkyObjectID* CSkyDatabase::fillSkyObjectID(SkyObjectID* out, uint16_t file, uint32_t region, uint16_t index,
                                           int64_t number, const char* name, uint8_t type) const
{
    if (!out) return out;
    // The map is read in two directions: here from the place of a user object to the reference it
    // stands for, in getSkyObject from a reference to the place that serves it.
    auto proxy = file == kUserObjectFile ? proxies_.find(ProxyKey(file, region, index)) : proxies_.end();
    if (proxy != proxies_.end()) {
        *out = proxy->second;
    } else {
        out->file = file;
        out->region = region;
        out->index = index;
    }
    // Number, type and name come from the arguments even for a proxy; of the copied ID only the
    // place remains.
    out->catalogNumber = number;
    out->type = type;
    SafeStrCopy(out->name, name && *name ? name : "", sizeof out->name);
    return out;
}

// Takes the object's first number and first name; without any, the ID gets 0 and an empty name.
SkyObjectID* CSkyDatabase::makeSkyObjectID(SkyObjectID* out, uint16_t file, uint32_t region, uint16_t index,
                                           CSkyObject* object) const
{
    int64_t numbers[16];
    const char* names[16];
    int64_t number = GetObjectCatalogNumbers(object, numbers, 16) > 0 ? numbers[0] : 0;
    const char* name = GetObjectNames(object, names, 16) > 0 ? names[0] : "";
    return fillSkyObjectID(out, file, region, index, number, name, static_cast<uint8_t>(CSkyObject::getType(object)));
}

// A null out merely asks whether there is a proxy; on false, out is left as it was.
bool CSkyDatabase::findProxyObjectID(SkyObjectID* out, uint16_t file, uint32_t region, uint16_t index) const
{
    auto proxy = proxies_.find(ProxyKey(file, region, index));
    if (proxy == proxies_.end()) return false;
    if (out) *out = proxy->second;
    return true;
}

// Loads the root region on first use. The loops below count i up until this returns null, so null
// ends a walk as well as reporting a missing file or a failed load.
CSkyObject* CSkyDatabase::rootRecord(CSkyDataFile* file, int i)
{
    if (!file || i < 0) return nullptr;
    CSkyDataRegion* root = file->root();
    if (!root->isLoaded() && (file->loadRegion(root) < 0 || !root->isLoaded())) return nullptr;
    return root->object(static_cast<uint32_t>(i));
}

// Sun, Earth and Moon are taken by position, records 0, 3 and 10, so a solar-system file must keep
// them there.
CPlanet* CSkyDatabase::getSun() { return AsPlanet(rootRecord(getSolarSystemFile(), 0)); }
CPlanet* CSkyDatabase::getEarth() { return AsPlanet(rootRecord(getSolarSystemFile(), 3)); }
CPlanet* CSkyDatabase::getMoon() { return AsPlanet(rootRecord(getSolarSystemFile(), 10)); }

CPlanet* CSkyDatabase::findPlanetByNumber(int number)
{
    CSkyDataFile* file = getSolarSystemFile();
    for (int i = 0; CSkyObject* object = rootRecord(file, i); i++) {
        int type = CSkyObject::getType(object);
        CPlanet* planet = AsPlanet(object);
        // AsPlanet accepts satellites too, so the type is tested to keep a satellite with the same
        // number from being returned.
        if (planet && (type == kTypePlanet || type == kTypeMoon) && planet->getNumber() == number) return planet;
    }
    return nullptr;
}

CPlanet* CSkyDatabase::findSatelliteByNumber(int number)
{
    CSkyDataFile* file = getSolarSystemFile();
    for (int i = 0; CSkyObject* object = rootRecord(file, i); i++) {
        CPlanet* planet = AsPlanet(object);
        if (planet && CSkyObject::getType(object) == kTypeSatellite && planet->getNumber() == number) return planet;
    }
    return nullptr;
}

// Reads the fixed table filled by the constructor, so it works with no file open.
int CSkyDatabase::bodyRecordIndex(int number) const
{
    return number >= 0 && number < kSolarSystemBodyIndexSize ? bodyIndex_[number] : -1;
}

CPlanet* CSkyDatabase::getPrimaryBody(CPlanet* body)
{
    if (!body) return nullptr;
    int primary = body->getPrimary();
    // A value above 9 is tried as a body number first; 0 to 9, or a number not found, is taken as
    // a root record. A primary of 3 thus gives record 3, the one getEarth returns.
    if (primary > 9)
        if (CPlanet* planet = findPlanetByNumber(primary)) return planet;
    return AsPlanet(rootRecord(getSolarSystemFile(), primary));
}

CPlanetFeature* CSkyDatabase::getSolarSystemFeature(int index)
{
    return AsPlanetFeature(rootRecord(getSolarSystemFile(), index));
}

CPlanet* CSkyDatabase::getPlanetOfFeature(CPlanetFeature* feature)
{
    return feature ? AsPlanet(rootRecord(getSolarSystemFile(), feature->getPlanetIndex())) : nullptr;
}

// The body is recognised by its address, so it must come from the solar-system file now in use;
// any other body, or null, gives 0.
int CSkyDatabase::getFeaturesOfPlanet(CPlanet* body, uint16_t* indices, int maximum)
{
    CSkyDataFile* file = getSolarSystemFile();
    int bodyIndex = -1;
    for (int i = 0; body && bodyIndex < 0; i++) {
        CSkyObject* record = rootRecord(file, i);
        if (!record) return 0;
        if (record == body) bodyIndex = i;
    }
    if (bodyIndex < 0) return 0;
    int count = 0;
    for (int i = 0; CSkyObject* record = rootRecord(file, i); i++) {
        CPlanetFeature* feature = AsPlanetFeature(record);
        if (!feature || feature->getPlanetIndex() != bodyIndex) continue;
        // Indices are written only below maximum while count goes on, so with maximum 0 a body
        // with three features gives 3 and writes nothing.
        if (indices && count < maximum) indices[count] = static_cast<uint16_t>(i);
        count++;
        if (maximum > 0 && count >= maximum) break;
    }
    return count;
}

// Compares addresses, so it finds only solar-system bodies resident in the root region of the
// solar-system or user-object file. Stars and other classes give false.
bool CSkyDatabase::findSkyObjectIDOfObject(CSkyObject* object, SkyObjectID* id)
{
    if (!object || !id) return false;
    const uint16_t codes[2] = {kSolarSystemFile, kUserObjectFile};
    for (uint16_t code : codes) {
        CSkyDataFile* file = getDataFile(code);
        for (int i = 0; CSkyObject* record = rootRecord(file, i); i++) {
            CPlanet* planet = AsPlanet(record);
            if (record != object || !planet) continue;
            // Lives until the return, so the name is both fetched and copied into the ID within
            // its scope.
            EnglishLanguageScope english;
            fillSkyObjectID(id, code, 0, static_cast<uint16_t>(i), planet->getNumber(), planet->getNameText(),
                            static_cast<uint8_t>(CSkyObject::getType(record)));
            return true;
        }
    }
    return false;
}

bool CSkyDatabase::getPlanetSkyObjectID(int number, SkyObjectID* id)
{
    CPlanet* planet = findPlanetByNumber(number);
    return planet && findSkyObjectIDOfObject(planet, id);
}

int CSkyDatabase::getMeteorShowers(CMeteorShower** showers, SkyObjectID* ids, int maximum)
{
    CSkyDataFile* file = getConstellationsFile();
    int count = 0;
    // i counts records and count the showers found; the ID needs i, the place in the root region,
    // whereas both arrays are filled by count.
    for (int i = 0; file && count < maximum; i++) {
        CSkyObject* object = rootRecord(file, i);
        if (!object) break;
        CMeteorShower* shower = AsMeteorShower(object);
        if (!shower || CSkyObject::getType(object) != kTypeMeteorShower) continue;
        if (showers) showers[count] = shower;
        if (ids) makeSkyObjectID(&ids[count], kConstellationsFile, 0, static_cast<uint16_t>(i), object);
        count++;
    }
    return count;
}

CConstellation* CSkyDatabase::findConstellationByNumber(int number)
{
    CSkyDataFile* file = getConstellationsFile();
    for (int i = 0; file && i < file->recordCount(); i++) {
        CSkyObject* object = rootRecord(file, i);
        if (!object) break;
        CConstellation* constellation = AsConstellation(object);
        if (constellation && CSkyObject::getType(object) == kTypeConstellation && constellation->getNumber() == number)
            return constellation;
    }
    return nullptr;
}

// The name or the abbreviation must match exactly, letter case included. A null text ends the loop
// at once and gives null.
CConstellation* CSkyDatabase::findConstellationByName(const char* text)
{
    CSkyDataFile* file = getConstellationsFile();
    for (int i = 0; text && file && i < file->recordCount(); i++) {
        CSkyObject* object = rootRecord(file, i);
        if (!object) break;
        CConstellation* constellation = AsConstellation(object);
        if (!constellation || CSkyObject::getType(object) != kTypeConstellation) continue;
        const char* abbreviation = constellation->getAbbreviation();
        if (strcmp(constellation->getNameText(), text) == 0 || (abbreviation && strcmp(abbreviation, text) == 0))
            return constellation;
    }
    return nullptr;
}

// Whatever happens, the star held before is given up first, so its pointer must not be used after
// the call, even when the new result is null.
CStar* CSkyDatabase::holdStar(HeldObject& slot, CSkyObject* object, bool resident)
{
    if (slot.owned) delete slot.object;
    slot = HeldObject();
    CStar* star = AsStar(object);
    if (!star) {
        // An object of another class that is not resident has no other owner left, so it is
        // deleted here.
        if (object && !resident) delete object;
        return nullptr;
    }
    slot.object = object;
    slot.owned = !resident;
    return star;
}

// An unknown number still reaches holdStar, with null, and so releases the star of the previous
// call.
CStar* CSkyDatabase::getStarByHRNumber(int number)
{
    const SkyObjectID* id = getHRSkyObjectID(number);
    bool resident = false;
    CSkyObject* object = id ? getSkyObject(id, &resident) : nullptr;
    return holdStar(lastHRStar_, object, resident);
}

CStar* CSkyDatabase::getBinaryPrimaryStar(CBinaryStar* binary)
{
    CSkyDataFile* stars = getStarsFile();
    bool resident = false;
    CSkyObject* object = nullptr;
    // A negative region means no primary is recorded; it must be tested before the cast, which
    // would turn it into a huge region number. The stars file is read directly, so proxies are not
    // consulted.
    if (binary && stars && binary->getPrimaryRegion() >= 0)
        object =
            stars->getObject(static_cast<uint32_t>(binary->getPrimaryRegion()), binary->getPrimaryIndex(), &resident);
    return holdStar(lastBinaryPrimary_, object, resident);
}
