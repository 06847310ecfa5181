// Stars on the chart: catalogue stars drawn as additive textured sprites whose size follows how
// far each star lies above the limiting magnitude and whose colour follows its B-V index (the
// sprite texture holds fourteen pre-rendered profiles half a magnitude apart), with glows for the
// brightest; whole catalogue regions are skipped by their brightest star and by whether their box
// can touch the viewport; the star hit tests. The star layer places and draws the stars of the
// view with them (ChartStarLayer.cpp).
#include "CatalogNumbers.h"
#include "CBinaryStar.h"
#include "ChartLayers.h"
#include "CSkyChart.h"
#include "CSkyDatabase.h"
#include "CSkyDataFile.h"
#include "CSkyDataRegion.h"
#include "CStar.h"
#include "GImage.h"
#include "Photometry.h"
#include "SkyConstants.h"
#include "SkyObjects.h"
#include "StarBatch.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstring>

namespace {

// The brightest cell of the sprite texture, 13 steps of half a magnitude above the faintest.
// Offsets are capped here, so brighter stars grow only through the glow added in drawStar.
constexpr float kMaxSpriteOffset = 6.5f;
constexpr double kTrueDiscParsecs = 10.0;
constexpr double kSolarRadiusAU = 0.0046547587876752524;

// Box faces by corner numbers, in the order they are tried.
constexpr int kBoxFaces[6][4] = {{0, 2, 6, 4}, {1, 3, 7, 5}, {0, 1, 5, 4}, {2, 3, 7, 6}, {0, 1, 3, 2}, {4, 5, 7, 6}};

// A zero vector comes back unchanged, which avoids dividing by zero when the observer sits exactly
// at a region's centre or corner.
Vector3 Normalized(Vector3 v)
{
    const double n = std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
    if (n > 0) v = {v.x / n, v.y / n, v.z / n};
    return v;
}

// Texture pixels per point: the sprite texture is drawn at the screen's own resolution.
int SpriteStep(float scale)
{
    // The scale is rounded up to a power of two and capped at 16, so 1.5 gives 2, 3 gives 4 and 20
    // still gives 16.
    if (scale > 8) return 16;
    if (scale > 4) return 8;
    if (scale > 2) return 4;
    if (scale > 1) return 2;
    return 1;
}

}  // namespace

// Red, green and blue bytes of a star of colour index bv at saturation a (0..255).
void StarColorFromBV(int a, float bv, uint8_t* rgb)
{
    const double scaled = double(bv) * 100.0;
    // Converting NaN or an out-of-range value to int is undefined, so such an index gives plain
    // white before the cast below.
    if (!std::isfinite(scaled) || scaled < INT_MIN || scaled > INT_MAX) {
        rgb[0] = rgb[1] = rgb[2] = 255;
        return;
    }
    // The index becomes whole hundredths and each branch blends one channel linearly. With a =
    // 255, an index of 0.5 gives c = 50 and (255, 255, 127), while 1.5 gives c = 150 and (255,
    // 170, 0). With a = 0 every branch yields white.
    const int c = static_cast<int>(scaled);
    int r = 255, g = 255, b = 255;
    if (c <= -51) {
        r = g = 255 - a;
    } else if (c <= -26) {
        r = 255 - a;
        g = 255 - a + a * (c + 50) / 25;
    } else if (c <= -1) {
        r = 255 - a + a * (c + 25) / 25;
    } else if (c <= 99) {
        b = 255 - a + a * (100 - c) / 100;
    } else if (c <= 249) {
        g = 255 - a + a * (250 - c) / 150;
        b = 255 - a;
    } else {
        g = b = 255 - a;
    }
    rgb[0] = static_cast<uint8_t>(r);
    rgb[1] = static_cast<uint8_t>(g);
    rgb[2] = static_cast<uint8_t>(b);
}

// The magnitude at which drawStarSprite reaches its largest offset, so both must use the same
// rule. With a limit of 5 it is -1.5; for limits above 6.5 it stays at 0, because offsets are then
// compressed to fit.
float CSkyChart::getSaturationMagnitude() const
{
    return document_.starMagLimit > kMaxSpriteOffset ? 0.0f : document_.starMagLimit - kMaxSpriteOffset;
}

