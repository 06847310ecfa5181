/*
 * Stores the type and the last computed place of a sky object, and handles the settings shared by
 * its subclasses. The accessors only copy values; computing them and keeping the compute key in
 * step is left to the caller. Infinity stands for a value that is not known.
 */
#include "CSkyObject.h"

#include "CatalogNumbers.h"
#include "CSettings.h"
#include "EngineStrings.h"
#include "SkyMath.h"
#include "SkyObjects.h"

#include <cmath>

namespace {

constexpr int kSettingsNameCountCSkyObject = 4;
constexpr int kSettingsNumberCount = 8;

Vector3 ToVectorCSkyObject(const double* v) { return Vector3{v[0], v[1], v[2]}; }

}  // namespace

// Position, distance and magnitude start as infinity so that an object not yet computed cannot
// pass for one at a real place; velocity starts at zero.
CSkyObject::CSkyObject(int type)
    : type_(static_cast<uint8_t>(type)),
      position_{INFINITY, INFINITY, INFINITY},
      velocity_{0, 0, 0},
      distance_(INFINITY),
      magnitude_(INFINITY),
      computeKey_(0),
      userData_(nullptr)
{}

CSkyObject::~CSkyObject() = default;

uint32_t CSkyObject::getComputeKey() { return computeKey_; }
void CSkyObject::setComputeKey(uint32_t key) { computeKey_ = key; }

double* CSkyObject::getPosition(double* out)
{
    if (!out) return nullptr;
    for (int i = 0; i < 3; i++) out[i] = position_[i];
    return out;
}

// Narrowing to float keeps about seven significant digits, so a position passed through here and
// setPositionFloat comes back rounded.
float* CSkyObject::getPositionFloat(float* out)
{
    if (!out) return nullptr;
    for (int i = 0; i < 3; i++) out[i] = static_cast<float>(position_[i]);
    return out;
}

double* CSkyObject::getVelocity(double* out)
{
    if (!out) return nullptr;
    for (int i = 0; i < 3; i++) out[i] = velocity_[i];
    return out;
}

// A null pointer leaves the old position in place, as in the two setters that follow.
void CSkyObject::setPosition(const double* position)
{
    if (position)
        for (int i = 0; i < 3; i++) position_[i] = position[i];
}

void CSkyObject::setPositionFloat(const float* position)
{
    if (position)
        for (int i = 0; i < 3; i++) position_[i] = position[i];
}

void CSkyObject::setVelocity(const double* velocity)
{
    if (velocity)
        for (int i = 0; i < 3; i++) velocity_[i] = velocity[i];
}

double CSkyObject::getDistance() { return distance_; }
void CSkyObject::setDistance(double distance) { distance_ = distance; }
float CSkyObject::getMagnitude() { return magnitude_; }
void CSkyObject::setMagnitude(float magnitude) { magnitude_ = magnitude; }

// Reads its own direction through the virtual getPosition, so a subclass that overrides it is
// respected.
double CSkyObject::separationFromVector(const double* unitVector)
{
    if (!unitVector) return INFINITY;
    double own[3];
    getPosition(own);
    Vector3 a = ToVectorCSkyObject(own), b = ToVectorCSkyObject(unitVector);
    return AngularSeparation(&a, &b);
}

// Fetches the other object's direction and hands over to separationFromVector, so both calls share
// one formula.
double CSkyObject::separationFromObject(CSkyObject* other)
{
    if (!other) return INFINITY;
    double theirs[3];
    other->getPosition(theirs);
    return separationFromVector(theirs);
}

void* CSkyObject::getUserData() { return userData_; }
void CSkyObject::setUserData(void* data) { userData_ = data; }

bool CSkyObject::readFromCSettings(const CSettings* list)
{
    if (!list) return false;
    // setName is virtual, so the text lands wherever the subclass keeps its name. Only the first
    // CommonName is read here.
    setName(CSettings::getString(list, "CommonName", 0, ""));
    return true;
}

bool CSkyObject::writeToCSettings(CSettings* list)
{
    if (!list) return false;
    // Names are written untranslated, whatever the engine language.
    EnglishLanguageScope english;
    // Two fixed arrays bound the output to 4 names and 8 catalogue numbers. The language scope
    // above lasts until the return, so it also covers the type name written last.
    const char* names[kSettingsNameCountCSkyObject];
    int64_t numbers[kSettingsNumberCount];
    int nameCount = GetObjectNames(this, names, kSettingsNameCountCSkyObject);
    int numberCount = GetObjectCatalogNumbers(this, numbers, kSettingsNumberCount);
    for (int i = 0; i < nameCount; i++) CSettings::appendString(list, "CommonName", names[i]);
    for (int i = 0; i < numberCount; i++) {
        char text[kDesignationBufferSize];
        CSettings::appendString(list, "CatalogNumber", FormatCatalogNumber(numbers[i], text, sizeof text, true));
    }
    CSettings::appendString(list, "Type", ObjectTypeNameFromCode(type_));
    return true;
}
