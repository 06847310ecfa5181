/*
 * Ties the chart to the phone dock: it creates and releases the alignment screen, opens and closes
 * the telescope link, picks recommended objects and answers the dock engine's calls about the
 * chart. The alignment screen exists only between install and uninstall, so code that can run at
 * other times tests screen_ first. Installing saves the user's settings and uninstalling puts them
 * back; the telescope marker is saved separately, at its first change. Work put off to the main
 * run loop is tied to this object and cancelled when it is destroyed.
 */
#include "CradloChartMode.h"

#include "AppTheme.h"
#include "ChartView.h"
#include "ChartViewController.h"
#include "CradloMenuViewController.h"
#include "CradloScopeModels.h"
#include "CSkyChart.h"
#include "CSkyDatabase.h"
#include "CSkyObject.h"
#include "CTelescope.h"
#include "EngineStrings.h"
#include "HelpListViewController.h"
#include "KVAlertController.h"
#include "KVNavigationController.h"
#include "KVToolbarButton.h"
#include "MotionManager.h"
#include "RunLoop.h"
#include "Settings.h"
#include "SkyConstants.h"
#include "SkyMath.h"
#include "SkyObjects.h"
#include "UserDefaults.h"
#include "Utility.h"

#include <QCoreApplication>
#include <QEvent>
#include <QLabel>

#include <algorithm>
#include <cmath>
#include <vector>

namespace app {

namespace {

QString Tr(const char* text) { return QCoreApplication::translate("CradloChartMode", text); }

constexpr double kDegree = kDegToRadFull;
// A selected object lower than this is replaced by a recommended one.
constexpr double kLowSelection = 20 * kDegToRadFull;

// Kept for the whole process rather than in the object, so a second CradloChartMode in the same
// run does not repeat the hints.
struct RunFlags {
    bool quickStartShown = false, quickStartPresenting = false, moonWarningShown = false;
};
RunFlags& Flags()
{
    static RunFlags flags;
    return flags;
}

// Keeps the presented alignment screen the size of the chart screen.
class CoverFollower : public QObject {
public:
    // The host owns the filter as its QObject parent. The cover is fetched through a callback at
    // each resize because the alignment screen comes and goes while the filter stays installed.
    CoverFollower(QWidget* host, std::function<QWidget*()> cover) : QObject(host), cover_(std::move(cover))
    {
        host->installEventFilter(this);
    }
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Resize)
            if (QWidget* cover = cover_()) cover->setGeometry(static_cast<QWidget*>(watched)->rect());
        // False lets the host go on to handle its own resize.
        return false;
    }

private:
    std::function<QWidget*()> cover_;
};

}  // namespace

bool CradloChartMode::quickStartShownInRun() { return Flags().quickStartShown; }
bool CradloChartMode::moonWarningShownInRun() { return Flags().moonWarningShown; }
void CradloChartMode::forgetRunFlags() { Flags() = {}; }

CradloChartMode::CradloChartMode(Services services, fnd::UserDefaults& defaults)
    : services_(std::move(services)), defaults_(defaults)
{
    if (services_.session) services_.session->addTelescopeConnectionListener(this);
    if (services_.screenHost)
        hostWatcher_ = new CoverFollower(services_.screenHost, [this] { return static_cast<QWidget*>(screen_.get()); });
}

CradloChartMode::~CradloChartMode()
{
    // Cancelled first, because pending calls may use members that are torn down below.
    fnd::RunLoop::main().cancelPreviousPerformRequests(this);
    if (services_.session) services_.session->removeTelescopeConnectionListener(this);
    delete hostWatcher_.data();
    if (screen_) {
        screen_->shutdown();
        screen_.reset();
    }
    // Comes after the screen is released: a marker update from a screen still running would save
    // the marker again and recolour it.
    restoreTelescopeMarker();
}

// ---- Install, show, hide, uninstall ---------------------------------------------------------

