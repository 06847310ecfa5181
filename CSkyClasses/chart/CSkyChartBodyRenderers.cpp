// The release operations of the chart's Sun, shadow and KML overlay renderers, run by the
// frame's reload step (deleting GL objects only while they exist) and on loss of the GL context.
#include "BodyModelDrawing.h"
#include "ChartLayers.h"
#include "ChartSolarSystem.h"
#include "CObjModel.h"
#include "CPlanetRenderer.h"
#include "CRenderer.h"
#include "CSkyChart.h"
#include "EngineStrings.h"
#include "SkyConstants.h"
#include "SkyObjects.h"
#include "SpacecraftTrajectory.h"

#include <GLES3/gl3.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>

void CSkyChart::releaseSunRendererResources(bool deleteObjects)
{
    layers_->solarSystem.renderers.sun.releaseGLResources(deleteObjects);
}

void CSkyChart::releaseKMLOverlayShaders(bool deleteObjects)
{
    layers_->solarSystem.renderers.kml.releaseShaders(deleteObjects);
}

void CSkyChart::releaseShadowRendererResources(bool deleteObjects)
{
    layers_->solarSystem.renderers.shadow.releaseGLResources(deleteObjects);
}

// ---------------------------------------------------------------------------------------------
// 3-D models of bodies

namespace {

constexpr int kMoonNumber = 301, kEarthNumber = 3;

CPlanet* FindPlanet(CSkyDatabase* database, int type, int number)
{
    CSkyDataFile* file = database ? database->getSolarSystemFile() : nullptr;
    CSkyDataRegion* root = file ? file->root() : nullptr;
    if (!root) return nullptr;
    for (uint32_t i = 0; i < root->objectCount(); i++) {
        CPlanet* body = AsPlanet(root->object(i));
        if (body && CSkyObject::getType(body) == type && body->getNumber() == number) return body;
    }
    return nullptr;
}

}  // namespace

namespace {

// The model schedule of a spacecraft (the models of its description file), or null.
const SpacecraftDescription* ModelSchedule(CPlanet* body)
{
    if (CSkyObject::getType(body) != kTypeSpacecraft) return nullptr;
    const auto* description = static_cast<const SpacecraftDescription*>(body->getModel());
    return description && description->modelCount > 0 ? description : nullptr;
}

}  // namespace

const char* CSkyChart::modelPathForBody(CPlanet* body)
{
    if (!body || !prepareBodyRenderRecord(body)) return "";
    BodyRenderRecord* record = bodyRecord(body);
    if (const SpacecraftDescription* schedule = ModelSchedule(body)) {
        // The first model whose interval holds the chart's date; a new one replaces the model
        // in use, looked for in the user's image folder first, then in the chart's.
        const double jd = mechanics_.dynamicalJulianDate();
        const int count = std::min(schedule->modelCount, SpacecraftDescription::kMaxModels);
        int entry = -1;
        for (int k = 0; k < count && entry < 0; k++)
            if (schedule->models[k].start <= jd && jd < schedule->models[k].end) entry = k;
        if (entry >= 0 && entry + 1 != record->modelEntry) {
            releaseModel(body);
            record->modelPath[0] = 0;
            const char* name = schedule->models[entry].name;
            // The name comes from a description file: it must stay a plain name in the folder.
            for (const char* folder : {userImageDirectory(), imageDirectory()}) {
                if (!IsPlainFileName(name) || !folder[0]) continue;
                const std::string path = std::string(folder) + "/Models/" + name + "/" + name + ".obj";
                FILE* file = path.size() < sizeof record->modelPath ? fopen(path.c_str(), "rb") : nullptr;
                if (!file) continue;
                fclose(file);
                std::memcpy(record->modelPath, path.c_str(), path.size() + 1);
                record->modelEntry = entry + 1;
                record->modelUp[0] = record->modelUp[1] = 0;
                record->modelUp[2] = 1;
                return record->modelPath;
            }
        }
    }
    if (record->modelPath[0]) return record->modelPath;
    // Models are chosen by the body's English name.
    const int language = GetEngineLanguage();
    SetEngineLanguage(0);
    char name[256];
    const std::string model =
        ModelNameForBody(CSkyObject::getType(body), body->getName(name, sizeof name), body->getNumber());
    SetEngineLanguage(language);
    if (!model.empty()) {
        const std::string path = std::string(imageDirectory()) + "/Models/" + model + "/" + model + ".obj";
        // A path too long for the record is left out rather than cut short.
        if (path.size() < sizeof record->modelPath) std::memcpy(record->modelPath, path.c_str(), path.size() + 1);
    }
    return record->modelPath;
}

