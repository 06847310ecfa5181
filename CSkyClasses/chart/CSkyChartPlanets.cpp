// One body's picture once the solar-system pass has placed it: a star-like sprite when small, a
// dark dot in transit over the Sun, else a disc (textured sphere when a map is at hand, otherwise
// a flat disc with its night side), the rings of Saturn and Uranus split around the globe, the
// axis, and the shadows of moons on their planet and of a planet on its moon.
#include "ChartLayers.h"
#include "ChartMatrices.h"
#include "ChartSolarSystem.h"
#include "CSkyChart.h"
#include "FrameFingerprint.h"
#include "GLErrorCheck.h"
#include "Photometry.h"
#include "SkyObjects.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

namespace {

constexpr int kSunCSkyChartPlanets = 0, kEarthCSkyChartPlanets = 3, kSaturnCSkyChartPlanets = 6,
              kUranusCSkyChartPlanets = 7, kMoonCSkyChartPlanets = 301;
constexpr double kSolarRadiusAUCSkyChartPlanets = 0.0046547587876752524;
constexpr int kLimbSteps = 72;
constexpr int kTerminatorSteps = 36;

// Inner and outer ring radii in units of the planet's radius.
constexpr double kSaturnRings[2] = {1.24, 2.33};
constexpr double kUranusRings[2] = {1.62, 1.96};
constexpr int kRingSegments = 72;
constexpr int kRingCircles = 5;

// The moons whose shadows a planet draws, in drawing order, ending with 0.
constexpr int kEarthMoons[] = {301, 0};
constexpr int kMarsMoons[] = {401, 402, 0};
constexpr int kJupiterMoons[] = {501, 502, 503, 504, 0};
constexpr int kSaturnMoons[] = {601, 602, 603, 604, 605, 606, 607, 608, 609, 0};
constexpr int kUranusMoons[] = {705, 701, 702, 703, 704, 0};
constexpr int kNeptuneMoons[] = {801, 802, 0};
constexpr int kPlutoMoons[] = {901, 0};

// True when the body stands in front of the Sun's disc as seen from the chart's place.
bool InFrontOfSun(CPlanet* body, CPlanet* sun)
{
    if (!sun || sun == body || !(sun->getDistance() > body->getDistance())) return false;
    const Vector3 a = BodyDirection(body), b = BodyDirection(sun);
    return AngularSeparation(&a, &b) < body->getAngularRadius() + sun->getAngularRadius();
}

const int* MoonsOf(int planet)
{
    switch (planet) {
    case 3: return kEarthMoons;
    case 4: return kMarsMoons;
    case 5: return kJupiterMoons;
    case 6: return kSaturnMoons;
    case 7: return kUranusMoons;
    case 8: return kNeptuneMoons;
    case 9: return kPlutoMoons;
    default: return nullptr;
    }
}

// A unit vector perpendicular to v.
Vector3 Perpendicular(const Vector3& v)
{
    const Vector3 axis = std::fabs(v.x) < 0.9 ? Vector3{1, 0, 0} : Vector3{0, 1, 0};
    Vector3 p;
    VectorCross(&v, &axis, &p);
    VectorNormalize(&p);
    return p;
}

// The body's radii along its own axes, in AU, for a drawn radius R.
void BodyRadii(CPlanet* body, double R, double radii[3])
{
    double shape[3];
    body->getShape(shape);
    for (int i = 0; i < 3; i++) radii[i] = R * (1 - (std::isfinite(shape[i]) ? shape[i] : 0.0));
}

}  // namespace

BodyRenderRecord* CSkyChart::bodyRecord(CSkyObject* object)
{
    return object ? static_cast<BodyRenderRecord*>(object->getUserData()) : nullptr;
}

bool CSkyChart::prepareBodyRenderRecord(CPlanet* body)
{
    if (!bodyRecord(body)) {
        auto* record = static_cast<BodyRenderRecord*>(std::calloc(1, sizeof(BodyRenderRecord)));
        if (!record) return false;
        body->setUserData(record);
    }
    Matrix3 M;
    if (mechanics_.bodyFixedMatrix(body, &M, mechanics_.lightTimeOn())) body->setOrientation(&M);
    return true;
}

void CSkyChart::releaseSphereMesh(CSkyObject* object)
{
    if (BodyRenderRecord* record = bodyRecord(object)) {
        FreeMeshGrid(record->sphereMesh);
        record->sphereMesh = nullptr;
        record->sphereResolution = 0;
    }
}

void CSkyChart::releaseRingMesh(CSkyObject* object)
{
    if (BodyRenderRecord* record = bodyRecord(object)) {
        FreeMeshGrid(record->ringMesh);
        record->ringMesh = nullptr;
    }
}

// ---------------------------------------------------------------------------------------------
// drawBody

