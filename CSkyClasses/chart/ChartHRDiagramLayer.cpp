// The H-R diagram layer: every star the chart draws, plotted by colour (B-V, temperature or
// spectral class) against brightness (absolute or apparent magnitude, or luminosity), with the
// Sun, the axes, region names, one luminosity-class curve and the selected star marked. The stars
// are listed in the star layer's drawing list, which the star layer has drawn by then; they are
// drawn with the chart's star sprites. The diagram's mapping and hit tests are the chart's
// (CSkyChartHRDiagram.cpp).
#include "ChartLayers.h"
#include "ChartPainter.h"
#include "CSkyChart.h"
#include "CSkyDatabase.h"
#include "CSkyDataFile.h"
#include "CSkyDataRegion.h"
#include "CStar.h"
#include "Photometry.h"
#include "SkyObjects.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <vector>

namespace {

constexpr float kPlotInset = ChartLayers::HRDiagram::kPlotInset;
constexpr float kSunColorIndex = ChartLayers::HRDiagram::kSunColorIndex;

using PlacedStar = CSkyChart::PlacedStar;

}  // namespace

// Walks the region tree of one star file, from the root when region is null, and appends the stars
// that have a place in the diagram. A hidden region, or one that cannot be loaded, ends its
// branch: its children are not visited.
void ChartLayers::HRDiagram::placeStarFile(CSkyChart& c, int fileType, CSkyDataRegion* region)
{
    CSkyDataFile* file = c.mechanics_.database()->getDataFile(fileType);
    if (!file || !file->root()) return;
    if (!region) region = file->root();
    if (c.isRegionHidden(fileType, region)) return;
    const bool root = region == file->root();
    // The flux floor must be in force before loadRegion runs and during the whole descent, so the
    // root call alone sets and clears it. The early returns above come before it is set and cannot
    // leave it behind.
    if (root) c.mechanics_.setStarFluxFloor(MagnitudeToFluxRatio(c.frameInputs().document.starMagLimit, 0));
    std::vector<PlacedStar>& list = c.layers().stars.state.placed;
    const SkyObjectID& selected = c.frameInputs().selectedID;
    if (region->isLoaded() || file->loadRegion(region) >= 0) {
        for (uint32_t i = 0; i < region->objectCount(); i++) {
            CSkyObject* object = region->object(i);
            CStar* star = IsStarLikeType(CSkyObject::getType(object)) ? AsStar(object) : nullptr;
            float x, y;
            if (!star || !c.hrStarPoint(star, &x, &y)) continue;
            // The next emplace_back may move the list, so the entry is filled in completely before
            // the loop or the recursion goes on.
            PlacedStar& placed = list.emplace_back();
            placed.kind = PlacedStar::kStar;
            placed.star = star;
            placed.x = x;
            placed.y = y;
            placed.selected =
                selected.file == fileType && selected.region == region->identifier() && selected.index == i;
        }
        // Written for a loaded region even if it gave no star. plot draws its collected sprites at
        // this mark, which keeps the batches region by region.
        list.emplace_back().kind = PlacedStar::kRegionEnd;
        for (int k = 0; k < 8; k++)
            if (CSkyDataRegion* child = region->child(k)) placeStarFile(c, fileType, child);
    }
    if (root) c.mechanics_.setStarFluxFloor(0);
}

