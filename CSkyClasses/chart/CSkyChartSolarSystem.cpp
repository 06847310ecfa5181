// What the solar-system layer (ChartSolarSystemLayer.cpp) asks of the chart: the tests that keep
// bodies off its draw list, the size a body is drawn at, body colours and labels, comet tails, the
// Earth-Moon shadow circles, the hit test and the catalogue swap.
#include "BasicLighting.h"
#include "ChartLayers.h"
#include "ChartSolarSystem.h"
#include "CPlanetFeature.h"
#include "CSatellite.h"
#include "CSkyChart.h"
#include "Photometry.h"
#include "SkyConstants.h"
#include "SkyObjects.h"
#include "TGLSLProgram.h"

#include <GLES3/gl3.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

// Answers questions about solar-system bodies and draws their labels, comet tails and shadow
// circles. Methods that take a CSkyObject narrow it with AsPlanet or a type check first, and each
// settles for itself what a failed narrowing means. The drawn size comes from objectRadiusAU,
// which the hit test and the inside-the-primary test share, so both follow the magnification
// settings. The drawing methods share one vertex buffer and the star sprite batch: they flush the
// sprites, draw, then begin a new batch. A catalogue swap spans two calls: reloadSolarSystemData
// records the old file, and installPendingSolarSystemData later frees it.
CSkyDataFile* CSkyChart::pendingOldSolarSystemFile_ = nullptr;
// Both pointers are static, so every chart shares one pending swap. The new file is parked here
// only for a deferred load; after an immediate install just the old pointer is set, waiting for
// its release.
CSkyDataFile* CSkyChart::pendingNewSolarSystemFile_ = nullptr;

namespace {

// Within this distance of the Sun the system counts as in view whatever the direction of sight.
constexpr double kSolarSystemViewRadiusAU = 1000.0;
// Planets and moons are numbered separately, so a number is compared together with the object's
// type. A moon's number is a hundred times its planet's plus an index, as 301 for planet 3.
constexpr int kSun = 0, kEarth = 3, kMoon = 301;

// Body numbers of the moons that are always shown with the planets.
bool IsListedMajorMoon(int n)
{
    // These are Phobos and Deimos, the four Galilean moons, Saturn's moons from Mimas to Phoebe,
    // the five large moons of Uranus, Triton, Nereid and Charon, besides our Moon. Moons outside
    // the list depend on showMinorMoons in isBodyHidden.
    return n == 301 || n == 401 || n == 402 || (n >= 501 && n <= 504) || (n >= 601 && n <= 609) ||
           (n >= 701 && n <= 705) || n == 801 || n == 802 || n == 901;
}

}  // namespace

// The list is released with free, so it must come from malloc or realloc, not from new.
void CSkyChart::DrawListDeleter::operator()(SolarSystemDrawEntry* list) const { std::free(list); }

// ---------------------------------------------------------------------------------------------
// Sizes and colours

double CSkyChart::bodyMagnification(CSkyObject* object)
{
    CPlanet* body = AsPlanet(object);
    if (!body) return 1.0;
    // The Sun is planet 0, so the test for 1 and above keeps planetMagnification from enlarging
    // it.
    if (CSkyObject::getType(body) == kTypePlanet && body->getNumber() >= 1) return document_.planetMagnification;
    if (CSkyObject::getType(body) == kTypeMoon) return document_.moonMagnification;
    return 1.0;
}

