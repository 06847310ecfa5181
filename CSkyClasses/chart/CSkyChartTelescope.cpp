// The telescope on the chart: the reticle with its field indicators, direction letters and finder
// circles, the circle and the arrow of the GoTo target, the chevron trail of the phone dock, and
// the chart's names for the slews and the satellite tracking, which the telescope controller
// carries out; centring or locking the chart on the telescope and picking a highlighted object in
// its field. The telescope is borrowed.
#include "ChartLayers.h"
#include "CSkyChart.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "AngleFormats.h"
#include "CSkyDatabase.h"
#include "CSkyObject.h"
#include "CTelescope.h"
#include "EngineStrings.h"
#include "ResolvedSkyObject.h"
#include "SkyConstants.h"
#include "SkyMath.h"

namespace {

constexpr int kFirstHorizonMount = 3;
constexpr int kReticleFields = 10;
// The smallest crosshair without fields, in points of the screen (times its scale): large enough
// to find on a wide field.
constexpr double kReticleMinimumPoints = 40;
constexpr double kFinderRadii[3] = {(0.25 * kDegToRad), kDegToRad, (2.0 * kDegToRad)};
constexpr double kFinderOuterRadius = 2.0 * kDegToRad;
constexpr double kCircleStep = 5.0 * kDegToRad;  // 5 degrees
constexpr int kEdgeSteps = 8;

bool Finite(const Vector3& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

Vector3 UnitVector(double lon, double lat)
{
    Vector3 v;
    SphericalToCartesian(&v, lon, lat, 1.0);
    return v;
}

// A point of a field frame: a along the frame's first axis, b along its second, both angles from
// the frame's centre direction (its x axis), placed on the tangent plane and made a unit vector.
Vector3 FramePoint(const Matrix3* frame, double a, double b)
{
    Vector3 v = {1.0, std::tan(a), std::tan(b)};
    VectorNormalize(&v);
    MatrixTransform(frame, &v);
    return v;
}

// p turned by angle about the unit axis (right-handed).
Vector3 RotateAbout(const Vector3& axis, const Vector3& p, double angle)
{
    const double c = std::cos(angle), s = std::sin(angle);
    Vector3 cross;
    VectorCross(&axis, &p, &cross);
    const double dot = VectorDot(&axis, &p);
    return {p.x * c + cross.x * s + axis.x * dot * (1 - c), p.y * c + cross.y * s + axis.y * dot * (1 - c),
            p.z * c + cross.z * s + axis.z * dot * (1 - c)};
}

}  // namespace

// ---- What the frame asks of the telescope

bool CSkyChart::telescopeIsOpen() const { return telescope_.isOpen(); }
bool CSkyChart::telescopeIsSlewing() const { return telescope_.isSlewing(); }
int CSkyChart::telescopeProtocol() const { return telescope_.protocol(); }

// ---- Satellite tracking, by the telescope controller with this chart's sky

void CSkyChart::updateTelescopeSatelliteTracking() { telescope_.updateSatelliteTracking(*this); }

// ---- Centre, lock and pick

int CSkyChart::centerOnTelescope()
{
    if (!telescope_.readPosition()) return 0;
    double lon, lat;
    convertLonLat(kCoordFundamental, getDisplayCoordSystem(), &lon, &lat, telescopeRA(), telescopeDec());
    setDisplayCenterLonLatRot(lon, lat, getDisplayRotation());
    return 1;
}

void CSkyChart::setTelescopeLocked(bool locked)
{
    telescope_.setLocked(locked);
    if (locked) selection_.locked = 0;
}

bool CSkyChart::selectHighlightedObjectInTelescopeField()
{
    if (!telescopeIsOpen() || highlights_.objects.empty()) return false;
    double ra, dec;
    telescope()->getLastRaDec(&ra, &dec);
    const Vector3 aim = UnitVector(ra, dec);
    const double halfWidth = telescope()->telescopeFields[0].width / 2.0;
    for (int i = 0; i < highlightedCount(); i++) {
        SkyObjectID id;
        getHighlightedObjectID(&id, i);
        double separation;
        {
            ResolvedSkyObject held(database_, &id);
            CSkyObject* object = held.get();
            if (!object) continue;
            Vector3 v;
            object->getPosition(&v.x);
            if (!Finite(v)) {
                computeObject(object);
                object->getPosition(&v.x);
            }
            separation = AngularSeparation(&v, &aim);
        }
        if (separation < halfWidth && !SkyObjectIDsEqual(&id, &selection_.id)) {
            setSelectedObject(&id);
            return true;
        }
    }
    return false;
}

// ---- The reticle

float CSkyChart::telescopeReticleAlpha() const
{
    if (telescopeProtocol() != TelescopeController::kSmartTelescope) return 1.0f;
    const double width = telescope()->telescopeFields[0].width;
    if (!(width > 0)) return 1.0f;
    const double t = std::clamp((getDisplayFOV() / width - 1.0) / 3.0, 0.0, 1.0);
    return float(0.2 + 0.8 * t);
}

void CSkyChart::telescopeFieldFrame(int field, Matrix3* frame)
{
    const TelescopeField& f = telescope()->telescopeFields[field];
    bool north = f.rotationCoords == 1;
    if (f.rotationCoords == 0) {
        // Automatic: an equatorial mount (or the smart telescope()) turns its camera with the
        // sky; otherwise the field follows the chart's own up direction.
        if (telescopeIsOpen() && (telescopeProtocol() == TelescopeController::kSmartTelescope ||
                                  telescope()->mountType < kFirstHorizonMount))
            north = true;
        else
            north = getDisplayCoordSystem() == kCoordEquatorial;
    }
    if (north) {
        RotationMatrix(frame, 3, 0, f.rotationAngle, 1, telescopeDec(), 2, telescopeRA());
        return;
    }
    double azimuth, altitude;
    telescope()->j2000ToHorizon(telescopeRA(), telescopeDec(), &azimuth, &altitude);
    RotationMatrix(frame, 5, 0, f.rotationAngle, 1, altitude, 2, -azimuth, 1, kHalfPi - telescope()->latitude, 2,
                   telescope()->siderealTime - kPi);
    // The zenith frame is built on the equator of date; the chart draws in J2000.
    MatrixPreMultiplyTransposed(&telescope()->precessionMatrix, frame);
}

void CSkyChart::drawFOVCircle(const char* name, bool dashed, int labelAlignment, double ra, double dec, double radius)
{
    const Vector3 centre = UnitVector(ra, dec);
    const Vector3 start = UnitVector(ra, dec > 0 ? dec - radius : dec + radius);
    if (!dashed) {
        moveTo(&start);
        for (int i = 1; i <= 72; i++) {
            const Vector3 p = RotateAbout(centre, start, i * kCircleStep);
            lineTo(&p);
        }
        strokePath();
    } else {
        // Four arcs of 80 degrees with gaps of 10 degrees.
        for (int dash = 0; dash < 4; dash++) {
            const int first = dash * 18;
            Vector3 p = RotateAbout(centre, start, first * kCircleStep);
            moveTo(&p);
            for (int i = 1; i <= 16; i++) {
                p = RotateAbout(centre, start, (first + i) * kCircleStep);
                lineTo(&p);
            }
            strokePath();
        }
    }
    if (!name || !name[0]) return;
    float x, y;
    if (!project(&centre, &x, &y)) return;
    const float R = float(screenRadius(&centre, radius));
    const float s = style_.referenceLabelFontSize;
    const float lx = x + R / float(M_SQRT2) + s / 4, ly = y - R / float(M_SQRT2) - s / 4;
    if (isOnScreen(lx, ly)) drawLabel(name, 1, false, lx, labelAlignment == 0 ? ly + painter_.labels.fontSize / 2 : ly);
}

void CSkyChart::drawFieldRectangle(const Matrix3* frame, const char* name, double w, double h, double c, double d)
{
    const double corners[5][2] = {{c + w / 2, h / 2 - d},
                                  {c + w / 2, -d - h / 2},
                                  {c - w / 2, -d - h / 2},
                                  {c - w / 2, h / 2 - d},
                                  {c + w / 2, h / 2 - d}};
    const Vector3 first = FramePoint(frame, corners[0][0], corners[0][1]);
    moveTo(&first);
    // Each side in a few steps so that wide fields keep their shape under any projection.
    for (int side = 0; side < 4; side++)
        for (int k = 1; k <= kEdgeSteps; k++) {
            const double t = double(k) / kEdgeSteps;
            const Vector3 p = FramePoint(frame, corners[side][0] + t * (corners[side + 1][0] - corners[side][0]),
                                         corners[side][1] + t * (corners[side + 1][1] - corners[side][1]));
            lineTo(&p);
        }
    strokePath();
    if (!name || !name[0]) return;
    const Vector3 centre = FramePoint(frame, c, -d);
    float x, y;
    if (!project(&centre, &x, &y)) return;
    const float ly = y - float(screenRadius(&centre, h / 2)) - style_.referenceLabelFontSize;
    if (isOnScreen(x, ly)) drawLabel(name, 0, false, x, ly);
}

// Strokes one polyline of frame points given as (first axis, second axis) pairs.
static void StrokeFrameLine(CSkyChart* chart, const Matrix3* frame, const double (*points)[2], int count)
{
    for (int i = 0; i < count; i++) {
        const Vector3 p = FramePoint(frame, points[i][0], points[i][1]);
        if (i == 0)
            chart->moveTo(&p);
        else
            chart->lineTo(&p);
    }
    chart->strokePath();
}

void CSkyChart::drawCameraFieldMarks(const Matrix3* frame, double w, double h, double c, double d)
{
    const double cy = -d, ax = w / 8, ay = h / 8;
    // Corner brackets at a quarter of the field, their arms pointing toward the centre.
    for (int sx = -1; sx <= 1; sx += 2)
        for (int sy = -1; sy <= 1; sy += 2) {
            const double x = c + sx * w / 4, y = cy + sy * h / 4;
            const double bracket[3][2] = {{x - sx * ax, y}, {x, y}, {x, y - sy * ay}};
            StrokeFrameLine(this, frame, bracket, 3);
        }
    // The small centre rectangle, w/8 by h/8.
    const double box[5][2] = {{c + ax / 2, cy + ay / 2},
                              {c + ax / 2, cy - ay / 2},
                              {c - ax / 2, cy - ay / 2},
                              {c - ax / 2, cy + ay / 2},
                              {c + ax / 2, cy + ay / 2}};
    StrokeFrameLine(this, frame, box, 5);
    // Crosshair ticks from the rectangle outward.
    const double ticks[4][2][2] = {{{c + ax / 2, cy}, {c + 0.8 * w / 2, cy}},
                                   {{c - ax / 2, cy}, {c - 0.8 * w / 2, cy}},
                                   {{c, cy + ay / 2}, {c, cy + 0.4 * h / 2}},
                                   {{c, cy - ay / 2}, {c, cy - 0.4 * h / 2}}};
    for (const auto& tick : ticks) StrokeFrameLine(this, frame, tick, 2);
}

void CSkyChart::drawFieldCornerBrackets(const Matrix3* frame, double size)
{
    const double e = size / 2, arm = e / 2;
    for (int sx = -1; sx <= 1; sx += 2)
        for (int sy = -1; sy <= 1; sy += 2) {
            const double x = sx * e, y = sy * e;
            const double bracket[3][2] = {{x - sx * arm, y}, {x, y}, {x, y - sy * arm}};
            StrokeFrameLine(this, frame, bracket, 3);
        }
}

void CSkyChart::drawTelescopeCrosshairs(const Matrix3* frame, double across, double along)
{
    const TelescopeField* fields = telescope()->telescopeFields;
    if (telescopeProtocol() == TelescopeController::kPhoneDock) {
        // Ticks between the edges of fields 0 and 2 on each side of the centre.
        const double inner = fields[0].width / 2, outer = fields[2].width / 2;
        const double ticks[4][2][2] = {
            {{inner, 0}, {outer, 0}}, {{-inner, 0}, {-outer, 0}}, {{0, inner}, {0, outer}}, {{0, -inner}, {0, -outer}}};
        for (const auto& tick : ticks) StrokeFrameLine(this, frame, tick, 2);
    } else if (telescopeProtocol() == TelescopeController::kSmartTelescope) {
        drawCameraFieldMarks(frame, fields[0].width, fields[0].height, fields[0].offsetX, fields[0].offsetY);
    } else {
        const double first[2][2] = {{across / 2, 0}, {-across / 2, 0}};
        const double second[2][2] = {{0, along / 2}, {0, -along / 2}};
        StrokeFrameLine(this, frame, first, 2);
        StrokeFrameLine(this, frame, second, 2);
    }
}

void CSkyChart::drawTelescopeCardinalLetters(double radius)
{
    CompassNames& compass = layers_->telescope.compass;
    const float s = style_.referenceLabelFontSize;
    setLabelFont("Arial", s);
    if (compass.language != GetEngineLanguage()) {
        // North, south, east, west; looked up once per language so that frames allocate nothing.
        const double angles[4] = {0, kPi, kHalfPi, (1.5 * kPi)};
        for (int i = 0; i < 4; i++) {
            char* name = CompassPointName(true, angles[i]);
            SafeStrCopy(compass.names[i], name ? name : "", sizeof compass.names[i]);
            free(name);
        }
        compass.language = GetEngineLanguage();
    }
    Matrix3 frame;
    RotationMatrix(&frame, 2, 1, telescopeDec(), 2, telescopeRA());
    const double r = radius + screenDistanceToAngle(s * painter_.scale);
    // Each letter at the direction it names: north and south along the frame's second axis,
    // east and west along its first.
    const double places[4][2] = {{0, r}, {0, -r}, {r, 0}, {-r, 0}};
    const float drop = s * painter_.scale / 2;
    for (int i = 0; i < 4; i++) {
        const Vector3 v = FramePoint(&frame, places[i][0], places[i][1]);
        float x, y;
        if (project(&v, &x, &y) && isOnScreen(x, y + drop)) drawLabel(compass.names[i], 0, false, x, y + drop);
    }
}

void CSkyChart::drawTelradCircles()
{
    const float red[3] = {1, 0, 0}, pink[3] = {1, 0.5f, 0.5f};
    float color[3];
    styleColor(painter_.colorStyle == ChartColorStyle::kFullColor ? red : pink, color);
    setColor(color[0], color[1], color[2], 1);
    const Vector3 centre = UnitVector(telescopeRA(), telescopeDec());
    float x, y;
    if (!project(&centre, &x, &y)) return;
    for (double radius : kFinderRadii)
        if (isOnScreenWithMargin(x, y, screenRadius(&centre, radius)))
            drawFOVCircle("", true, 0, telescopeRA(), telescopeDec(), radius);
}

void CSkyChart::drawTelescopeMarker()
{
    if (!telescope() || (telescopeRA() == 0 && telescopeDec() == 0)) return;
    const Vector3 aim = UnitVector(telescopeRA(), telescopeDec());
    float px, py;
    if (!project(&aim, &px, &py)) return;
    const float alpha = telescopeReticleAlpha();
    // The theme's line width: doubled where the chart draws thick lines.
    setLineWidth((painter_.scale == 2 ? 1.0f : 1.5f) * (thickLines() ? 2.0f : 1.0f));
    const bool dock = telescopeProtocol() == TelescopeController::kPhoneDock;
    double across = 0, along = 0;
    bool drawn = false;
    Matrix3 frame;
    MatrixIdentity(&frame);
    for (int i = 0; i < kReticleFields; i++) {
        const TelescopeField& f = telescope()->telescopeFields[i];
        if (!(f.width > 0)) continue;
        const float own[3] = {f.red, f.green, f.blue};
        const bool hasOwn = f.red != 0 || f.green != 0 || f.blue != 0;
        float color[3];
        styleColor(hasOwn ? own : style_.telescopeColor, color);
        setColor(color[0], color[1], color[2], alpha);
        telescopeFieldFrame(i, &frame);
        if (f.height > 0)
            drawFieldRectangle(&frame, f.label, f.width, f.height, f.offsetX, f.offsetY);
        else
            drawFOVCircle(f.label, dock && !telescope()->drawCrosshairs, 0, telescopeRA(), telescopeDec(),
                          f.width / 2.0);
        across = std::max(across, double(f.width));
        along = std::max(along, double(f.height > 0 ? f.height : f.width));
        drawn = true;
    }
    // The crosshairs, brackets and letters use the last field's frame, or with no field the
    // frame of field 0 (the automatic choice).
    if (!drawn) telescopeFieldFrame(0, &frame);
    float color[3];
    styleColor(style_.telescopeColor, color);
    setColor(color[0], color[1], color[2], alpha);
    if (telescope()->drawCrosshairs) {
        if (!drawn)
            across = along = std::max(screenDistanceToAngle(kReticleMinimumPoints * painter_.scale), kDegToRad9);
        drawTelescopeCrosshairs(&frame, across, along);
    }
    if (telescope()->markerExtra) drawFieldCornerBrackets(&frame, std::max(across, along));
    if (telescope()->drawCardinalDirections && drawn) {
        double r = std::max(across, along) / 2;
        if (screen_.scopeDrawTelrad && r <= kFinderOuterRadius) r = kFinderOuterRadius;
        if (r > 0) drawTelescopeCardinalLetters(r);
    }
    if (screen_.scopeDrawTelrad) drawTelradCircles();
}

// ---- The GoTo target and the guide arrows

void CSkyChart::drawTelescopeTargetCircle()
{
    if (!telescope() || !(telescope()->targetField.width > 0)) return;
    if (telescope()->targetRA == 0 && telescope()->targetDec == 0) return;
    setColor(1, 0, 0, 1);
    setLineWidth(painter_.scale == 2 ? 1.0f : 1.5f);
    drawFOVCircle(telescope()->targetField.label, false, 0, telescope()->targetRA, telescope()->targetDec,
                  telescope()->targetField.width / 2.0);
}

void CSkyChart::drawTelescopeTargetArrow()
{
    if (!telescope()) return;
    const Vector3 target = UnitVector(telescope()->targetRA, telescope()->targetDec);
    drawPointingArrow(&target, telescope()->targetField.width);
}

void CSkyChart::drawScopeGuideArrow(CSkyObject* object)
{
    if (!object || !telescope()) return;
    Vector3 v;
    object->getPosition(&v.x);
    drawPointingArrow(&v, telescope()->telescopeFields[2].width);
}

void CSkyChart::drawPointingArrow(const Vector3* target, double fieldWidth)
{
    const float cx = getViewportCenterX(), cy = getViewportCenterY();
    float tx, ty;
    double delta = INFINITY;
    if (project(target, &tx, &ty)) delta = std::hypot(double(tx) - cx, double(ty) - cy);
    const double size = screen_.symbolSize;
    const double d0 = std::max(angleToScreenDistance(fieldWidth / 2) + size, 2 * size);
    if (!std::isfinite(delta) || delta < d0) return;
    const double theta = Atan2Positive(double(ty) - cy, double(tx) - cx);
    const float white[3] = {1, 1, 1}, orange[3] = {1, 0.5137255f, 0};
    float color[3];
    styleColor(telescopeProtocol() == TelescopeController::kPhoneDock ? orange : white, color);
    setColor(color[0], color[1], color[2], 0.9f);
    const double end = delta - size;
    if (d0 >= end) return;
    const double span = end - d0;
    const double ux = std::cos(theta), uy = std::sin(theta);
    for (double f = d0; f < end;) {
        const double u = (end - f) * 2 * size / span, width = (end - f) * 4 / span + 1;
        if (std::isnan(u) || std::isnan(width)) break;
        setLineWidth(float(width));
        const double px = cx + f * ux, py = cy + f * uy;
        // Two arms leave the tip backwards at 120 degrees either side of the direction; each
        // starts a little past the tip so that the thick strokes meet.
        for (int side = -1; side <= 1; side += 2) {
            const double a = theta + side * 2 * kPi / 3;
            const double ax = std::cos(a), ay = std::sin(a), past = width / 1.73;
            moveToXY(float(px - past * ax), float(py - past * ay));
            lineToXY(float(px + u * ax), float(py + u * ay));
            strokePath();
        }
        f += (size + u) / 2;
    }
}
