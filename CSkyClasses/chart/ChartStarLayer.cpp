// The star layer: the catalogue stars bright enough and in the field, placed on the view region by
// region (from the regions' star arrays where they have them, the nearest stars last, the
// selection apart), with the orbits of binaries large enough to show, then drawn from that list
// as sprites, glows, orbits and labels. Whole catalogue regions are skipped by their brightest
// star and by whether their box can touch the viewport (the chart's isRegionHidden). The sprites,
// their texture and the star colours are the chart's (CSkyChartStars.cpp), as other layers draw
// stars too; the chart's star pass members hand over to the layer.
#include "CatalogNumbers.h"
#include "CBinaryStar.h"
#include "ChartLayers.h"
#include "ChartPainter.h"
#include "CSkyChart.h"
#include "CSkyDatabase.h"
#include "CSkyDataFile.h"
#include "CSkyDataRegion.h"
#include "CStar.h"
#include "Photometry.h"
#include "SkyConstants.h"
#include "SkyObjects.h"
#include "StarBatch.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

namespace {

// Compared with the distance from the observer. Seen from the Earth no known star but the Sun is
// this close, the nearest being about 1.3 parsecs away, so the rule matters once the observer
// travels among the stars.
constexpr double kNearStarParsecs = 1.0;

using PlacedStar = CSkyChart::PlacedStar;

}  // namespace

void ChartLayers::Stars::place(CSkyChart& chart)
{
    const ChartDocument& document = chart.frameInputs().document;
    State& stars = state;
    // Emptied before the early return, so that switching the stars off leaves no old places
    // behind.
    stars.placed.clear();
    CSkyDatabase* db = chart.mechanics_.database();
    if (!db || !document.showStars) return;
    // Minus infinity makes the magnitude test in placeOne fail for every finite magnitude, which
    // turns its labels off when the density is 0.
    stars.labelMagLimit =
        document.starNameDensity > 0
            ? MagLimitForFOV(document.starMagLimitBase, chart.mechanics_.getDisplayFOV(), document.starNameDensity)
            : -INFINITY;

    // A null marks a free slot, and slots are filled from the front, so the first null is also the
    // end of the list. Both placeOne and placeNear depend on that.
    std::fill(std::begin(stars.nearStars), std::end(stars.nearStars), nullptr);
    const int selectedType = CSkyObject::getType(chart.frameInputs().selectedObject);
    if (selectedType >= 1 && selectedType <= 9) {
        // The selected star takes the first slot whatever its magnitude or distance. It reaches
        // the list through placeNear, which is why placeOne skips it.
        stars.nearStars[0] = AsStar(chart.frameInputs().selectedObject);
        if (chart.skyChanged()) chart.mechanics_.computeStar(chart.frameInputs().selectedObject);
    }

    placeFile(chart, kStarsFile, nullptr);
    placeFile(chart, kUserObjectFile, nullptr);
    // An observer far away gets stars from the main catalogue and the user objects only.
    if (!chart.isObserverFarAway()) {
        placeFile(chart, kTychoStarsFile, nullptr);
        placeFile(chart, kGAIAStarsFile, nullptr);
        placeFile(chart, kGAIAExtensionFile, nullptr);
    }
    // Must follow all the files, since placeOne collects the near stars while they are walked.
    placeNear(chart);
}

void ChartLayers::Stars::drawPlaced(CSkyChart& chart, ChartPainter& painter)
{
    const ChartDocument& document = chart.frameInputs().document;
    if (!chart.mechanics_.database() || !document.showStars) return;
    state.drawn = 0;
    chart.buildStarTexture();
    chart.beginStarSprites();
    painter.setLabelFont("Arial", chart.frameInputs().style.starNameFontSize);
    for (const PlacedStar& placed : state.placed) {
        switch (placed.kind) {
        // Closes the sprite batch at the end of each region and opens a new one for the next.
        case PlacedStar::kRegionEnd:
            chart.flushStarSprites();
            chart.beginStarSprites();
            break;
        case PlacedStar::kBinaryOrbit: drawBinaryOrbit(chart, painter, placed); break;
        case PlacedStar::kStar: {
            // The radius the star was drawn with is handed on, so that the label clears the star.
            const float radius = chart.drawStar(placed.star, placed.x, placed.y);
            if (placed.labelled) drawLabel(chart, painter, placed.star, placed.selected, placed.x, placed.y, radius);
            break;
        }
        }
    }
    chart.flushStarSprites();
}

