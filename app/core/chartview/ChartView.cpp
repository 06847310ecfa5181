#include "ChartView.h"

#include "CPlanetTextureLoader.h"

#include "AppTheme.h"
#include "BasicLighting.h"
#include "ChartHost.h"
#include "ChartState.h"
#include "ChartViewController.h"
#include "Context.h"
#include "CPlanet.h"
#include "CPlanetFeature.h"
#include "CSkyChart.h"
#include "CSkyDatabase.h"
#include "CSkyObject.h"
#include "CTelescope.h"
#include "DisplayLink.h"
#include "EngineBridge.h"
#include "EngineStrings.h"
#include "Frame.h"
#include "FrameFingerprint.h"
#include "LongPressGestureRecognizer.h"
#include "PanGestureRecognizer.h"
#include "Paths.h"
#include "RunLoop.h"
#include "SkyConstants.h"
#include "SkyMath.h"
#include "SkyObjects.h"
#include "Timer.h"
#include "UserDefaults.h"

#include <GLES3/gl32.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <map>
#include <random>
#include <string>
#include <utility>

namespace app {

namespace {

constexpr const char* kSelectorStopZoom = "stopZoom";
constexpr const char* kSelectorSelect = "selectObject";
constexpr const char* kSelectorMeasure = "measureTo";
constexpr double kMeasureDelay = 0.3;
constexpr double kMeasureLeave = 36;
constexpr int kCodeHorizon = 2;
constexpr int kCodeEcliptic = 3;
constexpr int kCodeEarthFixed = 5;
constexpr int kEarthNumber = 3;

// Process-wide: the application's active state, the frame-rate window and whether the info
// button is fading out.
bool gApplicationActive = true;
int gFrameCount = 0;
double gLastFPSTime = -1;
bool gHidingInfoButton = false;

constexpr double kInfoButtonSide = 22;
constexpr double kInfoButtonFade = 0.3;
constexpr const char* kDisplayInfoButtonKey = "DisplayOnscreenInfoButton";
const ui::Rect kInfoButtonAway = {-1000, -1000, kInfoButtonSide, kInfoButtonSide};

// Seconds the real-time clock may run ahead of the drawn sky, however little it moved.
constexpr double kLongestUnseenTicks = 60;

// For each view, the chart's time when its pixels were last drawn, and whether a tick of the
// real-time clock is moving the time by less than the sky shows (the change then asks for no frame).
struct SkyClock {
    double drawnJulianDate = 0;
    bool tickUnseen = false;
};
std::map<const ChartView*, SkyClock> gSkyClocks;

// The most any point of the view moves on the screen (pixels) when the chart's time moves by the
// seconds given: the sky turns about the pole against the ground at the sidereal rate, and the
// Moon moves against the stars at under an arcsecond a second. Infinite when the observer is not
// on the Earth's surface or satellites are shown. Sampled over a grid of the viewport with its
// edges and corners: at each point, the angular speed there times the projection's largest scale
// there, in pixels a radian.
double SkyShiftPixels(CSkyChart& chart, double seconds)
{
    if (!chart.mechanics().observerIsOnEarth() || !chart.isObserverNearSurface() || chart.document().showSatellites)
        return HUGE_VAL;
    constexpr double kMoonRate = 1.0 * kArcsecToRad;  // radians a second, above the Moon's 0.6"
    constexpr double kSiderealRate = kEarthRotationRate / 86400;  // radians a second
    constexpr int kColumns = 9, kRows = 7;
    const double left = chart.mechanics().getViewportLeft(), top = chart.mechanics().getViewportTop();
    const double width = chart.mechanics().getViewportRight() - left,
                 height = chart.mechanics().getViewportBottom() - top;
    double most = 0;
    for (int row = 0; row < kRows; row++)
        for (int column = 0; column < kColumns; column++) {
            const double x = left + width * column / (kColumns - 1), y = top + height * row / (kRows - 1);
            // The neighbours lie inward, so that the view's last row and column have theirs.
            const double dx = column == kColumns - 1 ? -1 : 1, dy = row == kRows - 1 ? -1 : 1;
            Vector3 here, acrossX, acrossY;
            if (!chart.mechanics().screenToFundamental(&here, x, y) ||
                !chart.mechanics().screenToFundamental(&acrossX, x + dx, y) ||
                !chart.mechanics().screenToFundamental(&acrossY, x, y + dy))
                continue;
            const double pixelAngle = std::min(AngularSeparation(&here, &acrossX), AngularSeparation(&here, &acrossY));
            if (!(pixelAngle > 0)) return HUGE_VAL;
            const double rate = kSiderealRate * std::hypot(here.x, here.y) / VectorLength(&here) + kMoonRate;
            most = std::max(most, rate * std::fabs(seconds) / pixelAngle);
        }
    return most;
}

double Now() { return fnd::RunLoop::main().now(); }

// Julian date (UT) of the run loop's wall clock, which follows the virtual clock in tests.
double NowJulianDate() { return fnd::RunLoop::main().date() / 86400.0 + 2440587.5; }

ui::Point Mean(const ui::Point* p) { return {(p[0].x + p[1].x + p[2].x) / 3, (p[0].y + p[1].y + p[2].y) / 3}; }

bool IsEmptyID(const SkyObjectID* id) { return !id || (id->file == 0 && id->region == 0 && id->index == 0); }

bool SameID(const SkyObjectID* a, const SkyObjectID* b)
{
    if (IsEmptyID(a) || IsEmptyID(b)) return false;
    return a->file == b->file && a->region == b->region && a->index == b->index;
}

// A solar-system body (planet, moon, spacecraft, asteroid, comet or the Sun), else null.
CSkyObject* SolarSystemBody(CSkyObject* object)
{
    return object && IsSolarSystemType(CSkyObject::getType(object)) ? object : nullptr;
}

// Where a surface feature lies on its body, as longitude and latitude in the display system:
// its body-fixed vector turned into the fundamental frame by the body's orientation.
void FeatureLonLat(CSkyChart& chart, CPlanetFeature* feature, CPlanet* body, int code, double* lon, double* lat)
{
    double v[3];
    feature->getBodyVector(v);
    Vector3 fixed = {v[0], v[1], v[2]};
    // The body's orientation of the chart's date.
    chart.editableMechanics().computeObject(body);
    Matrix3 orientation;
    body->getOrientation(&orientation);
    MatrixTransformTransposed(&orientation, &fixed);
    Vector3 display;
    chart.mechanics().convertVector(0, code, &fixed, &display);
    double radius;
    CartesianToSpherical(&display, lon, lat, &radius);
}

// The blue, green, red, alpha order of GL_EXT_texture_format_BGRA8888.
constexpr GLenum kGLBGRA = 0x80E1;

// Copies an image of the surface's size between two framebuffers, pixel for pixel, whatever
// scissor the last frame left; the destination stays bound for drawing and reading.
void CopyImage(GLuint from, GLuint to, int width, int height)
{
    const GLboolean scissor = glIsEnabled(GL_SCISSOR_TEST);
    glDisable(GL_SCISSOR_TEST);
    glBindFramebuffer(GL_READ_FRAMEBUFFER, from);
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, to);
    glBlitFramebuffer(0, 0, width, height, 0, 0, width, height, GL_COLOR_BUFFER_BIT, GL_NEAREST);
    glBindFramebuffer(GL_FRAMEBUFFER, to);
    if (scissor) glEnable(GL_SCISSOR_TEST);
}

}  // namespace

void ChartView::setApplicationActive(bool active) { gApplicationActive = active; }

