// The selected object: the locks on it, centring on it, the tap hit test with its candidate
// order, whether a touch lies on the selected object, its marker and the pointer toward it.
#include "ChartLayers.h"
#include "CSkyChart.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>

#include "CConstellation.h"
#include "CDeepSkyObject.h"
#include "ChartDrawing.h"
#include "ChartSolarSystem.h"
#include "Context.h"
#include "CPlanet.h"
#include "CSkyDatabase.h"
#include "CSkyObject.h"
#include "MinorBodyIntegration.h"
#include "MinorBodyOrbits.h"
#include "Photometry.h"
#include "ResolvedSkyObject.h"
#include "SkyConstants.h"
#include "SkyObjects.h"

namespace {

constexpr float kDockOrange[3] = {1.0f, 0.5137255f, 0.0f};
// Within 0.1 degree of a pole of the display system.
constexpr double kNearPole = 1.5690509975425062;
// Constellations are offered to a tap only at fields wider than 10 degrees.
constexpr double kConstellationField = 10.0 * kDegToRad;
// A near-parabolic sungrazer (e >= 0.9 with q <= 0.1 AU) keeps to two-body motion when selected.
constexpr double kSungrazerEccentricity = 0.9, kSungrazerPerihelion = 0.1;
// Kilometres per AU as the selection test measures body sizes, and the size of a body without one.
constexpr double kSelectionKmPerAU = 299195740.0;
constexpr double kUnknownBodyRadiusAU = 3.3422935767735195e-8;
constexpr double kArcsecPerHalfRadian = 2.0 * kRadToArcsec;

Vector3 DirectionOf(CSkyObject* object)
{
    Vector3 v;
    object->getPosition(&v.x);
    return v;
}

// The selected asteroid is the one body whose integrated table is kept: the other bodies' tables
// are dropped. A sungrazer stays on two-body motion and touches no table. True when the selected
// asteroid wants its own integrated table and has none yet.
bool DropOtherAsteroidTables(CSkyDatabase* database, CSkyObject* selected)
{
    if (CSkyObject::getType(selected) != kTypeAsteroid) return false;
    CPlanet* asteroid = AsPlanet(selected);
    const double e = asteroid->getEccentricity(), q = asteroid->getPerihelionDistance();
    if (!(e < kSungrazerEccentricity || q > kSungrazerPerihelion)) return false;
    ForEachSolarSystemBody(database, [asteroid](CPlanet* body, uint32_t) {
        if (body != asteroid && body->getTrajectoryCount() > 0) body->allocateTrajectory(0, 0.0, 0.0);
    });
    return asteroid->getTrajectoryCount() <= 0;
}

}  // namespace

void CSkyChart::forgetSelectedObject()
{
    // A frame's copy never keeps the object past its deletion, even while that frame draws.
    if (frameInputs_.selectedObject == selection_.object) frameInputs_.selectedObject = nullptr;
    if (!selection_.resident) delete selection_.object;
    selection_.object = nullptr;
    selection_.resident = 0;
    frameInputsStale_ = true;
}

void CSkyChart::setSelectedObject(const SkyObjectID* id)
{
    if (!id || IsSkyObjectIDEmpty(id)) return;
    const bool changed = !SkyObjectIDsEqual(id, &selection_.id);
    if (changed) {
        selection_.locked = 0;
        selection_.previousID = selection_.id;
        selection_.id = *id;
        layers_->selectedObjectPath.path.id = *id;
        layers_->selectedObjectPath.path.points.clear();
        if (CSkyObject::getType(selection_.object) == kTypeMeteorShower) freeMeteors();
    }
    forgetSelectedObject();
    bool resident = false;
    selection_.object = mechanics_.database_ ? mechanics_.database_->getSkyObject(&selection_.id, &resident) : nullptr;
    selection_.resident = resident;
    // Observers hear of a new selection once the chart holds its object.
    if (selection_.object) {
        // The selected asteroid moves on an integrated orbit (a year either side of its epoch,
        // hourly) when the planetary ephemeris covers those dates; otherwise on its elements.
        if (DropOtherAsteroidTables(mechanics_.database_, selection_.object))
            IntegrateMinorBody(&mechanics_, AsPlanet(selection_.object), 17521, kDaysPerHour);
        mechanics_.computeObject(selection_.object);
        if (document_.showSelectedObjectPath) frame_.skyChanged = true;
    }
    if (changed) noteChange(ChartRevision::kSelection);
}