void CSkyChart::drawBody(CPlanet* body, float x, float y, float R)
{
    ChartLayers::EclipseCircumstances::State& eclipses = layers_->eclipses.state;
    // The body and its place and size describe what its renderers draw, with the frame's inputs
    // (time, viewpoint, view, settings and styles) that the chart adds at the end of the frame.
    const FrameFingerprint::Described described;
    if (FrameFingerprint::active()) {
        const double state[5] = {double(CSkyObject::getType(body)), double(body->getNumber()), body->getDistance(),
                                 double(body->getMagnitude()), double(R)};
        const float place[2] = {x, y};
        FrameFingerprint::addValue(state);
        FrameFingerprint::addValue(place);
    }
    const int type = CSkyObject::getType(body);
    const int n = body->getNumber();
    const bool sun = type == kTypePlanet && n == kSunCSkyChartPlanets;
    float rgb[3] = {1, 1, 1}, c[3];
    bodyColor(body, rgb);
    styleColor(rgb, c);
    const float magnitude = body->getMagnitude();
    const float small = 8 * painter_.scale;

    if (sun) {
        drawStarSprite(c, magnitude, x, y);
        flushStarSprites();
        beginStarSprites();
        if (R < small) {
            if (document_.showPlanetAtmospheres) drawBodyGlow(body, x, y, R, magnitude, 1);
            setColor(c[0], c[1], c[2], 1);
            drawCircle(true, x, y, R, 0);
        }
    }
    if (R < small) {
        if (!sun) {
            if (InFrontOfSun(body, mechanics_.sunObject())) {
                // A hole cut in the Sun's disc, whatever the body's size.
                flushStarSprites();
                float sky[3];
                styleColor(layers_->sky.state.color, sky);
                setColor(sky[0], sky[1], sky[2], 1);
                drawCircle(true, x, y, std::max(R, painter_.scale), 0);
                beginStarSprites();
            } else {
                drawStarSprite(c, std::min(magnitude, document_.starMagLimit / 2), x, y);
            }
        }
        if (bodyModel(body)) releaseModel(body);
        return;
    }

    if (!prepareBodyRenderRecord(body)) return;
    flushStarSprites();
    // The path first: a scheduled spacecraft may have moved on to another model.
    modelPathForBody(body);
    modelForBody(body);
    const bool ringed = type == kTypePlanet && (n == kSaturnCSkyChartPlanets || n == kUranusCSkyChartPlanets);
    if (ringed) drawRings(body, false);
    if (document_.showPlanetAxes) drawBodyAxis(body, false);

    static const float kLimbGrey[3] = {0.5f, 0.5f, 0.5f};
    bool flat = true, silhouette = false;
    if (sun) {
        // Large enough, the Sun renderer draws its limb-darkened sphere; in surface view the flat
        // disc fades out over it between 12 and 60 points. Without the renderer (no shaders) the
        // flat disc stands alone.
        float opacity = 1;
        if (R > 12 * painter_.scale && document_.showPlanetSphere3D && drawEclipsedSunAt(x, y, R)) {
            opacity = 0;
            eclipses.sunDrawn = true;
        } else if (R > 12 * painter_.scale && document_.showPlanetSphere3D) {
            OrientationFrame frame;
            ResetFrame(&frame);
            RotateFrame(&frame, float(kPiFull / 2), frame.up[0], frame.up[1], frame.up[2]);
            const float width = mechanics_.getViewportRight(), height = mechanics_.getViewportBottom();
            if (isInOrbitMode()) {
                static const float kOrbitColour[4] = {1, 1, 1, 0.25f};
                if (layers_->solarSystem.renderers.sun.drawSun(frame, kOrbitColour, true, x, y, R, width, height))
                    opacity = 0;
            } else {
                static const float kSurfaceColour[4] = {1, 1, 0.8f, 1};
                if (layers_->solarSystem.renderers.sun.drawSun(frame, kSurfaceColour, false, x, y, R, width, height))
                    opacity = float(1 - SmoothStep(12 * painter_.scale, 60 * painter_.scale, R));
            }
        }
        if (opacity > 0) {
            // The glow fades with the flat disc as the renderer's sphere takes over.
            if (document_.showPlanetAtmospheres) drawBodyGlow(body, x, y, R, magnitude, opacity);
            setColor(c[0], c[1], c[2], opacity);
            drawCircle(true, x, y, R, 0);
        }
        flat = false;
    } else if (type == kTypeMoon && n == kMoonCSkyChartPlanets &&
               (eclipses.sunDrawn || InFrontOfSun(body, mechanics_.sunObject()))) {
        // In front of the Sun the Moon is a silhouette: its usual disc (grey with a dimmed night
        // side and a grey limb) would show as a grey disc over the Sun. In a partial eclipse it
        // takes the sky's colour, so that only the bite out of the Sun shows; as the corona ramps
        // in around totality it darkens to black.
        float sky[3];
        styleColor(layers_->sky.state.color, sky);
        if (eclipses.sunDrawn) {
            const ChartEclipse& eclipse = eclipses.solar.front();
            const float dark =
                1 - std::fabs(EclipseCoronaTime(mechanics_.julianDate(), eclipse.totalityStart, eclipse.totalityEnd));
            for (float& v : sky) v *= dark;
        }
        drawPhaseOutline(body, sky, true);
        flat = false;
        silhouette = true;
    } else if (bodyModel(body)) {
        drawModel(body);
        flat = false;
    } else if (document_.showPlanetSurfaces) {
        flat = !((isInOrbitMode() && document_.usePlanetShader && drawShaderSphere(body, R)) ||
                 drawTexturedSphere(body, R));
    }
    if (flat) {
        drawPhaseOutline(body, c, true);
        if (document_.showPlanetPhases > 0) drawTerminator(body);
        float grey[3];
        styleColor(kLimbGrey, grey);
        drawPhaseOutline(body, grey, false);
    }
    if (document_.showPlanetGrids) drawBodyGrid(body, R);
    if (document_.showPlanetAxes) drawBodyAxis(body, true);
    // A silhouette shows no surface: its features and overlays stay off the dark disc and the
    // corona, unless a feature is the selection.
    if ((document_.showPlanetSurfaceFeatures && R >= 32 * painter_.scale && !silhouette) ||
        CSkyObject::getType(selection_.object) == kTypeFeature)
        drawSurfaceFeatures(body, R);
    if (document_.showPlanetSurfaceOverlays && R >= 32 * painter_.scale && !silhouette) drawSurfaceOverlays(body);

    if (!isInOrbitMode() && type == kTypeMoon)
        if (CPlanet* primary = mechanics_.primaryBodyOf(body)) drawMoonOnPrimary(primary, body, x, y, R);
    // Moons come early in the catalogue, so each look-up ends soon.
    if (type == kTypePlanet && mechanics_.database())
        for (const int* moon = MoonsOf(n); moon && *moon; moon++)
            if (CPlanet* m = mechanics_.database()->findPlanetByNumber(*moon)) drawMoonShadow(m, body, x, y, R);
    if (ringed) drawRings(body, true);

    // The Sun and the Moon held at the 12-point minimum keep no mesh of their own.
    if (!isInOrbitMode() && (sun || (type == kTypeMoon && n == kMoonCSkyChartPlanets)) && R == 12 * painter_.scale)
        releaseSphereMesh(body);
    beginStarSprites();
}

