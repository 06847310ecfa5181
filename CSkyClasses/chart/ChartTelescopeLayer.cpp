// The telescope layer: the telescope's reticle with its field indicators, direction letters and
// finder circles, the circle and the arrow of the GoTo target, and the chevron trail of the phone
// dock. The layer keeps the compass letters of the reticle, looked up once per engine language;
// the chart's telescope drawing members hand over to it.
#include "ChartLayers.h"
#include "ChartPainter.h"
#include "CSkyChart.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "AngleFormats.h"
#include "CSkyObject.h"
#include "CTelescope.h"
#include "EngineStrings.h"
#include "SkyConstants.h"
#include "SkyMath.h"

namespace {

// telescopeFieldFrame treats mount types below this value as equatorial, so types 0 to 2 turn the
// camera with the sky and 3 upward do not.
constexpr int kFirstHorizonMount = 3;
// drawTelescopeMarker reads this many entries of the device's telescopeFields, so the array must
// hold at least that many.
constexpr int kReticleFields = 10;
// The smallest crosshair without fields, in points of the screen (times its scale): large enough
// to find on a wide field.
constexpr double kReticleMinimumPoints = 40;
// Radii, not diameters: the circles measure half a degree, two degrees and four degrees across.
constexpr double kFinderRadii[3] = {(0.25 * kDegToRad), kDegToRad, (2.0 * kDegToRad)};
// Must stay equal to the largest entry of kFinderRadii, because drawTelescopeMarker uses it to
// push the compass letters outside the finder circles.
constexpr double kFinderOuterRadius = 2.0 * kDegToRad;
// drawFOVCircle counts on 72 of these steps making one full turn, so its step counts must change
// together with this angle.
constexpr double kCircleStep = 5.0 * kDegToRad;  // 5 degrees
// Straight segments per side of a field rectangle.
constexpr int kEdgeSteps = 8;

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
    // The tangents put the point on the plane x = 1, so a and b must stay below 90 degrees in
    // size. With a = b = 0 the result is the frame's centre direction.
    Vector3 v = {1.0, std::tan(a), std::tan(b)};
    VectorNormalize(&v);
    MatrixTransform(frame, &v);
    return v;
}

// p turned by angle about the unit axis (right-handed).
Vector3 RotateAbout(const Vector3& axis, const Vector3& p, double angle)
{
    // Rodrigues' rotation: p cos + (axis x p) sin + axis (axis . p)(1 - cos). It holds only for an
    // axis of length 1. For example, the x axis turned by 90 degrees about z has cos 0, sin 1 and
    // dot 0, which leaves the cross product, the y axis.
    const double c = std::cos(angle), s = std::sin(angle);
    Vector3 cross;
    VectorCross(&axis, &p, &cross);
    const double dot = VectorDot(&axis, &p);
    return {p.x * c + cross.x * s + axis.x * dot * (1 - c), p.y * c + cross.y * s + axis.y * dot * (1 - c),
            p.z * c + cross.z * s + axis.z * dot * (1 - c)};
}

}  // namespace

