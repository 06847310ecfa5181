// One frame of the chart: the per-frame bookkeeping around the drawing passes, the order of the
// passes and the conditions under which each runs, and the GL error checkpoints between them.
#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "BasicLighting.h"
#include "ChartFrameGL.h"
#include "CSkyChart.h"
#include "CSkyObject.h"
#include "EngineBridge.h"
#include "GLErrorCheck.h"

namespace {

constexpr int kSolarEclipseRequest = 120;
constexpr int kLunarEclipseRequest = 96;

}  // namespace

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
    if (!selectedObject_) return;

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
    if (selectedObjectLocked_) {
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
    noteFrameStep("drawSkyBackground");
    drawSkyBackground();
    CheckForOpenGLError("drawSkyBackground");

    const bool cameraFrame = GetCameraImageData() != nullptr;
    if (graphMode == 1 && graphRect[2] > 0 && graphRect[3] > 0) {
        noteFrameStep("drawAltitudeGraph");
        drawAltitudeGraph();
    } else {
        drawSkyPasses(cameraFrame);
    }

    noteFrameStep("drawCameraBackground");
    drawCameraBackground();
    CheckForOpenGLError("drawCameraBackground");

    if (document_.showHRDiagram == 1 && hasHRDiagramRect()) {
        noteFrameStep("drawHRDiagram");
        drawHRDiagram();
    }
    skyChanged_ = 0;

    const float left = getViewportLeft(), top = getViewportTop();
    const float right = getViewportRight(), bottom = getViewportBottom();
    if (colorStyle_ == 2 || colorStyle_ == 4) {
        noteFrameStep("invertChartColors");
        invertChartColors(left, top, right, bottom);
    }
    if (colorStyle_ == 3 || colorStyle_ == 4) {
        noteFrameStep("applyNightVisionFilter");
        applyNightVisionFilter(left, top, right, bottom);
    }
    // The strip of the view left of the viewport.
    setColor(0, 0, 0, 1);
    fillRect(0, top, left, bottom);

    glObjectsExist_ = 1;
    reloadTextures_ = 0;
    CheckForOpenGLError("end of CSkyChart::drawSkyChart()");
}

void CSkyChart::drawSkyPasses(bool cameraFrame)
{
    const ChartDocument& k = document_;
    if (!cameraFrame) {
        if (k.showMilkyWay == 1) {
            double parsecs = VectorLength(&observerPosition_) / kAUPerParsec;
            if (k.milkyWayParticleGalaxy != 1 || parsecs < 2000) {
                if (k.milkyWayStyle == 1) {
                    noteFrameStep("drawMilkyWayOutline");
                    drawMilkyWayOutline();
                } else {
                    noteFrameStep("drawMilkyWayImage");
                    drawMilkyWayImage();
                }
            }
            if (k.milkyWayParticleGalaxy == 1 && parsecs > 1000) {
                noteFrameStep("drawParticleGalaxy");
                drawParticleGalaxy();
            }
            CheckForOpenGLError("draw milky way");
        }
        if (getDisplayCoordSystem() == kCoordHorizon && document_.showHorizon == 1 && document_.horizonStyle == 2 &&
            isObserverNearSurface()) {
            noteFrameStep("drawHorizonPanorama");
            drawHorizonPanorama();
        }
    }

    noteFrameStep("drawGridsAndReferenceLines");
    drawGridsAndReferenceLines();

    if (k.showSelectedObjectPath == 1) {
        if (skyChanged_) {
            noteFrameStep("computeObjectPath");
            computeObjectPath(selectedObject_, &selectedObjectPath_);
        }
        noteFrameStep("drawObjectPath");
        drawObjectPath(selectedObject_, &selectedObjectPath_, true);
    }

    noteFrameStep("drawConstellations");
    drawConstellations();
    CheckForOpenGLError("drawConstellations");
    noteFrameStep("drawAsterisms");
    drawAsterisms();
    CheckForOpenGLError("drawAsterisms");

    if (k.showDeepSkyImages == 1) {
        noteFrameStep("drawDeepSkyImages");
        drawDeepSkyImages();
    }
    if (k.showUserImages == 1) {
        noteFrameStep("drawUserImages");
        drawUserImages();
    }
    if (hasSkyImage()) {
        noteFrameStep("drawSkyImage");
        drawSkyImage();
    }
    CheckForOpenGLError("drawDeepSkyImages");

    noteFrameStep("drawHilitedObjects false");
    drawHilitedObjects(false);
    CheckForOpenGLError("drawHilitedObjects false");

    noteFrameStep("drawDeepSkyObjects");
    drawDeepSkyObjects();
    CheckForOpenGLError("drawDeepSkyObjects");
    noteFrameStep("drawStars");
    drawStars();
    CheckForOpenGLError("drawStars");
    noteFrameStep("drawSolarSystem");
    drawSolarSystem();
    CheckForOpenGLError("drawSolarSystem");

    noteFrameStep("drawHilitedObjects true");
    drawHilitedObjects(true);
    highlightPathsDirty = 0;
    CheckForOpenGLError("drawHilitedObjects true");

    if (CSkyObject::getType(selectedObject_) == kTypeMeteorShower) {
        noteFrameStep("drawMeteors");
        drawMeteors(selectedObject_);
    }
    CheckForOpenGLError("drawMeteors");

    drawHorizonPasses(cameraFrame);
    CheckForOpenGLError("drawHorizon");

    if (measureMode == 1 && selectedObject_) {
        noteFrameStep("drawMeasurement");
        drawMeasurement();
    }
    if (showSelectionPointer == 1) {
        if (telescope() && telescopeProtocol() == TelescopeController::kPhoneDock) {
            noteFrameStep("drawScopeGuideArrow");
            drawScopeGuideArrow(selectedObject_);
        } else if (chartInMotion == 0) {
            noteFrameStep("drawSelectionPointer");
            drawSelectionPointer(selectedObject_);
        }
    }
    CheckForOpenGLError("drawSelectedObject");

    drawTelescopePasses();
}