// ---------------------------------------------------------------------------------------------
// Limb and night side

void CSkyChart::drawPhaseOutline(CPlanet* body, const float* rgb, bool fill)
{
    const Vector3 centre = BodyHeliocentric(body);
    const Vector3 sight = BodyDirection(body);
    if (!IsFiniteVector(centre) || !IsFiniteVector(sight)) return;
    const double R = objectRadiusAU(body);
    double radii[3];
    BodyRadii(body, R, radii);
    Matrix3 M;
    body->getOrientation(&M);
    const Vector3 start = Perpendicular(sight);
    Vector3 across;
    VectorCross(&sight, &start, &across);
    setColor(rgb[0], rgb[1], rgb[2], 1);
    const float oldWidth = painter_.pen.lineWidth;
    if (!fill) setLineWidth(1);
    for (int k = 0; k <= kLimbSteps; k++) {
        const double a = 2 * kPiFull * k / kLimbSteps;
        const double ca = std::cos(a), sa = std::sin(a);
        Vector3 v = {start.x * ca + across.x * sa, start.y * ca + across.y * sa, start.z * ca + across.z * sa};
        // Scaled by the body's three radii in its own frame, so an oblate planet shows an ellipse.
        MatrixTransform(&M, &v);
        v = {v.x * radii[0], v.y * radii[1], v.z * radii[2]};
        MatrixTransformTransposed(&M, &v);
        VectorAdd(&v, &centre, &v);
        Vector3 direction;
        mechanics_.apparentDirection(&v, &direction);
        if (fill) {
            if (k == kLimbSteps) break;
            if (k == 0)
                beginPolygon(&direction);
            else
                addPolygonPoint(&direction);
        } else if (k == 0) {
            moveTo(&direction);
        } else {
            lineTo(&direction);
        }
    }
    if (fill)
        fillPolygon(true);
    else
        strokePath();
    if (!fill) setLineWidth(oldWidth);
}

