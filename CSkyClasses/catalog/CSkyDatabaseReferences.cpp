// Object references in settings trees, their re-validation against the current catalogues, and
// the proxy objects that stand in for references that no longer resolve.
#include "CSkyDatabase.h"
#include "DebugLog.h"

#include "CatalogNumbers.h"
#include "CSettings.h"
#include "CSkyDataFile.h"
#include "CSkyObject.h"
#include "DeepSkyDesignations.h"
#include "EngineStrings.h"
#include "SkyObjects.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <strings.h>

namespace {

// A reference is read with up to 16 catalogue texts and 4 names, and a search for it looks at no
// more than 16 hits per file.
constexpr int kMaxTexts = 16;
constexpr int kMaxNames = 4;
constexpr int kMaxFound = 16;

bool IsStarFile(int file) { return file == 2 || file == 3 || file == 6 || file == 8; }
bool IsDeepSkyFile(int file) { return file == 4 || file == 9; }

// The class of a type code for loose comparison: stars, deep sky, solar system, or the type.
int TypeClass(int type)
{
    // Types 1 to 9 all become 1, so the class numbers 1 to 3 cannot be confused with a type that
    // is returned as it stands.
    if (type >= 1 && type <= 9) return 1;
    if (type >= 10 && type <= 29) return 2;
    if (type >= 30 && type <= 38) return 3;
    return type;
}

// A type of 0 on either side means unknown and agrees with anything. Otherwise the strict test
// wants equal types or two types up to 6: 2 and 5 agree, 5 and 7 do not. The aggressive test
// compares classes, so there 5 and 7 agree as well.
bool TypesAgree(int wanted, int held, bool aggressive)
{
    if (wanted == 0 || held == 0) return true;
    if (aggressive) return TypeClass(wanted) == TypeClass(held);
    return wanted == held || (wanted <= 6 && held <= 6);
}

// How many of the object's numbers the text names: by value, or by its short or long form.
int CountNumberMatches(const char* text, const int64_t* numbers, int count)
{
    // A text that parses to 0 scores nothing, even if the object holds a 0 among its numbers.
    int64_t value = ParseCatalogNumberText(text);
    if (value == 0) return 0;
    int score = 0;
    for (int i = 0; i < count; i++) {
        char shortForm[kDesignationBufferSize], longForm[kDesignationBufferSize];
        FormatCatalogNumber(numbers[i], shortForm, sizeof shortForm, true);
        FormatCatalogNumber(numbers[i], longForm, sizeof longForm, false);
        if (value == numbers[i] || strcmp(text, shortForm) == 0 || strcmp(text, longForm) == 0) score++;
    }
    return score;
}

// "file,region,index" in decimal into the ID's place; -1 stands for the empty value of a field.
// A text that is not three numbers in range leaves the empty place.
void ReadPlace(const char* text, SkyObjectID* id)
{
    // The limits double as the empty values: -1 becomes the largest value of its field, so
    // "-1,-1,-1" gives 65535, 4294967295, 65535. An empty place written out as those numbers is
    // within the limits and reads back the same.
    const long long limits[3] = {UINT16_MAX, UINT32_MAX, UINT16_MAX};
    long long values[3];
    for (int i = 0; i < 3; i++) {
        char* end = nullptr;
        // strtoll sets errno on overflow but does not clear it on success, so a value left by an
        // earlier call would make a good number fail.
        errno = 0;
        values[i] = strtoll(text, &end, 10);
        if (end == text || errno != 0 || values[i] < -1 || values[i] > limits[i]) return;
        if (values[i] == -1) values[i] = limits[i];
        if (i < 2 && *end != ',') return;
        text = end + 1;
    }
    // The fields are stored only after all three numbers have passed, so a text that fails at the
    // third leaves the ID as the caller had it.
    id->file = static_cast<uint16_t>(values[0]);
    id->region = static_cast<uint32_t>(values[1]);
    id->index = static_cast<uint16_t>(values[2]);
}

// Restores the designation case flag on every way out.
class DesignationCaseScope {
public:
    DesignationCaseScope() : saved_(IsDesignationCaseSensitive()) { SetDesignationCaseSensitive(true); }
    ~DesignationCaseScope() { SetDesignationCaseSensitive(saved_); }
    // A copy would restore the saved flag a second time, at a moment of its own, so copying is
    // ruled out.
    DesignationCaseScope(const DesignationCaseScope&) = delete;
    DesignationCaseScope& operator=(const DesignationCaseScope&) = delete;

private:
    bool saved_;
};

}  // namespace