ChartView::ChartView(CSkyDatabase* database, pgl::Surface* surface, double scaleFactor)
    : database_(database), surface_(surface), scale_(scaleFactor > 0 ? scaleFactor : 1)
{
    char bundle[256];
    GetAppBundleDirectory(bundle, sizeof bundle);
    char images[256];
    SafeStrCopy(images, bundle, sizeof images);
    SafeStrCat(images, "/SkyImages", sizeof images);
    chart_ = std::make_unique<CSkyChart>(database, images);
    // The ephemeris files of the bundle: the SPK files and the DE century files with the
    // spacecraft trajectories.
    char ephemeris[256];
    SafeStrCopy(ephemeris, bundle, sizeof ephemeris);
    SafeStrCat(ephemeris, "/SkyData/DE408/", sizeof ephemeris);
    chart_->editableMechanics().setSPKFolder(ephemeris);
    SafeStrCopy(ephemeris, bundle, sizeof ephemeris);
    SafeStrCat(ephemeris, "/SkyData/JPLEph/", sizeof ephemeris);
    chart_->editableMechanics().setJPLFolder(ephemeris);
    // The planet-map index is read once per process; without it every body is a plain disc.
    char mapIndex[256];
    SafeStrCopy(mapIndex, images, sizeof mapIndex);
    SafeStrCat(mapIndex, "/SolarSystem/Index.txt", sizeof mapIndex);
    ReadPlanetTextureIndex(mapIndex);
    // Likewise the constellation artwork, laid on the sky when the artwork layer is on.
    char artIndex[256];
    SafeStrCopy(artIndex, images, sizeof artIndex);
    SafeStrCat(artIndex, "/Constellations/Index.txt", sizeof artIndex);
    if (database) ReadConstellationArtIndex(artIndex, database);
    // And the deep-sky photographs, shown at the exposure that suits the screen resolution.
    char deepSkyIndex[256];
    SafeStrCopy(deepSkyIndex, images, sizeof deepSkyIndex);
    SafeStrCat(deepSkyIndex, "/DeepSky/Index.txt", sizeof deepSkyIndex);
    ReadDeepSkyImageIndex(deepSkyIndex, nullptr);
    chart_->setScreenScale(static_cast<float>(scale_));
    state_ = std::make_unique<ChartState>(*chart_);
    QObject::connect(state_.get(), &ChartState::changed, [this](unsigned) { chartStateChanged(); });
    QObject::connect(state_.get(), &ChartState::selectionChanged, [this] { followMeteors(); });
    QObject::connect(state_.get(), &ChartState::frameRequested, [this] { setNeedsDisplay(); });
    // The user's own pictures for the sky live under Documents; without the folder the chart
    // keeps no user image folder.
    std::error_code noFolder;
    const std::string userImages = fnd::Paths::join(fnd::Paths::documentsDirectory(), "SkyImages");
    std::filesystem::create_directories(userImages, noFolder);
    if (!noFolder && std::filesystem::is_directory(userImages, noFolder))
        chart_->setUserImageDirectory(userImages.c_str());

    selectionView_.setChartView(this);
    addSubview(&selectionView_);
    startPulseTimer();

    if (surface_ && surface_->makeCurrent()) {
        chart_->setGLShareGroup(surface_->shareGroup());
        char shaders[256];
        SafeStrCopy(shaders, bundle, sizeof shaders);
        SafeStrCat(shaders, "/Shaders", sizeof shaders);
        if (InitBasicLightingProgram(shaders, true) == 0) std::fprintf(stderr, "No lighting program in %s\n", shaders);
        // The Sun, shadow and overlay renderers read their programs from the same folder; without
        // them the chart falls back to flat discs.
        chart_->sunRenderer().setShaderPath(shaders);
        chart_->shadowRenderer().setShaderPath(shaders);
        chart_->kmlOverlay().initShaders(shaders);
        link_ = fnd::DisplayLink::create([this](fnd::DisplayLink&) { displayLinkCalled(); });
        link_->setPaused(true);
    }

    addGestureRecognizer(
        std::make_unique<ui::PanGestureRecognizer>([this](ui::GestureRecognizer& r) { handlePan(r); }));
    // A long press on the selection opens its radial menu (the chart screen decides).
    addGestureRecognizer(std::make_unique<ui::LongPressGestureRecognizer>([this](ui::GestureRecognizer& r) {
        if (controller_)
            controller_->handleLongPress(r.location(), r.numberOfTouches(), r.state() == ui::GestureState::kBegan);
    }));

    // The info button waits off screen until a frame places it beside the selection's label.
    infoButton_.setFrame(kInfoButtonAway);
    infoButton_.setAction([this](ui::Button& sender) { showInfo(sender); });
    addSubview(&infoButton_);
    adjustColorScheme();
}

ChartView::~ChartView()
{
    for (auto* timer : {&momentumTimer_, &zoomTimer_, &panTimer_, &updateTimer_, &pulseTimer_})
        if (*timer) (*timer)->invalidate();
    if (link_) link_->invalidate();
    gSkyClocks.erase(this);
    cancelDelayed();
    selectionView_.removeFromSuperview();
    infoButton_.removeFromSuperview();
    // A fade-out that was running ends with the view: the next view's button may fade again.
    gHidingInfoButton = false;
    state_.reset();
    if (surface_ && surface_->makeCurrent()) {
        chart_.reset();
        overlay_.releaseGL();
        releaseKeptImage();
        // The context goes with the surface; its programs must not be found by a later one.
        ReleaseGLObjectsOfCurrentContext();
    }
    chart_.reset();
}

void ChartView::cancelDelayed() { fnd::RunLoop::main().cancelPreviousPerformRequests(this); }

bool ChartView::isMoving() const { return std::as_const(*chart_).screen().chartInMotion; }

// ---- Drawing ----

void ChartView::layoutSubviews()
{
    readyToDraw_ = false;
    selectionView_.setFrame(bounds());
    if (surface_) readyToDraw_ = true;
    drawImmediately();
}

void ChartView::setNeedsDisplay()
{
    chartChanged_ = true;
    requestFrame();
}

void ChartView::performWithContext(std::function<void(CSkyChart&)> work)
{
    if (!work) return;
    contextWork_.push_back(std::move(work));
    setNeedsDisplay();
}

void ChartView::requestFrame()
{
    if (readyToDraw_ && link_) link_->setPaused(false);
}

void ChartView::chartStateChanged()
{
    if (!inChartFrame_ && !gSkyClocks[this].tickUnseen) requestFrame();
}

void ChartView::subviewNeedsDisplay(ui::View&)
{
    // Subviews are composed over the chart in each frame; a frame being drawn shows them already.
    if (!drawing_) requestFrame();
}

void ChartView::setKeepsChartImage(bool on)
{
    keepsChartImage_ = on;
    kept_ = false;
}

void ChartView::setVerifiesKeptImage(bool on)
{
    verifiesKeptImage_ = on;
    kept_ = false;
}

void ChartView::displayLinkCalled()
{
    link_->setPaused(true);
    drawImmediately();
}

void ChartView::setChartXOffset(float points)
{
    chartXOffset_ = points;
    setNeedsDisplay();
}

void ChartView::setChartYOffset(float points)
{
    chartYOffset_ = points;
    setNeedsDisplay();
}

void ChartView::drawImmediately(bool force)
{
    if (!force && !gApplicationActive) return;
    if (!readyToDraw_) return;
    if (drawingDisabled_ && !(controller_ && controller_->doingLiveAdjust())) return;
    if (!surface_ || !surface_->makeCurrent()) return;

    // Frames per second over windows of at least two seconds.
    ++gFrameCount;
    const double now = Now();
    if (gLastFPSTime < 0 || gLastFPSTime > now) gLastFPSTime = now;
    if (now - gLastFPSTime > 2) {
        if (controller_) controller_->updateFPS(gFrameCount / (now - gLastFPSTime));
        gFrameCount = 0;
        gLastFPSTime = now;
    }

    const ui::Rect b = bounds();
    const double s = surface_->width() / std::max(1.0, b.width);
    glViewport(0, 0, surface_->width(), surface_->height());
    glClearColor(0, 0, 0, 1);
    if (!database_) {
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        surface_->present();
        return;
    }
    // The read-outs follow what the frame shows: the field once the viewport takes the window's
    // shape, and the centre once the chart has moved it (to a followed object, say, which the
    // chart does not announce).
    bool viewMoved = false;
    {
        std::lock_guard<std::mutex> lock(drawLock_);
        const double before[4] = {chart_->mechanics().getFieldWidth(), chart_->mechanics().getFieldHeight(),
                                  chart_->mechanics().getDisplayCenterLon(), chart_->mechanics().getDisplayCenterLat()};
        chart_->setViewport(float((b.x + chartXOffset_) * s), float((b.y + chartYOffset_) * s),
                            float((b.x + b.width) * s), float((b.y + b.height) * s), 0, 0, 0, 0);
        chart_->setScreenScale(float(s));
        std::vector<std::function<void(CSkyChart&)>> work;
        work.swap(contextWork_);
        for (const auto& item : work) item(*chart_);
        if (!work.empty()) chartChanged_ = true;
        if (!showKeptChartImage()) drawChartAndKeepIt();
        viewMoved = before[0] != chart_->mechanics().getFieldWidth() ||
                    before[1] != chart_->mechanics().getFieldHeight() ||
                    before[2] != chart_->mechanics().getDisplayCenterLon() ||
                    before[3] != chart_->mechanics().getDisplayCenterLat();
    }
    if (viewMoved && controller_) controller_->updateHUD();
    drawing_ = true;
    updateMarkerVisibility();
    if (controller_ && controller_->onScreenSelectionMenuShowing()) controller_->positionOnScreenSelectionMenu();
    positionOnscreenInfoButton();
    // The subviews (selection marker, info button, covers) over the chart, then the frame.
    overlay_.compose(*this, surface_->width(), surface_->height(), s);
    drawing_ = false;
    if (needSnapshot_) {
        std::fprintf(stderr, "Calling snapshot\n");
        const pgl::Frame picture = pgl::ReadFrame(*surface_);
        if (controller_) controller_->snapshotTaken(picture);
        needSnapshot_ = false;
    }
    surface_->present();
    const GLenum error = glGetError();
    if (error != GL_NO_ERROR) std::fprintf(stderr, "Error flushing OpenGL buffer: 0x%x\n", error);
    ++frames_;
    if (drawCount_++ >= 256) {
        chart_->purgeUnusedRegions();
        drawCount_ = 0;
    }
    // Compass and gyroscope modes follow the device once per drawn frame: through the
    // application's motion step for its chart view, else through the controller's own.
    if (controller_ && ChartViewController::compassOrGyroOn()) {
        ChartHost* delegate = controller_->delegate();
        if (delegate && delegate->chartView() == this)
            delegate->readMotion();
        else
            controller_->deviceMotionAfterFrame();
    }
}