void ChartLayers::Stars::placeFile(CSkyChart& chart, int fileType, CSkyDataRegion* region)
{
    const ChartDocument& document = chart.frameInputs().document;
    CSkyDataFile* file = chart.mechanics_.database()->getDataFile(fileType);
    if (!file || !file->root()) return;
    if (!region) region = file->root();
    // Returning here prunes the whole subtree, as the children are reached only through their
    // parent. It also happens before the flux floor is set, so the floor is not left standing.
    if (chart.isRegionHidden(fileType, region)) return;
    const bool root = region == file->root();
    // Set once at the root and cleared after the recursion, so that it holds for every region
    // below. Magnitudes are logarithmic: a limit of 5 corresponds to a flux ratio of 0.01.
    if (root) chart.mechanics_.setStarFluxFloor(MagnitudeToFluxRatio(document.starMagLimit, 0));
    // Regions are read on first need, after the visibility test, so that hidden ones cost no
    // reading.
    if (!region->isLoaded()) file->loadRegion(region);

    StarBatch* batch = state.useArrays ? region->starBatch() : nullptr;
    if (batch)
        placeBatch(chart, fileType, region, *batch);
    else
        for (uint32_t i = 0; i < region->objectCount(); i++) placeSingle(chart, fileType, region, i);
    // The marker follows the region's own stars and precedes its children, which add their own
    // markers.
    state.placed.emplace_back().kind = PlacedStar::kRegionEnd;
    for (int k = 0; k < 8; k++)
        if (CSkyDataRegion* child = region->child(k)) placeFile(chart, fileType, child);
    if (root) chart.mechanics_.setStarFluxFloor(0);
}

void ChartLayers::Stars::placeBatch(CSkyChart& chart, int fileType, CSkyDataRegion* region, StarBatch& batch)
{
    const ChartDocument& document = chart.frameInputs().document;
    // The places change with the sky; a frame of the same sky computes only the stars that had
    // none, as the limit (and with it the flux floor) may have risen since.
    chart.mechanics_.computeStarBatch(batch, !chart.skyChanged() && batch.placesComputed);
    // Projects the whole batch in one call, off-screen stars included. The results are read by the
    // same index i as the region's objects.
    chart.mechanics_.projectDirections(batch.px.data(), batch.py.data(), batch.pz.data(), batch.size(), batch.sx.data(),
                                       batch.sy.data(), batch.shown.data());
    const float limit = document.starMagLimit;
    for (uint32_t i = 0; i < batch.size(); i++) {
        // Stars the arrays cannot handle alone go through the object path, which also deals with
        // binary orbits.
        if (batch.kind[i] == StarBatch::kSingleStar) {
            placeSingle(chart, fileType, region, i);
            continue;
        }
        // Written as a negated comparison so that a magnitude that is not a number is rejected as
        // well.
        if (batch.kind[i] != StarBatch::kArrayStar || !(batch.placeMagnitude[i] <= limit)) continue;
        // A star bright enough carries its place in its object, as the walk over the objects
        // leaves it: the drawing, the labels and the nearest stars read it there, and passes that
        // reach stars beyond the view's edge read it on the frames that follow.
        CSkyObject* object = region->object(i);
        chart.mechanics_.storeStarBatchPlace(batch, i, object);
        const float x = batch.sx[i], y = batch.sy[i];
        // The screen position is looked at only when the projection marked the star as shown.
        if (!batch.shown[i] || !chart.mechanics_.isOnScreen(x, y)) continue;
        CStar* star = AsStar(object);
        placeOne(chart, fileType, region, i, star, batch.placeMagnitude[i], x, y);
    }
}

void ChartLayers::Stars::placeSingle(CSkyChart& chart, int fileType, CSkyDataRegion* region, uint32_t i)
{
    const ChartDocument& document = chart.frameInputs().document;
    CSkyObject* object = region->object(i);
    if (!IsStarLikeType(CSkyObject::getType(object))) return;
    CStar* star = AsStar(object);
    if (!star) return;
    float m = star->getMagnitude();
    // An infinite magnitude is treated as not computed, so such a star is tried again even when
    // the sky has not changed.
    if (chart.skyChanged() || std::isinf(m)) {
        chart.mechanics_.computeStar(star);
        m = star->getMagnitude();
    }
    if (!(m <= document.starMagLimit)) return;
    // Placed before the star's own screen test, because an orbit can reach into the view while the
    // star lies outside it.
    if (document.showDoubleStars && AsBinaryStar(star)) placeBinaryOrbit(chart, AsBinaryStar(star));
    double p[3];
    star->getPosition(p);
    const Vector3 direction = {p[0], p[1], p[2]};
    float x, y;
    if (!chart.mechanics_.project(&direction, &x, &y) || !chart.mechanics_.isOnScreen(x, y)) return;
    placeOne(chart, fileType, region, i, star, m, x, y);
}

