// The altitude graph: altitude against time for up to ten objects over a span of time centred on
// the chart's time, over a band that shows daylight and twilight, with altitude lines, midnight
// lines and the present moment. The graph's instants are computed in a sky of its own, so that
// drawing it leaves the chart's time, place and objects as they are.
#include "ChartLayers.h"
#include "CSkyChart.h"

#include <cmath>
#include <cstdio>

#include "CPlanet.h"
#include "CSkyDatabase.h"
#include "CSkyObject.h"
#include "ObserverSky.h"

namespace {

// Julian dates count in days, so these are fractions of a day: 1/1440 and 1/24.
constexpr double kOneMinute = 0.0006944444444444445;
constexpr double kOneHour = 0.041666666666666664;
constexpr float kSkyBlue[3] = {0, 0.65f, 1};

}  // namespace

void CSkyChart::setGraphRect(float left, float top, float width, float height)
{
    GraphState& graph = layers_->graph.state;
    graph.rect[0] = left;
    graph.rect[1] = top;
    graph.rect[2] = width;
    graph.rect[3] = height;
}

// A bad index or a null id is refused and the slot keeps its old id. An empty id is accepted, and
// drawAltitudeGraph then skips that slot.
bool CSkyChart::setGraphedObject(int index, const SkyObjectID* id)
{
    if (index < 0 || index >= kGraphedObjectCount || !id) return false;
    layers_->graph.state.objects[index] = *id;
    return true;
}

// A drag across the full width moves the chart's time by one whole span. With a span of 1 day and
// a width of 400, dx = 100 adds 0.25 day, or six hours.
void CSkyChart::shiftGraphTime(float dx)
{
    GraphState& graph = layers_->graph.state;
    // Written as a negation so that a NaN width is turned away along with zero and negative ones.
    if (!(graph.rect[2] > 0)) return;
    setJulianDate(julianDate() + graph.timeSpan * dx / graph.rect[2]);
}

void CSkyChart::scaleGraphTimeSpan(float factor) { layers_->graph.state.timeSpan *= factor; }

// Returns the latest local midnight at or before jd. Julian days begin at noon, so midnight has
// the fraction .5 once the zone offset is added. For jd = 2460000.75 and z = 0.25, the floor gives
// 2460000 and the result is 2460000.25.
double CSkyChart::GraphMidnight(double jd, double zoneDays, bool daylightSaving)
{
    const double z = zoneDays + (daylightSaving ? kOneHour : 0.0);
    return std::floor(jd - 0.5 + z) + 0.5 - z;
}

