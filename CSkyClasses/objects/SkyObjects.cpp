/*
 * Makes sky objects from integer type codes, copies them, and sorts them back into classes, names
 * and numbers. The type code drives everything: CreateSkyObject picks a class from it, and the
 * As... casts go through Checked, which tests the code against a range before the real class. The
 * recognisers, the copier and the collectors of names and numbers build on those casts, so a new
 * code needs its class, its cast range and its rows in both tables. The localized type names and a
 * comet's combined name sit in buffers shared by all callers, with no locking here.
 */
#include "SkyObjects.h"

#include "CBinaryVariableStar.h"
#include "CConstellation.h"
#include "CDeepSkyObject.h"
#include "CDoubleVariableStar.h"
#include "CMeteorShower.h"
#include "CPlanetFeature.h"
#include "CSatellite.h"
#include "EngineStrings.h"

#include <cstring>
#include <memory>
#include <new>
#include <typeinfo>
#include <vector>

namespace {

// Bytes in one name slot, the terminator included, so a localized name keeps at most 63 bytes.
constexpr int kTypeNameSize = 64;
constexpr int kHighestType = 42;

// Indexed by type code less one: code 11 reads entry 10, "Open Cluster". The empty strings hold
// the places of codes 8, 26 to 28 and 36 to 38; removing one would shift every later name.
constexpr const char* kEnglishTypeNames[kHighestType] = {
    "Star",
    "Double Star",
    "Double Star",
    "Variable Double Star",
    "Variable Double Star",
    "Variable Star",
    "Supernova",
    "",
    "Nonexistent Star",
    "Multiple Star",
    "Open Cluster",
    "Globular Cluster",
    "Bright Nebula",
    "Dark Nebula",
    "Planetary Nebula",
    "Galaxy",
    "Spiral Galaxy",
    "Elliptical Galaxy",
    "Irregular Galaxy",
    "Quasar",
    "Radio Source",
    "X-Ray Source",
    "Gamma Ray Source",
    "Black Hole",
    "Galaxy Cluster",
    "",
    "",
    "",
    "Nonexistent Deep Sky Object",
    "Planet",
    "Moon",
    "Spacecraft",
    "Asteroid",
    "Comet",
    "Satellite",
    "",
    "",
    "",
    "Feature",
    "Constellation",
    "Asterism",
    "Meteor Shower",
};

char gTypeNames[kHighestType][kTypeNameSize];
// The language gTypeNames was last filled for; GetObjectTypeName refills the table when the
// engine's language differs.
int gTypeNamesLanguage = -1;

struct TypeCode {
    int type;
    const char* code;
};

// Searched from the top in both directions, so codes and texts must each stay unique. Case counts:
// "NDxx" is 13 and "Ndxx" is 14. Codes 8, 26 to 28 and 36 to 38 have no row, which leaves 36 of
// the 43 codes from 0 to 42.
constexpr TypeCode kTypeCodes[] = {
    {0, "xxxx"},  {1, "Sxxx"},  {2, "SMxx"},  {3, "SM2x"},  {6, "SxxV"},  {4, "SMxV"},  {5, "SM2V"},  {7, "SxxS"},
    {9, "SxxX"},  {10, "Kxxx"}, {11, "KOxx"}, {12, "KGxx"}, {13, "NDxx"}, {14, "Ndxx"}, {15, "NPxx"}, {16, "Gxxx"},
    {17, "GSxx"}, {18, "GExx"}, {19, "GIxx"}, {25, "GCxx"}, {20, "OQxx"}, {21, "ORxx"}, {22, "OXxx"}, {23, "OMxx"},
    {24, "OBxx"}, {29, "Xxxx"}, {30, "sPxx"}, {31, "sMxx"}, {33, "sAxx"}, {34, "sCxx"}, {35, "MSxx"}, {32, "MPxx"},
    {39, "Fxxx"}, {40, "CCxx"}, {41, "CAxx"}, {42, "ssxx"},
};
static_assert(sizeof kTypeCodes / sizeof kTypeCodes[0] == 36, "36 settings codes");

char gCometName[256];

template <typename T>
T* Checked(CSkyObject* object, int low, int high)
{
    int type = CSkyObject::getType(object);
    if (!object || type < low || type > high) return nullptr;
    // Most objects are of the class asked for itself, which its type information settles without a
    // walk through the class hierarchy (where the class is reached from CSkyObject without a
    // virtual base).
    if constexpr (requires(CSkyObject * o) { static_cast<T*>(o); })
        if (typeid(*object) == typeid(T)) return static_cast<T*>(object);
    // Reached for objects of a class derived from T, for a T behind a virtual base, which
    // static_cast cannot descend from, and for unrelated classes, which give null.
    return dynamic_cast<T*>(object);
}

// The number counts only together with the exact type, since AsPlanet accepts codes 30 to 35 and
// an asteroid may bear the same number as a moon. No match gives -1 because 0 is a real number,
// the Sun's.
int PlanetNumber(CSkyObject* object, int type)
{
    CPlanet* planet = AsPlanet(object);
    return planet && CSkyObject::getType(object) == type ? planet->getNumber() : -1;
}

// Stores a present, non-empty text in the next slot while there is room.
void Append(const char** texts, int n, int* count, const char* text)
{
    if (*count < n && text && *text) texts[(*count)++] = text;
}

}  // namespace