void CSkyChart::setSelectedObjectLocked(bool locked)
{
    selection_.locked = locked;
    if (locked) telescopeLocked_ = false;
    if (SkyObjectIDsEqual(&selection_.id, &mechanics_.homeObjectID_)) selection_.homePlanetLocked = locked;
    noteChange(ChartRevision::kSelection);
}

void CSkyChart::setHomePlanetLocked(bool locked)
{
    const bool value = locked && mechanics_.homeObject_;
    selection_.homePlanetLocked = value;
    if (value) telescopeLocked_ = false;
    if (SkyObjectIDsEqual(&selection_.id, &mechanics_.homeObjectID_)) selection_.locked = value;
    frameInputsStale_ = true;
}

void CSkyChart::centerOnObject(const SkyObjectID* id)
{
    ResolvedSkyObject resolved(mechanics_.database_, id);
    MatrixIdentity(&viewOrientation_);
    CSkyObject* object = resolved.get();
    double lon, lat;
    if (!object || !(object->getDistance() > 0) ||
        !getObjectCoordinates(object, mechanics_.getDisplayCoordSystem(), &lon, &lat))
        return;
    if (isInOrbitMode() && std::fabs(lat) > kNearPole) {
        // Over a pole the view looks down at the home body from the side the user stands on.
        // The engine's twelve-decimal pi (SkyConstants.h), the inverse of the offset it stored.
        const double homeLon = NormalizeAngle2Pi(mechanics_.homeOffsetLon_ - kPi);
        mechanics_.setDisplayCenterLonLat(homeLon, -mechanics_.homeOffsetLat_);
        orientView(homeLon, -mechanics_.homeOffsetLat_);
    } else {
        mechanics_.setDisplayCenterLonLat(lon, lat);
        orientView(lon, lat);
    }
}

// ---- Tap candidates

int CSkyChart::solarSystemCandidatesAt(const float* point, SkyObjectID* ids, int capacity)
{
    return findSolarSystemObjectsAt(point, ids, capacity);
}
int CSkyChart::deepSkyCandidatesAt(const float* point, int fileCode, SkyObjectID* ids, int capacity)
{
    return findDeepSkyNear(point[0], point[1], fileCode, nullptr, ids, capacity);
}
int CSkyChart::starCandidatesAt(const float* point, int fileCode, SkyObjectID* ids, int capacity)
{
    return findStarsNear(point[0], point[1], fileCode, nullptr, ids, capacity);
}

// Stars under the finger are offered brightest first; equal magnitudes keep the walk's order.
void CSkyChart::sortStarCandidates(SkyObjectID* ids, int count)
{
    if (count < 2) return;
    float magnitudes[kTapCandidateCapacity];
    int order[kTapCandidateCapacity];
    SkyObjectID copy[kTapCandidateCapacity];
    count = std::min(count, kTapCandidateCapacity);
    for (int i = 0; i < count; i++) {
        ResolvedSkyObject resolved(mechanics_.database_, &ids[i]);
        magnitudes[i] = resolved.get() ? resolved.get()->getMagnitude() : INFINITY;
        order[i] = i;
        copy[i] = ids[i];
    }
    std::stable_sort(order, order + count, [&](int a, int b) { return magnitudes[a] < magnitudes[b]; });
    for (int i = 0; i < count; i++) ids[i] = copy[order[i]];
}
int CSkyChart::constellationCandidateAt(const float* point, SkyObjectID* ids, int capacity)
{
    return capacity > 0 ? findConstellationAt(point[0], point[1], ids) : 0;
}
bool CSkyChart::tapIsBelowHorizon(const Vector3* direction) { return isBelowHorizon(direction); }

