// The H-R diagram overlay: every star the chart draws, plotted by colour (B-V, temperature or
// spectral class) against brightness (absolute or apparent magnitude, or luminosity), with the
// Sun, the axes, region names, one luminosity-class curve and the selected star marked.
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

constexpr float kPlotInset = 35;
constexpr float kSunAbsoluteMagnitude = 4.85f;
constexpr float kSunApparentMagnitude = -26.72f;
constexpr float kSunColorIndex = 0.62f;
constexpr float kSunTemperature = 5800;

float SpectralCodeOf(const char* type, bool* ok)
{
    int code = 0, luminosity = 0;
    *ok = type && ParseSpectralType(type, &code, &luminosity) && code > 0 && luminosity > 0;
    return float(code);
}

}  // namespace

bool CSkyChart::isPointInHRDiagram(float x, float y) const
{
    float l, t, w, h;
    getHRDiagramRect(true, &l, &t, &w, &h);
    return x >= l && x < l + w && y >= t && y < t + h;
}

bool CSkyChart::mapToHRDiagram(float xValue, float yValue, float* x, float* y) const
{
    float l, t, w, h;
    getHRDiagramRect(true, &l, &t, &w, &h);
    const float left = l + kPlotInset, width = w - kPlotInset;
    switch (document_.hrDiagramPropertyX) {
    case 1: *x = left + (4.7f - std::log10(xValue)) * width / 1.5f; break;
    case 2: *x = left + (xValue - 10) * width / 70; break;
    default: *x = left + (xValue + 0.5f) * width / 3; break;
    }
    switch (document_.hrDiagramPropertyY) {
    case 1: *y = t + (yValue + 2) * h / 15; break;
    case 2: *y = t + (6 - std::log10(yValue)) * h / 12; break;
    default: *y = t + (yValue + 10) * h / 30; break;
    }
    return *x >= left && *x < left + width && *y >= t && *y < t + h;
}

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
    const float yValue = document_.hrDiagramPropertyY == 2 ? std::pow(10.0f, (kSunAbsoluteMagnitude - m) / 2.5f) : m;
    return mapToHRDiagram(xValue, yValue, x, y);
}

// The star's diagram point when the chart draws it; false when it is not plotted.
bool CSkyChart::hrStarPoint(CStar* star, float* x, float* y)
{
    float m = star->getMagnitude();
    if (frame_.skyChanged || std::isinf(m)) {
        computeStar(star);
        m = star->getMagnitude();
    }
    if (!(m <= document_.starMagLimit)) return false;
    double p[3];
    star->getPosition(p);
    const Vector3 direction = {p[0], p[1], p[2]};
    float sx, sy, xValue, yValue;
    if (!project(&direction, &sx, &sy) || !isOnScreen(sx, sy)) return false;
    return hrValues(star, &xValue, &yValue) && mapToHRDiagram(xValue, yValue, x, y);
}

void CSkyChart::placeHRStarFile(int fileType, CSkyDataRegion* region)
{
    CSkyDataFile* file = database()->getDataFile(fileType);
    if (!file || !file->root()) return;
    if (!region) region = file->root();
    if (isRegionHidden(fileType, region)) return;
    const bool root = region == file->root();
    if (root) setStarFluxFloor(MagnitudeToFluxRatio(document_.starMagLimit, 0));
    if (region->isLoaded() || file->loadRegion(region) >= 0) {
        for (uint32_t i = 0; i < region->objectCount(); i++) {
            CSkyObject* object = region->object(i);
            CStar* star = IsStarLikeType(CSkyObject::getType(object)) ? AsStar(object) : nullptr;
            float x, y;
            if (!star || !hrStarPoint(star, &x, &y)) continue;
            PlacedStar& placed = layers_->stars.state.placed.emplace_back();
            placed.kind = PlacedStar::kStar;
            placed.star = star;
            placed.x = x;
            placed.y = y;
            placed.selected = selection_.id.file == fileType && selection_.id.region == region->identifier() &&
                              selection_.id.index == i;
        }
        layers_->stars.state.placed.emplace_back().kind = PlacedStar::kRegionEnd;
        for (int k = 0; k < 8; k++)
            if (CSkyDataRegion* child = region->child(k)) placeHRStarFile(fileType, child);
    }
    if (root) setStarFluxFloor(0);
}

bool CSkyChart::hrSunPoint(float* x, float* y)
{
    CSkyDatabase* db = database();
    CPlanet* sun = db ? db->getSun() : nullptr;
    if (!sun) return false;
    double p[3];
    sun->getPosition(p);
    const Vector3 direction = {p[0], p[1], p[2]};
    float sx, sy;
    if (!project(&direction, &sx, &sy) || !isOnScreen(sx, sy)) return false;
    bool ok = false;
    const float xValue = document_.hrDiagramPropertyX == 1   ? kSunTemperature
                         : document_.hrDiagramPropertyX == 2 ? SpectralCodeOf("G2V", &ok)
                                                             : kSunColorIndex;
    const float yValue = document_.hrDiagramPropertyY == 1   ? kSunApparentMagnitude
                         : document_.hrDiagramPropertyY == 2 ? 1.0f
                                                             : kSunAbsoluteMagnitude;
    return mapToHRDiagram(xValue, yValue, x, y);
}