// ---- The kept chart image ----

bool ChartView::showKeptChartImage()
{
    const int width = surface_->width(), height = surface_->height();
    if (!keepsChartImage_ || chartChanged_ || !kept_ || width != keptWidth_ || height != keptHeight_) return false;
    // The image stands while nothing it was drawn from has moved: no pass of the chart runs.
    if (chart_->revision().value() != keptRevision_ || FrameFingerprint::contentGeneration() != keptContent_)
        return false;
    if (verifiesKeptImage_ && !keptImageMatchesChart()) {
        ++unannouncedChanges_;
        return false;
    }
    CopyImage(keptFramebuffer_, surface_->framebuffer(), width, height);
    return true;
}

bool ChartView::keptImageMatchesChart()
{
    // The chart's passes run as in any frame, their draws reaching only one pixel, and the frame's
    // sum tells whether they drew what the kept image shows. GL counts the primitives the passes
    // make: a draw that did not report itself to the sum shows as a difference.
    glBindFramebuffer(GL_FRAMEBUFFER, sumFramebuffer_);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    if (!primitivesQuery_) glGenQueries(1, &primitivesQuery_);
    glBeginQuery(GL_PRIMITIVES_GENERATED, primitivesQuery_);
    FrameFingerprint::begin();
    inChartFrame_ = true;
    chart_->drawSkyChart();
    inChartFrame_ = false;
    uint64_t reported = 0;
    const uint64_t sum = FrameFingerprint::end(&reported);
    glEndQuery(GL_PRIMITIVES_GENERATED);
    GLuint made = 0;
    glGetQueryObjectuiv(primitivesQuery_, GL_QUERY_RESULT, &made);
    glBindFramebuffer(GL_FRAMEBUFFER, surface_->framebuffer());
    if (glGetError() != GL_NO_ERROR || made != reported) {
        if (!unreportedDrawsSeen_)
            std::fprintf(stderr, "Chart draws unreported to the frame's sum: %u primitives made, %llu reported\n", made,
                         static_cast<unsigned long long>(reported));
        unreportedDrawsSeen_ = true;
        return false;
    }
    return sum != 0 && sum == keptSum_;
}

void ChartView::drawChartAndKeepIt()
{
    // A moving chart (a drag, a pan, momentum) changes for every frame: its frames, and the frame
    // right after each, are not kept.
    const bool told = chartChanged_ || chart_->revision().value() != drawnRevision_;
    const bool keep = keepsChartImage_ && !(isMoving() && (told || lastDrawTold_));
    lastDrawTold_ = told;
    // Colour only: the one pass that tests depth (a body's model) clears depth itself first.
    glClear(GL_COLOR_BUFFER_BIT);
    const bool sum = keep && verifiesKeptImage_;
    if (sum) FrameFingerprint::begin();
    chartChanged_ = false;
    inChartFrame_ = true;
    chart_->drawSkyChart();
    inChartFrame_ = false;
    keptSum_ = sum ? FrameFingerprint::end() : 0;
    ++chartFramesDrawn_;
    gSkyClocks[this].drawnJulianDate = chart_->mechanics().julianDate();
    // What the chart changed of itself while drawing is in this frame.
    drawnRevision_ = chart_->revision().value();
    kept_ = false;
    const int width = surface_->width(), height = surface_->height();
    if (!keep || (sum && keptSum_ == 0) || !makeKeptImage(width, height)) return;
    CopyImage(surface_->framebuffer(), keptFramebuffer_, width, height);
    glBindFramebuffer(GL_FRAMEBUFFER, surface_->framebuffer());
    if (glGetError() != GL_NO_ERROR) return;
    kept_ = true;
    keptRevision_ = drawnRevision_;
    keptContent_ = FrameFingerprint::contentGeneration();
}

bool ChartView::makeKeptImage(int width, int height)
{
    // The image keeps the surface's order of colour bytes: between two orders GL copies by drawing.
    const bool bgra = surface_->colorIsBGRA();
    if (keptFramebuffer_ && width == keptWidth_ && height == keptHeight_ && bgra == keptBGRA_) return true;
    releaseKeptImage();
    if (width <= 0 || height <= 0) return false;
    GLint texture = 0;
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &texture);
    glGenTextures(1, &keptTexture_);
    glBindTexture(GL_TEXTURE_2D, keptTexture_);
    if (bgra)
        glTexImage2D(GL_TEXTURE_2D, 0, kGLBGRA, width, height, 0, kGLBGRA, GL_UNSIGNED_BYTE, nullptr);
    else
        glTexStorage2D(GL_TEXTURE_2D, 1, GL_RGBA8, width, height);
    keptBGRA_ = bgra;
    glBindTexture(GL_TEXTURE_2D, GLuint(texture));
    glGenFramebuffers(1, &keptFramebuffer_);
    glBindFramebuffer(GL_FRAMEBUFFER, keptFramebuffer_);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, keptTexture_, 0);
    bool complete = glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
    // The frame's sum is taken in a framebuffer of one pixel with a depth and stencil buffer, as
    // the surface has.
    GLint renderbuffer = 0;
    glGetIntegerv(GL_RENDERBUFFER_BINDING, &renderbuffer);
    glGenRenderbuffers(2, sumRenderbuffers_);
    glBindRenderbuffer(GL_RENDERBUFFER, sumRenderbuffers_[0]);
    glRenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, 1, 1);
    glBindRenderbuffer(GL_RENDERBUFFER, sumRenderbuffers_[1]);
    glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH24_STENCIL8, 1, 1);
    glBindRenderbuffer(GL_RENDERBUFFER, GLuint(renderbuffer));
    glGenFramebuffers(1, &sumFramebuffer_);
    glBindFramebuffer(GL_FRAMEBUFFER, sumFramebuffer_);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, sumRenderbuffers_[0]);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_STENCIL_ATTACHMENT, GL_RENDERBUFFER, sumRenderbuffers_[1]);
    complete = complete && glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
    glBindFramebuffer(GL_FRAMEBUFFER, surface_->framebuffer());
    keptWidth_ = width;
    keptHeight_ = height;
    if (!complete) releaseKeptImage();
    return complete;
}

void ChartView::releaseKeptImage()
{
    if (keptFramebuffer_) glDeleteFramebuffers(1, &keptFramebuffer_);
    if (keptTexture_) glDeleteTextures(1, &keptTexture_);
    if (sumFramebuffer_) glDeleteFramebuffers(1, &sumFramebuffer_);
    if (sumRenderbuffers_[0]) glDeleteRenderbuffers(2, sumRenderbuffers_);
    if (primitivesQuery_) glDeleteQueries(1, &primitivesQuery_);
    primitivesQuery_ = 0;
    keptFramebuffer_ = keptTexture_ = sumFramebuffer_ = 0;
    sumRenderbuffers_[0] = sumRenderbuffers_[1] = 0;
    keptWidth_ = keptHeight_ = 0;
    kept_ = false;
}

void ChartView::updateMarkerVisibility()
{
    // The marker shows the selection (or the arrow toward it) only while the chart is still.
    if (std::as_const(*chart_).screen().showSelectionPointer || chart_->selectedScreenRadius() >= 0)
        selectionView_.setHidden(isMoving());
    else
        selectionView_.setHidden(true);
    if (!selectionView_.isHidden()) {
        selectionView_.setFrame(bounds());
        selectionView_.setNeedsDisplay();
    }
}

void ChartView::didReceiveMemoryWarning()
{
    std::fprintf(stderr, "Recieved memory warning in ChartView.  Freeing Data...\n");
    if (surface_ && surface_->makeCurrent()) releaseKeptImage();
    chart_->releaseMemory();
}

// ---- The info button ----

gfx::Bitmap ChartView::InfoImage(int side)
{
    gfx::Bitmap image(std::max(1, side), std::max(1, side));
    gfx::Context c(image);
    const double r = side / 2.0;
    c.setStrokeColor(gfx::Color::white());
    c.setFillColor(gfx::Color::white());
    c.setLineWidth(std::max(1.0, side / 14.0));
    c.strokeEllipse({r * 0.12, r * 0.12, side - r * 0.24, side - r * 0.24});
    // The dot and the stem of the "i".
    c.fillEllipse({r - side * 0.07, side * 0.22, side * 0.14, side * 0.14});
    c.fillRect({r - side * 0.055, side * 0.42, side * 0.11, side * 0.36});
    return image;
}

bool ChartView::labelBelowHorizon(const float* label)
{
    Vector3 direction;
    return chart_->mechanics().screenToFundamental(&direction, label[0], label[1]) &&
           chart_->isBelowHorizon(&direction);
}

void ChartView::positionOnscreenInfoButton()
{
    const float* label = chart_->painter().labels.selectedRect;
    ui::Rect frame = kInfoButtonAway;
    if (label[0] != -1 || label[1] != -1 || label[2] != -1 || label[3] != -1) {
        frame = {(label[0] + label[2]) / scale_ + 6, (label[1] + 5 + label[3] * 0.5) / scale_ - kInfoButtonSide / 2,
                 kInfoButtonSide, kInfoButtonSide};
    }
    if (!(frame == infoButton_.frame())) infoButton_.setFrame(frame);
    showOnscreenInfoButton();
}