void CSkyChart::starColorBytes(float bv, uint8_t* rgb) const
{
    const float scaled = document_.starColorIntensity * 255.0f;
    // NaN would pass through clamp and make the cast undefined, so it counts as zero intensity,
    // which turns every star white.
    const int intensity = std::isnan(scaled) ? 0 : static_cast<int>(std::clamp(scaled, 0.0f, 255.0f));
    StarColorFromBV(intensity, bv, rgb);
}

void CSkyChart::starColor(float bv, float* rgb) const
{
    uint8_t bytes[3];
    starColorBytes(bv, bytes);
    for (int i = 0; i < 3; i++) rgb[i] = bytes[i] / 255.0f;
}

// The profile is p / (1 + 7d²) at distance d from the centre. The radius is roughly where it falls
// to 8, the cutoff used when painting the texture, and the core roughly where it falls to 255,
// full brightness. At s = 1, offset 0 gives p = 128, radius 1.5 and core 0.27; offset 6.5 gives p
// near 50958, radius 30.2 and core 5.3. Below p = 1 both are zero, which keeps the square roots
// real.
void CSkyChart::starSpriteSize(float offset, float* peak, float* radius, float* core) const
{
    const double s = SpriteStep(painter_.scale) * document_.starScale;
    const float p = static_cast<float>(std::pow(10.0, offset / 2.5) * 128.0 * s * s);
    *peak = p;
    *radius = p < 1 ? 0.0f : std::sqrt((p - 1) / 7 * 0.125f);
    if (core) *core = p < 1 ? 0.0f : std::sqrt((p - 1) / 7 / 255);
}

void CSkyChart::releaseStarTextures(bool)
{
    releaseTexture(&layers_->stars.state.texture);
    // With infinite offsets every midpoint test in drawStarSprite succeeds at once, so until the
    // next build it picks cell 0 with its empty rectangle.
    for (StarSprite& cell : layers_->stars.state.sprites) cell = {{0, 0, 0, 0}, INFINITY};
}

// Returns the cached texture unless a reload is asked for or it is marked dirty. The cells are
// painted for the current screen scale and star scale, so a change of either has to set one of
// those flags. A failure returns 0 and leaves the dirty flag set, so the next call tries again.
uint32_t CSkyChart::buildStarTexture()
{
    ChartLayers::Stars::State& stars = layers_->stars.state;
    if (frame_.reloadTextures || stars.textureDirty) releaseTexture(&stars.texture);
    if (stars.texture.texture != 0) {
        stars.textureDirty = false;
        return stars.texture.texture;
    }
    const int step = SpriteStep(painter_.scale);
    GImage* image = GImageNew(1024 * step, 128 * step, 32);
    if (!image) {
        stars.textureDirty = true;
        return 0;
    }
    // The profiles are white; colour comes from the vertices, so the style plays no part here.
    int x0 = 0;
    for (int k = 0; k < kStarSpriteCells; k++) {
        const float offset = 0.5f * k;
        float peak, radius;
        starSpriteSize(offset, &peak, &radius, nullptr);
        const int c = static_cast<int>(std::ceil(radius));
        // Cells stand side by side from the left edge, each a square of side 2c centred on (x0 +
        // c, c). The height and width checks keep writes inside the image when a large star scale
        // makes the cells big.
        for (int y = 0; y < 2 * c && y < image->height; y++) {
            unsigned char* row = image->pixels + size_t(y) * image->rowBytes;
            for (int x = x0; x < x0 + 2 * c && x < image->width; x++) {
                const double dx = x - (x0 + c), dy = y - c;
                const double w = peak / (1 + 7 * (dx * dx + dy * dy));
                if (w <= 8) continue;
                // The peak can be far above 255, so the middle of a bright profile is a flat,
                // fully bright disc and only its skirt fades.
                const int a = static_cast<int>(std::min(w, 255.0));
                unsigned char* p = row + 4 * x;
                for (int i = 0; i < 3; i++) p[i] = static_cast<unsigned char>(std::min(255, p[i] + ((255 * a) >> 8)));
                p[3] = static_cast<unsigned char>(std::max<int>(p[3], a));
            }
        }
        // The offset is stored with the rectangle because drawStarSprite picks its cell by
        // comparing offsets.
        stars.sprites[k] = {{float(x0), 0, float(2 * c), float(2 * c)}, offset};
        x0 += 2 * c;
    }
    makeTexture(&stars.texture, image, false);
    GImageFree(image);
    stars.textureDirty = stars.texture.texture == 0;
    return stars.texture.texture;
}