void CSkyChart::drawHorizonPasses(bool cameraFrame)
{
    if (cameraFrame) {
        // Over a camera frame the ground is black and unlit, with the horizon line on top.
        const int style = document_.horizonStyle;
        const uint8_t glow = document_.showHorizonGlow;
        float ground[3];
        memcpy(ground, horizonColor, sizeof ground);
        document_.horizonStyle = 3;
        SetColorRGB(horizonColor, 0, 0, 0);
        document_.showHorizonGlow = 0;
        noteFrameStep("drawHorizonPanorama");
        drawHorizonPanorama();
        memcpy(horizonColor, ground, sizeof ground);
        noteFrameStep("drawReferenceLine horizon");
        drawReferenceLine(kCoordHorizon);
        document_.horizonStyle = style;
        document_.showHorizonGlow = glow;
        return;
    }
    if (getDisplayCoordSystem() != kCoordHorizon || (document_.showHorizon != 1 && horizonElevationEditing != 1) ||
        !isObserverNearSurface())
        return;
    if (document_.showHorizon == 1 && document_.horizonStyle >= 3) {
        noteFrameStep("drawHorizonPanorama");
        drawHorizonPanorama();
    }
    if (document_.horizonStyle <= 3 || horizonElevationEditing == 1) {
        noteFrameStep("drawReferenceLine horizon");
        drawReferenceLine(kCoordHorizon);
    }
    if (document_.showHorizonCardinalPoints == 1) {
        noteFrameStep("drawCardinalPoints");
        drawCardinalPoints();
    }
}

void CSkyChart::drawTelescopePasses()
{
    if (scopeDrawWhenDisconnected == 1 && telescope() && !telescopeIsOpen()) {
        // A disconnected telescope is shown where the display points.
        double lon, lat;
        getDisplayCenterLonLat(&lon, &lat);
        double ra, dec;
        convertLonLat(getDisplayCoordSystem(), kCoordFundamental, &ra, &dec, lon, lat);
        telescope_.setPosition(ra, dec);
    }
    if (telescope() && (telescopeIsOpen() || scopeDrawWhenDisconnected == 1)) {
        noteFrameStep("drawTelescopeMarker");
        drawTelescopeMarker();
    }
    noteFrameStep("drawTelescopeTargetCircle");
    drawTelescopeTargetCircle();
    if (showTelescopeTargetArrow == 1) {
        noteFrameStep("drawTelescopeTargetArrow");
        drawTelescopeTargetArrow();
    }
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
        if (findEclipses(kSolarEclipseRequest, jd - 1, jd + 1, 1, &solarEclipses_) > 0)
            eclipseObscuration_ = eclipseObscurationAt(dynamicalJulianDate());
    } else if (observerIsOnEarth() || observerIsOnMoon()) {
        eclipseSearchJD_ = jd;
        const double jde = dynamicalJulianDate();
        findEclipses(kLunarEclipseRequest, jde - 1, jde + 1, 1, &lunarEclipses_);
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