bool ChartView::infoButtonWanted() const
{
    return controller_ && controller_->defaults().boolForKey(kDisplayInfoButtonKey);
}

void ChartView::showOnscreenInfoButton()
{
    const float* label = chart_->painter().labels.selectedRect;
    const bool hasLabel = label[0] != -1 || label[1] != -1;
    const bool show = infoButtonWanted() && !(hasLabel && labelBelowHorizon(label));
    infoButton_.setHidden(!show);
    // It comes back once the chart rests: the frames that show its own fade-out would otherwise
    // bring it back while the finger still moves the sky.
    if (show && infoButton_.alpha() < 1 && !gHidingInfoButton && !infoButton_.alphaAnimating() && !isMoving())
        infoButton_.animateAlpha(1, kInfoButtonFade);
}

void ChartView::hideOnscreenInfoButton()
{
    if (gHidingInfoButton) return;
    gHidingInfoButton = true;
    infoButton_.animateAlpha(0, kInfoButtonFade, 0, [this](bool) {
        infoButton_.setAlpha(0);
        gHidingInfoButton = false;
    });
}

void ChartView::adjustColorScheme()
{
    // In night vision the button takes the theme's tint; otherwise it is nearly white.
    const QColor night = kit::AppTheme::defaultTintColor();
    const ui::Color tint = kit::AppTheme::isNightVision()
                               ? ui::Color{night.redF(), night.greenF(), night.blueF(), night.alphaF()}
                               : ui::Color{0.92, 0.92, 0.92, 1};
    infoButton_.setImage(InfoImage(int(std::lround(kInfoButtonSide * scale_))));
    infoButton_.setTintColor(tint);
    infoButton_.setHidden(!infoButtonWanted());
}

void ChartView::showInfo(ui::Button& sender)
{
    if (controller_) controller_->showInfo(sender);
}

// ---- Centre and field, through the chart screen when there is one ----

void ChartView::setCenter(double lon, double lat)
{
    if (controller_) {
        controller_->setDisplayCenterLon_lat(lon, lat);
        return;
    }
    chart_->setDisplayCenterLonLat(lon, lat);
}

void ChartView::setFOV(double radians)
{
    if (controller_) {
        controller_->setFieldOfView(radians);
        return;
    }
    chart_->setFieldOfView(radians);
}

// ---- Real time and the marker pulse ----

void ChartView::startUpdateTimer()
{
    if (updateTimer_) return;
    updateTimer_ = fnd::Timer::scheduledTimer(kUpdateInterval, true, [this](fnd::Timer&) { updateChart(); });
}

void ChartView::stopUpdateTimer()
{
    if (updateTimer_) updateTimer_->invalidate();
    updateTimer_.reset();
}

void ChartView::updateChart()
{
    if (!(controller_ && controller_->realTime()) || momentumTimer_) return;
    // Zoomed in far enough in the horizon system, the sky keeps still under the centre: the
    // centre follows its star instead of its altitude and azimuth.
    const bool keepSky = chart_->mechanics().getDisplayCoordSystem() == kCodeHorizon &&
                         chart_->mechanics().screenDistanceToAngle(1) < (15.0 * kArcsecToRad) &&
                         std::fabs(chart_->mechanics().getDisplayCenterLat()) < kMaxLat;
    Vector3 centre = {0, 0, 0};
    if (keepSky) chart_->mechanics().getDisplayCenterVector(&centre);
    const double now = NowJulianDate();
    // Until something in the sky would move by half a pixel since it was drawn (at a wide field,
    // every few seconds), and for a minute at most, only the read-outs take the new time: the
    // chart's pixels stand.
    SkyClock& clock = gSkyClocks[this];
    const double sinceDrawn = (now - clock.drawnJulianDate) * 86400;
    clock.tickUnseen = !keepSky && chartFramesDrawn_ > 0 && std::fabs(sinceDrawn) < kLongestUnseenTicks &&
                       SkyShiftPixels(*chart_, sinceDrawn) < 0.5;
    // The controller hears the new time (and the centre kept on its star) from the chart.
    chart_->setJulianDate(now);
    clock.tickUnseen = false;
    if (keepSky) chart_->setDisplayCenterVector(&centre);
}

void ChartView::startPulseTimer()
{
    pulsing_ = true;
    followMeteors();
    selectionView_.setAlpha(0.6);
    selectionView_.setNeedsDisplay();
}

void ChartView::stopPulseTimer()
{
    pulsing_ = false;
    followMeteors();
    selectionView_.setAlpha(0);
    selectionView_.setHidden(true);
}

void ChartView::followMeteors()
{
    // Only a selected meteor shower needs frames of its own: its meteors move, which no revision
    // of the chart counts. Any other selection leaves the view without a timer.
    const bool meteors = pulsing_ && CSkyObject::getType(chart_->selectedObject()) == kTypeMeteorShower;
    if (meteors == (pulseTimer_ != nullptr)) return;
    if (!meteors) {
        pulseTimer_->invalidate();
        pulseTimer_.reset();
        return;
    }
    pulseTimer_ = fnd::Timer::scheduledTimer(kPulseInterval, true, [this](fnd::Timer&) {
        chartChanged_ = true;
        drawImmediately();
    });
}

void ChartView::updateSelectedObject()
{
    stopPulseTimer();
    setNeedsDisplay();
    startPulseTimer();
}

// ---- Interactions ----

int ChartView::playSelectedObjectSound(ChartHost* delegate)
{
    if (!delegate) return 0;
    static std::minstd_rand random{std::random_device{}()};
    static int last = 0;
    int drawn;
    do drawn = std::uniform_int_distribution<int>(1, 6)(random);
    while (drawn == last);
    last = drawn;
    delegate->playInterfaceSound_volume("ObjectSelectMod" + std::to_string(drawn) + ".mp3", 0.15f);
    return drawn;
}

void ChartView::startZoom(int sign)
{
    if (controller_) {
        controller_->tiltTimerStop();
        if (sign != 0 && ChartViewController::compassOrGyroOn()) controller_->stopCompassOrGyro();
    }
    if (controller_ && controller_->realTime()) stopUpdateTimer();
    // Time flow pauses while the chart moves and resumes when it stops.
    if (controller_) controller_->timeFlowStopTimeFlowTimer();
    if (panTimer_) stopPanToSelectedObject(false);
    stopPulseTimer();
    if (!chart_->screen().chartInMotion) {
        chart_->screen().chartInMotion = true;
        setNeedsDisplay();
    }
    zoomSign_ = sign;
    if (sign != 0) {
        zoomChart();
        if (!zoomTimer_ && zoomSign_ != 0)
            zoomTimer_ = fnd::Timer::scheduledTimer(kZoomInterval, true, [this](fnd::Timer&) { zoomChart(); });
    }
}

void ChartView::stopZoom()
{
    if (zoomTimer_) zoomTimer_->invalidate();
    zoomTimer_.reset();
    zoomSign_ = 0;
    startPulseTimer();
    if (controller_ && controller_->timeFlowIsFlowing()) controller_->timeFlowStartTimeFlowTimer();
    if (controller_) controller_->tiltTimerStart();
    if (chart_->screen().chartInMotion) {
        chart_->screen().chartInMotion = false;
        setNeedsDisplay();
    }
    if (controller_ && controller_->realTime()) {
        // A gesture that changed the chart's time ends real time.
        if (startZoomJD_ == 0 || startZoomJD_ == chart_->mechanics().julianDate())
            startUpdateTimer();
        else
            controller_->setRealTime(false);
    }
    startZoomJD_ = 0;
}

void ChartView::zoomChart()
{
    if (zoomSign_ == 0 || panTimer_) return;
    if (chart_->isInOrbitMode() && (zoomSign_ == 2 || zoomSign_ == -2)) {
        // Flying toward or away from the home body, never closer than a metre to its centre.
        const double d = chart_->mechanics().homeOffsetDistance();
        chart_->editableMechanics().setHomeOffsetDistance(
            std::max(zoomSign_ > 0 ? d / kZoomStep : d * kZoomStep, kMinHomeDistance));
        if (controller_) controller_->updateOrbitModePositionInfo();
        return;
    }
    float f = static_cast<float>(chart_->mechanics().getDisplayFOV());
    f = zoomSign_ > 0 ? f / float(kZoomStep) : f * float(kZoomStep);
    const double limit = chart_->isInOrbitMode() ? kMaxOrbitFOV : kMaxFOV;
    if (f <= kMinFOV || f >= limit) stopZoom();
    double fov = std::max<double>(f, kMinFOV);
    if (fov >= limit) fov = limit;
    setFOV(fov);
}

void ChartView::zoomIn()
{
    zoomSign_ = 1;
    for (int i = 0; i < 4; i++) zoomChart();
    zoomSign_ = 0;
}

void ChartView::zoomOut()
{
    zoomSign_ = -1;
    for (int i = 0; i < 4; i++) zoomChart();
    zoomSign_ = 0;
}

