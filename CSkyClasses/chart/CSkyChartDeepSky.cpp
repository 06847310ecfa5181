// The deep-sky pass: clusters, nebulae and galaxies drawn as outline symbols by type, sized and
// turned from their catalogue dimensions (or as their contours once those are large enough on
// screen), labelled down to a label limit, and filtered by type, magnitude and field of view.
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

constexpr double kArcsecond = kPiFull / (180.0 * 3600.0);
constexpr double kNarrowField = 15.0 * kDegToRad;  // 15 degrees
constexpr double kWideField = 45.0 * kDegToRadFull;  // 45 degrees
constexpr uint16_t kNoPositionAngle = 65535;

bool FinitePosition(CSkyObject* object)
{
    double p[3];
    object->getPosition(p);
    return std::isfinite(p[0]) && std::isfinite(p[1]) && std::isfinite(p[2]);
}

}  // namespace

void CSkyChart::deepSkyColor(float* rgb) const
{
    ScaleColorClamped(rgb, document_.deepSkyNameRGB, document_.deepSkyIntensity);
    styleColor(rgb, rgb);
}

bool CSkyChart::isDeepSkyHidden(CSkyObject* object)
{
    CDeepSkyObject* dso = AsDeepSkyObject(object);
    if (!dso) return true;
    const int type = CSkyObject::getType(object);
    if (type == kTypeDarkNebula) {
        if (!document_.showDarkNebulae) return true;
    } else {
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
    if (!document_.showMessierOnly && (getDisplayFOV() < kNarrowField || document_.showDeepSkyAtWideFOV))
        return clusterHidden;
    // Messier-only, or a wide field: only the well-known objects.
    const char* names[1];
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
    if (!project(&v, x, y)) return false;
    double angle = dso->getMajorSize() * kArcsecond / 2;
    if (isObserverFarAway()) {
        const double size = angle * 2 * dso->getStarDistance();  // linear size, parsecs
        const double d = object->getDistance();
        if (std::isfinite(size)) angle = std::asin(std::min(1.0, size / 2 / d));
        if (std::isinf(angle)) return false;
    }
    float r = angleToScreenDistance(angle);
    const int type = CSkyObject::getType(object);
    if (type >= 11 && type <= 19) r = std::max(r, 5 * painter_.scale);
    *radius = r;
    return isOnScreenWithMargin(*x, *y, r);
}

bool CSkyChart::deepSkyUsesContours(CSkyObject* object, float radius)
{
    CDeepSkyObject* dso = AsDeepSkyObject(object);
    return dso && 5 * painter_.scale < radius && dso->getContourCount() > 0 && !isObserverFarAway();
}

float CSkyChart::deepSkyMinorRadius(CSkyObject* object)
{
    CDeepSkyObject* dso = AsDeepSkyObject(object);
    double angle = dso->getMinorSize() * kArcsecond / 2;
    const double catalogue = dso->getStarDistance();
    if (isObserverFarAway() && std::isfinite(catalogue)) angle *= catalogue / object->getDistance();
    return std::max(angleToScreenDistance(angle), 2.5f * painter_.scale);
}

float CSkyChart::deepSkyRotation(CSkyObject* object)
{
    CDeepSkyObject* dso = AsDeepSkyObject(object);
    double p[3];
    object->getPosition(p);
    const Vector3 v = {p[0], p[1], p[2]};
    const uint16_t pa = dso->getSizeAngle();
    const double positionAngle = pa == kNoPositionAngle ? 0.0 : pa * kPiFull / 1800.0;
    return float(screenNorthAngle(&v) - positionAngle);
}

void CSkyChart::drawDeepSkySymbol(CSkyObject* object, float x, float y, float r)
{
    CDeepSkyObject* dso = AsDeepSkyObject(object);
    if (!dso || std::isinf(r)) return;
    if (deepSkyUsesContours(object, r)) {
        for (int c = 0; c < dso->getContourCount(); c++) {
            CDeepSkyContour* contour = dso->getContour(c);
            if (!contour) continue;
            strokeClosedOutline(contour->getPointCount(), [contour](int i, double* p) {
                contour->getPoint(i, p);
                return true;
            });
        }
        return;
    }
    switch (CSkyObject::getType(object)) {
    case 11:
        // A cluster that covers the whole view is not outlined.
        if (x - r <= getViewportLeft() && y - r <= getViewportTop() &&
            x + r >= getViewportLeft() + getViewportWidth() && y + r >= getViewportTop() + getViewportHeight())
            return;
        drawCircle(false, x, y, r, std::max(2 * painter_.scale, float(r * 2 * kPiFull / 360)));
        break;
    case 12:
        drawCircle(false, x, y, r, 0);
        drawPlus(x, y, r);
        break;
    case 13: drawSquare(x, y, r); break;
    case 14: drawDiamond(x, y, r); break;
    case 15:
        drawCircle(false, x, y, r, 0);
        drawReticle(x, y, r, 2 * r);
        break;
    case 16:
    case 17:
    case 18:
    case 19: drawRotatedEllipse(false, x, y, r, deepSkyMinorRadius(object), deepSkyRotation(object)); break;
    case 20:
        buildStarTexture();
        beginStarSprites();
        drawStarSpriteBV(object->getMagnitude(), x, y, dso->getColorIndex());
        flushStarSprites();
        break;
    case 25: drawCircle(false, x, y, r, 0); break;
    default: break;
    }
}

void CSkyChart::drawDeepSkyLabel(CSkyObject* object, bool selected, float x, float y, float r)
{
    char text[256] = "";
    getObjectLabel(object, text, sizeof text, 1);
    if (!text[0]) return;
    if (!selected) {
        drawLabelAround(text, 1, 1, x, y, screen_.symbolSize * 0.5f + r);
        return;
    }
    // The marker sets its own colours and fonts: the pass's are put back for the others.
    float color[4];
    memcpy(color, currentColor(), sizeof color);
    drawSelectedObjectMarker(object, text, x, y, r);
    setColor(color[0], color[1], color[2], color[3]);
    setLabelFont("Arial", style_.deepSkyNameFontSize);
}

void CSkyChart::drawDeepSkyObjects()
{
    placeDeepSkyObjects();
    drawPlacedDeepSkyObjects();
}

void CSkyChart::placeDeepSkyObjects()
{
    DeepSkyState& deepSky = layers_->deepSky.state;
    deepSky.placed.clear();
    deepSky.catalogues = false;
    CSkyDatabase* db = database();
    if (!db) return;
    deepSky.labelMagLimit =
        MagLimitForFOV(document_.deepSkyMagLimitBase, getDisplayFOV(), document_.deepSkyNameDensity);
    if (db->isDeepSkyObjectID(&selection_.id) && AsDeepSkyObject(selection_.object)) {
        computeStar(selection_.object);
        PlacedDeepSkyObject placed = {selection_.object, 0, 0, 0, true, true};
        if (deepSkyScreenGeometry(selection_.object, &placed.x, &placed.y, &placed.radius))
            deepSky.placed.push_back(placed);
    }
    const bool tooWide = !document_.showDeepSkyAtWideFOV && getDisplayFOV() >= kWideField;
    if (!tooWide && document_.showDeepSkyObjects && !(layers_->sky.state.daylight > 0.5f)) {
        deepSky.catalogues = true;
        for (int fileType : {kDeepSkyFile, kGalaxyExtensionFile, kUserObjectFile}) {
            CSkyDataFile* file = db->getDataFile(fileType);
            if (file && file->root()) placeDeepSkyRegion(fileType, file->root());
        }
    }
}

void CSkyChart::drawPlacedDeepSkyObjects()
{
    if (!database()) return;
    float color[3];
    deepSkyColor(color);
    setColor(color[0], color[1], color[2], 1);
    setLineWidth(painter_.scale == 2 ? 1.0f : 1.5f);
    painter_.pen.thickLines = true;
    setLabelFont("Arial", style_.deepSkyNameFontSize);
    // The selection comes first; the catalogue objects start in the colour of the symbols,
    // whatever the selection's label left behind.
    bool catalogueColour = !layers_->deepSky.state.catalogues;
    for (const PlacedDeepSkyObject& placed : layers_->deepSky.state.placed) {
        if (!placed.selected && !catalogueColour) {
            catalogueColour = true;
            setColor(color[0], color[1], color[2], 1);
        }
        drawDeepSkySymbol(placed.object, placed.x, placed.y, placed.radius);
        if (placed.labelled) drawDeepSkyLabel(placed.object, placed.selected, placed.x, placed.y, placed.radius);
    }
    if (!catalogueColour) setColor(color[0], color[1], color[2], 1);
    painter_.pen.thickLines = false;
}

void CSkyChart::placeDeepSkyRegion(int fileType, CSkyDataRegion* region)
{
    if (isRegionHidden(fileType, region)) return;
    CSkyDataFile* file = database()->getDataFile(fileType);
    if (!region->isLoaded() && file->loadRegion(region) < 0) return;
    const bool farAway = isObserverFarAway();
    for (uint32_t i = 0; i < region->objectCount(); i++) {
        CSkyObject* object = region->object(i);
        CDeepSkyObject* dso = AsDeepSkyObject(object);
        if (!dso) continue;
        if (farAway && !std::isfinite(dso->getStarDistance())) continue;
        if (frame_.skyChanged || !FinitePosition(object)) computeStar(object);
        if (isDeepSkyHidden(object)) continue;
        PlacedDeepSkyObject placed = {object, 0, 0, 0, false, false};
        if (!deepSkyScreenGeometry(object, &placed.x, &placed.y, &placed.radius)) continue;
        if (selection_.id.file == fileType && selection_.id.region == region->identifier() && selection_.id.index == i)
            continue;
        // A highlighted object is labelled by the highlight pass while highlights carry labels.
        const bool labelledByHighlight =
            document_.showHighlightedObjectLabels == 1 && isHighlighted(fileType, int(region->identifier()), int(i));
        placed.labelled = document_.showDeepSkyNames &&
                          object->getMagnitude() <= layers_->deepSky.state.labelMagLimit && !labelledByHighlight;
        layers_->deepSky.state.placed.push_back(placed);
    }
    for (int k = 0; k < 8; k++)
        if (CSkyDataRegion* child = region->child(k)) placeDeepSkyRegion(fileType, child);
}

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
            for (int i = 0; i <= n && n > 2; i++) {
                double p[3];
                contour->getPoint(i % n, p);
                const Vector3 v = {p[0], p[1], p[2]};
                float bx, by;
                project(&v, &bx, &by);
                if (i > 0 && ((ay > py) != (by > py)) && px < ax + (py - ay) * (bx - ax) / (by - ay)) inside = !inside;
                ax = bx;
                ay = by;
            }
            if (inside) return true;
        }
        return false;
    }
    const float f = screen_.symbolSize + r;
    float dx = x - px, dy = y - py;
    const int type = CSkyObject::getType(object);
    switch (type) {
    case 10: return false;
    case 13: return std::fabs(dx) <= f && std::fabs(dy) <= f;
    case 14: return std::fabs(dx) + std::fabs(dy) <= f;
    default: break;
    }
    if (IsGalaxyType(type)) {
        if (getScaleX() < 0) dx = -dx;
        if (getScaleY() < 0) dy = -dy;
        const double turn = -deepSkyRotation(object);
        const double u = dx * std::cos(turn) - dy * std::sin(turn);
        const double v = dx * std::sin(turn) + dy * std::cos(turn);
        const double k = f / (deepSkyMinorRadius(object) + screen_.symbolSize);
        return k * k * u * u + v * v <= double(f) * f;
    }
    return dx * dx + dy * dy <= f * f;
}