// Returns the radius as drawn, with magnification, not the true one. Null gives infinity and an
// object that is not a body gives 0, so a caller that may pass null must check for a finite
// result, as the hit test does.
double CSkyChart::objectRadiusAU(CSkyObject* object)
{
    if (!object) return INFINITY;
    CPlanet* body = AsPlanet(object);
    if (!body) return 0.0;
    double m = bodyMagnification(body);
    const int type = CSkyObject::getType(body);
    const int n = body->getNumber();
    const bool sun = type == kTypePlanet && n == kSun;
    const bool moon = type == kTypeMoon && n == kMoon;
    if ((sun || moon) && !isInOrbitMode()) {
        // In surface view the Sun and the Moon are never drawn under 12 points across the radius,
        // and eclipses computed from this radius match what is drawn.
        const Vector3 d = BodyDirection(body);
        // An undefined direction gives 0 pixels, which leads to the neutral factor 1 below instead
        // of a division by zero.
        const double pixels = IsFiniteVector(d) ? mechanics_.screenRadius(&d, body->getAngularRadius()) : 0.0;
        // The factor that brings the radius to 12 points: at scale 1 a radius of 4 pixels gives 3,
        // and one of 24 pixels gives 0.5.
        const double f = pixels > 0 ? 12.0 * painter_.scale / pixels : 1.0;
        // The Sun is only ever enlarged, so 0.5 becomes 1. The Moon takes the larger of the factor
        // and its magnification: with a factor of 3, a setting of 1 yields 3 and a setting of 5
        // yields 5.
        if (sun)
            m = f >= 1 ? f : 1.0;
        else
            m = std::max(f, double(document_.moonMagnification));
    }
    // The diameter is in kilometres, so dividing by twice the astronomical unit gives a radius in
    // AU. A diameter of 12756 km at magnification 2 gives about 0.0000853 AU.
    return m * body->getDiameter() / kTwiceAUKm;
}

// Leaves rgb untouched for objects that are not bodies and for types without a colour here, so the
// caller must fill in a default first, as bodyGlowColor does with white.
void CSkyChart::bodyColor(CSkyObject* object, float* rgb)
{
    CPlanet* body = AsPlanet(object);
    if (!body) return;
    // Indexed by body number, with the Sun at 0; the range check below guards the access.
    static const float kPlanets[10][3] = {{1, 1, 0.8f},    {0.8f, 0.6f, 0.4f}, {1, 1, 1},    {0.2f, 1, 1},
                                          {1, 0.4f, 0.2f}, {1, 1, 0.6f},       {1, 1, 0.2f}, {0.6f, 1, 0.6f},
                                          {0.6f, 1, 1},    {1, 0.6f, 1}};
    const int type = CSkyObject::getType(body);
    const int n = body->getNumber();
    if (type == kTypePlanet && n >= 0 && n <= 9) {
        SetColorRGB(rgb, kPlanets[n][0], kPlanets[n][1], kPlanets[n][2]);
        if (n == kSun && mechanics_.getDisplayCoordSystem() == kCoordHorizon && document_.showDaylight &&
            isObserverNearSurface()) {
            // The Sun reddens toward the horizon as the daylight fades.
            static const float kRed[3] = {1, 0, 0};
            // The same values as the Sun's entry in the table, so in full daylight the disc keeps
            // its usual colour.
            const float white[3] = {1, 1, 0.8f};
            BlendColors(rgb, kRed, white, layers_->sky.state.daylight);
        }
    } else if (type == kTypeMoon || type == kTypeComet) {
        SetColorRGB(rgb, 0.8f, 0.8f, 0.8f);
    } else if (type == kTypeSpacecraft || type == kTypeSatellite) {
        SetColorRGB(rgb, 0, 1, 0);
    } else if (type == kTypeAsteroid) {
        SetColorRGB(rgb, 0.8f, 0.8f, 0.2f);
    }
}

// ---------------------------------------------------------------------------------------------
// Tests that keep bodies off the list or undrawn