void CSkyChart::drawTerminator(CPlanet* body)
{
    const Vector3 centre = BodyHeliocentric(body);
    Vector3 sight = BodyDirection(body);
    if (!IsFiniteVector(centre) || !IsFiniteVector(sight)) return;
    Vector3 sun = centre;  // from the Sun to the body
    if (VectorNormalize(&sun) <= 0) return;
    // a: where terminator and limb meet (the cusps); b: the terminator's point facing the
    // observer; c: the limb's point on the dark side.
    Vector3 a;
    VectorCross(&sun, &sight, &a);
    if (VectorNormalize(&a) <= 1e-12) {
        // Sun and observer in line: the body is full (nothing dark) or new (all dark).
        if (VectorDot(&sun, &sight) > 0) return;
        a = Perpendicular(sight);
    }
    Vector3 b, c;
    VectorCross(&sun, &a, &b);
    if (VectorDot(&b, &sight) > 0) VectorScale(&b, -1);
    VectorCross(&sight, &a, &c);
    if (VectorDot(&c, &sun) < 0) VectorScale(&c, -1);
    const double R = objectRadiusAU(body);
    double radii[3];
    BodyRadii(body, R, radii);
    Matrix3 M;
    body->getOrientation(&M);
    auto place = [&](const Vector3& u, const Vector3& w, double angle, Vector3* direction) {
        Vector3 v = {u.x * std::cos(angle) + w.x * std::sin(angle), u.y * std::cos(angle) + w.y * std::sin(angle),
                     u.z * std::cos(angle) + w.z * std::sin(angle)};
        MatrixTransform(&M, &v);
        v = {v.x * radii[0], v.y * radii[1], v.z * radii[2]};
        MatrixTransformTransposed(&M, &v);
        VectorAdd(&v, &centre, &v);
        mechanics_.apparentDirection(&v, direction);
    };
    setColor(0, 0, 0, 0.66f);
    Vector3 direction;
    const Vector3 minusA = {-a.x, -a.y, -a.z};
    for (int k = 0; k <= kTerminatorSteps; k++) {
        place(a, b, kPiFull * k / kTerminatorSteps, &direction);
        if (k == 0)
            beginPolygon(&direction);
        else
            addPolygonPoint(&direction);
    }
    for (int k = 1; k < kTerminatorSteps; k++) {
        place(minusA, c, kPiFull * k / kTerminatorSteps, &direction);
        addPolygonPoint(&direction);
    }
    fillPolygon(true);
}

// ---------------------------------------------------------------------------------------------
// Rings

bool CSkyChart::buildRingMesh(CPlanet* body, double startLongitude)
{
    BodyRenderRecord* record = bodyRecord(body);
    if (!record) return false;
    const double* radii = body->getNumber() == kSaturnCSkyChartPlanets ? kSaturnRings : kUranusRings;
    const double R = objectRadiusAU(body);
    if (!record->ringMesh) {
        record->ringMesh = MakeRingMesh(kRingSegments, kRingCircles, 1, 1, radii[0] * R, radii[1] * R, startLongitude);
        if (!record->ringMesh) return false;
        Matrix3 M;
        body->getOrientation(&M);
        RotateMesh(record->ringMesh, &M, true);
    }
    return true;
}

void CSkyChart::drawRings(CPlanet* body, bool front)
{
    BodyRenderRecord* record = bodyRecord(body);
    if (!record) return;
    const bool textured = document_.showPlanetSurfaces != 0;
    if (textured) {
        if (frame_.reloadTextures) releaseTexture(&record->ringTexture);
        if (!TextureIsLoaded(&record->ringTexture)) {
            char path[1024], name[256];
            snprintf(path, sizeof path, "%s/SolarSystem/p1024/%s-Rings.png", imageDirectory_,
                     body->getName(name, sizeof name));
            loadTexture(&record->ringTexture, path);
        }
        // Surfaces show rings only from their image: without one (Uranus's faint rings have
        // none) a flat band in the body's colour would outshine the globe.
        if (!TextureIsLoaded(&record->ringTexture)) return;
    }
    // The observer's longitude seen from the planet, in the planet's own frame.
    Vector3 toObserver = BodyDirection(body);
    VectorScale(&toObserver, -1);
    double lambda, beta;
    BodyFrameLonLat(body, toObserver, &lambda, &beta);
    // The mesh starts 60 degrees before the observer's longitude, so its first third is the arc
    // nearest the observer; it is made again whenever the list is rebuilt.
    if (!buildRingMesh(body, lambda - kPiFull / 3)) return;
    const int columns = record->ringMesh->columns;
    const int third = (columns - 1) / 3;
    const bool useTexture = textured && TextureIsLoaded(&record->ringTexture);
    if (useTexture)
        drawTexturedRings(body, front ? 0 : third, front ? third : columns - 1);
    else
        drawUntexturedRings(body, front ? 0 : third, front ? third : columns - 1);
    if (document_.showPlanetPhases != 0)
        drawRingShadow(body, front, front ? lambda - kPiFull / 3 : lambda + kPiFull / 3);
}

bool CSkyChart::emitRingPart(CPlanet* body, int firstColumn, int endColumn, bool textured)
{
    BodyRenderRecord* record = bodyRecord(body);
    MeshGrid* grid = record ? record->ringMesh : nullptr;
    if (!grid) return false;
    const Vector3 centre = BodyDirection(body);
    const double distance = body->getDistance();
    for (int i = 0; i < grid->rows; i++)
        for (int j = firstColumn; j <= endColumn && j < grid->columns; j++) {
            MeshVertex& v = grid->vertices[i][j];
            Vector3 p = {v.position.x + centre.x * distance, v.position.y + centre.y * distance,
                         v.position.z + centre.z * distance};
            VectorNormalize(&p);
            v.visible = 1;
            if (!mechanics_.projectWithDepth(&p, &v.screenX, &v.screenY, &v.depth)) v.visible = 0;
        }
    (void)textured;
    return true;
}

