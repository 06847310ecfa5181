/*
 * Opens the telescope connection, polls the mount's position onto the chart, sends go-to, align
 * and stop commands, and tells the user when one fails. Mount traffic runs on the serial link
 * queue; results return to the main thread through post, which drops them once the session is
 * gone. Chart and preset values are read on the main thread and copied into the link blocks. A
 * connection passes through startConnectingScope, connectWork and finishConnectingScope, and
 * success starts the polling. Three counted read failures in a row disconnect and offer to connect
 * again.
 */
#include "TelescopeSession.h"

#include "EquipmentPresets.h"
#include "SkyConstants.h"
#include "SynScanHandOff.h"

#include <AuxFocuser.h>
#include <AuxMountConfig.h>
#include <AuxMountDriver.h>
#include <Calendars.h>
#include <CSkyChart.h>
#include <CSkyObject.h>
#include <CTelescope.h>
#include <LumisightEngine.h>
#include <Lx200Driver.h>
#include <NetworkDiscovery.h>
#include <SkyObjects.h>
#include <SocketUtilities.h>
#include <TelescopeResults.h>
#include <WiFiModule.h>

#include <ChartView.h>
#include <ChartViewController.h>
#include <DispatchQueue.h>
#include <KVAlertController.h>
#include <RunLoop.h>
#include <Timer.h>
#include <TimeZone.h>
#include <URL.h>
#include <UserProfile.h>
#include <Utility.h>
#include <ZenitharaAppDelegate.h>

#include <QByteArray>
#include <QCoreApplication>
#include <QPointer>

#include <arpa/inet.h>
#include <pthread.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>