// Goes over the axes twice: the first pass builds the ticks or grid lines as one path and strokes
// it, the second writes the texts, a little more opaque. No text is drawn while the path is still
// open.
void ChartLayers::HRDiagram::drawAxes(const CSkyChart& c, ChartPainter& p, float l, float t, float w, float h)
{
    const ChartDocument& k = c.frameInputs().document;
    const bool greek = k.showStarBayerLetters;
    const float size = c.frameInputs().style.starNameFontSize;
    float grey[3] = {0.5f, 0.5f, 0.5f};
    p.styleColor(grey, grey);
    p.setLineWidth(1);
    p.pen.thickLines = false;
    p.setLabelFont("Arial", size);
    const bool grid = k.hrDiagramGridlines;
    const float tick = size / 4;
    struct Line {
        // value is the place on the axis and shown the number printed, so 0.01 is placed as it is
        // and reads 1/100.
        float value;
        const char* format;
        float shown;
    };
    static const Line kLuminosity[] = {
        {10000, "%.0f", 10000}, {100, "%.0f", 100}, {1, "%.0f", 1}, {0.01f, "1/%.0f", 100}, {0.0001f, "1/%.0f", 10000}};
    static const Line kApparent[] = {{-1, "%+.0f", -1}, {2, "%+.0f", 2}, {5, "%+.0f", 5}, {8, "%+.0f", 8}};
    static const Line kAbsolute[] = {
        {-5, "%+.0f", -5}, {0, "%+.0f", 0}, {5, "%+.0f", 5}, {10, "%+.0f", 10}, {15, "%+.0f", 15}};
    const Line* rows = k.hrDiagramPropertyY == 2 ? kLuminosity : k.hrDiagramPropertyY == 1 ? kApparent : kAbsolute;
    const int rowCount = k.hrDiagramPropertyY == 1 ? 4 : 5;
    // mapToHRDiagram takes both coordinates, but a row needs just y. This supplies an x that suits
    // the current property: a temperature, a class code or a B-V. The columns borrow rows[0].value
    // in the same way.
    const float xAtClass = k.hrDiagramPropertyX == 1 ? 5000.0f : k.hrDiagramPropertyX == 2 ? 40.0f : 1.0f;
    char text[32];
    for (int pass = 0; pass < 2; pass++) {
        p.setColor(grey[0], grey[1], grey[2], pass == 0 ? 0.6f : 0.8f);
        for (int i = 0; i < rowCount; i++) {
            float x, y;
            c.mapToHRDiagram(xAtClass, rows[i].value, &x, &y);
            if (pass == 0) {
                p.moveToXY(grid ? l + kPlotInset : l, y);
                p.lineToXY(grid ? l + w : l + tick, y);
            } else {
                snprintf(text, sizeof text, rows[i].format, rows[i].shown);
                p.drawLabel(text, 1, false, l + size / 2, y + size / 2, greek);
            }
        }
        // Seven is the longest case, class codes 10 to 70 without grid lines; with them the list
        // starts at 20 and has six.
        float values[7];
        int count = 0;
        static const char* kClasses[] = {"O", "B", "A", "F", "G", "K", "M"};
        if (k.hrDiagramPropertyX == 2) {
            for (int code = grid ? 20 : 10; code <= 70; code += 10) values[count++] = float(code);
        } else if (k.hrDiagramPropertyX == 1) {
            for (float kelvin : {25000.0f, 10000.0f, 5000.0f, 2500.0f}) values[count++] = kelvin;
        } else {
            for (float bv : {0.0f, 0.5f, 1.0f, 1.5f, 2.0f}) values[count++] = bv;
        }
        if (pass == 0) {
            for (int i = 0; i < count; i++) {
                float x, y;
                c.mapToHRDiagram(values[i], rows[0].value, &x, &y);
                p.moveToXY(x, grid ? t : t + h - tick);
                // Grid lines stop 30 above the bottom to leave room for the labels; without a grid
                // the tick stands on the edge itself.
                p.lineToXY(x, grid ? t + h - 30 : t + h);
            }
            p.strokePath();
            continue;
        }
        // Axis labels along the bottom.
        if (k.hrDiagramPropertyX == 2) {
            for (int code = 10; code <= 70; code += 10) {
                float x, y;
                c.mapToHRDiagram(float(code), rows[0].value, &x, &y);
                // Codes count the classes in tens: 10 gives index 0 (O) and 70 index 6 (M).
                p.drawLabel(kClasses[code / 10 - 1], 0, false, x, t + h - size / 2, greek);
            }
        } else if (k.hrDiagramPropertyX == 1) {
            for (float kelvin : {50000.0f, 25000.0f, 10000.0f, 5000.0f, 2500.0f}) {
                float x, y;
                c.mapToHRDiagram(kelvin, rows[0].value, &x, &y);
                snprintf(text, sizeof text, "%.0fK", kelvin);
                p.drawLabel(text, 0, false, x, t + h - size / 2, greek);
            }
        } else {
            // Halves are exact in binary, so the loop does reach 2.0 and writes six labels.
            for (float bv = -0.5f; bv <= 2.0f; bv += 0.5f) {
                float x, y;
                c.mapToHRDiagram(bv, rows[0].value, &x, &y);
                snprintf(text, sizeof text, "%+.1f", bv);
                p.drawLabel(text, 0, false, x, t + h - size / 2, greek);
            }
        }
    }
}

