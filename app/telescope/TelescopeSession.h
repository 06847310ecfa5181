// The telescope session: joins the one telescope of the application to the selected preset and to
// the chart. It connects on a thread of its own from a snapshot of the preset and of the chart's
// time and site taken on the main thread, prepares the mount, polls its position at the preset's
// readout rate, moves the chart's reticle, carries out go to, align (sync) and stop, and tells
// the user of failures through alerts with fixed texts.
//
// Threads: every blocking exchange with the mount runs on one serial link queue, so the
// telescope is used by one thread at a time. Connecting and polling are queued there and deliver
// their outcome on the main run loop; a poll therefore never holds the main thread for a link
// time-out. Go to, align (sync) and stop are queued there the same way, with their arguments
// taken on the main thread: the main thread never waits for the mount, and a command's result
// reaches the main run loop, where the user is told of a failure and the caller's completion
// runs. Everything else (listeners, the poll timer, the preset, the chart) belongs to the main
// thread.
#pragma once

#include "EquipmentSettings.h"
#include "TelescopeConnectionListener.h"

#include <AuxMountDriver.h>
#include <TelescopeController.h>

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <type_traits>
#include <vector>

class CSkyChart;
class CSkyObject;
class QObject;
class CTelescope;
struct SkyObjectID;
struct Vector3;

namespace fnd {
class DispatchQueue;
class Timer;
}  // namespace fnd

namespace app {

class SynScanHandOff;
class UserProfile;
class ZenitharaAppDelegate;

// An alert as the session asks for it; the presenter shows it (the interface kit's alert in the
// application, a recorder in tests).
struct SessionAlert {
    enum class Style { Default, Cancel, Destructive };
    struct Action {
        std::string title;
        Style style = Style::Default;
        std::function<void()> handler;
    };
    std::string title;
    std::string message;
    std::vector<Action> actions;
};

class TelescopeSession {
public:
    using PresetProvider = std::function<EquipmentSettings::Ptr()>;
    using AlertPresenter = std::function<void(const SessionAlert&)>;
    using SoundPlayer = std::function<void(const std::string& name, float volume)>;

    // Telescope, chart and the user's profile (whose observing status follows the telescope) are
    // borrowed and must outlive the session; the provider answers the selected preset (none when
    // there is none).
    TelescopeSession(CTelescope& telescope, CSkyChart& chart, UserProfile& profile, PresetProvider selectedPreset);
    ~TelescopeSession();
    TelescopeSession(const TelescopeSession&) = delete;
    TelescopeSession& operator=(const TelescopeSession&) = delete;

    // The application's session, made after launch on the delegate's telescope and chart with the
    // selected preset of the user's equipment presets, and handed to the delegate, which owns it
    // from then on (ZenitharaAppDelegate::telescopeSession) and offers it every URL of the
    // application's schemes for the mount maker's app's answer.
    static TelescopeSession& installInApplication(ZenitharaAppDelegate& delegate);
    // The user's profile the session was made with.
    UserProfile& profile() const { return profile_; }
    // The hand-off with the mount maker's app (SynScanLink presets).
    SynScanHandOff& synScanHandOff() { return *handOff_; }

    // Seams: alerts (default: the interface kit's alert), interface sounds (default: none), and
    // what follows a new telescope position once the chart holds it (default: nothing; the
    // application's session tells the chart screen, which redraws).
    void setAlertPresenter(AlertPresenter presenter) { alerts_ = std::move(presenter); }
    void setSoundPlayer(SoundPlayer player) { sounds_ = std::move(player); }
    void setChartChangedHandler(std::function<void()> handler) { chartChanged_ = std::move(handler); }
    // Runs on the main run loop after every poll of an open telescope has been delivered, whatever
    // it read (the control panel refreshes there).
    void setPollDeliveredHandler(std::function<void()> handler) { pollDelivered_ = std::move(handler); }
    // What the Wi-Fi AUX step after a poll asks of the control panel and the chart screen: the
    // panel's alignment state, saving the mount's alignment file, the activity indicator, the
    // panel's restart of the camera alignment after a calibration (its status, a new alignment
    // required, the alignment panel shown after 0.75 s, the slew pads) and stopping the chart's
    // compass or gyroscope mode. Unset hooks do nothing.
    struct AuxPanelHooks {
        std::function<int()> alignState;
        std::function<void()> saveAlignmentFile;
        std::function<void(bool)> showActivity;
        std::function<void()> restartAlignment;
        std::function<void()> stopCompassOrGyro;
    };
    void setAuxPanelHooks(AuxPanelHooks hooks) { auxPanel_ = std::move(hooks); }
    // The clock (milliseconds) of the reconnection retries and of the re-sent motion, and the
    // retries' sleep; for tests.
    void setRetryClock(std::function<double()> nowMs, std::function<void(double ms)> sleepMs);