double CSkyChart::highlightAngularRadius(CSkyObject* object)
{
    const int type = CSkyObject::getType(object);
    if (IsStarType(type)) {
        CStar* star = AsStar(object);
        const double parsecs = star->getStarDistance();
        if (!(parsecs < 10)) return 0;
        const double r = std::atan2(star->getRadius() * 0.0046547587876752524, parsecs * kRadToArcsec);
        return std::isfinite(r) && r <= kHalfPi ? r : 0;
    }
    if (IsDeepSkyType(type)) return AsDeepSkyObject(object)->getMajorSize() / kArcsecPerHalfRadian;
    if (IsSolarSystemType(type)) return AsPlanet(object)->getAngularRadius();
    return 0;
}

int CSkyChart::highlightedCandidatesAt(const float* point, SkyObjectID* ids, int capacity)
{
    if (layers_->highlighted.objects.empty() ||
        (document_.showHighlightedObjectCircles != 1 && document_.showHighlightedObjectLabels != 1))
        return 0;
    int found = 0;
    for (const HighlightRecord& record : layers_->highlighted.objects) {
        if (found >= capacity) break;
        ResolvedSkyObject resolved(mechanics_.database_, &record.id);
        CSkyObject* object = resolved.get();
        if (!object) continue;
        if (!IsFiniteVector(DirectionOf(object))) mechanics_.computeObject(object);
        const double r = highlightAngularRadius(object);
        const Vector3 direction = DirectionOf(object);
        const double R = r >= kHalfPi ? INFINITY : mechanics_.screenRadius(&direction, r);
        float x, y;
        if (!mechanics_.project(&direction, &x, &y) || !mechanics_.isOnScreenWithMargin(x, y, R)) continue;
        const double dx = point[0] - x, dy = point[1] - y, reach = screen_.symbolSize * 0.5 + R;
        if (dx * dx + dy * dy >= reach * reach || !mechanics_.database_->objectMatchesCriteria(object)) continue;
        mechanics_.database_->makeSkyObjectID(&ids[found++], record.id.file, record.id.region, record.id.index, object);
    }
    return found;
}

bool CSkyChart::tapIsInHRDiagram(const float* point) const
{
    return document_.showHRDiagram == 1 && isPointInHRDiagram(point[0], point[1]);
}

int CSkyChart::hrDiagramCandidatesAt(const float* point, SkyObjectID* ids, int capacity)
{
    int n = 0;
    for (int file : {kStarsFile, kTychoStarsFile, kUserObjectFile})
        if (n < capacity) n += findHRStarsNear(point[0], point[1], file, nullptr, ids + n, capacity - n);
    if (n < capacity) n += hitHRSun(point[0], point[1], ids + n);
    return n;
}

int CSkyChart::selectCandidatesAt(const float* point, SkyObjectID* ids, int capacity)
{
    if (!point || !ids || capacity <= 0) return 0;
    if (RectContainsPoint(point, layers_->graph.state.rect)) return 0;
    // The diagram covers the chart: a tap in it offers the stars plotted under the finger.
    if (tapIsInHRDiagram(point)) return hrDiagramCandidatesAt(point, ids, capacity);
    int n = highlightedCandidatesAt(point, ids, capacity);

    const ChartDocument& k = document_;
    if (k.showPlanets == 1 || k.showAsteroids == 1 || k.showComets == 1 || k.showSatellites == 1) {
        const int bodies = solarSystemCandidatesAt(point, ids + n, capacity - n);
        // A body under the finger hides the stars, deep-sky objects and figures behind it.
        if (bodies > 0) return n + bodies;
    }
    if ((k.showDeepSkyObjects == 1 || k.showDeepSkyImages == 1) && n < capacity) {
        for (int file : {kDeepSkyFile, kGalaxyExtensionFile, kUserObjectFile})
            if (n < capacity) n += deepSkyCandidatesAt(point, file, ids + n, capacity - n);
    }
    if (k.showStars == 1 && n < capacity) {
        const int first = n;
        for (int file : {kStarsFile, kTychoStarsFile, kUserObjectFile, kGAIAStarsFile, kGAIAExtensionFile})
            if (n < capacity) n += starCandidatesAt(point, file, ids + n, capacity - n);
        sortStarCandidates(ids + first, n - first);
    }
    if (k.selectConstellations == 1 && n < capacity && mechanics_.getDisplayFOV() > kConstellationField &&
        !isObserverFarAway())
        n += constellationCandidateAt(point, ids + n, capacity - n);
    return n;
}