void CradloChartMode::installCradloViewController()
{
    // The controller is required here, unlike the session, screen host, label and scope button,
    // which are tested before use. The callbacks below capture this, which holds because this
    // object owns the screen that keeps them.
    ChartViewController* controller = services_.controller;
    CradloViewController::Host host;
    host.showScreen = [this](bool show, std::function<void()> completion) {
        showCradloViewController(show, std::move(completion));
    };
    host.uninstall = [this] { uninstallCradloViewController(); };
    host.telescopeConnected = [this] { return telescopeOpen(); };
    host.stopTimeFlow = [controller] {
        if (controller) controller->timeFlowStopTimeFlowTimer();
    };
    host.connectScope = [this] { connectScope(); };
    host.readMotion = [this] { readMotion(); };
    host.launchCount = services_.launchCount;
    screen_ =
        std::make_unique<CradloViewController>(controller->pSkyChart()->editableMechanics(), *this, services_.telescope,
                                               services_.camera, defaults_, std::move(host), services_.screenHost);
    // Installed under the chart screen's widgets: hidden until presented.
    // The engine's place of the telescope goes to the dock preset's telescope while it is open.
    if (TelescopeSession* session = services_.session)
        screen_->cradloCameraUtility()->setSyncTelescope(
            [session](double ra, double dec) { session->syncPhoneDock(ra, dec); });
    screen_->hide();
    if (services_.screenHost) screen_->setGeometry(services_.screenHost->rect());
    screen_->startup();
    controller->setCradloViewInstalled(true);
    if (services_.fpsLabel) {
        services_.fpsLabel->clear();
        services_.fpsLabel->show();
    }
    // The user's values are saved before they are overwritten. This must happen once per install:
    // a second pass before the uninstall would save the forced values as if they were the user's.
    if (Settings* settings = controller->settings()) {
        savedPreventAutoLock_ = settings->preventAutoLock;
        savedAllowRotation_ = settings->allowRotation;
        settings->preventAutoLock = true;
        settings->allowRotation = false;
    }
    controller->requestFrame();
    // With no dock model stored, the field-of-view indicators stay as they are.
    if (const std::optional<std::string> model = CradloScopeModelName(defaults_))
        ApplyCradloScopeFovIndicators(*model, services_.telescope);
    if (services_.scopeButton) services_.scopeButton->stopPulsate();
    // The key is in use in spite of its name: when true, the chart zooms automatically from here
    // on, and the uninstall reads the same key to switch that off.
    if (defaults_.boolForKey("Unused_AutoZoom")) controller->pSkyChart()->screen().autoZoom = true;
}

void CradloChartMode::showCradloViewController(bool show, std::function<void()> completion)
{
    if (show) {
        if (!screen_) installCradloViewController();
        if (services_.screenHost) screen_->setGeometry(services_.screenHost->rect());
        screen_->show();
        screen_->raise();
        cameraVisible_ = true;
        // Each showing asks for page 0 outside calibration instead of resuming where the screen
        // was hidden.
        screen_->setCalibrating(false, 0);
    } else {
        // Hiding keeps the screen object and the changed settings; only
        // uninstallCradloViewController gives them up.
        if (screen_) screen_->hide();
        cameraVisible_ = false;
    }
    // The completion follows the presentation or dismissal, never inside the caller (Cancel's
    // completion releases the screen whose button called this).
    if (completion) fnd::RunLoop::main().performAfter(0, this, "showCradloViewController", std::move(completion));
}

void CradloChartMode::uninstallCradloViewController()
{
    ChartViewController* controller = services_.controller;
    // The screen is shut down and released before the marker and settings are restored, so nothing
    // it does while stopping can undo the restoration.
    if (screen_) {
        screen_->shutdown();
        screen_.reset();
    }
    cameraVisible_ = false;
    restoreTelescopeMarker();
    controller->setCradloViewInstalled(false);
    if (Settings* settings = controller->settings()) {
        settings->preventAutoLock = savedPreventAutoLock_;
        settings->allowRotation = savedAllowRotation_;
    }
    if (defaults_.boolForKey("Unused_AutoZoom")) controller->pSkyChart()->screen().autoZoom = false;
    // The user's own indicators replace the dock model's.
    if (Settings* settings = controller->settings()) settings->applyFOVs();
}

// ---- Tracking -------------------------------------------------------------------------------

bool CradloChartMode::telescopeOpen() const { return services_.session && services_.session->scopeOpen(); }