bool CSkyChart::isSolarSystemInView()
{
    CPlanet* sun = mechanics_.sunObject();
    // Without a Sun there is no distance to measure, so the system is taken to be in view.
    if (!sun) return true;
    // The Sun's position is computed first because its distance and direction are read straight
    // after.
    mechanics_.computeSolarSystemObject(sun);
    const double d = sun->getDistance();
    if (d < kSolarSystemViewRadiusAU) return true;
    const Vector3 dir = BodyDirection(sun);
    if (!IsFiniteVector(dir)) return false;
    // From afar the whole 1000 AU sphere is tested, not the Sun's disc: from 10000 AU it has an
    // angular radius of about 5.7 degrees.
    const double pixels = mechanics_.screenRadius(&dir, AngularRadius(kSolarSystemViewRadiusAU, d));
    // Written as a negation so that a NaN radius is also rejected.
    if (!(pixels > 8 * painter_.scale)) return false;
    float x, y;
    return mechanics_.project(&dir, &x, &y) && mechanics_.isOnScreenWithMargin(x, y, pixels);
}

// One shown category among the satellite's slots is enough. An object that is not a satellite
// yields false.
bool CSkyChart::hasShownSatelliteCategory(CSkyObject* object)
{
    CSatellite* satellite = CSkyObject::getType(object) == kTypeSatellite ? static_cast<CSatellite*>(object) : nullptr;
    if (!satellite) return false;
    for (int slot = 0; slot < CSatellite::kCategorySlots; slot++) {
        const int c = satellite->getCategory(slot);
        if (satelliteCategoryShown(c)) return true;
    }
    return false;
}

// Looks only at the document's switches, not at brightness or position. Objects that are not
// bodies, and types without a case, count as not hidden.
bool CSkyChart::isBodyHidden(CSkyObject* object)
{
    CPlanet* body = AsPlanet(object);
    if (!body) return false;
    switch (CSkyObject::getType(body)) {
    case kTypePlanet: return document_.showPlanets != 1;
    case kTypeMoon:
        // Moons follow the planets' switch first, so showMinorMoons has no effect while planets
        // are off.
        if (document_.showPlanets != 1) return true;
        return !(IsListedMajorMoon(body->getNumber()) || document_.showMinorMoons);
    case kTypeSpacecraft: return document_.showSatellites != 1;
    case kTypeSatellite: return !(document_.showSatellites == 1 && hasShownSatelliteCategory(body));
    case kTypeAsteroid: return !document_.showAsteroids;
    case kTypeComet: return !document_.showComets;
    default: return false;
    }
}

// Estimates the magnitude from distances alone as H + 5 log10(r * d), with r the distance from the
// Sun and d that from the observer, both in AU. It needs only the orbit's shape, not the
// asteroid's current position. rObs is the observer's distance from the Sun.
bool CSkyChart::isAsteroidTooFaint(CSkyObject* object, double rObs)
{
    CPlanet* body = AsPlanet(object);
    // The elements are compared with a distance from the Sun, which makes sense only for a body
    // whose primary is body 0.
    if (!body || body->getPrimary() != 0) return false;
    const double H = body->getAbsoluteMagnitudeH();
    const double q = body->getPerihelionDistance(), e = body->getEccentricity();
    double product;
    if (q > rObs) {
        // For an orbit wholly outside the observer, no point gives a smaller product than
        // perihelion in line with the observer. With H 10, q 2 and rObs 1 the product is 2 and the
        // magnitude about 11.5.
        product = q * (q - rObs);
    } else {
        // The aphelion distance: q 0.5 and e 0.2 give 0.75, and with rObs 1 the product is 0.75 *
        // 0.25, about 0.19.
        const double Q = q * (1 + e) / (1 - e);
        // The test on e is needed besides the one on Q, because an e above 1 makes Q negative and
        // so smaller than rObs.
        if (!(Q < rObs) || e >= 1) return false;  // the orbit reaches the observer's distance
        product = Q * (rObs - Q);
    }
    return H + 5 * std::log10(product) > document_.planetMagLimit;
}