// Empties and refills the list that belongs to the star layer, so it must not run before that
// layer has drawn from it. Without a database, or with stars switched off, the list stays empty
// and the Sun is left out too.
void ChartLayers::HRDiagram::placeStars(CSkyChart& c)
{
    std::vector<PlacedStar>& list = c.layers().stars.state.placed;
    list.clear();
    if (!c.mechanics_.database() || !c.frameInputs().document.showStars) return;
    for (int fileType : {kStarsFile, kTychoStarsFile, kUserObjectFile}) placeStarFile(c, fileType, nullptr);
    float x, y;
    if (c.hrSunPoint(&x, &y)) {
        SkyObjectID sun;
        MakeSunSkyObjectID(&sun);
        const SkyObjectID& selected = c.frameInputs().selectedID;
        // No star is set for the Sun, and plot takes that as the sign to use kSunColorIndex. The
        // entry follows the last region mark, so it is drawn by the flush after plot's loop.
        PlacedStar& placed = list.emplace_back();
        placed.kind = PlacedStar::kStar;
        placed.x = x;
        placed.y = y;
        placed.selected = selected.file == sun.file && selected.region == sun.region && selected.index == sun.index;
    }
}

// Expects the list that placeStars has just filled, and paints from back to front: background,
// frame and axes, stars, selection, region names and the class curve.
void ChartLayers::HRDiagram::plot(CSkyChart& c, ChartPainter& p)
{
    Stars::State& stars = c.layers().stars.state;
    State& hr = state;
    const ChartDocument& document = c.frameInputs().document;
    const bool greek = document.showStarBayerLetters;
    float l, t, w, h;
    c.getHRDiagramRect(true, &l, &t, &w, &h);
    p.setColor(0, 0, 0, 1);
    p.fillRect(true, l, t, l + w, t + h);
    float grey[3] = {0.5f, 0.5f, 0.5f};
    p.styleColor(grey, grey);
    p.setColor(grey[0], grey[1], grey[2], 1);
    p.setLineWidth(1);
    p.fillRect(false, l, t, l + w, t + h);
    drawAxes(c, p, l, t, w, h);

    CSkyDatabase* db = c.mechanics_.database();
    if (db && document.showStars) {
        // A negative size means that no selected star has been met; the reticle below is drawn
        // just for a positive one.
        hr.selectedStar[0] = hr.selectedStar[1] = hr.selectedStar[2] = -1;
        // The star sprites are drawn at the diagram's own scale, lent to the chart's document.
        const float savedScale = document.starScale;
        c.frameDocument().starScale = hr.starScale;
        // The star texture depends on the scale. If the chart has 1.0 and the diagram 1.5, it is
        // rebuilt here and marked again after the loop, so that the next user gets it at the
        // chart's own scale. Equal scales call for neither.
        stars.textureDirty = savedScale != hr.starScale;
        c.buildStarTexture();
        c.beginStarSprites();
        // Every star plotted at the same size, half way between saturation and the limit; the
        // Sun (no star of the list) in its own colour.
        const float m = (c.getSaturationMagnitude() + document.starMagLimit) / 2;
        for (const PlacedStar& placed : stars.placed) {
            if (placed.kind == PlacedStar::kRegionEnd) {
                // Begin and flush must stay paired: the finished region's batch is drawn and a new
                // one opened for what follows.
                c.flushStarSprites();
                c.beginStarSprites();
                continue;
            }
            float bv = kSunColorIndex;
            // A colour index that is NaN or infinite is replaced by 0, so the sprite gets a finite
            // colour.
            if (placed.star) bv = std::isfinite(placed.star->getColorIndex()) ? placed.star->getColorIndex() : 0;
            const float core = c.drawStarSpriteBV(m, placed.x, placed.y, bv);
            if (placed.selected)
                hr.selectedStar[0] = placed.x, hr.selectedStar[1] = placed.y, hr.selectedStar[2] = core;
        }
        c.flushStarSprites();
        c.frameDocument().starScale = savedScale;
        stars.textureDirty = stars.textureDirty || savedScale != hr.starScale;

        if (hr.selectedStar[2] > 0) {
            const float r = hr.selectedStar[2], s = c.frameInputs().screen.symbolSize;
            float rgb[3];
            p.styleColor(document.starNameRGB, rgb);
            p.setColor(rgb[0], rgb[1], rgb[2], 1);
            // Both distances include the drawn core size r, so the reticle grows with the star
            // instead of covering it.
            p.drawReticle(hr.selectedStar[0], hr.selectedStar[1], s / 2 + r, r + s);
            char text[256] = "";
            if (c.frameInputs().selectedObject) c.getObjectLabel(c.frameInputs().selectedObject, text, sizeof text, 1);
            p.setLabelFont("Arial", c.frameInputs().style.starNameFontSize);
            if (text[0]) p.drawLabelAround(text, 1, 1, hr.selectedStar[0], hr.selectedStar[1], s / 2 + r, greek);
        }
    }

    if (document.hrDiagramRegionLabels) {
        struct Region {
            const char* text;
            // code uses the same tens as the spectral axis, so 20 is B and 70 is M;
            // hrPointForClass turns the pair into a place, and a name without one is skipped.
            int code, luminosity;
        };
        static const Region kRegions[] = {{"Blue Supergiants", 20, 3}, {"Red Supergiants", 70, 3},
                                          {"Red Giants", 60, 6},       {"Main Sequence", 40, 8},
                                          {"White Dwarfs", 30, 10},    {"Red Dwarfs", 70, 8}};
        float blue[3] = {0.45f, 0.62f, 0.73f};
        p.styleColor(blue, blue);
        p.setColor(blue[0], blue[1], blue[2], 1);
        p.setLabelFont("Arial", 0.9f * c.frameInputs().style.starNameFontSize);
        for (const Region& region : kRegions) {
            float x, y;
            if (!c.hrPointForClass(region.code, region.luminosity, &x, &y)) continue;
            const float width = p.measureText(region.text, int(strlen(region.text)));
            // Pushes the text inside the frame, using the width measured in the font set above. If
            // it is wider than the frame, the outer max wins and it starts at the left edge.
            x = std::max(l, std::min(x, l + w - width));
            p.drawLabel(region.text, 1, false, x, y + p.labels.fontSize / 2, greek);
        }
    }
    if (document.hrDiagramLuminosityClass != 0) {
        p.setColor(1, 1, 1, 1);
        p.setLineWidth(1);
        p.pen.thickLines = true;
        bool started = false;
        // Runs through the codes one by one, ten to a class. A code without a point is skipped and
        // the curve goes straight across the gap.
        for (int code = 10; code <= 79; code++) {
            float x, y;
            if (!c.hrPointForClass(code, document.hrDiagramLuminosityClass, &x, &y)) continue;
            if (started) p.lineToXY(x, y);
            p.moveToXY(x, y);
            started = true;
        }
        p.strokePath();
        p.pen.thickLines = false;
    }
}

bool ChartLayers::HRDiagram::shown(CSkyChart& c, const Frame&) const
{
    return c.frameInputs().document.showHRDiagram == 1 && c.hasHRDiagramRect();
}

void ChartLayers::HRDiagram::record(CSkyChart& c, ChartPainter& p, const Frame&)
{
    c.noteFrameStep("drawHRDiagram");
    // The order matters: plot reads the list and would otherwise show the star layer's chart
    // positions.
    placeStars(c);
    plot(c, p);
}

// ---- The chart's diagram member.

void CSkyChart::drawHRDiagram()
{
    // The same two steps as in record, on the chart's own painter and without noting a frame step.
    layers_->hrDiagram.placeStars(*this);
    layers_->hrDiagram.plot(*this, painter_);
}