    // --- Connecting and disconnecting -----------------------------------------------------------
    void connectScope();
    // Starts a connection with connection data (Base64 text from the mount maker's app), or none.
    void startConnectingScope(const std::optional<std::string>& connectionData);
    // Ends an attempt that failed before the connect thread ran (the hand-off's -212 and -213).
    void finishConnectingScopeWithError(int code);
    void disconnectScope() { disconnectScopeForBackgroundModeOnly(false); }
    void disconnectScopeForBackgroundModeOnly(bool backgroundOnly);
    void reconnectScopeAfterBackgrounding();
    bool connectingScope() const { return connectingScope_; }
    bool reconnectScope() const { return reconnectScope_; }
    bool scopeOpen() const;
    int telError() const { return telError_; }

    static std::string getErrorMessageForConnectionError(int code, const char* deviceMessage,
                                                         const EquipmentSettings* preset);
    void showNoLocationServicesWarning();

    void addTelescopeConnectionListener(TelescopeConnectionListener* listener);
    void removeTelescopeConnectionListener(TelescopeConnectionListener* listener);

    // --- Polling --------------------------------------------------------------------------------
    void startScopeUpdateThreadOrTimer() { startScopeUpdateTimer(); }
    void stopScopeUpdateThreadOrTimer() { stopScopeUpdateTimer(); }
    void startScopeUpdateTimer();
    void stopScopeUpdateTimer();
    bool pollTimerRunning() const { return scopeUpdateTimer_ != nullptr; }
    double pollInterval() const;
    // One poll: queues a position read and returns; the outcome arrives on the main run loop.
    void updateScope();
    // The same poll for the smart telescope, whose failed reads are not counted.
    void updateCorvantaHalcyon();
    // A queued read whose outcome has not yet reached the main thread.
    bool pollPending() const { return pollInFlight_; }
    int consecutiveReadFailures() const { return readFailures_; }
    void updateChartForNewTelescopePositionAsync();

    // --- Go to, align, stop ---------------------------------------------------------------------
    // Each returns at once; the command runs on the link queue and its completion (when given)
    // runs on the main run loop with the command's code once the user has been told of a failure.
    using Completion = std::function<void(int code)>;
    // A go to of the chart's selected object; the Sun asks first.
    void slewScope(Completion done = {});
    void slewScopeWithoutWarning(Completion done = {});
    // Right ascension and declination in the chart's equatorial frame of date, radians.
    void slewToRA_dec(double ra, double dec, Completion done = {});
    void cancelScopeSlew();
    // The phone dock's position from its camera and motion sensors (J2000, radians; infinite:
    // unknown): a sync queued on the link while the dock preset's telescope is open, nothing
    // otherwise. No completion and no alert: the dock sends one with every motion update.
    void syncPhoneDock(double ra, double dec);
    // A sync on the chart's selected object, and the question that asks for it first.
    void alignScope(Completion done = {});
    void alignScopeWithConfirm();
    // Go tos and syncs queued whose completion has not yet run.
    int commandsPending() const { return commandsPending_; }
    // The chart's selected object computed for the chart's time: J2000 right ascension and
    // declination (radians); false, with both infinite, when nothing is selected.
    bool selectedObjectJ2000(double* ra, double* dec);

    // Waits until the link queue has done what was queued before (tests and shutdown).
    void waitForLink();

