// The solar-system layer: the Sun, planets, moons, minor bodies, satellites and spacecraft drawn
// farthest first from a draw list that is rebuilt only when the sky changed, with their orbit
// parts sorted in among them so that nearer bodies and orbit arcs cover farther ones. The layer
// keeps the draw list, the satellite categories shown and the GL renderers of the Sun, the
// shadows, the KML overlay and the planets' globes; the chart's members of the pass hand over to
// it, and the bodies themselves are drawn by the chart (discs, maps, rings, orbits, labels).
#include "ChartLayers.h"
#include "ChartPainter.h"
#include "ChartSolarSystem.h"
#include "CPlanetRenderer.h"
#include "CSkyChart.h"
#include "Photometry.h"
#include "SkyObjects.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace {

// How far the rings reach, in radii of the body. drawEntry multiplies the radius by this to decide
// whether anything of the planet can be on screen, so a ring still counts while the globe itself
// is outside the view.
constexpr double kRingExtentSaturn = 2.33;
constexpr double kRingExtentUranus = 1.96;
constexpr int kSun = 0, kEarth = 3, kSaturn = 6, kUranus = 7, kMoon = 301;
// A record index in the data set, compared with an entry's index, whereas kEarth is compared with
// getNumber(). The two happen to be equal but are not interchangeable.
constexpr int kEarthIndex = 3;

// Farthest first (a function object, so that the heap's comparisons are inlined).
struct Farther {
    // Strict comparison, as the heap functions require. Used as their "less than", it puts the
    // largest depth at the front once the heap is sorted.
    bool operator()(const SolarSystemDrawEntry& a, const SolarSystemDrawEntry& b) const { return a.depth > b.depth; }
};

}  // namespace

ChartLayers::SolarSystem::SolarSystem() : Layer("drawSolarSystem", Kind::kSky) {}

ChartLayers::SolarSystem::~SolarSystem() = default;

// Only brings the draw list up to date. draw() walks the list as it finds it, so this has to run
// first in a frame.
void ChartLayers::SolarSystem::update(CSkyChart& c, ChartPainter&, const Frame&) { updateList(c); }

void ChartLayers::SolarSystem::draw(CSkyChart& c, ChartPainter& p, const Frame&)
{
    c.noteFrameStep("drawSolarSystem");
    drawBodies(c, p);
}

// ---------------------------------------------------------------------------------------------
// The draw list

void ChartLayers::SolarSystem::addOrbitEntries(CSkyChart& c, CPlanet* body, int region, int index, int file)
{
    // Adds both parts of an orbit or neither: with room for just one entry, or without a primary
    // to measure from, the body goes without its orbit.
    CPlanet* primary = c.mechanics_.primaryBodyOf(body);
    if (!primary || state.drawCount + 2 > state.drawCapacity) return;
    const double d = body->getDistance(), dp = primary->getDistance();
    const double r = TrueRadiusAU(body);
    const Vector3 a = BodyHeliocentric(body), b = BodyHeliocentric(primary);
    const double sep = VectorDistance(&a, &b);
    SolarSystemDrawEntry* list = state.drawList.get();
    // The arc the body stands on gets depth d + r, just behind the body, so that the body is
    // painted over its own line. The other arc is placed by the distance to the primary. With d =
    // 1.0, dp = 1.5, sep = 0.6 and a tiny r, the far part gets 1.6 and the near part just over
    // 1.0, which gives the order far arc, primary, near arc, body. With d = 2.0 the near part gets
    // 1.4 and the far part just over 2.0, so the order is far arc, body, primary, near arc.
    list[state.drawCount++] = {-1, region, index, file, float(d < dp ? d + r : std::fabs(d - sep))};
    list[state.drawCount++] = {+1, region, index, file, float(d > dp ? d + r : d + sep)};
}

