// The altitude graph layer: altitude against time for up to ten objects over a span of time
// centred on the chart's time, over a band that shows daylight and twilight, with altitude lines,
// midnight lines and the present moment. The graph's instants are computed in a sky of its own, so
// that drawing it leaves the chart's time, place and objects as they are. The layer keeps the
// graph's rectangle, objects, span and point lists; the chart's graph members set and read them.
#include "ChartLayers.h"
#include "ChartPainter.h"
#include "CSkyChart.h"

#include <cmath>
#include <cstdio>

#include "CPlanet.h"
#include "CSkyDatabase.h"
#include "CSkyObject.h"
#include "ObserverSky.h"
#include "SkyConstants.h"

namespace {

constexpr double kOneMinute = kDaysPerMinute;
constexpr double kOneHour = kDaysPerHour;
constexpr float kSkyBlue[3] = {0, 0.65f, 1};

}  // namespace

void CSkyChart::setGraphRect(float left, float top, float width, float height)
{
    ChartLayers::AltitudeGraph::State& graph = layers_->graph.state;
    graph.rect[0] = left;
    graph.rect[1] = top;
    graph.rect[2] = width;
    graph.rect[3] = height;
}

bool CSkyChart::setGraphedObject(int index, const SkyObjectID* id)
{
    // An empty ID is accepted and clears the slot, since plot skips empty IDs.
    if (index < 0 || index >= kGraphedObjectCount || !id) return false;
    layers_->graph.state.objects[index] = *id;
    return true;
}

void CSkyChart::shiftGraphTime(float dx)
{
    ChartLayers::AltitudeGraph::State& graph = layers_->graph.state;
    // Without a positive width there is no scale from pixels to time, and the division below would
    // fail.
    if (!(graph.rect[2] > 0)) return;
    // A shift by the full width moves the chart by one time span: with a span of 1 day and a width
    // of 480, dx = 120 adds 0.25 day, or 6 hours.
    setJulianDate(mechanics_.julianDate() + graph.timeSpan * dx / graph.rect[2]);
}

void CSkyChart::scaleGraphTimeSpan(float factor) { layers_->graph.state.timeSpan *= factor; }

// The last local midnight at or before jd. Julian days change at noon UT, so subtracting half a
// day and adding the zone gives a count whose whole numbers are local midnights; floor picks one
// and the offsets are undone. For jd 100.9 and a zone of -0.25 day: floor(100.15) = 100, and 100 +
// 0.5 + 0.25 = 100.75.
double CSkyChart::GraphMidnight(double jd, double zoneDays, bool daylightSaving)
{
    const double z = zoneDays + (daylightSaving ? kOneHour : 0.0);
    return std::floor(jd - 0.5 + z) + 0.5 - z;
}

