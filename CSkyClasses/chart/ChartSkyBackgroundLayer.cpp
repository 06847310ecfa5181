// The sky background layer, the first of every frame: the Sun's altitude, how much daylight the
// sky shows (dimmed in a solar eclipse), the background colour that follows from it and the
// magnitude limits the later layers use, dimmed by daylight under an atmosphere (update); then the
// viewport filled in that colour (draw). The layer keeps the light it computed for the frame,
// which the later layers and the screens read.
#include "BasicLighting.h"
#include "ChartFrameGL.h"
#include "ChartLayers.h"
#include "ChartMatrices.h"
#include "ChartPainter.h"
#include "CPlanet.h"
#include "CSkyChart.h"
#include "CSkyDatabase.h"
#include "EngineBridge.h"
#include "TGLSLProgram.h"

#include <GLES3/gl3.h>

#include <algorithm>
#include <cmath>

void ChartLayers::SkyBackground::update(CSkyChart& c, ChartPainter&, const Frame&) { computeLight(c); }

void ChartLayers::SkyBackground::draw(CSkyChart& c, ChartPainter& p, const Frame&)
{
    c.noteFrameStep("drawSkyBackground");
    fill(c, p);
}

void ChartLayers::SkyBackground::computeLight(CSkyChart& c)
{
    State& skyLight = state;
    const ChartDocument& document = c.frameInputs().document;
    skyLight.daylight = 0;
    CSkyDatabase* db = c.mechanics_.database();
    CPlanet* sun = db ? db->getSun() : nullptr;
    // The Sun's place is refreshed for a changed sky here, since this pass runs before the
    // solar-system pass would do it.
    if (sun && c.skyChanged()) c.mechanics_.computeSolarSystemObject(sun);
    skyLight.sunAltitude = sun ? static_cast<float>(c.mechanics_.altitude(sun) * kRadToDeg) : 0.0f;

    const bool camera = GetCameraImageData() != nullptr;
    const bool horizonView = c.mechanics_.getDisplayCoordSystem() == kCoordHorizon;
    if ((horizonView && document.showDaylight == 1) || camera) {
        skyLight.daylight = std::clamp((skyLight.sunAltitude + 18) / 24, 0.0f, 1.0f);
        if (camera) skyLight.daylight = 0;
        CPlanet* moon = db ? db->getMoon() : nullptr;
        if (sun && c.mechanics_.usesDefaultHome() && moon) {
            if (c.skyChanged()) c.mechanics_.computeSolarSystemObject(moon);
            const double e = c.layers().eclipses.state.obscuration;
            if (e > 0.85) {
                skyLight.daylight = static_cast<float>(skyLight.daylight * (0.6 + 0.4 * (1 - SmoothStep(0.85, 1, e))));
                skyLight.daylight = std::max(skyLight.daylight, 0.6f);
            }
            if (e > 0.98) skyLight.daylight = static_cast<float>(skyLight.daylight - 0.1 * SmoothStep(0.98, 1, e));
        }
    }

    float night[3] = {0, 0, 0};
    if (c.mechanics_.usesDefaultHome() && horizonView)
        night[2] = static_cast<float>(0.1 * std::clamp((c.mechanics_.getDisplayFOV() * kRadToDeg - 1) / 9, 0.0, 1.0));
    BlendColors(skyLight.color, night, document.daylightSkyRGB, skyLight.daylight * skyLight.daylight);

    float planets = c.getPlanetMagLimit(), stars = c.getStarMagLimit(), deepSky = c.getDeepSkyMagLimit();
    if (skyLight.daylight > 0 && document.horizonStyle >= 3 && c.isObserverUnderAtmosphere()) {
        planets *= 1 - skyLight.daylight;
        stars *= 1 - skyLight.daylight;
        deepSky *= 1 - skyLight.daylight;
    }
    // The limits in effect, in the frame's copy and in the chart's document, which the hit tests
    // read between frames.
    for (ChartDocument* limits : {&c.frameDocument(), &c.adjustedFrameInputs().document}) {
        limits->planetMagLimit = planets;
        limits->starMagLimit = std::min(stars, limits->starMagLimitMaximum);
        limits->deepSkyMagLimit = std::min(deepSky, limits->deepSkyMagLimitMaximum);
    }
}

void ChartLayers::SkyBackground::fill(const CSkyChart& c, ChartPainter& p)
{
    float shown[3];
    p.styleColor(state.color, shown);
    p.setColor(shown[0], shown[1], shown[2], 1);
    const float left = c.mechanics_.getViewportLeft(), top = c.mechanics_.getViewportTop(),
                right = c.mechanics_.getViewportRight(), bottom = c.mechanics_.getViewportBottom();
    // One flat colour over the viewport: cleared rather than shaded pixel by pixel, with the
    // fill's pixels, where GL allows it.
    const TGLSLProgram* program = BasicLightingProgram();
    if (p.pen.context || p.recording() || !program || !program->IsUsable() ||
        !chartframegl::ClearOpaqueRect(shown, left, top, right, bottom))
        p.fillRect(true, left, top, right, bottom);
}

// ---- The chart's sky background members.

void CSkyChart::drawSkyBackground()
{
    layers_->sky.computeLight(*this);
    layers_->sky.fill(*this, painter_);
}

void CSkyChart::fillSkyBackground() { layers_->sky.fill(*this, painter_); }