void ChartLayers::SolarSystem::addEntry(CSkyChart& c, CPlanet* body, int region, int index, int file)
{
    // A full list drops the entry silently, so the capacity estimate in buildList has to cover
    // whatever is added here. The body's distance must already be computed, as it becomes the
    // sorting depth.
    if (state.drawCount >= state.drawCapacity) return;
    state.drawList[state.drawCount++] = {0, region, index, file, float(body->getDistance())};
    const ChartDocument& k = c.frameInputs().document;
    const SkyObjectID& selection = c.frameInputs().selectedID;
    const int type = CSkyObject::getType(body);
    const bool selected =
        selection.file == kSolarSystemFile && int(selection.region) == region && selection.index == index;
    // One condition joined by "or", so a body that qualifies in several ways, say a selected
    // planet while planet orbits are shown, still gets its two orbit entries once. The Sun is a
    // planet by type but is left out of the planet orbits.
    if ((type == kTypePlanet && body->getNumber() != kSun && k.showPlanetOrbits == 1) ||
        (type == kTypeMoon && k.showMoonOrbits == 1) || (k.showSelectedObjectOrbit == 1 && selected) ||
        (k.showHighlightedObjectOrbits == 1 && c.isHighlighted(kSolarSystemFile, region, index)))
        addOrbitEntries(c, body, region, index, file);
}

// With full false, the selected body and record 0 of each file are the only candidates; the other
// bodies just give up their textures. That is the short list updateList asks for while the solar
// system is out of view.
void ChartLayers::SolarSystem::buildList(CSkyChart& c, bool full)
{
    CSkyDatabase* db = c.mechanics_.database();
    if (!db) return;
    // A pending catalogue swap goes in first: the old file is released before anything of it is
    // listed again.
    c.installPendingSolarSystemData();

    // Emptied before the checks that can return early, so that a missing data file or a failed
    // allocation leaves an empty list and not stale entries.
    state.drawCount = 0;
    CSkyDataFile* files[2] = {db->getSolarSystemFile(), db->getUserObjectFile()};
    const int numbers[2] = {kSolarSystemFile, kUserObjectFile};
    // The user file takes part only when it has an index of user objects; the capacity sum below
    // relies on this when it uses the result of findIndex without testing it.
    if (files[1] && !files[1]->findIndex(kUserObjectFile)) files[1] = nullptr;
    if (!files[0] || !files[0]->root()) return;

    const ChartDocument& k = c.frameInputs().document;
    long capacity = files[0]->root()->objectCount();
    // An orbit takes two entries, so 18 leaves room for nine planet orbits and 360 for 180 moon
    // orbits.
    if (k.showPlanetOrbits) capacity += 18;
    if (k.showMoonOrbits) capacity += 360;
    if (k.showSelectedObjectOrbit) capacity += 2;
    if (k.showHighlightedObjectOrbits == 1) capacity += 2 * long(c.highlightedCount());
    if (files[1]) capacity += files[1]->findIndex(kUserObjectFile)->count();
    if (files[1] && files[1]->root()) capacity += files[1]->root()->objectCount();
    // The list grows only; while time flows it is rebuilt every frame without allocating.
    if (capacity > state.drawCapacity || !state.drawList) {
        // Nothing is copied from the old array, which is fine because drawCount is already 0. On
        // failure the capacity becomes 0 too, which makes addEntry refuse every entry.
        state.drawList.reset(static_cast<SolarSystemDrawEntry*>(std::calloc(capacity, sizeof(SolarSystemDrawEntry))));
        state.drawCapacity = state.drawList ? int(capacity) : 0;
        if (!state.drawList) return;
    }

    const double jd = c.mechanics_.dynamicalJulianDate();
    const SkyObjectID& selection = c.frameInputs().selectedID;
    CPlanet* selected = selection.file == kSolarSystemFile ? AsPlanet(c.frameInputs().selectedObject) : nullptr;
    // The selected body goes in ahead of the walk and skips its filters: it is listed even when
    // hidden, too faint or outside its validity dates. The walk passes over it later so that it is
    // not listed twice.
    if (selected) {
        c.releaseSphereMesh(selected);
        c.releaseRingMesh(selected);
        c.mechanics_.computeSolarSystemObject(selected);
        SkyObjectID proxy;
        const bool proxied = db->findProxyObjectID(&proxy, selection.file, selection.region, selection.index);
        addEntry(c, selected, int(selection.region), selection.index, proxied ? kUserObjectFile : kSolarSystemFile);
    }

    const Vector3& observer = c.mechanics_.observerPosition();
    const double observerSunDistance = VectorLength(&observer);
    for (int f = 0; f < 2; f++) {
        CSkyDataFile* file = files[f];
        CSkyDataRegion* root = file ? file->root() : nullptr;
        if (!root) continue;
        for (uint32_t i = 0; i < root->objectCount(); i++) {
            CSkyObject* object = root->object(i);
            if (!object) continue;
            const int type = CSkyObject::getType(object);
            // Surface features never become entries of their own; they are only invalidated along
            // with the bodies.
            if (type == kTypeFeature) {
                c.mechanics_.invalidateObject(object);
                continue;
            }
            CPlanet* body = AsPlanet(object);
            if (!body || body == selected) continue;
            // Done before the filters, so that bodies left out of the list are invalidated and
            // lose their meshes as well.
            c.mechanics_.invalidateObject(body);
            c.releaseSphereMesh(body);
            c.releaseRingMesh(body);
            if (!full && i > 0) {
                c.releaseBodyTextureSlots(body);
                c.releaseRingTexture(body);
                continue;
            }
            // Highlighted bodies whose orbits are shown, and the observer's home body, get past
            // the hidden and faintness tests, but not past the validity dates or the tests that
            // follow.
            const bool kept = (k.showHighlightedObjectOrbits == 1 && c.isHighlighted(kSolarSystemFile, 0, int(i))) ||
                              body == c.mechanics_.homeObject();
            if (!kept &&
                (c.isBodyHidden(body) || (type == kTypeAsteroid && c.isAsteroidTooFaint(body, observerSunDistance))))
                continue;
            double from, to;
            body->getValidity(&from, &to);
            // Both ends of the validity interval are included. Testing before the computation
            // spares the work for bodies that have no valid place at this date.
            if (jd < from || jd > to) continue;
            // Has to precede the tests below and addEntry, which use the body's place and distance
            // for this moment.
            c.mechanics_.computeSolarSystemObject(body);
            if ((type == kTypeMoon || type == kTypeSatellite) && c.isInsidePrimary(body)) continue;
            if (type == kTypeSpacecraft && !c.spacecraftOrbitValidAt(body, jd)) continue;
            addEntry(c, body, 0, int(i), numbers[f]);
        }
    }
    // Farthest first; entries at equal depth keep no particular order.
    SolarSystemDrawEntry* list = state.drawList.get();
    // Sorts in place, with no extra memory. Depths 1.0, 1.6, 1.5 come out as 1.6, 1.5, 1.0.
    std::make_heap(list, list + state.drawCount, Farther());
    std::sort_heap(list, list + state.drawCount, Farther());
}