// Fills frame with the rotation from the field's own axes, x along the line of sight, to the
// chart's J2000 axes, by way of either celestial north or the local zenith. The device is used
// without a check, so callers must make sure there is one, as drawTelescopeMarker does.
void ChartLayers::Telescope::telescopeFieldFrame(const CSkyChart& chart, int field, Matrix3* frame)
{
    const TelescopeField& f = chart.telescopeState().device->telescopeFields[field];
    // A value of 1 asks for north up and 0 for the automatic choice below; any other value leaves
    // north false and takes the zenith branch.
    bool north = f.rotationCoords == 1;
    if (f.rotationCoords == 0) {
        // Automatic: an equatorial mount (or the smart telescope) turns its camera with the
        // sky; otherwise the field follows the chart's own up direction.
        if (chart.telescopeIsOpen() && (chart.telescopeProtocol() == ChartTelescope::kSmartTelescope ||
                                        chart.telescopeState().device->mountType < kFirstHorizonMount))
            north = true;
        else
            north = chart.mechanics_.getDisplayCoordSystem() == kCoordEquatorial;
    }
    // The field is rolled about its line of sight first, then raised to the declination, then
    // turned to the right ascension. The roll has to come first, while the line of sight still
    // lies on the x axis.
    if (north) {
        RotationMatrix(frame, 3, 0, f.rotationAngle, 1, chart.telescopeState().dec, 2, chart.telescopeState().ra);
        return;
    }
    double azimuth, altitude;
    chart.telescopeState().device->j2000ToHorizon(chart.telescopeState().ra, chart.telescopeState().dec, &azimuth,
                                                  &altitude);
    // Roll, altitude and azimuth place the field in the horizon system; the last two turns carry
    // that system to the equator. Check with a point due north on the horizon at latitude 50:
    // azimuth and altitude are 0, which leaves declination 90 - 50 = 40 degrees and right
    // ascension of sidereal time minus 180 degrees.
    RotationMatrix(frame, 5, 0, f.rotationAngle, 1, altitude, 2, -azimuth, 1,
                   kHalfPi - chart.telescopeState().device->latitude, 2,
                   chart.telescopeState().device->siderealTime - kPi);
    // The zenith frame is built on the equator of date; the chart draws in J2000.
    MatrixPreMultiplyTransposed(&chart.telescopeState().device->precessionMatrix, frame);
}

// Draws a circle on the sphere by turning one rim point about the centre direction, so its shape
// follows the projection instead of being a plain screen circle. Angles are in radians. Colour and
// line width are whatever the caller has set on the painter, and a null or empty name gives a
// circle without a label.
void ChartLayers::Telescope::drawFOVCircle(CSkyChart& chart, ChartPainter& painter, const char* name, bool dashed,
                                           int labelAlignment, double ra, double dec, double radius)
{
    const Vector3 centre = UnitVector(ra, dec);
    // The rim point is taken toward the equator so that its declination cannot pass a pole. At
    // declination 89.5 with radius 1 it lies at 88.5, not at 90.5.
    const Vector3 start = UnitVector(ra, dec > 0 ? dec - radius : dec + radius);
    if (!dashed) {
        painter.moveTo(&start);
        // Step 72 is a turn of 360 degrees, which brings the line back to its start and closes the
        // circle.
        for (int i = 1; i <= 72; i++) {
            const Vector3 p = RotateAbout(centre, start, i * kCircleStep);
            painter.lineTo(&p);
        }
        painter.strokePath();
    } else {
        // Four arcs of 80 degrees with gaps of 10 degrees.
        for (int dash = 0; dash < 4; dash++) {
            // Each arc begins 18 steps, or 90 degrees, after the one before and draws 16 of them.
            // The second arc therefore runs from 90 to 170 degrees.
            const int first = dash * 18;
            Vector3 p = RotateAbout(centre, start, first * kCircleStep);
            painter.moveTo(&p);
            for (int i = 1; i <= 16; i++) {
                p = RotateAbout(centre, start, (first + i) * kCircleStep);
                painter.lineTo(&p);
            }
            painter.strokePath();
        }
    }
    if (!name || !name[0]) return;
    float x, y;
    // The circle is already stroked here; a centre that cannot be projected costs only the label.
    if (!chart.mechanics_.project(&centre, &x, &y)) return;
    const float R = float(chart.mechanics_.screenRadius(&centre, radius));
    const float s = chart.frameInputs().style.referenceLabelFontSize;
    // The label sits just outside the rim on the diagonal, a quarter of the font size further
    // along each axis. With R = 100 and s = 14 it is 70.7 + 3.5 = 74.2 from the centre in x and in
    // y.
    const float lx = x + R / float(M_SQRT2) + s / 4, ly = y - R / float(M_SQRT2) - s / 4;
    // The visibility test uses the anchor before alignment 0 adds half the painter's font size to
    // y.
    if (chart.mechanics_.isOnScreen(lx, ly))
        painter.drawLabel(name, 1, false, lx, labelAlignment == 0 ? ly + painter.labels.fontSize / 2 : ly,
                          chart.frameInputs().document.showStarBayerLetters);
}