// Compares the distance between centres with the primary's drawn radius, so a strongly magnified
// planet swallows its close moons. Both sides are squared, which spares a square root.
bool CSkyChart::isInsidePrimary(CSkyObject* object)
{
    CPlanet* body = AsPlanet(object);
    CPlanet* primary = body ? mechanics_.primaryBodyOf(body) : nullptr;
    if (!primary) return false;
    double r = objectRadiusAU(primary);
    // The Moon orbits at about 60 Earth radii, so an Earth magnified more than that would swallow
    // it. With the default home Earth's true radius is used instead.
    if (CSkyObject::getType(body) == kTypeMoon && body->getNumber() == kMoon && mechanics_.usesDefaultHome())
        r = TrueRadiusAU(primary);
    const Vector3 a = BodyHeliocentric(body), b = BodyHeliocentric(primary);
    Vector3 d;
    VectorSubtract(&a, &b, &d);
    return VectorDot(&d, &d) < r * r;
}

// A moon is kept if its primary's radius, its own radius or the gap between the two exceeds 8
// points on the screen; otherwise it would merge with its primary's dot. The home object passes
// without these tests.
bool CSkyChart::isMoonWorthDrawing(CSkyObject* object)
{
    if (object == mechanics_.homeObject_) return true;
    CPlanet* body = AsPlanet(object);
    CPlanet* primary = body ? mechanics_.primaryBodyOf(body) : nullptr;
    if (!primary) return false;
    const double limit = 8.0 * painter_.scale;
    const Vector3 pd = BodyDirection(primary), md = BodyDirection(body);
    if (!IsFiniteVector(pd) || !IsFiniteVector(md)) return false;
    if (mechanics_.screenRadius(&pd, primary->getAngularRadius()) > limit) return true;
    if (mechanics_.screenRadius(&md, body->getAngularRadius()) > limit) return true;
    return mechanics_.angleToScreenDistance(AngularSeparation(&pd, &md)) > limit;
}

// The body must be at least as far away as its primary, and its centre must lie within the
// primary's disc. The first test keeps a satellite passing in front of the disc visible.
bool CSkyChart::isSatelliteBehindPrimary(CSkyObject* object)
{
    CPlanet* body = AsPlanet(object);
    CPlanet* primary = body ? mechanics_.primaryBodyOf(body) : nullptr;
    if (!primary || body->getDistance() < primary->getDistance()) return false;
    const Vector3 pd = BodyDirection(primary), md = BodyDirection(body);
    return AngularSeparation(&pd, &md) <= primary->getAngularRadius();
}

bool CSkyChart::spacecraftHasOrbit(CSkyObject* object)
{
    if (CSkyObject::getType(object) != kTypeSpacecraft) return false;
    CPlanet* body = static_cast<CPlanet*>(object);
    if (body->getTrajectoryCount() > 0 || body->getTrajectoryData()) return true;
    // Zero and non-finite elements count as not set, so a single usable element is enough to claim
    // an orbit.
    auto set = [](double v) { return std::isfinite(v) && v != 0.0; };
    return set(body->getPerihelionDistance()) || set(body->getEccentricity()) || set(body->getInclination()) ||
           set(body->getPerihelionArgument()) || set(body->getAscendingNode()) || set(body->getMeanAnomalyAtEpoch()) ||
           set(body->getMeanMotion());
}

bool CSkyChart::spacecraftOrbitValidAt(CSkyObject* object, double jd)
{
    // This must come before the cast below, since it also establishes that the object is a
    // spacecraft.
    if (!spacecraftHasOrbit(object)) return false;
    double from, to;
    static_cast<CPlanet*>(object)->getValidity(&from, &to);
    // Both ends of the validity range are inclusive.
    return from <= jd && jd <= to;
}

void CSkyChart::installSolarSystemData(CSkyDataFile* file)
{
    CSkyDatabase* db = mechanics_.database();
    if (!db) return;
    // The file goes in before the ids are checked, so that they are validated against a database
    // that already holds it. Each check works on a copy, so a failed one leaves the stored id as
    // it was.
    db->setSolarSystemFile(file);
    if (selection_.id.file == kSolarSystemFile) {
        SkyObjectID id = selection_.id;
        if (db->validateSkyObjectID(&id)) setSelectedObject(&id);
    }
    if (mechanics_.homeObjectID_.file == kSolarSystemFile) {
        SkyObjectID id = mechanics_.homeObjectID_;
        if (db->validateSkyObjectID(&id)) mechanics_.setHomeObjectID(&id);
    }
}

