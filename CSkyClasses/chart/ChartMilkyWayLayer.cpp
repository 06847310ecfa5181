// The Milky Way layer, behind everything else: from within the Galaxy its outline (the band's
// edges and the Magellanic Clouds drawn as lines) or an all-sky image in galactic coordinates laid
// on a 5-degree sphere mesh, added onto the sky and faded out in narrow fields, by daylight and as
// the observer leaves the Galaxy; from afar the Galaxy seen from outside, a procedural model of
// soft disc sprites (the bar, four spiral arms with dust lanes between them, and the Magellanic
// Clouds) that fades in as the observer travels beyond a kiloparsec from the Sun, built once and
// sorted farthest first whenever the observer moves, so that nearer clouds are blended over
// farther ones. The layer draws lines with the painter's pen and the image and the sprites with
// the chart's textured-triangle queue; the chart's Milky Way members hand over to it.
#include "ChartLayers.h"
#include "ChartPainter.h"
#include "CSkyChart.h"
#include "EngineStrings.h"
#include "GImage.h"
#include "MilkyWayOutline.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

// Image files of the styles 2 to 13, below the image folder.
constexpr const char* kMilkyWayFiles[] = {
    "/MilkyWay/Filled-Ostrel.png",
    "/MilkyWay/Visible-Sandivor.jpg",
    "/MilkyWay/H-Alpha-Quorvale.jpg",
    "/MilkyWay/Infrared-2MASS.jpg",
    "/MilkyWay/Infrared-WISE.jpg",
    "/MilkyWay/Infrared-IRAS-COBE.jpg",
    "/MilkyWay/Microwave-CMB-Planck.jpg",
    "/MilkyWay/Radio-Bretone.jpg",
    "/MilkyWay/Radio-LAB.jpg",
    "/MilkyWay/XRay-ROSAT.jpg",
    "/MilkyWay/GammaRay-Fermi.jpg",
    "/MilkyWay/Microwave-CMB-Planck-ColorCoded.jpg",
};

// The image in use, the path it came from and its mesh: one for the process, as the image is
// the same for every chart.
struct MilkyWayImage {
    TextureData texture = {};
    char path[CSkyChart::kImageDirectorySize] = "";
    // Its texture coordinates are in pixels of the loaded image, so it has to be rebuilt when the
    // image changes.
    MeshGrid* mesh = nullptr;
};
MilkyWayImage gMilkyWay;

// The outline table as unit vectors, filled on first use; headers keep their two numbers.
float gOutlineVectors[kMilkyWayOutlineEntries][3];
bool gOutlineConverted = false;

// Points are in thousandths of a degree, headers are small counts. A point within 0.4 degrees of
// zero in both coordinates would be taken for a header, so the table must hold none.
bool IsOutlineHeader(const int32_t* e) { return std::abs(e[0]) < 400 && std::abs(e[1]) < 400; }

}  // namespace

const float (*ChartLayers::MilkyWay::outlineVectors())[3]
{
    if (!gOutlineConverted) {
        for (int i = 0; i < kMilkyWayOutlineEntries; i++) {
            const int32_t* e = kMilkyWayOutline[i];
            float* v = gOutlineVectors[i];
            if (IsOutlineHeader(e)) {
                v[0] = float(e[0]);
                v[1] = float(e[1]);
                v[2] = 0;
                continue;
            }
            // An entry of 90000, 0 means 90 degrees and 0 degrees and becomes the vector (0, 1,
            // 0), apart from rounding.
            const double ra = e[0] / 1000.0 * kDegToRad, dec = e[1] / 1000.0 * kDegToRad;
            v[0] = float(cos(dec) * cos(ra));
            v[1] = float(cos(dec) * sin(ra));
            v[2] = float(sin(dec));
        }
        gOutlineConverted = true;
    }
    return gOutlineVectors;
}

