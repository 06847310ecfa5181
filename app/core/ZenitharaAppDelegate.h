// The application's start-up: opens the sky catalogues, makes the chart view in the window and
// restores the current settings document, then applies the command line's time, place, field
// and centre. Owns the database and the chart view for the life of the process.
#pragma once

#include "ChartView.h"
#include "ChartViewController.h"
#include "Color.h"
#include "Frame.h"
#include "LaunchOptions.h"
#include "Window.h"

#include <memory>
#include <string>
#include <vector>

class CSkyDatabase;
class CTelescope;

namespace ui {
class GLWidget;
class MainWindow;
}  // namespace ui

namespace app {

class ZenitharaAppDelegate {
public:
    // Registers the default values of the user defaults; the first delegate made is the
    // process's one (instance) until it goes.
    ZenitharaAppDelegate();
    ~ZenitharaAppDelegate();
    ZenitharaAppDelegate(const ZenitharaAppDelegate&) = delete;
    ZenitharaAppDelegate& operator=(const ZenitharaAppDelegate&) = delete;
    static ZenitharaAppDelegate* instance();

    // Life cycle. The window shown again after being minimised or hidden is the return to the
    // foreground; minimised or hidden is the background, which saves the settings document; quit
    // saves it once more. A frame is asked for on becoming active.
    void applicationDidBecomeActive();
    void applicationDidEnterBackground();
    void applicationWillEnterForeground();
    void applicationWillTerminate();
    // Whether the application counts as in the background (the window minimised or hidden).
    bool inBackground() const { return inBackground_; }

    // Opens the catalogues and builds the chart view as the window's root view.
    void launch(ui::Window& window, const LaunchOptions& options);
    // After launching into chart's window: the main window's keys (+ or = zoom in, - zooms out)
    // and the frames the widget asks for go to the chart view, until the delegate goes, which
    // also takes the chart view out of the widget.
    void connectWindow(ui::MainWindow& window, ui::GLWidget& chart);

    // The chart toolbar's order of button tags, read from "ToolbarOrdering2" when the delegate is
    // made (see ToolbarOrdering.h) and written back by saveToolbarIconOrdering.
    const std::vector<int>& toolbarIconTags() const { return toolbarIconTags_; }
    void setToolbarIconTags(std::vector<int> tags) { toolbarIconTags_ = std::move(tags); }
    void loadToolbarIconOrdering();
    void saveToolbarIconOrdering() const;

    CSkyDatabase* skyData() const { return pSkyData_.get(); }
    // The one telescope of the application, made at launch and lent to the chart.
    CTelescope* telescope() const { return pTelCon_.get(); }
    // After a new telescope position: re-centres a chart locked on the telescope, tells the chart
    // screen and asks for a frame, on the next pass of the main run loop.
    void updateChartForNewTelescopePositionAsync();
    // The next pass after launch: the object history is read.
    void handleDelayedStartupTasks();
    ChartView* chartView() const { return chartView_.get(); }
    ChartViewController* chartViewController() const { return controller_.get(); }
    bool initialized() const { return initialized_; }
    // Draws one frame even while the application is not yet active (0.1 s after launch).
    void forceInitialDraw();
    // Number of catalogues that opened.
    int openedCatalogues() const { return opened_; }

    // The opening fade: a black cover over the window that fades out over 0.5 s from 0.1 s
    // after launch and is then removed.
    void setupOpeningFade();
    void fadeFromBlack();
    ui::View* blackView() const { return blackView_.get(); }

    // Themes: 2 standard, 3 night vision, 4 and 5 maker themes, 6 eclipse companion.
    static constexpr int kThemeStandard = 2;
    static constexpr int kThemeNightVision = 3;
    static int appTheme();
    static void setAppTheme(int theme);
    static ui::Color defaultTintColor();
    static ui::Color controlBackgroundColor();
    // Engine language index of a locale identifier ("en" 0 .. "el" 13); 0 for any other.
    static int EngineLanguageForLocale(const std::string& identifier);

    // The current settings document in the Documents folder.
    static std::string currentSettingsPath();
    // The system time zone's standard offset from UT, hours east.
    static double systemStandardTimeZoneHours();

    // Services the settings apply. The ambient sound to loop (a path or file name; empty for
    // none) and its volume: kept until the sound player exists. The screen dimmer: a black cover
    // over the chart whose opacity is 1 - brightness while it is used. The idle timer: whether
    // the desktop's screen saver should be held off.
    void playAmbientSound(const std::string& path, float volume);
    const std::string& ambientSoundPath() const { return ambientSoundPath_; }
    void useScreenDimmer(bool on);
    void setScreenBrightness(float brightness);
    ui::View* screenDimmerView() const { return screenDimmerView_.get(); }
    void setIdleTimerDisabled(bool disabled) { idleTimerDisabled_ = disabled; }
    bool idleTimerDisabled() const { return idleTimerDisabled_; }
    // Time, place, field and centre from the command line onto the chart.
    static void applyOptions(ChartView& view, const LaunchOptions& options);
    // A command line handed over by a second start: its time, place, field and centre (a fixed
    // time stops the clock), then a frame.
    void applyLaunchOptions(const LaunchOptions& options);

private:
    void openCatalogues();

    std::unique_ptr<CSkyDatabase> pSkyData_;
    // Declared before the chart view, which borrows it, so that it outlives the view.
    std::unique_ptr<CTelescope> pTelCon_;
    std::unique_ptr<ChartView> chartView_;
    std::unique_ptr<ChartViewController> controller_;
    std::unique_ptr<ui::View> blackView_;
    std::unique_ptr<ui::View> screenDimmerView_;
    std::string ambientSoundPath_;
    std::vector<int> toolbarIconTags_;
    float screenBrightness_ = 1.0f;
    bool idleTimerDisabled_ = false;
    bool inBackground_ = false;
    bool terminated_ = false;
    ui::MainWindow* mainWindow_ = nullptr;
    ui::GLWidget* chartWidget_ = nullptr;
    bool initialized_ = false;
    int opened_ = 0;
};

// Writes a read-back frame as PNG; false with the reason in *error.
bool WriteFramePNG(const pgl::Frame& frame, const std::string& path, std::string* error);
// Draws one frame and writes it as PNG; false with the reason in *error.
bool WriteSnapshot(ui::Window& window, ChartView& view, const std::string& path, std::string* error);

}  // namespace app