// Builds a new list that the caller receives, or null for a null ID or when memory runs out. The
// list holds the place as text, then either what the object writes about itself or, if the object
// cannot be fetched, the name and number kept in the ID.
CSettings* CSkyDatabase::writeSkyObjectIDToCSettings(const SkyObjectID* id, bool full)
{
    if (!id) return nullptr;
    SkyObjectID place = *id;
    // A proxy's own place in the user file means nothing in another session's list, so the place
    // it stands in for is written instead.
    if (place.file == kUserObjectFile) findProxyObjectID(&place, place.file, place.region, place.index);
    char text[64];
    snprintf(text, sizeof text, "%hu,%u,%u", place.file, place.region, static_cast<unsigned>(place.index));
    auto* list = new (std::nothrow) CSettings("ObjectID", text);
    if (!list) return nullptr;
    bool resident = false;
    // The object is fetched by the ID as given, not by the replaced place, so a proxy supplies the
    // data it holds itself.
    CSkyObject* object = getSkyObject(id, &resident);
    if (object) {
        // The virtual call writes all that the object's own class adds; the qualified call below
        // bypasses the override and writes only the base class part.
        if (full)
            object->writeToCSettings(list);
        else
            object->CSkyObject::writeToCSettings(list);
        if (!resident) delete object;
    } else {
        // Name and number let a later read look the object up by them when the place alone does
        // not lead to it.
        if (id->name[0]) CSettings::appendString(list, "CommonName", id->name);
        if (id->catalogNumber != 0) {
            char number[kDesignationBufferSize];
            CSettings::appendString(list, "CatalogNumber",
                                    FormatCatalogNumber(id->catalogNumber, number, sizeof number, true));
        }
    }
    return list;
}

// Fills the ID from the list, then tries to resolve it against the catalogues. If that fails, a
// proxy is built from the same list, so false is returned only for a null ID or when no proxy
// could be made.
bool CSkyDatabase::readSkyObjectIDFromCSettings(SkyObjectID* id, const CSettings* list)
{
    if (!id) return false;
    DesignationCaseScope caseSensitive;
    ClearSkyObjectID(id);
    ReadPlace(CSettings::getString(list, "ObjectID", 0, "-1,-1,-1"), id);

    const char* texts[kMaxTexts];
    const char* names[kMaxNames];
    int textCount = 0, nameCount = 0;
    for (int i = 0; i < kMaxTexts; i++) {
        const char* text = CSettings::getValue(list, "CatalogNumber", i);
        // A text counts only if the low 24 bits of its number are not all zero: a value of
        // 0x05000000 is dropped, 0x05000001 is kept.
        if (text && *text && (ParseCatalogNumberText(text) & 0xFFFFFF) != 0) texts[textCount++] = text;
    }
    // Blank values are passed over without using up one of the four name slots, though only the
    // first 16 values are looked at.
    for (int i = 0; i < kMaxTexts && nameCount < kMaxNames; i++) {
        const char* name = CSettings::getValue(list, "CommonName", i);
        if (name && *name) names[nameCount++] = name;
    }
    SafeStrCopy(id->name, nameCount ? names[0] : "", sizeof id->name);
    id->catalogNumber = 0;
    if (textCount) {
        // The file already read from the place picks the parser, so the place has to be read
        // before the numbers.
        if (IsStarFile(id->file))
            id->catalogNumber = ParseStarDesignationValue(texts[0], 0);
        else if (IsDeepSkyFile(id->file))
            id->catalogNumber = ParseDeepSkyDesignationValue(texts[0], 0);
        else
            id->catalogNumber = ParseCatalogNumberText(texts[0]);
    }
    id->type = static_cast<uint8_t>(ObjectTypeCodeFromName(CSettings::getString(list, "Type", 0, "")));

    {
        // The inner block ends the English scope before the proxy is built from the list.
        EnglishLanguageScope english;
        if (resolveSkyObjectID(id, names, nameCount, texts, textCount, false)) return true;
    }
    DebugLog("readSkyObjectIDFromCSettings: attempting to create proxy object for SkyObjectID %s", id->name);
    return makeProxy(id, list);
}