void ChartLayers::MilkyWay::drawOutline(CSkyChart& c, ChartPainter& p)
{
    const SkyBackground::State& skyLight = c.layers().sky.state;
    const float(*table)[3] = outlineVectors();
    float color[3];
    ScaleColorClamped(color, CSkyChart::milkyWayColor, c.frameInputs().document.milkyWayIntensity);
    // Under an atmosphere the line colour moves toward the sky's as daylight grows, which leads to
    // the test below ending the drawing by day.
    if (c.isObserverUnderAtmosphere()) BlendColors(color, color, skyLight.color, skyLight.daylight);
    // An outline no brighter than the sky behind it would not show.
    if (color[0] + color[1] + color[2] <= skyLight.color[0] + skyLight.color[1] + skyLight.color[2]) return;
    p.styleColor(color, color);
    p.setColor(color[0], color[1], color[2], 1);
    p.setLineWidth(1.5f);
    p.pen.thickLines = true;

    int entry = 0;
    for (int contour = 0; contour < kMilkyWayOutlineContours && entry < kMilkyWayOutlineEntries; contour++) {
        // A header gives the number of points that follow and the step to the next header. With 3
        // and 4, the points are the entries 1 to 3 after the header and the next contour starts at
        // entry 4.
        const int count = int(table[entry][0]), skip = int(table[entry][1]);
        // A step of zero or less would never advance, and a count that reaches past the table
        // would read outside it.
        if (skip <= 0 || entry + count >= kMilkyWayOutlineEntries) break;
        for (int k = 1; k <= count; k++) {
            const float* f = table[entry + k];
            const Vector3 v = {f[0], f[1], f[2]};
            if (k == 1)
                p.moveTo(&v);
            else
                p.lineTo(&v);
        }
        p.strokePath();
        entry += skip;
    }
}

const TextureData& ChartLayers::MilkyWay::imageTexture() { return gMilkyWay.texture; }

void ChartLayers::MilkyWay::releaseImage(CSkyChart& c)
{
    c.releaseTexture(&gMilkyWay.texture);
    // With the path empty, the next drawImage finds a different file and so frees the mesh too,
    // which is left in place here.
    gMilkyWay.path[0] = 0;
}

