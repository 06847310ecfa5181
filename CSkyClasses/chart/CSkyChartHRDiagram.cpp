// The H-R diagram's mapping on the chart: the diagram's rectangle, a star's or the Sun's point by
// colour (B-V, temperature or spectral class) against brightness (absolute or apparent magnitude,
// or luminosity), a luminosity class's point, and the hit tests inside the diagram. The diagram
// layer draws it (ChartHRDiagramLayer.cpp).
#include "ChartLayers.h"
#include "CPlanet.h"
#include "CSkyChart.h"
#include "CSkyDatabase.h"
#include "CSkyDataFile.h"
#include "CSkyDataRegion.h"
#include "CStar.h"
#include "MKClassification.h"
#include "Photometry.h"
#include "SkyObjects.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

namespace {

constexpr float kPlotInset = ChartLayers::HRDiagram::kPlotInset;
// Besides placing the Sun, this is the zero point of the luminosity conversion in hrPointForClass,
// so it has to agree with the luminosity of 1 that hrSunPoint uses.
constexpr float kSunAbsoluteMagnitude = 4.85f;
constexpr float kSunApparentMagnitude = -26.72f;
constexpr float kSunColorIndex = ChartLayers::HRDiagram::kSunColorIndex;
constexpr float kSunTemperature = 5800;

// Callers must look at ok before using the result. It is set only when the type parses and both
// the code and the luminosity class are positive; a null type stops before the parser is called.
float SpectralCodeOf(const char* type, bool* ok)
{
    int code = 0, luminosity = 0;
    *ok = type && ParseSpectralType(type, &code, &luminosity) && code > 0 && luminosity > 0;
    return float(code);
}

}  // namespace

// The right and bottom edges lie outside. The test covers the full rectangle, including the strip
// of kPlotInset at the left where mapToHRDiagram accepts no point.
bool CSkyChart::isPointInHRDiagram(float x, float y) const
{
    float l, t, w, h;
    getHRDiagramRect(true, &l, &t, &w, &h);
    return x >= l && x < l + w && y >= t && y < t + h;
}

// Each axis is a linear scale whose divisor is the span it shows. B-V runs from -0.5 to 2.5,
// spectral codes from 10 to 80, absolute magnitude from -10 at the top to 20 at the bottom. Both
// outputs are written even when the result is false, so callers must check it before using them.
bool CSkyChart::mapToHRDiagram(float xValue, float yValue, float* x, float* y) const
{
    float l, t, w, h;
    getHRDiagramRect(true, &l, &t, &w, &h);
    const float left = l + kPlotInset, width = w - kPlotInset;
    switch (document_.hrDiagramPropertyX) {
    // The logarithm is subtracted, so hot stars fall on the left: the axis starts at 10^4.7, about
    // 50,100 K, and ends at 10^3.2, about 1,600 K. For 5800 K, log10 is 3.763 and the point lies
    // (4.7 - 3.763) / 1.5 = 0.62 of the width across.
    case 1: *x = left + (4.7f - std::log10(xValue)) * width / 1.5f; break;
    case 2: *x = left + (xValue - 10) * width / 70; break;
    default: *x = left + (xValue + 0.5f) * width / 3; break;
    }
    switch (document_.hrDiagramPropertyY) {
    case 1: *y = t + (yValue + 2) * h / 15; break;
    // Twelve decades of luminosity, from 10^6 at the top to 10^-6 at the bottom, so a value of 1
    // lies at half height. Zero gives an infinite y, which the range test below turns down.
    case 2: *y = t + (6 - std::log10(yValue)) * h / 12; break;
    default: *y = t + (yValue + 10) * h / 30; break;
    }
    return *x >= left && *x < left + width && *y >= t && *y < t + h;
}

// Reads the two quantities the axes currently show. The result is false when the spectral type
// does not parse or a value is infinite or NaN, so such a star gets no point.
bool CSkyChart::hrValues(CStar* star, float* xValue, float* yValue)
{
    switch (document_.hrDiagramPropertyX) {
    case 1: *xValue = star->getTemperature(); break;
    case 2: {
        bool ok = false;
        *xValue = SpectralCodeOf(star->getSpectralType(), &ok);
        if (!ok) return false;
        break;
    }
    default: *xValue = star->getColorIndex(); break;
    }
    switch (document_.hrDiagramPropertyY) {
    case 1: *yValue = star->getMagnitude(); break;
    case 2: *yValue = star->getLuminosity(); break;
    default: *yValue = star->getAbsoluteMagnitude(); break;
    }
    return std::isfinite(*xValue) && std::isfinite(*yValue);
}

