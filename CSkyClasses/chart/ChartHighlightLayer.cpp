// The highlight layers: the highlighted objects' circles, labels and badges, and their trails, in
// two layers (the catalogues' objects under the deep-sky and star layers, the solar system's over
// the planets). The layers share the highlighted objects with their trails and badges; the
// chart's highlight members reach them there.
#include "ChartLayers.h"
#include "ChartPainter.h"
#include "CSkyChart.h"

#include <cmath>

#include "CSkyDatabase.h"
#include "CSkyObject.h"
#include "EngineStrings.h"
#include "SkyConstants.h"

void ChartLayers::Highlights::record(CSkyChart& c, ChartPainter& p, const Frame&)
{
    c.noteFrameStep(name());
    drawObjects(c, p, overPlanets);
    // Both layers read the flag in one frame, and the under layer runs first. Clearing it there
    // would leave the solar system's trails without this step's point, so the over layer, the
    // later of the two, clears it.
    if (overPlanets) state.pathsDirty = false;
}

// Walks the whole shared list and handles just the records of one layer: projects each object,
// draws its circle, label and badge if it is on screen, then extends and draws its trail.
void ChartLayers::Highlights::drawObjects(CSkyChart& c, ChartPainter& p, bool solarSystem)
{
    const ChartDocument& k = c.frameInputs().document;
    const ChartStyle& style = c.frameInputs().style;
    // With circles and labels both off, badges and trails are skipped too.
    if (state.objects.empty() || (k.showHighlightedObjectCircles != 1 && k.showHighlightedObjectLabels != 1)) return;
    float color[3];
    p.styleColor(style.highlightColor, color);
    // The dock's colour depends on the selection, so it is picked for each object in the loop; the
    // smart telescope's orange replaces the style's colour for the whole pass.
    const bool dock = c.telescopeState().device && c.telescopeProtocol() == ChartTelescope::kPhoneDock;
    if (c.telescopeState().device && c.telescopeProtocol() == ChartTelescope::kSmartTelescope)
        SetColorRGB(color, 1, 0.5137255f, 0);
    p.setLineWidth(p.scale == 2 ? 1.0f : 1.5f);
    p.setLabelFont("Arial", style.starNameFontSize);
    const float s = c.frameInputs().screen.symbolSize * 0.5f;
    CSkyDatabase* database = c.mechanics_.database();

    for (size_t i = 0; i < state.objects.size(); i++) {
        HighlightRecord& record = state.objects[i];
        // Splits the list between the two layers, so that no record is drawn twice in a frame.
        if ((record.id.file == kSolarSystemFile) != solarSystem) continue;
        bool resident = true;
        CSkyObject* object = database ? database->getSkyObject(&record.id, &resident) : nullptr;
        if (!object) continue;
        Vector3 direction;
        object->getPosition(&direction.x);
        // Catalogue objects are computed anew on every pass; a solar system object keeps the
        // position it has unless that is not finite.
        if (!solarSystem || !IsFiniteVector(direction)) {
            c.mechanics_.computeObject(object);
            object->getPosition(&direction.x);
        }
        const double r = c.highlightAngularRadius(object);
        // A radius of 90 degrees or more has no usable size on screen. Infinity keeps the object
        // within the margin test, and the finite check below then leaves out its circle.
        const double R = r >= kHalfPi ? INFINITY : c.mechanics_.screenRadius(&direction, r);
        float x, y;
        if (c.mechanics_.project(&direction, &x, &y) && c.mechanics_.isOnScreenWithMargin(x, y, R)) {
            const bool selected = SkyObjectIDsEqual(&record.id, &c.frameInputs().selectedID);
            float rgb[3] = {color[0], color[1], color[2]};
            if (dock) {
                const float orange[3] = {1, 0.5137255f, 0};
                p.styleColor(selected ? orange : style.highlightColor, rgb);
            }
            p.setColor(rgb[0], rgb[1], rgb[2], 1);
            // With a symbol size of 10, s is 5; for R = 20 the circle is drawn at 25 and the label
            // placed at 30. With circles off they become 20 and 25.
            const double circle = k.showHighlightedObjectCircles == 1 ? s + R : R;
            if (k.showHighlightedObjectCircles == 1 && std::isfinite(circle))
                c.drawCircle(false, x, y, float(circle), 0);
            if (k.showHighlightedObjectLabels == 1) {
                char label[kChartLabelSize] = "";
                if (record.id.name[0])
                    SafeStrCopy(label, record.id.name, sizeof record.id.name);
                else
                    c.getObjectLabel(object, label, sizeof label, true);
                if (selected) p.setLabelFont("Arial-BoldMT", style.starNameFontSize);
                c.drawLabelAround(label, 1, 1, x, y, float(circle + s));
                // The plain font is set once before the loop, so the bold one must be undone here
                // or the following objects' labels would inherit it.
                if (selected) p.setLabelFont("Arial", style.starNameFontSize);
            }
            // Badges are matched to objects by index in the shared list, which may hold more
            // objects than there are badges.
            if (state.showBadges && i < state.badges.size() && state.badges[i].text[0]) {
                float white[3];
                const float one[3] = {1, 1, 1};
                p.styleColor(one, white);
                p.setColor(white[0], white[1], white[2], 1);
                p.setLabelFont("Arial", style.starNameFontSize * 0.8f);
                c.drawLabelAround(state.badges[i].text, -1, 1, x, y, float(circle));
                p.setLabelFont("Arial", style.starNameFontSize);
            }
        }
        // Outside the on-screen test: a trail grows and is drawn even while its object is out of
        // view.
        if (k.showHighlightedObjectPaths == 1) {
            // Each time-flow step adds the object's place, so the trail grows as time flows.
            if (state.pathsDirty) c.addPathPoint(object, &record.path, c.mechanics_.getDisplayCoordSystem());
            c.drawObjectPath(object, &record.path, false);
        }
        // An object that is not resident belongs to this loop. It is freed last because the trail
        // calls still use it.
        if (!resident) delete object;
    }
}

// ---- The chart's highlight members

void CSkyChart::drawHilitedObjects(bool overPlanets)
{
    (overPlanets ? layers_->highlightsOver : layers_->highlightsUnder).drawObjects(*this, painter_, overPlanets);
}

int CSkyChart::highlightedCount() const { return static_cast<int>(layers_->highlighted.objects.size()); }

// The index is not checked: it must lie from 0 to highlightedCount() - 1. The reference points
// into the list itself, so it should not be kept across changes to the list.
const SkyObjectID& CSkyChart::highlightedObjectID(int i) const { return layers_->highlighted.objects[i].id; }

int CSkyChart::highlightedTrailPointCount(int i) const { return layers_->highlighted.objects[i].path.filled; }

bool CSkyChart::showHighlightBadges() const { return layers_->highlighted.showBadges; }

void CSkyChart::setShowHighlightBadges(bool on)
{
    layers_->highlighted.showBadges = on;
    noteChange(ChartRevision::kLayers);
}

// Counts the badges, which can differ from highlightedCount().
int CSkyChart::highlightLabelCount() const { return static_cast<int>(layers_->highlighted.badges.size()); }

bool CSkyChart::highlightPathsDirty() const { return layers_->highlighted.pathsDirty; }

// Once set, the flag makes the next pass that reaches the trails add one point to each, provided
// trails are shown.
void CSkyChart::setHighlightPathsDirty(bool on) { layers_->highlighted.pathsDirty = on; }

double CSkyChart::timeFlowAmount() const { return layers_->highlighted.timeFlowAmount; }