namespace app {

namespace {

constexpr const char* kAppNameTelescopeSession = "Zenithara 7";
// Counts consecutive failures; one good read sets the counter back to zero.
constexpr int kFailuresBeforeDisconnect = 3;
// Bounds the tries after a return from the background: another one starts only while the time used
// plus one pause is below the window. If every open failed at once, tries would begin at 0, 1000
// and so on up to 14000 ms, fifteen in all, because 14000 + 1000 is no longer below 15000.
constexpr double kReconnectWindowMs = 15000;
constexpr double kReconnectPauseMs = 1000;
constexpr double kDefaultPollSeconds = 0.25;
constexpr double kMotionResendMs = 1000;
constexpr int32_t kServoCatProtocol = 62;

QString TrTelescopeSession(const char* text) { return QCoreApplication::translate("TelescopeSession", text); }
std::string TextTelescopeSession(const char* text) { return TrTelescopeSession(text).toStdString(); }

// Selects the mounts that are switched to high precision while the connection is prepared:
// protocols 1 to 14, both ends included, and kZwoAm.
bool IsLx200Protocol(int32_t p) { return (p >= 1 && p <= 14) || p == EquipmentSettings::kZwoAm; }

}  // namespace

// What the connect thread needs, copied on the main thread before it starts.
struct TelescopeSession::ConnectRequest {
    // timeZoneDays is a fraction of a day with daylight saving already added. Further down, the
    // park angles are in degrees and the time-out is in seconds.
    double longitude = 0, latitude = 0, timeZoneDays = 0, julianDate = 0;
    bool daylightSaving = false;
    std::string timeZoneName;
    int32_t protocol = 0, mountType = 0, raTicks = 0, decTicks = 0, autoDetect = 1, port = 0, readoutRate = 0,
            motionRate = 0;
    bool queryTicks = false, accessPoint = false, sendTimeAndLocation = false, parked = false;
    double timeoutSecs = 3, parkAzm = 0, parkAlt = 0;
    std::string deviceName, deviceUUID, url, address, wirloName;
    // Filled only for a SynScanLink preset that came with data; hasConnectionData decides whether
    // open gets a pointer to these bytes or null.
    std::vector<char> connectionData;
    bool hasConnectionData = false;
};

// What the connect thread found, handed back to the main thread with the attempt's end.
struct TelescopeSession::ConnectOutcome {
    int result = 0;
    // These counts mean something only when ticksRead is true. Both are then nonzero and are
    // written to the preset.
    int32_t raTicks = 0, decTicks = 0;
    bool ticksRead = false, unparked = false;
    // The Astro-Physics start-up sheet ends the attempt instead of the connect thread.
    bool finishedBySheet = false;
    // Copied on the link queue when the attempt ends, so the main thread need not read the
    // driver's own message while a later command may be changing it.
    std::string deviceMessage;
};

TelescopeSession::TelescopeSession(CTelescope& telescope, CSkyChart& chart, UserProfile& profile,
                                   PresetProvider selectedPreset)
    : telescope_(telescope),
      chart_(chart),
      profile_(profile),
      selectedPreset_(std::move(selectedPreset)),
      retryNowMs_([] { return GetTimeMs(); }),
      retrySleepMs_([](double ms) { SleepMs(ms); }),
      handOff_(std::make_unique<SynScanHandOff>(*this)),
      link_(fnd::DispatchQueue::serial("telescope link")),
      alive_(std::make_shared<std::atomic<bool>>(true))
{
    // The controller and the chart get the same telescope object, so the position drawn and the
    // commands sent refer to one device.
    controller_.setTelescope(&telescope_);
    chart_.setTelescope(&telescope_);
}

// The order matters. Stopping the timer ends new polls, clearing the flag makes queued main-thread
// work drop out, and the wait lets the link queue run dry before the members go, because its
// blocks use this session through a plain pointer.
TelescopeSession::~TelescopeSession()
{
    stopScopeUpdateTimer();
    *alive_ = false;
    // Some link blocks, such as the one in closeOnLink, do not test the flag and still run here,
    // so the members they use must exist until this returns.
    waitForLink();
}

TelescopeSession& TelescopeSession::installInApplication(ZenitharaAppDelegate& delegate)
{
    // The user's presets are loaded with the other records when the cloud data are read.
    EquipmentSettings::registerRecordClass();
    ZenitharaAppDelegate::TelescopeSessionPtr session(
        new TelescopeSession(*delegate.telescope(), *delegate.chartView()->chart(), delegate.profile(),
                             [&profile = delegate.profile()] { return presets::SelectedScopeSettings(profile); }),
        [](TelescopeSession* s) { delete s; });
    // Taken while the pointer still owns the session; further down the pointer is moved into the
    // delegate and can no longer be dereferenced here.
    TelescopeSession& installed = *session;
    // A new telescope position moves the chart screen's centre coordinates and redraws it.
    installed.setChartChangedHandler([&delegate] {
        if (ChartViewController* controller = delegate.chartViewController()) {
            controller->centerCoordsChanged();
            controller->requestFrame();
        }
    });
    // The telescope's sounds are interface sounds of the application.
    installed.setSoundPlayer(
        [&delegate](const std::string& name, float volume) { delegate.playInterfaceSound_volume(name, volume); });
    delegate.setTelescopeSession(std::move(session), [&installed](const std::string& url) {
        return installed.synScanHandOff().handleSynScanAppConnectionReturn(url);
    });
    return installed;
}

// Replaces the clock and the pause of the reconnect loop, so that its window can pass without real
// waiting. The same clock also times the repeated motion commands in resendMotion.
void TelescopeSession::setRetryClock(std::function<double()> nowMs, std::function<void(double)> sleepMs)
{
    retryNowMs_ = std::move(nowMs);
    retrySleepMs_ = std::move(sleepMs);
}

// Waits by running an empty block synchronously: the queue is serial, so the block's turn comes
// only after everything queued before it has finished.
void TelescopeSession::waitForLink()
{
    link_->sync([] {});
}

// Queues the close behind the link work already waiting. The counter rises at once on the main
// thread, so scopeOpen answers false from this call on, although the driver may still be
// connected. It falls again on the main thread after the close; with two closes queued the session
// counts as closed until both are done.
void TelescopeSession::closeOnLink()
{
    ++closesQueued_;
    link_->async([this] {
        telescope_.close();
        post([this] { --closesQueued_; });
    });
}

// Runs a screen's command on the link queue and hands its code back on the main thread. The
// command itself is sent even if the screen that asked has gone by then; only the answer is
// dropped.
void TelescopeSession::perform(std::function<int(CTelescope&)> command, QObject* context, std::function<void(int)> done)
{
    ++screenCommandsPending_;
    // A null QPointer could mean either that no context was given or that the context has been
    // destroyed. hasAsker, noted now, tells the two apart: without a context the answer is
    // delivered, with a destroyed one it is not.
    link_->async([this, command = std::move(command), asker = QPointer<QObject>(context), hasAsker = context != nullptr,
                  done = std::move(done)] {
        const int result = command(telescope_);
        post([this, result, asker, hasAsker, done] {
            // Lowered before the callback, so a callback that looks at the counter no longer finds
            // its own command in it.
            --screenCommandsPending_;
            if (done && (!hasAsker || asker)) done(result);
        });
    });
}

// Both reads happen in one link block, so no other mount command comes between them, and the
// screen gets the result as one value.
void TelescopeSession::readAuxConfiguration(QObject* context, std::function<void(const AuxConfiguration&)> done)
{
    query(
        [](CTelescope& t) {
            AuxConfiguration r;
            AuxReadUserSettings(r.settings);
            AuxGetTelescopeConfig(&t, &r.config);
            return r;
        },
        context, std::move(done));
}

// Runs work on the main queue if the session still exists by then. The block holds its own share
// of the flag, which therefore outlives the session and can be tested after the destructor; work,
// which usually uses the session, is called only after that test.
void TelescopeSession::post(std::function<void()> work)
{
    fnd::DispatchQueue::main().async([alive = alive_, work = std::move(work)] {
        if (*alive) work();
    });
}

// A handler that has been set takes the place of the kit's alert completely, and then also has to
// deal with an empty action list itself.
void TelescopeSession::alert(SessionAlert a)
{
    if (alerts_) {
        alerts_(a);
        return;
    }
    showKitAlert(std::move(a));
}

void TelescopeSession::showKitAlert(SessionAlert a)
{
    auto* shown =
        kit::Utility::makeAlertWithTitle_message(QString::fromStdString(a.title), QString::fromStdString(a.message));
    // An alert given without actions gets a single OK, which is why many callers in this class
    // pass an empty list.
    if (a.actions.empty()) a.actions.push_back({TextTelescopeSession("OK"), SessionAlert::Style::Cancel, nullptr});
    for (auto& action : a.actions) {
        const QString title = QString::fromStdString(action.title);
        switch (action.style) {
        case SessionAlert::Style::Cancel:
            kit::Utility::addCancelAlertAction_toAlert_handler(title, shown, action.handler);
            break;
        case SessionAlert::Style::Destructive:
            kit::Utility::addDestructiveAlertAction_toAlert_handler(title, shown, action.handler);
            break;
        case SessionAlert::Style::Default: kit::Utility::addAlertAction_toAlert_handler(title, shown, action.handler);
        }
    }
    kit::Utility::showAlert(shown);
}

void TelescopeSession::play(const char* name)
{
    if (sounds_) sounds_(name, 1.0f);
}

template <typename F>
void TelescopeSession::notifyListeners(F call)
{
    // A listener may add or remove listeners while it is told: the walk goes over a copy.
    const std::vector<TelescopeConnectionListener*> listeners = listeners_;
    for (TelescopeConnectionListener* listener : listeners) call(*listener);
}

// Null and already registered listeners are ignored, so a listener that is added twice is told
// once and needs one removal.
void TelescopeSession::addTelescopeConnectionListener(TelescopeConnectionListener* listener)
{
    if (!listener) return;
    if (std::find(listeners_.begin(), listeners_.end(), listener) == listeners_.end()) listeners_.push_back(listener);
}

void TelescopeSession::removeTelescopeConnectionListener(TelescopeConnectionListener* listener)
{
    std::erase(listeners_, listener);
}

// The driver's flag alone is not enough: it changes on the link queue, possibly well after a
// disconnect was asked for. The count of queued closes covers that gap.
bool TelescopeSession::scopeOpen() const { return telescope_.connected && closesQueued_ == 0; }

// --- Connecting --------------------------------------------------------------------------------

TelescopeSession::ConnectRequest TelescopeSession::snapshot(const EquipmentSettings& preset) const
{
    ConnectRequest r;
    r.longitude = chart_.mechanics().longitude();
    r.latitude = chart_.mechanics().latitude();
    r.daylightSaving = chart_.mechanics().dstInEffect();
    // Zones are in days, so one hour of daylight saving is 1/24. A zone of one hour with daylight
    // saving in effect gives 1/24 + 1/24, about 0.0833.
    r.timeZoneDays = chart_.mechanics().timeZone() + (r.daylightSaving ? 1.0 / 24 : 0.0);
    r.julianDate = chart_.mechanics().julianDate();
    r.protocol = preset.deviceProtocolType();
    if (r.protocol == EquipmentSettings::kHalcyon) r.timeZoneName = fnd::TimeZone::local().identifier();
    r.mountType = preset.scopeMountType();
    r.queryTicks = preset.scopeQueryEncoderTicks();
    r.raTicks = preset.scopeRAEncoderTicksPerRev();
    r.decTicks = preset.scopeDecEncoderTicksPerRev();
    r.deviceName = preset.deviceNameAlpacaINDI();
    r.deviceUUID = preset.deviceUUIDAlpacaINDI();
    r.autoDetect = preset.deviceAutoDetectType();
    r.url = preset.deviceCommURL();
    r.address = preset.deviceCommIPAddress();
    r.port = preset.deviceCommPortNum();
    r.wirloName = preset.scopeWirloName();
    r.accessPoint = preset.scopeVexoUseAccessPoint();
    r.readoutRate = preset.scopeReadoutRate();
    r.timeoutSecs = preset.scopeTimeoutSecs();
    r.sendTimeAndLocation = preset.scopeSendTimeAndLocation();
    r.motionRate = preset.scopeMotionRate();
    r.parked = preset.scopeParked();
    r.parkAzm = preset.scopeParkAzm();
    r.parkAlt = preset.scopeParkAlt();
    return r;
}

void TelescopeSession::connectScope() { startConnectingScope(std::nullopt); }

// Starts an attempt from the main thread and returns before the link is opened; the outcome
// reaches the listeners later. Connection data are used only for a SynScanLink preset and ignored
// for others. A missing preset or undecodable data end the attempt here, before the opening call,
// so listeners can hear of a failure without having heard of an opening.
void TelescopeSession::startConnectingScope(const std::optional<std::string>& connectionData)
{
    EquipmentSettings::Ptr preset = selectedPreset_ ? selectedPreset_() : nullptr;
    if (!preset) {
        // Nothing to connect to: the attempt fails as a link that is not configured.
        finishConnectingScopeWithError(ScopeLinkNotConfigured);
        return;
    }
    // Copied before the link block is queued, because the chart and the preset belong to the main
    // thread and may change while the connection is being made.
    ConnectRequest request = snapshot(*preset);
    if (connectionData && request.protocol == EquipmentSettings::kSynScanLink) {
        // The data comes from another application: only strict Base64 is taken.
        const auto decoded = QByteArray::fromBase64Encoding(QByteArray::fromStdString(*connectionData),
                                                            QByteArray::AbortOnBase64DecodingErrors);
        if (!decoded) {
            finishConnectingScopeWithError(-213);
            return;
        }
        request.connectionData.assign(decoded.decoded.begin(), decoded.decoded.end());
        request.hasConnectionData = true;
    }
    // Set before the listeners are told and cleared when the attempt ends. While it is set, polls
    // do not read the mount.
    connectingScope_ = true;
    notifyListeners([](TelescopeConnectionListener& l) { l.telescopeConnectionOpening(); });
    // The attempt takes its place on the serial queue, so a close queued earlier is finished
    // before the new open begins.
    link_->async([this, alive = alive_, request = std::move(request)] {
        if (!*alive) return;
        pthread_setname_np(pthread_self(), "startConnecting");
        auto outcome = std::make_shared<ConnectOutcome>();
        connectWork(request, *outcome);
        post([this, outcome] { finishConnectingScope(*outcome); });
    });
}

// Runs on the link queue: sets up the telescope object from the request, opens it, and prepares
// the mount. It works from the copied request alone and leaves the code in telError_, where
// finishConnectingScope picks it up. Site and date come first, since later steps such as the park
// position need them.
void TelescopeSession::connectWork(const ConnectRequest& r, ConnectOutcome& outcome)
{
    CTelescope& t = telescope_;
    t.setSite(r.longitude, r.latitude, r.timeZoneDays);
    t.setJulianDate(r.julianDate);
    if (r.protocol == EquipmentSettings::kHalcyon) t.timeZoneName = r.timeZoneName;
    t.scopeId = static_cast<uint16_t>(r.protocol);
    t.protocolId = r.protocol;
    t.mountType = static_cast<uint16_t>(r.mountType);
    // Zero stands for not known yet. When the counts are to be queried, a nonzero value after the
    // open therefore comes from the connection, and initializeScopeConnection accepts the counts
    // only if both are nonzero.
    t.setRaEncoderTicksPerRev(r.queryTicks ? 0 : r.raTicks);
    t.setDecEncoderTicksPerRev(r.queryTicks ? 0 : r.decTicks);

    switch (r.protocol) {
    case EquipmentSettings::kCorvantaAux: {
        in_addr address{};
        // In access point mode the module's address is learned from its beacon. If no beacon is
        // heard or a name does not resolve, the address stays zero.
        if (r.accessPoint) {
            char beacon[32] = {};
            if (ProbeWiFiModuleBeacon(beacon, sizeof beacon, &t)) ResolveHostIPv4(beacon, &address, 1);
        } else {
            // The module's own network address (a setting; tests point it at loopback).
            ResolveHostIPv4(GetWiFiModuleSettings().directAddress.c_str(), &address, 1);
        }
        t.setAddress(address, GetWiFiModuleSettings().auxPort);
        t.keepOpen = true;
        break;
    }
    case EquipmentSettings::kHalcyon:
    case EquipmentSettings::kSynScanLink: break;
    case EquipmentSettings::kAlpaca:
    case EquipmentSettings::kIndi:
        t.deviceName = r.deviceName;
        t.uniqueId = r.deviceUUID;
        t.autoDetectType = r.autoDetect;
        // Type 2 uses the full URL. Otherwise an address that was entered is used with its port,
        // and an empty one leaves the telescope's host as it was.
        if (r.autoDetect == 2)
            t.setURL(r.url.c_str());
        else if (!r.address.empty())
            t.setHost(r.address, static_cast<uint16_t>(r.port));
        t.keepOpen = false;
        break;
    case EquipmentSettings::kLumisight: t.keepOpen = false; break;
    default: {
        in_addr address{};
        // The entered address is resolved first and serves as the fallback: discovery below
        // replaces it only when a device was found and its address resolved too.
        if (!r.address.empty()) ResolveHostIPv4(r.address.c_str(), &address, 1);
        if (r.autoDetect == 0) {
            char found[32] = {};
            in_addr discovered{};
            if (DiscoverWirloAddress(r.wirloName.c_str(), found, sizeof found) &&
                ResolveHostIPv4(found, &discovered, 1) > 0)
                address = discovered;
        }
        // The two casts keep the low 16 bits of the port. A port of 40000 becomes -25536 in the
        // signed step and 40000 again in the unsigned one.
        t.setAddress(address, static_cast<uint16_t>(static_cast<int16_t>(r.port)));
        t.keepOpen = false;
    }
    }
    t.readoutRate = static_cast<uint16_t>(r.readoutRate);
    t.timeoutMs = static_cast<uint32_t>(r.timeoutSecs * 1000);

    // The pointer refers to the request, which the link block owns until this function has
    // returned.
    const void* data = r.hasConnectionData ? r.connectionData.data() : nullptr;
    const double start = retryNowMs_();
    for (;;) {
        telError_ = t.open(telComLog_.c_str(), data);
        // An ordinary connect gets a single try. Only a reconnection after the background goes
        // round the loop, since the network may need some seconds to come back.
        if (telError_ == ScopeSuccess || !reconnectScope_) break;
        // The coming pause is counted in advance, so the loop gives up now instead of sleeping
        // past the window. The time a single open takes is not cut short.
        if (retryNowMs_() - start + kReconnectPauseMs >= kReconnectWindowMs) break;
        retrySleepMs_(kReconnectPauseMs);
    }
    if (telError_ == ScopeSuccess) {
        bool initialize = true;
        // The extra steps for this mount run only if its version check answers 0; with another
        // answer the general preparation follows directly.
        if (r.protocol == EquipmentSettings::kAstroPhysics && AstroPhysicsCheckVersion(t) == 0) {
            if (AstroPhysicsCheckInitialized(t) == ScopeBadReply) {
                // The mount waits to be started: the start-up sheet ends the attempt.
                post([this] {
                    SessionAlert sheet{TextTelescopeSession("Initialize Telescope"),
                                       TextTelescopeSession("Unpark Telescope after initializing"),
                                       {}};
                    // This choice does not go through finishConnectingScope, so it has to clear
                    // connectingScope_ itself.
                    sheet.actions.push_back({TextTelescopeSession("Disconnect"), SessionAlert::Style::Cancel, [this] {
                                                 connectingScope_ = false;
                                                 disconnectScope();
                                                 play("ScopeDisconnect.caf");
                                             }});
                    const std::pair<const char*, int> starts[] = {
                        {"From Current Position", 0}, {"From Position 3", 3}, {"From Position 4", 4}};
                    for (auto [title, position] : starts)
                        sheet.actions.push_back(
                            {TextTelescopeSession(title), SessionAlert::Style::Default, [this, position = position] {
                                 // The tap arrives on the main thread, so the start goes back to
                                 // the link queue and its code returns through post.
                                 // finishConnectingScope then ends the attempt in the usual way,
                                 // with polling on success and an alert on failure.
                                 link_->async([this, position] {
                                     telError_ = AstroPhysicsInitialize(telescope_, position);
                                     post([this] {
                                         finishConnectingScope(
                                             ConnectOutcome{telError_, 0, 0, false, false, false, {}});
                                     });
                                 });
                             }});
                    alert(std::move(sheet));
                });
                // Makes finishConnectingScope return at once for this outcome. connectingScope_
                // stays set, so polls leave the mount alone until the user has chosen a button of
                // the sheet.
                outcome.finishedBySheet = true;
                return;
            }
            // A failure here skips the general preparation, so that its steps do not overwrite the
            // error.
            telError_ = AstroPhysicsStopAndTrack(t);
            initialize = telError_ == ScopeSuccess;
        }
        // A reconnection after the background skips this: time, tracking and slew rate are not
        // sent again.
        if (initialize && !reconnectScope_) initializeScopeConnection(r, outcome);
    }
    // A parked mount is told where it points, by a sync on the stored park position. The angles go
    // from degrees to radians, so an azimuth of 180 becomes pi, and then to J2000. The result of
    // the sync becomes the result of the attempt.
    if (r.parked && telError_ == ScopeSuccess) {
        double ra = 0, dec = 0;
        t.horizonToJ2000(r.parkAzm * kPiFull / 180, r.parkAlt * kPiFull / 180, &ra, &dec);
        telError_ = t.syncRaDec(ra, dec);
        outcome.unparked = true;
    }
    outcome.result = telError_;
    outcome.deviceMessage = t.lastErrorMessage;
}

// Sends the mount its settings after a first open. Each step overwrites telError_, so the position
// read at the end decides the outcome: a mount that refuses the slew rate but reports its position
// still counts as connected.
void TelescopeSession::initializeScopeConnection(const ConnectRequest& r, ConnectOutcome& outcome)
{
    CTelescope& t = telescope_;
    if (r.sendTimeAndLocation || r.protocol == EquipmentSettings::kTemma2 || r.protocol == EquipmentSettings::kSiTech)
        telError_ = t.sendTimeAndLocation(r.daylightSaving, r.julianDate, r.timeZoneDays, r.longitude, r.latitude);
    if (IsLx200Protocol(r.protocol)) telError_ = Lx200SetHighPrecision(t, true);
    if (r.protocol == 4) telError_ = t.setTracking(true);
    // Both counts must be known. With one of them still zero the preset keeps the numbers it has.
    if (r.queryTicks && t.raEncoderTicksPerRev() != 0 && t.decEncoderTicksPerRev() != 0) {
        outcome.ticksRead = true;
        outcome.raTicks = t.raEncoderTicksPerRev();
        outcome.decTicks = t.decEncoderTicksPerRev();
    }
    telError_ = t.setSlewRate(static_cast<int16_t>(r.motionRate));
    double ra = 0, dec = 0;
    // The coordinates are not used here; the read shows that the mount answers position requests,
    // which is what the polling depends on.
    telError_ = t.getRaDec(&ra, &dec);
}

// Ends an attempt on the main thread, whichever way it was started. Success starts the polling
// before listeners hear of the opening; failure queues a close, tells the listeners and then shows
// the alert.
void TelescopeSession::finishConnectingScope(const ConnectOutcome& outcome)
{
    if (outcome.finishedBySheet) return;
    connectingScope_ = false;
    // Cleared on success and failure alike, so that the next connect the user asks for makes one
    // try and does the full preparation.
    reconnectScope_ = false;
    EquipmentSettings::Ptr preset = selectedPreset_ ? selectedPreset_() : nullptr;
    if (preset) {
        if (outcome.ticksRead) {
            preset->setScopeRAEncoderTicksPerRev(outcome.raTicks);
            preset->setScopeDecEncoderTicksPerRev(outcome.decTicks);
        }
        if (outcome.unparked) preset->setScopeParked(false);
    }
    // The code comes from telError_ and not from the outcome, so whoever calls this must have set
    // telError_ first.
    const int code = telError_;
    if (code == ScopeSuccess) {
        readFailures_ = 0;
        startScopeUpdateThreadOrTimer();
        notifyListeners([](TelescopeConnectionListener& l) { l.telescopeConnectionOpened(); });
        return;
    }
    // A mount that opened but failed its preparation is closed again, so that the session is
    // either connected and polled or closed.
    closeOnLink();
    notifyListeners([code](TelescopeConnectionListener& l) { l.telescopeConnectionFailedWithError(code); });
    alert({TextTelescopeSession("Connection Failure"),
           getErrorMessageForConnectionError(code, outcome.deviceMessage.c_str(), preset.get()),
           {}});
}

// Ends an attempt that did not reach connectWork, for example when the other app could not be
// opened. telError_ is set as well because finishConnectingScope reads the code from there.
void TelescopeSession::finishConnectingScopeWithError(int code)
{
    telError_ = code;
    finishConnectingScope(ConnectOutcome{code, 0, 0, false, false, false, {}});
}

void TelescopeSession::disconnectScopeForBackgroundModeOnly(bool backgroundOnly)
{
    // Must be read before closeOnLink, which makes scopeOpen answer false immediately.
    const bool wasOpen = scopeOpen();
    closeOnLink();
    // Remembers only a connection that was really open when the application went to the
    // background. An ordinary disconnect clears the mark, so a later return does not bring back a
    // connection the user has ended.
    backgroundDisconnected_ = backgroundOnly && wasOpen;
    if (wasOpen)
        notifyListeners(
            [backgroundOnly](TelescopeConnectionListener& l) { l.telescopeConnectionClosed(backgroundOnly); });
}

// The mark is used up by the first call, so a second call without another background disconnect
// does nothing.
void TelescopeSession::reconnectScopeAfterBackgrounding()
{
    if (!backgroundDisconnected_) return;
    backgroundDisconnected_ = false;
    // Tells connectWork to keep trying within the reconnect window and to skip the preparation.
    reconnectScope_ = true;
    connectScope();
}

// Chooses the text in a fixed order: codes with their own explanation come first, then the
// device's message if there is one, then a general text for a device that does not respond. A null
// preset is allowed and gives the wording for a scope. An empty device message is treated like a
// missing one.
std::string TelescopeSession::getErrorMessageForConnectionError(int code, const char* deviceMessage,
                                                                const EquipmentSettings* preset)
{
    const char* device = "the scope";
    if (preset) {
        if (preset->isAlpacaSettings())
            device = "the Alpaca server";
        else if (preset->isINDISettings())
            device = "the INDI server";
        else if (preset->isWirloSettings())
            device = "Wirlo";
        else if (preset->isImagerSettings())
            device = "the camera";
    }
    // The placeholders of a text are filled by one arg call with several values. Qt then replaces
    // them in a single pass, so a percent sign with a digit inside a device message is not taken
    // for a placeholder.
    const QString app = QString::fromLatin1(kAppNameTelescopeSession);
    const QString word = TrTelescopeSession(device);
    const int32_t protocol = preset ? preset->deviceProtocolType() : 0;
    QString text;
    if (code == ScopeNoConnection &&
        (protocol == EquipmentSettings::kCorvantaAux || protocol == EquipmentSettings::kHalcyon))
        text = TrTelescopeSession(
                   "%1 can't make a wireless network connection to %2.  Make sure you've joined its Wi-Fi network and "
                   "given permission %3 to access your local network.")
                   .arg(app, word, app);
    else if (code == ScopeNoConnection)
        text = TrTelescopeSession(
                   "%1 can't make a wireless network connection to %2.  Make sure you've joined its Wi-Fi network, "
                   "entered its IP address correctly and given %3 permission to access your local network.")
                   .arg(app, word, app);
    else if (code == -212)
        text = TrTelescopeSession("%1 can't open the SynScan or SynScanPro app.  Please make sure it is installed.")
                   .arg(app);
    else if (code == -213)
        text =
            TrTelescopeSession("%1 can't connect to the mount.  Please check the SynScan or SynScanPro app.").arg(app);
    else if (deviceMessage && *deviceMessage)
        text =
            TrTelescopeSession("%1 can make a wireless network connection to %2, but the scope returned error \"%3\".")
                .arg(app, word, QString::fromUtf8(deviceMessage));
    else if (preset && (preset->isAlpacaSettings() || preset->isINDISettings()))
        text = TrTelescopeSession(
                   "%1 can make a wireless network connection to %2, but the scope is not responding.  Make sure it is "
                   "connected and powered on.")
                   .arg(app, word);
    else
        text = TrTelescopeSession(
                   "%1 can make a wireless network connection to %2, but the scope is not responding.  Make sure it is "
                   "connected and powered on.  Also check that your scope type is correct.")
                   .arg(app, word);
    return text.toStdString();
}

void TelescopeSession::showNoLocationServicesWarning()
{
    SessionAlert a{
        TextTelescopeSession("Device Location Disabled"),
        TrTelescopeSession("%1 cannot function without Location Services enabled. Please change privacy settings.")
            .arg(QString::fromLatin1(kAppNameTelescopeSession))
            .toStdString(),
        {}};
    a.actions.push_back({TextTelescopeSession("OK"), SessionAlert::Style::Cancel, nullptr});
    // A desktop has no per-application privacy page to open: the action only closes the alert.
    a.actions.push_back({TextTelescopeSession("Settings"), SessionAlert::Style::Default, nullptr});
    alert(std::move(a));
}

// --- Polling -----------------------------------------------------------------------------------

double TelescopeSession::pollInterval() const
{
    EquipmentSettings::Ptr preset = selectedPreset_ ? selectedPreset_() : nullptr;
    const int rate = preset ? preset->scopeReadoutRate() : 0;
    // A rate of 10 readings per second gives 0.1 s. A rate of zero or less, or no preset, gives
    // the default of 0.25 s, which also avoids a division by zero.
    return rate > 0 ? 1.0 / rate : kDefaultPollSeconds;
}

void TelescopeSession::startScopeUpdateTimer()
{
    // A running timer is kept together with its interval. A changed readout rate takes effect only
    // after the timer has been stopped and started again.
    if (scopeUpdateTimer_) return;
    scopeUpdateTimer_ = fnd::Timer::scheduledTimer(pollInterval(), true, [this](fnd::Timer&) { updateScope(); });
}

void TelescopeSession::stopScopeUpdateTimer()
{
    // Stopping twice, or before the first start, does nothing.
    if (!scopeUpdateTimer_) return;
    scopeUpdateTimer_->invalidate();
    scopeUpdateTimer_.reset();
}

void TelescopeSession::updateScope() { poll(true); }

// The smart telescope's poll: a failed read is neither counted nor alerted, since the telescope's
// own status messages tell when it is gone.
void TelescopeSession::updateCorvantaHalcyon() { poll(false); }

// One round trip: the main thread decides what to read, the link queue reads, and the main thread
// applies the results to the chart, the preset and the panel. The timer keeps running while the
// scope is closed; such a poll makes the trip without reading the mount.
void TelescopeSession::poll(bool countFailures)
{
    // One read at a time: a mount slower than the readout rate is read as often as it answers.
    if (pollInFlight_) return;
    pollInFlight_ = true;
    // Decided on the main thread, where the queued closes and connectingScope_ are kept. A close
    // queued before this poll thus already prevents the read.
    const bool read = scopeOpen() && !connectingScope_;
    EquipmentSettings::Ptr preset = selectedPreset_ ? selectedPreset_() : nullptr;
    const int alignmentType = preset && preset->isCorvantaAuxSettings() ? preset->scopeQVAlignmentType() : 0;
    const bool cameraAlignment = alignmentType == 3 || alignmentType == 4;
    link_->async([this, alive = alive_, read, cameraAlignment, countFailures] {
        if (!*alive) return;
        int result = ScopeLinkNotConfigured;
        double ra = 0, dec = 0;
        if (read) {
            result = telescope_.getRaDec(&ra, &dec);
            if (result == ScopeSuccess) {
                // The date is moved to now after the read and the position is fetched once more,
                // so the coordinates passed on belong to the current date and not to the one set
                // at connecting or at the previous poll.
                telescope_.setJulianDate(CurrentJulianDate());
                telescope_.getLastRaDec(&ra, &dec);
            }
        }
        // The driver's state is copied on the link queue right after the read, so the main thread
        // works with values that belong to this position.
        const bool slewing = telescope_.isSlewing;
        const Motion motion{telescope_.protocolId, telescope_.motionFlags};
        const FocuserReading focuser = read ? readCorvantaFocuser() : FocuserReading{};
        const AlignmentReading alignment = read && cameraAlignment ? readCorvantaAlignment() : AlignmentReading{};
        post([this, read, result, ra, dec, motion, focuser, alignment, slewing, countFailures] {
            // Cleared on the main thread with the results in hand, so no second poll is queued
            // before this one has been delivered.
            pollInFlight_ = false;
            // With read false nothing is passed on, so a closed or still connecting scope does not
            // add to the failure count.
            if (read && (countFailures || result == ScopeSuccess))
                pollDelivered(result, ra, dec, countFailures ? motion : Motion{});
            if (focuser.present) updateCorvantaFocuser(focuser);
            if (read) updateCorvantaAuxScope(alignment, slewing);
            // A satellite's places are computed here with the chart and handed to the mount on the link.
            TelescopeController::SatelliteAim aim;
            // Only while the mount is slewing. The aim is captured by value because the link block
            // runs after this scope has ended.
            if (slewing && controller_.satelliteAim(chart_.editableMechanics(), &aim))
                link_->async([this, aim] { TelescopeController::ApplySatelliteAim(telescope_, aim); });
            // Called last, so that whoever listens finds the new position and focuser values
            // already in the chart and the preset.
            if (read && pollDelivered_) pollDelivered_();
        });
    });
}

// Runs on the link queue and follows a focuser calibration across polls through
// focuserWasCalibrating_. If four polls find it calibrating, calibrating, idle and idle, the third
// one alone reports calibrationEnded and reads the limits; the others read just the position.
TelescopeSession::FocuserReading TelescopeSession::readCorvantaFocuser()
{
    FocuserReading f;
    if (telescope_.protocolId != EquipmentSettings::kCorvantaAux || !telescope_.hasFocuser()) return f;
    f.present = true;
    AuxFocuserPoll(telescope_);
    f.calibrating = AuxFocuserIsCalibrating(telescope_);
    int32_t position = -1;
    if (f.calibrating) {
        focuserWasCalibrating_ = true;
        f.positionRead = AuxFocuserPosition(telescope_, position) == ScopeSuccess;
    } else if (focuserWasCalibrating_) {
        // The first poll after a calibration: the motor's limits, and its position whatever the reads gave.
        focuserWasCalibrating_ = false;
        f.calibrationEnded = true;
        // These limits stand if the call below does not supply its own.
        f.minimum = 0;
        f.maximum = 60000;
        AuxFocuserPositionLimits(telescope_, f.minimum, f.maximum);
        AuxFocuserPosition(telescope_, position);
        f.positionRead = true;
    } else {
        f.positionRead = AuxFocuserPosition(telescope_, position) == ScopeSuccess;
    }
    f.position = position;
    return f;
}

// Runs on the main thread, where the preset may be written. The user may have chosen another
// preset since the reading was taken, so its kind is checked again.
void TelescopeSession::updateCorvantaFocuser(const FocuserReading& f)
{
    EquipmentSettings::Ptr preset = selectedPreset_ ? selectedPreset_() : nullptr;
    if (!preset || !preset->isCorvantaAuxSettings()) return;
    if (f.positionRead) preset->setScopeFocusMotorPosition(f.position);
    if (f.calibrating) {
        // Both limits are zero for as long as the calibration runs; the poll that sees its end
        // replaces them with the motor's values.
        preset->setScopeFocusMotorPositionMin(0);
        preset->setScopeFocusMotorPositionMax(0);
    } else if (f.calibrationEnded) {
        preset->setScopeFocusMotorPositionMin(f.minimum);
        preset->setScopeFocusMotorPositionMax(f.maximum);
    }
}

// Runs on the link queue and collects everything the main thread needs to judge a camera
// alignment, so that updateCorvantaAlignment need not ask the camera itself. For other protocols
// present is left unset and the reading is ignored.
TelescopeSession::AlignmentReading TelescopeSession::readCorvantaAlignment()
{
    AlignmentReading a;
    if (telescope_.protocolId != EquipmentSettings::kCorvantaAux) return a;
    a.present = true;
    int region = 0, subState = 0, starCount = 0;
    LumisightGetStatus(telescope_, region, a.cameraState, subState, a.state, starCount);
    LumisightGetResultCode(telescope_, a.resultCode);
    // The configuration is fetched only once a calibration has finished, since the message about
    // it differs for a telescope with the autoguider.
    if (a.state == kLumisightCalibrated) {
        sTelescopeConfigTg config{};
        if (AuxGetTelescopeConfig(&telescope_, &config) == ScopeSuccess)
            a.autoguider = config.telCanDoLumisightAutoGuiderB != 0;
        if (!a.autoguider) LumisightCalibrationCenter(telescope_, a.centerX, a.centerY);
    }
    return a;
}

// The Wi-Fi AUX step after a poll. The focuser's part runs with the poll's focuser reading; a
// hibernating mount (alignment state 9) is saved and disconnected by the control panel's refresh,
// which follows every poll; otherwise a camera alignment's engine outcome is handled here.
void TelescopeSession::updateCorvantaAuxScope(const AlignmentReading& reading, bool slewing)
{
    EquipmentSettings::Ptr preset = selectedPreset_ ? selectedPreset_() : nullptr;
    if (!preset || !preset->isCorvantaAuxSettings()) return;
    // The panel may have given no callback, in which case the test is passed over. A mount in
    // state 9 that is still slewing goes on to the camera step.
    if (auxPanel_.alignState && auxPanel_.alignState() == 9 && !slewing) return;
    const int type = preset->scopeQVAlignmentType();
    // The preset is read again here, on delivery. present is false if the poll was queued without
    // a camera alignment in the preset, so a switch in between does not act on an empty reading.
    if ((type == 3 || type == 4) && reading.present) updateCorvantaAlignment(reading);
}

// Turns the engine's state into an alert. While the engine is still working none of the branches
// applies and the activity indicator stays; on an outcome the indicator is hidden and the engine
// stopped before the alert is shown.
void TelescopeSession::updateCorvantaAlignment(const AlignmentReading& r)
{
    auto hideActivity = [this] {
        if (auxPanel_.showActivity) auxPanel_.showActivity(false);
    };
    // Queued on the link before the main thread can queue another poll, so the next status read
    // comes after the engine has been told to stop.
    auto stopEngine = [this] { link_->async([this] { LumisightStopEngine(telescope_); }); };
    // Camera state 9 counts as a failure only when the engine is neither aligning nor taking a
    // single picture; during those two the outcome is still open.
    if (r.cameraState == 9 && r.state != kLumisightAligning && r.state != kLumisightSingleCapture) {
        hideActivity();
        stopEngine();
        const char* message = nullptr;
        switch (r.resultCode) {
        case kLumisightNoPosition:
            message =
                "Lumisight Error:\nError communicating to Lumisight camera. Check connection, or power-cycle "
                "the telescope.";
            break;
        case kLumisightTooFewStars:
            message = "Lumisight Error:\nToo few stars found in image. Try at a new position.";
            break;
        case kLumisightUnsolved:
            message = "Lumisight Error:\nCould not plate-solve the image. Try at a new position.";
            break;
        default:
            message =
                "Lumisight Error:\nUnspecified Error. There was a problem capturing an image to plate-solve. "
                "Try again at a new position.";
            break;
        }
        alert({TextTelescopeSession("Operation Failed"), TextTelescopeSession(message), {}});
    }
    if (r.state == kLumisightAddedWell || r.state == kLumisightAddedPoorly) {
        hideActivity();
        stopEngine();
        // The alignment file is saved only for a reference that fitted well, so a poor one does
        // not reach the stored alignment through this path.
        if (r.state == kLumisightAddedWell) {
            if (auxPanel_.saveAlignmentFile) auxPanel_.saveAlignmentFile();
            alert({TextTelescopeSession("Reference Added"),
                   TrTelescopeSession("Added Lumisight alignment\nreference: %1 of 10")
                       .arg(telescope_.alignmentPointCount())
                       .toStdString(),
                   {}});
        } else {
            alert({TextTelescopeSession("Add Align Failed"),
                   TextTelescopeSession(
                       "Alignment pointing error is too large. Please reconnect and try another alignment."),
                   {}});
        }
    }
    if (r.state == kLumisightCalibrated) {
        hideActivity();
        stopEngine();
        SessionAlert a{TextTelescopeSession("Calibration Complete"), {}, {}};
        // With the autoguider nothing more is needed. Otherwise the alert shows the new centre and
        // offers a new alignment; Cancel leaves the pointing model as it is.
        if (r.autoguider) {
            a.message = TextTelescopeSession("You can now use your telescope. Tap OK to finish.");
            a.actions.push_back({TextTelescopeSession("OK"), SessionAlert::Style::Default, nullptr});
        } else {
            a.message =
                TrTelescopeSession(
                    "New calibration center: %1, %2\n\nA new Lumisight alignment is required. Tap OK to start a "
                    "new Lumisight alignment, or tap Cancel to ignore the calibration.")
                    .arg(r.centerX)
                    .arg(r.centerY)
                    .toStdString();
            a.actions.push_back({TextTelescopeSession("Cancel"), SessionAlert::Style::Cancel, nullptr});
            a.actions.push_back({TextTelescopeSession("OK"), SessionAlert::Style::Default,
                                 [this] { restartAfterLumisightCalibration(); }});
        }
        alert(std::move(a));
    }
}

// After a calibration the mount's pointing model no longer fits the camera: start again.
void TelescopeSession::restartAfterLumisightCalibration()
{
    // The stop and the reset below go through the same serial queue, so the engine is stopped
    // before the alignment is cleared. Neither has necessarily run when the panel callbacks are
    // called.
    link_->async([this] { LumisightStopEngine(telescope_); });
    if (EquipmentSettings::Ptr preset = selectedPreset_ ? selectedPreset_() : nullptr)
        preset->setScopeQVLumisightCalRequired(false);
    if (auxPanel_.stopCompassOrGyro) auxPanel_.stopCompassOrGyro();
    link_->async([this] { AuxResetAlignment(telescope_); });
    // Link work that this callback queues runs after the reset, because the reset is already in
    // the queue.
    if (auxPanel_.restartAlignment) auxPanel_.restartAlignment();
    // Unlocked so that the following polls move the reticle without centring the chart on it.
    chart_.setTelescopeLocked(false);
    startScopeUpdateThreadOrTimer();
}

// Applies one read on the main thread. A failure only counts up; a success clears the count and,
// if the mount has moved, updates the chart and repeats a held motion where the mount needs it.
void TelescopeSession::pollDelivered(int result, double ra, double dec, const Motion& motion)
{
    if (result != ScopeSuccess) {
        // A failed read leaves the reticle where the last good read put it.
        ++readFailures_;
        std::fprintf(stderr, "Scope Failure: %d\n", readFailures_);
        if (readFailures_ >= kFailuresBeforeDisconnect) {
            // Starts a new count, so that polls arriving before the disconnect takes effect do not
            // raise the same alert again.
            readFailures_ = 0;
            // Posted instead of called, so that the rest of this poll's delivery is finished
            // before the connection is taken down.
            post([this] { showConnectionFailure(); });
        }
        return;
    }
    readFailures_ = 0;
    // The position is J2000 from the mount's coordinates of date at the time of the read, so an
    // unmoved mount differs by the precession of one poll interval: far below what any mount
    // reports, and not worth a frame.
    constexpr double kUnmoved = 1e-9;
    // Either coordinate is enough. The limit is in radians, about 0.0002 arcseconds: a change of
    // 5e-10 in both is ignored, while 2e-9 in one of them redraws.
    if (std::fabs(ra - chart_.telescopeState().ra) > kUnmoved ||
        std::fabs(dec - chart_.telescopeState().dec) > kUnmoved) {
        chart_.setTelescopePosition(ra, dec);
        updateChartForNewTelescopePositionAsync();
        resendMotion(motion);
    }
}

// Temma 2 and ServoCAT mounts stop a held direction motion by themselves unless it is sent again,
// so while the control panel is up and the mount moves under a held pad the motion is sent again,
// at most once a second.
void TelescopeSession::resendMotion(const Motion& motion)
{
    // A set pollDelivered_ stands for the control panel being up, and a direction value of zero
    // means that nothing is held.
    if (!pollDelivered_ || motion.directions == 0) return;
    if (motion.protocol != EquipmentSettings::kTemma2 && motion.protocol != kServoCatProtocol) return;
    const double now = retryNowMs_();
    // Exactly one second still waits. With a poll every 250 ms the checks at 250, 500, 750 and
    // 1000 ms return and the one at 1250 ms sends. The time is noted when the command is queued,
    // not when the mount gets it.
    if (now - lastMotionResendMs_ <= kMotionResendMs) return;
    lastMotionResendMs_ = now;
    link_->async([this, alive = alive_, directions = motion.directions] {
        if (*alive) telescope_.move(directions, true);
    });
}

void TelescopeSession::showConnectionFailure()
{
    // Disconnects first, so the session is already closed while the question is on the screen, and
    // Cancel has nothing left to do.
    disconnectScope();
    SessionAlert a{TextTelescopeSession("Connection Failure"),
                   TextTelescopeSession(
                       "The telescope is not responding.  You have been disconnected.  Do you want to re-connect?"),
                   {}};
    a.actions.push_back({TextTelescopeSession("Cancel"), SessionAlert::Style::Cancel, nullptr});
    // This is an ordinary connect: one try, followed by the full preparation.
    a.actions.push_back({TextTelescopeSession("Connect"), SessionAlert::Style::Default, [this] { connectScope(); }});
    alert(std::move(a));
}

void TelescopeSession::updateChartForNewTelescopePositionAsync()
{
    // Posted, so the redraw runs after the current delivery has finished. The chart is centred
    // before the change handler is called, so the handler sees the new centre.
    post([this] {
        // Centring reads the telescope's last position, which the link queue writes.
        // The chart centres on the position this poll read (the link is not reading meanwhile).
        if (chart_.telescopeLocked()) chart_.centerOnTelescope();
        if (chartChanged_) chartChanged_();
        // The user's observing status follows the telescope (throttled there).
        profile_.observingStatusSetRaDecToTelescopeRaDec();
    });
}

// --- Go to, align, stop ------------------------------------------------------------------------

void TelescopeSession::slewScope(Completion done)
{
    // The selection is looked up when the command is given. Without a selected object, or when the
    // user cancels the question about the Sun, done is not called, so a caller must not wait for
    // it.
    CSkyObject* object = chart_.selectedObject();
    if (!object) return;
    if (IsSunObject(object)) {
        SessionAlert a{TextTelescopeSession("WARNING"),
                       TextTelescopeSession(
                           "Viewing the Sun without proper equipment can be dangerous.  Are you sure you want to go "
                           "to the Sun?"),
                       {}};
        a.actions.push_back({TextTelescopeSession("Cancel"), SessionAlert::Style::Cancel, nullptr});
        // done is copied into the handler, since this call has returned long before the user
        // answers.
        a.actions.push_back({TextTelescopeSession("Go to Sun"), SessionAlert::Style::Destructive,
                             [this, done] { slewScopeWithoutWarning(done); }});
        alert(std::move(a));
        return;
    }
    slewScopeWithoutWarning(std::move(done));
}

// Goes to plain coordinates. With no object to pass on, the controller is later told of the
// success with a null target.
void TelescopeSession::slewToRA_dec(double ra, double dec, Completion done)
{
    // The chart's frame of date is read here, on the main thread, where the chart lives.
    const Vector3 aim = TelescopeController::AimAtRaDec(chart_.mechanics(), ra, dec);
    goTo(&aim, nullptr, std::move(done));
}

void TelescopeSession::slewScopeWithoutWarning(Completion done)
{
    const SkyObjectID id = chart_.selectedObjectID();
    Vector3 aim{};
    // Works out the aim on the main thread from the chart's mechanics. If that fails, a null aim
    // is handed on and goTo reports the failure, so both cases end in one place.
    const bool aimed = controller_.aimAtObject(chart_.editableMechanics(), &id, &aim);
    goTo(aimed ? &aim : nullptr, &id, std::move(done));
}

// The common end of both go-to paths. object may be null; aim may be null too and then means
// failure. The mount gets the J2000 aim on the link queue, and the controller, the alert, the
// sound and done follow on the main thread in that order.
void TelescopeSession::goTo(const Vector3* aim, const SkyObjectID* object, Completion done)
{
    // Without an aim or the chart's telescope nothing reaches the mount.
    if (!aim || !chart_.telescopeState().device) {
        // This path does not use the queue: the alert is raised and done is called before goTo
        // returns.
        commandResult(-1, false, {});
        if (done) done(-1);
        return;
    }
    // Both pointers may refer to locals of the caller, as in slewScopeWithoutWarning, and the
    // blocks run after that caller has returned. They therefore capture copies.
    const Vector3 j2000 = *aim;
    std::optional<SkyObjectID> target;
    if (object) target = *object;
    queueCommand([j2000](CTelescope& telescope) { return TelescopeController::GoTo(telescope, j2000); },
                 [this, target, done](int code, const std::string& deviceMessage) {
                     // The controller hears of the target only after the mount has accepted the
                     // command, so a refused go-to leaves its previous state alone.
                     if (code == ScopeSuccess) controller_.goToSucceeded(target ? &*target : nullptr);
                     commandResult(code, false, deviceMessage);
                     if (code == ScopeSuccess && telescope_.scopeId == EquipmentSettings::kDemo) play("ScopeGoTo.mp3");
                     if (done) done(code);
                 });
}

void TelescopeSession::syncPhoneDock(double ra, double dec)
{
    // Does nothing unless an open Lumisight connection is in use. No code is returned to the
    // caller and no alert is shown.
    if (!scopeOpen() || telescope_.scopeId != EquipmentSettings::kLumisight) return;
    link_->async([this, ra, dec] { telescope_.syncRaDec(ra, dec); });
}

// Runs a go-to or an align on the link queue and calls finish on the main thread with the code.
// commandsPending_ is changed only on the main thread, up when queued and down just before finish,
// so it needs no lock.
void TelescopeSession::queueCommand(std::function<int(CTelescope&)> command,
                                    std::function<void(int, const std::string&)> finish)
{
    ++commandsPending_;
    link_->async([this, command = std::move(command), finish = std::move(finish)] {
        const int code = command(telescope_);
        // Copied in the same link block as the command, before another command can replace the
        // driver's message. After a success it stays empty, so an old message is not shown.
        std::string deviceMessage = code == ScopeSuccess ? std::string() : telescope_.lastErrorMessage;
        post([this, code, deviceMessage = std::move(deviceMessage), finish] {
            --commandsPending_;
            finish(code, deviceMessage);
        });
    });
}

// Tells the user about a failed command; success returns without a sound or an alert. The text for
// the code is preferred, then the device's message, then the general text from commandFailureText.
// align selects the wording and does not change what counts as a failure.
void TelescopeSession::commandResult(int code, bool align, const std::string& deviceMessage)
{
    const char* text = nullptr;
    switch (code) {
    case ScopeSuccess: return;
    case ScopeOutsideSlewLimits:
        text = align ? "The scope can't align on the target coordinates because they are out the user defined slew "
                       "limits."
                     : "The scope can't slew to the target coordinates because they are outside the user defined slew "
                       "limits.";
        break;
    case ScopeOutOfReach:
        text = align ? "The scope can't align on the target coordinates because they are out of reach of the mount."
                     : "The scope can't slew to the target coordinates because they are out of reach of the mount.";
        break;
    case ScopeBelowHorizon:
        text = align ? "The scope can't align on the target coordinates because they are below the horizon."
                     : "The scope can't slew to the target coordinates because they are below the horizon.";
        break;
    case ScopeCommandNotSupported:
        text = align ? "Your scope doesn't support this command.  Use the scope's hand controller to align the scope "
                       "instead."
                     : "Your scope doesn't support this command.  Use the scope's hand controller to slew the scope "
                       "instead.";
        break;
    case ScopeInvalidRa:
    case ScopeInvalidDec:
        text = align ? "The scope can't align on the target coordinates because they are invalid."
                     : "The scope can't slew to the target coordinates because they are invalid.";
        break;
    case ScopeResidualTooLarge:
        // This code and the next two have a text for aligning only. After a go-to text stays null,
        // and the device's message or the general text is shown instead.
        if (align)
            text =
                "An accurate alignment model cannot be constructed using this star.  Please align on a different "
                "target further away in RA.";
        break;
    case ScopeAlignmentTooFar:
        if (align)
            text =
                "Your alignment target is too far from the telescope's actual position.  Please make sure you "
                "selected the right alignment target.";
        break;
    case ScopeReferencesTooClose:
        if (align)
            text =
                "Your alignment target is too close to the previous alignment target.  Please align on a different "
                "target.";
        break;
    default: break;
    }
    std::string message = text ? TextTelescopeSession(text) : deviceMessage;
    // A failure with neither a text of its own nor one from the device still tells the user
    // that the command did not happen, and why as far as the code says.
    if (message.empty()) message = commandFailureText(code, align);
    play("ScopeError.mp3");
    alert({TextTelescopeSession("Command Failure"), message, {}});
}

// Names the failed action with its code and adds a cause if the code has one here. A timed-out
// align, for instance, gives the sentence with the error number followed by the one saying that
// the scope did not answer in time; an unlisted code gives the first sentence alone.
std::string TelescopeSession::commandFailureText(int code, bool align)
{
    const char* cause = nullptr;
    switch (code) {
    case ScopeLinkNotConfigured:
    case ScopeNoConnection: cause = "The connection to the scope is not open."; break;
    case ScopeReadFailed:
    case ScopeShortSend: cause = "The connection to the scope failed."; break;
    case ScopeTimedOut: cause = "The scope did not answer in time."; break;
    case ScopeBadReply: cause = "The scope's answer could not be understood."; break;
    case ScopeBusyImaging: cause = "The telescope is busy imaging."; break;
    case ScopeHandControlRefused: cause = "The hand control refused the command."; break;
    case ScopeSmartTelescopeRefused: cause = "The telescope refused the command."; break;
    default: break;
    }
    const QString what = align ? TrTelescopeSession("The scope could not align (error %1).")
                               : TrTelescopeSession("The scope could not slew (error %1).");
    QString text = what.arg(code);
    if (cause) text += QStringLiteral("  ") + TrTelescopeSession(cause);
    return text.toStdString();
}

// The stop is queued like other link work, so it runs after the blocks already waiting, and its
// result is not reported.
void TelescopeSession::cancelScopeSlew()
{
    if (!scopeOpen()) return;
    link_->async([this] { telescope_.stop(); });
}

// Gives the object's direction as two angles. The object is computed before its position is read,
// so the position belongs to the chart's present mechanics. object must not be null; the callers
// test that.
void TelescopeSession::selectedObjectPosition(CSkyObject* object, double* ra, double* dec)
{
    chart_.editableMechanics().computeObject(object);
    Vector3 v;
    // Passes the address of x as the start of three consecutive coordinates, so Vector3 must keep
    // its components next to each other and in order.
    object->getPosition(&v.x);
    double r = 0;
    CartesianToSpherical(&v, ra, dec, &r);
}

// Both outputs are written in either case. Without a selection they are infinite and the answer is
// false, so the values cannot be taken for a real position.
bool TelescopeSession::selectedObjectJ2000(double* ra, double* dec)
{
    CSkyObject* object = chart_.selectedObject();
    if (!object) {
        *ra = *dec = std::numeric_limits<double>::infinity();
        return false;
    }
    selectedObjectPosition(object, ra, dec);
    return true;
}

// Syncs the mount on the selected object without asking. Without a selection it returns and done
// is not called.
void TelescopeSession::alignScope(Completion done)
{
    CSkyObject* object = chart_.selectedObject();
    if (!object) return;
    double ra = 0, dec = 0;
    // Worked out here and captured as plain numbers, so the link block does not touch the chart or
    // an object that may have gone by then.
    selectedObjectPosition(object, &ra, &dec);
    queueCommand([ra, dec](CTelescope& telescope) { return telescope.syncRaDec(ra, dec); },
                 [this, done](int code, const std::string& deviceMessage) {
                     commandResult(code, true, deviceMessage);
                     if (done) done(code);
                 });
}

// Builds a question that depends on the preset. Mounts other than the Wi-Fi AUX ones get a plain
// confirmation; for those the text and the buttons follow the alignment type and the number of
// references so far. Nothing is sent until a button is tapped.
void TelescopeSession::alignScopeWithConfirm()
{
    if (!chart_.selectedObject()) return;
    EquipmentSettings::Ptr preset = selectedPreset_ ? selectedPreset_() : nullptr;
    char label[256] = {};
    const SkyObjectID id = chart_.selectedObjectID();
    chart_.objectInfo().getObjectLabelForID(&id, label, sizeof label, 0);
    const QString name = QString::fromUtf8(label);
    const int n = telescope_.alignmentPointCount();
    SessionAlert a{TextTelescopeSession("Align Telescope?"), {}, {}};
    if (!preset || !preset->isCorvantaAuxSettings()) {
        a.message = TrTelescopeSession("Are you sure you want to align on\n%1?").arg(name).toStdString();
        a.actions.push_back({TextTelescopeSession("Align"), SessionAlert::Style::Default, [this] { alignScope(); }});
        // Restarting is offered only for an encoder mount that already has a reference to discard.
        if (preset && preset->isEncoderSettings() && n > 0)
            a.actions.push_back({TextTelescopeSession("Restart Alignment"), SessionAlert::Style::Default, [this] {
                                     // The link queue runs the reset before the sync.
                                     link_->async([this] { telescope_.resetAlignment(); });
                                     alignScope();
                                 }});
    } else if (n > 9) {
        // No action is added here, so with ten references the alert has just the Cancel button
        // added at the end.
        a.message = TextTelescopeSession(
            "The maximum number of alignment references has been reached (10 out of 10). Tap 'Cancel' to "
            "continue.");
    } else {
        const int type = preset->scopeQVAlignmentType();
        // The number the new reference will have: with two already stored the text says 3 of 10.
        const QString next = QString::number(n + 1);
        // The camera alignments add a reference from an image of the sky; the others sync on the
        // selected object. The activity indicator shows until the camera's outcome arrives with a
        // poll.
        auto showActivity = [this] {
            if (auxPanel_.showActivity) auxPanel_.showActivity(true);
        };
        // Returns as soon as the request is queued. Success or failure is reported later by
        // updateCorvantaAlignment, which also hides the indicator.
        auto addReference = [this, showActivity] {
            showActivity();
            link_->async([this] { LumisightAddAlignReference(telescope_); });
        };
        auto calibrate = [this, showActivity] {
            // Looked up again at the tap, since the selection may have changed or gone while the
            // question was open. The indicator is shown only once there is an object, as otherwise
            // no outcome would come to hide it.
            CSkyObject* object = chart_.selectedObject();
            if (!object) return;
            double ra = 0, dec = 0;
            selectedObjectPosition(object, &ra, &dec);
            showActivity();
            link_->async([this, ra, dec] { LumisightCalibrateOnObject(telescope_, ra, dec); });
        };
        if (type == 3) {
            a.message =
                TrTelescopeSession(
                    "Tap 'Align' to add a new Lumisight alignment reference to the mount's pointing model (%1 of "
                    "10)\n\n "
                    "Be sure the telescope is pointed to a clear area of the sky before doing this.\n\n Tap "
                    "'Calibrate' "
                    "to "
                    "center calibrate the Lumisight Autoguider to the telescope. Before doing this, the telescope "
                    "should be "
                    "pointed at a bright star. Be sure the star is well centered in the telescope\u2019s field of view "
                    "before pressing 'Calibrate'.\n\n If the telescope is not yet pointing as indicated above, tap "
                    "'Cancel' and position the telescope using the manual slew controls.")
                    .arg(next)
                    .toStdString();
        } else if (type == 4) {
            a.message =
                TrTelescopeSession(
                    "Tap 'Align' to add a new Lumisight alignment reference (%1 of 10)\n\nTap 'Calibrate' to "
                    "calibrate the Lumisight camera to the optical tube using the current selection (%2).\n\nBe "
                    "sure that the scope is in position at the reference location for 'Align', or centered on "
                    "the current selection (%2) for 'Calibrate'.\n\nIf the telescope is not already "
                    "positioned, tap 'Cancel' and position it using the slew controls.")
                    .arg(next, name)
                    .toStdString();
        } else {
            a.message = TrTelescopeSession(
                            "Tap 'Align' to align on %1 and add a new alignment reference (%2 of 10)\n\nIf %1 is "
                            "centered in the eyepiece, tap Align.  If not, tap 'Cancel' and center it using the arrows "
                            "before aligning.")
                            .arg(name, next)
                            .toStdString();
        }
        // Only types 3 and 4 offer a calibration, and their Align takes a picture; for the others
        // Align is the ordinary sync on the selected object.
        if (type == 3 || type == 4) {
            a.actions.push_back({TextTelescopeSession("Align"), SessionAlert::Style::Default, addReference});
            a.actions.push_back({TextTelescopeSession("Calibrate"), SessionAlert::Style::Default, calibrate});
        } else {
            a.actions.push_back(
                {TextTelescopeSession("Align"), SessionAlert::Style::Default, [this] { alignScope(); }});
        }
    }
    // Added last and for every preset, so the question can be left without sending anything to the
    // mount.
    a.actions.push_back({TextTelescopeSession("Cancel"), SessionAlert::Style::Cancel, nullptr});
    alert(std::move(a));
}

}  // namespace app