void CSkyChart::drawTexturedRings(CPlanet* body, int firstColumn, int endColumn)
{
    BodyRenderRecord* record = bodyRecord(body);
    if (!emitRingPart(body, firstColumn, endColumn, true)) return;
    MeshGrid* grid = record->ringMesh;
    TextureBatch batch = {kBatchAlpha, {1, 1, 1}, {}};
    beginTextureBatch(&batch, &record->ringTexture);
    // Texture coordinates across the rings (s) run over the whole image; t is constant.
    batch.texture.width = 1;
    batch.texture.height = 1;
    for (int i = 0; i + 1 < grid->rows; i++)
        for (int j = firstColumn; j < endColumn && j + 1 < grid->columns; j++) {
            MeshVertex a = grid->vertices[i][j], b = grid->vertices[i][j + 1], c = grid->vertices[i + 1][j + 1],
                       d = grid->vertices[i + 1][j];
            if (!(a.visible && b.visible && c.visible && d.visible)) continue;
            a.s = b.s = float(i) / (grid->rows - 1);
            c.s = d.s = float(i + 1) / (grid->rows - 1);
            a.t = b.t = c.t = d.t = 0.5f;
            addMeshTriangle(&batch, &a, &b, &c);
            addMeshTriangle(&batch, &a, &c, &d);
        }
    drawTextureBatch(&batch);
    painter_.vertices.count = 0;
}

void CSkyChart::drawUntexturedRings(CPlanet* body, int firstColumn, int endColumn)
{
    BodyRenderRecord* record = bodyRecord(body);
    if (!emitRingPart(body, firstColumn, endColumn, false)) return;
    MeshGrid* grid = record->ringMesh;
    const int last = grid->rows - 1;
    float rgb[3] = {1, 1, 1}, c[3];
    bodyColor(body, rgb);
    styleColor(rgb, c);
    setColor(c[0], c[1], c[2], 1);
    // The band: along the inner edge, out along the last column, back along the outer edge and
    // in along the first.
    const MeshVertex* v = &grid->vertices[0][firstColumn];
    beginPolygonXY(v->screenX, v->screenY);
    for (int j = firstColumn + 1; j <= endColumn; j++)
        addPolygonPointXY(grid->vertices[0][j].screenX, grid->vertices[0][j].screenY);
    for (int i = 1; i <= last; i++)
        addPolygonPointXY(grid->vertices[i][endColumn].screenX, grid->vertices[i][endColumn].screenY);
    for (int j = endColumn - 1; j >= firstColumn; j--)
        addPolygonPointXY(grid->vertices[last][j].screenX, grid->vertices[last][j].screenY);
    for (int i = last - 1; i >= 1; i--)
        addPolygonPointXY(grid->vertices[i][firstColumn].screenX, grid->vertices[i][firstColumn].screenY);
    fillPolygon(true);

    static const float kGrey[3] = {0.5f, 0.5f, 0.5f};
    float grey[3];
    styleColor(kGrey, grey);
    setColor(grey[0], grey[1], grey[2], 1);
    const float oldWidth = painter_.pen.lineWidth;
    setLineWidth(1);
    for (int row : {0, last}) {
        moveToXY(grid->vertices[row][firstColumn].screenX, grid->vertices[row][firstColumn].screenY);
        for (int j = firstColumn + 1; j <= endColumn; j++)
            lineToXY(grid->vertices[row][j].screenX, grid->vertices[row][j].screenY);
        strokePath();
    }
    setLineWidth(oldWidth);
}