int CSkyChart::selectObjectAt(const float* point, bool keepCurrent)
{
    SkyObjectID candidates[kTapCandidateCapacity];
    if (!point || RectContainsPoint(point, layers_->graph.state.rect)) return 0;
    // The ground hides what lies under it, but not the diagram drawn over it.
    Vector3 direction;
    if (!tapIsInHRDiagram(point) && mechanics_.screenToFundamental(&direction, point[0], point[1]) &&
        tapIsBelowHorizon(&direction))
        return 0;
    const int n = selectCandidatesAt(point, candidates, kTapCandidateCapacity);
    if (n <= 0) return 0;

    int current = -1;
    for (int i = 0; i < n && current < 0; i++)
        if (SkyObjectIDsEqual(&candidates[i], &selection_.id)) current = i;
    if (current < 0) {
        setSelectedObject(&candidates[0]);
    } else if (keepCurrent) {
        // The selection stays although other objects lie under the point.
    } else if (current == n - 1) {
        setSelectedObject(&candidates[0]);
    } else {
        // The next candidate that is not the selection again; the cycle stops at the end.
        for (int i = current + 1; i < n; i++) {
            if (!SkyObjectIDsEqual(&candidates[i], &selection_.id)) {
                setSelectedObject(&candidates[i]);
                break;
            }
        }
    }
    return 1;
}

int CSkyChart::selectObjectAtPoint(bool keepCurrent, float x, float y)
{
    const float point[2] = {x, y};
    return selectObjectAt(point, keepCurrent);
}

// ---- Whether a touch lies on the selected object

bool CSkyChart::selectedShapeContains(CSkyObject* object, const float* point, float x, float y, float radius)
{
    if (IsDeepSkyType(CSkyObject::getType(object))) return isPointOnDeepSky(point[0], point[1], object, x, y, radius);
    return std::hypot(point[0] - x, point[1] - y) < radius + screen_.symbolSize;
}

bool CSkyChart::selectedObjectScreenPosition(float* x, float* y) const
{
    if (!selection_.object || !std::isfinite(selection_.screenRadius) || selection_.screenRadius < 0) return false;
    *x = selection_.screenX;
    *y = selection_.screenY;
    return true;
}

bool CSkyChart::selectedObjectContains(const float* point)
{
    CSkyObject* object = selection_.object;
    if (!object || !point || RectContainsPoint(point, layers_->graph.state.rect)) return false;
    const int type = CSkyObject::getType(object);
    float x, y;
    double radius = 0;
    if (IsDeepSkyType(type) || IsStarType(type)) {
        mechanics_.computeStar(object);
        const Vector3 direction = DirectionOf(object);
        if (IsDeepSkyType(type)) {
            const double half = AsDeepSkyObject(object)->getMajorSize() / kArcsecPerHalfRadian;
            radius = std::max(mechanics_.screenRadius(&direction, half), 5.0);
        }
        if (!mechanics_.project(&direction, &x, &y)) return false;
    } else if (IsSolarSystemType(type)) {
        mechanics_.computeSolarSystemObject(object);
        const float diameter = AsPlanet(object)->getDiameter();
        const double au = std::isfinite(diameter) ? diameter / kSelectionKmPerAU : kUnknownBodyRadiusAU;
        const double angle = AngularRadius(au, object->getDistance());
        if (!(angle < kHalfPi)) return false;
        const Vector3 direction = DirectionOf(object);
        if (!mechanics_.project(&direction, &x, &y)) return false;
        radius = mechanics_.screenRadius(&direction, angle);
    } else if (type == kTypeConstellation) {
        return isPointInConstellation(point[0], point[1], AsConstellation(object));
    } else {
        return false;
    }
    return selectedShapeContains(object, point, x, y, float(radius));
}

