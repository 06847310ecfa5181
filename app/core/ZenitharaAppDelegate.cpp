/*
 * Registers fallback values for the preferences, opens the sky catalogues, builds the chart view
 * and its controller on them and takes them down again in reverse. The order in launch() matters:
 * database, view, controller, stored settings, present time and a default selection, and last the
 * command line, which thereby wins over what was stored. WriteSnapshot stands apart from the
 * start-up: it draws a frame, reads it back from the window's surface and writes it as PNG.
 */
#include "ZenitharaAppDelegate.h"

#include "AppBridge.h"
#include "CSettings.h"
#include "CSkyChart.h"
#include "CSkyDatabase.h"
#include "Calendars.h"
#include "EngineBridge.h"
#include "EngineStrings.h"
#include "Frame.h"
#include "FrameImage.h"
#include "Paths.h"
#include "RunLoop.h"
#include "UserDefaults.h"
#include "SkyObjects.h"

#include <cstdio>

namespace app {

namespace {
// Radians in one degree, pi / 180. The chart works in radians, the command line in degrees.
constexpr double kDegree = 0.017453292519943295;
}

ZenitharaAppDelegate::ZenitharaAppDelegate()
{
    // Values a read returns while the user has stored nothing under the key.
    fnd::UserDefaults::standard().registerDefaults({
        {"ShowArticleSection", true},
        {"ShowAstroWeatherSection", true},
        {"ShowCalendarSection", true},
        {"ShowDeepSkySection", true},
        {"ShowEventsSection", true},
        {"ShowFeaturedEventSection", true},
        {"ShowLightPollutionSection", true},
        {"ShowPictureOfTheDaySection", true},
        {"ShowSolarSystemSection", true},
        {"ShowSunAndMoonSection", true},
        {"VoiceControlEnabled", false},
        {"ShowPlanetNotiications", false},
        {"ShowSatelliteNotiications", true},
        {"ShowTransientEventsNotifications", true},
        {"AllowMarketingNotifications", true},
        {"DoNotDisturb", true},
        {"PFUserNoBackup", false},
        {"PFUserLostNames", ""},
        {"DontCheckForDataBackup", false},
        {"ShowRedKeyboardOverlay", true},
    });
}

ZenitharaAppDelegate::~ZenitharaAppDelegate()
{
    // The delayed first draw captures this, so it must be cancelled before the members go.
    fnd::RunLoop::main().cancelPreviousPerformRequests(this);
    SetCurrentChartView(nullptr);
    // The controller's destructor calls into the chart view, and the view was given a pointer to
    // the database. Each must therefore go before the thing it uses.
    controller_.reset();
    chartView_.reset();
    pSkyData_.reset();
}

std::string ZenitharaAppDelegate::currentSettingsPath()
{
    return fnd::Paths::join(fnd::Paths::documentsDirectory(), "[CurrentSettings].skyset");
}

// Opens each catalogue independently: one that fails does not stop the others, and is only missing
// from the count.
void ZenitharaAppDelegate::openCatalogues()
{
    char bundle[256];
    GetAppBundleDirectory(bundle, sizeof bundle);
    char data[256];
    SafeStrCopy(data, bundle, sizeof data);
    SafeStrCat(data, "/SkyData", sizeof data);
    pSkyData_ = std::make_unique<CSkyDatabase>(data);

    // A downloaded solar-system catalogue first, the bundle's copy when that fails.
    char path[1024];
    GetCachesDirectory(path, sizeof path);
    SafeStrCat(path, "/SkyData/SolarSystem.skydat", sizeof path);
    CSkyDataFile* solar = pSkyData_->openSolarSystemFile(path, true);
    if (!solar) {
        // By name: the database finds it in its data folder, which may be a relative path.
        solar = pSkyData_->openSolarSystemFile("SolarSystem.skydat", true);
    }
    // Each comparison adds 0 or 1, so opened_ runs from 0 to 7. The solar-system catalogue counts
    // once, whichever copy was opened.
    opened_ = solar ? 1 : 0;
    opened_ += pSkyData_->openStarsFile("Stars.skydat") != nullptr;
    opened_ += pSkyData_->openTychoStarsFile("TychoStars.skydat") != nullptr;
    opened_ += pSkyData_->openGAIAStarsFile("GAIAStars.skydat") != nullptr;
    opened_ += pSkyData_->openDoubleStarsFile("DoubleStars.skydat") != nullptr;
    opened_ += pSkyData_->openDeepSkyDataFile("DeepSky.skydat") != nullptr;
    opened_ += pSkyData_->openConstellationsFile("Constellations.skydat") != nullptr;
}

void ZenitharaAppDelegate::launch(ui::Window& window, const LaunchOptions& options)
{
    // The view is constructed with the database pointer, so the catalogues come first.
    openCatalogues();
    chartView_ = std::make_unique<ChartView>(pSkyData_.get(), &window.surface(), window.scale());
    SetCurrentChartView(chartView_.get());
    // The controller's constructor registers itself with the view, which is how applyOptions finds
    // it below.
    controller_ = std::make_unique<ChartViewController>(chartView_.get());
    CSkyChart* chart = chartView_->chart();

    // The current settings document, when there is one; a missing one reads as all defaults.
    const std::string settings = currentSettingsPath();
    if (CSettings* list = ReadCSettingsFile(settings.c_str())) {
        // The chart is filled from the list, which is then freed here. Because this comes before
        // the time is set, a date in the document does not last.
        chart->readFromCSettings(list, true, true);
        DeleteCSettingsTree(list);
    }
    // The chart shows the present unless told otherwise.
    chart->setJulianDate(CurrentJulianDate());
    // Only when the settings brought no selection does the Sun become the selected object.
    if (!chart->selectedObject()) {
        SkyObjectID sun;
        MakeSunSkyObjectID(&sun);
        chart->setSelectedObject(&sun);
    }
    applyOptions(*chartView_, options);
    // A fixed time from the command line is not the present: the clock stays still.
    controller_->setRealTime(!options.julianDate);
    window.setRootView(chartView_.get());
    controller_->centerCoordsChanged();
    initialized_ = true;
    // Queued under this object, so that the destructor can withdraw it if the delegate goes within
    // the 0.1 s.
    fnd::RunLoop::main().performAfter(0.1, this, "forceInitialDraw", [this] { forceInitialDraw(); });
}

void ZenitharaAppDelegate::forceInitialDraw()
{
    if (chartView_) chartView_->drawImmediately(true);
}

void ZenitharaAppDelegate::applyOptions(ChartView& view, const LaunchOptions& options)
{
    CSkyChart* chart = view.chart();
    if (options.julianDate) chart->setJulianDate(*options.julianDate);
    // One coordinate alone is enough: the other is read from the chart, turned into degrees and
    // back again. Latitude 40 by itself gives 0.698 radians and leaves the longitude as it was.
    // The altitude becomes 0 in either case.
    if (options.latitude || options.longitude) {
        chart->setLocation(options.longitude.value_or(chart->longitude() / kDegree) * kDegree,
                           options.latitude.value_or(chart->latitude() / kDegree) * kDegree,
                           0.0);
    }
    ChartViewController* controller = view.chartViewController();
    // Goes through the controller when the view has one, so that a repaint is asked for as well;
    // otherwise the chart is set directly.
    if (options.fovDegrees) {
        if (controller)
            controller->setDisplayFOV(*options.fovDegrees);
        else
            chart->setFieldOfView(*options.fovDegrees * kDegree);
    }
    // Both coordinates are needed; one alone is ignored.
    if (options.centerRA && options.centerDec) {
        chart->setSelectedObjectLocked(false);
        if (controller)
            controller->setDisplayCenterLon_lat_coordinateSystem(*options.centerRA * kDegree,
                                                                 *options.centerDec * kDegree, 0);
        else
            chart->setDisplayCenterLonLatSystem(0, *options.centerRA * kDegree, *options.centerDec * kDegree);
    }
    // Time and place were set on the chart directly, without the controller's chartChanged(), so
    // the sky is marked as changed here.
    chart->setSkyChanged(true);
}

bool WriteSnapshot(ui::Window& window, ChartView& view, const std::string& path, std::string* error)
{
    view.drawImmediately(true);
    pgl::Surface& surface = window.surface();
    // Reading the pixels back needs this surface's context to be the current one.
    if (!surface.makeCurrent()) {
        if (error) *error = "the drawing surface cannot be made current";
        return false;
    }
    const pgl::Frame frame = pgl::ReadFrame(surface);
    if (frame.empty()) {
        if (error) *error = "the frame cannot be read back";
        return false;
    }
    GImage* image = GImageFromRGBAFrame(frame.width, frame.height, frame.rgba.data());
    FILE* file = image ? std::fopen(path.c_str(), "wb") : nullptr;
    // The file is opened only if the image was made, so a non-null file also vouches for the
    // image.
    const bool ok = file && GImageWritePNG(image, 0, file) != 0;
    // Buffered data may reach the disk only on closing, so a full disk can show up here after a
    // write that seemed to succeed.
    if (file && std::fclose(file) != 0) {
        if (error) *error = "cannot write " + path;
        GImageFree(image);
        return false;
    }
    GImageFree(image);
    // One message covers a failed image, a file that could not be opened and a failed write.
    if (!ok && error) *error = "cannot write " + path;
    return ok;
}

}  // namespace app