// Strokes a w by h field whose centre lies at (c, -d) in the frame: the second offset counts
// against the frame's second axis. All four values are angles in radians, and the far edges must
// stay under 90 degrees from the frame's centre, as FramePoint needs.
void ChartLayers::Telescope::drawFieldRectangle(CSkyChart& chart, ChartPainter& painter, const Matrix3* frame,
                                                const char* name, double w, double h, double c, double d)
{
    // The fifth corner repeats the first, which closes the outline and lets each side read corner
    // side + 1. With w = 2, h = 1, c = 0.5 and d = 0.2 the corners are (1.5, 0.3), (1.5, -0.7),
    // (-0.5, -0.7) and (-0.5, 0.3).
    const double corners[5][2] = {{c + w / 2, h / 2 - d},
                                  {c + w / 2, -d - h / 2},
                                  {c - w / 2, -d - h / 2},
                                  {c - w / 2, h / 2 - d},
                                  {c + w / 2, h / 2 - d}};
    const Vector3 first = FramePoint(frame, corners[0][0], corners[0][1]);
    painter.moveTo(&first);
    // Each side in a few steps so that wide fields keep their shape under any projection.
    for (int side = 0; side < 4; side++)
        for (int k = 1; k <= kEdgeSteps; k++) {
            // The steps divide the angles evenly; at k = 8, t is exactly 1 and the line lands on
            // the corner.
            const double t = double(k) / kEdgeSteps;
            const Vector3 p = FramePoint(frame, corners[side][0] + t * (corners[side + 1][0] - corners[side][0]),
                                         corners[side][1] + t * (corners[side + 1][1] - corners[side][1]));
            painter.lineTo(&p);
        }
    painter.strokePath();
    if (!name || !name[0]) return;
    const Vector3 centre = FramePoint(frame, c, -d);
    float x, y;
    if (!chart.mechanics_.project(&centre, &x, &y)) return;
    // The offset is taken along the screen's y axis, by half the field height plus one font size,
    // so the label does not turn with a rotated field.
    const float ly =
        y - float(chart.mechanics_.screenRadius(&centre, h / 2)) - chart.frameInputs().style.referenceLabelFontSize;
    if (chart.mechanics_.isOnScreen(x, ly))
        painter.drawLabel(name, 0, false, x, ly, chart.frameInputs().document.showStarBayerLetters);
}

// Strokes one polyline of frame points given as (first axis, second axis) pairs.
static void StrokeFrameLine(ChartPainter& painter, const Matrix3* frame, const double (*points)[2], int count)
{
    // The points are joined directly, with no steps in between as drawFieldRectangle has, which
    // suits short marks.
    for (int i = 0; i < count; i++) {
        const Vector3 p = FramePoint(frame, points[i][0], points[i][1]);
        if (i == 0)
            painter.moveTo(&p);
        else
            painter.lineTo(&p);
    }
    painter.strokePath();
}

