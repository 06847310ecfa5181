// The first pass of every frame: the Sun's altitude, how much daylight the sky shows (dimmed in
// a solar eclipse), the background colour that follows from it, and the magnitude limits the
// later passes use, dimmed by daylight under an atmosphere.
#include "BasicLighting.h"
#include "ChartFrameGL.h"
#include "ChartLayers.h"
#include "CPlanet.h"
#include "CSkyChart.h"
#include "CSkyDatabase.h"
#include "CSkyObject.h"
#include "EngineBridge.h"
#include "SkyObjects.h"
#include "TGLSLProgram.h"

#include <GLES3/gl3.h>

#include <algorithm>
#include <cmath>

namespace {

double SmoothStep(double a, double b, double x)
{
    const double t = std::clamp((x - a) / (b - a), 0.0, 1.0);
    return t * t * (3 - 2 * t);
}

}  // namespace

bool CSkyChart::isObserverUnderAtmosphere()
{
    if (!homeObject_) return isObserverNearSurface();
    const int type = CSkyObject::getType(homeObject_);
    if (type != kTypePlanet && type != kTypeMoon) return false;
    return AsPlanet(homeObject_)->hasAtmosphere() && isObserverNearSurface();
}

void CSkyChart::drawSkyBackground()
{
    updateSkyBackground();
    fillSkyBackground();
}

void CSkyChart::updateSkyBackground()
{
    SkyLight& skyLight = layers_->sky.state;
    skyLight.daylight = 0;
    CSkyDatabase* db = database();
    CPlanet* sun = db ? db->getSun() : nullptr;
    // The Sun's place is refreshed for a changed sky here, since this pass runs before the
    // solar-system pass would do it.
    if (sun && frame_.skyChanged) computeSolarSystemObject(sun);
    skyLight.sunAltitude = sun ? static_cast<float>(altitude(sun) * kRadToDeg) : 0.0f;

    const bool camera = GetCameraImageData() != nullptr;
    const bool horizonView = getDisplayCoordSystem() == kCoordHorizon;
    if ((horizonView && document_.showDaylight == 1) || camera) {
        skyLight.daylight = std::clamp((skyLight.sunAltitude + 18) / 24, 0.0f, 1.0f);
        if (camera) skyLight.daylight = 0;
        CPlanet* moon = db ? db->getMoon() : nullptr;
        if (sun && usesDefaultHome() && moon) {
            if (frame_.skyChanged) computeSolarSystemObject(moon);
            const double e = layers_->eclipses.state.obscuration;
            if (e > 0.85) {
                skyLight.daylight = static_cast<float>(skyLight.daylight * (0.6 + 0.4 * (1 - SmoothStep(0.85, 1, e))));
                skyLight.daylight = std::max(skyLight.daylight, 0.6f);
            }
            if (e > 0.98) skyLight.daylight = static_cast<float>(skyLight.daylight - 0.1 * SmoothStep(0.98, 1, e));
        }
    }

    float night[3] = {0, 0, 0};
    if (usesDefaultHome() && horizonView)
        night[2] = static_cast<float>(0.1 * std::clamp((getDisplayFOV() * kRadToDeg - 1) / 9, 0.0, 1.0));
    BlendColors(skyLight.color, night, document_.daylightSkyRGB, skyLight.daylight * skyLight.daylight);

    float planets = getPlanetMagLimit(), stars = getStarMagLimit(), deepSky = getDeepSkyMagLimit();
    if (skyLight.daylight > 0 && document_.horizonStyle >= 3 && isObserverUnderAtmosphere()) {
        planets *= 1 - skyLight.daylight;
        stars *= 1 - skyLight.daylight;
        deepSky *= 1 - skyLight.daylight;
    }
    document_.planetMagLimit = planets;
    document_.starMagLimit = std::min(stars, document_.starMagLimitMaximum);
    document_.deepSkyMagLimit = std::min(deepSky, document_.deepSkyMagLimitMaximum);
}

void CSkyChart::fillSkyBackground()
{
    float shown[3];
    styleColor(layers_->sky.state.color, shown);
    setColor(shown[0], shown[1], shown[2], 1);
    const float left = getViewportLeft(), top = getViewportTop(), right = getViewportRight(),
                bottom = getViewportBottom();
    // One flat colour over the viewport: cleared rather than shaded pixel by pixel, with the
    // fill's pixels, where GL allows it.
    const TGLSLProgram* program = BasicLightingProgram();
    if (painter_.pen.context || penRecording() || !program || !program->IsUsable() ||
        !chartframegl::ClearOpaqueRect(shown, left, top, right, bottom))
        fillRect(true, left, top, right, bottom);
}
