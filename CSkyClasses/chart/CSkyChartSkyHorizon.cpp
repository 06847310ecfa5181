// The ground below the horizon: a flat colour or a full-sphere panorama photograph laid on a
// 5-degree altitude-azimuth grid, the glow band above the horizon, whether a direction is hidden
// by the ground, and which panorama files can be used.
#include "CSkyChart.h"

void CSkyChart::releaseHorizonTextures(bool)
{
    releaseTexture(&horizonGlowTexture);
    releaseTexture(&horizonPanoramaTexture);
}
