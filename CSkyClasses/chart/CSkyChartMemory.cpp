// Freeing what the chart can rebuild when the system runs short of memory.
#include "CSkyChart.h"

void CSkyChart::releaseMemory()
{
    purgeUnusedRegions();
    releaseTextAtlases(true);
    releasePlanetTextures(true);
    releaseStarTextures(true);
    releaseDeepSkyImageTextures(true);
    releaseMilkyWayTextures(true);
    releaseConstellationArtTextures(true);
    releaseHorizonTextures(true);
}
