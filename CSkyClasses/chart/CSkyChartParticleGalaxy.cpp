// The Galaxy seen from outside: a procedural model of soft disc sprites (the bar, four spiral
// arms with dust lanes between them, and the Magellanic Clouds) that fades in as the observer
// travels beyond a kiloparsec from the Sun. Built once; sorted farthest first whenever the
// observer moves, so that nearer clouds are blended over farther ones.
#include "ChartLayers.h"
#include "CSkyChart.h"
#include "GImage.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <vector>

namespace {

constexpr double kCentreDistance = 8300;  // parsecs, toward galactic x
constexpr float kLargestAngle = 0.25f;  // radians
constexpr int kSpritesPerBatch = 1001;
constexpr int kParticleCells = 14;

enum ParticleKind : uint8_t { kYoungStars = 1, kOldStars = 2, kNebula = 3, kDust = 4 };

struct Particle {
    Vector3 position;  // parsecs, J2000 axes, from the Sun
    Vector3 direction;  // from the observer
    double distance;  // parsecs
    float size;  // parsecs
    float angularSize;  // radians
    float color[3];
    uint8_t kind;
};

std::vector<Particle> gParticles;

double Random() { return rand() / 2147483647.0; }

int CompareFarthestFirst(const void* a, const void* b)
{
    const double da = static_cast<const Particle*>(a)->distance, db = static_cast<const Particle*>(b)->distance;
    return da > db ? -1 : da < db ? 1 : 0;
}

}  // namespace

void FreeParticleGalaxy()
{
    gParticles.clear();
    gParticles.shrink_to_fit();
}

void CSkyChart::releaseParticleGalaxy()
{
    FreeParticleGalaxy();
    releaseParticleTexture();
}

void CSkyChart::releaseParticleTexture() { releaseTexture(&layers_->milkyWay.particles.texture); }

void CSkyChart::particleColor(int kind, float* rgb) const
{
    const float r = static_cast<float>(Random());
    switch (kind) {
    case kYoungStars: starColor(0.5f * r - 0.25f, rgb); break;
    case kOldStars:
    case 5: starColor(0.75f * r + 0.25f, rgb); break;
    case 6: starColor(0.2f * r - 0.1f, rgb); break;
    case kNebula: SetColorRGB(rgb, 1, 0.7f, 1); break;
    default: SetColorRGB(rgb, 0, 0, 0); break;
    }
}

void CSkyChart::addGalaxyParticle(const Vector3* galactic, float size, int kind)
{
    Particle p = {};
    galacticToFundamental(galactic, &p.position);
    p.size = size;
    p.kind = static_cast<uint8_t>(kind);
    p.distance = INFINITY;
    particleColor(kind, p.color);
    gParticles.push_back(p);
}

void CSkyChart::addSpiralArm(int count, int kind, double start, double sweep, double inner, double outer, double width,
                             double falloff, double largest, double smallest)
{
    for (int e = 0; e < count; e++) {
        const double radius = inner * std::pow(outer / inner, double(e) / count);
        const double theta = (start + e * sweep / count) * kDegToRad;
        const double w = 1 - e * falloff / count;
        const double phi = 2 * kPiFull * Random();
        const double d = w * width * Random();
        double z = 600 * Random() - 300;
        if (kind == kDust) z /= 2;
        const Vector3 point = {radius * std::cos(theta) + d * std::cos(phi) + kCentreDistance,
                               radius * std::sin(theta) + d * std::sin(phi), z};
        const double size = smallest + w * (1 - d / (2 * width)) * (largest - smallest) * Random();
        addGalaxyParticle(&point, static_cast<float>(size), kind);
    }
}

void CSkyChart::addEllipsoid(int count, const Vector3* scale, const Vector3* centre, int kind, double radius,
                             double tilt, double rotation, double smallest, double largest)
{
    Matrix3 m;
    RotationMatrix(&m, 2, 0, tilt * kDegToRad, 2, rotation * kDegToRad);
    for (int i = 0; i < count; i++) {
        const double lon = 2 * kPiFull * Random();
        const double lat = std::asin(2 * Random() - 1);
        const double distance = std::sqrt(Random()) * radius;
        Vector3 point;
        SphericalToCartesian(&point, lon, lat, distance);
        point = {point.x * scale->x, point.y * scale->y, point.z * scale->z};
        MatrixTransform(&m, &point);
        point = {point.x + centre->x, point.y + centre->y, point.z + centre->z};
        const double size = smallest + (1 - distance / radius) * (largest - smallest) * Random();
        addGalaxyParticle(&point, static_cast<float>(size), kind);
    }
}

