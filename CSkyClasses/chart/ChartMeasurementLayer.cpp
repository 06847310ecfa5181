// The measurement layer: the great circle from the selected object to the measured point or
// object, with the separation and position angle, the target's name where no other layer labels
// it, and the distance between the two when both have a place in space. The layer keeps the
// measurement the screens set through the chart (on or off, the anchor and the target).
#include "ChartLayers.h"
#include "ChartPainter.h"
#include "CSkyChart.h"

#include <cmath>
#include <cstdio>
#include <cstring>

#include "CPlanet.h"
#include "CSkyDatabase.h"
#include "CSkyObject.h"
#include "SkyConstants.h"
#include "SkyMath.h"
#include "SkyObjects.h"

bool ChartLayers::Measurement::shown(CSkyChart& c, const Frame&) const
{
    return state.mode && c.frameInputs().selectedObject;
}

void ChartLayers::Measurement::record(CSkyChart& c, ChartPainter& p, const Frame&)
{
    c.noteFrameStep("drawMeasurement");
    drawLine(c, p);
}

void ChartLayers::Measurement::drawLine(CSkyChart& c, ChartPainter& p)
{
    CSkyObject* selected = c.frameInputs().selectedObject;
    // The anchor has to be finite already, even where a target ID is set, as the target's position
    // is fetched further down.
    if (!IsFiniteVector(state.anchor) || !selected) return;
    const float blue[3] = {0, 0.6f, 1};
    float rgb[3];
    p.styleColor(blue, rgb);
    p.setColor(rgb[0], rgb[1], rgb[2], 1);

    CSkyDatabase* database = c.mechanics_.database();
    char a[kChartLabelSize] = "", b[kChartLabelSize] = "", distance[kChartLabelSize] = "";
    c.getObjectLabel(selected, a, sizeof a, true);
    bool keepB = false;
    if (!IsSkyObjectIDEmpty(&state.targetID) && database) {
        // Starts as true so that nothing is deleted unless the database clears it, which it does
        // for an object the caller has to free.
        bool resident = true;
        CSkyObject* target = database->getSkyObject(&state.targetID, &resident);
        if (target) {
            // Overwrites the stored anchor, so the line follows a moving target and the layer
            // keeps the place it was last drawn to.
            target->getPosition(&state.anchor.x);
            c.getObjectLabel(target, b, sizeof b, true);
            keepB = b[0] != 0;
            // Both ends in space: the distance between them as well.
            auto heliocentric = [&c](CSkyObject* object, Vector3* position) {
                // Fills the position and returns true for solar system bodies and stars; for other
                // types it returns false and no distance line is made.
                const int type = CSkyObject::getType(object);
                if (IsSolarSystemType(type)) {
                    AsPlanet(object)->getHeliocentricPosition(&position->x);
                    return true;
                }
                if (IsStarType(type)) {
                    c.mechanics_.starPosition(object, position, nullptr, c.mechanics_.dynamicalJulianDate());
                    return true;
                }
                return false;
            };
            Vector3 from, to;
            if (heliocentric(selected, &from) && heliocentric(target, &to) && IsFiniteVector(from) &&
                IsFiniteVector(to)) {
                snprintf(distance, sizeof distance, "%s from %s", CSkyChart::formatDistance(VectorDistance(&from, &to)),
                         a);
            }
            const int type = CSkyObject::getType(target);
            const float m = target->getMagnitude();
            const ChartDocument& k = c.frameInputs().document;
            // The label is dropped where the type's own names are switched on and, for stars and
            // deep-sky objects, the target is brighter than the limit. A star of magnitude 3 under
            // a limit of 5 is labelled by the star layer, so its name is not drawn twice.
            if ((type >= 11 && type <= 29 && k.showDeepSkyNames == 1 && m < k.deepSkyMagLimit) ||
                (IsStarType(type) && k.showStarNames == 1 && m < c.layers().stars.state.labelMagLimit) ||
                ((type == kTypePlanet || type == kTypeMoon) && k.showPlanetNames == 1) ||
                (type >= kTypeSpacecraft && type <= kTypeSatellite && k.showMinorPlanetNames == 1))
                keepB = false;  // its own layer labels it already
        }
        // Has to wait until the label, position, type and magnitude have been read from the
        // target.
        if (!resident) delete target;
    }

    Vector3 from;
    selected->getPosition(&from.x);
    // Computed after the target has refreshed the anchor, so that line, separation and angle
    // agree.
    const double degrees = AngularSeparation(&from, &state.anchor) * kRadToDeg;
    char separation[kChartLabelSize];
    CSkyChart::FormatSeparation(separation, sizeof separation, c.mechanics_.azFormat(), degrees);
    const size_t used = strlen(separation);
    // Appends to the formatted separation, giving a text that ends like "from Vega @ 45.0°". The
    // angle is taken from the selected object toward the anchor; swapping the two would give
    // another angle.
    snprintf(separation + used, sizeof separation - used, " from %s @ %.1f\u00b0", a,
             PositionAngle(&from, &state.anchor) * kRadToDeg);

    p.setLineWidth(p.scale == 2 ? 1.0f : 1.5f);
    p.drawGreatCircle(&from, &state.anchor);
    p.strokePath();

    float x, y;
    // The line is already stroked by now, so an anchor off the screen costs the labels and not the
    // line.
    if (!c.mechanics_.project(&state.anchor, &x, &y) || !c.mechanics_.isOnScreen(x, y)) return;
    p.styleColor(c.frameInputs().document.starNameRGB, rgb);
    p.setColor(rgb[0], rgb[1], rgb[2], 1);
    p.setLabelFont("Arial", c.frameInputs().style.referenceLabelFontSize);
    // One line of text in pixels. A font size of 12 at scale 2 gives L = 24, which puts the name
    // 12 above the anchor, the separation 12 below it and the distance 36 below it.
    const float L = c.frameInputs().style.starNameFontSize * p.scale;
    x += c.frameInputs().screen.symbolSize * 0.5f;
    if (keepB) c.drawLabel(b, 1, false, x, y - 0.5f * L);
    c.drawLabel(separation, 1, false, x, y + 0.5f * L);
    if (distance[0]) c.drawLabel(distance, 1, false, x, y + 1.5f * L);
}

// ---- The chart's measurement members

void CSkyChart::drawMeasurement() { layers_->measurement.drawLine(*this, painter_); }

bool CSkyChart::measureMode() const { return layers_->measurement.state.mode; }

const Vector3& CSkyChart::measureAnchor() const { return layers_->measurement.state.anchor; }

const SkyObjectID& CSkyChart::measureTargetID() const { return layers_->measurement.state.targetID; }