void ChartView::zoomByPercent(float factor)
{
    const double fov = std::clamp(chart_->mechanics().getDisplayFOV() * factor, kMinFOV, kMaxFOV);
    setFOV(chart_->isInOrbitMode() && fov > kMaxOrbitFOV ? kMaxOrbitFOV : fov);
}

void ChartView::zoomByWheel(double notches)
{
    if (notches == 0 || panTimer_) return;
    const double limit = chart_->isInOrbitMode() ? kMaxOrbitFOV : kMaxFOV;
    setFOV(std::clamp(chart_->mechanics().getDisplayFOV() / std::pow(kWheelNotchZoom, notches), kMinFOV, limit));
}

void ChartView::handlePan(ui::GestureRecognizer& r)
{
    auto& pan = static_cast<ui::PanGestureRecognizer&>(r);
    if (controller_ && controller_->isARMode()) {
        // Camera mode: a one-finger pan turns the chart against the camera image.
        if (r.numberOfTouches() != 1) return;
        const double width = std::max(1.0, bounds().width);
        if (r.state() == ui::GestureState::kBegan) {
            lastCameraChartAzmOffset_ = cameraChartAzmOffset_;
        } else if (r.state() == ui::GestureState::kChanged) {
            cameraChartAzmOffset_ =
                float(lastCameraChartAzmOffset_ + chart_->mechanics().getFieldWidth() * (-pan.translation().x / width));
            setNeedsDisplay();
        } else if (r.state() == ui::GestureState::kEnded || r.state() == ui::GestureState::kCancelled) {
            lastCameraChartAzmOffset_ = 0;
        }
        return;
    }
    if (r.numberOfTouches() != 0) return;  // finger pans are handled by the touch methods
    // The wheel zooms by what it scrolled since its last report (scrolling down widens the
    // field): a notch always by the same factor, a trackpad's fine steps by their fraction. The
    // chart counts as moving from the first report until the wheel rests.
    const double scrolled = pan.translation().y;
    if (r.state() == ui::GestureState::kBegan) {
        wheelScrolled_ = 0;
        // The wheel zooms silently: only the zoom buttons play the zoom sounds.
        startZoom(0);
    }
    if (r.state() == ui::GestureState::kBegan || r.state() == ui::GestureState::kChanged) {
        zoomByWheel((wheelScrolled_ - scrolled) / ui::kPointsPerWheelNotch);
        wheelScrolled_ = scrolled;
    } else if (r.state() == ui::GestureState::kEnded || r.state() == ui::GestureState::kCancelled) {
        stopZoom();
    }
}

bool ChartView::pointInAltitudeGraph(ui::Point p) const
{
    const float* g = chart_->graphRect();
    return chart_->graphMode() && g[2] > 0 && g[3] > 0 && p.x >= g[0] && p.x <= g[0] + g[2] && p.y >= g[1] &&
           p.y <= g[1] + g[3];
}

void ChartView::beginMeasureTap(ui::Point location)
{
    // Far from the measuring anchor a tap leaves measure mode; near it the target follows the
    // tap a moment later (a drag cancels that and places the target itself).
    float ax, ay;
    if (chart_->getMeasureAnchorScreenPoint(&ax, &ay) &&
        ui::Distance(location, {ax / scale_, ay / scale_}) > kMeasureLeave) {
        chart_->setMeasureMode(false);
        drawImmediately();
        noSelect_ = true;
        return;
    }
    fnd::RunLoop::main().performAfter(kMeasureDelay, this, kSelectorMeasure, [this] {
        chart_->setMeasureTargetAt(float(initialTouchPoint_.x * scale_), float(initialTouchPoint_.y * scale_));
        drawImmediately();
    });
}

bool ChartView::pointInHRDiagram(ui::Point p) const
{
    if (!chart_->document().showHRDiagram || !chart_->hasHRDiagramRect()) return false;
    float left, top, width, height;
    chart_->getHRDiagramRect(true, &left, &top, &width, &height);
    return p.x >= left && p.x <= left + width && p.y >= top && p.y <= top + height;
}

void ChartView::touchesBegan(const ui::TouchEvent& event)
{
    const ui::Touch* touch = event.first(ui::TouchPhase::kBegan);
    if (!touch) return;
    haveDragged_ = didZoom_ = noSelect_ = false;
    noMomentum_ = controller_ && !controller_->showAnimation();
    deltaLonPerSec_ = deltaLatPerSec_ = 0;
    touchCount_ = event.count();
    startZoomJD_ = 0;
    tapInHRDiagram_ = dragHRLeftEdge_ = dragHRTopEdge_ = dragHRRightEdge_ = dragHRBottomEdge_ = false;
    if (ignoreTouch_) return;
    if (controller_) {
        // A touch takes the chart from the device: pointing stops, and raising the device starts
        // nothing until it has been lowered again.
        controller_->setLastFacingUpTime(-1);
        if (ChartViewController::compassOrGyroOn()) controller_->stopCompassOrGyro();
    }
    if (momentumTimer_) {
        stopMomentumTimer();
        noSelect_ = true;
    }
    if (panTimer_) {
        stopPanToSelectedObject(true);
        noSelect_ = true;
    }
    fnd::RunLoop::main().cancelPreviousPerformRequests(this, kSelectorStopZoom);
    if (touchCount_ == 3) {
        initialTouchPoint_ = touch->location;
        startZoom(0);
    } else if (touchCount_ == 2) {
        if (chart_->measureMode()) fnd::RunLoop::main().cancelPreviousPerformRequests(this, kSelectorMeasure);
        startZoom(0);
    } else if (touchCount_ == 1) {
        singleTap_ = true;
        initialTouchPoint_ = touch->location;
        for (auto& p : oldTouchPoints_) p = touch->location;
        const ui::Point p = {touch->location.x * scale_, touch->location.y * scale_};
        if (pointInHRDiagram(p)) {
            // Near an edge the finger resizes the diagram; inside it moves it.
            tapInHRDiagram_ = true;
            float left, top, width, height;
            chart_->getHRDiagramRect(true, &left, &top, &width, &height);
            dragHRLeftEdge_ = p.x < left + 0.2 * width;
            dragHRRightEdge_ = p.x > left + 0.8 * width;
            dragHRTopEdge_ = p.y < top + 0.2 * height;
            dragHRBottomEdge_ = p.y > top + 0.8 * height;
        } else if (controller_ && controller_->hideMenus()) {
            // A tap that closes a menu selects nothing.
            noSelect_ = true;
        } else if (touch->tapCount == 2) {
            // A double tap on the selected object opens its menu and keeps the selection.
            cancelDelayed();
            if (controller_ && !controller_->viewSettingsMode() &&
                chart_->selectedObjectContainsPoint(float(p.x), float(p.y)) &&
                !controller_->onScreenSelectionMenuShowing())
                controller_->showOnScreenSelectionMenu(false);
            singleTap_ = false;
        } else {
            if (controller_ && controller_->onScreenSelectionMenuShowing()) {
                noSelect_ = true;
                controller_->hideOnScreenSelectionMenu(false);
            }
            if (chart_->measureMode()) beginMeasureTap(touch->location);
        }
        oldTouchPoint1_ = initialTouchPoint_;
        lastEventTimeStamp_ = event.timestamp;
    }
}