void ChartLayers::MilkyWay::drawImage(CSkyChart& c)
{
    const ChartDocument& k = c.frameInputs().document;
    const int style = k.milkyWayStyle;
    // Styles 2 to 13 map to the indexes 0 to 11 of the file table; anything else would index
    // outside it.
    if (style < 2 || style > 13) return;
    char path[CSkyChart::kImageDirectorySize];
    SafeStrCopy(path, c.imageDirectory(), sizeof path);
    SafeStrCat(path, kMilkyWayFiles[style - 2], sizeof path);
    // Texture and mesh go together, as the old mesh carries the size of the old image.
    if (strcmp(path, gMilkyWay.path) != 0 || c.reloadTextures()) {
        c.releaseTexture(&gMilkyWay.texture);
        FreeMeshGrid(gMilkyWay.mesh);
        gMilkyWay.mesh = nullptr;
    }
    if (!TextureIsLoaded(&gMilkyWay.texture)) {
        c.loadTexture(&gMilkyWay.texture, path);
        // A failed load leaves the stored path alone, and the next call tries again.
        if (!TextureIsLoaded(&gMilkyWay.texture)) return;
    }
    SafeStrCopy(gMilkyWay.path, path, sizeof gMilkyWay.path);

    float f = 1;
    // A field of 1 degree gives 0, 5.5 degrees 0.5, and 10 degrees or more 1. Below 1 degree the
    // factor turns negative, which the test before the mesh is built catches.
    if (k.milkyWayFades) f = std::min(static_cast<float>((c.mechanics_.getDisplayFOV() * kRadToDeg - 1) / 9), 1.0f);
    f *= k.milkyWayIntensity;
    // Daylight of 0.25 halves the image, and from 0.5 on it is gone.
    if (c.isObserverUnderAtmosphere()) f *= std::clamp(1 - 2 * c.layers().sky.state.daylight, 0.0f, 1.0f);
    const double parsecs = VectorLength(&c.mechanics_.observerPosition()) / kAUPerParsec;
    // Full strength at 1000 parsecs, half at 1500, nothing at 2000. The particle galaxy rises by
    // the same amounts over this range, so one view passes into the other.
    if (k.milkyWayParticleGalaxy == 1 && parsecs > 1000)
        f *= static_cast<float>(std::clamp((2000 - parsecs) / 1000, 0.0, 1.0));
    if (f < 0) return;

    const TextureData& texture = gMilkyWay.texture;
    if (!gMilkyWay.mesh) {
        // Seen from inside: longitude grows to the left. The visible-light and filled maps start
        // their longitudes a sixth of the width later than the others.
        const Vector3 round = {0, 0, 0};
        // Steps of 5 degrees on a unit sphere. The coordinates span the width and half the width
        // in pixels, which presumes an image twice as wide as high.
        gMilkyWay.mesh = MakeSphereMesh(-72, &round, 1, double(texture.width), double(texture.width) / 2);
        if (!gMilkyWay.mesh) return;
        // The mesh is built in galactic axes; the transposed matrix turns it once into the axes
        // the projection takes, so later frames need only project it.
        RotateMesh(gMilkyWay.mesh, &c.mechanics_.galacticMatrix(), true);
        // A sixth of the width is 60 degrees: at 3600 pixels the coordinates then run from -600 to
        // 3000.
        if (style <= 3) OffsetMeshTexCoords(gMilkyWay.mesh, -float(texture.width) / 6, 0);
    }
    MeshGrid* mesh = gMilkyWay.mesh;
    for (int i = 0; i < mesh->rows; i++)
        for (int j = 0; j < mesh->columns; j++) {
            MeshVertex& v = mesh->vertices[i][j];
            // Vertices are projected once a frame and shared by the neighbouring cells; a vertex
            // that cannot be projected is marked as not visible.
            v.visible = c.mechanics_.projectWithDepth(&v.position, &v.screenX, &v.screenY, &v.depth);
        }

    TextureBatch batch = {kBatchAdditive, {f, f, f}, {}};
    c.beginTextureBatch(&batch, &texture);
    MeshVertex** m = mesh->vertices;
    auto cell = [&](int r, int j) { c.addMeshCell(&batch, m[r][j], m[r][j + 1], m[r + 1][j + 1], m[r + 1][j]); };
    if (style <= 3) {
        // Only the band within 30 degrees of the galactic equator, and the bulge's southern edge.
        for (int r = 12; r <= 23; r++)
            for (int j = 0; j < 72; j++) cell(r, j);
        // Rows 24 to 26 reach from 30 to 45 degrees south, and the next loop goes on to 50. Both
        // take row 26 but different columns: with additive drawing, a cell queued twice would
        // shine twice as bright.
        for (int r = 24; r <= 26; r++)
            for (int j = 50; j <= 53; j++) cell(r, j);
        for (int r = 26; r <= 27; r++)
            for (int j = 47; j <= 48; j++) cell(r, j);
    } else {
        // Rows 0 and 35 are left out because one of their edges shrinks to a pole.
        for (int r = 1; r <= 34; r++)
            for (int j = 0; j < 72; j++) cell(r, j);
        // Closes the two caps with a single triangle per column, taking the pole as its tip.
        // Corners are tested here because a vertex without a projection has no usable place on the
        // screen.
        for (int k = 1; k <= 72; k++) {
            if (m[0][k].visible && m[1][k].visible && m[1][k - 1].visible)
                c.addMeshTriangle(&batch, &m[0][k], &m[1][k], &m[1][k - 1]);
            if (m[35][k - 1].visible && m[35][k].visible && m[36][k].visible)
                c.addMeshTriangle(&batch, &m[35][k - 1], &m[35][k], &m[36][k]);
        }
    }
    c.drawTextureBatch(&batch);
}

// ---- The particle galaxy seen from afar.

namespace {

constexpr double kCentreDistance = 8300;  // parsecs, toward galactic x
// Sprites that look larger are skipped; they start to fade at 0.1 radians, so none vanishes
// abruptly.
constexpr float kLargestAngle = 0.25f;  // radians
// Two triangles a sprite make 6,006 vertices in a full batch.
constexpr int kSpritesPerBatch = 1001;
constexpr int kParticleCells = 14;

enum ParticleKind : uint8_t { kYoungStars = 1, kOldStars = 2, kNebula = 3, kDust = 4 };

struct Particle {
    Vector3 position;  // parsecs, J2000 axes, from the Sun
    // Of unit length, and valid together with distance and angularSize for the observer position
    // at the last sort.
    Vector3 direction;  // from the observer
    double distance;  // parsecs
    float size;  // parsecs
    float angularSize;  // radians
    float color[3];
    uint8_t kind;
};

// One set for the process, filled on first drawing and kept in drawing order, farthest first.
std::vector<Particle> gParticles;

// Runs from 0 to 1, both ends included, where RAND_MAX equals the divisor.
double Random() { return rand() / 2147483647.0; }

int CompareFarthestFirst(const void* a, const void* b)
{
    const double da = static_cast<const Particle*>(a)->distance, db = static_cast<const Particle*>(b)->distance;
    // Compares instead of subtracting, since a difference cut to int would make distances less
    // than one parsec apart look equal.
    return da > db ? -1 : da < db ? 1 : 0;
}

}  // namespace