// Paints from back to front: the band's fills would cover any line or curve drawn before them.
void CSkyChart::drawAltitudeGraph()
{
    GraphState& graph = layers_->graph.state;
    const float L = graph.rect[0], T = graph.rect[1], W = graph.rect[2], H = graph.rect[3];
    // t0 is the time at the left edge, which puts J exactly at half the width.
    const double S = graph.timeSpan, J = julianDate(), t0 = J - S / 2;
    const float k = painter_.scale;
    const float thin = k == 2 ? 1.0f : 1.5f;
    CSkyDatabase* db = database_;
    ObserverSky sky{ObserverState(*this)};
    const CSkyMechanics& graphed = sky.mechanics();

    // Sky band: black while the Sun is 18 degrees or more below the horizon, full blue above it.
    if (W - 2 > 0 && db) {
        for (float f = 0; f < W - 2; f += 2 * k) {
            sky.setJulianDate(t0 + S * f / W);
            CPlanet* sun = sky.sun();
            // Without a Sun only the band is given up; the lines and curves are still drawn.
            if (!sun) break;
            sky.mechanics().computeSolarSystemObject(sun);
            Vector3 v, h;
            sun->getPosition(&v.x);
            graphed.fundamentalToHorizon(&v, &h);
            // h.z over the length is the sine of the altitude. The clamp stops rounding from
            // pushing it past 1, where asin would return NaN.
            const double a = std::asin(std::max(-1.0, std::min(1.0, h.z / VectorLength(&h)))) * kRadToDeg;
            float rgb[3];
            // The factor runs from 0 at -18 degrees through 0.5 at -9 to 1 at the horizon.
            ScaleColorClamped(rgb, kSkyBlue, float((a + 18) / 18));
            styleColor(rgb, rgb);
            setColor(rgb[0], rgb[1], rgb[2], 1);
            fillRect(true, L + f, T, L + f + 2 * k, T + H);
        }
    }

    // Altitude lines every 15 degrees.
    float green[3];
    const float pure[3] = {0, 1, 0};
    styleColor(pure, green);
    setColor(green[0], green[1], green[2], 1);
    setLabelFont("Arial", style_.gridLabelFontSize);
    const float u = painter_.labels.fontSize;
    setLineWidth(thin);
    char text[256];
    for (int o = 0; o <= 6; o++) {
        const float y = T + H * o / 6;
        moveToXY(L, y);
        lineToXY(L + W, y);
        strokePath();
        snprintf(text, sizeof text, "%02d\u00b0", 90 - 15 * o);
        drawLabel(text, 1, false, L + u / 4, y - u / 4);
    }

    // Lines every half day; the ones at local midnight carry the date.
    const double m = GraphMidnight(J, timeZone(), dstInEffect());
    // Whole days on either side of m keep the half-day steps in phase with midnight; steps that
    // land outside the rectangle are skipped.
    const double reach = std::ceil(S);
    for (double C = m - reach; C <= m + reach; C += 0.5) {
        const float x = float((C - t0) * W / S + L);
        if (x < L || x > L + W) continue;
        moveToXY(x, T);
        lineToXY(x, T + H);
        strokePath();
        const double days = C - m;
        // Whole numbers of days from m are midnights and halves are noons. The one-minute
        // tolerance absorbs rounding in C - m.
        if (std::fabs(days - std::round(days)) <= kOneMinute) {
            formatDateTime(text, sizeof text, dateFormat(), C);
            drawLabel(text, 1, false, x + u / 4, T + H - u / 4);
        }
    }

    // The present moment.
    setLineWidth(2);
    moveToXY(L + W / 2, T + 1.5f * u);
    lineToXY(L + W / 2, T + H);
    strokePath();
    formatDateAndTime(text, sizeof text, J);
    drawLabel(text, 0, false, L + W / 2, T + 1.25f * u);

    // Curves: every graphed object once per two pixels; the point lists are kept between frames.
    const int n = int(W / (2 * k));
    // Two floats per sample. The max keeps a negative width from turning into a huge unsigned
    // size.
    const size_t needed = size_t(kGraphedObjectCount) * 2 * size_t(std::max(n, 0));
    if (graph.points.size() < needed) graph.points.resize(needed);
    CSkyObject* objects[kGraphedObjectCount] = {};
    bool resident[kGraphedObjectCount];
    for (int g = 0; g < kGraphedObjectCount; g++) {
        // Starts true so that only a lookup that clears it hands this function an object to
        // delete.
        resident[g] = true;
        if (db && !IsSkyObjectIDEmpty(&graph.objects[g]))
            objects[g] = db->getSkyObject(&graph.objects[g], &resident[g]);
    }
    // Time is the outer loop, so the sky's date is set once per column and shared by all the
    // objects.
    for (int i = 0; i < n; i++) {
        sky.setJulianDate(t0 + S * i / n);
        const float x = L + 2 * i * k;
        for (int g = 0; g < kGraphedObjectCount; g++) {
            if (!objects[g]) continue;
            CSkyObject* at = sky.compute(objects[g]);
            if (!at) continue;
            Vector3 v, h;
            at->getPosition(&v.x);
            graphed.fundamentalToHorizon(&v, &h);
            const double alpha = std::asin(std::max(-1.0, std::min(1.0, h.z / VectorLength(&h))));
            float* p = &graph.points[(size_t(g) * n + i) * 2];
            p[0] = x;
            // The horizon falls on the bottom edge and 90 degrees on the top; 45 degrees lands
            // halfway. Objects below the horizon get a y beyond T + H.
            p[1] = float(T + H * (1 - alpha / kHalfPi));
        }
    }
    setLineWidth(2 * k);
    for (int g = 0; g < kGraphedObjectCount; g++) {
        CSkyObject* object = objects[g];
        if (!object) continue;
        const int type = CSkyObject::getType(object);
        float rgb[3] = {1, 1, 1};
        if (IsSolarSystemType(type)) {
            bodyColor(object, rgb);
            styleColor(rgb, rgb);
        } else if (IsDeepSkyType(type)) {
            deepSkyColor(rgb);
        } else {
            styleColor(rgb, rgb);
        }
        setColor(rgb[0], rgb[1], rgb[2], 1);
        // With no samples, the label falls back to the lower left corner.
        float topX = L, topY = T + H * 6 / 6;
        if (n > 0) {
            const float* p = &graph.points[size_t(g) * n * 2];
            topX = p[0];
            topY = p[1];
            moveToXY(p[0], p[1]);
            for (int i = 1; i < n; i++) {
                lineToXY(p[2 * i], p[2 * i + 1]);
                // y grows downward, so the smallest y is the highest point of the curve, and the
                // label goes there.
                if (p[2 * i + 1] < topY) topX = p[2 * i], topY = p[2 * i + 1];
            }
            strokePath();
        }
        text[0] = 0;
        getObjectLabel(object, text, sizeof text, true);
        const bool selected = SkyObjectIDsEqual(&graph.objects[g], &selection_.id);
        setLabelFont(selected ? "Arial-BoldMT" : "Arial", style_.starNameFontSize);
        drawLabelAround(text, 0, 1, topX, topY, screen_.symbolSize / 2);
        // Deleted only now, because the colour and the label above still read the object.
        if (!resident[g]) delete object;
    }
    // The last label may have left the bold font set.
    setLabelFont("Arial", style_.starNameFontSize);
}
