// The chart's answers about deep-sky objects: their colour, the filters by type, magnitude and
// field of view, their size, shape and turn on the view, and the deep-sky hit tests. The deep-sky
// layer draws them (ChartDeepSkyLayer.cpp).
#include "CatalogNumbers.h"
#include "CDeepSkyContour.h"
#include "CDeepSkyObject.h"
#include "ChartLayers.h"
#include "CSkyChart.h"
#include "CSkyDatabase.h"
#include "CSkyDataFile.h"
#include "CSkyDataRegion.h"
#include "SkyConstants.h"
#include "SkyObjects.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {

// Decides which deep-sky objects pass the chart's settings, where and how large they lie on the
// view, and which of them sit under a given point. The hit search walks the region tree downwards,
// loads regions on demand, and puts each object through the filter, the screen geometry and the
// shape test, in that order. The radius from the geometry step chooses between outline contours
// and a plain symbol shape. An object's position must be computed before its geometry is asked
// for.
constexpr double kArcsecond = kPiFull / (180.0 * 3600.0);
constexpr double kNarrowField = 15.0 * kDegToRad;  // 15 degrees
constexpr double kWideField = ChartLayers::DeepSkyObjects::kWideFieldOfView;
// Angles are stored in tenths of a degree, so this value lies far outside a full turn and can mark
// an object that has none.
constexpr uint16_t kNoPositionAngle = 65535;

}  // namespace

void CSkyChart::deepSkyColor(float* rgb) const
{
    ScaleColorClamped(rgb, document_.deepSkyNameRGB, document_.deepSkyIntensity);
    styleColor(rgb, rgb);
}

// Type and magnitude settings are applied first, then the rule for wide fields. Anything that is
// not a deep-sky object counts as hidden.
bool CSkyChart::isDeepSkyHidden(CSkyObject* object)
{
    CDeepSkyObject* dso = AsDeepSkyObject(object);
    if (!dso) return true;
    const int type = CSkyObject::getType(object);
    if (type == kTypeDarkNebula) {
        if (!document_.showDarkNebulae) return true;
    } else {
        // The negated comparison also hides an object whose magnitude is NaN. Dark nebulae never
        // reach this test.
        if (!(object->getMagnitude() <= document_.deepSkyMagLimit)) return true;
        switch (type) {
        case 11:
            if (!document_.showOpenClusters) return true;
            break;
        case 12:
            if (!document_.showGlobularClusters) return true;
            break;
        case 13:
            if (!document_.showBrightNebulae) return true;
            break;
        case 15:
            if (!document_.showPlanetaryNebulae) return true;
            break;
        case 16:
        case 19:
            if (!document_.showOtherGalaxies) return true;
            break;
        case 17:
            if (!document_.showSpiralGalaxies) return true;
            break;
        case 18:
            if (!document_.showEllipticalGalaxies) return true;
            break;
        default: break;
        }
    }
    const bool clusterHidden = type == 25 && !document_.showGalaxyClusters;
    if (!document_.showMessierOnly && (mechanics_.getDisplayFOV() < kNarrowField || document_.showDeepSkyAtWideFOV))
        return clusterHidden;
    // Messier-only, or a wide field: only the well-known objects.
    const char* names[1];
    // One name is enough to count as well known, so the buffer holds a single pointer.
    const bool known = dso->getCatalogNumberIn(kCatalogMessier) != 0 ||
                       dso->getCatalogNumberIn(kCatalogCaldwell) != 0 || dso->getNames(names, 1) > 0;
    return !known || clusterHidden;
}

bool CSkyChart::deepSkyScreenGeometry(CSkyObject* object, float* x, float* y, float* radius)
{
    CDeepSkyObject* dso = AsDeepSkyObject(object);
    if (!dso) return false;
    double p[3];
    object->getPosition(p);
    const Vector3 v = {p[0], p[1], p[2]};
    if (!mechanics_.project(&v, x, y)) return false;
    double angle = dso->getMajorSize() * kArcsecond / 2;
    if (isObserverFarAway()) {
        // Rescales the Earth-based size to the observer's distance. With a major size of 600 arc
        // seconds, a catalogue distance of 1000 and an actual distance of 500, the half-angle
        // grows from 300 to about 600 arc seconds. Without a finite catalogue distance the angle
        // stays as it was.
        const double size = angle * 2 * dso->getStarDistance();  // linear size, parsecs
        const double d = object->getDistance();
        if (std::isfinite(size)) angle = std::asin(std::min(1.0, size / 2 / d));
        if (std::isinf(angle)) return false;
    }
    float r = mechanics_.angleToScreenDistance(angle);
    const int type = CSkyObject::getType(object);
    // Keeps small symbols visible and easy to hit. Type 25 is outside this range and has no lower
    // limit.
    if (type >= 11 && type <= 19) r = std::max(r, 5 * painter_.scale);
    *radius = r;
    return mechanics_.isOnScreenWithMargin(*x, *y, r);
}

bool CSkyChart::deepSkyUsesContours(CSkyObject* object, float radius)
{
    CDeepSkyObject* dso = AsDeepSkyObject(object);
    // The comparison is strict, so an object held at the minimum radius of deepSkyScreenGeometry
    // uses its symbol shape, not its contours.
    return dso && 5 * painter_.scale < radius && dso->getContourCount() > 0 && !isObserverFarAway();
}

// The object must be a deep-sky object, since the cast is not checked here; isPointOnDeepSky
// checks it before calling. The lower limit is half that of the major radius.
float CSkyChart::deepSkyMinorRadius(CSkyObject* object)
{
    CDeepSkyObject* dso = AsDeepSkyObject(object);
    double angle = dso->getMinorSize() * kArcsecond / 2;
    const double catalogue = dso->getStarDistance();
    if (isObserverFarAway() && std::isfinite(catalogue)) angle *= catalogue / object->getDistance();
    return std::max(mechanics_.angleToScreenDistance(angle), 2.5f * painter_.scale);
}

