// Named features on the discs of planets and moons: craters, maria, mountains, landing sites and
// the Earth's cities. They are drawn once their size reaches 32 pixels on the disc (the selected
// one always), found under a screen point for the selection, and outlined on the surface.
#include "ChartSolarSystem.h"
#include "CPlanetFeature.h"
#include "CSkyChart.h"
#include "SkyObjects.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace {

constexpr int kCityType = 100;
constexpr int kMaxFeatures = 65535;

bool IsPointFeature(int type) { return type >= kCityType && type <= 103; }

// Size in km by which a feature is judged: its diameter, a city's population / 1000, fixed sizes
// for the point features that have no extent of their own.
double FeatureSize(CPlanetFeature* feature)
{
    switch (feature->getFeatureType()) {
    case kCityType: return feature->getDiameter() / 1000.0;
    case 101: return 500;
    case 102: return 200;
    case 103: return 500;
    default: return feature->getDiameter();
    }
}

Vector3 FeatureVector(CPlanetFeature* feature)
{
    double b[3];
    feature->getBodyVector(b);
    return {b[0], b[1], b[2]};
}

}  // namespace

int CSkyChart::listBodyFeatures(CPlanet* body)
{
    BodyRenderRecord* record = bodyRecord(body);
    CSkyDatabase* db = mechanics_.database();
    if (!record || !db) return 0;
    if (record->featuresListed) return record->featureCount;
    record->featuresListed = 1;
    const int count = db->getFeaturesOfPlanet(body, nullptr, kMaxFeatures);
    if (count <= 0) return 0;
    auto* indices = static_cast<uint16_t*>(std::malloc(sizeof(uint16_t) * size_t(count)));
    if (!indices) return 0;
    record->features = indices;
    record->featureCount = db->getFeaturesOfPlanet(body, indices, count);
    return record->featureCount;
}

bool CSkyChart::drawSurfaceFeatures(CPlanet* body, float R)
{
    CSkyDatabase* db = mechanics_.database();
    if (!db || R <= 0 || listBodyFeatures(body) <= 0) return false;
    BodyRenderRecord* record = bodyRecord(body);
    const double diameter = body->getDiameter();
    // Kilometres of the body per 32 pixels of its drawn disc.
    const double threshold = diameter / (2 * R) * 32;
    const double radius = objectRadiusAU(body);
    float label[3];
    styleColor(document_.planetNameRGB, label);
    static const float kGreen[3] = {0, 1, 0};
    float green[3];
    styleColor(kGreen, green);
    bool drawn = false;
    for (int k = 0; k < record->featureCount; k++) {
        CPlanetFeature* feature = db->getSolarSystemFeature(record->features[k]);
        if (!feature) continue;
        const bool selected = feature == selection_.object;
        if (!document_.showPlanetSurfaceFeatures && !selected) continue;
        const double size = FeatureSize(feature);
        if (!selected && !(size > threshold)) continue;
        const Vector3 v = FeatureVector(feature);
        Vector3 direction;
        double distance;
        if (!mechanics_.planetSurfacePoint(body, &v, true, &direction, &distance, radius)) continue;  // far side
        float x, y;
        if (!mechanics_.project(&direction, &x, &y) || !mechanics_.isOnScreen(x, y)) continue;
        drawn = true;
        char name[256];
        const char* text = feature->getName(name, sizeof name);
        if (selected) {
            // The selection marker labels it, its reticle around the feature's own extent.
            flushStarSprites();
            drawSelectedObjectMarker(feature, text, x, y, float(0.5 * size * (2 * R) / diameter));
            beginStarSprites();
            continue;
        }
        const bool point = IsPointFeature(feature->getFeatureType());
        if (point) drawStarSprite(green, 0.67f * document_.starMagLimit, x, y);
        if (!text || !*text) continue;
        flushStarSprites();
        setColor(label[0], label[1], label[2], 1);
        if (point) {
            drawLabelAround(text, 1, 1, x, y, screen_.symbolSize / 2);
        } else {
            // Centred on the feature.
            drawLabel(text, 0, true, x, y + painter_.labels.fontSize / 2);
        }
        beginStarSprites();
    }
    return drawn;
}

