// The phone-dock mode on the chart screen: it installs the alignment screen (which then lives,
// its camera running and solving, until the mode ends), presents and hides it over the chart,
// starts and ends tracking (the dock telescope's connection), highlights the dock's recommended
// objects, runs the dock's first-use hints and opens the dock menu. It is also the dock engine's
// view of the chart: the reticle, the status line, the stacked image for the screen.
//
// The mode has three states: not installed; installed and presented (the screen covers the
// chart); installed and hidden (the camera solves behind the chart, which shows the results).
// Only the screen's Cancel ends it. While installed the device stays awake and the interface
// does not turn; both settings return to what they were when it ends.
//
// The chart screen and the telescope layer sit beside this one, so what it needs of them arrives
// in Services; everything runs on the main thread.
#pragma once

#include "CradloCameraUtility.h"
#include "CradloViewController.h"
#include "SkyObjectID.h"
#include "TelescopeConnectionListener.h"
#include "TelescopeSession.h"

#include <QPointer>

#include <functional>
#include <memory>
#include <optional>
#include <string>

class QLabel;
class QObject;

namespace fnd {
class UserDefaults;
}

namespace kit {
class KVToolbarButton;
}

namespace app {

class CameraSource;
class ChartViewController;
class MotionManager;

class CradloChartMode : public CradloChartLink, public TelescopeConnectionListener {
public:
    struct Services {
        ChartViewController* controller = nullptr;
        // The chart screen: the alignment screen covers it while presented.
        QWidget* screenHost = nullptr;
        // The telescope session (connect, disconnect, open) and the selected preset; the session
        // may be null (no telescope layer).
        TelescopeSession* session = nullptr;
        TelescopeSession::PresetProvider preset;
        CTelescope* telescope = nullptr;
        // The machine's camera and motion sensors; null when it has none.
        CameraSource* camera = nullptr;
        MotionManager* motion = nullptr;
        // The chart's status label (the dock's status line) and the toolbar's dock button.
        QLabel* fpsLabel = nullptr;
        kit::KVToolbarButton* scopeButton = nullptr;
        std::function<void(const std::string& name, float volume)> playSound;
        std::function<void(const std::string& text, double seconds)> showMessage;
        std::function<long long()> launchCount;
        std::function<void()> checkForAnnouncement;
        // The dock's recommended objects visible now (default: the chart's list, category 1).
        std::function<int(SkyObjectID* ids, int capacity)> recommendedObjects;
        // The dock menu's Location page: the editor of the chart's place.
        std::function<QWidget*()> locationEditor;
    };
    static constexpr int kHighlightCapacity = 1000;

    // The dock's preferences are the store's.
    CradloChartMode(Services services, fnd::UserDefaults& defaults);
    ~CradloChartMode() override;
    CradloChartMode(const CradloChartMode&) = delete;
    CradloChartMode& operator=(const CradloChartMode&) = delete;

    // The installed alignment screen; null while the mode is not installed.
    CradloViewController* cradloViewController() const { return screen_.get(); }
    bool cradloCameraVisible() const { return cameraVisible_; }
    bool cradloPreventAutoLock() const { return savedPreventAutoLock_; }
    bool cradloAllowRotation() const { return savedAllowRotation_; }

    void installCradloViewController();
    // Presents (installing first when needed) at page 0, not calibrating; or hides. The completion
    // runs on the next pass of the main run loop.
    void showCradloViewController(bool show, std::function<void()> completion = {});
    void uninstallCradloViewController();
    // Telescope open: disconnect it with the disconnect sound. Otherwise asks whether the phone
    // is still aligned: "Still Aligned" connects, "Needs Alignment" presents the screen and
    // connects once it is calibrated.
    void toggleCradloTracking();
    void showCradloMenu(QWidget* sender);
    void showCradloUsageHint();
    // Highlights the recommended objects and may select the first of them that is neither the
    // Sun nor the Moon; true when the selection changed.
    bool highlightCradloObjectList(bool force);
    void highlightCradloObjectListIfNecessary() {}
    void showLumisightExplorerQuickStart(bool force = false);
    // The selected preset is a phone-dock preset and the telescope is open.
    bool isLumisightModeActive() const;
    // Why the dock cannot work on this machine (no camera, no motion sensors); empty when it can.
    std::string unavailableReason() const;
    // One device-motion reading handed to the dock engine.
    void readMotion();

    // Flags of the run, for tests: whether the quick start and the Moon warning were shown.
    static bool quickStartShownInRun();
    static bool moonWarningShownInRun();
    static void forgetRunFlags();

    // ---- The dock engine's view of the chart ----
    bool cameraViewVisible() const override { return cameraVisible_; }
    double sunAltitude() const override;
    bool chartPanning() const override;
    void setTelescopePosition(double ra, double dec) override;
    void panToTelescope() override;
    bool lockedOnTelescope() const override;
    void centreOnTelescope(double displayRotation) override;
    bool selectHighlightedObject(double ra, double dec, double radius) override;
    bool selectedObject(double* ra, double* dec) const override;
    // The reticle's colour becomes the chart's telescope colour; on target the dock's reticle has
    // its crosshair ticks (else its circles are dashed), and a known position adds the corner
    // brackets. What the chart and the telescope drew before returns when the mode ends.
    void setTelescopeMarker(float red, float green, float blue, bool onTarget, bool positionKnown) override;
    // Push-to guidance is the chart's locate guide: the arrow toward the selected object.
    void setPushToGuidance(bool on) override;
    int theme() const override;
    void centreChanged() override;
    void showStatus(const std::string& text) override;
    void stackedImageChanged(std::shared_ptr<const CradloStackedImage> image, bool first) override;
    void connectTelescopeIfNeeded() override;
    void stopCompassOrGyro() override;
    void showAlert(const std::string& title, const std::string& message) override;

    // ---- The telescope's connection ----
    void telescopeConnectionOpened() override;

private:
    bool telescopeOpen() const;
    void connectScope();
    void restoreTelescopeMarker();

    Services services_;
    fnd::UserDefaults& defaults_;
    std::unique_ptr<CradloViewController> screen_;
    bool cameraVisible_ = false;
    bool savedPreventAutoLock_ = false, savedAllowRotation_ = true;
    // The chart's telescope colour and the telescope's marker flags before the dock's marker.
    struct SavedMarker {
        float colour[3];
        bool crosshairs, extra;
    };
    std::optional<SavedMarker> savedMarker_;
    QPointer<QObject> hostWatcher_;
};

}  // namespace app