int CSkyChart::buildParticleGalaxy()
{
    gParticles.reserve(gParticles.size() + 11070);
    const Vector3 bar = {1, 0.5, 0.5}, galacticCentre = {kCentreDistance, 0, 0};
    addEllipsoid(1000, &bar, &galacticCentre, kOldStars, 5000, 0, 135, 500, 1000);

    struct Arm {
        int count, kind;
        double start, inner, width, falloff, largest, smallest;
    };
    static const Arm kArms[] = {
        {2000, kYoungStars, 150, 3000, 3000, 0.5, 1000, 500},  {2000, kYoungStars, 330, 3000, 3000, 0.5, 1000, 500},
        {1000, kYoungStars, 240, 3000, 4000, 0.25, 1000, 500}, {1000, kYoungStars, 60, 3000, 4000, 0.25, 1000, 500},
        {1000, kDust, 105, 6000, 2000, 0.25, 400, 300},        {1000, kDust, 195, 6000, 2000, 0.5, 400, 300},
        {1000, kDust, 375, 6000, 2000, 0.5, 400, 300},         {1000, kDust, 295, 6000, 2000, 0.25, 400, 300},
    };
    for (const Arm& a : kArms)
        addSpiralArm(a.count, a.kind, a.start, 540, a.inner, 18000, a.width, a.falloff, a.largest, a.smallest);

    // The Magellanic Clouds at their distances, as small ellipsoids of young stars.
    struct Cloud {
        double ra, dec, parsecs, radius;
        int count;
    };
    static const Cloud kClouds[] = {
        {(5 + 23 / 60.0 + 34.5 / 3600) * 15, -(69 + 45 / 60.0 + 22 / 3600.0), 48000, 2100, 50},
        {(0 + 52 / 60.0 + 44.8 / 3600) * 15, -(72 + 49 / 60.0 + 43 / 3600.0), 61000, 1100, 20},
    };
    for (const Cloud& c : kClouds) {
        Vector3 direction, centre;
        SphericalToCartesian(&direction, c.ra * kDegToRad, c.dec * kDegToRad, c.parsecs);
        fundamentalToGalactic(&direction, &centre);
        addEllipsoid(c.count, &bar, &centre, kYoungStars, c.radius, 0, 135, 500, 1000);
    }
    return static_cast<int>(gParticles.size());
}

int CSkyChart::particleGalaxySize() { return static_cast<int>(gParticles.size()); }

uint32_t CSkyChart::buildParticleTexture()
{
    ParticleState& particles = layers_->milkyWay.particles;
    if (frame_.reloadTextures) releaseTexture(&particles.texture);
    if (TextureIsLoaded(&particles.texture)) return particles.texture.texture;
    int step = 1;
    while (step < 16 && painter_.scale > step) step *= 2;
    GImage* image = GImageNew(1024 * step, 128 * step, 32);
    if (!image) return 0;
    int x0 = 0;
    for (int k = 0; k < kParticleCells; k++) {
        const double c = 32.0 * (k + 1) / kParticleCells;
        const int side = 2 * static_cast<int>(std::ceil(c)) + 1;
        for (int y = 0; y < side && y < image->height; y++)
            for (int x = x0; x < x0 + side && x < image->width; x++) {
                const double v = (1 - std::hypot(x - (x0 + c), y - c) / c) * 255;
                if (v <= 1) continue;
                unsigned char* p = image->pixels + size_t(y) * image->rowBytes + 4 * size_t(x);
                p[0] = p[1] = p[2] = 255;
                p[3] = static_cast<unsigned char>(std::min(v, 255.0));
            }
        particles.sprites[k] = {{float(x0), 0, float(side), float(side)}, static_cast<float>(c)};
        x0 += side;
    }
    makeTexture(&particles.texture, image, false);
    GImageFree(image);
    return particles.texture.texture;
}

void CSkyChart::drawParticleGalaxy()
{
    ParticleState& particles = layers_->milkyWay.particles;
    if (gParticles.empty()) buildParticleGalaxy();
    const Vector3 o = {observerPosition_.x * kParsecsPerAU, observerPosition_.y * kParsecsPerAU,
                       observerPosition_.z * kParsecsPerAU};
    float fade = static_cast<float>((VectorLength(&o) - 1000) / 1000);
    if (!(fade > 0)) return;
    fade = std::min(fade, 1.0f);

    if (frame_.skyChanged || std::isinf(gParticles.front().distance)) {
        for (Particle& p : gParticles) {
            p.direction = {p.position.x - o.x, p.position.y - o.y, p.position.z - o.z};
            p.distance = VectorNormalize(&p.direction);
            p.angularSize = static_cast<float>(p.size / p.distance);
        }
        qsort(gParticles.data(), gParticles.size(), sizeof(Particle), CompareFarthestFirst);
    }
    if (!buildParticleTexture()) return;

    static const float kWhite[3] = {1, 1, 1};
    const float w = float(particles.texture.width), h = float(particles.texture.height);
    painter_.vertices.count = 0;
    int queued = 0;
    for (const Particle& p : gParticles) {
        if (p.angularSize > kLargestAngle) continue;
        float x, y;
        if (!project(&p.direction, &x, &y)) continue;
        const float r = static_cast<float>(screenRadius(&p.direction, p.angularSize));
        if (!isOnScreenWithMargin(x, y, r)) continue;
        float alpha = std::clamp((kLargestAngle - p.angularSize) / 0.15f, 0.0f, 1.0f) * fade;
        if (p.kind == kDust) alpha *= 0.25f;
        if (p.kind == kYoungStars || p.kind == kOldStars) alpha *= 0.125f;
        float rgb[3] = {p.color[0] * document_.milkyWayIntensity, p.color[1] * document_.milkyWayIntensity,
                        p.color[2] * document_.milkyWayIntensity};
        float color[4] = {0, 0, 0, alpha};
        styleColor(rgb, color);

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
            const int start = painter_.vertices.count;
            if (!addTextureTriangle(t ? second : first, t ? secondTex : firstTex, nullptr, nullptr)) break;
            for (int i = 0; i < 3; i++) std::copy(color, color + 4, colorBuffer() + 4 * (start + i));
        }
        if (++queued == kSpritesPerBatch) {
            drawTextureTriangles(particles.texture.texture, kWhite, kBatchAlpha | kBatchVertexColor);
            queued = 0;
        }
    }
    drawTextureTriangles(particles.texture.texture, kWhite, kBatchAlpha | kBatchVertexColor);
}