// ---------------------------------------------------------------------------------------------
// The pass

void ChartLayers::SolarSystem::updateList(CSkyChart& c)
{
    CSkyDatabase* db = c.mechanics_.database();
    if (!db || !db->getSolarSystemFile()) return;
    // A list of fewer than two entries counts as the short one and is filled when the solar system
    // comes into view; one of more than two is cut down when it leaves. Otherwise the list is
    // rebuilt only when the sky changed, and a still sky reuses it.
    const bool inView = c.isSolarSystemInView();
    if (inView && state.drawCount < 2)
        buildList(c, true);
    else if (!inView && state.drawCount > 2)
        buildList(c, false);
    else if (c.skyChanged())
        buildList(c, inView);
}

void ChartLayers::SolarSystem::drawBodies(CSkyChart& c, ChartPainter& p)
{
    CSkyDatabase* db = c.mechanics_.database();
    if (!db || !db->getSolarSystemFile()) return;
    // Cleared before the walk, so that the flag does not carry over from an earlier pass.
    c.layers().eclipses.state.sunDrawn = false;

    c.buildStarTexture();
    c.beginStarSprites();
    p.setLineWidth(p.scale == 2 ? 1.0f : 1.5f);
    p.pen.thickLines = true;
    p.setLabelFont("Arial", c.frameInputs().style.planetLabelFontSize);

    const ChartDocument& k = c.frameInputs().document;
    CSkyObject* borrowed = nullptr;  // a non-resident object of the previous entry
    for (int i = 0; i < state.drawCount; i++) {
        // Freed at the top of the next round and not at the end of this one, because the body is
        // used until the round ends and several paths leave it by continue. The last one is freed
        // after the loop.
        delete borrowed;
        borrowed = nullptr;
        const SolarSystemDrawEntry entry = state.drawList[i];
        if (entry.file == kSolarSystemFile && entry.index == kEarthIndex && c.mechanics_.usesDefaultHome() &&
            c.isObserverNearSurface())
            continue;  // standing on the Earth: its disc would fill the lower half of the sky
        CSkyDataFile* file = db->getDataFile(entry.file);
        bool resident = true;
        CSkyObject* object = file ? file->getObject(uint32_t(entry.region), uint32_t(entry.index), &resident) : nullptr;
        if (object && !resident) borrowed = object;
        CPlanet* body = AsPlanet(object);
        if (!body) continue;
        const bool drawn = drawEntry(c, p, entry, body);
        // What follows belongs to the body's own entry. Releasing on an orbit entry could throw
        // away maps that the body entry still needs.
        if (entry.kind != 0) continue;

        const int type = CSkyObject::getType(body);
        // Drawn at the Moon's turn for an observer on the Earth and at the Earth's turn for one
        // elsewhere, whether or not drawEntry showed the body itself.
        if (k.showEarthMoonShadowCircles == 1) {
            if (type == kTypeMoon && body->getNumber() == kMoon && c.mechanics_.observerIsOnEarth())
                c.drawShadowCircles(true);
            if (type == kTypePlanet && body->getNumber() == kEarth && !c.mechanics_.observerIsOnEarth())
                c.drawShadowCircles(false);
        }
        // A body that was culled gives back its textures and meshes, so that they are held for the
        // bodies on view.
        if (!drawn) {
            c.releaseBodyTextureSlots(body);
            c.releaseRingTexture(body);
            c.releaseSphereMesh(body);
            c.releaseRingMesh(body);
        }
    }
    delete borrowed;
    c.flushStarSprites();
}