// Sprites gather in the painter's shared vertex list: empty it here, add stars with
// drawStarSprite, then draw them all with flushStarSprites. The texture must be built first, since
// its cells supply the texture coordinates.
void CSkyChart::beginStarSprites() { painter_.vertices.count = 0; }

void CSkyChart::flushStarSprites()
{
    static const float kWhite[3] = {1, 1, 1};
    drawTextureTriangles(layers_->stars.state.texture.texture, kWhite, kBatchAdditive | kBatchVertexColor);
}

float CSkyChart::drawStarSprite(const float* rgb, float magnitude, float x, float y)
{
    ChartLayers::Stars::State& stars = layers_->stars.state;
    const float limit = document_.starMagLimit;
    float offset = limit - magnitude;
    // Above a limit of 6.5 the whole range from magnitude 0 to the limit is squeezed into the
    // available cells. With a limit of 13, magnitude 0 gives 13 × 0.5 = 6.5 and magnitude 6.5
    // gives 3.25.
    if (limit > kMaxSpriteOffset) offset *= kMaxSpriteOffset / limit;
    offset = std::min(offset, kMaxSpriteOffset);
    float peak, r, core;
    starSpriteSize(offset, &peak, &r, &core);

    // Picks the cell with the nearest offset by testing midpoints: 3.2 lies below 3.25, halfway
    // between 3.0 and 3.5, so it takes cell 6. The last cell is the default when no midpoint is
    // above the offset. The quad still uses the exact radius, so size varies smoothly between
    // cells.
    int cell = kStarSpriteCells - 1;
    for (int k = 0; k + 1 < kStarSpriteCells; k++)
        if (offset < (stars.sprites[k].offset + stars.sprites[k + 1].offset) / 2) {
            cell = k;
            break;
        }
    const float* rect = stars.sprites[cell].rect;
    const float w = stars.texture.width ? float(stars.texture.width) : 1.0f;
    const float h = stars.texture.height ? float(stars.texture.height) : 1.0f;
    const float s0 = rect[0] / w, t0 = rect[1] / h, s1 = (rect[0] + rect[2]) / w, t1 = (rect[1] + rect[3]) / h;

    float color[4] = {1, 1, 1, 1};
    if (painter_.colorStyle == ChartColorStyle::kFullColor) {
        color[0] = rgb[0];
        color[1] = rgb[1];
        color[2] = rgb[2];
    } else if (painter_.colorStyle == ChartColorStyle::kRed) {
        color[1] = color[2] = 0;
    }
    const float first[6] = {x - r, y - r, x + r, y - r, x + r, y + r};
    const float firstTex[6] = {s0, t0, s1, t0, s1, t1};
    const float second[6] = {x - r, y - r, x + r, y + r, x - r, y + r};
    const float secondTex[6] = {s0, t0, s1, t1, s0, t1};
    const float* triangles[2][2] = {{first, firstTex}, {second, secondTex}};
    for (const auto& [positions, texCoords] : triangles) {
        // The count is taken before adding, because it marks where the new triangle's three
        // vertices begin in the colour buffer, four floats each. If the triangle is refused there
        // are no vertices to colour, so the loop stops.
        const int start = painter_.vertices.count;
        if (!addTextureTriangle(positions, texCoords, nullptr, nullptr)) break;
        float* c = colorBuffer() + 4 * start;
        for (int i = 0; i < 3; i++, c += 4) std::copy(color, color + 4, c);
    }
    return core;
}

float CSkyChart::drawStarSpriteBV(float magnitude, float x, float y, float bv)
{
    float rgb[3], styled[3];
    starColor(bv, rgb);
    styleColor(rgb, styled);
    return drawStarSprite(styled, magnitude, x, y);
}