bool CSkyChart::hrPointForClass(int classCode, int luminosityClass, float* x, float* y) const
{
    float m, bv, temperature, bc, mass;
    if (!GetStellarParameters(classCode, luminosityClass, &m, &bv, &temperature, &bc, &mass)) return false;
    const float xValue = document_.hrDiagramPropertyX == 1   ? temperature
                         : document_.hrDiagramPropertyX == 2 ? float(classCode)
                                                             : bv;
    // Five magnitudes make a factor of 100 in luminosity: m = 4.85 gives 10^0 = 1, and m = -0.15
    // gives 10^2 = 100.
    const float yValue = document_.hrDiagramPropertyY == 2 ? std::pow(10.0f, (kSunAbsoluteMagnitude - m) / 2.5f) : m;
    return mapToHRDiagram(xValue, yValue, x, y);
}

// The star's diagram point when the chart draws it; false when it is not plotted.
bool CSkyChart::hrStarPoint(CStar* star, float* x, float* y)
{
    float m = star->getMagnitude();
    // The stored values are used again until the sky changes. An infinite magnitude also forces a
    // computation, and m has to be read again after it.
    if (frame_.skyChanged || std::isinf(m)) {
        mechanics_.computeStar(star);
        m = star->getMagnitude();
    }
    // Written as a negated comparison so that a NaN magnitude is rejected too.
    if (!(m <= document_.starMagLimit)) return false;
    double p[3];
    star->getPosition(p);
    const Vector3 direction = {p[0], p[1], p[2]};
    float sx, sy, xValue, yValue;
    // The diagram shows only stars now on the screen, so the star must pass the chart's own
    // projection before its diagram point is worked out.
    if (!mechanics_.project(&direction, &sx, &sy) || !mechanics_.isOnScreen(sx, sy)) return false;
    return hrValues(star, &xValue, &yValue) && mapToHRDiagram(xValue, yValue, x, y);
}

// The Sun follows the same on-screen rule as the stars, but its axis values are constants and not
// read from the object. Without a database or a Sun in it there is no point.
bool CSkyChart::hrSunPoint(float* x, float* y)
{
    CSkyDatabase* db = mechanics_.database();
    CPlanet* sun = db ? db->getSun() : nullptr;
    if (!sun) return false;
    double p[3];
    sun->getPosition(p);
    const Vector3 direction = {p[0], p[1], p[2]};
    float sx, sy;
    if (!mechanics_.project(&direction, &sx, &sy) || !mechanics_.isOnScreen(sx, sy)) return false;
    bool ok = false;
    const float xValue = document_.hrDiagramPropertyX == 1   ? kSunTemperature
                         : document_.hrDiagramPropertyX == 2 ? SpectralCodeOf("G2V", &ok)
                                                             : kSunColorIndex;
    // With apparent magnitude on the axis, -26.72 maps to (-26.72 + 2) / 15 = -1.65 heights, far
    // above the top edge, so mapToHRDiagram returns false and the Sun has no point there.
    const float yValue = document_.hrDiagramPropertyY == 1   ? kSunApparentMagnitude
                         : document_.hrDiagramPropertyY == 2 ? 1.0f
                                                             : kSunAbsoluteMagnitude;
    return mapToHRDiagram(xValue, yValue, x, y);
}

// With the stars off the diagram plots nothing, the Sun included, so nothing is offered either.
int CSkyChart::findHRStarsNear(float px, float py, int fileType, CSkyDataRegion* region, SkyObjectID* ids, int max)
{
    if (!document_.showStars) return 0;
    return collectStarsNear(px, py, fileType, region, ids, max, true);
}

// Returns the number of hits, 0 or 1. The order of the tests matters, since x and y hold a point
// only once hrSunPoint has succeeded. A null id asks only whether the Sun was hit.
int CSkyChart::hitHRSun(float px, float py, SkyObjectID* id)
{
    float x, y;
    if (!document_.showStars || !hrSunPoint(&x, &y) || !isNearPoint(px, py, x, y)) return 0;
    if (id) MakeSunSkyObjectID(id);
    return 1;
}