// Marks for the inside of a camera field. They take the same size and offsets as
// drawFieldRectangle so that both share the centre (c, -d), and every length is a fraction of w or
// h, so they grow with the field.
void ChartLayers::Telescope::drawCameraFieldMarks(ChartPainter& painter, const Matrix3* frame, double w, double h,
                                                  double c, double d)
{
    // The brackets stand a quarter of the field from the centre and their arms are an eighth long,
    // so each arm reaches halfway in. For w = 8 the bracket is at 2 and its arm ends at 1.
    const double cy = -d, ax = w / 8, ay = h / 8;
    // Corner brackets at a quarter of the field, their arms pointing toward the centre.
    for (int sx = -1; sx <= 1; sx += 2)
        for (int sy = -1; sy <= 1; sy += 2) {
            const double x = c + sx * w / 4, y = cy + sy * h / 4;
            // The corner is the middle point, so one stroke draws both arms and bends there.
            const double bracket[3][2] = {{x - sx * ax, y}, {x, y}, {x, y - sy * ay}};
            StrokeFrameLine(painter, frame, bracket, 3);
        }
    // The small centre rectangle, w/8 by h/8.
    const double box[5][2] = {{c + ax / 2, cy + ay / 2},
                              {c + ax / 2, cy - ay / 2},
                              {c - ax / 2, cy - ay / 2},
                              {c - ax / 2, cy + ay / 2},
                              {c + ax / 2, cy + ay / 2}};
    StrokeFrameLine(painter, frame, box, 5);
    // Crosshair ticks from the rectangle outward.
    const double ticks[4][2][2] = {{{c + ax / 2, cy}, {c + 0.8 * w / 2, cy}},
                                   {{c - ax / 2, cy}, {c - 0.8 * w / 2, cy}},
                                   {{c, cy + ay / 2}, {c, cy + 0.4 * h / 2}},
                                   {{c, cy - ay / 2}, {c, cy - 0.4 * h / 2}}};
    // The ticks reach 0.4 of the width sideways but only 0.2 of the height along the other axis.
    // In a field of 10 by 10 they start at 0.625 and end at 4 and at 2.
    for (const auto& tick : ticks) StrokeFrameLine(painter, frame, tick, 2);
}

// Brackets at the corners of a square around the frame's centre; field offsets play no part here.
void ChartLayers::Telescope::drawFieldCornerBrackets(ChartPainter& painter, const Matrix3* frame, double size)
{
    // An arm is a quarter of the square's side, so the middle half of each side stays open. For
    // size 4 the corners lie at 2 and the arms end at 1.
    const double e = size / 2, arm = e / 2;
    for (int sx = -1; sx <= 1; sx += 2)
        for (int sy = -1; sy <= 1; sy += 2) {
            const double x = sx * e, y = sy * e;
            const double bracket[3][2] = {{x - sx * arm, y}, {x, y}, {x, y - sy * arm}};
            StrokeFrameLine(painter, frame, bracket, 3);
        }
}

// The protocol decides the form of the crosshairs. The arguments across and along, full extents in
// radians, matter only in the last case; the other two read their sizes from the device's fields.
void ChartLayers::Telescope::drawTelescopeCrosshairs(CSkyChart& chart, ChartPainter& painter, const Matrix3* frame,
                                                     double across, double along)
{
    const TelescopeField* fields = chart.telescopeState().device->telescopeFields;
    if (chart.telescopeProtocol() == ChartTelescope::kPhoneDock) {
        // Ticks between the edges of fields 0 and 2 on each side of the centre.
        const double inner = fields[0].width / 2, outer = fields[2].width / 2;
        const double ticks[4][2][2] = {
            {{inner, 0}, {outer, 0}}, {{-inner, 0}, {-outer, 0}}, {{0, inner}, {0, outer}}, {{0, -inner}, {0, -outer}}};
        for (const auto& tick : ticks) StrokeFrameLine(painter, frame, tick, 2);
    } else if (chart.telescopeProtocol() == ChartTelescope::kSmartTelescope) {
        // Field 0's offsets go along, which keeps the marks centred in the rectangle drawn for
        // that field.
        drawCameraFieldMarks(painter, frame, fields[0].width, fields[0].height, fields[0].offsetX, fields[0].offsetY);
    } else {
        const double first[2][2] = {{across / 2, 0}, {-across / 2, 0}};
        const double second[2][2] = {{0, along / 2}, {0, -along / 2}};
        StrokeFrameLine(painter, frame, first, 2);
        StrokeFrameLine(painter, frame, second, 2);
    }
}

