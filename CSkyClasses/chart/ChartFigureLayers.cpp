// The figure layers: the constellations and the asterisms in view, their colours from the style,
// the document's intensity and the daylight, their stars computed and their names placed (update);
// then the artwork, the stick figures, the boundaries, the names and the selected figure's shading
// and marker. The chart keeps what the figures are and how one is stroked (its figure walks,
// boundaries, artwork and the constellation hit tests, CSkyChartConstellations.cpp); the chart's
// figure layer members hand over to the layers.
#include "CConstellation.h"
#include "ChartLayers.h"
#include "ChartPainter.h"
#include "Constellations.h"
#include "CSkyChart.h"
#include "CSkyDatabase.h"
#include "CSkyDataFile.h"
#include "CStar.h"
#include "SkyObjects.h"

#include <cstdlib>

// Each place() below appends at most one entry per constellation row or asterism and does not test
// for room as it does so; the counts are held to the capacity here, at compile time.
static_assert(kConstellationRowCount <= CSkyChart::kFigureCapacity && kAsterismCount <= CSkyChart::kFigureCapacity);

// Prepares the positions that stroking a figure needs. The figure lists HR numbers, some possibly
// negative, and ends at a zero or at length, whichever comes first: {-15, 20, 0, 7} with length 4
// looks up stars 15 and 20 and never reaches 7. A null figure or a missing database does nothing.
void ChartLayers::Constellations::computeFigureStars(CSkyChart& chart, const int16_t* figure, int length)
{
    CSkyDatabase* db = chart.mechanics_.database();
    for (int i = 0; db && figure && i < length && figure[i] != 0; i++) {
        CStar* star = db->getStarByHRNumber(std::abs(figure[i]));
        // After a change of the sky a position held from before is stale, so the star is computed
        // again; otherwise only a star that has no position yet costs any work.
        if (star && (chart.skyChanged() || !DeepSkyObjects::HasPosition(star))) chart.mechanics_.computeStar(star);
    }
}

// Strokes one figure with the colours given, without touching the layer's state. It computes no
// star positions, so those must be ready beforehand. The boundary has its own switch and colour
// and can be drawn with both figure styles off.
void ChartLayers::Constellations::drawLines(CSkyChart& chart, ChartPainter& painter, CConstellation* c,
                                            const float* figureColor, const float* boundaryColor)
{
    const ChartDocument& document = chart.frameInputs().document;
    if (document.showConstellationsTraditional || document.showConstellationsModern)
        painter.setColor(figureColor[0], figureColor[1], figureColor[2], 1);
    if (document.showConstellationsTraditional) chart.drawConstellationFigure(c, false);
    if (document.showConstellationsModern) chart.drawConstellationFigure(c, true);
    if (document.showConstellationsBoundary) {
        painter.setColor(boundaryColor[0], boundaryColor[1], boundaryColor[2], 1);
        chart.drawConstellationBoundary(c);
    }
}