void CradloChartMode::connectScope()
{
    if (services_.session) services_.session->connectScope();
}

bool CradloChartMode::isLumisightModeActive() const
{
    // Needs both the right kind of preset and an open link; without a preset callback the answer
    // is false.
    const EquipmentSettings::Ptr preset = services_.preset ? services_.preset() : nullptr;
    return preset && preset->isLumisightExplorerSettings() && telescopeOpen();
}

std::string CradloChartMode::unavailableReason() const
{
    // The camera is tested before the motion sensors, so when both are lacking the user reads only
    // about the camera. An empty result lets toggleCradloTracking go on.
    if (!services_.camera || !services_.camera->hasCamera())
        return Tr("The phone dock needs a camera, and this computer has none.").toStdString();
    return MotionManager::unavailableReason(services_.motion);
}

void CradloChartMode::toggleCradloTracking()
{
    // An open link is closed at once, without a question. Otherwise the hardware is checked first,
    // and the user then chooses between connecting directly and aligning first.
    if (telescopeOpen()) {
        if (services_.session) services_.session->disconnectScope();
        if (services_.playSound) services_.playSound("ScopeDisconnect.caf", 1.0f);
        return;
    }
    const std::string reason = unavailableReason();
    if (!reason.empty()) {
        kit::Utility::showAlertWithTitle_message(Tr("Lumisight"), QString::fromStdString(reason));
        return;
    }
    kit::KVAlertController* alert = kit::Utility::makeAlertWithTitle_message(
        Tr("Lumisight"), Tr("Is your iPhone still aligned with the telescope?"));
    alert->setObjectName("cradloTrackingAlert");
    kit::Utility::addAlertAction_toAlert_handler(Tr("Still Aligned"), alert, [this] {
        if (services_.controller) services_.controller->timeFlowStopTimeFlowTimer();
        connectScope();
    });
    // The flag is set after showing, since showing creates the screen if there is none. The
    // connection then waits for connectTelescopeIfNeeded.
    kit::Utility::addAlertAction_toAlert_handler(Tr("Needs Alignment"), alert, [this] {
        showCradloViewController(true);
        screen_->setNeedsConnect(true);
    });
    kit::Utility::addCancelAlertAction_toAlert_handler(Tr("Cancel"), alert, nullptr);
    kit::Utility::showAlert(alert);
}

void CradloChartMode::telescopeConnectionOpened()
{
    // The connection the calibration was waiting for has come.
    if (screen_) screen_->setNeedsConnect(false);
}

void CradloChartMode::connectTelescopeIfNeeded()
{
    // The flag is not cleared here but in telescopeConnectionOpened, so until the link opens a
    // further call asks for the connection again.
    if (screen_ && screen_->needsConnect() && !telescopeOpen()) connectScope();
}

void CradloChartMode::showCradloUsageHint()
{
    if (services_.showMessage)
        services_.showMessage(
            Tr("Tap the Lumisight scope icon below to start tracking the scope's location.").toStdString(), 4.0);
}

// ---- Recommended objects --------------------------------------------------------------------