// Places the four compass letters around the reticle, radius being the angle from the aim that
// they must clear. It changes the painter's label font and does not put the old one back.
void ChartLayers::Telescope::drawTelescopeCardinalLetters(CSkyChart& chart, ChartPainter& painter, double radius)
{
    const float s = chart.frameInputs().style.referenceLabelFontSize;
    painter.setLabelFont("Arial", s);
    // The cached names are filled again only when the engine language differs from the one they
    // were fetched in.
    if (compass.language != GetEngineLanguage()) {
        // North, south, east, west; looked up once per language so that frames allocate nothing.
        const double angles[4] = {0, kPi, kHalfPi, (1.5 * kPi)};
        // The order north, south, east, west must match the places table further down, since both
        // are read with the same index.
        for (int i = 0; i < 4; i++) {
            // The returned string belongs to this code and must be freed. It is copied into the
            // layer's fixed buffer first, and a null result becomes an empty name.
            char* name = CompassPointName(true, angles[i]);
            SafeStrCopy(compass.names[i], name ? name : "", sizeof compass.names[i]);
            free(name);
        }
        // Set once all four names are stored, so that the next frames skip the lookup.
        compass.language = GetEngineLanguage();
    }
    Matrix3 frame;
    // No field rotation goes in here: the letters show the true directions on the sky even when
    // the camera's fields are rolled.
    RotationMatrix(&frame, 2, 1, chart.telescopeState().dec, 2, chart.telescopeState().ra);
    // One font size of screen distance is turned into an angle and added, which keeps the gap
    // about the same at any zoom.
    const double r = radius + chart.mechanics_.screenDistanceToAngle(s * painter.scale);
    // Each letter at the direction it names: north and south along the frame's second axis,
    // east and west along its first.
    const double places[4][2] = {{0, r}, {0, -r}, {r, 0}, {-r, 0}};
    // Half the letter's height, added to y in both the visibility test and the drawing.
    const float drop = s * painter.scale / 2;
    for (int i = 0; i < 4; i++) {
        const Vector3 v = FramePoint(&frame, places[i][0], places[i][1]);
        float x, y;
        if (chart.mechanics_.project(&v, &x, &y) && chart.mechanics_.isOnScreen(x, y + drop))
            painter.drawLabel(compass.names[i], 0, false, x, y + drop,
                              chart.frameInputs().document.showStarBayerLetters);
    }
}

void ChartLayers::Telescope::drawTelradCircles(CSkyChart& chart, ChartPainter& painter)
{
    const float red[3] = {1, 0, 0}, pink[3] = {1, 0.5f, 0.5f};
    float color[3];
    // Full colour starts from pure red, the other styles from a pink; styleColor then adapts
    // either to the current style.
    painter.styleColor(painter.colorStyle == ChartColorStyle::kFullColor ? red : pink, color);
    painter.setColor(color[0], color[1], color[2], 1);
    const Vector3 centre = UnitVector(chart.telescopeState().ra, chart.telescopeState().dec);
    float x, y;
    if (!chart.mechanics_.project(&centre, &x, &y)) return;
    // Each circle is tested with its own radius as the margin, so one whose centre is off the
    // screen is still drawn while its rim may reach in.
    for (double radius : kFinderRadii)
        if (chart.mechanics_.isOnScreenWithMargin(x, y, chart.mechanics_.screenRadius(&centre, radius)))
            drawFOVCircle(chart, painter, "", true, 0, chart.telescopeState().ra, chart.telescopeState().dec, radius);
}