// Returns null, with no state changed, if there is no database or path or the file does not open.
// A non-null info needs room for two entries; only the second is written.
CSkyDataFile* CSkyChart::reloadSolarSystemData(int32_t* info, const char* path, bool installNow)
{
    CSkyDatabase* db = mechanics_.database();
    if (!db || !path) return nullptr;
    CSkyDataFile* file = db->openSolarSystemFile(path, false);
    if (!file) return nullptr;
    if (info) info[1] = file->recordCount();
    // Taken before the install below, which replaces the database's current file. The old file is
    // not deleted here, even on an immediate install.
    pendingOldSolarSystemFile_ = db->getSolarSystemFile();
    // Makes the next hit test rebuild the draw list instead of using entries from the old
    // catalogue.
    frame_.skyChanged = true;
    if (installNow) {
        file->loadIndex(0);
        installSolarSystemData(file);
    } else {
        pendingNewSolarSystemFile_ = file;
    }
    return file;
}

// A pending catalogue swap goes in: the old file is released before anything of it is listed
// again, and the new one takes its place.
void CSkyChart::installPendingSolarSystemData()
{
    CSkyDatabase* db = mechanics_.database();
    if (!db) return;
    CSkyDataFile* current = db->getSolarSystemFile();
    // Goes ahead if the new file is already installed, so that the old one is no longer current,
    // or if one is parked. If neither holds, the old file is still in use and stays.
    if (pendingOldSolarSystemFile_ && (current != pendingOldSolarSystemFile_ || pendingNewSolarSystemFile_)) {
        // Detached first, so that the database does not refer to a file about to be deleted.
        if (current == pendingOldSolarSystemFile_) db->setSolarSystemFile(nullptr);
        // Textures and trajectories are looked up by their file, so they must go while it still
        // exists.
        releasePlanetTexturesOf(pendingOldSolarSystemFile_);
        clearTrajectories(pendingOldSolarSystemFile_);
        if (pendingOldSolarSystemFile_ != db->getSolarSystemFile()) delete pendingOldSolarSystemFile_;
        pendingOldSolarSystemFile_ = nullptr;
        if (pendingNewSolarSystemFile_) {
            CSkyDataFile* next = pendingNewSolarSystemFile_;
            pendingNewSolarSystemFile_ = nullptr;
            next->loadIndex(0);
            installSolarSystemData(next);
        }
    }
}

void CSkyChart::drawBodyLabel(CSkyObject* object, bool selected, float x, float y, float radius)
{
    CPlanet* body = AsPlanet(object);
    if (!body) return;
    char name[256];
    const char* text = body->getName(name, sizeof name);
    // This branch comes before the check for an empty name, so a selected body without a name
    // still gets its marker.
    if (selected) {
        // The selection marker labels the selected body and keeps its place for the marker view.
        flushStarSprites();
        drawSelectedObjectMarker(body, text, x, y, radius);
        beginStarSprites();
        return;
    }
    if (!text || !*text) return;
    flushStarSprites();
    float color[3];
    styleColor(document_.planetNameRGB, color);
    setColor(color[0], color[1], color[2], 1);
    // The twelve places around the disc from the upper right, as stars and deep-sky objects are
    // labelled.
    drawLabelAround(text, 1, 1, x, y, radius + screen_.symbolSize / 2);
    beginStarSprites();
}

// ---------------------------------------------------------------------------------------------
// Comet tails and shadow circles