// Decides what drawPlaced() will draw and leaves it in the state: the three colours, the list of
// figures with their name positions, and the figure to mark. It paints nothing. Both methods read
// the document's switches, so they have to run against the same frame inputs; otherwise lines
// could be stroked whose stars were not computed here.
void ChartLayers::Constellations::place(CSkyChart& chart, const ChartPainter& painter)
{
    const ChartDocument& document = chart.frameInputs().document;
    const SkyObjectID& selectedID = chart.frameInputs().selectedID;
    const SkyBackground::State& skyLight = chart.layers().sky.state;
    FigureState& s = state;
    // Cleared before the database test, so that the early return cannot leave the previous frame's
    // figures behind.
    s.count = 0;
    s.marked = nullptr;
    s.shown = chart.mechanics_.database() != nullptr;
    if (!s.shown) return;
    ScaleColorClamped(s.figure, chart.frameInputs().style.constellationFigureColor, document.constellationIntensity);
    ScaleColorClamped(s.boundary, chart.frameInputs().style.constellationBoundaryColor,
                      document.constellationIntensity);
    if (chart.isObserverUnderAtmosphere()) {
        // Below horizon style 3 the sky colour gets only three quarters of the weight: a daylight
        // of 0.8 blends with 0.6, from style 3 on with the full 0.8.
        const float t = document.horizonStyle < 3 ? skyLight.daylight * 0.75f : skyLight.daylight;
        BlendColors(s.figure, s.figure, skyLight.color, t);
        BlendColors(s.boundary, s.boundary, skyLight.color, t);
    }
    // The style conversion comes last, on colours already scaled and blended. The name colour goes
    // straight to it and takes neither the intensity nor the daylight.
    painter.styleColor(s.figure, s.figure);
    painter.styleColor(s.boundary, s.boundary);
    painter.styleColor(chart.frameInputs().style.constellationNameColor, s.name);

    const bool selectedIsConstellation = selectedID.file == kConstellationsFile;
    const bool farAway = chart.isObserverFarAway();
    // Constellation numbers start at 1 but record indexes at 0: number 5 is index 4, which is what
    // the selection's index is compared with.
    for (int number = 1; number <= kConstellationRowCount; number++) {
        CConstellation* c = chart.constellationByNumber(number);
        if (!c) continue;
        // For a far observer the view test is skipped altogether, here and for the selected figure
        // below.
        if (!farAway && !chart.isConstellationInView(c)) continue;
        const bool zodiacPasses = !document.zodiacConstellationsOnly || c->isZodiacal();
        CSkyChart::PlacedFigure placed = {c, number - 1, false, false, 0, 0};
        if (selectedIsConstellation && selectedID.index == number - 1) {
            // The selected constellation's lines are drawn whatever the switches say.
            placed.lines = true;
        } else {
            // Only unselected constellations get a name in the list. The selected one is named by
            // its marker or by the artwork, and a name here would write it twice.
            placed.lines = document.showConstellations && zodiacPasses;
            if (document.showConstellationNames && !document.showConstellationsMythical && zodiacPasses) {
                Vector3 centre;
                c->getPosition(&centre.x);
                // project() fills x and y, and the screen test needs them, so the order matters; a
                // centre that fails either test leaves the figure unnamed but does not affect its
                // lines.
                placed.named = chart.mechanics_.project(&centre, &placed.x, &placed.y) &&
                               chart.mechanics_.isOnScreen(placed.x, placed.y);
            }
        }
        // Follows the switches that drawLines() reads, so stars are computed just for the styles
        // that will be stroked. A figure with both styles off still stays in the list, since its
        // boundary may be wanted.
        if (placed.lines) {
            int length = 0;
            if (document.showConstellationsTraditional)
                Constellations::computeFigureStars(chart, CSkyChart::constellationFigure(c, false, &length), length);
            if (document.showConstellationsModern)
                Constellations::computeFigureStars(chart, CSkyChart::constellationFigure(c, true, &length), length);
        }
        if (placed.lines || placed.named) s.placed[s.count++] = placed;
    }

    // The selected constellation's area is shaded unless its artwork already marks it (and
    // names it); the marker stands at its centre.
    CConstellation* selected = AsConstellation(chart.frameInputs().selectedObject);
    // An asterism is a CConstellation too, so the pointer alone is not enough and the type has to
    // be checked. The marking does not depend on showConstellations.
    if (selected && CSkyObject::getType(chart.frameInputs().selectedObject) == kTypeConstellation &&
        (farAway || chart.isConstellationInView(selected)))
        s.marked = selected;
}