// Draws the whole reticle in order: the fields, then crosshairs and brackets sized by the largest
// field, then the letters, then the finder circles. The loop also collects the extents and the
// frame that the later parts depend on, so it has to run first.
void ChartLayers::Telescope::drawTelescopeMarker(CSkyChart& chart, ChartPainter& painter)
{
    // A position of exactly (0, 0) counts as not known yet.
    if (!chart.telescopeState().device || (chart.telescopeState().ra == 0 && chart.telescopeState().dec == 0)) return;
    const Vector3 aim = UnitVector(chart.telescopeState().ra, chart.telescopeState().dec);
    float px, py;
    if (!chart.mechanics_.project(&aim, &px, &py)) return;
    const float alpha = chart.telescopeReticleAlpha();
    // The theme's line width: doubled where the chart draws thick lines.
    painter.setLineWidth((painter.scale == 2 ? 1.0f : 1.5f) * (chart.thickLines() ? 2.0f : 1.0f));
    const bool dock = chart.telescopeProtocol() == ChartTelescope::kPhoneDock;
    double across = 0, along = 0;
    bool drawn = false;
    Matrix3 frame;
    MatrixIdentity(&frame);
    for (int i = 0; i < kReticleFields; i++) {
        const TelescopeField& f = chart.telescopeState().device->telescopeFields[i];
        // Unused entries may lie between used ones, so the loop skips rather than stops. Written
        // this way, the test also rejects a width that is not a number.
        if (!(f.width > 0)) continue;
        const float own[3] = {f.red, f.green, f.blue};
        // A colour of all zeros means the field has none of its own and takes the style's
        // telescope colour; black can therefore not be chosen for a field.
        const bool hasOwn = f.red != 0 || f.green != 0 || f.blue != 0;
        float color[3];
        painter.styleColor(hasOwn ? own : chart.frameInputs().style.telescopeColor, color);
        painter.setColor(color[0], color[1], color[2], alpha);
        telescopeFieldFrame(chart, i, &frame);
        // A field with a height is a rectangle; without one its width is the diameter of a circle,
        // hence the half passed on. The circle is dashed for the phone dock when the crosshairs
        // are off.
        if (f.height > 0)
            drawFieldRectangle(chart, painter, &frame, f.label, f.width, f.height, f.offsetX, f.offsetY);
        else
            drawFOVCircle(chart, painter, f.label, dock && !chart.telescopeState().device->drawCrosshairs, 0,
                          chart.telescopeState().ra, chart.telescopeState().dec, f.width / 2.0);
        // The two extents are maxima over all fields and may come from different ones. A 2 by 1
        // rectangle and a circle of 1.5 give 2 across and 1.5 along.
        across = std::max(across, double(f.width));
        along = std::max(along, double(f.height > 0 ? f.height : f.width));
        drawn = true;
    }
    // The crosshairs, brackets and letters use the last field's frame, or with no field the
    // frame of field 0 (the automatic choice).
    if (!drawn) telescopeFieldFrame(chart, 0, &frame);
    float color[3];
    // The last field may have left its own colour on the painter, so the telescope colour is set
    // again for the shared marks.
    painter.styleColor(chart.frameInputs().style.telescopeColor, color);
    painter.setColor(color[0], color[1], color[2], alpha);
    // Without a field the crosshairs and the brackets take the reticle's smallest size.
    if (!drawn && (chart.telescopeState().device->drawCrosshairs || chart.telescopeState().device->markerExtra))
        across = along =
            std::max(chart.mechanics_.screenDistanceToAngle(kReticleMinimumPoints * painter.scale), kDegToRad9);
    if (chart.telescopeState().device->drawCrosshairs) drawTelescopeCrosshairs(chart, painter, &frame, across, along);
    if (chart.telescopeState().device->markerExtra) drawFieldCornerBrackets(painter, &frame, std::max(across, along));
    // Unlike the crosshairs and brackets, the letters need at least one drawn field.
    if (chart.telescopeState().device->drawCardinalDirections && drawn) {
        double r = std::max(across, along) / 2;
        // With the finder circles on, the letters move out to at least their outer radius: a field
        // 3 degrees wide gives 1.5, which becomes 2 degrees.
        if (chart.frameInputs().screen.scopeDrawTelrad && r <= kFinderOuterRadius) r = kFinderOuterRadius;
        if (r > 0) drawTelescopeCardinalLetters(chart, painter, r);
    }
    if (chart.frameInputs().screen.scopeDrawTelrad) drawTelradCircles(chart, painter);
}

// ---- The GoTo target and the guide arrows

void ChartLayers::Telescope::drawTelescopeTargetCircle(CSkyChart& chart, ChartPainter& painter)
{
    // A target field without a positive width turns the circle off.
    if (!chart.telescopeState().device || !(chart.telescopeState().device->targetField.width > 0)) return;
    // Both coordinates at zero stand for no target.
    if (chart.telescopeState().device->targetRA == 0 && chart.telescopeState().device->targetDec == 0) return;
    painter.setColor(1, 0, 0, 1);
    painter.setLineWidth(painter.scale == 2 ? 1.0f : 1.5f);
    drawFOVCircle(chart, painter, chart.telescopeState().device->targetField.label, false, 0,
                  chart.telescopeState().device->targetRA, chart.telescopeState().device->targetDec,
                  chart.telescopeState().device->targetField.width / 2.0);
}

