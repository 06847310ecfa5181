// The deep-sky layer: the selection and the clusters, nebulae and galaxies shown, placed on the
// view region by region (computed when the sky changed), then drawn as outline symbols by type,
// sized and turned from their catalogue dimensions (or as their contours once those are large
// enough on screen), and labelled down to the layer's label limit. The chart answers the
// filters, the geometry and the hit tests (CSkyChartDeepSky.cpp); its deep-sky drawing members
// hand over to the layer.
#include "CDeepSkyContour.h"
#include "CDeepSkyObject.h"
#include "ChartLayers.h"
#include "ChartPainter.h"
#include "CSkyChart.h"
#include "CSkyDatabase.h"
#include "CSkyDataFile.h"
#include "CSkyDataRegion.h"
#include "SkyConstants.h"
#include "SkyObjects.h"

#include <algorithm>
#include <cmath>
#include <cstring>

// Places deep-sky objects on the view and draws them in two passes joined by the layer's state.
// record() and the chart's drawDeepSkyObjects() both run place(), which rebuilds the list of
// placed objects with the selection at its head, then drawPlaced(), which reads that list and
// calls drawSymbol() and drawLabel() for its entries. placeRegion() walks each catalogue file's
// region tree and does the filtering, so the drawing pass applies no visibility tests. The order
// is fixed: drawing without placing first would use the previous list, whose object pointers and
// screen positions date from that earlier pass.
void ChartLayers::DeepSkyObjects::drawSymbol(CSkyChart& chart, ChartPainter& painter, CSkyObject* object, float x,
                                             float y, float r)
{
    CDeepSkyObject* dso = AsDeepSkyObject(object);
    if (!dso || std::isinf(r)) return;
    if (chart.deepSkyUsesContours(object, r)) {
        for (int c = 0; c < dso->getContourCount(); c++) {
            CDeepSkyContour* contour = dso->getContour(c);
            if (!contour) continue;
            chart.strokeClosedOutline(contour->getPointCount(), [contour](int i, double* p) {
                contour->getPoint(i, p);
                return true;
            });
        }
        return;
    }
    switch (CSkyObject::getType(object)) {
    case 11:
        // A cluster that covers the whole view is not outlined.
        if (x - r <= chart.mechanics_.getViewportLeft() && y - r <= chart.mechanics_.getViewportTop() &&
            x + r >= chart.mechanics_.getViewportLeft() + chart.mechanics_.getViewportWidth() &&
            y + r >= chart.mechanics_.getViewportTop() + chart.mechanics_.getViewportHeight())
            return;
        // The last argument is one degree of the circumference, but never less than 2 * scale. At
        // r = 200 a degree is about 3.49, which is used at scale 1; at r = 50 it is about 0.87, so
        // 2 is used instead.
        painter.drawCircle(false, x, y, r, std::max(2 * painter.scale, float(r * 2 * kPiFull / 360)));
        break;
    case 12:
        painter.drawCircle(false, x, y, r, 0);
        painter.drawPlus(x, y, r);
        break;
    case 13: painter.drawSquare(x, y, r); break;
    case 14: painter.drawDiamond(x, y, r); break;
    case 15:
        painter.drawCircle(false, x, y, r, 0);
        painter.drawReticle(x, y, r, 2 * r);
        break;
    case 16:
    case 17:
    case 18:
    case 19:
        painter.drawRotatedEllipse(false, x, y, r, chart.deepSkyMinorRadius(object), chart.deepSkyRotation(object));
        break;
    case 20:
        // This type is drawn as a star sprite from its magnitude and colour index, and the radius
        // plays no part. The batch is begun and flushed around the single sprite so that it keeps
        // its place in the drawing order among the other symbols.
        chart.buildStarTexture();
        chart.beginStarSprites();
        chart.drawStarSpriteBV(object->getMagnitude(), x, y, dso->getColorIndex());
        chart.flushStarSprites();
        break;
    case 25: painter.drawCircle(false, x, y, r, 0); break;
    default: break;
    }
}

