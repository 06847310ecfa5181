// One frame of the chart: the per-frame bookkeeping before and after its layers (the layers
// themselves, their order and the conditions under which each runs are in ChartLayers.cpp).
#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <type_traits>

#include "BasicLighting.h"
#include "ChartFrameGL.h"
#include "ChartLayers.h"
#include "CSkyChart.h"
#include "CSkyObject.h"
#include "EngineBridge.h"
#include "FrameFingerprint.h"
#include "GLErrorCheck.h"

namespace {

// The share group whose GL objects the records kept once for the process name (the Milky Way's
// picture, constellation artwork, deep-sky photographs, the bodies' maps in the shared
// catalogues): the group of the chart that last began drawing; null after a chart whose context
// shares with no other.
const void* gProcessObjectsGroup = nullptr;

}  // namespace

void CSkyChart::joinProcessGLObjects()
{
    // The process's records name objects of the contexts of the charts that drew before this one.
    // In a context of the same share group the names are valid here: the first frame's reload
    // deletes them, as their maker would, instead of dropping them and leaving them to leak.
    // Names from any other context are only forgotten: they mean nothing here.
    if (glShareGroup_ && glShareGroup_ == gProcessObjectsGroup) frame_.glObjectsExist = true;
    gProcessObjectsGroup = glShareGroup_;
}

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

void CSkyChart::reloadTexturesIfAsked()
{
    if (!frame_.glObjectsExist) joinProcessGLObjects();
    if (frame_.reloadTextures) {
        noteFrameStep("reloadTextures");
        releaseAllTextures(frame_.glObjectsExist);
        CheckForOpenGLError("reload textures");
    }
}

void CSkyChart::beginPainting()
{
    chartframegl::DisableDepthTest();
    int maxTextureSize = chartframegl::MaxTextureSize();
    if (maxTextureSize > kMaxTextureSizeCap) maxTextureSize = kMaxTextureSizeCap;
    painter_.beginFrame(mechanics_.getViewportWidth() + mechanics_.getViewportLeft(),
                        mechanics_.getViewportHeight() + mechanics_.getViewportTop(), maxTextureSize);
    mechanics_.rebuildViewMatrix();
}

void CSkyChart::refreshFrameInputs() const
{
    if (!frameInputsStale_ && frameInputsRevision_ == revision_.value()) return;
    frameInputs_.document = document_;
    frameInputs_.style = style_;
    frameInputs_.screen = screen_;
    frameInputs_.selectedID = selection_.id;
    frameInputs_.selectedObject = selection_.object;
    frameInputs_.selectedLocked = selection_.locked;
    frameInputs_.homePlanetLocked = selection_.homePlanetLocked;
    frameInputs_.taken++;
    frameInputsRevision_ = revision_.value();
    frameInputsStale_ = false;
}

void CSkyChart::drawSkyChart()
{
    // Without catalogues there is nothing to draw. A selection is not needed: every pass that
    // concerns the selected object skips itself when nothing is selected.
    if (!mechanics_.database_) return;
    refreshFrameInputs();
    CheckForOpenGLError("CSkyChart::drawSkyChart()");
    // The frame starts from no bound texture, whatever its host drew last: an untextured draw
    // then sees the same GL state in every frame of the same chart.
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, 0);

    // The steps of the frame's update (the eclipse circumstances, the texture reload, the
    // viewpoint, the centring and the camera's field), then the painter's frame and the layers.
    ChartLayers::Frame frame;
    frame.cameraFrame = GetCameraImageData() != nullptr;
    frame.altitudeGraph = graphMode() && graphRect()[2] > 0 && graphRect()[3] > 0;
    drawingFrame_ = true;
    layers_->run(*this, painter_, frame, [this] { beginPainting(); });
    drawingFrame_ = false;
    frame_.skyChanged = false;
    if (FrameFingerprint::active()) addFrameInputsToFingerprint();

    frame_.glObjectsExist = true;
    frame_.reloadTextures = false;
    CheckForOpenGLError("end of CSkyChart::drawSkyChart()");
}

void CSkyChart::addFrameInputsToFingerprint()
{
    // What the bodies' renderers and the frame's own GL state read besides their arguments: the
    // time, the viewpoint, the view and its viewport, the settings, styles and colour style, the
    // sky's colour, the eclipse and the selection, and the generation of every texture and buffer.
    const double time[2] = {mechanics_.julianDate(), mechanics_.dynamicalJulianDate()};
    FrameFingerprint::addValue(time);
    FrameFingerprint::addValue(mechanics_.observerPosition());
    FrameFingerprint::addValue(mechanics_.homeObject());
    const double home[3] = {mechanics_.homeOffsetLon(), mechanics_.homeOffsetLat(), mechanics_.homeOffsetDistance()};
    FrameFingerprint::addValue(home);
    const float viewport[4] = {mechanics_.getViewportLeft(), mechanics_.getViewportTop(), mechanics_.getViewportRight(),
                               mechanics_.getViewportBottom()};
    FrameFingerprint::addValue(viewport);
    const double view[6] = {mechanics_.getDisplayCenterLon(), mechanics_.getDisplayCenterLat(),
                            mechanics_.getDisplayRotation(),  mechanics_.getDisplayFOV(),
                            mechanics_.getScaleX(),           mechanics_.getScaleY()};
    FrameFingerprint::addValue(view);
    const int modes[3] = {mechanics_.getDisplayCoordSystem(), mechanics_.getDisplayProjection(),
                          int(painter_.colorStyle)};
    FrameFingerprint::addValue(modes);
    FrameFingerprint::addValue(mechanics_.viewMatrix());
    FrameFingerprint::addValue(viewOrientation_);
    FrameFingerprint::addValue(painter_.projection);
    FrameFingerprint::addValue(screen_);
    FrameFingerprint::addValue(layers_->sky.state);
    static_assert(std::is_trivially_copyable_v<ChartDocument> && std::is_trivially_copyable_v<ChartStyle>,
                  "the settings and styles are summed as they lie in memory");
    FrameFingerprint::addValue(document_);
    FrameFingerprint::addValue(style_);
    FrameFingerprint::addValue(selection_.id);
    const double eclipse[2] = {layers_->eclipses.state.obscuration, layers_->eclipses.state.sunDrawn ? 1.0 : 0.0};
    FrameFingerprint::addValue(eclipse);
    FrameFingerprint::addValue(FrameFingerprint::contentGeneration());
}

void CSkyChart::updateEclipseCircumstances()
{
    ChartLayers::EclipseCircumstances::State& eclipses = layers_->eclipses.state;
    const double jd = mechanics_.julianDate();
    if (!std::isfinite(jd)) return;
    if (!(eclipses.obscuration > 0) && eclipses.solar.empty() && eclipses.lunar.empty() &&
        fabs(jd - eclipses.searchJD) <= 1.0)
        return;

    noteFrameStep("eclipseSearch");
    eclipses.obscuration = 0;
    eclipses.solar.clear();
    eclipses.lunar.clear();
    if (!isInOrbitMode()) {
        eclipses.searchJD = jd;
        if (findEclipses(ChartEclipse::kSolar, jd - 1, jd + 1, 1, &eclipses.solar) > 0)
            eclipses.obscuration = eclipseObscurationAt(mechanics_.dynamicalJulianDate());
    } else if (mechanics_.observerIsOnEarth() || mechanics_.observerIsOnMoon()) {
        eclipses.searchJD = jd;
        const double jde = mechanics_.dynamicalJulianDate();
        findEclipses(ChartEclipse::kLunar, jde - 1, jde + 1, 1, &eclipses.lunar);
    }
}