void CSkyChart::drawCometTail(CSkyObject* object)
{
    CPlanet* comet = AsPlanet(object);
    if (!comet) return;
    const Vector3 head = BodyHeliocentric(comet);
    const double r = VectorLength(&head);
    // Rejects zero and NaN, as r is a divisor below.
    if (!(r > 0)) return;
    // The tail length in AU for a comet at 1 AU from the Sun, kept between 0.01 and 0.5. An
    // absolute magnitude of 5 gives a flux ratio of 1 and so 0.5.
    const double L = std::clamp(0.5 * MagnitudeToFluxRatio(comet->getAbsoluteMagnitudeH(), 5.0), 0.01, 0.5);
    // The length falls with the square of the distance from the Sun and is capped at 1 AU: an L of
    // 0.5 gives 0.125 at 2 AU, and 1 rather than 2 at 0.5 AU.
    const double T = std::min(L / (r * r), 1.0);
    Vector3 end = head;
    // Stretching the heliocentric position puts the end on the line from the Sun through the head,
    // so the tail points away from the Sun.
    VectorScale(&end, (r + T) / r);
    Vector3 headDir, endDir;
    const double headDistance = mechanics_.apparentDirection(&head, &headDir);
    mechanics_.apparentDirection(&end, &endDir);
    double halfAngle = AngularRadius(0.05 * T, headDistance);
    // Close to the head the angle can reach a right angle, so it is held at 89 degrees before
    // projection.
    if (halfAngle >= kPiFull / 2) halfAngle = 89.0 * kDegToRad;
    const double w = mechanics_.screenRadius(&headDir, halfAngle);
    float hx, hy, ex, ey;
    // The direction midway between head and end stands in for whichever of them cannot be
    // projected, so a tail running out of view is still drawn.
    Vector3 mean = {headDir.x + endDir.x, headDir.y + endDir.y, headDir.z + endDir.z};
    VectorNormalize(&mean);
    if (!mechanics_.project(&headDir, &hx, &hy) && !mechanics_.project(&mean, &hx, &hy)) return;
    if (!mechanics_.project(&endDir, &ex, &ey) && !mechanics_.project(&mean, &ex, &ey)) return;
    const double len = std::hypot(ex - hx, ey - hy);
    // Both measures must be small to skip the comet: a tail seen end-on is short on the screen but
    // may have a wide head.
    if ((len < 8 * painter_.scale && w < 8 * painter_.scale) ||
        !mechanics_.isOnScreenWithMargin(hx, hy, std::max(len, w)))
        return;

    // A soft wedge from the tail's end to the head's tangent points, closed round the head by a fan.
    float grey[3];
    const float mid[3] = {0.5f, 0.5f, 0.5f};
    styleColor(mid, grey);
    const float headColor[4] = {grey[0], grey[1], grey[2], 0.6f};
    const float tailColor[4] = {grey[0], grey[1], grey[2], 0.0f};
    const double axis = std::atan2(ey - hy, ex - hx);
    double open = 0, arc = 2 * kPiFull;
    flushStarSprites();
    // The vertex buffer is shared, so it is emptied only after the flush above.
    painter_.vertices.count = 0;
    if (w < len) {
        // The angle at the head between the axis and each tangent point. With w 10 and len 20 it
        // is 90 - 30 = 60 degrees, which leaves an arc of 240 degrees for the fan. If w reaches
        // len, the end lies within the head, no tangent exists and the fan makes a full circle.
        open = kPiFull / 2 - std::asin(w / len);
        const float t1[2] = {float(hx + w * std::cos(axis + open)), float(hy + w * std::sin(axis + open))};
        const float t2[2] = {float(hx + w * std::cos(axis - open)), float(hy + w * std::sin(axis - open))};
        const float tri[6] = {ex, ey, t1[0], t1[1], t2[0], t2[1]};
        const float colors[12] = {tailColor[0], tailColor[1], tailColor[2], tailColor[3], headColor[0], headColor[1],
                                  headColor[2], headColor[3], headColor[0], headColor[1], headColor[2], headColor[3]};
        addColorTriangle(tri, colors);
        // Fills the gap between the head's centre and the two tangent points with even opacity, as
        // the fan covers only the far side.
        const float inner[6] = {float(hx), float(hy), t1[0], t1[1], t2[0], t2[1]};
        const float innerColors[12] = {headColor[0], headColor[1], headColor[2], headColor[3],
                                       headColor[0], headColor[1], headColor[2], headColor[3],
                                       headColor[0], headColor[1], headColor[2], headColor[3]};
        addColorTriangle(inner, innerColors);
        arc = 2 * kPiFull - 2 * open;
    }
    // Steps of roughly 5 degrees, with at least one so that the division by steps holds.
    const int steps = std::max(1, int(arc * 180 / kPiFull / 5));
    for (int i = 0; i < steps; i++) {
        const double a0 = axis + open + arc * i / steps, a1 = axis + open + arc * (i + 1) / steps;
        const float tri[6] = {float(hx),
                              float(hy),
                              float(hx + w * std::cos(a0)),
                              float(hy + w * std::sin(a0)),
                              float(hx + w * std::cos(a1)),
                              float(hy + w * std::sin(a1))};
        const float colors[12] = {headColor[0], headColor[1], headColor[2], headColor[3], tailColor[0], tailColor[1],
                                  tailColor[2], tailColor[3], tailColor[0], tailColor[1], tailColor[2], tailColor[3]};
        addColorTriangle(tri, colors);
    }
    // Additive over the sky, blended by each vertex's opacity.
    if (TGLSLProgram* program = BasicLightingProgram()) {
        // Texture and material are switched off so that the vertex colours alone decide the
        // result.
        program->SetUniform1i("u_UseTexture", 0);
        program->SetUniform1i("u_UseMaterial", 0);
    }
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE);
    drawPositions(GL_TRIANGLES, painter_.vertices.count, true);
    glDisable(GL_BLEND);
    painter_.vertices.count = 0;
    beginStarSprites();
}

