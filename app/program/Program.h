// The program as one object: the composition root that start-up and the tests that walk the
// program both use. Built into a main window, it makes the chart widget, the chart screen and the
// menu bar, launches the application delegate into them and joins every part to it: the screen
// directory's openers, the kit's chart hooks, the device services, the telescope session with its
// panel, the phone dock's mode and the camera strip, voice control and the window's life cycle.
// Its destructor takes all of it apart again, in the order the parts need (the delegate goes
// while the chart widget's GL context still exists, so the window must outlive the program), and
// leaves the screen directory's openers as it found them.
//
// A test may hand other device services (scripted sensors, a recorded camera, a fixed network
// name); the wiring is always this one.
#pragma once

#include "LaunchOptions.h"
#include "ScopeControlViewController.h"
#include "ScreenDirectory.h"
#include "Utility.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

class QApplication;

namespace fnd {
class UserDefaults;
}

namespace ui {
class GLWidget;
class MainWindow;
}  // namespace ui

namespace app {

class CameraSession;
class CameraSource;
class ChartCameraStrip;
class ChartModel;
class ChartMenuBar;
class ChartScopeControls;
class ChartScreen;
class CradloChartMode;
class DeviceLocator;
class MotionManager;
class ScreenNavigator;
class UserProfile;
class ZenitharaAppDelegate;

class Program {
public:
    // The machine's facilities the program uses. An empty member means the machine has none.
    struct DeviceServices {
        std::function<std::unique_ptr<MotionManager>()> motion;
        std::function<std::unique_ptr<CameraSource>()> camera;
        kit::Utility::SSIDQuery networkName;
        // The real ones: Qt Sensors, Qt Multimedia's camera and the Wi-Fi network's name.
        static DeviceServices machine();
    };

    // What the whole application shares before any window: the saved theme (night vision
    // included) on every window, dialog and menu, and dialogs centred on the main window.
    static void prepareApplication(QApplication& application);

    // Builds the program into the window (shown at the options' size) and launches it; null,
    // with the reason, when the chart widget's OpenGL context does not start.
    static std::unique_ptr<Program> assemble(ui::MainWindow& window, const LaunchOptions& options,
                                             DeviceServices services, std::string* error);
    ~Program();
    Program(const Program&) = delete;
    Program& operator=(const Program&) = delete;

    // A command line handed over by a second start: its options apply here and the window comes
    // forward.
    void takeCommandLine(const std::vector<std::string>& arguments);

    ui::MainWindow& window() const { return window_; }
    ui::GLWidget& chart() const { return *chart_; }
    ChartScreen& screen() const { return *screen_; }
    ChartMenuBar& menuBar() const { return *menuBar_; }
    ZenitharaAppDelegate& delegate() const { return *delegate_; }
    ScreenNavigator& navigator() const { return *navigator_; }
    // The chart model the screens are handed (attached to the chart once the delegate launched it).
    ChartModel& model() const { return *model_; }
    ScreenDirectory& directory() const;
    // The telescope's panel, the phone dock's mode and the camera strip (null without a telescope
    // session).
    ChartScopeControls* scopeControls() const { return scopeControls_.get(); }
    CradloChartMode* cradloMode() const { return cradloMode_.get(); }
    ChartCameraStrip* cameraStrip() const { return cameraStrip_.get(); }

    // The hooks that screens call and that this program left unset, "<group>.<hook>" each: the
    // kit's chart hooks, the navigator's and the telescope panel's.
    std::vector<std::string> unsetHooks() const;

private:
    Program(ui::MainWindow& window, const LaunchOptions& options, DeviceServices services);
    bool startChart(std::string* error);
    // One place per group of what the program joins.
    void joinChartHooks();
    void joinScreens();
    void joinDevices();
    void joinTelescope();
    void joinVoice(bool join);
    // The telescope panel's hooks into the chart screen (the panel gets them when it is made).
    ScopeControlViewController::ChartHooks scopePanelHooks() const;
    void joinWindow();

    ui::MainWindow& window_;
    // The process's user profile and settings store, looked up once here and handed to every
    // part that uses them.
    UserProfile& profile_;
    fnd::UserDefaults& defaults_;
    LaunchOptions options_;
    DeviceServices services_;
    ui::GLWidget* chart_ = nullptr;  // the window owns the widgets
    ChartScreen* screen_ = nullptr;
    ChartMenuBar* menuBar_ = nullptr;
    kit::Utility::ChartHooks chartHooks_;
    // The directory's openers as the program found them, put back when it goes.
    std::vector<ScreenDirectory::Entry> directoryBefore_;
    // Made before the screens that are handed it, attached to the launched chart, and gone after
    // the delegate.
    std::unique_ptr<ChartModel> model_;
    // URL commands, quick actions and notifications open the directory's screens over the chart
    // screen; the navigator outlives the delegate that holds it, and the camera the chart screen
    // that borrows it.
    std::unique_ptr<ScreenNavigator> navigator_;
    std::unique_ptr<CameraSource> camera_;
    std::unique_ptr<DeviceLocator> deviceLocator_;
    std::unique_ptr<ZenitharaAppDelegate> delegate_;
    std::unique_ptr<CameraSession> cameraSession_;
    std::unique_ptr<ChartScopeControls> scopeControls_;
    std::unique_ptr<CradloChartMode> cradloMode_;
    std::unique_ptr<ChartCameraStrip> cameraStrip_;
};

}  // namespace app