// Puts an object read from the list into the user file and links its place with the missing one in
// both directions. The caller's ID is not changed: it keeps the original place, which now leads to
// the proxy.
bool CSkyDatabase::makeProxy(SkyObjectID* id, const CSettings* list)
{
    // A reference without a place (a list with no "ObjectID") gets its proxy object but no entry
    // under the empty place: that entry would hand the first such proxy to every later one.
    const bool hasPlace = !IsSkyObjectIDEmpty(id);
    const ProxyKey place(id->file, id->region, id->index);
    // A place that already has an entry shares that proxy, so repeated references to it do not add
    // further objects.
    if (hasPlace && proxies_.count(place)) return true;
    CSkyDataFile* user = getUserObjectFile();
    if (!user) user = createUserObjectFile();
    if (!user || !user->root()) return false;
    CSkyObject* object = CreateSkyObject(id->type);
    if (!object || !object->readFromCSettings(list)) {
        delete object;
        return false;
    }
    CSkyDataRegion* root = user->root();
    // Until the region accepts the object it belongs to this method, which deletes it on failure;
    // afterwards it must not be deleted here.
    if (!root->addObject(object)) {
        delete object;
        return false;
    }
    DebugLog("created proxy object for SkyObjectID %s", id->name);
    SkyObjectID proxy = *id;
    proxy.file = kUserObjectFile;
    proxy.region = root->identifier();
    // The object just added is the last in the region: if there were 5 before, the count is now 6
    // and its index is 5.
    proxy.index = static_cast<uint16_t>(root->objectCount() - 1);
    try {
        // This entry leads from the proxy back to the original place, which writing and searching
        // rely on; the next leads from the original place to the proxy.
        proxies_[ProxyKey(proxy.file, proxy.region, proxy.index)] = *id;
        if (hasPlace) proxies_[place] = proxy;
    } catch (const std::bad_alloc&) {
        return false;
    }
    // The indexes are rebuilt after the object is in the region, so that index searches can reach
    // it.
    user->buildIndex(0);
    user->buildIndex(IndexCodeOfNumber(id->catalogNumber));
    return true;
}

// Fetches the object at the ID and checks it against the wanted type, names and number texts.
// False if there is no object there or the types disagree, whatever the scores.
bool CSkyDatabase::skyObjectIDMatches(const SkyObjectID* id, const char* const* names, int nameCount,
                                      const char* const* texts, int textCount, int type, bool aggressive)
{
    bool resident = false;
    CSkyObject* object = getSkyObject(id, &resident);
    if (!object) return false;
    bool agree = TypesAgree(type, CSkyObject::getType(object), aggressive);
    int numberScore = 0, nameScore = 0;
    if (agree) {
        int64_t numbers[16];
        const char* objectNames[16];
        int numberCount = GetObjectCatalogNumbers(object, numbers, 16);
        int objectNameCount = GetObjectNames(object, objectNames, 16);
        for (int i = 0; i < textCount; i++)
            if (texts[i]) numberScore += CountNumberMatches(texts[i], numbers, numberCount);
        for (int i = 0; i < nameCount; i++) {
            if (!names[i]) continue;
            for (int k = 0; k < objectNameCount; k++)
                if (objectNames[k] && strcmp(objectNames[k], names[i]) == 0) nameScore++;
            // A name may itself be a designation, so it is also compared with the object's
            // numbers.
            nameScore += CountNumberMatches(names[i], numbers, numberCount);
        }
    }
    if (!resident) delete object;
    if (!agree) return false;
    // The aggressive test fails only when both names and texts were given and not one of them
    // scored.
    if (aggressive) return !(nameCount > 0 && textCount > 0 && nameScore == 0 && numberScore == 0);
    // Each kind that was given must score at least half its count, rounded down: 4 names need 2
    // hits, 3 need 1.
    return (nameCount == 0 || nameScore >= nameCount / 2) && (textCount == 0 || numberScore >= textCount / 2);
}

int CSkyDatabase::findByNumber(int fileCode, int64_t number, SkyObjectID* out, int maximum)
{
    CSkyDataFile* file = getDataFile(fileCode);
    if (!file || number == 0) return 0;
    CIndexEntry* results[kMaxFound];
    int n = file->searchIndices(number, nullptr, 0, results, maximum < kMaxFound ? maximum : kMaxFound);
    for (int i = 0; i < n; i++) {
        bool resident = false;
        CSkyObject* object = file->getObjectOfEntry(results[i], &resident);
        makeSkyObjectID(&out[i], static_cast<uint16_t>(fileCode), static_cast<uint32_t>(results[i]->region),
                        results[i]->index, object);
        // An object that is not resident was made for this call and has to be deleted once the ID
        // has been filled from it.
        if (!resident) delete object;
    }
    FreeIndexResults(results, n);
    return n;
}

