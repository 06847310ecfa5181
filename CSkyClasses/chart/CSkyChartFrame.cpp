// One frame of the chart: the per-frame bookkeeping before and after its layers (the layers
// themselves, their order and the conditions under which each runs are in ChartLayers.cpp).
#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "BasicLighting.h"
#include "ChartFrameGL.h"
#include "ChartLayers.h"
#include "CSkyChart.h"
#include "CSkyObject.h"
#include "EngineBridge.h"
#include "GLErrorCheck.h"

void CSkyChart::releaseAllTextures(bool deleteObjects)
{
    releaseTextAtlases(deleteObjects);
    releasePlanetTextures(deleteObjects);
    releaseStarTextures(deleteObjects);
    releaseDeepSkyImageTextures(deleteObjects);
    releaseUserImageTextures(deleteObjects);
    releaseMilkyWayTextures(deleteObjects);
    releaseConstellationArtTextures(deleteObjects);
    releaseHorizonTextures(deleteObjects);
    releaseSunRendererResources(deleteObjects);
    releaseKMLOverlayShaders(deleteObjects);
    releaseShadowRendererResources(deleteObjects);
}

void CSkyChart::loadFrameTransforms()
{
    // View pixels, (0, 0) at the top left, onto the clip square with y pointing down.
    const double width = getViewportWidth() + getViewportLeft();
    const double height = getViewportHeight() + getViewportTop();
    GLMatrix4 modelView;
    GLMatrix4Identity(&modelView);
    GLMatrix4Ortho(&frameProjection_, -1, 1, -1, 1, -1, 1);
    GLMatrix4Translate(&frameProjection_, -width / 2, -height / 2, 0);
    GLMatrix4Scale(&frameProjection_, 2 / width, -2 / height, 1);
    GLMatrix4RefreshFloats(&frameProjection_);
    SetBasicLightingTransforms(modelView, frameProjection_);
}

void CSkyChart::drawSkyChart()
{
    // Without catalogues there is nothing to draw. A selection is not needed: every pass that
    // concerns the selected object skips itself when nothing is selected.
    if (!database_) return;

    updateEclipseCircumstances();
    CheckForOpenGLError("CSkyChart::drawSkyChart()");
    chartframegl::DisableDepthTest();

    loadFrameTransforms();

    maxTextureSize_ = chartframegl::MaxTextureSize();
    if (maxTextureSize_ > kMaxTextureSizeCap) maxTextureSize_ = kMaxTextureSizeCap;

    if (reloadTextures_) {
        noteFrameStep("reloadTextures");
        releaseAllTextures(glObjectsExist_);
        CheckForOpenGLError("reload textures");
    }

    selectedScreenX = selectedScreenY = selectedScreenRadius = -1;
    for (float& v : selectedLabelRect) v = -1;

    if (skyChanged_) {
        noteFrameStep("updateOrbitModeViewpoint");
        updateOrbitModeViewpoint();
    }
    if (selectedObjectLocked_ && selectedObject_) {
        noteFrameStep("centerOnObject");
        centerOnObject(&selectedObjectID_);
    }

    // A camera frame narrows the field to the camera's along the frame's longer side. A frame
    // without a size has no proportions: the field is left alone rather than made infinite.
    double cameraField = GetCameraImageFOV() * kDegToRad;
    float w = static_cast<float>(GetCameraImageWidth()), h = static_cast<float>(GetCameraImageHeight());
    if (cameraField > 0 && w > 0 && h > 0) {
        float ratio = w <= h ? h / w : w / h;
        setFieldOfView(cameraField / ratio);
    }

    rebuildViewMatrix();
    clearLabelRects();

    ChartLayers::Frame frame;
    frame.cameraFrame = GetCameraImageData() != nullptr;
    frame.altitudeGraph = graphMode == 1 && graphRect[2] > 0 && graphRect[3] > 0;
    ChartLayers::run(*this, frame);
    skyChanged_ = false;

    glObjectsExist_ = true;
    reloadTextures_ = false;
    CheckForOpenGLError("end of CSkyChart::drawSkyChart()");
}

void CSkyChart::updateEclipseCircumstances()
{
    const double jd = julianDate();
    if (!std::isfinite(jd)) return;
    if (!(eclipseObscuration_ > 0) && solarEclipses_.empty() && lunarEclipses_.empty() &&
        fabs(jd - eclipseSearchJD_) <= 1.0)
        return;

    noteFrameStep("eclipseSearch");
    eclipseObscuration_ = 0;
    solarEclipses_.clear();
    lunarEclipses_.clear();
    if (!isInOrbitMode()) {
        eclipseSearchJD_ = jd;
        if (findEclipses(ChartEclipse::kSolar, jd - 1, jd + 1, 1, &solarEclipses_) > 0)
            eclipseObscuration_ = eclipseObscurationAt(dynamicalJulianDate());
    } else if (observerIsOnEarth() || observerIsOnMoon()) {
        eclipseSearchJD_ = jd;
        const double jde = dynamicalJulianDate();
        findEclipses(ChartEclipse::kLunar, jde - 1, jde + 1, 1, &lunarEclipses_);
    }
}

bool CSkyChart::drawCameraBackground()
{
    const unsigned char* pixels = GetCameraImageData();
    if (!pixels) return false;
    const int width = GetCameraImageWidth(), height = GetCameraImageHeight();
    int error = 0;
    uint32_t texture = chartframegl::UploadBGRATexture(pixels, width, height, &error);
    if (!texture) {
        fprintf(stderr, "GImageToGLTexture(): error %d (%s)\n", error, chartframegl::ErrorText(error));
        return false;
    }
    setColor(1, 1, 1, 1);
    // Two triangles over the viewport; the frame's first pixel row lies along the top edge.
    const float l = getViewportLeft(), t = getViewportTop(), r = getViewportRight(), b = getViewportBottom();
    const float corners[6][4] = {{l, b, 0, 1}, {r, b, 1, 1}, {l, t, 0, 0}, {r, b, 1, 1}, {l, t, 0, 0}, {r, t, 1, 0}};
    float* positions = positionBuffer_.get();
    float* texCoords = texCoordBuffer_.get();
    for (int i = 0; i < 6; i++) {
        positions[2 * i] = corners[i][0];
        positions[2 * i + 1] = corners[i][1];
        texCoords[2 * i] = corners[i][2];
        texCoords[2 * i + 1] = corners[i][3];
    }
    bufferCount = 6;
    drawTexturedTriangles(texture);
    bufferCount = 0;
    chartframegl::DeleteTexture(texture);
    return true;
}
