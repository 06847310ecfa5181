// The root of every sky object: a star, deep-sky object, solar-system body, Earth satellite,
// constellation or asterism, meteor shower or surface feature. It holds the type code and what
// the sky mechanics last computed for the object (direction, second vector, distance, magnitude)
// with the key of the chart state they were computed for.
#pragma once

#include <cstddef>
#include <cstdint>

class CSettings;

// Sky-object type codes.
enum SkyObjectType : uint8_t {
    kTypeNone = 0,
    kTypeStar = 1,
    kTypeDoubleStar = 2,
    kTypeBinaryStar = 3,
    kTypeDoubleVariableStar = 4,
    kTypeBinaryVariableStar = 5,
    kTypeVariableStar = 6,
    kTypeSupernova = 7,
    kTypeNonexistentStar = 9,
    kTypeMultipleStar = 10,
    kTypeOpenCluster = 11,
    kTypeGlobularCluster = 12,
    kTypeBrightNebula = 13,
    kTypeDarkNebula = 14,
    kTypePlanetaryNebula = 15,
    kTypeGalaxy = 16,
    kTypeSpiralGalaxy = 17,
    kTypeEllipticalGalaxy = 18,
    kTypeIrregularGalaxy = 19,
    kTypeQuasar = 20,
    kTypeRadioSource = 21,
    kTypeXRaySource = 22,
    kTypeGammaRaySource = 23,
    kTypeBlackHole = 24,
    kTypeGalaxyCluster = 25,
    kTypeNonexistentDeepSky = 29,
    kTypePlanet = 30,
    kTypeMoon = 31,
    kTypeSpacecraft = 32,
    kTypeAsteroid = 33,
    kTypeComet = 34,
    kTypeSatellite = 35,
    kTypeFeature = 39,
    kTypeConstellation = 40,
    kTypeAsterism = 41,
    kTypeMeteorShower = 42,
};

inline bool IsStarType(int type) { return type >= 1 && type <= 9; }
inline bool IsStarLikeType(int type) { return type >= 1 && type <= 29; }
inline bool IsDoubleStarType(int type) { return type >= 2 && type <= 5; }
inline bool IsBinaryStarType(int type) { return type == 3 || type == 5; }
inline bool IsVariableStarType(int type) { return type >= 4 && type <= 7; }
inline bool IsDeepSkyType(int type) { return type >= 10 && type <= 29; }
inline bool IsGalaxyType(int type) { return type >= 16 && type <= 19; }
inline bool IsSolarSystemType(int type) { return type >= 30 && type <= 35; }

class CSkyObject {
public:
    virtual void setName(const char* text) = 0;
    virtual ~CSkyObject();

    virtual uint32_t getComputeKey();
    virtual void setComputeKey(uint32_t key);
    // Copy into out and return it; a null out copies nothing and returns null.
    virtual double* getPosition(double* out);
    virtual float* getPositionFloat(float* out);
    virtual double* getVelocity(double* out);
    virtual void setPosition(const double* position);
    virtual void setPositionFloat(const float* position);
    virtual void setVelocity(const double* velocity);
    virtual double getDistance();
    virtual void setDistance(double distance);
    virtual float getMagnitude();
    virtual void setMagnitude(float magnitude);
    // setPosition, setDistance, setMagnitude and setComputeKey at once without a virtual call,
    // for the star pass that stores thousands of places a frame; no class overrides those four.
    void storeComputedPlace(const double* position, double distance, float magnitude, uint32_t key)
    {
        for (int i = 0; i < 3; i++) position_[i] = position[i];
        distance_ = distance;
        magnitude_ = magnitude;
        computeKey_ = key;
    }
    // Angle in radians between the object's direction and a unit vector, or another object's;
    // +infinity when there is none to compare with.
    virtual double separationFromVector(const double* unitVector);
    virtual double separationFromObject(CSkyObject* other);
    virtual void* getUserData();
    virtual void setUserData(void* data);
    // One catalogue record starting at bytes[0]: bytes consumed (or written). length is what is
    // left of the region or the file's record length; swap reverses every multi-byte field.
    virtual size_t readRecord(const uint8_t* bytes, size_t length, bool swap) = 0;
    virtual size_t writeRecord(uint8_t* bytes, size_t length, bool swap) = 0;
    virtual bool readFromCSettings(const CSettings* list);
    virtual bool writeToCSettings(CSettings* list);
    virtual const char* getName(char* buffer, size_t size) = 0;
    virtual const char* getNameText() = 0;

    static int getType(const CSkyObject* object) { return object ? object->type_ : 0; }

    CSkyObject(const CSkyObject&) = delete;
    CSkyObject& operator=(const CSkyObject&) = delete;

protected:
    explicit CSkyObject(int type);

    uint8_t type_;
    double position_[3];
    double velocity_[3];
    double distance_;
    float magnitude_;
    uint32_t computeKey_;
    void* userData_;
};