CObjModel* CSkyChart::modelForBody(CPlanet* body)
{
    BodyRenderRecord* record = bodyRecord(body);
    if (!record) return nullptr;
    if (record->model) return record->model;
    const char* path = modelPathForBody(body);
    if (!path[0]) return nullptr;
    auto* model = new CObjModel();
    if (!model->load(path, false)) {
        delete model;
        return nullptr;
    }
    record->model = model;
    // A scheduled model's up vector comes with it.
    if (record->modelEntry > 0) ReadModelUpVector(path, record->modelUp);
    return model;
}

void CSkyChart::releaseModel(CSkyObject* object)
{
    if (BodyRenderRecord* record = bodyRecord(object)) {
        delete record->model;
        record->model = nullptr;
        record->modelEntry = 0;
    }
}

CObjModel* CSkyChart::bodyModel(CSkyObject* object)
{
    BodyRenderRecord* record = bodyRecord(object);
    return record ? record->model : nullptr;
}

void CSkyChart::drawModel(CPlanet* body)
{
    CObjModel* model = bodyModel(body);
    CPlanet* sun = mechanics_.sunObject();
    if (!model || !sun) return;
    const Vector3 sunDirection = BodyDirection(sun);
    // A scheduled model is turned by its entry's orientation, target and up vector.
    ModelOrientation orientation = {};
    const ModelOrientation* entry = nullptr;
    const BodyRenderRecord* record = bodyRecord(body);
    if (const SpacecraftDescription* schedule = ModelSchedule(body); schedule && record->modelEntry > 0) {
        const SpacecraftModel& m = schedule->models[record->modelEntry - 1];
        orientation = {m.orientation, m.target, {record->modelUp[0], record->modelUp[1], record->modelUp[2]}};
        entry = &orientation;
    }
    DrawBodyModel(this, body, *model, sunDirection, FindPlanet(mechanics_.database(), kTypePlanet, kEarthNumber),
                  entry);
    // The rest of the chart is drawn flat, without depth.
    glDisable(GL_DEPTH_TEST);
}

// ---------------------------------------------------------------------------------------------
// The Sun in a total eclipse

bool CSkyChart::drawEclipsedSunAt(float x, float y, float R)
{
    if (layers_->eclipses.state.solar.size() != 1 || isInOrbitMode()) return false;
    const ChartEclipse& eclipse = layers_->eclipses.state.solar.front();
    constexpr double kRamp = 15.0 / 86400;
    const double t = mechanics_.julianDate();
    if (eclipse.type != ChartEclipse::kTotalSolar ||
        !(t > eclipse.totalityStart - kRamp && t < eclipse.totalityEnd + kRamp))
        return false;
    CPlanet* moon = FindPlanet(mechanics_.database(), kTypeMoon, kMoonNumber);
    if (!moon) return false;
    mechanics_.computeSolarSystemObject(moon);
    const Vector3 direction = BodyDirection(moon);
    float moonX, moonY;
    if (!IsFiniteVector(direction) || !mechanics_.project(&direction, &moonX, &moonY)) return false;
    EclipsedSunRecord record = {};
    const float dx = x - moonX, dy = y - moonY, length = std::hypot(dx, dy);
    record.travelDir[0] = length > 0 ? dx / length : 1;
    record.travelDir[1] = length > 0 ? dy / length : 0;
    const double moonRadiusAU = 0.5 * moon->getDiameter() / kKmPerAU * bodyMagnification(moon);
    const double moonAngle = std::asin(std::min(1.0, moonRadiusAU / moon->getDistance()));
    record.moonRadius = float(mechanics_.screenRadius(&direction, moonAngle));
    record.moonX = moonX;
    record.moonY = moonY;
    record.eclipseTime = EclipseCoronaTime(t, eclipse.totalityStart, eclipse.totalityEnd);
    record.sunX = x;
    record.sunY = y;
    record.sunRadius = R;
    record.viewWidth = mechanics_.getViewportRight();
    record.viewHeight = mechanics_.getViewportBottom();
    OrientationFrame frame;
    ResetFrame(&frame);
    RotateFrame(&frame, float(kPiFull / 2), frame.up[0], frame.up[1], frame.up[2]);
    // Before second and after third contact a sliver of the Sun still shows past the Moon: the
    // Sun is drawn in its own light under the dimmed eclipsed Sun, and the corona and beads ramp
    // in over it.
    if (std::fabs(record.eclipseTime) < 1) {
        static const float kSurfaceColour[4] = {1, 1, 0.8f, 1};
        layers_->solarSystem.renderers.sun.drawSun(frame, kSurfaceColour, false, x, y, R, record.viewWidth,
                                                   record.viewHeight);
    }
    return layers_->solarSystem.renderers.sun.drawEclipsedSun(frame, record);
}