int CSkyChart::findSurfaceFeaturesAt(CPlanet* body, const float* point, SkyObjectID* ids, int maxCount)
{
    CSkyDatabase* db = mechanics_.database();
    if (!db || !ids || maxCount <= 0 || listBodyFeatures(body) <= 0) return 0;
    BodyRenderRecord* record = bodyRecord(body);
    Vector3 ray;
    double lon = 0, lat = 0;
    bool onBody = mechanics_.screenToFundamental(&ray, point[0], point[1]) &&
                  mechanics_.rayHitPlanetLonLat(&ray, body, &lon, &lat);
    Vector3 surface = {0, 0, 0};
    if (onBody) {
        // The body-fixed unit vector under the point.
        const double c = std::cos(lat);
        surface = {c * std::cos(lon), c * std::sin(lon), std::sin(lat)};
    }
    const double diameter = body->getDiameter();
    const double radius = objectRadiusAU(body);
    int found = 0;
    for (int k = 0; k < record->featureCount && found < maxCount; k++) {
        CPlanetFeature* feature = db->getSolarSystemFeature(record->features[k]);
        if (!feature) continue;
        const Vector3 v = FeatureVector(feature);
        bool hit = false;
        if (onBody && diameter > 0) {
            const double size = feature->getFeatureType() == kCityType ? 0.0 : FeatureSize(feature);
            hit = AngularSeparation(&v, &surface) < size / diameter;
        }
        if (!hit) {
            Vector3 direction;
            double distance;
            float x, y;
            if (mechanics_.planetSurfacePoint(body, &v, true, &direction, &distance, radius) &&
                mechanics_.project(&direction, &x, &y) && mechanics_.isOnScreen(x, y))
                hit = std::hypot(x - point[0], y - point[1]) < screen_.symbolSize;
        }
        if (!hit) continue;
        db->makeSkyObjectID(&ids[found], kSolarSystemFile, 0, record->features[k], feature);
        found++;
    }
    return found;
}

const PlanetFeatureOutline* CSkyChart::featureOutline(CPlanet* body, CPlanetFeature* feature)
{
    BodyRenderRecord* record = bodyRecord(body);
    CSkyDatabase* db = mechanics_.database();
    if (!record || !db) return nullptr;
    if (!record->featureOutlinesLoaded) {
        record->featureOutlinesLoaded = 1;
        if (listBodyFeatures(body) > 0) {
            std::vector<PlanetFeatureOutline> outlines =
                LoadPlanetFeatureOutlines(db, record->features, record->featureCount, body);
            if (!outlines.empty()) record->featureOutlines = new std::vector<PlanetFeatureOutline>(std::move(outlines));
        }
    }
    if (!record->featureOutlines) return nullptr;
    CSkyDataFile* file = db->getSolarSystemFile();
    CSkyDataRegion* root = file ? file->root() : nullptr;
    for (const PlanetFeatureOutline& outline : *record->featureOutlines)
        if (root && root->object(outline.feature) == feature) return &outline;
    return nullptr;
}

void CSkyChart::drawSurfaceFeatureOutline(CSkyObject* object)
{
    CPlanetFeature* feature = AsPlanetFeature(object);
    CSkyDatabase* db = mechanics_.database();
    CPlanet* body = feature && db ? db->getPlanetOfFeature(feature) : nullptr;
    if (!body || !(body->getDiameter() > 0)) return;
    if (!prepareBodyRenderRecord(body)) return;
    const double radius = objectRadiusAU(body);
    // Each body-fixed point placed on the drawn surface; the line runs on while both ends of a
    // step face the observer.
    bool previous = false;
    auto lineThrough = [&](const Vector3& p) {
        Vector3 direction;
        double distance;
        const bool facing = mechanics_.planetSurfacePoint(body, &p, true, &direction, &distance, radius);
        if (facing && previous)
            lineTo(&direction);
        else if (facing)
            moveTo(&direction);
        previous = facing;
    };
    if (const PlanetFeatureOutline* outline = featureOutline(body, feature)) {
        // The feature's own outline, ring by ring or line by line.
        for (const std::vector<Vector3>& part : outline->parts) {
            previous = false;
            for (const Vector3& p : part) lineThrough(p);
        }
        strokePath();
        return;
    }
    // A circle on the surface: the point at the feature's longitude and at its latitude plus its
    // angular radius, turned about the feature's centre vector in 5-degree steps.
    double lon, lat;
    feature->getLonLat(&lon, &lat);
    const double angle = feature->getDiameter() / body->getDiameter();
    const double top = lat + angle;
    const Vector3 start = {std::cos(top) * std::cos(lon), std::cos(top) * std::sin(lon), std::sin(top)};
    const Vector3 axis = FeatureVector(feature);
    for (int k = 0; k < 73; k++) {
        const double a = k * 5 * kPiFull / 180;
        // Rodrigues' rotation of start about the unit axis.
        Vector3 cross;
        VectorCross(&axis, &start, &cross);
        const double dot = VectorDot(&axis, &start), c = std::cos(a), s = std::sin(a);
        lineThrough({start.x * c + cross.x * s + axis.x * dot * (1 - c),
                     start.y * c + cross.y * s + axis.y * dot * (1 - c),
                     start.z * c + cross.z * s + axis.z * dot * (1 - c)});
    }
    strokePath();
}