float CSkyChart::drawStar(CStar* star, float x, float y)
{
    const float m = star->getMagnitude();
    layers_->stars.state.drawn++;
    float rgb[3], color[3];
    starColor(star->getColorIndex(), rgb);
    styleColor(rgb, color);
    const float core = drawStarSprite(color, m, x, y);
    const float sat = getSaturationMagnitude();
    // Written as a negated comparison so that a NaN magnitude also returns here, without a glow.
    if (!(m < sat)) return core;

    // Stars brighter than saturation get a glow: its size grows toward the Sun's magnitude.
    float ring = 0;
    const float g = starGlowRadius(m, &ring);
    float radius = std::max(core, g);
    if (ring <= core) return radius;

    // Sprites collected so far are drawn before the disc and circle go on top, and a fresh batch
    // is begun afterwards, so a caller's batch continues across a bright star.
    flushStarSprites();
    setColor(color[0], color[1], color[2], 1);
    const double d = star->getDistance();
    if (d < kTrueDiscParsecs) {
        // Arcseconds per radian is also the number of astronomical units in a parsec, so the
        // divisor is the distance in AU. One solar radius seen from 1 AU gives asin(0.00465),
        // about 0.27 degrees. Inside the star the ratio exceeds 1, asin returns NaN, and the test
        // below leaves the radius as it was.
        const double angle = std::asin(star->getRadius() * kSolarRadiusAU / (d * kRadToArcsec));
        if (angle < kPiFull / 2) {
            double p[3];
            star->getPosition(p);
            const Vector3 direction = {p[0], p[1], p[2]};
            radius = std::max(radius, static_cast<float>(mechanics_.screenRadius(&direction, angle)));
        }
    }
    drawGlowDisc(rgb, x, y, radius - 1, radius + ring);
    drawCircle(true, x, y, radius, 0);
    beginStarSprites();
    return radius;
}

bool CSkyChart::isRegionHidden(int fileCode, CSkyDataRegion* region)
{
    return fileCode == kStarsFile ? isStarRegionHidden(region) : isSkyRegionHidden(fileCode, region);
}

// Star regions are boxes in space, measured in parsecs from the same origin as the observer. The
// tests run from cheap to costly: magnitude, then a bounding cone, then the projected faces.
bool CSkyChart::isStarRegionHidden(CSkyDataRegion* region)
{
    const Vector3 o = {mechanics_.observerPosition_.x * kParsecsPerAU, mechanics_.observerPosition_.y * kParsecsPerAU,
                       mechanics_.observerPosition_.z * kParsecsPerAU};
    if (region->contains(o) && (isObserverFarAway() || region->identifier() == 0)) return false;

    Vector3 centre;
    region->getCenter(centre);
    const Vector3 v = {centre.x - o.x, centre.y - o.y, centre.z - o.z};
    const double dist = std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
    const double halfDiagonal = region->getDiagonal() / 2;
    const double nearest = dist - halfDiagonal;
    // Puts the region's brightest star at the closest point of the box's enclosing sphere, so no
    // star inside can look brighter. Absolute magnitude 1 at 100 parsecs appears as 6 and is
    // hidden at a limit of 5. An observer within that sphere gets minus infinity, which never
    // hides the region.
    const double brightest = nearest > 0 ? ApparentMagnitude(region->brightest(), nearest) : -INFINITY;
    if (document_.starMagLimit < brightest) return true;
    const Vector3 towardCentre = Normalized(v);
    if (mechanics_.angleFromCenter(&towardCentre) - AngularRadius(halfDiagonal, dist) >
        mechanics_.getFieldDiagonal() / 2)
        return true;

    Vector3 corners[8];
    for (int k = 0; k < 8; k++) {
        region->getCorner(corners[k], k);
        corners[k] = Normalized({corners[k].x - o.x, corners[k].y - o.y, corners[k].z - o.z});
    }
    // One visible face is enough to keep the region. Each face lists its corners in order around
    // the edge, so consecutive numbers differ in a single bit and the quad does not cross itself.
    for (const auto& face : kBoxFaces)
        if (mechanics_.quadTouchesViewport(&corners[face[0]], &corners[face[1]], &corners[face[2]], &corners[face[3]]))
            return false;
    return true;
}

