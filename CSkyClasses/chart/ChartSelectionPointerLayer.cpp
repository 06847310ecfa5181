// The selection pointer layer: an arrow from the view's centre toward a selection off the view,
// which turns itself off once the selection nears the centre; on the phone dock, the telescope
// layer's guide arrow in its place.
#include "ChartLayers.h"
#include "ChartPainter.h"
#include "ChartSolarSystem.h"
#include "Context.h"
#include "CSkyChart.h"
#include "CSkyObject.h"
#include "SkyObjects.h"

#include <algorithm>
#include <cmath>

bool ChartLayers::SelectionPointer::shown(CSkyChart& c, const Frame&) const
{
    return c.frameInputs().screen.showSelectionPointer;
}

// Chooses one of two arrows per frame. The dock case is tested first, so the guide arrow is drawn
// even while the chart is in motion, whereas the ordinary pointer waits until the chart is still.
void ChartLayers::SelectionPointer::record(CSkyChart& c, ChartPainter& p, const Frame&)
{
    if (c.telescopeState().device && c.telescopeProtocol() == ChartTelescope::kPhoneDock) {
        c.noteFrameStep("drawScopeGuideArrow");
        c.layers().telescope.drawScopeGuideArrow(c, p, c.frameInputs().selectedObject);
    } else if (!c.frameInputs().screen.chartInMotion) {
        c.noteFrameStep("drawSelectionPointer");
        drawPointer(c, p, c.frameInputs().selectedObject);
    }
}

// Projects the object to see whether it already lies near the centre, and otherwise finds the
// arrow's angle by projecting a second point a little way along the great circle toward it.
// Without an object, or when no direction can be found, nothing is drawn and the pointer stays
// switched on.
void ChartLayers::SelectionPointer::drawPointer(CSkyChart& chart, ChartPainter& p, CSkyObject* object)
{
    if (!object) return;
    Vector3 v = BodyDirection(object);
    // A direction that is not finite is computed here on demand, once, before it is used.
    if (!IsFiniteVector(v)) {
        chart.mechanics_.computeObject(object);
        v = BodyDirection(object);
    }
    const float cx = chart.mechanics_.getViewportCenterX(), cy = chart.mechanics_.getViewportCenterY();
    // This length serves twice: as the radius within which the selection counts as found, and as
    // the distance of the arrow's tip from the centre. A viewport of 800 by 600 gives 150.
    const float m = 0.25f * std::min(chart.mechanics_.getViewportWidth(), chart.mechanics_.getViewportHeight());
    float x, y;
    // An object that cannot be projected skips the distance test and goes on to get an arrow.
    if (chart.mechanics_.project(&v, &x, &y) && std::hypot(x - cx, y - cy) < m) {
        // Near the centre the user has found the object: the pointer turns itself off.
        chart.screen().showSelectionPointer = false;
        return;
    }

    // The pointer's direction is the way the great circle from the centre to the object leaves
    // the centre on screen, so that mirrored, rotated and flipped views point the right way.
    Vector3 centre, toward;
    if (!chart.mechanics_.screenToFundamental(&centre, cx, cy)) return;
    const double along = VectorDot(&v, &centre);
    // Taking away the part of v along the centre leaves the direction in which to set out. With
    // centre (1, 0, 0) and v (0.6, 0.8, 0), along is 0.6 and the rest is (0, 0.8, 0), normalised
    // to (0, 1, 0).
    toward = {v.x - along * centre.x, v.y - along * centre.y, v.z - along * centre.z};
    // The remainder vanishes when the object lies exactly at the centre or opposite it, where no
    // way is preferred. The negated comparison also stops a length that is not a number.
    if (!(VectorNormalize(&toward) > 0)) return;
    // The step follows the field of view, so the second point stays close to the centre at any
    // zoom.
    const double step = 0.01 * chart.mechanics_.getDisplayFOV();
    const Vector3 ahead = {centre.x * std::cos(step) + toward.x * std::sin(step),
                           centre.y * std::cos(step) + toward.y * std::sin(step),
                           centre.z * std::cos(step) + toward.z * std::sin(step)};
    float ax, ay;
    if (!chart.mechanics_.project(&ahead, &ax, &ay)) return;
    const double theta = std::atan2(ay - cy, ax - cx);

    const int type = CSkyObject::getType(object);
    // White remains for a type that none of the branches below matches.
    float rgb[3] = {1, 1, 1};
    if (IsStarType(type))
        p.styleColor(chart.frameInputs().document.starNameRGB, rgb);
    else if (IsDeepSkyType(type))
        p.styleColor(rgb, rgb);
    else if (type >= kTypePlanet && type <= kTypeSpacecraft)
        p.styleColor(chart.frameInputs().document.planetNameRGB, rgb);
    else if (type == kTypeMeteorShower)
        p.styleColor(chart.frameInputs().style.meteorColor, rgb);
    else if (type == kTypeAsterism)
        p.styleColor(chart.frameInputs().style.asterismFigureColor, rgb);
    else if (type == kTypeConstellation)
        p.styleColor(chart.frameInputs().style.constellationFigureColor, rgb);
    p.setColor(rgb[0], rgb[1], rgb[2], 1);
    p.setLineWidth(p.scale == 2 ? 1.0f : 1.5f);

    const float c = float(std::cos(theta)), sn = float(std::sin(theta));
    // With m 150 and a symbol size of 10, the shaft runs from 125 to 150 and the head from 140 to
    // 150, 5 to either side.
    const float tail = m - 2.5f * chart.frameInputs().screen.symbolSize,
                base = m - chart.frameInputs().screen.symbolSize, half = chart.frameInputs().screen.symbolSize / 2;
    const float tip[2] = {cx + m * c, cy + m * sn};
    // The pair (-sn, c) is the arrow's direction turned by a right angle, which sets the head's
    // two rear corners beside the shaft.
    const float left[2] = {cx + base * c - half * sn, cy + base * sn + half * c};
    const float right[2] = {cx + base * c + half * sn, cy + base * sn - half * c};
    // The same shaft and head are drawn either as paths of the context or, without one, through
    // the painter's own lines and polygons; a change of shape has to be made in both.
    if (p.pen.context) {
        p.pen.context->beginPath();
        p.pen.context->moveTo(cx + tail * c, cy + tail * sn);
        p.pen.context->lineTo(tip[0], tip[1]);
        p.pen.context->stroke();
        p.pen.context->beginPath();
        p.pen.context->moveTo(tip[0], tip[1]);
        p.pen.context->lineTo(left[0], left[1]);
        p.pen.context->lineTo(right[0], right[1]);
        p.pen.context->closePath();
        p.pen.context->fill();
        return;
    }
    p.moveToXY(cx + tail * c, cy + tail * sn);
    p.lineToXY(tip[0], tip[1]);
    p.strokePath();
    p.beginPolygonXY(tip[0], tip[1]);
    p.addPolygonPointXY(left[0], left[1]);
    p.addPolygonPointXY(right[0], right[1]);
    p.fillPolygon(true);
}

void CSkyChart::drawSelectionPointer(CSkyObject* object)
{
    // Goes straight to the drawing, without the dock, motion and switch tests that the layer makes
    // in a frame.
    layers_->selectionPointer.drawPointer(*this, painter_, object);
}