void ChartLayers::Stars::placeOne(CSkyChart& chart, int fileType, CSkyDataRegion* region, uint32_t i, CStar* star,
                                  float m, float x, float y)
{
    const ChartDocument& document = chart.frameInputs().document;
    State& starState = state;
    const SkyObjectID& selected = chart.frameInputs().selectedID;
    // The selected star already sits in the near-star slots; placing it here as well would draw it
    // twice.
    if (selected.file == fileType && selected.region == region->identifier() && selected.index == i) return;
    if (star->getDistance() < kNearStarParsecs) {
        // Deferred so that the nearest stars are drawn last, over the others; an eleventh in one
        // pass is drawn at once instead.
        auto slot = std::find(std::begin(starState.nearStars), std::end(starState.nearStars), nullptr);
        // The selected star, when there is one, uses up one of these slots. With none free the
        // star falls through and is placed like any other.
        if (slot != std::end(starState.nearStars)) {
            *slot = star;
            return;
        }
    }
    // A highlighted star is labelled by the highlight pass while highlights carry labels.
    const bool labelledByHighlight =
        document.showHighlightedObjectLabels == 1 && chart.isHighlighted(fileType, int(region->identifier()), int(i));
    // Needs names or double stars switched on and a magnitude within the label limit. Up to a
    // density of 0.105 the star must also have a name or a Bayer or Flamsteed number; above that,
    // any star within the limit is labelled.
    const bool labelled = (document.showStarNames || document.showDoubleStars) && m <= starState.labelMagLimit &&
                          !labelledByHighlight && (document.starNameDensity > 0.105f || HasLabelDesignation(star));
    PlacedStar& placed = starState.placed.emplace_back();
    placed.kind = PlacedStar::kStar;
    placed.star = star;
    placed.x = x;
    placed.y = y;
    placed.labelled = labelled;
}

void ChartLayers::Stars::placeNear(CSkyChart& chart)
{
    const ChartDocument& document = chart.frameInputs().document;
    State& stars = state;
    const int n =
        static_cast<int>(std::find(std::begin(stars.nearStars), std::end(stars.nearStars), nullptr) - stars.nearStars);
    // Sorts by falling distance, so that the nearest is drawn last. Distances 0.3, 0.9, 0.5 become
    // 0.9, 0.3, 0.5 after j = 1 and 0.9, 0.5, 0.3 after j = 2. The selected star is sorted in with
    // the rest.
    for (int j = 0; j < n; j++)
        for (int k = 0; k < j; k++)
            if (stars.nearStars[k]->getDistance() < stars.nearStars[j]->getDistance())
                std::swap(stars.nearStars[k], stars.nearStars[j]);
    for (int i = 0; i < n; i++) {
        double p[3];
        stars.nearStars[i]->getPosition(p);
        const Vector3 direction = {p[0], p[1], p[2]};
        float x, y;
        if (!chart.mechanics_.project(&direction, &x, &y) || !chart.mechanics_.isOnScreen(x, y)) continue;
        // Compared by pointer, as the sort may have moved the selected star out of the first slot.
        const bool selected = stars.nearStars[i] == chart.frameInputs().selectedObject;
        PlacedStar& placed = stars.placed.emplace_back();
        placed.kind = PlacedStar::kStar;
        placed.star = stars.nearStars[i];
        placed.x = x;
        placed.y = y;
        // The label magnitude limit does not apply here: near stars are labelled whenever names
        // are shown.
        placed.labelled = selected || document.showStarNames;
        placed.selected = selected;
    }
}

bool ChartLayers::Stars::HasLabelDesignation(CStar* star)
{
    const char* names[1];
    return star->getNames(names, 1) > 0 || star->getCatalogNumberIn(kCatalogBayer) != 0 ||
           star->getCatalogNumberIn(kCatalogFlamsteed) != 0;
}