void CSkyChart::drawHRAxes(float l, float t, float w, float h)
{
    const float size = style_.starNameFontSize;
    float grey[3] = {0.5f, 0.5f, 0.5f};
    styleColor(grey, grey);
    setLineWidth(1);
    painter_.pen.thickLines = false;
    setLabelFont("Arial", size);
    const bool grid = document_.hrDiagramGridlines;
    const float tick = size / 4;
    struct Line {
        float value;
        const char* format;
        float shown;
    };
    static const Line kLuminosity[] = {
        {10000, "%.0f", 10000}, {100, "%.0f", 100}, {1, "%.0f", 1}, {0.01f, "1/%.0f", 100}, {0.0001f, "1/%.0f", 10000}};
    static const Line kApparent[] = {{-1, "%+.0f", -1}, {2, "%+.0f", 2}, {5, "%+.0f", 5}, {8, "%+.0f", 8}};
    static const Line kAbsolute[] = {
        {-5, "%+.0f", -5}, {0, "%+.0f", 0}, {5, "%+.0f", 5}, {10, "%+.0f", 10}, {15, "%+.0f", 15}};
    const Line* rows = document_.hrDiagramPropertyY == 2   ? kLuminosity
                       : document_.hrDiagramPropertyY == 1 ? kApparent
                                                           : kAbsolute;
    const int rowCount = document_.hrDiagramPropertyY == 1 ? 4 : 5;
    const float xAtClass = document_.hrDiagramPropertyX == 1   ? 5000.0f
                           : document_.hrDiagramPropertyX == 2 ? 40.0f
                                                               : 1.0f;
    char text[32];
    for (int pass = 0; pass < 2; pass++) {
        setColor(grey[0], grey[1], grey[2], pass == 0 ? 0.6f : 0.8f);
        for (int i = 0; i < rowCount; i++) {
            float x, y;
            mapToHRDiagram(xAtClass, rows[i].value, &x, &y);
            if (pass == 0) {
                moveToXY(grid ? l + kPlotInset : l, y);
                lineToXY(grid ? l + w : l + tick, y);
            } else {
                snprintf(text, sizeof text, rows[i].format, rows[i].shown);
                drawLabel(text, 1, false, l + size / 2, y + size / 2);
            }
        }
        float values[7];
        int count = 0;
        static const char* kClasses[] = {"O", "B", "A", "F", "G", "K", "M"};
        if (document_.hrDiagramPropertyX == 2) {
            for (int c = grid ? 20 : 10; c <= 70; c += 10) values[count++] = float(c);
        } else if (document_.hrDiagramPropertyX == 1) {
            for (float k : {25000.0f, 10000.0f, 5000.0f, 2500.0f}) values[count++] = k;
        } else {
            for (float bv : {0.0f, 0.5f, 1.0f, 1.5f, 2.0f}) values[count++] = bv;
        }
        if (pass == 0) {
            for (int i = 0; i < count; i++) {
                float x, y;
                mapToHRDiagram(values[i], rows[0].value, &x, &y);
                moveToXY(x, grid ? t : t + h - tick);
                lineToXY(x, grid ? t + h - 30 : t + h);
            }
            strokePath();
            continue;
        }
        // Axis labels along the bottom.
        if (document_.hrDiagramPropertyX == 2) {
            for (int c = 10; c <= 70; c += 10) {
                float x, y;
                mapToHRDiagram(float(c), rows[0].value, &x, &y);
                drawLabel(kClasses[c / 10 - 1], 0, false, x, t + h - size / 2);
            }
        } else if (document_.hrDiagramPropertyX == 1) {
            for (float k : {50000.0f, 25000.0f, 10000.0f, 5000.0f, 2500.0f}) {
                float x, y;
                mapToHRDiagram(k, rows[0].value, &x, &y);
                snprintf(text, sizeof text, "%.0fK", k);
                drawLabel(text, 0, false, x, t + h - size / 2);
            }
        } else {
            for (float bv = -0.5f; bv <= 2.0f; bv += 0.5f) {
                float x, y;
                mapToHRDiagram(bv, rows[0].value, &x, &y);
                snprintf(text, sizeof text, "%+.1f", bv);
                drawLabel(text, 0, false, x, t + h - size / 2);
            }
        }
    }
}

void CSkyChart::drawHRDiagram()
{
    placeHRDiagramStars();
    drawHRDiagramPlot();
}

void CSkyChart::placeHRDiagramStars()
{
    layers_->stars.state.placed.clear();
    if (!database() || !document_.showStars) return;
    for (int fileType : {kStarsFile, kTychoStarsFile, kUserObjectFile}) placeHRStarFile(fileType, nullptr);
    float x, y;
    if (hrSunPoint(&x, &y)) {
        SkyObjectID sun;
        MakeSunSkyObjectID(&sun);
        PlacedStar& placed = layers_->stars.state.placed.emplace_back();
        placed.kind = PlacedStar::kStar;
        placed.x = x;
        placed.y = y;
        placed.selected =
            selection_.id.file == sun.file && selection_.id.region == sun.region && selection_.id.index == sun.index;
    }
}