void ChartLayers::AltitudeGraph::plot(CSkyChart& c, ChartPainter& p)
{
    State& graph = state;
    const ChartStyle& style = c.frameInputs().style;
    const bool greek = c.frameInputs().document.showStarBayerLetters;
    const float L = graph.rect[0], T = graph.rect[1], W = graph.rect[2], H = graph.rect[3];
    // The left edge is half a span before the chart's time, which puts the present moment at the
    // middle of the rectangle.
    const double S = graph.timeSpan, J = c.mechanics_.julianDate(), t0 = J - S / 2;
    const float k = p.scale;
    const float thin = k == 2 ? 1.0f : 1.5f;
    CSkyDatabase* db = c.mechanics_.database();
    ObserverSky sky{ObserverState(c.mechanics_)};
    const CSkyMechanics& graphed = sky.mechanics();

    // Sky band: black while the Sun is 18 degrees or more below the horizon, full blue above it.
    if (W - 2 > 0 && db) {
        for (float f = 0; f < W - 2; f += 2 * k) {
            sky.setJulianDate(t0 + S * f / W);
            CPlanet* sun = sky.sun();
            if (!sun) break;
            sky.mechanics().computeSolarSystemObject(sun);
            Vector3 v, h;
            sun->getPosition(&v.x);
            graphed.fundamentalToHorizon(&v, &h);
            // The ratio is the sine of the altitude. Rounding can push it just past 1, where asin
            // gives NaN, so it is clamped first.
            const double a = std::asin(std::max(-1.0, std::min(1.0, h.z / VectorLength(&h)))) * kRadToDeg;
            float rgb[3];
            // The brightness factor is linear in altitude: -18 degrees gives 0, -9 gives 0.5 and 0
            // gives 1.
            ScaleColorClamped(rgb, kSkyBlue, float((a + 18) / 18));
            p.styleColor(rgb, rgb);
            p.setColor(rgb[0], rgb[1], rgb[2], 1);
            p.fillRect(true, L + f, T, L + f + 2 * k, T + H);
        }
    }

    // Altitude lines every 15 degrees.
    float green[3];
    const float pure[3] = {0, 1, 0};
    p.styleColor(pure, green);
    p.setColor(green[0], green[1], green[2], 1);
    p.setLabelFont("Arial", style.gridLabelFontSize);
    const float u = p.labels.fontSize;
    p.setLineWidth(thin);
    char text[256];
    for (int o = 0; o <= 6; o++) {
        const float y = T + H * o / 6;
        p.moveToXY(L, y);
        p.lineToXY(L + W, y);
        p.strokePath();
        snprintf(text, sizeof text, "%02d\u00b0", 90 - 15 * o);
        p.drawLabel(text, 1, false, L + u / 4, y - u / 4, greek);
    }

    // Lines every half day; the ones at local midnight carry the date.
    const double m = CSkyChart::GraphMidnight(J, c.mechanics_.timeZone(), c.mechanics_.dstInEffect());
    // The midnight m can lie almost a day before J, so the lines run a whole span, rounded up to
    // days, to each side of it. That covers the graph, and those outside are dropped by their x.
    const double reach = std::ceil(S);
    for (double C = m - reach; C <= m + reach; C += 0.5) {
        const float x = float((C - t0) * W / S + L);
        if (x < L || x > L + W) continue;
        p.moveToXY(x, T);
        p.lineToXY(x, T + H);
        p.strokePath();
        const double days = C - m;
        // Only whole days from m get a date; the lines between them are local noons. The
        // one-minute tolerance absorbs rounding in C.
        if (std::fabs(days - std::round(days)) <= kOneMinute) {
            c.mechanics_.formatDateTime(text, sizeof text, c.mechanics_.dateFormat(), C);
            p.drawLabel(text, 1, false, x + u / 4, T + H - u / 4, greek);
        }
    }

    // The present moment.
    p.setLineWidth(2);
    p.moveToXY(L + W / 2, T + 1.5f * u);
    p.lineToXY(L + W / 2, T + H);
    p.strokePath();
    c.mechanics_.formatDateAndTime(text, sizeof text, J);
    p.drawLabel(text, 0, false, L + W / 2, T + 1.25f * u, greek);

    // Curves: every graphed object once per two pixels; the point lists are kept between frames.
    const int n = int(W / (2 * k));
    // Two floats per sample, with the samples of one object side by side: sample i of object g
    // starts at (g * n + i) * 2. With W = 640 and k = 2, n is 160 and ten objects need 3200
    // floats. The list grows but does not shrink.
    const size_t needed = size_t(CSkyChart::kGraphedObjectCount) * 2 * size_t(std::max(n, 0));
    if (graph.points.size() < needed) graph.points.resize(needed);
    CSkyObject* objects[CSkyChart::kGraphedObjectCount] = {};
    bool resident[CSkyChart::kGraphedObjectCount];
    for (int g = 0; g < CSkyChart::kGraphedObjectCount; g++) {
        resident[g] = true;
        // resident tells who owns the object: when the call sets it to false, the object belongs
        // to this method and is deleted after its curve is drawn.
        if (db && !IsSkyObjectIDEmpty(&graph.objects[g]))
            objects[g] = db->getSkyObject(&graph.objects[g], &resident[g]);
    }
    for (int i = 0; i < n; i++) {
        // Time is the outer loop so that the private sky is set once per instant and shared by all
        // objects.
        sky.setJulianDate(t0 + S * i / n);
        const float x = L + 2 * i * k;
        for (int g = 0; g < CSkyChart::kGraphedObjectCount; g++) {
            if (!objects[g]) continue;
            CSkyObject* at = sky.compute(objects[g]);
            if (!at) continue;
            Vector3 v, h;
            at->getPosition(&v.x);
            graphed.fundamentalToHorizon(&v, &h);
            const double alpha = std::asin(std::max(-1.0, std::min(1.0, h.z / VectorLength(&h))));
            float* point = &graph.points[(size_t(g) * n + i) * 2];
            point[0] = x;
            // The zenith falls on T and the horizon on T + H: with T = 0 and H = 300, 30 degrees
            // gives y = 200. Objects below the horizon get points under the rectangle.
            point[1] = float(T + H * (1 - alpha / kHalfPi));
        }
    }
    p.setLineWidth(2 * k);
    for (int g = 0; g < CSkyChart::kGraphedObjectCount; g++) {
        CSkyObject* object = objects[g];
        if (!object) continue;
        const int type = CSkyObject::getType(object);
        float rgb[3] = {1, 1, 1};
        if (IsSolarSystemType(type)) {
            c.bodyColor(object, rgb);
            p.styleColor(rgb, rgb);
        } else if (IsDeepSkyType(type)) {
            c.deepSkyColor(rgb);
        } else {
            p.styleColor(rgb, rgb);
        }
        p.setColor(rgb[0], rgb[1], rgb[2], 1);
        // With no samples the label goes to the lower left corner.
        float topX = L, topY = T + H * 6 / 6;
        if (n > 0) {
            const float* points = &graph.points[size_t(g) * n * 2];
            topX = points[0];
            topY = points[1];
            p.moveToXY(points[0], points[1]);
            for (int i = 1; i < n; i++) {
                p.lineToXY(points[2 * i], points[2 * i + 1]);
                // The smallest y is the highest altitude, so the label stands at the curve's peak,
                // at the first sample if several tie.
                if (points[2 * i + 1] < topY) topX = points[2 * i], topY = points[2 * i + 1];
            }
            p.strokePath();
        }
        text[0] = 0;
        c.getObjectLabel(object, text, sizeof text, true);
        const bool selected = SkyObjectIDsEqual(&graph.objects[g], &c.frameInputs().selectedID);
        p.setLabelFont(selected ? "Arial-BoldMT" : "Arial", style.starNameFontSize);
        p.drawLabelAround(text, 0, 1, topX, topY, c.frameInputs().screen.symbolSize / 2, greek);
        // Must stay after the label, the last use of the object.
        if (!resident[g]) delete object;
    }
    // Leaves the plain font set even if the last object was the selected one with its bold label.
    p.setLabelFont("Arial", style.starNameFontSize);
}

bool ChartLayers::AltitudeGraph::shown(CSkyChart&, const Frame& f) const { return f.altitudeGraph; }

void ChartLayers::AltitudeGraph::record(CSkyChart& c, ChartPainter& p, const Frame&)
{
    c.noteFrameStep("drawAltitudeGraph");
    plot(c, p);
}

// Plots at once with the chart's own painter, without asking shown or noting a frame step as
// record does.
void CSkyChart::drawAltitudeGraph() { layers_->graph.plot(*this, painter_); }