void ChartLayers::Stars::drawLabel(CSkyChart& chart, ChartPainter& painter, CStar* star, bool selected, float x,
                                   float y, float radius)
{
    const ChartDocument& document = chart.frameInputs().document;
    char text[256] = "";
    if (document.showStarNames || selected) chart.getObjectLabel(star, text, sizeof text, 1);
    CDoubleStar* pair = AsDoubleStar(star);
    const char* letters = pair ? pair->getComponents() : nullptr;
    // Infinity stands for "no separation known" and keeps the figure out of the label below.
    double separation = pair ? pair->getSeparation() : INFINITY;
    CBinaryStar* binary = AsBinaryStar(star);
    auto currentSeparation = [&] {
        double pa, sep, r;
        // Replaces the stored separation by the one computed for the present moment. When the star
        // is not a binary or the computation fails, the stored value stays.
        if (binary && chart.mechanics_.binaryStarPosition(binary, &pa, &sep, &r)) separation = sep;
    };
    if (document.showDoubleStars) {
        if (text[0] && letters && letters[0]) {
            size_t n = strlen(text);
            snprintf(text + n, sizeof text - n, " %s", letters);
            n = strlen(text);
            // If the next-to-last character is a space, that space and the last letter are cut
            // off: components "AB C" leave "AB".
            if (strlen(letters) >= 2 && n >= 2 && text[n - 2] == ' ') text[n - 2] = 0;
        }
        currentSeparation();
        // Added even when the text is still empty, so an unnamed pair can be labelled with its
        // separation alone. A separation of 0.0000485 radians reads 10.0".
        if (std::isfinite(separation)) {
            const size_t n = strlen(text);
            snprintf(text + n, sizeof text - n, " %.1f\"", separation * kRadToArcsec);
        }
    } else if (letters && letters[0] && letters[0] != 'A' && !selected && !chart.isObserverFarAway()) {
        // A companion too close to its primary to be told apart keeps quiet.
        currentSeparation();
        if (chart.mechanics_.angleToScreenDistance(separation) < 10) return;
    }
    // The early returns come before the flush, so that they leave the caller's sprite batch open
    // and untouched.
    if (!text[0]) return;
    // The waiting sprites are drawn first, so that the text lies over them. The batch is opened
    // again at the end, as drawPlaced goes on adding stars.
    chart.flushStarSprites();
    if (const char* local = star->getLocalizedName(); local && local[0]) snprintf(text, sizeof text, "%s", local);
    if (selected) {
        chart.drawSelectedObjectMarker(star, text, x, y, radius);
    } else {
        float rgb[3];
        painter.styleColor(document.starNameRGB, rgb);
        painter.setColor(rgb[0], rgb[1], rgb[2], 1);
        painter.drawLabelAround(text, 1, 1, x, y, chart.frameInputs().screen.symbolSize * 0.5f + radius,
                                chart.frameInputs().document.showStarBayerLetters);
    }
    chart.beginStarSprites();
}