bool CradloChartMode::highlightCradloObjectList(bool force)
{
    // Rebuilds the chart's highlighted list with a label for each object, then may select one of
    // them. The result is true only when this call made a selection, not when the list was merely
    // filled.
    CSkyChart* chart = services_.controller->pSkyChart();
    CSkyDatabase* database = chart->mechanics().database();
    chart->setHighlightedObjects(nullptr, 0);
    std::vector<SkyObjectID> ids(kHighlightCapacity);
    std::fill(ids.begin(), ids.end(), SkyObjectID{});
    const int n = services_.recommendedObjects
                      ? services_.recommendedObjects(ids.data(), kHighlightCapacity)
                      : chart->objectInfo().getLumisightHighlightList(1, ids.data(), kHighlightCapacity);
    // The source's count is not taken as it comes: a negative one gives an empty list, and one
    // above the capacity is cut to the entries there is room for.
    ids.resize(std::clamp(n, 0, kHighlightCapacity));
    for (SkyObjectID& id : ids) {
        // A non-resident object is a copy that the caller must delete, while a resident one stays
        // with the database. Starting from true means nothing is deleted unless the lookup says
        // so.
        bool resident = true;
        CSkyObject* object = database ? database->getSkyObject(&id, &resident) : nullptr;
        if (object) {
            char label[256] = "";
            chart->objectInfo().getObjectLabel(object, label, sizeof label, 1);
            SafeStrCopy(id.name, label, sizeof id.name);
            if (!resident) delete object;
        } else {
            // An id that the database cannot resolve stays in the list, with a name made from the
            // id alone.
            SafeStrCopy(id.name, kit::Utility::nameForObject_style(id, 1).c_str(), sizeof id.name);
        }
    }
    chart->setHighlightedObjects(ids.data(), int(ids.size()));
    chart->changeDocument([](ChartDocument& d) {
        d.showHighlightedObjectCircles = true;
        d.showHighlightedObjectLabels = true;
    });
    chart->setShowHighlightBadges(false);

    if (ids.empty()) return false;
    // With nothing selected, only force leads to a selection. A selected object is replaced if it
    // is the Sun, if force is set, or if it is below the limit: one at 15 degrees gives way, one
    // at 35 degrees stays.
    bool select = force;
    if (CSkyObject* selected = chart->selectedObject())
        select = IsSunObject(selected) || force || chart->editableMechanics().altitude(selected) < kLowSelection;
    if (!select) return false;
    for (const SkyObjectID& id : ids) {
        bool resident = true;
        CSkyObject* object = database ? database->getSkyObject(&id, &resident) : nullptr;
        if (!object) continue;
        // Worked out before the delete below, after which a non-resident object can no longer be
        // read.
        const bool sunOrMoon = IsSunObject(object) || IsMoonObject(object);
        if (!resident) delete object;
        if (sunOrMoon) continue;
        // The first entry that resolves and is neither Sun nor Moon wins, so the order of the list
        // decides.
        chart->setSelectedObject(&id);
        return true;
    }
    // Reached when the list held nothing but the Sun, the Moon or unresolved ids; the earlier
    // selection is left alone.
    return false;
}

// ---- First-use hints ------------------------------------------------------------------------

void CradloChartMode::showLumisightExplorerQuickStart(bool force)
{
    RunFlags& flags = Flags();
    // Without a launch counter the count is 0, which passes as an early launch, so the guide is
    // shown once per run.
    const long long launches = services_.launchCount ? services_.launchCount() : 0;
    const bool moonWellPlaced = services_.controller->pSkyChart()->objectInfo().isMoonWellPlaced();
    // At launch 3 the guide still opens by itself; at launch 4 it needs force. The Moon warning
    // sits in the other branch, so the two never appear in the same call.
    if (force || (launches <= 3 && !flags.quickStartShown)) {
        auto* pages = new help::QuickStartViewsController;
        pages->setWindowTitle(Tr("Quick Start"));
        // Stays set until the run loop's next pass, so the test further down sees it and does not
        // put an announcement over the guide just opened.
        flags.quickStartPresenting = true;
        kit::KVNavigationController::presentModally(
            pages, kit::Utility::topMostController(), "CradloQuickStart", [pages] { pages->window()->close(); },
            QSize(480, 720));
        fnd::RunLoop::main().performAfter(0, this, "quickStartPresented", [] { Flags().quickStartPresenting = false; });
        flags.quickStartShown = true;
    } else if (!flags.moonWarningShown && moonWellPlaced) {
        kit::Utility::showAlertWithMessage(
            Tr("The Moon is bright in the sky tonight. This will affect Lumisight Explorer’s ability to find objects "
               "in the region of sky near the Moon. We recommend selecting objects to view that are not located near "
               "the Moon."));
        flags.moonWarningShown = true;
    }
    if (!flags.quickStartPresenting && services_.checkForAnnouncement) services_.checkForAnnouncement();
    // The button pulsates only while the dock is not installed, to draw attention to it.
    if (services_.scopeButton) {
        if (!screen_)
            services_.scopeButton->pulsate();
        else
            services_.scopeButton->stopPulsate();
    }
}

// ---- Menu -----------------------------------------------------------------------------------