CSkyObject* CreateSkyObject(int type)
{
    switch (type) {
    case kTypeStar:
    case kTypeNonexistentStar: return new (std::nothrow) CStar(type);
    case kTypeDoubleStar: return new (std::nothrow) CDoubleStar(type);
    case kTypeBinaryStar: return new (std::nothrow) CBinaryStar(type);
    case kTypeDoubleVariableStar: return new (std::nothrow) CDoubleVariableStar(type);
    case kTypeBinaryVariableStar: return new (std::nothrow) CBinaryVariableStar(type);
    case kTypeVariableStar:
    case kTypeSupernova: return new (std::nothrow) CVariableStar(type);
    case kTypeSatellite: return new (std::nothrow) CSatellite(type);
    case kTypeFeature: return new (std::nothrow) CPlanetFeature(type);
    case kTypeConstellation:
    case kTypeAsterism: return new (std::nothrow) CConstellation(type);
    case kTypeMeteorShower: return new (std::nothrow) CMeteorShower(type);
    default: break;
    }
    // The range tests come after the switch, so a code with a class of its own is settled before
    // them.
    if (IsDeepSkyType(type)) return new (std::nothrow) CDeepSkyObject(type);
    if (type >= kTypePlanet && type <= kTypeComet) return new (std::nothrow) CPlanet(type);
    return nullptr;
}

// Copies by writing the object's record to memory and reading it into a new object of the same
// type, with the same byte order both ways. Trajectory points are then carried over one by one.
// The caller owns the result.
CSkyObject* CopySkyObject(CSkyObject* object)
{
    if (!object) return nullptr;
    std::unique_ptr<CSkyObject> copy(CreateSkyObject(CSkyObject::getType(object)));
    if (!copy) return nullptr;
    // A record fills at most what the catalogue writer gives one; a record that fills the buffer
    // may have been cut, so the room doubles until it does not.
    constexpr size_t kLargestRecord = size_t(1) << 20;
    std::vector<uint8_t> record(1024);
    size_t n = object->writeRecord(record.data(), record.size(), false);
    // Each retry writes the whole record again from the start. The buffer goes 1024, 2048, 4096
    // and so on up to 1048576 bytes, where growth stops.
    while (n >= record.size() && record.size() < kLargestRecord) {
        record.resize(record.size() * 2);
        n = object->writeRecord(record.data(), record.size(), false);
    }
    // A record that still fills the largest buffer may be cut, so no copy is made; the unique_ptr
    // frees the new object.
    if (n == 0 || n >= record.size()) return nullptr;
    copy->readRecord(record.data(), n, false);
    CPlanet* from = AsPlanet(object);
    CPlanet* to = AsPlanet(copy.get());
    const int points = from ? from->getTrajectoryCount() : 0;
    // When the allocation does not give a positive result, the copy is still returned, without
    // these points.
    if (to && points > 0 && to->allocateTrajectory(points, from->getTrajectoryStart(), from->getTrajectoryStep()) > 0) {
        for (int i = 0; i < points; i++) {
            double position[3], velocity[3];
            // A point the source cannot give is skipped, and the later ones keep their indices.
            if (from->getTrajectoryPoint(i, position, velocity)) to->setTrajectoryPoint(i, position, velocity);
        }
    }
    return copy.release();
}

CStar* AsStar(CSkyObject* object) { return Checked<CStar>(object, 1, 29); }
// Codes 4 and 5 lie in this range and in that of AsDoubleStar, so the two casts do not exclude
// each other.
CVariableStar* AsVariableStar(CSkyObject* object) { return Checked<CVariableStar>(object, 4, 7); }
CDoubleStar* AsDoubleStar(CSkyObject* object) { return Checked<CDoubleStar>(object, 2, 5); }
CBinaryStar* AsBinaryStar(CSkyObject* object)
{
    int type = CSkyObject::getType(object);
    return IsBinaryStarType(type) ? Checked<CBinaryStar>(object, 3, 5) : nullptr;
}
CDeepSkyObject* AsDeepSkyObject(CSkyObject* object) { return Checked<CDeepSkyObject>(object, 10, 29); }
// The range takes in 35, the code AsSatellite accepts, so code that treats satellites apart must
// test for them first.
CPlanet* AsPlanet(CSkyObject* object) { return Checked<CPlanet>(object, 30, 35); }
CSatellite* AsSatellite(CSkyObject* object) { return Checked<CSatellite>(object, 35, 35); }
CPlanetFeature* AsPlanetFeature(CSkyObject* object) { return Checked<CPlanetFeature>(object, 39, 39); }
CConstellation* AsConstellation(CSkyObject* object) { return Checked<CConstellation>(object, 40, 41); }
CMeteorShower* AsMeteorShower(CSkyObject* object) { return Checked<CMeteorShower>(object, 42, 42); }