    // --- For the telescope screens ---------------------------------------------------------------
    // Queues one telescope command on the link queue (after a poll in progress) and returns at
    // once; done, when given, runs on the main run loop with the command's result unless the
    // context object (the screen that asked) has gone by then. Screens never call the telescope
    // beside the poll, and the main thread never waits for their commands.
    void perform(std::function<int(CTelescope&)> command, QObject* context = nullptr,
                 std::function<void(int)> done = {});
    // Queues a read on the link queue; done gets its value on the main run loop as perform's does.
    template <typename Read, typename Done>
    void query(Read read, QObject* context, Done done)
    {
        auto value = std::make_shared<std::invoke_result_t<Read&, CTelescope&>>();
        perform(
            [read = std::move(read), value](CTelescope& t) mutable {
                *value = read(t);
                return 0;
            },
            context, [value, done = std::move(done)](int) mutable { done(std::move(*value)); });
    }
    // The Wi-Fi AUX mount's user settings and configuration, read on the link queue; done as
    // perform's.
    struct AuxConfiguration {
        sUserSettingsTg settings{};
        sTelescopeConfigTg config{};
    };
    void readAuxConfiguration(QObject* context, std::function<void(const AuxConfiguration&)> done);
    // Screen commands queued whose result has not yet reached the main run loop.
    int screenCommandsPending() const { return screenCommandsPending_; }
    // The session's alert presenter and interface sounds, so that the screens' alerts and sounds
    // go where the session's go.
    void presentAlert(SessionAlert a) { alert(std::move(a)); }
    // Shows the alert as the interface kit's alert (an "OK" action when it has none).
    static void showKitAlert(SessionAlert a);
    void playSound(const char* name) { play(name); }
    CTelescope& telescope() const { return telescope_; }
    CSkyChart& chart() const { return chart_; }
    // The slews' side of the telescope: aims, go tos and the object the last one reached.
    const TelescopeController& controller() const { return controller_; }

private:
    struct ConnectRequest;
    struct ConnectOutcome;
    ConnectRequest snapshot(const EquipmentSettings& preset) const;
    void connectWork(const ConnectRequest& request, ConnectOutcome& outcome);
    void initializeScopeConnection(const ConnectRequest& request, ConnectOutcome& outcome);
    void finishConnectingScope(const ConnectOutcome& outcome);
    void poll(bool countFailures);
    // The mount's protocol and held direction motion at a read (none for the smart telescope's
    // poll, which sends no motion again).
    struct Motion {
        int32_t protocol = 0;
        int directions = 0;
    };
    void pollDelivered(int result, double ra, double dec, const Motion& motion);
    void resendMotion(const Motion& motion);
    // The Wi-Fi AUX focuser after a poll: read on the link queue, stored in the preset on the main
    // thread (its position, and its limits around a calibration).
    struct FocuserReading {
        bool present = false, calibrating = false, calibrationEnded = false, positionRead = false;
        int32_t position = -1, minimum = 0, maximum = 0;
    };
    FocuserReading readCorvantaFocuser();
    void updateCorvantaFocuser(const FocuserReading& reading);
    // The camera alignment engine's outcome after a poll, read on the link queue while a camera
    // alignment type is chosen, and what the session does with it on the main thread.
    struct AlignmentReading {
        bool present = false;
        int cameraState = 0, state = 0, resultCode = 0;
        bool autoguider = false;  // calibration finished: the mount reports the camera autoguider
        int32_t centerX = 0, centerY = 0;  // calibration finished: the new calibration centre
    };
    AlignmentReading readCorvantaAlignment();
    void updateCorvantaAuxScope(const AlignmentReading& reading, bool slewing);
    void updateCorvantaAlignment(const AlignmentReading& reading);
    void restartAfterLumisightCalibration();
    void showConnectionFailure();
    // Runs the command on the link queue; finish gets its code and the device's error text on the
    // main run loop.
    void queueCommand(std::function<int(CTelescope&)> command,
                      std::function<void(int code, const std::string& deviceMessage)> finish);
    // A go to of a J2000 direction (none: it fails at once); the object (when given) becomes the
    // telescope's target.
    void goTo(const Vector3* aim, const SkyObjectID* object, Completion done);
    void commandResult(int code, bool align, const std::string& deviceMessage);
    // The "Command Failure" text of a failed go to (or alignment) whose code has no text of its own
    // and whose device gave none: the error number and, for link failures and refusals, the cause.
    static std::string commandFailureText(int code, bool align);
    // The object recomputed for the chart's time: J2000 right ascension and declination.
    void selectedObjectPosition(CSkyObject* object, double* ra, double* dec);
    // Closes the telescope on the link queue; scopeOpen() answers false from now on.
    void closeOnLink();
    void post(std::function<void()> work);
    void alert(SessionAlert a);
    void play(const char* name);
    template <typename F>
    void notifyListeners(F call);

    CTelescope& telescope_;
    CSkyChart& chart_;
    UserProfile& profile_;
    TelescopeController controller_;
    PresetProvider selectedPreset_;
    AlertPresenter alerts_;
    SoundPlayer sounds_;
    std::function<void()> chartChanged_;
    std::function<void()> pollDelivered_;
    AuxPanelHooks auxPanel_;
    std::function<double()> retryNowMs_;
    std::function<void(double)> retrySleepMs_;

    std::unique_ptr<SynScanHandOff> handOff_;
    std::shared_ptr<fnd::DispatchQueue> link_;
    // Cleared when the session goes: work it queued on the main loop then does nothing.
    std::shared_ptr<std::atomic<bool>> alive_;
    std::atomic<int> telError_{0};
    std::atomic<bool> connectingScope_{false};
    std::atomic<bool> reconnectScope_{false};
    std::string telComLog_;
    std::vector<TelescopeConnectionListener*> listeners_;

    std::shared_ptr<fnd::Timer> scopeUpdateTimer_;
    bool pollInFlight_ = false;
    int readFailures_ = 0;
    double lastMotionResendMs_ = 0;
    bool focuserWasCalibrating_ = false;  // link queue only
    bool backgroundDisconnected_ = false;

    int commandsPending_ = 0;
    int screenCommandsPending_ = 0;
    int closesQueued_ = 0;
};

}  // namespace app
