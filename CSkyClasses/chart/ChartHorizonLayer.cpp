// The horizon layer: the ground below the horizon, a flat colour or a full-sphere panorama
// photograph laid on a 5-degree altitude-azimuth grid, with the glow band above the horizon; then
// the horizon line and the compass points (drawn by the grid layer). The layer keeps the
// panorama's and the glow's textures and the grid, whose directions change only with time, place
// and view (the projection runs every frame); the chart's horizon members hand over to it.
#include "ChartLayers.h"
#include "ChartPainter.h"
#include "CSkyChart.h"
#include "CSkyObject.h"
#include "EngineBridge.h"
#include "EngineStrings.h"
#include "Reductions.h"
#include "SkyConstants.h"
#include "SkyObjects.h"

#include <GLES3/gl3.h>

#include <cmath>
#include <cstdlib>
#include <cstring>

namespace {

constexpr double kGridStep = kPiFull / 36;  // 5 degrees
constexpr int kHorizonRow = 18;
constexpr int kGlowTopRow = 9;  // 45 degrees
constexpr int kPanoramaTopRow = 3;  // 75 degrees
constexpr char kDocumentsPrefix[] = "${Documents}/";
constexpr size_t kDocumentsPrefixLength = sizeof kDocumentsPrefix - 1;

// True when path names an existing file whose canonical path lies inside the folder's: a name
// from a settings document opens nothing outside the program's own folders, by ".." or by a link.
bool FileInsideFolder(const char* path, const char* folder)
{
    char* file = realpath(path, nullptr);
    char* root = realpath(folder, nullptr);
    const size_t length = root ? strlen(root) : 0;
    const bool inside = file && root && strncmp(file, root, length) == 0 && file[length] == '/';
    free(file);
    free(root);
    return inside;
}

}  // namespace

void ChartLayers::Horizon::releaseTextures(CSkyChart& c)
{
    c.releaseTexture(&state.glowTexture);
    c.releaseTexture(&state.panoramaTexture);
}

// A panorama that could not be opened is not looked for again on disk until its name is set again
// or its path changes (the home body picks its folder): the ground is drawn in every frame, and a
// missing file, such as the default panorama's where none is installed, was looked up in each.
bool ChartLayers::Horizon::tryPanorama(CSkyChart& c, const char* path, const char* folder)
{
    if (strcmp(path, state.missingPanorama) == 0) return false;
    if (FileInsideFolder(path, folder)) c.loadTexture(&state.panoramaTexture, path);
    if (!TextureIsLoaded(&state.panoramaTexture))
        SafeStrCopy(state.missingPanorama, path, sizeof state.missingPanorama);
    return true;
}

void ChartLayers::Horizon::drawPanorama(CSkyChart& c, ChartPainter& p)
{
    const ChartDocument& k = c.frameInputs().document;
    const float brightness = 0.25f + 0.75f * c.layers().sky.state.daylight;
    if (c.reloadTextures() || state.textureChanged) c.releaseTexture(&state.panoramaTexture);
    if (state.textureChanged) state.missingPanorama[0] = 0;

    bool attempted = false;
    if (!TextureIsLoaded(&state.panoramaTexture) && k.horizonTexture[0]) {
        char path[CSkyChart::kHorizonTextureSize];
        if (strncmp(k.horizonTexture, kDocumentsPrefix, kDocumentsPrefixLength) == 0) {
            char folder[CSkyChart::kHorizonTextureSize];
            GetDocumentsDirectory(folder, sizeof folder);
            SafeStrCopy(path, folder, sizeof path);
            SafeStrCat(path, "/", sizeof path);
            SafeStrCat(path, k.horizonTexture + kDocumentsPrefixLength, sizeof path);
            attempted = tryPanorama(c, path, folder);
        } else {
            char folder[CSkyChart::kHorizonTextureSize];
            SafeStrCopy(folder, c.imageDirectory(), sizeof folder);
            SafeStrCat(folder, "/Horizons", sizeof folder);
            SafeStrCopy(path, folder, sizeof path);
            SafeStrCat(path, "/", sizeof path);
            CSkyObject* home = c.mechanics_.homeObject();
            if (!c.mechanics_.observerIsOnEarth() && home) {
                const int type = CSkyObject::getType(home);
                char name[128];
                const char* homeName =
                    type == kTypePlanet || type == kTypeMoon ? home->getNameText() : home->getName(name, sizeof name);
                SafeStrCat(path, homeName, sizeof path);
                SafeStrCat(path, "/", sizeof path);
            }
            SafeStrCat(path, k.horizonTexture, sizeof path);
            attempted = tryPanorama(c, path, folder);
        }
        state.textureChanged = 0;
    }
    const bool panorama = TextureIsLoaded(&state.panoramaTexture) && k.horizonStyle == 4;

    const double lst = c.mechanics_.localSiderealTime(), lat = c.mechanics_.latitude();
    const bool redirect = lst != state.gridSiderealTime || lat != state.gridLatitude || attempted || c.skyChanged();
    const auto width = static_cast<unsigned>(state.panoramaTexture.width);
    const auto height = static_cast<unsigned>(state.panoramaTexture.height);
    for (int r = 0; r < CSkyChart::kHorizonGridRows; r++) {
        double altitude = kPiFull / 2 - r * kGridStep;
        if (r == kHorizonRow && c.mechanics_.refractionOn())
            altitude -= Refraction(0, 0, kChartRefractionPressure, kChartRefractionTemperature);
        for (int j = 0; j < CSkyChart::kHorizonGridColumns; j++) {
            MeshVertex& v = state.grid[r][j];
            if (redirect) {
                Vector3 local;
                SphericalToCartesian(&local, j * kGridStep, altitude, 1);
                c.mechanics_.horizonToFundamental(&local, &v.position);
                v.s = static_cast<float>(width * unsigned(j) / 72);
                v.t = static_cast<float>(height * unsigned(r) / 36);
            }
            v.visible = c.mechanics_.projectWithDepth(&v.position, &v.screenX, &v.screenY, &v.depth);
        }
    }
    state.gridSiderealTime = lst;
    state.gridLatitude = lat;

    float glow[3];
    if (k.showHorizonGlow == 1 && c.horizonGlowColor(c.mechanics_.homeObject(), glow)) {
        static const float kWhite[3] = {1, 1, 1};
        if (!TextureIsLoaded(&state.glowTexture)) c.makeGlowTexture(kWhite, &state.glowTexture, 2);
        if (TextureIsLoaded(&state.glowTexture)) {
            TextureBatch batch = {kBatchAdditive, {0, 0, 0}, {}};
            c.beginTextureBatch(&batch, &state.glowTexture);
            p.styleColor(glow, batch.tint);
            // The ramp rises from texel 1 at 45 degrees to texel 255 on the horizon; +0.5 picks
            // the texel's centre.
            for (int r = kGlowTopRow; r < kHorizonRow; r++) {
                const float top = float(255 * (r - kGlowTopRow) / 9 + 1) + 0.5f;
                const float bottom = float(255 * (r - kGlowTopRow + 1) / 9) + 0.5f;
                for (int j = 0; j + 1 < CSkyChart::kHorizonGridColumns; j++) {
                    MeshVertex q[4] = {state.grid[r][j], state.grid[r][j + 1], state.grid[r + 1][j + 1],
                                       state.grid[r + 1][j]};
                    q[0].s = q[1].s = top;
                    q[2].s = q[3].s = bottom;
                    for (MeshVertex& v : q) v.t = 0.5f;
                    c.addMeshCell(&batch, q[0], q[1], q[2], q[3]);
                }
            }
            c.drawTextureBatch(&batch);
        }
    }

    TextureBatch ground = {kBatchAlpha, {brightness, brightness, brightness}, {}};
    c.beginTextureBatch(&ground, &state.panoramaTexture);
    for (int r = panorama ? kPanoramaTopRow : kHorizonRow; r + 1 < CSkyChart::kHorizonGridRows; r++)
        for (int j = 0; j + 1 < CSkyChart::kHorizonGridColumns; j++)
            c.addMeshCell(&ground, state.grid[r][j], state.grid[r][j + 1], state.grid[r + 1][j + 1],
                          state.grid[r + 1][j]);
    if (panorama) {
        c.drawTextureBatch(&ground);
        return;
    }
    float flat[3], shown[3];
    ScaleColorClamped(flat, c.frameInputs().style.horizonColor, 0.5f + 0.5f * c.layers().sky.state.daylight);
    p.styleColor(flat, shown);
    p.setColor(shown[0], shown[1], shown[2], 1);
    p.useFlatShading();
    p.drawPositions(GL_TRIANGLES, p.vertices.count, false);
    p.vertices.count = 0;
}