void CSkyChart::drawRingShadow(CPlanet* body, bool front, double ref)
{
    const int n = body->getNumber();
    double r1, r2;
    if (n == kSaturnCSkyChartPlanets && document_.showPlanetSurfaces)
        r1 = 1.5, r2 = 2.29;
    else if (n == kSaturnCSkyChartPlanets)
        r1 = kSaturnRings[0], r2 = kSaturnRings[1];
    else
        r1 = kUranusRings[0], r2 = kUranusRings[1];
    const double g = objectRadiusAU(body);
    r1 *= g;
    r2 *= g;
    // The sunlight's direction in the planet's frame: the shadow falls on the side away from the
    // Sun, at the Sun's elevation above the ring plane.
    double ls, beta;
    BodyFrameLonLat(body, BodyHeliocentric(body), &ls, &beta);
    beta = std::fabs(beta);
    const double m = NormalizeDegrees360((ls - ref) * 180 / kPiFull);
    bool sides[2];  // side -1, side +1
    if (front) {
        sides[1] = m < 120 || m > 300;
        sides[0] = m < 180;
    } else {
        sides[1] = m < 180;
        sides[0] = m > 60 && m < 240;
    }
    const double h = beta < 0.01 ? 100 * g : g * std::cos(beta) / std::sin(beta);
    if (h < r1) return;
    const double q = h * h - g * g;
    auto halfWidth = [&](double o) {
        const double w = g * std::sqrt(std::max(0.0, (h * h - o * o) / q));
        return std::atan2(w, std::sqrt(std::max(0.0, o * o - w * w)));
    };
    setColor(0, 0, 0, document_.showPlanetSurfaces ? 1.0f : 0.66f);
    for (int side : {-1, 1}) {
        if (!sides[side > 0]) continue;
        Vector3 d;
        const double y1 = halfWidth(r1);
        if (!mechanics_.planetEquatorPoint(body, &d, ls, r1)) {
            // The start point faces away; the polygon still starts there.
        }
        beginPolygon(&d);
        const int steps = std::max(1, int(y1 * 180 / kPiFull / 5));
        for (int k = 1; k <= steps; k++) {
            mechanics_.planetEquatorPoint(body, &d, ls + side * y1 * k / steps, r1);
            addPolygonPoint(&d);
        }
        const double top = std::min(r2, h);
        for (int k = 0; k <= 20; k++) {
            const double o = r1 + (top - r1) * k / 20;
            mechanics_.planetEquatorPoint(body, &d, ls + side * halfWidth(o), o);
            addPolygonPoint(&d);
        }
        if (h > r2) {
            const double y2 = halfWidth(r2);
            const int back = std::max(1, int(y2 * 180 / kPiFull / 5));
            for (int k = back - 1; k >= 0; k--) {
                mechanics_.planetEquatorPoint(body, &d, ls + side * y2 * k / back, r2);
                addPolygonPoint(&d);
            }
        }
        fillPolygon(true);
    }
}

void CSkyChart::drawBodyAxis(CPlanet* body, bool front)
{
    const double R = objectRadiusAU(body);
    const float oldWidth = painter_.pen.lineWidth;
    setLineWidth(1.5f);
    for (int pole : {-1, 1}) {
        const Vector3 v = {0, 0, double(pole)};
        Vector3 surface, tip;
        double distance;
        const bool facing = mechanics_.planetSurfacePoint(body, &v, false, &surface, &distance, R);
        if (facing != front) continue;
        mechanics_.planetSurfacePoint(body, &v, false, &tip, &distance, 1.4 * R);
        const float shade = pole < 0 ? 0.5f : 1.0f;
        const float in[3] = {shade, shade, shade};
        float c[3];
        styleColor(in, c);
        setColor(c[0], c[1], c[2], 1);
        moveTo(&surface);
        lineTo(&tip);
        strokePath();
    }
    setLineWidth(oldWidth);
}

void CSkyChart::drawBodyGrid(CPlanet* body, float R)
{
    const int resolution = R < 32 * painter_.scale ? 24 : 72;
    if (!buildSphereMesh(body, resolution, false)) return;
    projectBodyMesh(body);
    MeshGrid* grid = bodyRecord(body)->sphereMesh;
    // Meridians and parallels 45 or 30 degrees apart; the prime meridian's opposite (the middle
    // column) and the equator (the middle row) in red.
    const int every = resolution == 24 ? 3 : 6;
    const float oldWidth = painter_.pen.lineWidth;
    setLineWidth(1);
    static const float kRed[3] = {1, 0, 0}, kGrey[3] = {0.5f, 0.5f, 0.5f};
    auto stroke = [&](bool column, int k) {
        float c[3];
        const bool middle = column ? k == grid->columns / 2 : k == grid->rows / 2;
        styleColor(middle ? kRed : kGrey, c);
        setColor(c[0], c[1], c[2], 1);
        const int count = column ? grid->rows : grid->columns;
        bool down = false;
        for (int m = 0; m < count; m++) {
            const MeshVertex& v = column ? grid->vertices[m][k] : grid->vertices[k][m];
            if (!v.visible) {
                down = false;
                continue;
            }
            if (down)
                lineToXY(v.screenX, v.screenY);
            else
                moveToXY(v.screenX, v.screenY);
            down = true;
        }
        strokePath();
    };
    for (int j = 0; j < grid->columns; j += every) stroke(true, j);
    for (int i = every; i < grid->rows; i += every) stroke(false, i);
    setLineWidth(oldWidth);
}

// ---------------------------------------------------------------------------------------------
// Shadows