// ---------------------------------------------------------------------------------------------
// The GPU globe

bool CSkyChart::drawShaderSphere(CPlanet* body, float R)
{
    if (!layers_->solarSystem.renderers.planet)
        layers_->solarSystem.renderers.planet = std::make_unique<CPlanetRenderer>();
    if (!layers_->solarSystem.renderers.planet->isSupported()) return false;
    if (R < 8 * painter_.scale || largestMapSize(body) < 0) return false;
    int tileSize = 0;
    const int size = neededMapSize(body, &tileSize);
    const TextureData* day = getPlanetTexture(body, size, false, 0, 0, false);
    if (!TextureIsLoaded(day)) return false;
    const uint32_t dayName = day->texture;
    uint32_t nightName = 0;
    if (CSkyObject::getType(body) == kTypePlanet && body->getNumber() == kEarthNumber && document_.showPlanetPhases > 0)
        if (const TextureData* night = getPlanetTexture(body, size, false, 0, 0, true); TextureIsLoaded(night))
            nightName = night->texture;
    const TextureData* air = getAtmosphereTexture(body);
    const uint32_t airName = TextureIsLoaded(air) ? air->texture : 0;
    const int resolution = R < 32 * painter_.scale                                                           ? 32
                           : R < std::min(mechanics_.getViewportWidth(), mechanics_.getViewportHeight()) / 2 ? 64
                                                                                                             : 128;
    if (!buildSphereMesh(body, resolution, true)) return true;
    layers_->solarSystem.renderers.planet->render(body, this, bodyRecord(body)->sphereMesh, dayName, nightName,
                                                  airName);
    return true;
}

// ---------------------------------------------------------------------------------------------
// Map overlays on the Earth

void CSkyChart::drawSurfaceOverlays(CPlanet* body)
{
    if (CSkyObject::getType(body) != kTypePlanet || body->getNumber() != kEarthNumber ||
        !layers_->solarSystem.renderers.kml.hasContent())
        return;
    const double R = objectRadiusAU(body);
    // Earth-fixed points placed on the drawn globe and projected. Points on the far side get a
    // depth beyond the overlay's clipping range (+-10000), so lines and bands are cut off just
    // past the limb instead of showing through the globe.
    auto place = [&](const Vector3& v, float* screen) {
        Vector3 direction;
        double distance;
        const bool facing = mechanics_.planetSurfacePoint(body, &v, false, &direction, &distance, R);
        if (!mechanics_.project(&direction, &screen[0], &screen[1])) screen[0] = screen[1] = -1e6f;
        screen[2] = facing ? 0.0f : 20000.0f;
        return facing;
    };
    auto fill = [&](const std::vector<Vector3>& globe, std::vector<float>& screen) {
        for (size_t i = 0; i < globe.size() && 3 * i + 2 < screen.size(); i++) place(globe[i], &screen[3 * i]);
    };
    fill(layers_->solarSystem.renderers.kml.lineGlobePoints, layers_->solarSystem.renderers.kml.lineScreenPoints);
    fill(layers_->solarSystem.renderers.kml.polygonGlobePoints, layers_->solarSystem.renderers.kml.polygonScreenPoints);
    fill(layers_->solarSystem.renderers.kml.pointGlobePoints, layers_->solarSystem.renderers.kml.pointScreenPoints);
    flushStarSprites();
    layers_->solarSystem.renderers.kml.drawOverlay(mechanics_.getViewportRight(), mechanics_.getViewportBottom());
    // Placemark names beside the points that face the observer.
    static const float kLabel[3] = {0.85f, 0.8f, 0.75f};
    float c[3];
    styleColor(kLabel, c);
    setColor(c[0], c[1], c[2], 1);
    for (size_t i = 0; i < layers_->solarSystem.renderers.kml.labels.size() &&
                       3 * i + 2 < layers_->solarSystem.renderers.kml.labelScreenPoints.size();
         i++) {
        float* screen = &layers_->solarSystem.renderers.kml.labelScreenPoints[3 * i];
        const bool facing = place(layers_->solarSystem.renderers.kml.labelGlobePoints[i], screen);
        screen[2] = facing ? 1.0f : 0.0f;
        if (facing)
            drawLabelAround(layers_->solarSystem.renderers.kml.labels[i].name.c_str(), 0, 1, screen[0], screen[1], 16);
    }
    beginStarSprites();
}