void CradloChartMode::showCradloMenu(QWidget* sender)
{
    auto* menu = new CradloMenuViewController(defaults_, [this] { return screen_ != nullptr; });
    menu->locationEditor = services_.locationEditor;
    menu->continualPlateSolveChangedHandler = [this](bool on) {
        // The dock may be uninstalled while the menu is open, so the screen is looked up at the
        // time of the change. Auto zoom below belongs to the chart and needs no screen.
        if (screen_) screen_->setContinualPlateSolve(on);
    };
    menu->autoZoomChangedHandler = [this](bool on) { services_.controller->pSkyChart()->screen().autoZoom = on; };
    menu->setUnavailableReason(unavailableReason());
    QWidget* parent = sender ? sender->window() : services_.screenHost;
    kit::KVNavigationController::presentModally(
        menu, parent, "CradloMenu", [menu] { menu->doneTouched(); }, QSize(420, 460));
}

// ---- Motion ---------------------------------------------------------------------------------

void CradloChartMode::readMotion()
{
    // Without a screen, a motion source or a reading, the call does nothing and the engine keeps
    // its last orientation.
    if (!screen_ || !services_.motion) return;
    const std::optional<DeviceAttitude> attitude = services_.motion->attitude();
    if (!attitude) return;
    // The matrix is flattened row by row: row 1, column 2 lands in m[5].
    std::array<double, 9> m{};
    for (int row = 0; row < 3; ++row)
        for (int column = 0; column < 3; ++column) m[row * 3 + column] = attitude->m[row][column];
    screen_->processMotionWithRotationMatrix(m, {0, 0, 0});
}

// ---- The dock engine's view of the chart ----------------------------------------------------

double CradloChartMode::sunAltitude() const
{
    // Worked out for the chart's place and time now, not taken from the last frame drawn.
    CSkyChart* chart = services_.controller->pSkyChart();
    SkyObjectID id{};
    MakeSunSkyObjectID(&id);
    bool resident = true;
    CSkyObject* sun =
        chart->mechanics().database() ? chart->mechanics().database()->getSkyObject(&id, &resident) : nullptr;
    // Both paths return radians. The chart's own value is in degrees and is converted, so 30
    // becomes about 0.524.
    if (!sun) return chart->getSunAltitude() * kDegree;
    const double altitude = chart->editableMechanics().altitude(sun);
    if (!resident) delete sun;
    return altitude;
}

void CradloChartMode::setTelescopePosition(double ra, double dec)
{
    services_.controller->pSkyChart()->setTelescopePosition(ra, dec);
    services_.controller->requestFrame();
}

bool CradloChartMode::lockedOnTelescope() const { return services_.controller->pSkyChart()->telescopeLocked(); }

void CradloChartMode::centreOnTelescope(double) { services_.controller->pSkyChart()->centerOnTelescope(); }

bool CradloChartMode::selectHighlightedObject(double, double, double)
{
    // The arguments are ignored; the chart uses the telescope position it already holds, so
    // setTelescopePosition has to come first for a fresh result.
    if (!services_.controller->pSkyChart()->selectHighlightedObjectInTelescopeField()) return false;
    return true;
}

bool CradloChartMode::chartPanning() const
{
    const ChartView* view = services_.controller->chartView();
    // Without a chart view there is no pan to wait for.
    return view && view->panningInProgress();
}

void CradloChartMode::panToTelescope()
{
    if (ChartView* view = services_.controller->chartView()) view->startPanToTelescope();
}

bool CradloChartMode::selectedObject(double* ra, double* dec) const
{
    CSkyChart* chart = services_.controller->pSkyChart();
    CSkyObject* object = chart->selectedObject();
    if (!object) return false;
    Vector3 v;
    // Writes three consecutive values starting at x, so the vector's x, y and z must lie next to
    // each other.
    object->getPosition(&v.x);
    // A position that is not finite has not been worked out yet, so it is computed once and read
    // again. If that does not help, the call fails and leaves ra and dec untouched.
    if (!std::isfinite(v.x) || !std::isfinite(v.y) || !std::isfinite(v.z)) {
        chart->editableMechanics().computeObject(object);
        object->getPosition(&v.x);
    }
    if (!std::isfinite(v.x) || !std::isfinite(v.y) || !std::isfinite(v.z)) return false;
    double radius;
    CartesianToSpherical(&v, ra, dec, &radius);
    return true;
}