void ChartView::touchesMoved(const ui::TouchEvent& event)
{
    if (ignoreTouch_) return;
    startZoom(0);
    startZoomJD_ = chart_->mechanics().julianDate();
    const int n = event.count();
    if (n == 0) return;
    const ui::Point first = event.touches[0].location;
    if (n == 1 && !noSelect_ && first == initialTouchPoint_) return;
    if (chart_->measureMode()) fnd::RunLoop::main().cancelPreviousPerformRequests(this, kSelectorMeasure);
    bool pinch = n == 2;
    if (n == 1 && touchCount_ > 1) {
        initialTouchPoint_ = oldTouchPoint1_ = oldTouchPoint2_ = first;
        for (auto& p : oldTouchPoints_) p = first;
    } else if (touchCount_ == 1 && n == 2) {
        startZoom(0);
        oldTouchPoint1_ = oldTouchPoint2_ = {};
        pinch = true;
    }
    touchCount_ = n;
    if (n == 3) {
        if (oldTouchPoint1_.y != 0) {
            const double dy = first.y - oldTouchPoint1_.y;
            if (dy != 0) zoomByPercent(float((std::clamp(dy, -5.0, 5.0) + 100) / 100));
        }
        oldTouchPoint1_ = first;
        hideOnscreenInfoButton();
        return;
    }
    if (n == 1 && chart_->measureMode() && !didZoom_) {
        // In measure mode the finger places the measure target.
        chart_->setMeasureTargetAt(float(first.x * scale_), float(first.y * scale_));
        drawImmediately();
        noSelect_ = true;
        hideOnscreenInfoButton();
        return;
    }
    if (n == 1) {
        std::copy(oldTouchPoints_ + 1, oldTouchPoints_ + 3, oldTouchPoints_);
        oldTouchPoints_[2] = first;
        const ui::Point m = Mean(oldTouchPoints_);
        if (!(chart_->isInOrbitMode() && SameID(&chart_->selectedObjectID(), &chart_->mechanics().homeObjectID())))
            chart_->setSelectedObjectLocked(false);
        // Dragging the sky lets go of the telescope.
        chart_->setTelescopeLocked(false);
        if (oldTouchPoint1_.x != 0 && oldTouchPoint1_.y != 0) {
            if (!haveDragged_ && ui::Distance(m, oldTouchPoint1_) < kDragStart) return;
            haveDragged_ = true;
            if (tapInHRDiagram_) {
                dragHRDiagram(oldTouchPoint1_, m);
            } else if (pointInAltitudeGraph({m.x * scale_, m.y * scale_})) {
                // Along the altitude graph the finger moves the chart's time.
                chart_->shiftGraphTime(float((oldTouchPoint1_.x - m.x) * scale_));
                drawImmediately();
            } else {
                dragSky(oldTouchPoint1_, m, event.timestamp);
            }
        }
        oldTouchPoint1_ = m;
        lastEventTimeStamp_ = event.timestamp;
        hideOnscreenInfoButton();
        return;
    }
    if (!pinch) {
        hideOnscreenInfoButton();
        return;
    }
    if (zoomSign_ != 0) return;
    if (!zoomEnabled_ && !tapInHRDiagram_) {
        hideOnscreenInfoButton();
        return;
    }
    {
        const ui::Point a = event.touches[0].location, b = event.touches[1].location;
        if (oldTouchPoint1_.x != 0 && oldTouchPoint1_.y != 0 && oldTouchPoint2_.x != 0 && oldTouchPoint2_.y != 0 &&
            ui::Distance(a, b) > 0) {
            const double ratio =
                std::clamp(ui::Distance(oldTouchPoint2_, oldTouchPoint1_) / ui::Distance(a, b), 0.9, 1.1);
            if (pointInAltitudeGraph({a.x * scale_, a.y * scale_}) ||
                pointInAltitudeGraph({b.x * scale_, b.y * scale_})) {
                // A pinch on the altitude graph widens or narrows its time span.
                chart_->scaleGraphTimeSpan(float(ratio));
                drawImmediately();
                oldTouchPoint1_ = a;
                oldTouchPoint2_ = b;
                hideOnscreenInfoButton();
                return;
            }
            double fov = std::max(ratio * chart_->mechanics().getDisplayFOV(), kMinFOV);
            const int projection = chart_->mechanics().getDisplayProjection();
            if (projection == 3 || projection == 8) fov = std::min(fov, kMaxFOV);
            chart_->screen().autoZoom = false;
            setFOV(chart_->isInOrbitMode() && fov > kMaxOrbitFOV ? kMaxOrbitFOV : fov);
            setNeedsDisplay();
            didZoom_ = true;
        }
        oldTouchPoint1_ = a;
        oldTouchPoint2_ = b;
        hideOnscreenInfoButton();
    }
}

void ChartView::dragHRDiagram(ui::Point o, ui::Point m)
{
    float left, top, width, height;
    chart_->getHRDiagramRect(true, &left, &top, &width, &height);
    float dx = float((m.x - o.x) * scale_), dy = float((m.y - o.y) * scale_);
    if (dragHRLeftEdge_) {
        if (width - dx < kMinHRDiagramSize) dx = width - kMinHRDiagramSize;
        left += dx;
        width -= dx;
    } else if (dragHRRightEdge_) {
        if (width + dx < kMinHRDiagramSize) dx = kMinHRDiagramSize - width;
        width += dx;
    }
    if (dragHRTopEdge_) {
        if (height - dy < kMinHRDiagramSize) dy = height - kMinHRDiagramSize;
        top += dy;
        height -= dy;
    } else if (dragHRBottomEdge_) {
        if (height + dy < kMinHRDiagramSize) dy = kMinHRDiagramSize - height;
        height += dy;
    }
    if (!dragHRLeftEdge_ && !dragHRRightEdge_ && !dragHRTopEdge_ && !dragHRBottomEdge_) {
        left += dx;
        top += dy;
    }
    // Stored as fractions of the viewport, so that the diagram keeps its place when the view
    // changes size.
    const float vl = chart_->mechanics().getViewportLeft(), vt = chart_->mechanics().getViewportTop();
    const float vw = std::max(1.0f, chart_->mechanics().getViewportWidth()),
                vh = std::max(1.0f, chart_->mechanics().getViewportHeight());
    chart_->setHRDiagramRect(false, (left - vl) / vw, (top - vt) / vh, width / vw, height / vh);
    setNeedsDisplay();
}

bool ChartView::globeTurn(ui::Point o, ui::Point m, double* dLon, double* dLat)
{
    // The globe turns under the finger: half a turn across the view's width or height.
    const ui::Rect b = bounds();
    *dLon = (o.x - m.x) * kPi / std::max(1.0, b.width);
    if (chart_->mechanics().getDisplayCoordSystem() == kCodeHorizon) *dLon = -*dLon;
    if (chart_->mechanics().isFlippedHoriz()) *dLon = -*dLon;
    *dLat = (o.y - m.y) * kPi / std::max(1.0, b.height);
    if (chart_->mechanics().isFlippedVert()) *dLat = -*dLat;

    // Over the body, the surface point under the finger stays under it where that moves less.
    CSkyObject* home = chart_->mechanics().homeObject();
    const int homeType = CSkyObject::getType(home);
    if (homeType < kTypePlanet || homeType > kTypeComet) return true;
    Vector3 r1, r2, h1, h2;
    if (!chart_->mechanics().screenToFundamental(&r1, o.x * scale_, o.y * scale_) ||
        !chart_->mechanics().screenToFundamental(&r2, m.x * scale_, m.y * scale_))
        return true;
    if (!chart_->editableMechanics().rayHitOnPlanet(&r1, home, &h1) ||
        !chart_->editableMechanics().rayHitOnPlanet(&r2, home, &h2))
        return true;
    const int code = chart_->mechanics().getDisplayCoordSystem();
    Vector3 d1, d2;
    chart_->mechanics().convertVector(0, code, &h1, &d1);
    chart_->mechanics().convertVector(0, code, &h2, &d2);
    double lon1, lat1, lon2, lat2, radius;
    CartesianToSpherical(&d1, &lon1, &lat1, &radius);
    CartesianToSpherical(&d2, &lon2, &lat2, &radius);
    const double hitLon = NormalizeAnglePi(lon1 - lon2), hitLat = lat2 - lat1;
    if (std::fabs(hitLon) < std::fabs(*dLon)) *dLon = hitLon;
    if (std::fabs(hitLat) < std::fabs(*dLat)) *dLat = hitLat;
    return true;
}

void ChartView::dragSky(ui::Point o, ui::Point m, double timestamp)
{
    double dLon, dLat;
    if (chart_->isInOrbitMode() && chart_->homePlanetLocked()) {
        globeTurn(o, m, &dLon, &dLat);
    } else {
        double lon1, lat1, lon2, lat2;
        if (!chart_->mechanics().screenToLonLat(&lon1, &lat1, o.x * scale_, o.y * scale_) ||
            !chart_->mechanics().screenToLonLat(&lon2, &lat2, m.x * scale_, m.y * scale_))
            return;
        dLon = lon1 - lon2;
        dLat = lat1 - lat2;
    }
    setCenter(NormalizeAngle2Pi(chart_->mechanics().getDisplayCenterLon() + dLon),
              std::clamp(chart_->mechanics().getDisplayCenterLat() + dLat, -kMaxLat, kMaxLat));
    setNeedsDisplay();
    if (dLon > kPi) dLon -= kTwoPiFull;
    if (dLon < -kPi) dLon += kTwoPiFull;
    const float dt = std::max(0.01f, float(timestamp) - float(lastEventTimeStamp_));
    if (deltaLonPerSec_ != 0 || deltaLatPerSec_ != 0) {
        deltaLonPerSec_ = float(0.1 * dLon / dt + 0.9 * deltaLonPerSec_);
        deltaLatPerSec_ = float(0.1 * dLat / dt + 0.9 * deltaLatPerSec_);
    } else {
        deltaLonPerSec_ = float(dLon / dt);
        deltaLatPerSec_ = float(dLat / dt);
    }
}

void ChartView::touchesEnded(const ui::TouchEvent& event)
{
    const ui::Touch* touch = event.first(ui::TouchPhase::kEnded);
    if (!touch) touch = event.first(ui::TouchPhase::kCancelled);
    if (!touch) return;
    showOnscreenInfoButton();
    if (ignoreTouch_) return;
    const ui::Point r = touch->location;
    touchCount_ = event.count();
    if (chart_->measureMode()) {
        // Taps and drags place the measure target; nothing is selected and nothing coasts.
    } else if (!noSelect_ && singleTap_ && touchCount_ == 1 && ui::Distance(r, initialTouchPoint_) <= kTapTolerance) {
        oldTouchPoint1_ = r;
        fnd::RunLoop::main().performAfter(kSelectDelay, this, kSelectorSelect, [this] {
            // A repeated tap on the same spot cycles to the next object under it.
            int hit;
            const uint64_t selections = chart_->revision().of(ChartRevision::kSelection);
            {
                std::lock_guard<std::mutex> lock(drawLock_);
                hit = chart_->selectObjectAtPoint(false, float(oldTouchPoint1_.x * scale_),
                                                  float(oldTouchPoint1_.y * scale_));
            }
            if (hit) {
                setNeedsDisplay();
                // The chart screen follows every change of the selection (history, menus): a
                // new one it heard from the chart, the same object tapped again it is told of.
                if (controller_) {
                    if (chart_->revision().of(ChartRevision::kSelection) == selections)
                        controller_->updateSelectedObject();
                    playSelectedObjectSound(controller_->delegate());
                }
            }
            oldTouchPoint1_ = {};
            singleTap_ = false;
        });
    } else if (touchCount_ == 1) {
        if (!noMomentum_ && ui::Distance(r, oldTouchPoint1_) > kTapTolerance) startMomentumTimer();
        singleTap_ = false;
        oldTouchPoint1_ = {};
    }
    oldTouchPoint2_ = {};
    if (!momentumTimer_)
        fnd::RunLoop::main().performAfter(kStopZoomDelay, this, kSelectorStopZoom, [this] { stopZoom(); });
}