int CSkyDatabase::findByName(int fileCode, const char* name, int type, SkyObjectID* out, int maximum)
{
    CSkyDataFile* file = getDataFile(fileCode);
    if (!file || !name || !*name) return 0;
    CIndexEntry* results[kMaxFound];
    // Asks for the full 16 entries even if the caller wants fewer, because the type test below may
    // drop some.
    int n = file->searchIndices(0, name, kIndexNameWhole, results, kMaxFound);
    int found = 0;
    for (int i = 0; i < n && found < maximum; i++) {
        bool resident = false;
        CSkyObject* object = file->getObjectOfEntry(results[i], &resident);
        if (object && (type == 0 || CSkyObject::getType(object) == type))
            makeSkyObjectID(&out[found++], static_cast<uint16_t>(fileCode), static_cast<uint32_t>(results[i]->region),
                            results[i]->index, object);
        if (!resident) delete object;
    }
    FreeIndexResults(results, n);
    return found;
}

// Tries the ID's own place first, then each number text, then each name, and overwrites the ID
// with the first candidate that passes skyObjectIDMatches. A failed call may still have changed
// id->file.
bool CSkyDatabase::resolveSkyObjectID(SkyObjectID* id, const char* const* names, int nameCount,
                                      const char* const* texts, int textCount, bool aggressive)
{
    if (!id) return false;
    if (id->file == 0) id->file = kSolarSystemFile;
    EnglishLanguageScope english;
    if (skyObjectIDMatches(id, names, nameCount, texts, textCount, id->type, aggressive)) return true;

    SkyObjectID found[kMaxFound];
    for (int t = 0; t < textCount; t++) {
        if (!texts[t]) continue;
        int64_t numbers[kMaxFound];
        int count = 0;
        // Without a type the text itself decides the file, with deep-sky designations tried before
        // star designations. With a type, the file decides the parser, and files of neither kind
        // go straight on to the names.
        if (id->type == 0) {
            if ((count = ParseDeepSkyDesignation(texts[t], 0, numbers, kMaxFound)) > 0)
                id->file = kDeepSkyFile;
            else if ((count = ParseStarDesignation(texts[t], 0, numbers, kMaxFound)) > 0)
                id->file = kStarsFile;
        } else if (IsStarFile(id->file)) {
            count = ParseStarDesignation(texts[t], id->type, numbers, kMaxFound);
        } else if (IsDeepSkyFile(id->file)) {
            count = ParseDeepSkyDesignation(texts[t], id->type, numbers, kMaxFound);
        }
        for (int k = 0; k < count; k++) {
            int n = findByNumber(id->file, numbers[k], found, kMaxFound);
            if (n == 0 && id->file == kStarsFile) n = findByNumber(kTychoStarsFile, numbers[k], found, kMaxFound);
            for (int i = 0; i < n; i++)
                if (skyObjectIDMatches(&found[i], names, nameCount, texts, textCount, id->type, aggressive)) {
                    *id = found[i];
                    return true;
                }
        }
    }
    for (int k = 0; k < nameCount; k++) {
        // The exact type is searched first, then any type. The match test still applies its looser
        // rule: if 2 is wanted and the catalogue holds 5, the second search finds it and it is
        // accepted.
        int n = id->type ? findByName(id->file, names[k], id->type, found, kMaxFound) : 0;
        if (n == 0) n = findByName(id->file, names[k], 0, found, kMaxFound);
        if (n == 0 && id->file == kStarsFile) n = findByName(kTychoStarsFile, names[k], 0, found, kMaxFound);
        for (int i = 0; i < n; i++)
            if (skyObjectIDMatches(&found[i], names, nameCount, nullptr, 0, id->type, aggressive)) {
                *id = found[i];
                return true;
            }
    }
    return false;
}

bool CSkyDatabase::validateSkyObjectID(SkyObjectID* id)
{
    if (!id) return false;
    char name[sizeof id->name];
    // The name is copied because resolving can overwrite the ID, and the list of names must not
    // point into it.
    SafeStrCopy(name, id->name, sizeof name);
    const char* names[1] = {name};
    return resolveSkyObjectID(id, names, name[0] ? 1 : 0, nullptr, 0, false);
}
