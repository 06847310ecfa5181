// The release operations of the chart's Sun, shadow and KML overlay renderers, run by the
// frame's reload step (deleting GL objects only while they exist) and on loss of the GL context.
#include "CSkyChart.h"

void CSkyChart::releaseSunRendererResources(bool deleteObjects) { sunRenderer.releaseGLResources(deleteObjects); }

void CSkyChart::releaseKMLOverlayShaders(bool deleteObjects) { kmlOverlay.releaseShaders(deleteObjects); }

void CSkyChart::releaseShadowRendererResources(bool deleteObjects)
{
    shadowRenderer.releaseGLResources(deleteObjects);
}