void CradloChartMode::setTelescopeMarker(float red, float green, float blue, bool onTarget, bool positionKnown)
{
    CSkyChart* chart = services_.controller->pSkyChart();
    // The dock's own telescope comes before the chart's device. restoreTelescopeMarker chooses in
    // the same way, so that the saved flags normally go back to the telescope they came from.
    CTelescope* telescope = services_.telescope ? services_.telescope : chart->telescopeState().device;
    const float* colour = chart->style().telescopeColor;
    // Only the first call saves, because later ones would find the dock's colour in the style. The
    // colour is copied by value, as the pointer leads into the style that changes below.
    if (!savedMarker_) {
        SavedMarker saved{{colour[0], colour[1], colour[2]}, true, false};
        if (telescope) saved.crosshairs = telescope->drawCrosshairs, saved.extra = telescope->markerExtra;
        savedMarker_ = saved;
    }
    // The style changes only with the colour: every motion reading comes here.
    if (colour[0] != red || colour[1] != green || colour[2] != blue)
        chart->changeStyle([red, green, blue](ChartStyle& style) {
            style.telescopeColor[0] = red;
            style.telescopeColor[1] = green;
            style.telescopeColor[2] = blue;
        });
    // The crosshairs show that the telescope is on target, and the extra mark that its position is
    // known. Both are set on each call, even when the colour is unchanged.
    if (telescope) {
        telescope->drawCrosshairs = onTarget;
        telescope->markerExtra = positionKnown;
    }
    services_.controller->requestFrame();
}

void CradloChartMode::restoreTelescopeMarker()
{
    // Does nothing unless a marker was saved, so the destructor can call it after an uninstall has
    // already done so.
    if (!savedMarker_ || !services_.controller) return;
    const SavedMarker saved = *savedMarker_;
    // Emptied so that the next setTelescopeMarker saves the user's marker afresh, including any
    // change made in between.
    savedMarker_.reset();
    CSkyChart* chart = services_.controller->pSkyChart();
    if (!chart) return;
    chart->changeStyle(
        [&saved](ChartStyle& style) { std::copy(saved.colour, saved.colour + 3, style.telescopeColor); });
    if (CTelescope* telescope = services_.telescope ? services_.telescope : chart->telescopeState().device) {
        telescope->drawCrosshairs = saved.crosshairs;
        telescope->markerExtra = saved.extra;
    }
    services_.controller->requestFrame();
}

void CradloChartMode::setPushToGuidance(bool on)
{
    services_.controller->pSkyChart()->screen().showSelectionPointer = on;
    services_.controller->requestFrame();
}

int CradloChartMode::theme() const { return int(kit::AppTheme::appTheme()); }

void CradloChartMode::centreChanged() { services_.controller->centerCoordsChanged(); }

void CradloChartMode::showStatus(const std::string& text)
{
    if (!services_.fpsLabel) return;
    services_.fpsLabel->setText(QString::fromStdString(text));
    // The label is fitted again for each text, since its length varies.
    services_.fpsLabel->adjustSize();
    services_.fpsLabel->show();
}

void CradloChartMode::stackedImageChanged(std::shared_ptr<const CradloStackedImage> image, bool)
{
    // Rows are read as packed 4-byte pixels, so a width of 720 means 2880 bytes per row and the
    // buffer must have no padding.
    if (!screen_ || !image || image->width <= 0) return;
    // The pixels are shared with the engine; the copy lets it replace them.
    const QImage frame(image->pixels.data(), image->width, image->height, image->width * 4, QImage::Format_ARGB32);
    screen_->showImage(frame.copy());
}

void CradloChartMode::stopCompassOrGyro() { services_.controller->stopCompassOrGyro(); }

void CradloChartMode::showAlert(const std::string& title, const std::string& message)
{
    kit::Utility::showAlertWithTitle_message(QString::fromStdString(title), QString::fromStdString(message));
}

}  // namespace app