void ChartLayers::Telescope::drawTelescopeTargetArrow(CSkyChart& chart, ChartPainter& painter)
{
    if (!chart.telescopeState().device) return;
    const Vector3 target =
        UnitVector(chart.telescopeState().device->targetRA, chart.telescopeState().device->targetDec);
    // The field width only sets how far from the middle of the view the trail begins; at zero, the
    // minimum in drawPointingArrow takes over.
    drawPointingArrow(chart, painter, &target, chart.telescopeState().device->targetField.width);
}

void ChartLayers::Telescope::drawScopeGuideArrow(CSkyChart& chart, ChartPainter& painter, CSkyObject* object)
{
    if (!object || !chart.telescopeState().device) return;
    Vector3 v;
    // Writes three coordinates starting at v.x, which relies on x, y and z lying one after another
    // in Vector3.
    object->getPosition(&v.x);
    // Field 2 is also the one whose edge the phone dock's crosshair ticks reach, so the trail
    // starts outside them.
    drawPointingArrow(chart, painter, &v, chart.telescopeState().device->telescopeFields[2].width);
}

// Draws a row of chevrons from the middle of the view toward the target, smaller, thinner and
// closer together as they near it. All the work is in screen distances; only fieldWidth is an
// angle.
void ChartLayers::Telescope::drawPointingArrow(CSkyChart& chart, ChartPainter& painter, const Vector3* target,
                                               double fieldWidth)
{
    const float cx = chart.mechanics_.getViewportCenterX(), cy = chart.mechanics_.getViewportCenterY();
    float tx, ty;
    // Stays infinite when the target cannot be projected, and the check below then ends the call
    // without drawing.
    double delta = INFINITY;
    if (chart.mechanics_.project(target, &tx, &ty)) delta = std::hypot(double(tx) - cx, double(ty) - cy);
    const double size = chart.frameInputs().screen.symbolSize;
    // The trail begins one symbol beyond the field's edge, but at least two symbols out. With a
    // symbol of 20, a half field of 50 gives 70, and one of 10 gives 40 instead of 30.
    const double d0 = std::max(chart.mechanics_.angleToScreenDistance(fieldWidth / 2) + size, 2 * size);
    if (!std::isfinite(delta) || delta < d0) return;
    const double theta = Atan2Positive(double(ty) - cy, double(tx) - cx);
    const float white[3] = {1, 1, 1}, orange[3] = {1, 0.5137255f, 0};
    float color[3];
    painter.styleColor(chart.telescopeProtocol() == ChartTelescope::kPhoneDock ? orange : white, color);
    painter.setColor(color[0], color[1], color[2], 0.9f);
    // Stopping one symbol short keeps the target itself uncovered.
    const double end = delta - size;
    // Past this check span is positive, which the divisions below need.
    if (d0 >= end) return;
    const double span = end - d0;
    const double ux = std::cos(theta), uy = std::sin(theta);
    for (double f = d0; f < end;) {
        // The arm length falls from two symbols to 0 and the line width from 5 to 1 along the
        // trail. With size 20, d0 = 70 and end = 270, the first chevron has arms of 40 and width
        // 5; the next, at 100, has 34 and 4.4.
        const double u = (end - f) * 2 * size / span, width = (end - f) * 4 / span + 1;
        if (std::isnan(u) || std::isnan(width)) break;
        painter.setLineWidth(float(width));
        const double px = cx + f * ux, py = cy + f * uy;
        // Two arms leave the tip backwards at 120 degrees either side of the direction; each
        // starts a little past the tip so that the thick strokes meet.
        for (int side = -1; side <= 1; side += 2) {
            const double a = theta + side * 2 * kPi / 3;
            const double ax = std::cos(a), ay = std::sin(a), past = width / 1.73;
            painter.moveToXY(float(px - past * ax), float(py - past * ay));
            painter.lineToXY(float(px + u * ax), float(py + u * ay));
            painter.strokePath();
        }
        // The step shrinks with the arms, from one and a half symbols down to half a symbol. As u
        // is positive inside the loop, each step exceeds half a symbol, so a positive symbol size
        // is what makes the loop end. In the example above f goes from 70 to 100 to 127.
        f += (size + u) / 2;
    }
}