float CSkyChart::deepSkyRotation(CSkyObject* object)
{
    CDeepSkyObject* dso = AsDeepSkyObject(object);
    double p[3];
    object->getPosition(p);
    const Vector3 v = {p[0], p[1], p[2]};
    const uint16_t pa = dso->getSizeAngle();
    // A stored 450 is 45 degrees, or a quarter of kPiFull.
    const double positionAngle = pa == kNoPositionAngle ? 0.0 : pa * kPiFull / 1800.0;
    return float(mechanics_.screenNorthAngle(&v) - positionAngle);
}

// The centre and radius must come from deepSkyScreenGeometry for the same view, because the radius
// also selects the kind of test.
bool CSkyChart::isPointOnDeepSky(float px, float py, CSkyObject* object, float x, float y, float r)
{
    CDeepSkyObject* dso = AsDeepSkyObject(object);
    if (!dso) return false;
    if (deepSkyUsesContours(object, r)) {
        for (int c = 0; c < dso->getContourCount(); c++) {
            CDeepSkyContour* contour = dso->getContour(c);
            const int n = contour ? contour->getPointCount() : 0;
            bool inside = false;
            float ax = 0, ay = 0;
            // Runs one step past the last point so that i % n returns to the first and closes the
            // outline. Contours with fewer than three points enclose nothing and are skipped.
            for (int i = 0; i <= n && n > 2; i++) {
                double p[3];
                contour->getPoint(i % n, p);
                const Vector3 v = {p[0], p[1], p[2]};
                float bx, by;
                mechanics_.project(&v, &bx, &by);
                // Even-odd rule: each edge crossed to the right of the point flips the state. The
                // straddling test comes first, so the division never sees equal heights.
                if (i > 0 && ((ay > py) != (by > py)) && px < ax + (py - ay) * (bx - ax) / (by - ay)) inside = !inside;
                ax = bx;
                ay = by;
            }
            if (inside) return true;
        }
        // A miss on the contours is final; the symbol shape is not tried as well.
        return false;
    }
    const float f = screen_.symbolSize + r;
    float dx = x - px, dy = y - py;
    const int type = CSkyObject::getType(object);
    switch (type) {
    case 10: return false;
    // With f = 15, an offset of (10, 10) hits this square but misses the diamond below, where the
    // sum is 20.
    case 13: return std::fabs(dx) <= f && std::fabs(dy) <= f;
    case 14: return std::fabs(dx) + std::fabs(dy) <= f;
    default: break;
    }
    if (IsGalaxyType(type)) {
        // Undoes a mirrored view before the offset is turned into the object's own axes.
        if (mechanics_.getScaleX() < 0) dx = -dx;
        if (mechanics_.getScaleY() < 0) dy = -dy;
        const double turn = -deepSkyRotation(object);
        const double u = dx * std::cos(turn) - dy * std::sin(turn);
        const double v = dx * std::sin(turn) + dy * std::cos(turn);
        // Stretches the minor axis until the ellipse becomes a circle of radius f. With f = 30 and
        // a padded minor radius of 15, k is 2, so u = 15 lies exactly on the edge.
        const double k = f / (deepSkyMinorRadius(object) + screen_.symbolSize);
        return k * k * u * u + v * v <= double(f) * f;
    }
    return dx * dx + dy * dy <= f * f;
}

int CSkyChart::findDeepSkyNear(float px, float py, int fileType, CSkyDataRegion* region, SkyObjectID* ids, int max)
{
    CSkyDatabase* db = mechanics_.database();
    CSkyDataFile* file = db ? db->getDataFile(fileType) : nullptr;
    if (!file || !file->root() || !ids || max <= 0) return 0;
    if (!document_.showDeepSkyAtWideFOV && mechanics_.getDisplayFOV() >= kWideField) return 0;
    if (!document_.showDeepSkyObjects && !document_.showDeepSkyImages) return 0;
    if (!region) region = file->root();
    // Tested before loading, so a hidden region costs no file access, and its children are not
    // visited either.
    if (isRegionHidden(fileType, region)) return 0;
    if (!region->isLoaded() && file->loadRegion(region) < 0) return 0;
    int found = 0;
    const bool farAway = isObserverFarAway();
    for (uint32_t i = 0; i < region->objectCount() && found < max; i++) {
        CSkyObject* object = region->object(i);
        CDeepSkyObject* dso = AsDeepSkyObject(object);
        if (!dso || (farAway && !std::isfinite(dso->getStarDistance()))) continue;
        // Must precede deepSkyScreenGeometry, which reads the stored position.
        if (frame_.skyChanged || !ChartLayers::DeepSkyObjects::HasPosition(object)) mechanics_.computeStar(object);
        float x, y, r;
        if (isDeepSkyHidden(object) || !deepSkyScreenGeometry(object, &x, &y, &r)) continue;
        if (!isPointOnDeepSky(px, py, object, x, y, r) || !db->objectMatchesCriteria(object)) continue;
        db->makeSkyObjectID(&ids[found++], uint16_t(fileType), region->identifier(), uint16_t(i), object);
    }
    // Each child gets only the room left in ids, so the total over the whole tree stays within
    // max.
    for (int k = 0; k < 8 && found < max; k++)
        if (CSkyDataRegion* child = region->child(k))
            found += findDeepSkyNear(px, py, fileType, child, ids + found, max - found);
    return found;
}