// An object without label text gets neither a label nor, when selected, a marker. An ordinary
// label is offset by half the symbol size plus the object's radius, so symbolSize 10 and r 20 give
// 25.
void ChartLayers::DeepSkyObjects::drawLabel(CSkyChart& chart, ChartPainter& painter, CSkyObject* object, bool selected,
                                            float x, float y, float r)
{
    char text[256] = "";
    chart.getObjectLabel(object, text, sizeof text, 1);
    if (!text[0]) return;
    if (!selected) {
        painter.drawLabelAround(text, 1, 1, x, y, chart.frameInputs().screen.symbolSize * 0.5f + r,
                                chart.frameInputs().document.showStarBayerLetters);
        return;
    }
    // The marker sets its own colours and fonts: the pass's are put back for the others.
    float color[4];
    memcpy(color, painter.pen.color, sizeof color);
    chart.drawSelectedObjectMarker(object, text, x, y, r);
    painter.setColor(color[0], color[1], color[2], color[3]);
    painter.setLabelFont("Arial", chart.frameInputs().style.deepSkyNameFontSize);
}

// Fills the state that drawPlaced() reads. The list and the catalogues flag are reset before the
// database check, so a chart without a database ends with nothing placed.
void ChartLayers::DeepSkyObjects::place(CSkyChart& chart)
{
    const ChartDocument& document = chart.frameInputs().document;
    State& deepSky = state;
    deepSky.placed.clear();
    deepSky.catalogues = false;
    CSkyDatabase* db = chart.mechanics_.database();
    if (!db) return;
    // The name density acts as the scale of the field: a higher density labels fainter objects,
    // and a density of zero gives minus infinity, which no finite magnitude passes.
    deepSky.labelMagLimit =
        MagLimitForFOV(document.deepSkyMagLimitBase, chart.mechanics_.getDisplayFOV(), document.deepSkyNameDensity);
    // The selection is placed before the layer's switches are looked at, so it is drawn and
    // labelled even when deep-sky objects are turned off, the field is too wide or the sky is in
    // daylight.
    if (db->isDeepSkyObjectID(&chart.frameInputs().selectedID) && AsDeepSkyObject(chart.frameInputs().selectedObject)) {
        chart.mechanics_.computeStar(chart.frameInputs().selectedObject);
        Placed placed = {chart.frameInputs().selectedObject, 0, 0, 0, true, true};
        if (chart.deepSkyScreenGeometry(chart.frameInputs().selectedObject, &placed.x, &placed.y, &placed.radius))
            deepSky.placed.push_back(placed);
    }
    const bool tooWide = !document.showDeepSkyAtWideFOV && chart.mechanics_.getDisplayFOV() >= kWideFieldOfView;
    if (!tooWide && document.showDeepSkyObjects && !(chart.layers().sky.state.daylight > 0.5f)) {
        // Set even if no object is then placed: it tells drawPlaced() that the pen must end up in
        // the symbols' colour.
        deepSky.catalogues = true;
        for (int fileType : {kDeepSkyFile, kGalaxyExtensionFile, kUserObjectFile}) {
            CSkyDataFile* file = db->getDataFile(fileType);
            if (file && file->root()) placeRegion(chart, fileType, file->root());
        }
    }
}

void ChartLayers::DeepSkyObjects::drawPlaced(CSkyChart& chart, ChartPainter& painter)
{
    if (!chart.mechanics_.database()) return;
    float color[3];
    chart.deepSkyColor(color);
    painter.setColor(color[0], color[1], color[2], 1);
    painter.setLineWidth(painter.scale == 2 ? 1.0f : 1.5f);
    painter.pen.thickLines = true;
    painter.setLabelFont("Arial", chart.frameInputs().style.deepSkyNameFontSize);
    // The selection comes first; the catalogue objects start in the colour of the symbols,
    // whatever the selection's label left behind.
    bool catalogueColour = !state.catalogues;
    for (const Placed& placed : state.placed) {
        if (!placed.selected && !catalogueColour) {
            catalogueColour = true;
            painter.setColor(color[0], color[1], color[2], 1);
        }
        drawSymbol(chart, painter, placed.object, placed.x, placed.y, placed.radius);
        if (placed.labelled)
            drawLabel(chart, painter, placed.object, placed.selected, placed.x, placed.y, placed.radius);
    }
    // Reached with the flag still false when no unselected object was met, for example when only
    // the selection was placed. The colour is then restored here instead of in the loop.
    if (!catalogueColour) painter.setColor(color[0], color[1], color[2], 1);
    painter.pen.thickLines = false;
}