bool CSkyChart::selectedObjectContainsPoint(float x, float y)
{
    const float point[2] = {x, y};
    return selectedObjectContains(point);
}

// ---- Marker and pointer

void CSkyChart::selectionColors(CSkyObject* object, float* label, float* marker)
{
    const int type = CSkyObject::getType(object);
    const float g = (document_.deepSkyIntensity + 1) / 2;
    const float grey[3] = {g, g, g};
    const bool dock = telescope_.device && telescopeProtocol() == ChartTelescope::kPhoneDock;
    if (dock) {
        memcpy(label, kDockOrange, sizeof kDockOrange);
    } else if (IsStarType(type)) {
        styleColor(document_.starNameRGB, label);
    } else if (type >= kTypePlanet && type <= kTypeFeature) {
        styleColor(document_.planetNameRGB, label);
    } else if (type == kTypeAsterism) {
        styleColor(style_.asterismFigureColor, label);
    } else if (type == kTypeConstellation) {
        styleColor(style_.constellationFigureColor, label);
    } else {
        styleColor(grey, label);
    }
    float base[3] = {1, 1, 1};
    if (dock)
        memcpy(base, kDockOrange, sizeof base);
    else if (IsDeepSkyType(type))
        memcpy(base, grey, sizeof base);
    else if (type == kTypeAsterism)
        SetColorRGB(base, 1, 0.5f, 0);
    else if (type == kTypeConstellation)
        SetColorRGB(base, 0.5f, 0.5f, 0.5f);
    styleColor(base, marker);
    if (painter_.pen.context && IsInverted(painter_.colorStyle)) SetColorRGB(marker, 0, 0, 0);
}

void CSkyChart::drawSelectedObjectMarker(CSkyObject* object, const char* text, float x, float y, float R)
{
    if (!object) return;
    const float s = screen_.symbolSize * 0.5f;
    float label[3], marker[3];
    selectionColors(object, label, marker);
    if (painter_.pen.context) {
        // The marker view repaints over the last GL frame: it takes the place that frame stored.
        x = selection_.screenX;
        y = selection_.screenY;
        R = selection_.screenRadius;
        setLineWidth(1.5f);
    } else {
        selection_.screenX = x;
        selection_.screenY = y;
        selection_.screenRadius = R;
        const int id = static_cast<int>(selection_.id.index);
        const bool labelledByHighlight = document_.showHighlightedObjectLabels == 1 &&
                                         isHighlighted(selection_.id.file, int(selection_.id.region), id);
        if (text && *text && !labelledByHighlight) {
            setColor(label[0], label[1], label[2], 1);
            setLabelFont("Arial-BoldMT", style_.starNameFontSize);
            painter_.labels.recordRect = true;
            drawLabelAround(text, 1, 3, x, y, s + R);
            painter_.labels.recordRect = false;
            setLabelFont("Arial", style_.starNameFontSize);
        }
        setLineWidth(painter_.scale == 2 ? 1.0f : 1.5f);
    }
    const int type = CSkyObject::getType(object);
    if (type == kTypePlanetaryNebula) R *= 2;
    setColor(marker[0], marker[1], marker[2], 1);
    if (!painter_.pen.context && !screen_.chartInMotion) return;
    if (type == kTypeAsterism) {
        drawAsterismFigure(int(selection_.id.index) - 89);
        return;
    }
    if (type == kTypeConstellation) {
        drawConstellationBoundary(AsConstellation(object));
        return;
    }
    drawReticle(x, y, s + R, 2 * s + R);
    strokePath();
    if (type == kTypeFeature && R > s) drawSurfaceFeatureOutline(object);
}