void FreeParticleGalaxy()
{
    gParticles.clear();
    // clear alone would keep the memory. The next drawParticles finds the list empty and builds it
    // anew.
    gParticles.shrink_to_fit();
}

void ChartLayers::MilkyWay::releaseParticleTexture(CSkyChart& c) { c.releaseTexture(&particles.texture); }

void ChartLayers::MilkyWay::particleColor(const CSkyChart& c, int kind, float* rgb)
{
    const float r = static_cast<float>(Random());
    switch (kind) {
    // The random number spreads the colour within a kind: young stars pass -0.25 to 0.25 to
    // starColor, old stars 0.25 to 1.
    case kYoungStars: c.starColor(0.5f * r - 0.25f, rgb); break;
    case kOldStars:
    case 5: c.starColor(0.75f * r + 0.25f, rgb); break;
    case 6: c.starColor(0.2f * r - 0.1f, rgb); break;
    case kNebula: SetColorRGB(rgb, 1, 0.7f, 1); break;
    // Dust ends here. Black drawn with alpha blending darkens what lies behind it, which makes the
    // lanes.
    default: SetColorRGB(rgb, 0, 0, 0); break;
    }
}

void ChartLayers::MilkyWay::addParticle(const CSkyChart& c, const Vector3* galactic, float size, int kind)
{
    Particle p = {};
    c.mechanics_.galacticToFundamental(galactic, &p.position);
    p.size = size;
    p.kind = static_cast<uint8_t>(kind);
    // Marks a sprite not yet measured from the observer; drawParticles looks for it at the front
    // of the list and then measures and sorts.
    p.distance = INFINITY;
    particleColor(c, kind, p.color);
    gParticles.push_back(p);
}

void ChartLayers::MilkyWay::addSpiralArm(const CSkyChart& c, int count, int kind, double start, double sweep,
                                         double inner, double outer, double width, double falloff, double largest,
                                         double smallest)
{
    for (int e = 0; e < count; e++) {
        // The radius grows by a constant factor per step, which gives a logarithmic spiral. From
        // 3000 to 18000 in 2000 steps, step 1000 lies at 3000 * sqrt(6), about 7348 parsecs.
        const double radius = inner * std::pow(outer / inner, double(e) / count);
        const double theta = (start + e * sweep / count) * kDegToRad;
        // Narrows the arm and shrinks its sprites outward: with a falloff of 0.5, w is 0.75
        // halfway along and approaches 0.5 at the end.
        const double w = 1 - e * falloff / count;
        const double phi = 2 * kPiFull * Random();
        // An even spread of distances, not of areas, crowds the sprites toward the middle of the
        // arm.
        const double d = w * width * Random();
        double z = 600 * Random() - 300;
        // Stars lie within 300 parsecs of the plane, dust within 150.
        if (kind == kDust) z /= 2;
        // The spiral turns about the galactic centre, while positions count from the Sun, hence
        // the shift along x.
        const Vector3 point = {radius * std::cos(theta) + d * std::cos(phi) + kCentreDistance,
                               radius * std::sin(theta) + d * std::sin(phi), z};
        // Sprites near the middle of the arm may grow larger. With w = 1, d = 1500, width 3000 and
        // sizes 500 to 1000, the result lies between 500 and 875.
        const double size = smallest + w * (1 - d / (2 * width)) * (largest - smallest) * Random();
        addParticle(c, &point, static_cast<float>(size), kind);
    }
}

void ChartLayers::MilkyWay::addEllipsoid(const CSkyChart& c, int count, const Vector3* scale, const Vector3* centre,
                                         int kind, double radius, double tilt, double rotation, double smallest,
                                         double largest)
{
    Matrix3 m;
    RotationMatrix(&m, 2, 0, tilt * kDegToRad, 2, rotation * kDegToRad);
    for (int i = 0; i < count; i++) {
        const double lon = 2 * kPiFull * Random();
        // The arcsine spreads directions evenly over the sphere; evenly drawn latitudes would
        // crowd the poles.
        const double lat = std::asin(2 * Random() - 1);
        // The square root puts half the sprites within 0.71 of the radius. An even filling of the
        // volume would take a cube root, so this one is denser toward the centre.
        const double distance = std::sqrt(Random()) * radius;
        Vector3 point;
        SphericalToCartesian(&point, lon, lat, distance);
        // Scaling comes before the rotation so that the body is flattened along its own axes, and
        // the shift comes last so that it turns about its own centre.
        point = {point.x * scale->x, point.y * scale->y, point.z * scale->z};
        MatrixTransform(&m, &point);
        point = {point.x + centre->x, point.y + centre->y, point.z + centre->z};
        // Sizes shrink outward: for 500 to 1000, a sprite at half the radius gets at most 750, one
        // at the edge exactly 500.
        const double size = smallest + (1 - distance / radius) * (largest - smallest) * Random();
        addParticle(c, &point, static_cast<float>(size), kind);
    }
}