// Runs the steps of one list entry; true when a body was drawn.
bool ChartLayers::SolarSystem::drawEntry(CSkyChart& c, ChartPainter& p, const SolarSystemDrawEntry& entry,
                                         CPlanet* body)
{
    const ChartDocument& k = c.frameInputs().document;
    const int type = CSkyObject::getType(body);
    const int n = body->getNumber();
    if (body == c.mechanics_.homeObject() && type != kTypeSatellite &&
        c.mechanics_.getDisplayCoordSystem() == kCoordHorizon && c.isObserverNearSurface())
        return false;
    // Repeated from buildList because the selected body enters the list without this test.
    if (type == kTypeSpacecraft && !c.spacecraftOrbitValidAt(body, c.mechanics_.dynamicalJulianDate())) return false;
    if (entry.kind != 0) {
        c.drawOrbit(body, entry.kind);
        return true;
    }
    const SkyObjectID& selection = c.frameInputs().selectedID;
    const bool selected = entry.file == kSolarSystemFile && selection.file == kSolarSystemFile &&
                          int(selection.region) == entry.region && selection.index == entry.index;
    const float magnitude = body->getMagnitude();
    const float limit = k.planetMagLimit;
    // Comes before the culling below, so a tail can still be drawn when the comet's head is off
    // the screen.
    if (type == kTypeComet && (magnitude <= limit || selected)) c.drawCometTail(body);

    const double distance = body->getDistance();
    const double radius = TrueRadiusAU(body);
    // An observer inside the body sees nothing of it. An unknown diameter gives radius 0 and
    // passes.
    if (distance < radius) return false;
    double extent = radius;
    if (type == kTypePlanet && n == kSaturn) extent *= kRingExtentSaturn;
    if (type == kTypePlanet && n == kUranus) extent *= kRingExtentUranus;
    const double magnify = c.bodyMagnification(body);
    // Two sizes run through the rest: the bound, rings included, decides visibility, while the
    // disc without rings is what gets drawn and labelled.
    const double boundAngle = AngularRadius(extent * magnify, distance);
    const Vector3 direction = BodyDirection(body);
    if (!IsFiniteVector(direction)) return false;
    double boundPixels = c.mechanics_.screenRadius(&direction, boundAngle);
    double discPixels = c.mechanics_.screenRadius(&direction, AngularRadius(radius * magnify, distance));
    const bool sun = type == kTypePlanet && n == kSun;
    if (!c.isInOrbitMode()) {
        if (sun || (type == kTypeMoon && n == kMoon)) {
            // Outside orbit mode the Sun and the Moon never shrink below a radius of 12 pixels
            // times the scale, 24 at scale 2. The bound is raised with the disc, so that it is not
            // the smaller of the two.
            discPixels = std::max(discPixels, 12.0 * p.scale);
            boundPixels = std::max(boundPixels, discPixels);
        }
    }
    // The Sun stays in view while its glow does.
    if (sun) boundPixels = std::max(boundPixels, double(c.sunGlowRadius(float(discPixels), magnitude)));

    const bool home = body == c.mechanics_.homeObject();
    if (!selected && !home) {
        // A disc of 8 scaled pixels or more is drawn however faint the body is; a smaller one has
        // to meet the magnitude limit. The selected and home bodies are exempt.
        if (discPixels < 8 * p.scale && magnitude > limit) return false;
        if (type == kTypeMoon && !c.isMoonWorthDrawing(body)) return false;
    }
    float x, y;
    if (!c.mechanics_.project(&direction, &x, &y) || !c.mechanics_.isOnScreenWithMargin(x, y, boundPixels))
        return false;
    // A second check, made on the sphere: with a field diagonal of 60 degrees and a bound of 1
    // degree, a body more than 31 degrees from the centre is dropped.
    if (c.mechanics_.angleFromCenter(&direction) > boundAngle + c.mechanics_.getFieldDiagonal() / 2) return false;
    if (c.isInOrbitMode() && type == kTypeSatellite && c.isSatelliteBehindPrimary(body)) return false;

    c.drawBody(body, x, y, float(discPixels));
    float name[3];
    p.styleColor(k.planetNameRGB, name);
    p.setColor(name[0], name[1], name[2], 1);
    // The first matching case wins, so a body gets one label at most from here. Types not named
    // below, such as spacecraft, are labelled only when selected.
    if (selected) {
        c.drawBodyLabel(body, true, x, y, float(discPixels));
    } else if (k.showHighlightedObjectLabels == 1 && c.isHighlighted(entry.file, entry.region, entry.index)) {
        // the highlight pass labels it
    } else if (((type == kTypePlanet || type == kTypeMoon) && k.showPlanetNames == 1) ||
               ((type == kTypeAsteroid || type == kTypeComet || type == kTypeSatellite) &&
                k.showMinorPlanetNames == 1)) {
        c.drawBodyLabel(body, false, x, y, float(discPixels));
    }
    return true;
}

// ---------------------------------------------------------------------------------------------
// The chart's members of the pass

void CSkyChart::buildSolarSystemDrawList(bool full) { layers_->solarSystem.buildList(*this, full); }

// Updates and draws in one call with the chart's own painter, where the layer does these as two
// steps.
void CSkyChart::drawSolarSystem()
{
    layers_->solarSystem.updateList(*this);
    layers_->solarSystem.drawBodies(*this, painter_);
}

CSunRenderer& CSkyChart::sunRenderer() { return layers_->solarSystem.renderers.sun; }

CShadowRenderer& CSkyChart::shadowRenderer() { return layers_->solarSystem.renderers.shadow; }

CKMLOverlay& CSkyChart::kmlOverlay() { return layers_->solarSystem.renderers.kml; }

// The layer keeps ownership; callers must not delete the pointer.
CPlanetRenderer* CSkyChart::planetRenderer() const { return layers_->solarSystem.renderers.planet.get(); }