void ChartView::touchesCancelled(const ui::TouchEvent&)
{
    if (!ignoreTouch_) stopZoom();
}

void ChartView::startMomentumTimer()
{
    if (momentumTimer_) return;
    // One step per display refresh: the frame rate is as fine as a step can be seen.
    momentumTimer_ = fnd::Timer::scheduledTimer(fnd::RunLoop::main().refreshInterval(), true,
                                                [this](fnd::Timer&) { showMomentum(); });
    lastMomentumTime_ = Now();
}

void ChartView::stopMomentumTimer()
{
    if (momentumTimer_) momentumTimer_->invalidate();
    momentumTimer_.reset();
}

void ChartView::showMomentum()
{
    const double now = Now();
    const double dt = now - lastMomentumTime_;
    lastMomentumTime_ = now;
    setCenter(NormalizeAngle2Pi(chart_->mechanics().getDisplayCenterLon() + dt * deltaLonPerSec_),
              std::clamp(chart_->mechanics().getDisplayCenterLat() + dt * deltaLatPerSec_, -kMaxLat, kMaxLat));
    setNeedsDisplay();
    const double decay = std::exp(-kMomentumDecay * dt);
    deltaLonPerSec_ = float(deltaLonPerSec_ * decay);
    deltaLatPerSec_ = float(deltaLatPerSec_ * decay);
    const double floor = 0.01 * chart_->mechanics().getDisplayFOV();
    if (floor > std::fabs(deltaLonPerSec_) && floor > std::fabs(deltaLatPerSec_)) {
        stopMomentumTimer();
        stopZoom();
    }
}

// ---- Animated pans ----

void ChartView::setPanDeltas(double goalLon, double goalLat)
{
    panDeltaLat_ = goalLat - panStartLat_;
    // Near a pole a tiny latitude change would swing the longitude round: keep it.
    const bool poleRule = std::fabs(panDeltaLat_) < kArcsecToRad && std::fabs(goalLat) > 1.5707914786576889;
    panDeltaLon_ = poleRule ? 0 : NormalizeAnglePi(goalLon - panStartLon_);
}

bool ChartView::startPanToSelectedObject(bool animate)
{
    return startPanToSelectedObject_withAnimation(&chart_->mechanics().homeObjectID(), animate);
}

bool ChartView::startPanToSelectedObject_withAnimation(const SkyObjectID* target, bool animate)
{
    const SkyObjectID t = IsEmptyID(target) ? SkyObjectID{} : *target;
    bool resident = true;
    CSkyObject* targetObj = IsEmptyID(&t) || !database_ ? nullptr : database_->getSkyObject(&t, &resident);
    CSkyObject* sel = chart_->selectedObject();
    if (panTimer_) stopPanToSelectedObject(false);
    if (chart_->mechanics().usesDefaultHome() && targetObj && controller_) controller_->transitionOrbitMode(true);

    // A spacecraft is shown only where its trajectory covers the chart's date: no pan outside it.
    if (CSkyObject::getType(sel) == kTypeSpacecraft &&
        !chart_->spacecraftOrbitValidAt(sel, chart_->mechanics().julianDate()))
        return false;

    const bool orbit = chart_->isInOrbitMode();
    const bool targetIsHome = SameID(&t, &chart_->mechanics().homeObjectID());
    if (orbit && chart_->mechanics().getDisplayCoordSystem() == kCodeEarthFixed && !targetIsHome)
        chart_->setDisplayCoordSystem(kCodeEcliptic);
    if (!orbit && chart_->mechanics().getDisplayCoordSystem() == kCodeHorizon && !targetIsHome)
        chart_->setDisplayCoordSystem(kCodeEcliptic);

    panStartLon_ = chart_->mechanics().getDisplayCenterLon();
    panStartLat_ = chart_->mechanics().getDisplayCenterLat();
    chart_->setSelectedObjectLocked(false);
    const SkyObjectID h = chart_->mechanics().homeObjectID();
    panHomeObjectID_ = {};

    const int code = chart_->mechanics().getDisplayCoordSystem();
    double goalLon, goalLat;
    if (!sel || !chart_->getObjectCoordinates(sel, code, &goalLon, &goalLat)) return false;

    CSkyObject* targetPlanet = SolarSystemBody(targetObj);
    CSkyObject* homePlanet = SolarSystemBody(chart_->mechanics().homeObject());
    CSkyObject* earth = database_ ? database_->findPlanetByNumber(kEarthNumber) : nullptr;
    panStartHomeLon_ = chart_->mechanics().homeOffsetLon();
    panStartHomeLat_ = chart_->mechanics().homeOffsetLat();
    panStartHomeDst_ = chart_->mechanics().homeOffsetDistance();
    panDeltaHomeLon_ = panDeltaHomeLat_ = panDeltaHomeDst_ = 0;
    // A surface feature: where it lies on its body, seen in the display system.
    CPlanetFeature* feature = CSkyObject::getType(sel) == kTypeFeature ? static_cast<CPlanetFeature*>(sel) : nullptr;
    CPlanet* featureBody = feature && database_ ? database_->getPlanetOfFeature(feature) : nullptr;
    double featLon = 0, featLat = 0;
    if (feature && featureBody) FeatureLonLat(*chart_, feature, featureBody, code, &featLon, &featLat);
    const bool featureOnTarget = feature && featureBody && targetPlanet && AsPlanet(targetPlanet) &&
                                 featureBody->getNumber() == AsPlanet(targetPlanet)->getNumber();
    // Over a feature the viewpoint moves above it and looks straight down on it.
    auto flyOverFeature = [&] {
        panDeltaHomeLon_ = NormalizeAnglePi(featLon - panStartHomeLon_);
        panDeltaHomeLat_ = featLat - panStartHomeLat_;
        panDeltaHomeDst_ = 0;
        goalLon = NormalizeAngle2Pi(featLon + kPi);
        goalLat = -featLat;
    };

    auto takeHomeStart = [this] {
        panStartHomeLon_ = chart_->mechanics().homeOffsetLon();
        panStartHomeLat_ = chart_->mechanics().homeOffsetLat();
        panStartHomeDst_ = chart_->mechanics().homeOffsetDistance();
    };
    if (IsEmptyID(&t) && orbit) {
        // Flying home: down to the Earth's surface.
        SkyObjectID earthID;
        MakeEarthSkyObjectID(&earthID);
        chart_->setSelectedObject(&earthID);
        sel = chart_->selectedObject();
        if (sel) chart_->getObjectCoordinates(sel, code, &goalLon, &goalLat);
        chart_->editableMechanics().setHomeObject(&earthID);
        takeHomeStart();
        panDeltaHomeDst_ = chart_->objectRadiusAU(earth) - panStartHomeDst_;
        if (controller_) controller_->updateOrbitModePositionInfo();
    } else if (SameID(&t, &h) || (IsEmptyID(&t) && IsEmptyID(&h))) {
        if (featureOnTarget) {
            takeHomeStart();
            flyOverFeature();
        } else if (!SameID(&chart_->selectedObjectID(), &h)) {
            chart_->setHomePlanetLocked(false);
            panHomeObjectID_ = h;
        }
        if (controller_) controller_->updateOrbitModePositionInfo();
    } else if (!IsEmptyID(&t)) {
        // Travelling into orbit around another object.
        if (targetObj) chart_->getObjectCoordinates(targetObj, code, &goalLon, &goalLat);
        chart_->editableMechanics().setHomeObject(&t);
        takeHomeStart();
        SkyObjectID sunID;
        MakeSunSkyObjectID(&sunID);
        if (SameID(&t, &sunID)) {
            panDeltaHomeLat_ = kHalfPi - panStartHomeLat_;
            panDeltaHomeDst_ = 100 - panStartHomeDst_;
            goalLat = -kHalfPi;
            if (chart_->mechanics().usesDefaultHome()) {
                chart_->setSelectedObject(&sunID);
                chart_->setSelectedObjectLocked(true);
            }
        } else {
            if (featureOnTarget) flyOverFeature();
            const double r = targetPlanet ? chart_->objectRadiusAU(targetPlanet) : 25;
            panDeltaHomeDst_ = (r == 0 || !std::isfinite(r)) ? 0.001 - panStartHomeDst_ : 4 * r - panStartHomeDst_;
            if (chart_->mechanics().usesDefaultHome() && earth) {
                chart_->getObjectPositionAndDistance(earth, &panStartLon_, &panStartLat_);
                const double earthRadius = chart_->objectRadiusAU(earth);
                panStartHomeDst_ -= 2 * earthRadius;
                panDeltaHomeDst_ += 2 * earthRadius;
            }
        }
        if (controller_) controller_->updateOrbitModePositionInfo();
    }

    // Timing: a second per field crossed, one to three seconds, the field widening on long pans;
    // travels take six seconds (three between a planet and its moons).
    const double sep = AngularSeparationLonLat(goalLon, goalLat, panStartLon_, panStartLat_);
    const double fov = chart_->mechanics().getDisplayFOV();
    panStartFOV_ = fov;
    panLength_ = std::max(sep / fov, 1.0);
    panDeltaFOV_ = 0;
    if (panLength_ > 3) {
        panLength_ = 3;
        panDeltaFOV_ = sep - fov;
    }
    if (!SameID(&t, &h) && !(IsEmptyID(&t) && IsEmptyID(&h))) {
        panLength_ = 6;
        CPlanet* target = targetPlanet ? AsPlanet(targetPlanet) : nullptr;
        CPlanet* home = homePlanet ? AsPlanet(homePlanet) : nullptr;
        if (target && home) {
            const int type = CSkyObject::getType(targetPlanet);
            const bool moonOfHome = type == kTypeMoon && (target->getPrimary() == home->getNumber() ||
                                                          target->getPrimary() == home->getPrimary());
            const bool primaryOfHome = type == kTypePlanet && target->getNumber() == home->getPrimary();
            if (moonOfHome || primaryOfHome) panLength_ = 3;
        }
        panDeltaFOV_ = kHalfPi - fov;
    }
    setPanDeltas(goalLon, goalLat);

    if (!animate) {
        panLength_ = 0;
        stopPanToSelectedObject(true);
        return false;
    }
    startZoom(0);
    panStart_ = Now();
    panTimer_ = fnd::Timer::scheduledTimer(kPanInterval, true, [this](fnd::Timer&) { panStep(); });
    if (!panTimer_) stopPanToSelectedObject(true);
    return panTimer_ != nullptr;
}