// Draws what place() left in the state, so place() has to run first. The artwork goes down before
// the lines and names so that they lie over it, and the selected figure's shading and marker come
// last.
void ChartLayers::Constellations::drawPlaced(CSkyChart& chart, ChartPainter& painter)
{
    const ChartDocument& document = chart.frameInputs().document;
    const FigureState& s = state;
    if (!s.shown) return;
    if (document.showConstellationsMythical) chart.drawConstellationArt();
    // Line thickness, width and font are set outright here rather than taken from whatever was
    // drawn before.
    painter.pen.thickLines = false;
    painter.setLineWidth(1);
    painter.setLabelFont("Arial", chart.frameInputs().style.starNameFontSize);
    for (int i = 0; i < s.count; i++) {
        const CSkyChart::PlacedFigure& placed = s.placed[i];
        if (placed.lines) drawLines(chart, painter, placed.figure, s.figure, s.boundary);
        if (placed.named) {
            painter.setColor(s.name[0], s.name[1], s.name[2], 1);
            painter.drawLabelAround(document.showConstellationAbbreviations ? placed.figure->getAbbreviation()
                                                                            : placed.figure->getLocalizedName(),
                                    1, 1, placed.x, placed.y, 0, chart.frameInputs().document.showStarBayerLetters);
        }
    }
    if (s.marked) {
        const bool artwork = document.showConstellationsMythical;
        if (!artwork) {
            painter.setColor(s.figure[0], s.figure[1], s.figure[2], 0.4f);
            chart.fillConstellation(s.marked);
        }
        Constellations::markSelectedFigure(chart, s.marked, artwork ? nullptr : s.marked->getLocalizedName());
    }
}

void ChartLayers::Constellations::markSelectedFigure(CSkyChart& chart, CConstellation* figure, const char* name)
{
    Vector3 centre;
    figure->getPosition(&centre.x);
    float x, y;
    // Only a failed projection suppresses the marker; unlike the names in the lists, a centre that
    // projects outside the screen is still passed on.
    if (chart.mechanics_.project(&centre, &x, &y)) chart.drawSelectedObjectMarker(figure, name, x, y, 0);
}

// The asterisms' counterpart of the constellations' place(), filling the same kind of state.
// Asterisms are records of the constellations file, so without that file or its root nothing is
// shown.
void ChartLayers::Asterisms::place(CSkyChart& chart, const ChartPainter& painter)
{
    const ChartDocument& document = chart.frameInputs().document;
    const SkyObjectID& selectedID = chart.frameInputs().selectedID;
    FigureState& s = state;
    s.count = 0;
    s.marked = nullptr;
    CSkyDatabase* db = chart.mechanics_.database();
    CSkyDataFile* file = db ? db->getConstellationsFile() : nullptr;
    s.shown = file && file->root();
    if (!s.shown) return;

    ScaleColorClamped(s.figure, chart.frameInputs().style.asterismFigureColor, document.constellationIntensity);
    // Daylight has its full weight here, whatever the horizon style.
    BlendColors(s.figure, s.figure, chart.layers().sky.state.color, chart.layers().sky.state.daylight);
    painter.styleColor(s.figure, s.figure);
    painter.styleColor(chart.frameInputs().style.asterismNameColor, s.name);

    if (document.showAsterisms || document.showAsterismNames) {
        const bool farAway = chart.isObserverFarAway();
        for (int i = 0; i < kAsterismCount; i++) {
            // The selected asterism stays out of the list and is handled after the loop, which
            // also lets it be marked when both asterism switches are off.
            if (selectedID.file == kConstellationsFile && selectedID.index == kFirstAsterismRecord + i) continue;
            CConstellation* a = chart.constellationRecord(kFirstAsterismRecord + i);
            if (!a || (!farAway && !chart.isConstellationInView(a))) continue;
            // The index stored counts from the first asterism, not from the start of the file:
            // record kFirstAsterismRecord + 3 is stored as 3, the index that AsterismFigure() and
            // AsterismName() take.
            CSkyChart::PlacedFigure placed = {a, i, bool(document.showAsterisms), false, 0, 0};
            if (document.showAsterismNames) {
                Vector3 centre;
                a->getPosition(&centre.x);
                placed.named = chart.mechanics_.project(&centre, &placed.x, &placed.y) &&
                               chart.mechanics_.isOnScreen(placed.x, placed.y);
            }
            // 16 is the most entries read from a figure; a shorter one stops at its zero.
            if (placed.lines) Constellations::computeFigureStars(chart, AsterismFigure(i), 16);
            if (placed.lines || placed.named) s.placed[s.count++] = placed;
        }
    }
    // The selected asterism: the marker at its centre with its name (and its figure).
    const int selected = int(selectedID.index) - kFirstAsterismRecord;
    CConstellation* a = AsConstellation(chart.frameInputs().selectedObject);
    if (a && CSkyObject::getType(chart.frameInputs().selectedObject) == kTypeAsterism &&
        selectedID.file == kConstellationsFile && selected >= 0 && selected < kAsterismCount &&
        (chart.isObserverFarAway() || chart.isConstellationInView(a))) {
        s.marked = a;
        // Meaningful only while marked is set; it is not reset with the rest of the state.
        s.markedIndex = selected;
        // The loop above skipped this asterism, so its stars have not been computed yet, and the
        // marker draws its figure from them.
        Constellations::computeFigureStars(chart, AsterismFigure(selected), 16);
    }
}