bool IsSunObject(CSkyObject* object) { return PlanetNumber(object, kTypePlanet) == 0; }
bool IsEarthObject(CSkyObject* object) { return PlanetNumber(object, kTypePlanet) == 3; }
bool IsMoonObject(CSkyObject* object) { return PlanetNumber(object, kTypeMoon) == 301; }

// Pluto may come as planet 9 or as asteroid 134340. Asking for the asteroid type keeps planet 1
// from matching asteroid 1.
bool IsDwarfPlanet(CSkyObject* object)
{
    if (PlanetNumber(object, kTypePlanet) == 9) return true;
    switch (PlanetNumber(object, kTypeAsteroid)) {
    case 1:
    case 134340:
    case 136199:
    case 136108:
    case 136472: return true;
    default: return false;
    }
}

// The pointer leads into the shared table, so after a change of language the next valid call
// rewrites the text behind pointers handed out earlier.
const char* GetObjectTypeName(int type)
{
    if (type < 1 || type > kHighestType) return "";
    if (gTypeNamesLanguage != GetEngineLanguage()) {
        gTypeNamesLanguage = GetEngineLanguage();
        for (int i = 0; i < kHighestType; i++) {
            LocalizedStrCopy(gTypeNames[i], kEnglishTypeNames[i], kTypeNameSize);
            gTypeNames[i][kTypeNameSize - 1] = '\0';
        }
    }
    return gTypeNames[type - 1];
}

// The result 0 is ambiguous: "xxxx", an unknown text and a null pointer all give it.
int ObjectTypeCodeFromName(const char* text)
{
    if (!text) return 0;
    for (const TypeCode& row : kTypeCodes)
        if (strcmp(row.code, text) == 0) return row.type;
    return 0;
}

// Code 0 gives "xxxx", while a code without a row, such as 8, gives "".
const char* ObjectTypeNameFromCode(int type)
{
    for (const TypeCode& row : kTypeCodes)
        if (row.type == type) return row.code;
    return "";
}

int GetObjectNames(CSkyObject* object, const char** texts, int n)
{
    if (!object || !texts || n <= 0) return 0;
    int type = CSkyObject::getType(object);
    int count = 0;
    if (CStar* star = AsStar(object)) {
        // The count is held to n, so the caller never reads past its array even if the star
        // reports more names.
        int held = star->getNames(texts, n);
        return held < n ? held : n;
    }
    if (CPlanet* planet = AsPlanet(object)) {
        Append(texts, n, &count, planet->getNameText());
        Append(texts, n, &count, planet->getDesignation());
        // The combined name follows the separate texts, so it is the first to be dropped when the
        // array is short.
        if (type == kTypeComet) Append(texts, n, &count, planet->getName(gCometName, sizeof gCometName));
    } else if (CConstellation* constellation = AsConstellation(object)) {
        Append(texts, n, &count, constellation->getNameText());
        Append(texts, n, &count, constellation->getAbbreviation());
        Append(texts, n, &count, constellation->getGenitive());
        Append(texts, n, &count, constellation->getExtraName());
    } else if (CMeteorShower* shower = AsMeteorShower(object)) {
        Append(texts, n, &count, shower->getNameText());
        Append(texts, n, &count, shower->getAbbreviation());
    } else if (AsPlanetFeature(object)) {
        Append(texts, n, &count, object->getNameText());
    }
    return count;
}

int GetObjectCatalogNumbers(CSkyObject* object, int64_t* numbers, int n)
{
    if (!object || !numbers || n <= 0) return 0;
    if (CStar* star = AsStar(object)) {
        int held = star->getCatalogNumbers(numbers, n);
        return held < n ? held : n;
    }
    // Zero stands for no number, so the Sun, planet 0, yields none. The two casts below accept
    // separate code ranges, so at most one of them sets the number.
    int64_t number = 0;
    if (CPlanet* planet = AsPlanet(object)) number = planet->getNumber();
    if (CConstellation* constellation = AsConstellation(object)) number = constellation->getNumber();
    if (number == 0) return 0;
    numbers[0] = number;
    return 1;
}