bool CSkyChart::shadowConeAt(CPlanet* caster, CPlanet* receiver, Vector3* direction, double* umbra, double* penumbra)
{
    const Vector3 pc = BodyHeliocentric(caster), pr = BodyHeliocentric(receiver);
    if (!IsFiniteVector(pc) || !IsFiniteVector(pr)) return false;
    const double b = VectorLength(&pc), c = VectorLength(&pr), d = VectorDistance(&pc, &pr);
    if (!(b > 0)) return false;
    Vector3 point = pc;
    VectorScale(&point, (b + d) / b);
    const double e = mechanics_.apparentDirection(&point, direction);
    double h = objectRadiusAU(caster);
    if (CSkyObject::getType(caster) == kTypePlanet && caster->getNumber() == kEarthCSkyChartPlanets &&
        CSkyObject::getType(receiver) == kTypeMoon && receiver->getNumber() == kMoonCSkyChartPlanets)
        h *= 1.011764705882353;  // the Earth's atmosphere widens its shadow by about 1/85
    const double pen = h + d / b * (h + kSolarRadiusAUCSkyChartPlanets);
    const double umb = std::max(0.0, h + d / b * (h - kSolarRadiusAUCSkyChartPlanets));
    if (pen > e) return false;
    *penumbra = std::asin(pen / e);
    *umbra = std::asin(umb / e);
    return b <= c;
}

void CSkyChart::drawMoonOnPrimary(CPlanet* primary, CPlanet* moon, float x, float y, float R)
{
    Vector3 direction;
    double umbra, penumbra;
    if (!shadowConeAt(primary, moon, &direction, &umbra, &penumbra)) return;
    float sx, sy;
    if (!mechanics_.project(&direction, &sx, &sy)) return;
    const float pr = std::max(float(mechanics_.screenRadius(&direction, penumbra)), painter_.scale);
    const float ur = std::max(float(mechanics_.screenRadius(&direction, umbra)), painter_.scale);
    if (!mechanics_.isOnScreenWithMargin(sx, sy, pr)) return;
    const bool planet = CSkyObject::getType(primary) == kTypePlanet && primary->getNumber() < 9;
    const float red = planet ? 0.33f : 0.0f;
    setColor(0, 0, 0, 0.33f);
    fillCircleOverlap(x, y, R, sx, sy, pr);
    setColor(red, 0, 0, 0.66f);
    fillCircleOverlap(x, y, R, sx, sy, ur);
}

bool CSkyChart::drawMoonShadow3D(CPlanet* moon, CPlanet* planet)
{
    const Vector3 pm = BodyHeliocentric(moon), pp = BodyHeliocentric(planet);
    if (!IsFiniteVector(pm) || !IsFiniteVector(pp)) return false;
    CPlanet* sun = mechanics_.sunObject();
    const double sunDiameter =
        sun && sun->getDiameter() > 0 ? sun->getDiameter() : kSolarRadiusAUCSkyChartPlanets * kTwiceAUKm;
    const double moonDiameter = moon->getDiameter();
    if (!(moonDiameter > 0) || !(sunDiameter > moonDiameter)) return false;
    Vector3 axis = pm;
    const double sunDistance = VectorNormalize(&axis);
    const double moonRadius = moonDiameter / kTwiceAUKm;
    const double planetRadius = objectRadiusAU(planet);
    if (!(planetRadius > 0) || !std::isfinite(planetRadius)) return false;
    // Where the planet's centre lies along the shadow axis and how far from it.
    const Vector3 toPlanet = {pp.x - pm.x, pp.y - pm.y, pp.z - pm.z};
    const double along = VectorDot(&toPlanet, &axis);
    const double miss = std::sqrt(std::max(0.0, VectorDot(&toPlanet, &toPlanet) - along * along));
    // The moon's shadow point lies on the axis at the planet's distance from the moon. While a
    // lunar eclipse is kept for the chart's time the umbra is taken to end there; otherwise it
    // is the cone's length from the two diameters and the distance from the Sun.
    const double shadowDistance = std::sqrt(VectorDot(&toPlanet, &toPlanet));
    const double umbraLength = layers_->eclipses.state.lunar.empty()
                                   ? moonDiameter / (sunDiameter - moonDiameter) * sunDistance
                                   : shadowDistance;
    // Behind the moon as seen from the Sun, within reach of the umbra, and near the axis.
    if (along <= 0 || umbraLength < shadowDistance - planetRadius || miss > planetRadius + moonRadius) return false;

    // Rays from the moon's limb toward the umbra's tip, 5 degrees apart around the axis.
    const Vector3 u = Perpendicular(axis);
    Vector3 v;
    VectorCross(&axis, &u, &v);
    const Vector3 tip = {pm.x + axis.x * umbraLength, pm.y + axis.y * umbraLength, pm.z + axis.z * umbraLength};
    Vector3 sight = BodyDirection(planet);
    const double planetDistance = planet->getDistance();
    const Vector3 observer = {pp.x - sight.x * planetDistance, pp.y - sight.y * planetDistance,
                              pp.z - sight.z * planetDistance};
    const bool observerInside = planetDistance < planetRadius;
    float xs[72], ys[72];
    int count = 0;
    for (int k = 0; k < 72; k++) {
        const double a = k * 5 * kPiFull / 180, ca = std::cos(a), sa = std::sin(a);
        const Vector3 origin = {pm.x + moonRadius * (ca * u.x + sa * v.x), pm.y + moonRadius * (ca * u.y + sa * v.y),
                                pm.z + moonRadius * (ca * u.z + sa * v.z)};
        Vector3 ray = {tip.x - origin.x, tip.y - origin.y, tip.z - origin.z};
        VectorNormalize(&ray);
        double t, projection;
        if (!RaySphereIntersect(&pp, &origin, &ray, &t, &projection, planetRadius)) continue;
        const Vector3 hit = {origin.x + ray.x * t, origin.y + ray.y * t, origin.z + ray.z * t};
        if (!observerInside) {
            const Vector3 normal = {hit.x - pp.x, hit.y - pp.y, hit.z - pp.z};
            const Vector3 look = {hit.x - observer.x, hit.y - observer.y, hit.z - observer.z};
            if (VectorDot(&normal, &look) >= 0) continue;  // on the far side
        }
        Vector3 direction;
        mechanics_.apparentDirection(&hit, &direction);
        if (!mechanics_.project(&direction, &xs[count], &ys[count])) continue;
        count++;
    }
    if (count <= 2) return false;
    // The renderer fills outlines that go clockwise on the screen (y downward).
    double area = 0;
    for (int k = 0; k < count; k++) {
        const int next = (k + 1) % count;
        area += double(xs[k]) * ys[next] - double(xs[next]) * ys[k];
    }
    const bool reversed = area < 0;
    layers_->solarSystem.renderers.shadow.clear();
    layers_->solarSystem.renderers.shadow.beginOutline();
    for (int k = 0; k < count; k++) {
        const int i = reversed ? count - 1 - k : k;
        layers_->solarSystem.renderers.shadow.addOutlinePoint({xs[i], ys[i], 0});
    }
    layers_->solarSystem.renderers.shadow.endOutline();
    // The outline is already in screen points, and so is the fan built on it.
    for (size_t i = 0; i < layers_->solarSystem.renderers.shadow.fanVertices.size(); i++) {
        const Vector3& p = layers_->solarSystem.renderers.shadow.fanVertices[i];
        layers_->solarSystem.renderers.shadow.positions[3 * i] = float(p.x);
        layers_->solarSystem.renderers.shadow.positions[3 * i + 1] = float(p.y);
        layers_->solarSystem.renderers.shadow.positions[3 * i + 2] = 0;
    }
    flushStarSprites();
    const bool drawn = layers_->solarSystem.renderers.shadow.drawShadows(mechanics_.getViewportRight(),
                                                                         mechanics_.getViewportBottom());
    CheckForOpenGLErrorAt("after mShadowRenderer.drawShadows", "CSkyClasses/CSkyChart", "drawMoonShadow3D", __LINE__);
    layers_->solarSystem.renderers.shadow.clear();
    return drawn;
}

