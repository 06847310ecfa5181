// Glows around the Sun, the planets and bright stars: rings drawn with one 256-texel ramp
// texture (dark at texel 0, bright at texel 255), bright at the body's rim and fading outward.
// By day in the horizon view glows add up into the bright sky around the Sun; otherwise
// overlapping glows take the larger value so that a crowded field does not burn out.
#include "ChartLayers.h"
#include "CPlanet.h"
#include "CSkyChart.h"
#include "GImage.h"
#include "SkyConstants.h"

#include <GLES3/gl3.h>

#include <algorithm>
#include <cmath>

namespace {

constexpr int kRampTexels = 256;
constexpr float kSunMagnitude = -26.72f;
constexpr double kFifteenDegrees = 15.0 * kDegToRad;
constexpr int kRingStepDegrees = 5;

}  // namespace

bool CSkyChart::makeGlowTexture(const float* color, TextureData* record, double exponent)
{
    GImage* image = GImageNew(kRampTexels, 1, 32);
    if (!image) return false;
    unsigned char* p = image->pixels;
    for (int a = 0; a < kRampTexels; a++, p += 4) {
        const double level = std::pow(a / 255.0, exponent) * 255.0;
        for (int i = 0; i < 3; i++) p[i] = static_cast<unsigned char>(std::clamp(level * color[i], 0.0, 255.0));
        p[3] = 255;
    }
    makeTexture(record, image, false);
    GImageFree(image);
    return true;
}

float CSkyChart::starGlowRadius(float magnitude, float* radius) const
{
    const float a = std::min(document_.starMagLimit - 6.5f, 0.0f);
    const float t = std::clamp((magnitude - a) / (kSunMagnitude - a), 0.0f, 1.0f);
    const float size = 8 * painter_.scale * t;
    *radius = std::min(document_.starScale * size * 8, mechanics_.angleToScreenDistance(kFifteenDegrees));
    return size;
}

float CSkyChart::sunGlowRadius(float discRadius, float magnitude) const
{
    if (mechanics_.getDisplayCoordSystem() == kCoordHorizon && document_.showDaylight == 1 &&
        mechanics_.usesDefaultHome()) {
        // The daylight glow is widest (48 degrees) with the Sun on the horizon.
        const float s = layers_->sky.state.sunAltitude;
        float g = 12;
        if (s >= 0 && s < 18)
            g = 48 - 2 * s;
        else if (s >= -18 && s < 0)
            g = 48 + 2 * s;
        const double e = layers_->eclipses.state.obscuration;
        if (e > 0.9) g *= static_cast<float>(0.1 + 9 * (1 - e));
        return discRadius + mechanics_.angleToScreenDistance(g * kDegToRad);
    }
    float radius = 0;
    starGlowRadius(magnitude, &radius);
    return discRadius + radius;
}

bool CSkyChart::drawGlowDisc(const float* color, float x, float y, float ri, float ro)
{
    ChartLayers::Horizon::State& horizon = layers_->horizon.state;
    static const float kWhite[3] = {1, 1, 1};
    if (!TextureIsLoaded(&horizon.glowTexture)) makeGlowTexture(kWhite, &horizon.glowTexture, 2);
    if (!TextureIsLoaded(&horizon.glowTexture)) return false;

    TextureBatch batch = {kBatchAdditive, {0, 0, 0}, {}};
    beginTextureBatch(&batch, &horizon.glowTexture);
    styleColor(color, batch.tint);

    // Texel centres of the ramp: the bright end on the rim, the dark end outside.
    const float inner = (255 + 0.5f) / kRampTexels, outer = (1 + 0.5f) / kRampTexels;
    float pi = 0, pj = 0, po = 0, pq = 0;  // previous inner and outer vertex
    for (int degrees = 0; degrees <= 360; degrees += kRingStepDegrees) {
        const double theta = degrees * kDegToRad;
        const float c = static_cast<float>(std::cos(theta)), s = static_cast<float>(std::sin(theta));
        const float ix = x + ri * c, iy = y + ri * s, ox = x + ro * c, oy = y + ro * s;
        if (degrees > 0) {
            const float first[6] = {ix, iy, ox, oy, po, pq};
            const float firstTex[6] = {inner, 0.5f, outer, 0.5f, outer, 0.5f};
            const float second[6] = {po, pq, pi, pj, ix, iy};
            const float secondTex[6] = {outer, 0.5f, inner, 0.5f, inner, 0.5f};
            addTextureTriangle(first, firstTex, nullptr, nullptr);
            addTextureTriangle(second, secondTex, nullptr, nullptr);
        }
        pi = ix, pj = iy, po = ox, pq = oy;
    }

    GLint equation = GL_FUNC_ADD;
    glGetIntegerv(GL_BLEND_EQUATION_RGB, &equation);
    if (!(document_.showDaylight == 1 && mechanics_.getDisplayCoordSystem() == kCoordHorizon)) glBlendEquation(GL_MAX);
    drawTextureBatch(&batch);
    glBlendEquation(static_cast<GLenum>(equation));
    return true;
}

bool CSkyChart::drawBodyGlow(CPlanet* body, float x, float y, float r, float m, float k)
{
    float color[3] = {1, 1, 1};
    if (mechanics_.getDisplayCoordSystem() == kCoordHorizon && document_.showDaylight == 1 &&
        mechanics_.usesDefaultHome())
        SetColorRGB(color, 1, 0.25f, 0);
    else
        bodyGlowColor(body, color);
    for (float& c : color) c *= k;
    return drawGlowDisc(color, x, y, r - 1, sunGlowRadius(r, m));
}

// Away from the daylit horizon view a body glows in its own chart colour.
void CSkyChart::bodyGlowColor(CPlanet* body, float* color)
{
    SetColorRGB(color, 1, 1, 1);
    bodyColor(body, color);
}