double ChartView::panEase(double* u) const
{
    const double tau = std::min(Now() - panStart_, panLength_);
    *u = panLength_ > 0 ? kPi * tau / panLength_ : kPi;
    return tau;
}

void ChartView::panStep()
{
    double u;
    const double tau = panEase(&u);
    const double e = (1 + std::sin(u - kPi / 2)) / 2;
    // The centre is set as seen from the pan's home object; the chart's own home comes back.
    const SkyObjectID kept = chart_->mechanics().homeObjectID();
    chart_->editableMechanics().setHomeObjectID(IsEmptyID(&panHomeObjectID_) ? nullptr : &panHomeObjectID_);
    setCenter(NormalizeAngle2Pi(panStartLon_ + panDeltaLon_ * e), panStartLat_ + panDeltaLat_ * e);
    chart_->editableMechanics().setHomeObjectID(IsEmptyID(&kept) ? nullptr : &kept);
    setFOV(panStartFOV_ + panDeltaFOV_ * std::sin(u));
    if (chart_->isInOrbitMode() && (panDeltaHomeLon_ != 0 || panDeltaHomeLat_ != 0 || panDeltaHomeDst_ != 0)) {
        // The distance changes slowly at both ends and fast in the middle.
        const double c = (1 + std::cbrt(std::cos(u + kPi))) / 2;
        const double k = panDeltaHomeDst_ != 0 ? c : e;
        chart_->editableMechanics().setHomeOffset(panStartHomeLon_ + k * panDeltaHomeLon_,
                                                  panStartHomeLat_ + k * panDeltaHomeLat_,
                                                  panStartHomeDst_ + c * panDeltaHomeDst_);
    }
    setNeedsDisplay();
    if (tau >= panLength_) stopPanToSelectedObject(true);
}

void ChartView::clearPanFields()
{
    panStart_ = panLength_ = panStartLon_ = panStartLat_ = panDeltaLon_ = panDeltaLat_ = 0;
    panStartFOV_ = panDeltaFOV_ = panGoalFOV_ = 0;
    panStartHomeLon_ = panStartHomeLat_ = panStartHomeDst_ = 0;
    panDeltaHomeLon_ = panDeltaHomeLat_ = panDeltaHomeDst_ = 0;
}

void ChartView::stopPanToSelectedObject(bool finished)
{
    if (panTimer_) panTimer_->invalidate();
    panTimer_.reset();
    if (finished) {
        // The goal centre and field, then the selection locked: every later frame centres it.
        setCenter(NormalizeAngle2Pi(panStartLon_ + panDeltaLon_), panStartLat_ + panDeltaLat_);
        setFOV(panStartFOV_);
        chart_->setSelectedObjectLocked(true);
    }
    if (!chart_->mechanics().usesDefaultHome()) {
        const bool moved = panDeltaHomeLon_ != 0 || panDeltaHomeLat_ != 0 || panDeltaHomeDst_ != 0;
        chart_->editableMechanics().setHomeOffset(panStartHomeLon_ + panDeltaHomeLon_,
                                                  panStartHomeLat_ + panDeltaHomeLat_,
                                                  panStartHomeDst_ + panDeltaHomeDst_);
        CSkyObject* home = chart_->mechanics().homeObject();
        if (moved && CSkyObject::getType(home) == kTypePlanet && AsPlanet(home) &&
            AsPlanet(home)->getNumber() == kEarthNumber) {
            // Back down on the Earth: the viewpoint returns to its surface and orbit mode ends.
            chart_->editableMechanics().computeSolarSystemObject(home);
            if (chart_->mechanics().homeOffsetDistance() < 2 * chart_->objectRadiusAU(home)) {
                chart_->editableMechanics().setHomeObjectID(nullptr);
                if (controller_) controller_->transitionOrbitMode(false);
            }
        }
    }
    clearPanFields();
    stopZoom();
    if (controller_) controller_->updateBottomButtonsForOrbitMode();
}

bool ChartView::startPanToTelescope() { return startPanToTelescopeWithGoalFOV(chart_->mechanics().getDisplayFOV()); }

bool ChartView::startPanToTelescopeWithGoalFOV(double goalFOV)
{
    if (panTimer_) stopPanToSelectedObject(false);
    panStartLon_ = chart_->mechanics().getDisplayCenterLon();
    panStartLat_ = chart_->mechanics().getDisplayCenterLat();
    chart_->setSelectedObjectLocked(false);
    panHomeObjectID_ = {};
    double ra = chart_->telescopeState().ra, dec = chart_->telescopeState().dec;
    if (chart_->telescopeState().device) chart_->telescopeState().device->getLastRaDec(&ra, &dec);
    double goalLon, goalLat;
    chart_->mechanics().convertLonLat(0, chart_->mechanics().getDisplayCoordSystem(), &goalLon, &goalLat, ra, dec);
    const double fov = chart_->mechanics().getDisplayFOV();
    panStartFOV_ = fov;
    panDeltaFOV_ = 0;
    const double sep = AngularSeparationLonLat(goalLon, goalLat, panStartLon_, panStartLat_);
    bool keepGoal = true;
    if (chart_->mechanics().angleToScreenDistance(sep) < 2) {
        panLength_ = 0.1;
    } else {
        panLength_ = 3;
        if (sep / fov > 3) {
            panDeltaFOV_ = sep - fov;
            keepGoal = false;
        }
    }
    if (keepGoal) {
        panGoalFOV_ = goalFOV > 0 ? goalFOV : 0;
        panDeltaFOV_ = goalFOV > 0 ? goalFOV - fov : 0;
    }
    startZoom(0);
    setPanDeltas(goalLon, goalLat);
    panStart_ = Now();
    panTimer_ = fnd::Timer::scheduledTimer(kPanInterval, true, [this](fnd::Timer&) { telescopePanStep(); });
    if (!panTimer_) stopPanToTelescope();
    return panTimer_ != nullptr;
}

void ChartView::telescopePanStep()
{
    double u;
    const double tau = panEase(&u);
    const double e = (1 + std::sin(u - kPi / 2)) / 2;
    setCenter(NormalizeAngle2Pi(panStartLon_ + panDeltaLon_ * e), panStartLat_ + panDeltaLat_ * e);
    // With a goal field the field goes straight there; otherwise it widens and comes back.
    setFOV(panStartFOV_ + panDeltaFOV_ * (panGoalFOV_ > 0 ? std::sin(u / 2) : std::sin(u)));
    setNeedsDisplay();
    if (tau >= panLength_) stopPanToTelescope();
}

void ChartView::stopPanToTelescope()
{
    if (panTimer_) panTimer_->invalidate();
    panTimer_.reset();
    // Without a telescope the pan still ends where it was heading.
    if (chart_->centerOnTelescope() == 0)
        setCenter(NormalizeAngle2Pi(panStartLon_ + panDeltaLon_), panStartLat_ + panDeltaLat_);
    chart_->setTelescopeLocked(true);
    clearPanFields();
    stopZoom();
}

}  // namespace app