void CSkyChart::drawMoonShadow(CPlanet* moon, CPlanet* planet, float x, float y, float R)
{
    if (isInOrbitMode()) {
        // Riding the moon, its shadow is where its cone meets the planet's disc.
        if (moon == mechanics_.homeObject_) {
            drawMoonOnPrimary(moon, planet, x, y, R);
            return;
        }
        // Otherwise it is laid onto the globe in 3-D; without the shadow renderer's shaders it
        // is drawn flat as from the surface.
        if (drawMoonShadow3D(moon, planet)) return;
    }
    const Vector3 pm = BodyHeliocentric(moon), pp = BodyHeliocentric(planet);
    if (!IsFiniteVector(pm) || !IsFiniteVector(pp)) return;
    Vector3 ray = pm;
    const double sunDistance = VectorNormalize(&ray);
    double t, projection;
    const double planetRadius = planet->getDiameter() / kTwiceAUKm;
    if (!RaySphereIntersect(&pp, &pm, &ray, &t, &projection, planetRadius)) return;
    const double l = moon->getDiameter() / kTwiceAUKm;
    CPlanet* sun = mechanics_.sunObject();
    const double sunRadius =
        sun && sun->getDiameter() > 0 ? sun->getDiameter() / kTwiceAUKm : kSolarRadiusAUCSkyChartPlanets;
    const double m = sunDistance * l / (sunRadius - l);
    if (!(m > 0)) return;
    const double radius = l * (m - t) / m;
    Vector3 hit = {pm.x + ray.x * t, pm.y + ray.y * t, pm.z + ray.z * t}, direction;
    const double e = mechanics_.apparentDirection(&hit, &direction);
    const double pixels = mechanics_.screenRadius(&direction, AngularRadius(radius, e));
    float sx, sy;
    if (!(pixels > 1) || !mechanics_.project(&direction, &sx, &sy) || !mechanics_.isOnScreenWithMargin(sx, sy, pixels))
        return;
    setColor(0, 0, 0, 0.66f);
    drawCircle(true, sx, sy, float(pixels), 0);
}