// With onMoon the circles are the Earth's shadow at the Moon; otherwise they are the Moon's shadow
// at the Earth.
void CSkyChart::drawShadowCircles(bool onMoon)
{
    CPlanet* earth = mechanics_.database() ? mechanics_.database()->findPlanetByNumber(kEarth) : nullptr;
    CPlanet* moon = mechanics_.database() ? mechanics_.database()->findPlanetByNumber(kMoon) : nullptr;
    if (!earth || !moon) return;
    // In orbit mode the Earth's shadow is shown only to an observer on the Earth, and the Moon's
    // only when the Moon is the home object.
    if (isInOrbitMode()) {
        if (onMoon && !mechanics_.observerIsOnEarth()) return;
        if (!onMoon && mechanics_.homeObject_ != moon) return;
    }
    Vector3 direction;
    double umbra, penumbra;
    if (!shadowConeAt(onMoon ? earth : moon, onMoon ? moon : earth, &direction, &umbra, &penumbra)) return;
    float x, y;
    if (!mechanics_.project(&direction, &x, &y)) return;
    const float pr = float(mechanics_.screenRadius(&direction, penumbra)),
                ur = float(mechanics_.screenRadius(&direction, umbra));
    // The penumbra encloses the umbra, so its radius serves as the margin for both circles.
    if (!mechanics_.isOnScreenWithMargin(x, y, pr)) return;
    flushStarSprites();
    const float white[3] = {1, 1, 1};
    float c[3];
    styleColor(white, c);
    setColor(c[0], c[1], c[2], 1);
    drawCircle(false, x, y, pr, 0);
    drawCircle(false, x, y, ur, 0);
    beginStarSprites();
}

// ---------------------------------------------------------------------------------------------
// Hit test

bool CSkyChart::isWithinSymbolRadius(const float* point, CSkyObject*, float x, float y, float radius)
{
    // The symbol size is added as tolerance, so that a body of almost no drawn size can still be
    // hit.
    return std::hypot(point[0] - x, point[1] - y) < radius + screen_.symbolSize;
}