// Adds the region's own objects, then descends into its children. A region that is hidden or fails
// to load returns early, which drops its whole subtree as well.
void ChartLayers::DeepSkyObjects::placeRegion(CSkyChart& chart, int fileType, CSkyDataRegion* region)
{
    const ChartDocument& document = chart.frameInputs().document;
    const SkyObjectID& selected = chart.frameInputs().selectedID;
    if (chart.isRegionHidden(fileType, region)) return;
    CSkyDataFile* file = chart.mechanics_.database()->getDataFile(fileType);
    if (!region->isLoaded() && file->loadRegion(region) < 0) return;
    const bool farAway = chart.isObserverFarAway();
    for (uint32_t i = 0; i < region->objectCount(); i++) {
        CSkyObject* object = region->object(i);
        CDeepSkyObject* dso = AsDeepSkyObject(object);
        if (!dso) continue;
        // For an observer far away, an object without a finite distance is left out.
        if (farAway && !std::isfinite(dso->getStarDistance())) continue;
        // Positions are kept on the objects between passes and recomputed only when the sky
        // changed or none was computed yet. This comes before the visibility test and the
        // projection below.
        if (chart.skyChanged() || !HasPosition(object)) chart.mechanics_.computeStar(object);
        if (chart.isDeepSkyHidden(object)) continue;
        Placed placed = {object, 0, 0, 0, false, false};
        if (!chart.deepSkyScreenGeometry(object, &placed.x, &placed.y, &placed.radius)) continue;
        // place() deals with the selection itself, so its catalogue entry is passed over here;
        // otherwise it would be drawn twice.
        if (selected.file == fileType && selected.region == region->identifier() && selected.index == i) continue;
        // A highlighted object is labelled by the highlight pass while highlights carry labels.
        const bool labelledByHighlight = document.showHighlightedObjectLabels == 1 &&
                                         chart.isHighlighted(fileType, int(region->identifier()), int(i));
        placed.labelled =
            document.showDeepSkyNames && object->getMagnitude() <= state.labelMagLimit && !labelledByHighlight;
        state.placed.push_back(placed);
    }
    // Up to eight children; empty slots are null.
    for (int k = 0; k < 8; k++)
        if (CSkyDataRegion* child = region->child(k)) placeRegion(chart, fileType, child);
}

void ChartLayers::DeepSkyObjects::record(CSkyChart& c, ChartPainter& p, const Frame&)
{
    c.noteFrameStep("drawDeepSkyObjects");
    place(c);
    drawPlaced(c, p);
}

// One non-finite coordinate is enough to count as no position, which makes placeRegion() compute
// it.
bool ChartLayers::DeepSkyObjects::HasPosition(CSkyObject* object)
{
    double p[3];
    object->getPosition(p);
    return std::isfinite(p[0]) && std::isfinite(p[1]) && std::isfinite(p[2]);
}

// ---- The chart's deep-sky drawing members.

void CSkyChart::drawDeepSkyObjects()
{
    layers_->deepSky.place(*this);
    layers_->deepSky.drawPlaced(*this, painter_);
}

// Draws at the coordinates given, without placing or filtering; the pen's colour and line width
// are whatever the caller has set.
void CSkyChart::drawDeepSkySymbol(CSkyObject* object, float x, float y, float radius)
{
    ChartLayers::DeepSkyObjects::drawSymbol(*this, painter_, object, x, y, radius);
}

void CSkyChart::drawDeepSkyLabel(CSkyObject* object, bool selected, float x, float y, float radius)
{
    ChartLayers::DeepSkyObjects::drawLabel(*this, painter_, object, selected, x, y, radius);
}
