// The sky-object factory, checked casts, recognisers of special bodies, the type names and
// settings codes of the type codes, and the collectors of an object's names and numbers.
#pragma once

#include <cstdint>

class CSkyObject;
class CStar;
class CVariableStar;
class CDoubleStar;
class CBinaryStar;
class CDeepSkyObject;
class CPlanet;
class CSatellite;
class CPlanetFeature;
class CConstellation;
class CMeteorShower;

// An empty object of the class the type code makes, owned by the caller; null for the codes
// that make none (0, 8, 36 to 38, above 42) and when memory runs out.
CSkyObject* CreateSkyObject(int type);

// The object seen as the class, or null for a null object, a type outside the cast's range or
// an object of another class.
CStar* AsStar(CSkyObject* object);
CVariableStar* AsVariableStar(CSkyObject* object);
CDoubleStar* AsDoubleStar(CSkyObject* object);
CBinaryStar* AsBinaryStar(CSkyObject* object);
CDeepSkyObject* AsDeepSkyObject(CSkyObject* object);
CPlanet* AsPlanet(CSkyObject* object);
CSatellite* AsSatellite(CSkyObject* object);
CPlanetFeature* AsPlanetFeature(CSkyObject* object);
CConstellation* AsConstellation(CSkyObject* object);
CMeteorShower* AsMeteorShower(CSkyObject* object);

bool IsSunObject(CSkyObject* object);
bool IsEarthObject(CSkyObject* object);
bool IsMoonObject(CSkyObject* object);
bool IsDwarfPlanet(CSkyObject* object);

// The type name in the engine language for codes 1 to 42, else "".
const char* GetObjectTypeName(int type);
// The four-character settings code ("SM2V") to a type code and back; unknown gives 0 and "".
int ObjectTypeCodeFromName(const char* text);
const char* ObjectTypeNameFromCode(int type);

// The object's name texts and catalogue numbers, at most n of each; the count stored. The texts
// belong to the object or to constant tables (a comet's combined name excepted: it lives in one
// engine-wide buffer until the next call).
int GetObjectNames(CSkyObject* object, const char** texts, int n);
int GetObjectCatalogNumbers(CSkyObject* object, int64_t* numbers, int n);