int ChartLayers::MilkyWay::buildParticles(const CSkyChart& c)
{
    // The sum of the counts below: 1000 for the bar, 10000 for the arms, 50 and 20 for the clouds.
    // Sprites are appended to what the list holds, so it has to be emptied before a rebuild.
    gParticles.reserve(gParticles.size() + 11070);
    const Vector3 bar = {1, 0.5, 0.5}, galacticCentre = {kCentreDistance, 0, 0};
    addEllipsoid(c, 1000, &bar, &galacticCentre, kOldStars, 5000, 0, 135, 500, 1000);

    struct Arm {
        int count, kind;
        // The start is in degrees, the falloff a fraction, the rest parsecs. The table rows follow
        // the order of these fields.
        double start, inner, width, falloff, largest, smallest;
    };
    static const Arm kArms[] = {
        {2000, kYoungStars, 150, 3000, 3000, 0.5, 1000, 500},  {2000, kYoungStars, 330, 3000, 3000, 0.5, 1000, 500},
        {1000, kYoungStars, 240, 3000, 4000, 0.25, 1000, 500}, {1000, kYoungStars, 60, 3000, 4000, 0.25, 1000, 500},
        {1000, kDust, 105, 6000, 2000, 0.25, 400, 300},        {1000, kDust, 195, 6000, 2000, 0.5, 400, 300},
        {1000, kDust, 375, 6000, 2000, 0.5, 400, 300},         {1000, kDust, 295, 6000, 2000, 0.25, 400, 300},
    };
    // The arms all sweep 540 degrees, one and a half turns, and run out toward 18000 parsecs.
    for (const Arm& a : kArms)
        addSpiralArm(c, a.count, a.kind, a.start, 540, a.inner, 18000, a.width, a.falloff, a.largest, a.smallest);

    // The Magellanic Clouds at their distances, as small ellipsoids of young stars.
    struct Cloud {
        // Right ascension and declination in degrees. Hours are multiplied by 15, so 5 h 23 min
        // 34.5 s becomes about 80.89; the minus sign stands outside the bracket so that minutes
        // and seconds count southward too.
        double ra, dec, parsecs, radius;
        int count;
    };
    static const Cloud kClouds[] = {
        {(5 + 23 / 60.0 + 34.5 / 3600) * 15, -(69 + 45 / 60.0 + 22 / 3600.0), 48000, 2100, 50},
        {(0 + 52 / 60.0 + 44.8 / 3600) * 15, -(72 + 49 / 60.0 + 43 / 3600.0), 61000, 1100, 20},
    };
    for (const Cloud& cloud : kClouds) {
        Vector3 direction, centre;
        SphericalToCartesian(&direction, cloud.ra * kDegToRad, cloud.dec * kDegToRad, cloud.parsecs);
        // addParticle expects galactic coordinates and turns them back, so the centre has to be
        // converted first.
        c.mechanics_.fundamentalToGalactic(&direction, &centre);
        addEllipsoid(c, cloud.count, &bar, &centre, kYoungStars, cloud.radius, 0, 135, 500, 1000);
    }
    return static_cast<int>(gParticles.size());
}

int ChartLayers::MilkyWay::particleCount() { return static_cast<int>(gParticles.size()); }