void ChartLayers::Asterisms::drawPlaced(CSkyChart& chart, ChartPainter& painter)
{
    const FigureState& s = state;
    if (!s.shown) return;
    painter.setLineWidth(painter.scale == 2 ? 1.0f : 1.5f);
    // Stays on through the marker below, so the selected figure is drawn under the same pen
    // setting as the others. It is switched off at the end for later drawing; the early return
    // above comes before it is switched on.
    painter.pen.thickLines = true;
    painter.setLabelFont("Arial", chart.frameInputs().style.starNameFontSize);
    for (int i = 0; i < s.count; i++) {
        const CSkyChart::PlacedFigure& placed = s.placed[i];
        if (placed.lines) {
            painter.setColor(s.figure[0], s.figure[1], s.figure[2], 1);
            chart.drawAsterismFigure(placed.index);
        }
        if (placed.named) {
            painter.setColor(s.name[0], s.name[1], s.name[2], 1);
            painter.drawLabelAround(AsterismName(placed.index), 1, 1, placed.x, placed.y, 0,
                                    chart.frameInputs().document.showStarBayerLetters);
        }
    }
    if (s.marked) Constellations::markSelectedFigure(chart, s.marked, AsterismName(s.markedIndex));
    painter.pen.thickLines = false;
}

// Placing and drawing run back to back on the painter handed in, so the list always belongs to the
// pass being recorded.
void ChartLayers::Constellations::record(CSkyChart& c, ChartPainter& p, const Frame&)
{
    c.noteFrameStep("drawConstellations");
    place(c, p);
    drawPlaced(c, p);
}

void ChartLayers::Asterisms::record(CSkyChart& c, ChartPainter& p, const Frame&)
{
    c.noteFrameStep("drawAsterisms");
    place(c, p);
    drawPlaced(c, p);
}

// ---- The chart's figure members.

void CSkyChart::drawConstellations()
{
    // Does the same work as record() but on the chart's own painter and without noting a frame
    // step. It shares the layer's one state, so each call replaces what the last placement left
    // there.
    layers_->constellations.place(*this, painter_);
    layers_->constellations.drawPlaced(*this, painter_);
}

void CSkyChart::drawAsterisms()
{
    layers_->asterisms.place(*this, painter_);
    layers_->asterisms.drawPlaced(*this, painter_);
}

void CSkyChart::drawConstellationLines(CConstellation* constellation, const float* figureColor,
                                       const float* boundaryColor)
{
    // Bypasses the layer's state: the caller chooses the constellation and colours, and no view,
    // zodiac or selection test is applied.
    ChartLayers::Constellations::drawLines(*this, painter_, constellation, figureColor, boundaryColor);
}
