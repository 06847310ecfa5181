// The bodies of the sky database's solar-system data set, as the chart walks them.
#pragma once

#include <cmath>
#include <cstdint>

#include "CPlanet.h"
#include "CSkyDatabase.h"
#include "CSkyDataFile.h"
#include "CSkyDataRegion.h"
#include "CSkyObject.h"
#include "PlanetFeatureOutlines.h"
#include "SkyConstants.h"
#include "TextureBatch.h"

#include <vector>

class CObjModel;

// Calls visit(body, record index) for every body of the data set, in data-set order.
template <typename Visit>
void ForEachSolarSystemBody(CSkyDatabase* database, Visit visit)
{
    CSkyDataFile* file = database ? database->getSolarSystemFile() : nullptr;
    CSkyDataRegion* root = file ? file->root() : nullptr;
    if (!root) return;
    for (uint32_t i = 0; i < root->objectCount(); i++) {
        CSkyObject* object = root->object(i);
        if (IsSolarSystemType(CSkyObject::getType(object))) visit(static_cast<CPlanet*>(object), i);
    }
}

// One element of the solar-system draw list: a body (kind 0) or the near (-1) or far (+1) part
// of its orbit, found in a data file (1 the catalogue, 100 the user objects) by region and index,
// with the distance from the observer (AU) used for sorting.
struct SolarSystemDrawEntry {
    int32_t kind;
    int32_t region;
    int32_t index;
    int32_t file;
    float depth;
};

// One loaded surface map of a body: its texture and where it came from ("p<size>/<file>").
struct PlanetTextureSlot {
    TextureData texture;
    char fileName[256];
    int32_t tiled;
    int32_t size;
    int32_t tileColumn;
    int32_t tileRow;
};

// What the chart keeps for a drawn body, attached through the object's user data: its maps,
// meshes and orbit points. Allocated zeroed on first need and freed by CSkyChart::releaseBody.
struct BodyRenderRecord {
    static constexpr int kSlotCount = 32;
    PlanetTextureSlot slots[kSlotCount];
    TextureData ringTexture;
    TextureData atmosphereTexture;
    MeshGrid* sphereMesh;
    int32_t sphereResolution;
    MeshGrid* ringMesh;
    double orbitJD;
    Vector3* orbitPoints;
    int32_t orbitPointCount;  // segments; the array holds one more point
    int32_t largestMapSize;  // 0 not looked up yet, -1 none
    int32_t largestTileSize;
    char modelPath[256];  // the body's 3-D model file, "" for none or not looked up yet
    CObjModel* model;  // owned; null until read
    // The entry of a spacecraft's model schedule in use, plus one (0: none), and that model's up
    // vector (from its ".meta" file).
    int32_t modelEntry;
    float modelUp[3];
    // The body's surface features (indices into the solar-system data set), listed on first use.
    uint16_t* features;  // malloc'ed; null when the body has none
    int32_t featureCount;
    uint8_t featuresListed;
    // Outlines of those features read from the user's outline file, loaded on first use (owned;
    // null until loaded or when the body has none).
    std::vector<PlanetFeatureOutline>* featureOutlines;
    uint8_t featureOutlinesLoaded;
};

// What the sky mechanics last computed for a body: its apparent direction (unit, J2000) and its
// heliocentric position (AU, J2000).
inline Vector3 BodyDirection(CSkyObject* object)
{
    double p[3];
    object->getPosition(p);
    return {p[0], p[1], p[2]};
}
inline Vector3 BodyHeliocentric(CPlanet* body)
{
    double p[3];
    body->getHeliocentricPosition(p);
    return {p[0], p[1], p[2]};
}
// The body's own radius (AU), 0 when its diameter is unknown.
inline double TrueRadiusAU(CPlanet* body)
{
    const double r = body->getDiameter() / kTwiceAUKm;
    return std::isfinite(r) ? r : 0.0;
}
// Longitude and latitude of a J2000 vector in the body's own frame.
inline void BodyFrameLonLat(CPlanet* body, Vector3 v, double* lon, double* lat)
{
    Matrix3 M;
    body->getOrientation(&M);
    MatrixTransform(&M, &v);
    double r;
    CartesianToSpherical(&v, lon, lat, &r);
}

// Sample position 0..1 of orbit point k of n: uniform steps over the orbit, with 25 samples
// crowding geometrically toward the body's own place at 0.5.
double OrbitSampleParameter(int k, int n);