// Writes up to maxCount ids and returns how many. The draw list is walked backwards, so the body
// drawn last, on top, comes first.
int CSkyChart::findSolarSystemObjectsAt(const float* point, SkyObjectID* ids, int maxCount)
{
    CSkyDatabase* db = mechanics_.database();
    if (!db || !ids || maxCount <= 0) return 0;
    if (frame_.skyChanged) buildSolarSystemDrawList(isSolarSystemInView());
    int found = 0;
    for (int k = layers_->solarSystem.state.drawCount - 1; k >= 0 && found < maxCount; k--) {
        const SolarSystemDrawEntry entry = layers_->solarSystem.state.drawList[k];
        if (entry.file != kSolarSystemFile && entry.file != kUserObjectFile) continue;
        CSkyDataFile* file = db->getDataFile(entry.file);
        bool resident = true;
        CSkyObject* object = file ? file->getObject(uint32_t(entry.region), uint32_t(entry.index), &resident) : nullptr;
        // An object that is not resident belongs to the caller; holding it here frees it on each
        // path out of the iteration, the many continues included.
        std::unique_ptr<CSkyObject> owned(object && !resident ? object : nullptr);
        CPlanet* body = AsPlanet(object);
        if (!body) continue;
        const int type = CSkyObject::getType(body);
        const int n = body->getNumber();
        if (type == kTypePlanet && n == kEarth && mechanics_.observerIsOnEarth() && !mechanics_.homeObject_) continue;
        double drawn = objectRadiusAU(body);
        if (!std::isfinite(drawn)) drawn = 0;
        // The observer is inside the body as drawn, so it has no disc to hit.
        if (body->getDistance() < drawn) continue;
        const Vector3 direction = BodyDirection(body);
        if (!IsFiniteVector(direction)) continue;
        const double angle = AngularRadius(drawn, body->getDistance());
        double g = mechanics_.screenRadius(&direction, angle);
        // In surface view the Sun and the Moon offer a target of at least 8 points in radius.
        if (!isInOrbitMode() && ((type == kTypePlanet && n == kSun) || (type == kTypeMoon && n == kMoon)))
            g = std::max(g, 8.0 * painter_.scale);
        const bool selected = entry.file == kSolarSystemFile && selection_.id.file == kSolarSystemFile &&
                              int(selection_.id.region) == entry.region && selection_.id.index == entry.index;
        // The selected body and the home object can be hit even when too faint or too close to
        // their primary. For others, faintness matters only while the disc is under 8 points.
        if (!selected && body != mechanics_.homeObject_) {
            if (g < 8 * painter_.scale && body->getMagnitude() > document_.planetMagLimit) continue;
            if (type == kTypeMoon && !isMoonWorthDrawing(body)) continue;
        }
        float x, y;
        if (!mechanics_.project(&direction, &x, &y) || !mechanics_.isOnScreenWithMargin(x, y, g)) continue;
        // Rejects a body wholly outside the circle around the view: with a field diagonal of 60
        // degrees and a radius of 0.25, anything over 30.25 degrees from the centre.
        if (mechanics_.angleFromCenter(&direction) > angle + mechanics_.getFieldDiagonal() / 2) continue;
        if (!isWithinSymbolRadius(point, body, x, y, float(g)) || !db->objectMatchesCriteria(body)) continue;
        // Large on the screen, the selected body (or the body of the selected feature) reports
        // the features under the point when there are any.
        const bool featureBody = CSkyObject::getType(selection_.object) == kTypeFeature &&
                                 db->getPlanetOfFeature(AsPlanetFeature(selection_.object)) == body;
        if (g > 32 * painter_.scale && (selected || featureBody)) {
            prepareBodyRenderRecord(body);
            // Only the room left in ids is offered, so found cannot pass maxCount. Any features
            // found replace the body's own id; with none, the body is reported below.
            const int features = findSurfaceFeaturesAt(body, point, ids + found, maxCount - found);
            if (features > 0) {
                found += features;
                continue;
            }
        }
        db->makeSkyObjectID(&ids[found], kSolarSystemFile, 0, uint16_t(entry.index), body);
        found++;
    }
    return found;
}