uint32_t ChartLayers::MilkyWay::buildParticleTexture(CSkyChart& c, const ChartPainter& painter)
{
    if (c.reloadTextures()) c.releaseTexture(&particles.texture);
    if (TextureIsLoaded(&particles.texture)) return particles.texture.texture;
    // Doubles until it covers the drawing scale, up to 16: a scale of 3 gives 4.
    int step = 1;
    while (step < 16 && painter.scale > step) step *= 2;
    GImage* image = GImageNew(1024 * step, 128 * step, 32);
    if (!image) return 0;
    int x0 = 0;
    // Draws discs of growing radius side by side, from about 2.3 to 32 pixels. Their sides add up
    // to 506 pixels, within the smallest width of 1024.
    for (int k = 0; k < kParticleCells; k++) {
        const double radius = 32.0 * (k + 1) / kParticleCells;
        const int side = 2 * static_cast<int>(std::ceil(radius)) + 1;
        for (int y = 0; y < side && y < image->height; y++)
            for (int x = x0; x < x0 + side && x < image->width; x++) {
                // Opacity falls evenly from the centre to the rim, about 127 at half the radius.
                // The colour stays white so that the vertex colour can tint the sprite.
                const double v = (1 - std::hypot(x - (x0 + radius), y - radius) / radius) * 255;
                if (v <= 1) continue;
                unsigned char* p = image->pixels + size_t(y) * image->rowBytes + 4 * size_t(x);
                p[0] = p[1] = p[2] = 255;
                p[3] = static_cast<unsigned char>(std::min(v, 255.0));
            }
        // Kept in pixels; drawParticles picks a cell by its radius and divides the rectangle by
        // the texture size.
        particles.sprites[k] = {{float(x0), 0, float(side), float(side)}, static_cast<float>(radius)};
        x0 += side;
    }
    c.makeTexture(&particles.texture, image, false);
    GImageFree(image);
    return particles.texture.texture;
}

void ChartLayers::MilkyWay::drawParticles(CSkyChart& c, ChartPainter& painter)
{
    if (gParticles.empty()) buildParticles(c);
    const Vector3& observer = c.mechanics_.observerPosition();
    const Vector3 o = {observer.x * kParsecsPerAU, observer.y * kParsecsPerAU, observer.z * kParsecsPerAU};
    float fade = static_cast<float>((VectorLength(&o) - 1000) / 1000);
    // Written as a negation so that a fade that is not a number ends the drawing as well.
    if (!(fade > 0)) return;
    fade = std::min(fade, 1.0f);

    // Measuring and sorting thousands of sprites is skipped while the view stands still; an
    // infinite distance in front means the list has just been built.
    if (c.skyChanged() || std::isinf(gParticles.front().distance)) {
        for (Particle& p : gParticles) {
            p.direction = {p.position.x - o.x, p.position.y - o.y, p.position.z - o.z};
            p.distance = VectorNormalize(&p.direction);
            p.angularSize = static_cast<float>(p.size / p.distance);
        }
        // qsort moves the elements as raw bytes, so Particle has to remain plain data.
        qsort(gParticles.data(), gParticles.size(), sizeof(Particle), CompareFarthestFirst);
    }
    if (!buildParticleTexture(c, painter)) return;

    static const float kWhite[3] = {1, 1, 1};
    const float w = float(particles.texture.width), h = float(particles.texture.height);
    // The queue is shared with other drawing, and triangles left in it would be drawn with the
    // sprite texture.
    painter.vertices.count = 0;
    int queued = 0;
    for (const Particle& p : gParticles) {
        // A sprite of 1000 parsecs is dropped when nearer than 4000 parsecs, and has its full
        // strength from 10000 on.
        if (p.angularSize > kLargestAngle) continue;
        float x, y;
        if (!c.mechanics_.project(&p.direction, &x, &y)) continue;
        const float r = static_cast<float>(c.mechanics_.screenRadius(&p.direction, p.angularSize));
        if (!c.mechanics_.isOnScreenWithMargin(x, y, r)) continue;
        float alpha = std::clamp((kLargestAngle - p.angularSize) / 0.15f, 0.0f, 1.0f) * fade;
        // Many sprites overlap along a line of sight, so dust is drawn at a quarter and stars at
        // an eighth of their opacity; a nebula would keep all of it.
        if (p.kind == kDust) alpha *= 0.25f;
        if (p.kind == kYoungStars || p.kind == kOldStars) alpha *= 0.125f;
        const float intensity = c.frameInputs().document.milkyWayIntensity;
        float rgb[3] = {p.color[0] * intensity, p.color[1] * intensity, p.color[2] * intensity};
        float color[4] = {0, 0, 0, alpha};
        painter.styleColor(rgb, color);

        // Takes the smallest disc larger than the sprite, so that it is scaled down and not up: r
        // = 10 passes over the radius of 9.1 and gets 11.4. Beyond the largest disc the last cell
        // is stretched.
        int cell = kParticleCells - 1;
        for (int k = 0; k + 1 < kParticleCells; k++)
            if (particles.sprites[k].radius > r) {
                cell = k;
                break;
            }
        const float* rect = particles.sprites[cell].rect;
        const float s0 = rect[0] / w, t0 = rect[1] / h, s1 = (rect[0] + rect[2]) / w, t1 = (rect[1] + rect[3]) / h;
        const float first[6] = {x - r, y - r, x + r, y - r, x + r, y + r};
        const float firstTex[6] = {s0, t0, s1, t0, s1, t1};
        const float second[6] = {x - r, y - r, x + r, y + r, x - r, y + r};
        const float secondTex[6] = {s0, t0, s1, t1, s0, t1};
        for (int t = 0; t < 2; t++) {
            // Read before the triangle is added, so the loop below colours just its three
            // vertices. A refused triangle ends this sprite.
            const int start = painter.vertices.count;
            if (!c.addTextureTriangle(t ? second : first, t ? secondTex : firstTex, nullptr, nullptr)) break;
            for (int i = 0; i < 3; i++) std::copy(color, color + 4, painter.vertices.colors.get() + 4 * (start + i));
        }
        // Batches go out in sorted order, which keeps the blending from far to near across them.
        if (++queued == kSpritesPerBatch) {
            c.drawTextureTriangles(particles.texture.texture, kWhite, kBatchAlpha | kBatchVertexColor);
            queued = 0;
        }
    }
    // Sends the last, partly filled batch.
    c.drawTextureTriangles(particles.texture.texture, kWhite, kBatchAlpha | kBatchVertexColor);
}

