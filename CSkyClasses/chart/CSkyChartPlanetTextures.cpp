// Surface maps of the bodies: the texture name a body's maps are filed under, the map size its
// disc needs, up to 32 loaded maps per body (a smaller one standing in while the background
// decoder reads a larger one), the shaded and textured sphere they are drawn on, and the release
// of a body's maps, meshes and orbit points.
#include "ChartLayers.h"
#include "ChartSolarSystem.h"
#include "CPlanetTextureLoader.h"
#include "CSkyChart.h"
#include "GImage.h"
#include "SkyObjects.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

namespace {

constexpr int kEarthCSkyChartPlanetTextures = 3, kVenus = 2, kMars = 4, kTitan = 606;
constexpr int kLargestMap = 16384, kSmallestMap = 64;

bool IsEarth(CPlanet* body)
{
    return CSkyObject::getType(body) == kTypePlanet && body->getNumber() == kEarthCSkyChartPlanetTextures;
}

const char* MarsStyleSuffix(int style)
{
    switch (style) {
    case 1: return "-Hess";
    case 2: return "-Lowell";
    case 3: return "-Topographic";
    case 4: return "-Terraformed";
    default: return "";
    }
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Names and sizes

void CSkyChart::planetTextureName(CPlanet* body, char* name, size_t nameSize, char* folder, size_t folderSize,
                                  bool night)
{
    const char* own = body->getTextureName();
    if (own && *own) {
        snprintf(name, nameSize, "%s", own);
        const char* slash = strchr(own, '/');
        snprintf(folder, folderSize, "%s", slash ? slash + 1 : own);
        return;
    }
    char bodyName[256];
    const int type = CSkyObject::getType(body);
    const int n = type == kTypePlanet || type == kTypeMoon ? body->getNumber() : -1;
    const char* base = type == kTypeAsteroid ? "Hyperion" : body->getName(bodyName, sizeof bodyName);
    const char* suffix = "";
    if (!document_.usePlanetShader) {
        if ((n == kVenus || n == kEarthCSkyChartPlanetTextures || n == kTitan) && !document_.showPlanetAtmospheres)
            suffix = "-Surface";
        if (n == kEarthCSkyChartPlanetTextures && night) suffix = "-Night";
    } else {
        if (n == kVenus || n == kTitan) suffix = "-Surface";
        if (n == kEarthCSkyChartPlanetTextures && night) suffix = "-Night";
    }
    if (n == kMars) suffix = MarsStyleSuffix(document_.marsStyle);
    snprintf(name, nameSize, "%s%s", base ? base : "", suffix);
    snprintf(folder, folderSize, "%s", name);
}

int CSkyChart::largestMapSize(CPlanet* body)
{
    BodyRenderRecord* record = bodyRecord(body);
    if (record && record->largestMapSize != 0) return record->largestMapSize;
    char name[256], key[1024];
    body->getName(name, sizeof name);
    const int type = CSkyObject::getType(body);
    const char* fallback = type == kTypeAsteroid || type == kTypeComet ? "Hyperion" : "Default";
    int found = -1;
    for (const char* base : {static_cast<const char*>(name), fallback}) {
        for (int s = kLargestMap; s >= kSmallestMap && found < 0; s /= 2) {
            snprintf(key, sizeof key, "p%d/%s.jpg", s, base);
            if (FindPlanetTextureIndexEntry(key)) found = s;
        }
        if (found > 0) break;
    }
    if (record) record->largestMapSize = found;
    return found;
}

int CSkyChart::largestTileSize(CPlanet* body)
{
    BodyRenderRecord* record = bodyRecord(body);
    if (record && record->largestTileSize != 0) return record->largestTileSize;
    char name[256], folder[256], key[1024];
    planetTextureName(body, name, sizeof name, folder, sizeof folder, false);
    char bodyName[256];
    body->getName(bodyName, sizeof bodyName);
    int found = -1;
    for (int s = kLargestMap; s >= kSmallestMap && found < 0; s /= 2) {
        snprintf(key, sizeof key, "p%d/%s/%s-%d.jpg", s, folder, bodyName, 0);
        if (FindPlanetTextureIndexEntry(key)) found = s;
    }
    if (record) record->largestTileSize = found;
    return found;
}

int CSkyChart::neededMapSize(CPlanet* body, int* tileSize)
{
    double o = std::fabs(mechanics_.getScaleY() * painter_.scale);
    const double R = objectRadiusAU(body);
    if (std::isfinite(R) && R > 0) o *= (body->getDistance() - R) / R;
    const double ratio = o > 0 ? kPiFull / o : double(kLargestMap);
    long v = long(std::min(ratio, double(1 << 30))) - 1;
    if (v < 0) v = 0;
    for (int shift = 1; shift < 32; shift *= 2) v |= v >> shift;
    int size = int(std::min(v + 1, long(1 << 30)));
    const int largest = largestMapSize(body);
    const int tiles = largestTileSize(body);
    *tileSize = 0;
    if (tiles > 0 && size > largest) {
        const int t = std::min(size, tiles);
        if (t >= 2048) *tileSize = t;
    }
    if (largest > 0) size = std::min(size, largest);
    size = std::max(size, kSmallestMap);
    // A body's maps need not come in every size below its largest: a size the index does not
    // list would read no file and leave a plain disc, so the next larger listed size serves.
    if (largest > 0) {
        char name[256], folder[256], key[1024];
        planetTextureName(body, name, sizeof name, folder, sizeof folder, false);
        for (int s = size; s <= largest; s *= 2) {
            snprintf(key, sizeof key, "p%d/%.200s.jpg", s, name);
            if (FindPlanetTextureIndexEntry(key)) return s;
        }
    }
    return size;
}

bool CSkyChart::isCurrentTextureName(CPlanet* body, const char* slotFileName)
{
    const char* p = strchr(slotFileName, '/');
    if (!p) return false;
    p++;
    char reduced[256];
    const size_t length = std::min(strcspn(p, "./"), sizeof reduced - 1);
    memcpy(reduced, p, length);
    reduced[length] = 0;
    char name[256], folder[256];
    planetTextureName(body, name, sizeof name, folder, sizeof folder, false);
    if (strcmp(reduced, name) == 0) return true;
    const PlanetTextureIndexEntry* row = FindPlanetTextureIndexEntry(slotFileName);
    if (row && strcmp(row->folder, name) == 0) return true;
    if (IsEarth(body) && document_.showPlanetPhases > 0) {
        planetTextureName(body, name, sizeof name, folder, sizeof folder, true);
        if (strcmp(reduced, name) == 0) return true;
    }
    return false;
}

// ---------------------------------------------------------------------------------------------
// Requests

const TextureData* CSkyChart::getPlanetTexture(CPlanet* body, int size, bool tiled, int tileRow, int tileColumn,
                                               bool night)
{
    BodyRenderRecord* record = bodyRecord(body);
    if (!record) return nullptr;
    char name[256], folder[256], fileName[256], bodyName[256];
    planetTextureName(body, name, sizeof name, folder, sizeof folder, night);
    body->getName(bodyName, sizeof bodyName);
    if (tiled) {
        const int k = tileRow * (size / 1024) + tileColumn;
        snprintf(fileName, sizeof fileName, "p%d/%.110s/%.110s-%d.jpg", size, folder, name, k);
    } else {
        // The Earth's day maps are PNG files although the index files them as JPEG.
        char surface[300];
        snprintf(surface, sizeof surface, "%s-Surface", bodyName);
        const bool earthDay = IsEarth(body) && (strcmp(name, bodyName) == 0 || strcmp(name, surface) == 0);
        snprintf(fileName, sizeof fileName, "p%d/%.200s.%s", size, name, earthDay ? "png" : "jpg");
    }

    PlanetTextureSlot* empty = nullptr;
    for (PlanetTextureSlot& slot : record->slots) {
        if (slot.fileName[0] && strcmp(slot.fileName, fileName) == 0 && TextureIsLoaded(&slot.texture))
            return &slot.texture;
        if (!slot.fileName[0] && !empty) empty = &slot;
    }
    if (!empty) return nullptr;

    auto store = [&](GImage* image, int loadedSize) -> const TextureData* {
        makeTexture(&empty->texture, image, painter_.colorStyle != ChartColorStyle::kFullColor);
        GImageFree(image);
        if (!TextureIsLoaded(&empty->texture)) {
            empty->texture = {};
            return nullptr;
        }
        snprintf(empty->fileName, sizeof empty->fileName, "%s", fileName);
        empty->size = loadedSize;
        empty->tiled = tiled;
        empty->tileRow = tileRow;
        empty->tileColumn = tileColumn;
        return &empty->texture;
    };

    // A map the decoder has finished: taken when it is the one asked for, dropped otherwise.
    PlanetTextureLoad& load = PlanetTextureLoader();
    if (load.state.load(std::memory_order_acquire) == PlanetTextureLoad::kFinished) {
        GImage* image = load.image;
        const bool match = strstr(load.path, fileName) != nullptr;
        const int loadedSize = load.size;
        load.image = nullptr;
        load.path[0] = 0;
        load.state.store(PlanetTextureLoad::kIdle, std::memory_order_release);
        if (match && image) return store(image, loadedSize);
        GImageFree(image);
    }

    const TextureData* substitute = nullptr;
    if (!tiled) {
        char key[256];
        for (int s = kLargestMap; s >= kSmallestMap; s /= 2) {
            for (const char* ext : {"jpg", "png"}) {
                snprintf(key, sizeof key, "p%d/%.200s.%s", s, name, ext);
                for (PlanetTextureSlot& slot : record->slots)
                    if (!slot.tiled && strcmp(slot.fileName, key) == 0 && TextureIsLoaded(&slot.texture))
                        substitute = &slot.texture;
            }
        }
        if (!substitute) {
            // Nothing to show meanwhile: read it now.
            char path[1024];
            snprintf(path, sizeof path, "%s/SolarSystem/%s", imageDirectory_, fileName);
            GImage* image = GImageReadFile(path, painter_.maxTextureSize);
            return image ? store(image, size) : nullptr;
        }
    }
    if (load.state.load(std::memory_order_acquire) == PlanetTextureLoad::kIdle) {
        char path[1024];
        snprintf(path, sizeof path, "%s/SolarSystem/%s", imageDirectory_, fileName);
        if (FILE* file = fopen(path, "rb")) StartPlanetTextureLoader(file, path, size, painter_.maxTextureSize);
    }
    return substitute;
}

// ---------------------------------------------------------------------------------------------
// The textured sphere

bool CSkyChart::buildSphereMesh(CPlanet* body, int resolution, bool geometryOnly)
{
    ChartLayers::EclipseCircumstances::State& eclipses = layers_->eclipses.state;
    BodyRenderRecord* record = bodyRecord(body);
    if (!record) return false;
    if (record->sphereMesh && record->sphereResolution != resolution) releaseSphereMesh(body);
    if (!record->sphereMesh) {
        double shape[3];
        body->getShape(shape);
        const Vector3 f = {std::isfinite(shape[0]) ? shape[0] : 0, std::isfinite(shape[1]) ? shape[1] : 0,
                           std::isfinite(shape[2]) ? shape[2] : 0};
        record->sphereMesh = MakeSphereMesh(resolution, &f, objectRadiusAU(body), 1, 1);
        if (!record->sphereMesh) return false;
        record->sphereResolution = resolution;
        Matrix3 M;
        body->getOrientation(&M);
        RotateMesh(record->sphereMesh, &M, true);
    }
    if (geometryOnly) return true;

    MeshGrid* grid = record->sphereMesh;
    double p[3];
    body->getPosition(p);
    const double distance = body->getDistance();
    const Vector3 centre = {p[0] * distance, p[1] * distance, p[2] * distance};
    Vector3 sun = BodyHeliocentric(body);
    VectorNormalize(&sun);
    const bool isSun = CSkyObject::getType(body) == kTypePlanet && body->getNumber() == 0;
    const bool isMoon = CSkyObject::getType(body) == kTypeMoon;
    int night = int(255 * (1 - document_.showPlanetPhases));
    // Light on the night side: moonlight on the Earth, and on a moon the light of its planet
    // (earthshine), both strongest when the lit body is full as seen from the dark one.
    auto cosine = [](const Vector3& from, const Vector3& a, const Vector3& b) {
        Vector3 u = from, v = {b.x - a.x, b.y - a.y, b.z - a.z};
        if (VectorNormalize(&u) <= 0 || VectorNormalize(&v) <= 0) return 0.0;
        return VectorDot(&u, &v);
    };
    const Vector3 here = BodyHeliocentric(body);
    if (IsEarth(body) && mechanics_.database()) {
        if (CPlanet* moon = mechanics_.database()->findPlanetByNumber(301))
            night = std::max(night, int(25 * cosine(here, here, BodyHeliocentric(moon))));
    } else if (isMoon) {
        if (CPlanet* primary = mechanics_.primaryBodyOf(body))
            night = std::max(double(night), 51 * cosine(here, here, BodyHeliocentric(primary))) *
                    (1 - layers_->sky.state.daylight);
    }
    double shade = 0;
    if (isMoon && eclipses.obscuration > 0) {
        const double u = std::clamp(eclipses.obscuration / 0.1, 0.0, 1.0);
        shade = 0.2 * u * u * (3 - 2 * u);
    }
    for (int i = 0; i < grid->rows; i++)
        for (int j = 0; j < grid->columns; j++) {
            MeshVertex& v = grid->vertices[i][j];
            Vector3 normal = v.position;
            VectorNormalize(&normal);
            Vector3 toVertex = {centre.x + v.position.x, centre.y + v.position.y, centre.z + v.position.z};
            VectorNormalize(&toVertex);
            v.visible = VectorDot(&normal, &toVertex) < 0;
            double t = isSun ? 1.0 : std::sqrt(std::max(0.0, -VectorDot(&normal, &sun)));
            if (isMoon && eclipses.obscuration > 0) t = shade;
            v.brightness = uint8_t(std::clamp(std::max(double(night), 255 * t), 0.0, 255.0));
        }
    return true;
}

void CSkyChart::projectBodyMesh(CPlanet* body)
{
    BodyRenderRecord* record = bodyRecord(body);
    MeshGrid* grid = record ? record->sphereMesh : nullptr;
    if (!grid) return;
    // Vertex positions relative to the observer.
    double p[3];
    body->getPosition(p);
    const double distance = body->getDistance();
    for (int i = 0; i < grid->rows; i++)
        for (int j = 0; j < grid->columns; j++) {
            MeshVertex& v = grid->vertices[i][j];
            Vector3 d = {p[0] * distance + v.position.x, p[1] * distance + v.position.y,
                         p[2] * distance + v.position.z};
            VectorNormalize(&d);
            if (!mechanics_.projectWithDepth(&d, &v.screenX, &v.screenY, &v.depth)) v.visible = 0;
        }
}

const TextureData* CSkyChart::getAtmosphereTexture(CPlanet* body)
{
    BodyRenderRecord* record = bodyRecord(body);
    char name[256];
    const char* bodyName = body ? body->getName(name, sizeof name) : nullptr;
    if (!record || !bodyName || !*bodyName) return nullptr;
    if (frame_.reloadTextures) releaseTexture(&record->atmosphereTexture);
    if (!TextureIsLoaded(&record->atmosphereTexture)) {
        char path[1024];
        snprintf(path, sizeof path, "%s/Atmospheres/%s.png", imageDirectory_, bodyName);
        GImage* image = GImageReadFile(path, painter_.maxTextureSize);
        if (!image) return nullptr;
        makeTexture(&record->atmosphereTexture, image, false);
        GImageFree(image);
    }
    return TextureIsLoaded(&record->atmosphereTexture) ? &record->atmosphereTexture : nullptr;
}

bool CSkyChart::drawTexturedSphere(CPlanet* body, float R)
{
    // Without any map of the body in the index it is a plain disc; nothing is read.
    if (R < 8 * painter_.scale || largestMapSize(body) < 0) return false;
    int tileSize = 0;
    const int size = neededMapSize(body, &tileSize);
    const int resolution = R < 32 * painter_.scale                                                           ? 32
                           : R < std::min(mechanics_.getViewportWidth(), mechanics_.getViewportHeight()) / 2 ? 64
                                                                                                             : 128;
    BodyRenderRecord* record = bodyRecord(body);
    if (!record) return false;
    // Maps filed under another name (a changed style or mode) go first.
    for (PlanetTextureSlot& slot : record->slots)
        if (slot.fileName[0] && !isCurrentTextureName(body, slot.fileName)) {
            releaseTexture(&slot.texture);
            slot = {};
        }
    const TextureData* map = getPlanetTexture(body, size, false, 0, 0, false);
    if (!map) return false;
    if (!buildSphereMesh(body, resolution, false)) return true;
    MeshGrid* grid = record->sphereMesh;
    projectBodyMesh(body);
    TextureBatch batch = {uint16_t(document_.showPlanetPhases > 0 ? kBatchVertexColor : kBatchAlpha), {1, 1, 1}, {}};
    if (isInOrbitMode() && CSkyObject::getType(body) == kTypeMoon && mechanics_.shadowFraction(body) >= 1)
        batch.tint[0] = 0.5f, batch.tint[1] = batch.tint[2] = 0;
    beginTextureBatch(&batch, map);
    // Mesh texture coordinates run 0..1; the batch divides by the texture size.
    batch.texture.width = batch.texture.height = 1;
    for (int i = 0; i + 1 < grid->rows; i++)
        for (int j = 0; j + 1 < grid->columns; j++) {
            const MeshVertex *a = &grid->vertices[i][j], *b = &grid->vertices[i][j + 1],
                             *c = &grid->vertices[i + 1][j + 1], *d = &grid->vertices[i + 1][j];
            if (a->visible || b->visible || c->visible) addMeshTriangle(&batch, a, b, c);
            if (a->visible || c->visible || d->visible) addMeshTriangle(&batch, a, c, d);
        }
    // The queue is drawn up to three times: the day map, the Earth's lights over its dark side,
    // and the daylit sky's colour added over the disc.
    const int triangles = painter_.vertices.count;
    drawTextureBatch(&batch);
    if (IsEarth(body) && document_.showPlanetPhases > 0) {
        painter_.vertices.count = triangles;
        drawNightSide(body, size);
    }
    if (CSkyObject::getType(body) != kTypeMoon && layers_->eclipses.state.obscuration == 0 &&
        layers_->sky.state.daylight > 0) {
        painter_.vertices.count = triangles;
        drawFlatTriangles();
    }
    painter_.vertices.count = 0;
    if (tileSize > 0) {
        // Tiles of another size go; the single map underneath stays.
        for (PlanetTextureSlot& slot : record->slots)
            if (slot.tiled && slot.size != tileSize) {
                releaseTexture(&slot.texture);
                slot = {};
            }
        const int columns = tileSize / 1024, rows = tileSize / 2048;
        for (int row = 0; row < rows; row++)
            for (int column = 0; column < columns; column++) drawSphereTile(body, tileSize, row, column);
    }
    return true;
}

void CSkyChart::drawNightSide(CPlanet* body, int size)
{
    const TextureData* night = getPlanetTexture(body, size, false, 0, 0, true);
    if (!TextureIsLoaded(night)) return;
    // Where the day side is dark the vertex shade is low: (1 - c)^3 turns it into the weight of
    // the city lights, added to what the day map left.
    float* c = painter_.vertices.colors.get();
    for (int i = 0; i < painter_.vertices.count; i++, c += 4)
        for (int k = 0; k < 3; k++) {
            const float dark = 1 - c[k];
            c[k] = dark * dark * dark;
        }
    const TextureBatch batch = {uint16_t(kBatchAdditive | kBatchVertexColor), {1, 1, 1}, *night};
    drawTextureBatch(&batch);
}

bool CSkyChart::drawSphereTile(CPlanet* body, int size, int row, int column)
{
    BodyRenderRecord* record = bodyRecord(body);
    MeshGrid* grid = record ? record->sphereMesh : nullptr;
    if (!grid) return false;
    // The mesh cells whose texture coordinates fall within this tile, with coordinates taken
    // relative to the tile: columns / (size/1024) of the map across, rows / (size/2048) down.
    const double across = size / 1024, down = size / 2048;
    const double s0 = column / across, s1 = (column + 1) / across, t0 = row / down, t1 = (row + 1) / down;
    auto inside = [&](const MeshVertex* v, double lo, double hi, bool s) {
        const double value = s ? v->s : v->t;
        return value >= lo - 1e-9 && value <= hi + 1e-9;
    };
    auto local = [&](const MeshVertex* v) {
        MeshVertex u = *v;
        u.s = float((v->s - s0) * across);
        u.t = float((v->t - t0) * down);
        return u;
    };
    bool visible = false;
    for (int pass = 0; pass < 2; pass++) {
        // First only look for a visible triangle: a tile that shows nothing is not loaded.
        const TextureData* map = nullptr;
        TextureBatch batch = {
            uint16_t(document_.showPlanetPhases > 0 ? kBatchVertexColor : kBatchAlpha), {1, 1, 1}, {}};
        if (pass == 1) {
            map = getPlanetTexture(body, size, true, row, column, false);
            if (!TextureIsLoaded(map)) return false;
            beginTextureBatch(&batch, map);
            batch.texture.width = batch.texture.height = 1;
        }
        for (int i = 0; i + 1 < grid->rows; i++)
            for (int j = 0; j + 1 < grid->columns; j++) {
                const MeshVertex *a = &grid->vertices[i][j], *b = &grid->vertices[i][j + 1],
                                 *c = &grid->vertices[i + 1][j + 1], *d = &grid->vertices[i + 1][j];
                if (!inside(a, s0, s1, true) || !inside(b, s0, s1, true) || !inside(a, t0, t1, false) ||
                    !inside(d, t0, t1, false))
                    continue;
                const bool first = a->visible || b->visible || c->visible,
                           second = a->visible || c->visible || d->visible;
                if (pass == 0) {
                    visible = visible || first || second;
                    continue;
                }
                const MeshVertex la = local(a), lb = local(b), lc = local(c), ld = local(d);
                if (first) addMeshTriangle(&batch, &la, &lb, &lc);
                if (second) addMeshTriangle(&batch, &la, &lc, &ld);
            }
        if (pass == 0 && !visible) {
            // Facing away: its map is given back.
            for (PlanetTextureSlot& slot : record->slots)
                if (slot.tiled && slot.size == size && slot.tileRow == row && slot.tileColumn == column) {
                    releaseTexture(&slot.texture);
                    slot = {};
                }
            return false;
        }
        if (pass == 1) drawTextureBatch(&batch);
    }
    painter_.vertices.count = 0;
    return true;
}

// ---------------------------------------------------------------------------------------------
// Release

void CSkyChart::releaseBodyTextureSlots(CSkyObject* object)
{
    BodyRenderRecord* record = bodyRecord(object);
    if (!record) return;
    for (PlanetTextureSlot& slot : record->slots) {
        releaseTexture(&slot.texture);
        slot = {};
    }
}

void CSkyChart::releaseRingTexture(CSkyObject* object)
{
    if (BodyRenderRecord* record = bodyRecord(object)) releaseTexture(&record->ringTexture);
}

void CSkyChart::releaseBody(CSkyObject* object)
{
    BodyRenderRecord* record = bodyRecord(object);
    if (!record) return;
    releaseBodyTextureSlots(object);
    releaseRingTexture(object);
    releaseTexture(&record->atmosphereTexture);
    releaseSphereMesh(object);
    releaseRingMesh(object);
    releaseModel(object);
    std::free(record->orbitPoints);
    std::free(record->features);
    delete record->featureOutlines;
    std::free(record);
    object->setUserData(nullptr);
}

void CSkyChart::releasePlanetTexturesOf(CSkyDataFile* file)
{
    CSkyDataRegion* root = file ? file->root() : nullptr;
    if (!root) return;
    for (uint32_t i = 0; i < root->objectCount(); i++)
        if (CPlanet* body = AsPlanet(root->object(i))) releaseBody(body);
}

void CSkyChart::releasePlanetTextures(bool)
{
    CSkyDatabase* db = mechanics_.database();
    if (!db) return;
    releasePlanetTexturesOf(db->getSolarSystemFile());
    releasePlanetTexturesOf(db->getUserObjectFile());
    if (CPlanet* selected = AsPlanet(selection_.object)) releaseBody(selected);
}

void CSkyChart::clearTextureNames(CSkyDataFile* file)
{
    CSkyDataRegion* root = file ? file->root() : nullptr;
    if (!root) return;
    for (uint32_t i = 0; i < root->objectCount(); i++)
        if (CPlanet* body = AsPlanet(root->object(i))) body->setTextureName(nullptr);
}
