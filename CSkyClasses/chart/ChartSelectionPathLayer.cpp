// The selection's path layer: the selected object's path over time, recomputed when the sky
// changed, with ticks and times along it (a body with an integrated trajectory draws that
// instead). The layer keeps the path's points; the highlight layers draw their trails with the
// same drawing.
#include "ChartLayers.h"
#include "ChartPainter.h"
#include "CPlanet.h"
#include "CSkyChart.h"
#include "CSkyObject.h"
#include "SkyConstants.h"
#include "SkyObjects.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {

// Draws an object's path as one curve through stored points, then marks some of them with a tick
// and a time. The layer's record refills its cache when the sky has changed and hands it to
// drawPath, which other callers reach through drawObjectPath with a cache of their own. The cache
// is a ring: drawing starts at the newest slot and walks back through the filled ones, once for
// the curve and once for the labels. Times and steps are in days, so this constant is one minute.
constexpr double kMinute = 1.0 / 1440;

}  // namespace

bool ChartLayers::SelectedObjectPath::shown(CSkyChart& c, const Frame&) const
{
    return c.frameInputs().document.showSelectedObjectPath == 1;
}

void ChartLayers::SelectedObjectPath::record(CSkyChart& c, ChartPainter& p, const Frame&)
{
    // Filling comes before drawing in the same frame; on frames without a change the stored points
    // are drawn again.
    if (c.skyChanged()) {
        c.noteFrameStep("computeObjectPath");
        c.fillObjectPath(c.frameInputs().selectedObject, &path);
    }
    c.noteFrameStep("drawObjectPath");
    drawPath(c, p, c.frameInputs().selectedObject, &path, true);
}

void ChartLayers::SelectedObjectPath::drawPath(CSkyChart& c, ChartPainter& p, CSkyObject* object, ObjectPathCache* path,
                                               bool labels)
{
    if (!object || !path) return;
    CPlanet* body = AsPlanet(object);
    // Such a body draws its trajectory in two calls, -1 and +1, and the cached path and its labels
    // are left out.
    if (body && body->getTrajectoryCount() > 1) {
        c.drawTrajectory(body, -1);
        c.drawTrajectory(body, +1);
        return;
    }
    const int capacity = int(path->points.size());
    const int filled = std::min(path->filled, capacity);
    // Times and points share slot numbers, so their sizes must match before either is indexed.
    if (filled <= 0 || int(path->times.size()) != capacity) return;
    float rgb[3] = {1, 1, 1};
    if (body)
        c.bodyColor(body, rgb);
    else
        std::copy(c.frameInputs().document.starNameRGB, c.frameInputs().document.starNameRGB + 3, rgb);
    SetCurveStyle(&c, rgb);
    // Points are stored in the path's own coordinate system and converted each time they are read;
    // the cache stays unchanged.
    auto direction = [&](int slot) {
        Vector3 v;
        c.mechanics_.convertVector(path->coordSystem, kCoordFundamental, &path->points[slot], &v);
        return v;
    };
    int slot = path->newest % capacity;
    for (int k = 0; k < filled; k++) {
        const Vector3 d = direction(slot);
        if (k == 0)
            p.moveTo(&d);
        else
            p.lineTo(&d);
        // Stepping below slot 0 wraps to the end: with capacity 10 and newest 2 the order is 2, 1,
        // 0, 9.
        slot = slot == 0 ? capacity - 1 : slot - 1;
    }
    p.strokePath();
    if (!labels) return;

    const double absStep = std::fabs(path->step);
    // The step's size picks the detail: under a minute shows seconds, under a day shows date and
    // clock time, and longer steps show the date with its year. A step of -0.5 counts as half a
    // day.
    const char* format = absStep < kMinute ? "%H:%M:%S" : absStep < 1 ? "%b %d %H:%M" : "%Y %b %d";
    char text[64];
    // The time in slot 0 serves as a sample whose width stands for all labels when spacing them.
    c.mechanics_.formatDateTime(text, sizeof text, format, path->times[0]);
    const float w = p.measureText(text, int(strlen(text)));
    const float spacing = c.mechanics_.angleToScreenDistance(path->maxSeparation);
    const float room = 2 * c.frameInputs().screen.symbolSize + w;
    // Labels are thinned when half the spacing leaves too little room: with room 76 and spacing
    // 40, 76 / 20 is 3.8, so every third slot is labelled.
    const int every = spacing / 2 > room ? 1 : std::max(1, int(std::floor(room / (spacing / 2))));
    const float lineHeight = p.labels.fontSize;
    float prevX = 0, prevY = 0;
    bool havePrevious = false;
    slot = path->newest % capacity;
    for (int k = 0; k < filled; k++, slot = slot == 0 ? capacity - 1 : slot - 1) {
        const Vector3 d = direction(slot);
        float x, y;
        const bool visible = c.mechanics_.project(&d, &x, &y);
        if (!visible) {
            // A hidden point breaks the chain, so the next visible one gets no tick, having no
            // neighbour to take a direction from.
            havePrevious = false;
            continue;
        }
        // The test uses the slot rather than k, so a stored point keeps its label when newest
        // moves on and the thinning stays the same.
        if (havePrevious && k > 0 && c.mechanics_.isOnScreen(x, y) && slot % every == 0) {
            // A tick across the path and the time beside it, on the same side.
            const double along = std::atan2(y - prevY, x - prevX) + kPiFull / 2;
            const float cx = float(std::cos(along)), cy = float(std::sin(along));
            p.moveToXY(x, y);
            p.lineToXY(x + cx * c.frameInputs().screen.symbolSize / 2, y + cy * c.frameInputs().screen.symbolSize / 2);
            p.strokePath();
            c.mechanics_.formatDateTime(text, sizeof text, format, path->times[slot]);
            const float tw = p.measureText(text, int(strlen(text)));
            const float lx = x + cx * (c.frameInputs().screen.symbolSize + tw / 2),
                        ly = y + cy * (c.frameInputs().screen.symbolSize + lineHeight / 2);
            // The y passed lies half a line height beyond the centre ly, as the painter's label
            // box has its centre half a font size before its y.
            c.drawLabel(text, 0, false, lx, ly + lineHeight / 2);
        }
        // Visible points outside the screen are remembered too, so a path entering the screen has
        // a direction at its first point there.
        prevX = x;
        prevY = y;
        havePrevious = true;
    }
}

// ---- The chart's path members

void CSkyChart::computeObjectPath(CSkyObject* object, ObjectPathCache* path) { fillObjectPath(object, path); }

void CSkyChart::drawObjectPath(CSkyObject* object, ObjectPathCache* path, bool labels)
{
    ChartLayers::SelectedObjectPath::drawPath(*this, painter_, object, path, labels);
}

// The pointer leads into the layer's own cache, the one record fills and draws, so the caller must
// not free it.
ObjectPathCache* CSkyChart::selectedObjectPath() { return &layers_->selectedObjectPath.path; }