// Over a camera frame: the ground black and unlit, then the horizon line.
void ChartLayers::Horizon::drawOverCamera(CSkyChart& c, ChartPainter& p)
{
    // The ground's style, colour and glow are lent for this pass, in the frame's copy that the
    // layers read and in the chart's own document and style, and given back.
    CSkyChart::FrameInputs& inputs = c.adjustedFrameInputs();
    ChartDocument* const documents[] = {&c.frameDocument(), &inputs.document};
    ChartStyle* const styles[] = {&c.style(), &inputs.style};
    const int style = inputs.document.horizonStyle;
    const uint8_t glow = inputs.document.showHorizonGlow;
    float ground[3];
    memcpy(ground, inputs.style.horizonColor, sizeof ground);
    for (ChartDocument* k : documents) {
        k->horizonStyle = 3;
        k->showHorizonGlow = 0;
    }
    for (ChartStyle* s : styles) SetColorRGB(s->horizonColor, 0, 0, 0);
    c.noteFrameStep("drawHorizonPanorama");
    drawPanorama(c, p);
    for (ChartStyle* s : styles) memcpy(s->horizonColor, ground, sizeof ground);
    c.noteFrameStep("drawReferenceLine horizon");
    c.layers().grids.drawReferenceLine(c, p, kCoordHorizon);
    for (ChartDocument* k : documents) {
        k->horizonStyle = style;
        k->showHorizonGlow = glow;
    }
}

void ChartLayers::Horizon::record(CSkyChart& c, ChartPainter& p, const Frame& f)
{
    if (f.cameraFrame) {
        drawOverCamera(c, p);
        return;
    }
    const ChartDocument& k = c.frameInputs().document;
    if (c.mechanics_.getDisplayCoordSystem() != kCoordHorizon ||
        (k.showHorizon != 1 && !c.frameInputs().screen.horizonElevationEditing) || !c.isObserverNearSurface())
        return;
    if (k.showHorizon == 1 && k.horizonStyle >= 3) {
        c.noteFrameStep("drawHorizonPanorama");
        drawPanorama(c, p);
    }
    if (k.horizonStyle <= 3 || c.frameInputs().screen.horizonElevationEditing) {
        c.noteFrameStep("drawReferenceLine horizon");
        c.layers().grids.drawReferenceLine(c, p, kCoordHorizon);
    }
    if (k.showHorizonCardinalPoints == 1) {
        c.noteFrameStep("drawCardinalPoints");
        c.layers().grids.drawCardinalPoints(c, p);
    }
}

// ---- The chart's horizon members.

void CSkyChart::drawHorizonPanorama() { layers_->horizon.drawPanorama(*this, painter_); }
void CSkyChart::releaseHorizonTextures(bool) { layers_->horizon.releaseTextures(*this); }