void CSkyChart::drawHRDiagramPlot()
{
    StarState& stars = layers_->stars.state;
    HRDiagramState& hr = layers_->hrDiagram.state;
    float l, t, w, h;
    getHRDiagramRect(true, &l, &t, &w, &h);
    setColor(0, 0, 0, 1);
    fillRect(true, l, t, l + w, t + h);
    float grey[3] = {0.5f, 0.5f, 0.5f};
    styleColor(grey, grey);
    setColor(grey[0], grey[1], grey[2], 1);
    setLineWidth(1);
    fillRect(false, l, t, l + w, t + h);
    drawHRAxes(l, t, w, h);

    CSkyDatabase* db = database();
    if (db && document_.showStars) {
        hr.selectedStar[0] = hr.selectedStar[1] = hr.selectedStar[2] = -1;
        const float savedScale = document_.starScale;
        document_.starScale = hr.starScale;
        stars.textureDirty = savedScale != hr.starScale;
        buildStarTexture();
        beginStarSprites();
        // Every star plotted at the same size, half way between saturation and the limit; the
        // Sun (no star of the list) in its own colour.
        const float m = (getSaturationMagnitude() + document_.starMagLimit) / 2;
        for (const PlacedStar& placed : stars.placed) {
            if (placed.kind == PlacedStar::kRegionEnd) {
                flushStarSprites();
                beginStarSprites();
                continue;
            }
            float bv = kSunColorIndex;
            if (placed.star) bv = std::isfinite(placed.star->getColorIndex()) ? placed.star->getColorIndex() : 0;
            const float core = drawStarSpriteBV(m, placed.x, placed.y, bv);
            if (placed.selected)
                hr.selectedStar[0] = placed.x, hr.selectedStar[1] = placed.y, hr.selectedStar[2] = core;
        }
        flushStarSprites();
        document_.starScale = savedScale;
        stars.textureDirty = stars.textureDirty || savedScale != hr.starScale;

        if (hr.selectedStar[2] > 0) {
            const float r = hr.selectedStar[2], s = screen_.symbolSize;
            float rgb[3];
            styleColor(document_.starNameRGB, rgb);
            setColor(rgb[0], rgb[1], rgb[2], 1);
            drawReticle(hr.selectedStar[0], hr.selectedStar[1], s / 2 + r, r + s);
            char text[256] = "";
            if (selection_.object) getObjectLabel(selection_.object, text, sizeof text, 1);
            setLabelFont("Arial", style_.starNameFontSize);
            if (text[0]) drawLabelAround(text, 1, 1, hr.selectedStar[0], hr.selectedStar[1], s / 2 + r);
        }
    }

    if (document_.hrDiagramRegionLabels) {
        struct Region {
            const char* text;
            int code, luminosity;
        };
        static const Region kRegions[] = {{"Blue Supergiants", 20, 3}, {"Red Supergiants", 70, 3},
                                          {"Red Giants", 60, 6},       {"Main Sequence", 40, 8},
                                          {"White Dwarfs", 30, 10},    {"Red Dwarfs", 70, 8}};
        float blue[3] = {0.45f, 0.62f, 0.73f};
        styleColor(blue, blue);
        setColor(blue[0], blue[1], blue[2], 1);
        setLabelFont("Arial", 0.9f * style_.starNameFontSize);
        for (const Region& region : kRegions) {
            float x, y;
            if (!hrPointForClass(region.code, region.luminosity, &x, &y)) continue;
            const float width = measureText(region.text, int(strlen(region.text)));
            x = std::max(l, std::min(x, l + w - width));
            drawLabel(region.text, 1, false, x, y + painter_.labels.fontSize / 2);
        }
    }
    if (document_.hrDiagramLuminosityClass != 0) {
        setColor(1, 1, 1, 1);
        setLineWidth(1);
        painter_.pen.thickLines = true;
        bool started = false;
        for (int code = 10; code <= 79; code++) {
            float x, y;
            if (!hrPointForClass(code, document_.hrDiagramLuminosityClass, &x, &y)) continue;
            if (started) lineToXY(x, y);
            moveToXY(x, y);
            started = true;
        }
        strokePath();
        painter_.pen.thickLines = false;
    }
}

// With the stars off the diagram plots nothing, the Sun included, so nothing is offered either.
int CSkyChart::findHRStarsNear(float px, float py, int fileType, CSkyDataRegion* region, SkyObjectID* ids, int max)
{
    if (!document_.showStars) return 0;
    return collectStarsNear(px, py, fileType, region, ids, max, true);
}

int CSkyChart::hitHRSun(float px, float py, SkyObjectID* id)
{
    float x, y;
    if (!document_.showStars || !hrSunPoint(&x, &y) || !isNearPoint(px, py, x, y)) return 0;
    if (id) MakeSunSkyObjectID(id);
    return 1;
}