void ChartLayers::Stars::placeBinaryOrbit(CSkyChart& chart, CBinaryStar* binary)
{
    CSkyDatabase* db = chart.mechanics_.database();
    const double a = binary->getOrbitSemiMajorAxis(), e = binary->getOrbitEccentricity();
    const double inc = binary->getOrbitInclination(), w = binary->getPeriastronArgument();
    // One missing element is enough to give up the orbit, since its size or shape could not be
    // worked out.
    if (!db || !std::isfinite(a) || !std::isfinite(e) || !std::isfinite(inc) || !std::isfinite(w)) return;
    CStar* primary = db->getBinaryPrimaryStar(binary);
    if (!primary) return;
    // The star arrays give their places only to the objects of stars bright enough, so a fainter
    // primary may hold the place of another sky.
    if (primary->getComputeKey() != chart.mechanics_.stateStamp()) chart.mechanics_.computeStar(primary);
    const double D = primary->getDistance(), D0 = primary->getStarDistance();
    // The greatest separation on the orbit, at first as the plain angle (1 + e) * a.
    double apo = (1 + e) * a;
    const bool spatial = std::isfinite(D) && std::isfinite(D0) && D > 0;
    // Rescales the angle to the observer's distance: a * D0 is a length, and dividing by D gives a
    // sine. With a = 0.0002, e = 0.5, D0 = 10 and D = 5 the result is 0.0006 radians. The cap at 1
    // covers an observer closer than the orbit's own reach.
    if (spatial) apo = std::asin(std::min(1.0, (1 + e) * a * D0 / D));
    const float s = chart.mechanics_.angleToScreenDistance(apo);
    // Orbits reaching less than 10 pixels are not worth a line; the negation also drops a size
    // that is not a number.
    if (!(s >= 10)) return;
    double p[3];
    primary->getPosition(p);
    Vector3 centre = {p[0], p[1], p[2]};
    // At a quarter turn the observer is within the orbit's reach and the line may pass anywhere,
    // so the screen test on the centre is skipped.
    if (apo < kPiFull / 2) {
        float x, y;
        if (!chart.mechanics_.project(&centre, &x, &y) || !chart.mechanics_.isOnScreenWithMargin(x, y, s)) return;
    }
    // The semi-latus rectum a(1 - e²): a = 2 and e = 0.5 give 1.5. The factored form loses less
    // precision when e is close to 1.
    double semiLatus = a * (1 - e) * (1 + e);
    if (spatial) {
        // Orbit and centre are scaled together into real distances. Without usable distances both
        // stay on the unit sphere, with the angle serving as a length.
        semiLatus *= D0;
        VectorScale(&centre, D);
    }
    PlacedStar& placed = state.placed.emplace_back();
    placed.kind = PlacedStar::kBinaryOrbit;
    placed.star = binary;
    placed.orbitCentre = centre;
    placed.orbitSemiLatus = semiLatus;
}

void ChartLayers::Stars::drawBinaryOrbit(CSkyChart& chart, ChartPainter& painter, const PlacedStar& placed)
{
    CBinaryStar* binary = AsBinaryStar(placed.star);
    const double e = binary->getOrbitEccentricity(), inc = binary->getOrbitInclination();
    const double w = binary->getPeriastronArgument(), node = binary->getNodeAngle();
    const Vector3& centre = placed.orbitCentre;
    const double semiLatus = placed.orbitSemiLatus;
    // Lines cannot go into the sprite batch, so it is flushed before the path and opened again
    // after it.
    chart.flushStarSprites();
    float rgb[3];
    chart.starColor(binary->getColorIndex(), rgb);
    painter.styleColor(rgb, rgb);
    painter.setColor(rgb[0], rgb[1], rgb[2], 0.5f);
    // Factor that turns the eccentric anomaly E into the true anomaly nu by tan(nu / 2) = k *
    // tan(E / 2). For e = 0.5 it is 1.732, so E = 90 degrees gives nu = 120 degrees and r =
    // semiLatus / 0.75.
    const double k = std::sqrt((1 + e) / (1 - e));
    int step = 0;
    // Steps of 5 degrees, with E worked out from the whole step count so that rounding errors do
    // not add up.
    for (double E = 0; E <= kTwoPi; E = ++step * 5 * kPiFull / 180) {
        const double nu = 2 * std::atan(k * std::tan(E / 2));
        const double r = semiLatus / (1 + e * std::cos(nu));
        const double u = nu + w;
        // Turns the point by periastron argument, inclination and node, then adds it to the
        // centre, along the same axes as the centre's own vector.
        Vector3 v = {centre.x + r * (std::cos(node) * std::cos(u) - std::sin(node) * std::sin(u) * std::cos(inc)),
                     centre.y + r * (std::sin(node) * std::cos(u) + std::cos(node) * std::sin(u) * std::cos(inc)),
                     centre.z + r * std::sin(u) * std::sin(inc)};
        // The painter is given directions, so the point in space is reduced to a unit vector as
        // seen by the observer.
        VectorNormalize(&v);
        if (step == 0)
            painter.moveTo(&v);
        else
            painter.lineTo(&v);
    }
    painter.strokePath();
    chart.beginStarSprites();
}

void ChartLayers::Stars::record(CSkyChart& c, ChartPainter& p, const Frame&)
{
    c.noteFrameStep("drawStars");
    // The places are computed and drawn in the same call, so the list always belongs to the sky
    // being drawn.
    place(c);
    drawPlaced(c, p);
}

// ---- The chart's star pass members.

void CSkyChart::drawStars()
{
    layers_->stars.place(*this);
    layers_->stars.drawPlaced(*this, painter_);
}

// Fills the list without drawing it; the places stay in the layer until the next placing clears
// them.
void CSkyChart::placeStars() { layers_->stars.place(*this); }