// These regions are patches of sky with four corners, and their brightest value is compared with
// the limit directly, without a distance. The root region is always kept, so a search can reach
// its children.
bool CSkyChart::isSkyRegionHidden(int fileType, CSkyDataRegion* region)
{
    if (region->identifier() == 0) return false;
    float limit = document_.starMagLimit;
    if (fileType == kDeepSkyFile || fileType == kGalaxyExtensionFile)
        limit = document_.showDarkNebulae ? INFINITY : document_.deepSkyMagLimit;
    if (region->brightest() > limit) return true;
    Vector3 corners[4];
    for (int k = 0; k < 4; k++) {
        region->getCorner(corners[k], k);
        corners[k] = Normalized(corners[k]);
    }
    return !mechanics_.quadTouchesViewport(&corners[0], &corners[1], &corners[2], &corners[3]);
}

bool CSkyChart::isNearPoint(float px, float py, float x, float y) const
{
    const float dx = x - px, dy = y - py;
    return dx * dx + dy * dy < screen_.symbolSize * screen_.symbolSize;
}

int CSkyChart::findStarsNear(float px, float py, int fileType, CSkyDataRegion* region, SkyObjectID* ids, int max)
{
    return collectStarsNear(px, py, fileType, region, ids, max, false);
}

bool CSkyChart::chartStarPoint(CStar* star, float* x, float* y)
{
    double p[3];
    star->getPosition(p);
    // A star too faint for the star arrays to store keeps the place of the sky it was last computed for.
    if (frame_.skyChanged || star->getComputeKey() != mechanics_.stateStamp() || !std::isfinite(p[0] + p[1] + p[2])) {
        mechanics_.computeStar(star);
        star->getPosition(p);
    }
    // The negated test also rejects a star whose magnitude is NaN.
    if (!(star->getMagnitude() <= document_.starMagLimit)) return false;
    const Vector3 direction = {p[0], p[1], p[2]};
    return mechanics_.project(&direction, x, y) && mechanics_.isOnScreen(*x, *y);
}

// Walks the region tree depth first, a region's own stars before its children's, and returns how
// many IDs were written. Results come in tree order, not by distance from the point, so a small
// max may leave out the closest star.
int CSkyChart::collectStarsNear(float px, float py, int fileType, CSkyDataRegion* region, SkyObjectID* ids, int max,
                                bool inDiagram)
{
    CSkyDatabase* db = mechanics_.database();
    CSkyDataFile* file = db ? db->getDataFile(fileType) : nullptr;
    if (!file || !file->root() || !ids || max <= 0) return 0;
    if (!region) region = file->root();
    if (isRegionHidden(fileType, region)) return 0;
    const bool root = region == file->root();
    // The flux floor is set once by the root call, holds for the whole recursion, and is cleared
    // at the end. The early returns all come before this line, so none of them can leave it set.
    if (root) mechanics_.setStarFluxFloor(MagnitudeToFluxRatio(document_.starMagLimit, 0));
    int found = 0;
    // A region that fails to load is skipped together with its children, while its siblings are
    // still searched.
    if (region->isLoaded() || file->loadRegion(region) >= 0) {
        for (uint32_t i = 0; i < region->objectCount() && found < max; i++) {
            CSkyObject* object = region->object(i);
            CStar* star = IsStarLikeType(CSkyObject::getType(object)) ? AsStar(object) : nullptr;
            float x, y;
            if (!star || !(inDiagram ? hrStarPoint(star, &x, &y) : chartStarPoint(star, &x, &y))) continue;
            // The diagram offers every plotted star; the chart only those the search filter passes.
            if (isNearPoint(px, py, x, y) && (inDiagram || db->objectMatchesCriteria(star)))
                db->makeSkyObjectID(&ids[found++], uint16_t(fileType), region->identifier(), uint16_t(i), star);
        }
        for (int k = 0; k < 8 && found < max; k++)
            if (CSkyDataRegion* child = region->child(k))
                found += collectStarsNear(px, py, fileType, child, ids + found, max - found, inDiagram);
    }
    if (root) mechanics_.setStarFluxFloor(0);
    return found;
}