int CSkyChart::findDeepSkyNear(float px, float py, int fileType, CSkyDataRegion* region, SkyObjectID* ids, int max)
{
    CSkyDatabase* db = database();
    CSkyDataFile* file = db ? db->getDataFile(fileType) : nullptr;
    if (!file || !file->root() || !ids || max <= 0) return 0;
    if (!document_.showDeepSkyAtWideFOV && getDisplayFOV() >= kWideField) return 0;
    if (!document_.showDeepSkyObjects && !document_.showDeepSkyImages) return 0;
    if (!region) region = file->root();
    if (isRegionHidden(fileType, region)) return 0;
    if (!region->isLoaded() && file->loadRegion(region) < 0) return 0;
    int found = 0;
    const bool farAway = isObserverFarAway();
    for (uint32_t i = 0; i < region->objectCount() && found < max; i++) {
        CSkyObject* object = region->object(i);
        CDeepSkyObject* dso = AsDeepSkyObject(object);
        if (!dso || (farAway && !std::isfinite(dso->getStarDistance()))) continue;
        if (frame_.skyChanged || !FinitePosition(object)) computeStar(object);
        float x, y, r;
        if (isDeepSkyHidden(object) || !deepSkyScreenGeometry(object, &x, &y, &r)) continue;
        if (!isPointOnDeepSky(px, py, object, x, y, r) || !db->objectMatchesCriteria(object)) continue;
        db->makeSkyObjectID(&ids[found++], uint16_t(fileType), region->identifier(), uint16_t(i), object);
    }
    for (int k = 0; k < 8 && found < max; k++)
        if (CSkyDataRegion* child = region->child(k))
            found += findDeepSkyNear(px, py, fileType, child, ids + found, max - found);
    return found;
}