void ChartLayers::MilkyWay::record(CSkyChart& c, ChartPainter& p, const Frame&)
{
    const ChartDocument& k = c.frameInputs().document;
    const double parsecs = VectorLength(&c.mechanics_.observerPosition()) / kAUPerParsec;
    // Between 1000 and 2000 parsecs both views are drawn. The image fades over that range, but the
    // outline has no such factor and stops at 2000.
    if (k.milkyWayParticleGalaxy != 1 || parsecs < 2000) {
        if (k.milkyWayStyle == 1) {
            c.noteFrameStep("drawMilkyWayOutline");
            drawOutline(c, p);
        } else {
            c.noteFrameStep("drawMilkyWayImage");
            drawImage(c);
        }
    }
    if (k.milkyWayParticleGalaxy == 1 && parsecs > 1000) {
        c.noteFrameStep("drawParticleGalaxy");
        drawParticles(c, p);
    }
}

// ---- The chart's Milky Way members.

void CSkyChart::drawMilkyWayOutline() { layers_->milkyWay.drawOutline(*this, painter_); }
void CSkyChart::drawMilkyWayImage() { layers_->milkyWay.drawImage(*this); }
void CSkyChart::drawParticleGalaxy() { layers_->milkyWay.drawParticles(*this, painter_); }
// The flag is ignored. The image is shared by the process, so releasing it here releases it for
// other charts too.
void CSkyChart::releaseMilkyWayTextures(bool) { ChartLayers::MilkyWay::releaseImage(*this); }
int CSkyChart::buildParticleGalaxy() { return ChartLayers::MilkyWay::buildParticles(*this); }
void CSkyChart::addSpiralArm(int count, int kind, double start, double sweep, double inner, double outer, double width,
                             double falloff, double largest, double smallest)
{
    ChartLayers::MilkyWay::addSpiralArm(*this, count, kind, start, sweep, inner, outer, width, falloff, largest,
                                        smallest);
}
void CSkyChart::addEllipsoid(int count, const Vector3* scale, const Vector3* centre, int kind, double radius,
                             double tilt, double rotation, double smallest, double largest)
{
    ChartLayers::MilkyWay::addEllipsoid(*this, count, scale, centre, kind, radius, tilt, rotation, smallest, largest);
}
uint32_t CSkyChart::buildParticleTexture() { return layers_->milkyWay.buildParticleTexture(*this, painter_); }
void CSkyChart::releaseParticleTexture() { layers_->milkyWay.releaseParticleTexture(*this); }
void CSkyChart::releaseParticleGalaxy()
{
    // Empties the list shared by the process, whereas the texture is released through this chart.
    FreeParticleGalaxy();
    releaseParticleTexture();
}