// A disconnected telescope drawn anyway stands where the display points.
void ChartLayers::Telescope::record(CSkyChart& c, ChartPainter& p, const Frame&)
{
    // This must come before the marker is drawn, because it stores the position that the marker
    // then reads.
    if (c.frameInputs().screen.scopeDrawWhenDisconnected && c.telescopeState().device && !c.telescopeIsOpen()) {
        double lon, lat, ra, dec;
        c.mechanics_.getDisplayCenterLonLat(&lon, &lat);
        // The two results come before the two inputs in the argument list. The view's centre is in
        // the displayed coordinate system, while the telescope's position is kept in the
        // fundamental one.
        c.mechanics_.convertLonLat(c.mechanics_.getDisplayCoordSystem(), kCoordFundamental, &ra, &dec, lon, lat);
        c.setTelescopePosition(ra, dec);
    }
    if (c.telescopeState().device && (c.telescopeIsOpen() || c.frameInputs().screen.scopeDrawWhenDisconnected)) {
        c.noteFrameStep("drawTelescopeMarker");
        drawTelescopeMarker(c, p);
    }
    c.noteFrameStep("drawTelescopeTargetCircle");
    // Called whether or not the telescope is connected; the function itself checks for a device
    // and a target.
    drawTelescopeTargetCircle(c, p);
    if (c.frameInputs().screen.showTelescopeTargetArrow) {
        c.noteFrameStep("drawTelescopeTargetArrow");
        drawTelescopeTargetArrow(c, p);
    }
}

// ---- The chart's telescope drawing members.

void CSkyChart::drawTelescopeMarker() { layers_->telescope.drawTelescopeMarker(*this, painter_); }
void CSkyChart::drawTelescopeTargetCircle() { layers_->telescope.drawTelescopeTargetCircle(*this, painter_); }
void CSkyChart::drawTelescopeTargetArrow() { layers_->telescope.drawTelescopeTargetArrow(*this, painter_); }
// Like its neighbours, this only adds the chart and its painter and leaves the checks to the
// layer.
void CSkyChart::drawScopeGuideArrow(CSkyObject* object)
{
    layers_->telescope.drawScopeGuideArrow(*this, painter_, object);
}
void CSkyChart::drawPointingArrow(const Vector3* target, double fieldWidth)
{
    layers_->telescope.drawPointingArrow(*this, painter_, target, fieldWidth);
}
void CSkyChart::drawFOVCircle(const char* name, bool dashed, int labelAlignment, double ra, double dec, double radius)
{
    layers_->telescope.drawFOVCircle(*this, painter_, name, dashed, labelAlignment, ra, dec, radius);
}
void CSkyChart::drawFieldRectangle(const Matrix3* frame, const char* name, double width, double height, double offsetX,
                                   double offsetY)
{
    layers_->telescope.drawFieldRectangle(*this, painter_, frame, name, width, height, offsetX, offsetY);
}
// Called through the class rather than the layer object, since these marks need only the painter
// and the frame and touch no state of the layer.
void CSkyChart::drawCameraFieldMarks(const Matrix3* frame, double width, double height, double offsetX, double offsetY)
{
    ChartLayers::Telescope::drawCameraFieldMarks(painter_, frame, width, height, offsetX, offsetY);
}
void CSkyChart::drawFieldCornerBrackets(const Matrix3* frame, double size)
{
    ChartLayers::Telescope::drawFieldCornerBrackets(painter_, frame, size);
}
