// The smart-telescope driver against a scripted smart telescope on 127.0.0.1: the exact text of
// every command, the numbering across reconnections, GoTo, motion, stop and focuser requests
// ending in the state the telescope reports, and a dropped socket, a silent telescope and error
// replies ending in their result codes without holding the caller.
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <functional>
#include <map>
#include <mutex>
#include <regex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include <nlohmann/json.hpp>

#include "CTelescope.h"
#include "halcyon/FocuserGetStatusResponseNotificationPayload.h"
#include "halcyon/MountGotoRaDecCommandPayload.h"
#include "halcyon/TaskControllerRunInitializeCommandPayload.h"
#include "HalcyonCachedValues.h"
#include "HalcyonClient.h"
#include "HalcyonDriver.h"
#include "HalcyonRequests.h"
#include "LocationDatabase.h"
#include "ScriptedSmartTelescope.h"
#include "TelescopeResults.h"

using nlohmann::json;
using namespace std::chrono_literals;

namespace {

// Radians in one degree. The site, the GoTo targets and the Ra and Dec members in these tests are
// in radians, so a latitude of 48.85 degrees is handed over as about 0.8526.
constexpr double kDeg = 3.14159265358979323846 / 180;

// Polls until the condition holds; the time-out only bounds a failure.
bool WaitUntil(const std::function<bool()>& condition, std::chrono::milliseconds timeout = 10s)
{
    // The deadline is taken from the steady clock, so a change of the system time during a run
    // neither shortens nor lengthens the wait.
    const auto end = std::chrono::steady_clock::now() + timeout;
    // The condition is tried before the deadline is looked at, so one that already holds returns
    // without sleeping. It runs again about every 2 ms, so an EXPECT inside a condition is checked
    // on each round.
    while (!condition()) {
        if (std::chrono::steady_clock::now() > end) return false;
        std::this_thread::sleep_for(2ms);
    }
    return true;
}

// The exact text of a command without parameters: the five header members in byte order.
std::string PlainCommand(const char* device, const char* command, int sequence)
{
    // A text longer than 255 characters would be cut by snprintf, and would then show up as a
    // mismatch in the comparison, not as an overrun.
    char text[256];
    snprintf(text, sizeof text,
             "{\"Command\": \"%s\", \"Destination\": \"%s\", \"SequenceID\": %d, \"Source\": \"HalcyonMobileApp\", "
             "\"Type\": \"Command\"}",
             command, device, sequence);
    return text;
}

// Gives -1 when the text is an object without a SequenceID. A text that is not JSON makes the
// parse throw, which fails the test that asked.
int SequenceOf(const std::string& text) { return json::parse(text).value("SequenceID", -1); }

// What the scripted telescope knows and reports. Every command gets a response with its
// SequenceID and ErrorCode 0 (or the members set for its command name, errors included); a GoTo,
// a slew and halting tasks are followed by status notifications.
struct TelescopeModel {
    // Guards the members below. answer() holds it from choosing the delay to its last message, and
    // the tests take it before they change a state, a reply or a delay.
    std::mutex mutex;
    // Merged into the TaskController's GetStatus reply. The driver reads a position once the
    // telescope is ready and aligned, so a test that wants the position withheld turns IsReady and
    // IsAligned off before opening.
    json task = {{"IsReady", true}, {"Stage", "COMPLETE"}, {"State", "IDLE"}};
    // Radians. Tests that never move the mount expect exactly this 0.5 and 0.25 back from a
    // position read.
    json mount = {{"Ra", 0.5},          {"Dec", 0.25}, {"IsAligned", true}, {"IsGotoOver", true},
                  {"IsTracking", true}, {"Enc0", 0.0}, {"Enc1", 0.0}};
    std::map<std::string, json> replies;  // by command name: the members of the response, in place of the model's
    std::chrono::milliseconds responseDelay{0};
    std::map<std::string, std::chrono::milliseconds> delays;  // by command name, instead of responseDelay
    // Commands ("Device/Command") whose response is kept in heldReplies until the test sends it.
    std::set<std::string> held;
    // Complete replies, holding the state as it was when the command came in. A later change of
    // the model does not alter a reply already kept here.
    std::vector<json> heldReplies;
    // How long after the notification that a GoTo has begun the one that ends it is sent.
    std::chrono::milliseconds gotoTime{100};

    // Builds the reply from the command, then picks one of three ways: the members set in replies,
    // a reply kept back in held, or the model's own state followed by the notifications the
    // command causes. The first two return early, so a GoTo answered through replies leaves the
    // model's mount where it was.
    void answer(ScriptedSmartTelescope& peer, const json& command)
    {
        // A text that was no JSON object has no command name or number to answer, so it gets no
        // reply.
        if (!command.is_object()) return;
        const std::string device = command.value("Destination", ""), name = command.value("Command", "");
        // The command's Destination becomes the reply's Source and its SequenceID is echoed. The
        // client files replies under Source and Command, so a wrong Source here would put the
        // status in another cache entry.
        json reply = {{"Source", device},   {"Command", name},
                      {"Type", "Response"}, {"Destination", "HalcyonMobileApp"},
                      {"ErrorCode", 0},     {"SequenceID", command.value("SequenceID", 0)}};
        std::lock_guard lock(mutex);
        // The count comes first because delays[name] would insert a missing name with 0 ms, and
        // from then on that command would no longer follow responseDelay.
        const std::chrono::milliseconds delay = delays.count(name) ? delays[name] : responseDelay;
        // The lookup is by command name alone, so an entry for GetStatus would answer for every
        // device. The given members go over the default ones: {"ErrorCode": -80} replaces the 0
        // and leaves the SequenceID as echoed.
        if (replies.count(name)) {
            reply.update(replies[name]);
            peer.sendMessage(reply, delay);
            return;
        }
        // Several devices have a GetStatus, so the device is compared as well as the name.
        if (device == "TaskController" && name == "GetStatus") reply.update(task);
        if (device == "Mount" && name == "GetStatus") reply.update(mount);
        if (device == "Focuser" && name == "GetPositionLimits") reply.update({{"Min", 1000}, {"Max", 35000}});
        // Tested after the state was merged in, so the kept reply is ready to send as it stands.
        if (held.count(device + "/" + name)) {
            heldReplies.push_back(reply);
            return;
        }
        peer.sendMessage(reply, delay);
        // Two notifications follow the reply: the old position with IsGotoOver false, then the
        // target with it true, gotoTime later. notify() copies the state, so changing mount
        // between the two calls does not touch the first message.
        if (device == "Mount" && name == "GotoRaDec") {
            mount["IsGotoOver"] = false;
            peer.sendMessage(notify("Mount", mount), delay);
            mount["Ra"] = command["Ra"];
            mount["Dec"] = command["Dec"];
            mount["IsGotoOver"] = true;
            peer.sendMessage(notify("Mount", mount), delay + gotoTime);
        } else if (device == "Mount" && name == "Slew") {
            // Any slew command, one with both rates 0 included, ends a GoTo in the model, and the
            // mount says so by a notification.
            mount["IsGotoOver"] = true;
            peer.sendMessage(notify("Mount", mount), delay);
        } else if (device == "TaskController" && name == "HaltTasks") {
            // The client learns that the task has ended from this notification, which is what the
            // stop test waits for.
            task["State"] = "IDLE";
            peer.sendMessage(notify("TaskController", task), delay);
        }
    }

    // Wraps a whole device state as a status notification. The header members are merged last, so
    // a state that carried a Source or Type of its own could not replace them. It uses no model
    // member, so tests can call it to announce a state they have just set.
    static json notify(const char* device, const json& state)
    {
        json message = state;
        message.update({{"Source", device}, {"Command", "GetStatus"}, {"Type", "Notification"}});
        return message;
    }
};

// One call of the message handler, without the message text that comes as its last argument. The
// numbers are the client's own: type 1 is a notification and 2 a response, and an error code
// outside the device's list arrives as -404.
struct HandlerCallHalcyonDriver {
    int type, source, command, errorCode;
    std::string errorText;
};

// Joins a real CTelescope to the scripted one: texts sent by the telescope reach the model through
// the peer's script, and the answers come back through the cache and the handler set in aim().
// Tests look at three places: the texts the peer received, the cached values, and the recorded
// handler calls.
class HalcyonDriver : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The cache is shared by the whole process. An entry left by an earlier test would satisfy
        // the waits in open() before this telescope had answered anything.
        HalcyonClearCache();
        InitLocationDatabase(false);
        // The script is in place before the telescope is opened, since the twenty requests of the
        // status refresh come as soon as the socket is up and have to find an answer.
        peer.setScript([this](ScriptedSmartTelescope& p, const json& command) { model.answer(p, command); });
        aim(telescope, peer);
    }

    void TearDown() override
    {
        // The callbacks write to calls, errors and closes, which are declared after telescope and
        // so are destroyed before it. Closing here ends the connection while those members still
        // exist.
        telescope.close();
        // Whatever the test did, nothing asked for a firmware update, a factory reset or the PIN.
        for (const std::string& text : peer.received()) {
            // Parsing without exceptions turns a text that is not JSON into a discarded value,
            // which is not an object and is skipped.
            const json command = json::parse(text, nullptr, false);
            if (!command.is_object()) continue;
            const std::string name = command.value("Command", "");
            EXPECT_FALSE(name == "Update" || name == "RunFactoryReset" || name == "GetPin" || name == "ResetPin" ||
                         name == "SetPin")
                << text;
        }
    }

    // Paris, at the J2000 epoch.
    void aim(CTelescope& t, const ScriptedSmartTelescope& target)
    {
        // Sets up a telescope against the given peer. The silent-telescope test uses it for a
        // second CTelescope, whose callbacks then write to the same lists as the fixture's own.
        t.scopeId = 92;
        t.protocolId = 92;
        t.setHost("127.0.0.1", target.port());
        t.webSocketURL = target.url();
        t.timeZoneName = "Europe/Paris";
        t.setJulianDate(2451545.0);
        // Longitude comes first, then latitude, both in radians, then the offset from UTC as a
        // fraction of a day: 1.0 / 24 is one hour.
        t.setSite(2.35 * kDeg, 48.85 * kDeg, 1.0 / 24);
        // The handler is called while the socket's messages are handled and the test reads the
        // list from its own thread, so both sides take callsMutex. The closes counter below is
        // atomic instead.
        t.onHalcyonMessage = [this](int type, int source, int command, int errorCode, const std::string& errorText,
                                    const std::string&) {
            std::lock_guard lock(callsMutex);
            calls.push_back({type, source, command, errorCode, errorText});
        };
        t.onClose = [this](const net::WebSocketCloseInfo&) { ++closes; };
        t.onError = [this](int result, const net::WebSocketErrorInfo&) {
            std::lock_guard lock(callsMutex);
            errors.push_back(result);
        };
    }

    // Opens the telescope and waits until the status refresh has arrived and, when the telescope
    // answers, been answered.
    void open(bool answered = true, const char* logPath = nullptr)
    {
        // Counted from what is already there, so the helper also works for a second open in one
        // test: with 21 texts received it waits for the 41st. A failed ASSERT in here ends the
        // helper, not the test that called it.
        const size_t before = peer.received().size();
        ASSERT_EQ(telescope.open(logPath, nullptr), ScopeSuccess);
        ASSERT_TRUE(peer.waitForReceived(before + 20));
        if (!answered) return;
        // The texts having left does not mean the replies are in. These two entries are waited for
        // because LiveStream GetEnableManual is the last request of the refresh; when it is
        // cached, a test can read the other statuses.
        ASSERT_TRUE(WaitUntil([] { return !HalcyonCacheLookup("Network", "GetForceDirectConnect").is_null(); }));
        ASSERT_TRUE(WaitUntil([] { return !HalcyonCacheLookup("LiveStream", "GetEnableManual").is_null(); }));
    }

    // The texts received from the given index on.
    std::vector<std::string> sentSince(size_t first)
    {
        // One copy supplies both iterators, so a text arriving meanwhile cannot invalidate them.
        // An index beyond the end is brought back to it and gives an empty list.
        const std::vector<std::string> all = peer.received();
        return {all.begin() + static_cast<long>(std::min(first, all.size())), all.end()};
    }

    // A J2000 position at the given altitude (degrees) due south over the site, now.
    void positionAtAltitude(double altitudeDegrees, double* ra, double* dec)
    {
        // The azimuth of 180 degrees is south. The fixture's telescope does the conversion even
        // when the position is meant for another one, which holds because aim() gives both the
        // same date and site.
        telescope.horizonToJ2000(180 * kDeg, altitudeDegrees * kDeg, ra, dec);
    }

    // A position read that has nothing to report: success, and the last position stays.
    static void expectPositionKept(CTelescope& t)
    {
        // 3 and 4 differ from the zeros in ra and dec and from the positions the model reports.
        // Getting them back shows that getRaDec() fell back on lastRA and lastDec and took nothing
        // from the cache.
        t.lastRA = 3;
        t.lastDec = 4;
        double ra = 0, dec = 0;
        EXPECT_EQ(t.getRaDec(&ra, &dec), ScopeSuccess);
        EXPECT_EQ(ra, 3);
        EXPECT_EQ(dec, 4);
        EXPECT_EQ(t.lastRA, 3);
    }

    // Returns a copy made under the lock, so a test can walk the list while further messages are
    // being added. Two calls in a row may therefore differ in length.
    std::vector<HandlerCallHalcyonDriver> handlerCalls()
    {
        std::lock_guard lock(callsMutex);
        return calls;
    }

    // Declared before the peer, whose script refers to it: members are destroyed in reverse order,
    // so the model outlives the peer.
    TelescopeModel model;
    ScriptedSmartTelescope peer;
    CTelescope telescope;
    std::mutex callsMutex;
    std::vector<HandlerCallHalcyonDriver> calls;
    std::vector<int> errors;
    std::atomic<int> closes{0};
};

}  // namespace

TEST_F(HalcyonDriver, OpeningRefreshesTheStatusWithTwentyNumberedRequests)
{
    // The counter belongs to the process and is not reset by opening, so the expected numbers are
    // worked out from its value at this point, not from 1.
    const int32_t before = HalcyonSequenceCounter();
    open();
    const std::vector<std::string> sent = sentSince(0);
    ASSERT_EQ(sent.size(), 20u);
    const int first = SequenceOf(sent[0]);
    EXPECT_EQ(first, before + 1);
    // The order is part of the check, as each entry's number is its index added to first. The two
    // commands with a parameter are written out because PlainCommand() knows the five header
    // members alone; the parameter takes its place by name, ForceCheck falling between Destination
    // and SequenceID.
    const std::vector<std::string> expected = {
        PlainCommand("FactoryCalibrationController", "GetStatus", first),
        PlainCommand("FactoryCalibrationController", "GetSerialNumber", first + 1),
        "{\"Command\": \"HasUpdateAvailable\", \"Destination\": \"System\", \"ForceCheck\": true, \"SequenceID\": " +
            std::to_string(first + 2) + ", \"Source\": \"HalcyonMobileApp\", \"Type\": \"Command\"}",
        PlainCommand("System", "GetVersion", first + 3),
        PlainCommand("System", "GetUpdateChannel", first + 4),
        PlainCommand("System", "GetModel", first + 5),
        "{\"Command\": \"SetRegulatoryDomain\", \"CountryCode\": \"FR\", \"Destination\": \"Network\", "
        "\"SequenceID\": " +
            std::to_string(first + 6) + ", \"Source\": \"HalcyonMobileApp\", \"Type\": \"Command\"}",
        PlainCommand("Network", "HasInternetConnection", first + 7),
        PlainCommand("Network", "GetForceDirectConnect", first + 8),
        PlainCommand("Camera", "GetCaptureParameters", first + 9),
        PlainCommand("Camera", "GetCameraInfo", first + 10),
        PlainCommand("DewHeater", "GetStatus", first + 11),
        PlainCommand("Environment", "GetSensors", first + 12),
        PlainCommand("LedRing", "GetBrightnessLevel", first + 13),
        PlainCommand("Focuser", "GetFocuserAdvancedSettings", first + 14),
        PlainCommand("TaskController", "GetStatus", first + 15),
        PlainCommand("Mount", "GetStatus", first + 16),
        PlainCommand("Mount", "GetMountConfig", first + 17),
        PlainCommand("Focuser", "GetPositionLimits", first + 18),
        PlainCommand("LiveStream", "GetEnableManual", first + 19),
    };
    for (size_t i = 0; i < expected.size(); i++) EXPECT_EQ(sent[i], expected[i]) << i;

    // The replies filled the cache and reached the handler; a telescope asked nothing more
    // stays still.
    EXPECT_EQ(HalcyonCachedTaskState(), 0);
    // The 1000 is the Min that the model adds to the GetPositionLimits reply.
    int32_t low = 0;
    EXPECT_TRUE(HalcyonCachedFocuserMin(&low));
    EXPECT_EQ(low, 1000);
    EXPECT_TRUE(WaitUntil([this] { return handlerCalls().size() >= 20; }));
    // The replies are not delayed, so the first one answers the first request: type 2 is a
    // response, and 8021 is the number of FactoryCalibrationController GetStatus.
    EXPECT_EQ(handlerCalls()[0].type, 2);
    EXPECT_EQ(handlerCalls()[0].command, 8021);
    // A count taken at once could miss a text still on its way, so the test gives an unwanted one
    // 50 ms to arrive. The other checks that nothing was sent do the same.
    std::this_thread::sleep_for(50ms);
    EXPECT_EQ(peer.received().size(), 20u);
}

TEST_F(HalcyonDriver, EveryCommandIsWrittenByteForByte)
{
    open();
    using Sender = std::function<int(CTelescope*)>;
    // Each sender is called twice, with the open telescope and with null, so it takes a pointer
    // and has to cope with null itself.
    struct Case {
        Sender send;
        // Used as a printf format, so a literal percent sign in an expected text would have to be
        // doubled.
        const char* expected;  // %d: the SequenceID
    };
    const Case cases[] = {
        {HalcyonRequestCameraInfo,
         R"({"Command": "GetCameraInfo", "Destination": "Camera", "SequenceID": %d, "Source": "HalcyonMobileApp", "Type": "Command"})"},
        {HalcyonRequestCaptureParameters,
         R"({"Command": "GetCaptureParameters", "Destination": "Camera", "SequenceID": %d, "Source": "HalcyonMobileApp", "Type": "Command"})"},
        {HalcyonRequestDewHeaterStatus,
         R"({"Command": "GetStatus", "Destination": "DewHeater", "SequenceID": %d, "Source": "HalcyonMobileApp", "Type": "Command"})"},
        {HalcyonRequestEnvironmentSensors,
         R"({"Command": "GetSensors", "Destination": "Environment", "SequenceID": %d, "Source": "HalcyonMobileApp", "Type": "Command"})"},
        {HalcyonRequestSerialNumber,
         R"({"Command": "GetSerialNumber", "Destination": "FactoryCalibrationController", "SequenceID": %d, "Source": "HalcyonMobileApp", "Type": "Command"})"},
        {HalcyonRequestFactoryStatus,
         R"({"Command": "GetStatus", "Destination": "FactoryCalibrationController", "SequenceID": %d, "Source": "HalcyonMobileApp", "Type": "Command"})"},
        {HalcyonRequestFocuserSettings,
         R"({"Command": "GetFocuserAdvancedSettings", "Destination": "Focuser", "SequenceID": %d, "Source": "HalcyonMobileApp", "Type": "Command"})"},
        {HalcyonRequestFocuserLimits,
         R"({"Command": "GetPositionLimits", "Destination": "Focuser", "SequenceID": %d, "Source": "HalcyonMobileApp", "Type": "Command"})"},
        {HalcyonRequestLedRingBrightness,
         R"({"Command": "GetBrightnessLevel", "Destination": "LedRing", "SequenceID": %d, "Source": "HalcyonMobileApp", "Type": "Command"})"},
        {HalcyonRequestLiveStreamManual,
         R"({"Command": "GetEnableManual", "Destination": "LiveStream", "SequenceID": %d, "Source": "HalcyonMobileApp", "Type": "Command"})"},
        {HalcyonRequestMountConfig,
         R"({"Command": "GetMountConfig", "Destination": "Mount", "SequenceID": %d, "Source": "HalcyonMobileApp", "Type": "Command"})"},
        {HalcyonRequestMountStatus,
         R"({"Command": "GetStatus", "Destination": "Mount", "SequenceID": %d, "Source": "HalcyonMobileApp", "Type": "Command"})"},
        {[](CTelescope* t) { return HalcyonSlew(t, 9, -9); },
         R"({"AltRate": 9, "AzmRate": -9, "Command": "Slew", "Destination": "Mount", "SequenceID": %d, "Source": "HalcyonMobileApp", "Type": "Command"})"},
        {[](CTelescope* t) { return HalcyonSlew(t, std::nullopt, 4); },
         R"({"AzmRate": 4, "Command": "Slew", "Destination": "Mount", "SequenceID": %d, "Source": "HalcyonMobileApp", "Type": "Command"})"},
        {HalcyonRequestForceDirectConnect,
         R"({"Command": "GetForceDirectConnect", "Destination": "Network", "SequenceID": %d, "Source": "HalcyonMobileApp", "Type": "Command"})"},
        {HalcyonRequestInternetConnection,
         R"({"Command": "HasInternetConnection", "Destination": "Network", "SequenceID": %d, "Source": "HalcyonMobileApp", "Type": "Command"})"},
        {[](CTelescope* t) { return HalcyonSetRegulatoryDomain(t, "NZ", true); },
         R"({"Command": "SetRegulatoryDomain", "CountryCode": "NZ", "Destination": "Network", "Force": true, "SequenceID": %d, "Source": "HalcyonMobileApp", "Type": "Command"})"},
        {HalcyonRequestModel,
         R"({"Command": "GetModel", "Destination": "System", "SequenceID": %d, "Source": "HalcyonMobileApp", "Type": "Command"})"},
        {HalcyonRequestUpdateChannel,
         R"({"Command": "GetUpdateChannel", "Destination": "System", "SequenceID": %d, "Source": "HalcyonMobileApp", "Type": "Command"})"},
        {HalcyonRequestVersion,
         R"({"Command": "GetVersion", "Destination": "System", "SequenceID": %d, "Source": "HalcyonMobileApp", "Type": "Command"})"},
        {[](CTelescope* t) { return HalcyonRequestUpdateAvailable(t, std::nullopt); },
         R"({"Command": "HasUpdateAvailable", "Destination": "System", "SequenceID": %d, "Source": "HalcyonMobileApp", "Type": "Command"})"},
        {HalcyonRequestTaskStatus,
         R"({"Command": "GetStatus", "Destination": "TaskController", "SequenceID": %d, "Source": "HalcyonMobileApp", "Type": "Command"})"},
        {HalcyonHaltTasks,
         R"({"Command": "HaltTasks", "Destination": "TaskController", "SequenceID": %d, "Source": "HalcyonMobileApp", "Type": "Command"})"},
        {[](CTelescope* t) { return Halcyon::MountGotoRaDecCommandPayload(1.25, -0.1).send(t); },
         R"({"Command": "GotoRaDec", "Dec": -0.10000000000000001, "Destination": "Mount", "Ra": 1.25, "SequenceID": %d, "Source": "HalcyonMobileApp", "Type": "Command"})"},
        {[](CTelescope* t) {
             // Numbers are written with 17 significant digits. 0.5 and -0.25 are exact in binary
             // and stay short, while the -0.1 of the case above comes out as -0.10000000000000001.
             Halcyon::TaskControllerRunInitializeCommandPayload command("05 03 2026", "21:04:09", "Europe/Paris", 0.5,
                                                                        -0.25);
             command.setFakeInitialize(true);
             return command.send(t);
         },
         R"({"Command": "RunInitialize", "Date": "05 03 2026", "Destination": "TaskController", "FakeInitialize": true, "Latitude": 0.5, "Longitude": -0.25, "SequenceID": %d, "Source": "HalcyonMobileApp", "Time": "21:04:09", "TimeZone": "Europe/Paris", "Type": "Command"})"},
        // Parameters never replace a header member.
        {[](CTelescope* t) {
             // HalcyonSendCommand() takes a reference, so the lambda handles null and returns the
             // 0 expected below. Of the four parameters Type, Source and SequenceID are dropped
             // and Zoom is kept, in its place after Type.
             return t ? HalcyonSendCommand(*t, 15005,
                                           {{"Type", "Response"}, {"Source", "Mount"}, {"SequenceID", 1}, {"Zoom", 2}})
                      : 0;
         },
         R"({"Command": "GetStatus", "Destination": "Mount", "SequenceID": %d, "Source": "HalcyonMobileApp", "Type": "Command", "Zoom": 2})"},
        // An id outside the table goes out with empty names.
        {[](CTelescope* t) { return t ? HalcyonSendCommand(*t, 2007) : 0; },
         R"({"Command": "", "Destination": "", "SequenceID": %d, "Source": "HalcyonMobileApp", "Type": "Command"})"},
    };
    size_t count = peer.received().size();
    // The refresh has taken the numbers up to here, and each case has to take exactly the next
    // one.
    int previous = SequenceOf(peer.received().back());
    for (const Case& c : cases) {
        ASSERT_EQ(c.send(&telescope), ScopeSuccess) << c.expected;
        // Waiting for each text before sending the next ties it to its case: it is the last one
        // received, at index count - 1.
        ASSERT_TRUE(peer.waitForReceived(++count)) << c.expected;
        const std::string text = peer.received()[count - 1];
        EXPECT_EQ(SequenceOf(text), previous + 1) << text;
        previous = SequenceOf(text);
        char expected[512];
        snprintf(expected, sizeof expected, c.expected, previous);
        EXPECT_EQ(text, expected);
        // This call must not take a number either, or the next case would fail on previous + 1.
        EXPECT_EQ(c.send(nullptr), 0);  // no telescope: nothing sent
    }
    EXPECT_EQ(peer.received().size(), count);
}

TEST_F(HalcyonDriver, NumberingContinuesAcrossADroppedSocketAndItsReconnection)
{
    open();
    const int last = SequenceOf(peer.received().back());
    // Refusing comes before the drop. The other way round, the client could be connected again
    // before the checks of the closed state below have run.
    peer.setRefusing(true);
    peer.drop();
    // The drop happens at the peer's end; onClose tells the test that the client has noticed it.
    ASSERT_TRUE(WaitUntil([this] { return closes >= 1; }));
    // While the socket is down nothing is sent: every sending operation says so at once (-1),
    // takes no number and leaves the mount's state as the telescope last reported it.
    double target, targetDec;
    // 40 degrees is well inside the altitude limits, so the refusal below can come from the
    // missing link alone.
    positionAtAltitude(40, &target, &targetDec);
    EXPECT_EQ(telescope.gotoRaDec(target, targetDec), ScopeLinkNotConfigured);
    EXPECT_FALSE(telescope.isSlewing);
    EXPECT_EQ(telescope.move(CTelescope::North, true), ScopeLinkNotConfigured);
    EXPECT_EQ(telescope.stop(), ScopeLinkNotConfigured);
    EXPECT_EQ(HalcyonRequestMountStatus(&telescope), ScopeLinkNotConfigured);
    EXPECT_EQ(HalcyonInitialize(telescope, false), ScopeLinkNotConfigured);
    // The refresh had reported 0.5 and 0.25, yet with the socket down a read succeeds and leaves
    // the last position alone.
    expectPositionKept(telescope);
    // Five operations were refused above and the counter still stands at the last number sent, so
    // there will be no gap after the reconnection.
    EXPECT_EQ(HalcyonSequenceCounter(), last);

    // The socket reconnects by itself once the telescope takes connections again, and refreshes
    // the status once more, numbered onwards.
    peer.setRefusing(false);
    // Twenty texts from the first opening and twenty from the second. The wait is longer than
    // elsewhere because the client reconnects in its own time.
    ASSERT_TRUE(peer.waitForReceived(40, 30s));
    EXPECT_EQ(peer.connections(), 2);
    const std::vector<std::string> again = sentSince(20);
    EXPECT_EQ(again[0], PlainCommand("FactoryCalibrationController", "GetStatus", last + 1));
    // again[i] carries last + 1 + i, so the twentieth text, at index 19, has last + 20.
    for (size_t i = 1; i < again.size(); i++) EXPECT_EQ(SequenceOf(again[i]), last + 1 + static_cast<int>(i));
    EXPECT_EQ(telescope.close(), ScopeSuccess);
    // After close() there is no socket object at all, and a request gives the same result as with
    // a dropped one.
    EXPECT_EQ(telescope.webSocket, nullptr);
    EXPECT_EQ(HalcyonRequestMountStatus(&telescope), ScopeLinkNotConfigured);
}

TEST_F(HalcyonDriver, SequenceNumbersWrapToOne)
{
    open();
    // The counter is returned by reference, so the test can set it two below the wrap. The next
    // number is 2147483647, the largest 32-bit signed value, and the one after it is 1: neither 0
    // nor a negative number is sent.
    HalcyonSequenceCounter() = 2147483646;
    ASSERT_EQ(HalcyonRequestModel(&telescope), 0);
    ASSERT_EQ(HalcyonRequestModel(&telescope), 0);
    ASSERT_TRUE(peer.waitForReceived(22));
    EXPECT_EQ(SequenceOf(peer.received()[20]), 2147483647);
    EXPECT_EQ(SequenceOf(peer.received()[21]), 1);
}

TEST_F(HalcyonDriver, GotoEndsWhereTheTelescopeReportsItAndStopsAtItsLimits)
{
    open();
    double ra, dec;
    positionAtAltitude(40, &ra, &dec);
    ASSERT_EQ(telescope.gotoRaDec(ra, dec), ScopeSuccess);
    EXPECT_TRUE(telescope.isSlewing);
    EXPECT_EQ(telescope.targetRA, ra);
    // The refresh fills indexes 0 to 19, so the GoTo is the 21st text, at index 20.
    ASSERT_TRUE(peer.waitForReceived(21));
    const json sent = json::parse(peer.received()[20]);
    EXPECT_EQ(sent["Command"], "GotoRaDec");
    EXPECT_EQ(sent["Ra"], ra);  // J2000 radians, unconverted
    EXPECT_EQ(sent["Dec"], dec);

    // Position reads follow the telescope's notifications until it reports the GoTo over.
    double readRa = 0, readDec = 0;
    // Both parts are needed. The model first reports the old position with IsGotoOver false and,
    // about 100 ms later, the target with it true. Exact equality is possible because 17
    // significant digits give back the same double.
    ASSERT_TRUE(WaitUntil([&] {
        EXPECT_EQ(telescope.getRaDec(&readRa, &readDec), ScopeSuccess);
        return readRa == ra && !telescope.isSlewing;
    }));
    EXPECT_EQ(readRa, ra);
    EXPECT_EQ(readDec, dec);
    EXPECT_EQ(telescope.lastRA, ra);
    EXPECT_TRUE(telescope.aligned);

    // Targets outside the altitude limits are refused before anything is sent.
    const size_t count = peer.received().size();
    // Five degrees below the horizon, under the default lower limit of 0.
    positionAtAltitude(-5, &ra, &dec);
    EXPECT_EQ(telescope.gotoRaDec(ra, dec), ScopeOutsideSlewLimits);
    // Comparisons with NaN are false, so a test for "below low or above high" would let it pass.
    // The check has to refuse it all the same.
    EXPECT_EQ(telescope.gotoRaDec(std::nan(""), 0), ScopeOutsideSlewLimits);
    // Set in degrees and read back in radians: 10 becomes 0.1745 and 80 becomes 1.3963.
    EXPECT_EQ(HalcyonSetAltitudeLimits(telescope, 10, 80), ScopeSuccess);
    double low, high;
    HalcyonGetAltitudeLimits(&low, &high);
    EXPECT_DOUBLE_EQ(low, 0.1745329251993889);
    EXPECT_DOUBLE_EQ(high, 1.3962634015951112);
    // 85 degrees here and 5 below both lie inside the default limits, so it is the new limits of
    // 10 and 80 that refuse them.
    positionAtAltitude(85, &ra, &dec);
    EXPECT_EQ(telescope.gotoRaDec(ra, dec), ScopeOutsideSlewLimits);
    positionAtAltitude(5, &ra, &dec);
    EXPECT_EQ(telescope.gotoRaDec(ra, dec), ScopeOutsideSlewLimits);
    std::this_thread::sleep_for(50ms);
    EXPECT_EQ(peer.received().size(), count);

    // A new open resets the limits.
    telescope.close();
    // The new open sends the twenty requests again, so with the one GoTo that follows the total
    // becomes count + 21.
    open();
    HalcyonGetAltitudeLimits(&low, &high);
    EXPECT_EQ(low, 0);
    // In radians and slightly less than a quarter turn. The 85 degrees refused a moment ago are
    // accepted again.
    EXPECT_EQ(high, 1.5707963267945);
    positionAtAltitude(85, &ra, &dec);
    EXPECT_EQ(telescope.gotoRaDec(ra, dec), ScopeSuccess);
    ASSERT_TRUE(peer.waitForReceived(count + 21));

    // Sync is not supported, and sends nothing.
    EXPECT_EQ(telescope.syncRaDec(ra, dec), ScopeCommandNotSupported);
    EXPECT_FALSE(telescope.canSync());
    EXPECT_TRUE(telescope.canGoto());
    EXPECT_TRUE(telescope.hasFocuser());
    std::this_thread::sleep_for(50ms);
    EXPECT_EQ(peer.received().size(), count + 21);
}

TEST_F(HalcyonDriver, MotionFollowsTheRateTableAndAStopEndsACentring)
{
    open();
    struct Case {
        // The index into the rate table. The cases show it: 0 gives rate 0, 1 gives 2, 2 gives 4,
        // 3 gives 6 and 4 gives 9. Index 5 lies past the end and gives 0.
        uint16_t rateIndex;
        int directions;
        bool start;
        int altRate, azmRate;
    };
    constexpr int N = CTelescope::North, S = CTelescope::South, E = CTelescope::East, W = CTelescope::West;
    // North and west are positive, south and east negative. With opposite directions pressed
    // together, north wins over south and west over east: {1, N | S} gives AltRate 2. A release
    // sends both rates as 0, whatever the index and directions.
    const Case cases[] = {
        {4, N | W, true, 9, 9}, {4, S | E, true, -9, -9}, {0, N, true, 0, 0},  {5, W, true, 0, 0},
        {1, N | S, true, 2, 0}, {3, E | W, true, 0, 6},   {2, S, true, -4, 0}, {4, N | E, false, 0, 0},
    };
    size_t count = peer.received().size();
    for (const Case& c : cases) {
        telescope.slewRate = c.rateIndex;
        ASSERT_EQ(HalcyonMove(telescope, c.directions, c.start), ScopeSuccess);
        ASSERT_TRUE(peer.waitForReceived(++count));
        const std::string text = peer.received()[count - 1];
        char expected[256];
        // The number is taken from the text itself, so this comparison covers the rates and the
        // form, not the numbering.
        snprintf(expected, sizeof expected,
                 "{\"AltRate\": %d, \"AzmRate\": %d, \"Command\": \"Slew\", \"Destination\": \"Mount\", "
                 "\"SequenceID\": %d, \"Source\": \"HalcyonMobileApp\", \"Type\": \"Command\"}",
                 c.altRate, c.azmRate, SequenceOf(text));
        EXPECT_EQ(text, expected) << c.rateIndex << " " << c.directions;
    }

    // Through the telescope: pressing and releasing a button, with the motion flags following.
    ASSERT_EQ(telescope.setSlewRate(3), ScopeSuccess);
    // With rate index 3 the press sends AltRate 6 and the release sends 0, checked below once both
    // texts are in.
    ASSERT_EQ(telescope.move(N, true), ScopeSuccess);
    EXPECT_EQ(telescope.motionFlags, N);
    ASSERT_EQ(telescope.move(N, false), ScopeSuccess);
    EXPECT_EQ(telescope.motionFlags, 0);
    ASSERT_TRUE(peer.waitForReceived(count + 2));
    EXPECT_EQ(json::parse(peer.received()[count])["AltRate"], 6);
    EXPECT_EQ(json::parse(peer.received()[count + 1])["AltRate"], 0);
    count += 2;

    // A stop while the telescope centres a target halts the task first; in any other state only
    // the slew stops.
    {
        // The model is changed as well as the message sent, because later notifications and
        // GetStatus replies carry the model's whole task state.
        std::lock_guard lock(model.mutex);
        model.task["State"] = "CENTERING_TARGET";
        peer.sendMessage(TelescopeModel::notify("TaskController", model.task));
    }
    // stop() decides by the cached task state, so the notification has to be in the cache before
    // it is called.
    ASSERT_TRUE(WaitUntil([] { return HalcyonCachedTaskState() == HalcyonTaskCenteringTarget; }));
    ASSERT_EQ(telescope.stop(), ScopeSuccess);
    ASSERT_TRUE(peer.waitForReceived(count + 2));
    // The order matters to the test: the halt goes out first and the slew with both rates 0 after
    // it.
    EXPECT_EQ(json::parse(peer.received()[count])["Command"], "HaltTasks");
    EXPECT_EQ(json::parse(peer.received()[count + 1])["Command"], "Slew");
    EXPECT_EQ(json::parse(peer.received()[count + 1])["AltRate"], 0);
    EXPECT_EQ(json::parse(peer.received()[count + 1])["AzmRate"], 0);
    count += 2;
    ASSERT_TRUE(WaitUntil([] { return HalcyonCachedTaskState() == HalcyonTaskIdle; }));  // the telescope's word
    EXPECT_FALSE(telescope.isSlewing);
    EXPECT_EQ(telescope.motionFlags, 0);
    // With the task idle again the same call sends one text instead of two.
    ASSERT_EQ(telescope.stop(), ScopeSuccess);
    ASSERT_TRUE(peer.waitForReceived(count + 1));
    EXPECT_EQ(json::parse(peer.received()[count])["Command"], "Slew");
    std::this_thread::sleep_for(50ms);
    EXPECT_EQ(peer.received().size(), count + 1);
}

TEST_F(HalcyonDriver, ImagingAndTheReadOnlySwitchRefuseMotionWithoutSending)
{
    open();
    double ra, dec;
    positionAtAltitude(40, &ra, &dec);
    for (const char* state : {"IMAGING_OBJECT", "IMAGING_LIST"}) {
        {
            std::lock_guard lock(model.mutex);
            model.task["State"] = state;
            peer.sendMessage(TelescopeModel::notify("TaskController", model.task));
        }
        // Motion is refused by the cached state, so the calls below would go out if they ran
        // before the notification had arrived.
        ASSERT_TRUE(WaitUntil([] { return HalcyonIsImaging(); })) << state;
        const size_t count = peer.received().size();
        EXPECT_EQ(telescope.gotoRaDec(ra, dec), ScopeBusyImaging);
        EXPECT_EQ(telescope.move(CTelescope::North, true), ScopeBusyImaging);
        EXPECT_EQ(telescope.stop(), ScopeBusyImaging);
        EXPECT_FALSE(telescope.isSlewing);
        std::this_thread::sleep_for(50ms);
        EXPECT_EQ(peer.received().size(), count) << state;
        // Sent without touching the model, which still holds the imaging state. That is enough
        // here because the cache takes the new State and no task status is asked for afterwards.
        peer.send(R"({"Source": "TaskController", "Command": "GetStatus", "State": "IDLE"})");
        ASSERT_TRUE(WaitUntil([] { return !HalcyonIsImaging(); }));
    }

    // Set once the task is idle, so the refusals below come from the switch and carry its own code
    // instead of ScopeBusyImaging.
    telescope.halcyonReadOnly = true;
    const size_t count = peer.received().size();
    EXPECT_EQ(telescope.gotoRaDec(ra, dec), ScopeSmartTelescopeRefused);
    EXPECT_EQ(telescope.move(CTelescope::West, true), ScopeSmartTelescopeRefused);
    EXPECT_EQ(HalcyonInitialize(telescope, false), ScopeSmartTelescopeRefused);
    // Sending by number meets the same switch as the calls above, so it cannot be passed by going
    // below them. 15008 is the mount's GotoRaDec.
    for (int id : {15008, 15013, 18017, 19009, 19023})
        EXPECT_EQ(HalcyonSendCommand(telescope, id), ScopeSmartTelescopeRefused) << id;
    std::this_thread::sleep_for(50ms);
    EXPECT_EQ(peer.received().size(), count);
    EXPECT_EQ(HalcyonRequestFocuserLimits(&telescope), ScopeSuccess);  // reading is still allowed
    EXPECT_TRUE(peer.waitForReceived(count + 1));
    telescope.halcyonReadOnly = false;
}

// Initialising slews the telescope about the sky on its own: position reads only note that it
// waits for it, and the command goes out when the user asks.
TEST_F(HalcyonDriver, APositionPollNeverInitialisesTheTelescope)
{
    {
        // Changed before open(), so that the very first status the client caches says neither
        // ready nor aligned.
        std::lock_guard lock(model.mutex);
        model.task["IsReady"] = false;
        model.mount["IsAligned"] = false;
    }
    open();
    const size_t count = peer.received().size();
    for (int i = 0; i < 10; i++) {
        double ra = 3, dec = 4;  // the driver writes nothing
        // The two reads of each round differ. HalcyonGetRaDec() reports success and leaves ra and
        // dec as they were, while getRaDec() in expectPositionKept() fills them from the last
        // position.
        EXPECT_EQ(HalcyonGetRaDec(telescope, &ra, &dec), ScopeSuccess);
        EXPECT_EQ(ra, 3);
        EXPECT_EQ(dec, 4);
        expectPositionKept(telescope);
    }
    // This flag is what the reads leave behind. It is false again once the telescope has reported
    // ready and aligned and its position has been read.
    EXPECT_TRUE(HalcyonInitializeWanted());
    std::this_thread::sleep_for(50ms);
    EXPECT_EQ(peer.received().size(), count);

    // The user's request: the device's local date and time, its time zone and the site.
    ASSERT_EQ(HalcyonInitialize(telescope, false), ScopeSuccess);
    ASSERT_TRUE(peer.waitForReceived(count + 1));
    char site[128];
    // %.17g is the form in which the client writes its numbers, so the site can be compared as
    // text.
    snprintf(site, sizeof site, "\"Latitude\": %.17g, \"Longitude\": %.17g, ", telescope.latitude, telescope.longitude);
    // The date, the time and the number are matched as patterns because they change from run to
    // run; the rest is fixed. The site text goes in unescaped, and its dots match themselves like
    // any other character.
    const std::regex form(std::string(R"(\{"Command": "RunInitialize", "Date": "\d\d \d\d \d{4}", )") +
                          R"("Destination": "TaskController", "FakeInitialize": false, )" + site +
                          R"("SequenceID": \d+, "Source": "HalcyonMobileApp", "Time": "\d\d:\d\d:\d\d", )" +
                          R"("TimeZone": "Europe/Paris", "Type": "Command"\})");
    const std::string text = peer.received()[count];
    EXPECT_TRUE(std::regex_match(text, form)) << text;
    const json sent = json::parse(text);
    struct tm now {};
    const time_t clock = time(nullptr);
    localtime_r(&clock, &now);
    // The date has the form "dd dd dddd", so the year starts at index 6. It is compared with the
    // local year, since the command carries the device's local date.
    EXPECT_EQ(std::stoi(sent["Date"].get<std::string>().substr(6)), now.tm_year + 1900);

    // Once the telescope reports itself ready and aligned the position is read.
    {
        std::lock_guard lock(model.mutex);
        model.task["IsReady"] = true;
        model.mount["IsAligned"] = true;
        // Both are sent because the position needs both: readiness comes from the task controller
        // and alignment from the mount.
        peer.sendMessage(TelescopeModel::notify("TaskController", model.task));
        peer.sendMessage(TelescopeModel::notify("Mount", model.mount));
    }
    double ra = 3, dec = 4;
    ASSERT_TRUE(WaitUntil([&] {
        telescope.getRaDec(&ra, &dec);
        return ra == 0.5;
    }));
    EXPECT_EQ(dec, 0.25);
    EXPECT_FALSE(HalcyonInitializeWanted());

    // Refusals: already initialising, or no site.
    peer.send(R"({"Source": "TaskController", "Command": "GetStatus", "State": "INITIALIZING"})");
    ASSERT_TRUE(WaitUntil([] { return HalcyonCachedTaskState() == HalcyonTaskInitializing; }));
    EXPECT_EQ(HalcyonInitialize(telescope, true), ScopeSmartTelescopeRefused);
    peer.send(R"({"Source": "TaskController", "Command": "GetStatus", "State": "IDLE"})");
    ASSERT_TRUE(WaitUntil([] { return HalcyonCachedTaskState() == HalcyonTaskIdle; }));
    // A site of zeros counts as no site. The task was set back to idle first, or the refusal for a
    // running initialisation would have come instead.
    telescope.setSite(0, 0, 0);
    EXPECT_EQ(HalcyonInitialize(telescope, true), ScopeNoSite);
    std::this_thread::sleep_for(50ms);
    // One text more than before the polling: the single RunInitialize. Neither the reads nor the
    // two refusals sent anything.
    EXPECT_EQ(peer.received().size(), count + 1);
}

TEST_F(HalcyonDriver, APlaceOffTheSkyIsABadReply)
{
    open();
    double ra = 0, dec = 0;
    ASSERT_EQ(HalcyonGetRaDec(telescope, &ra, &dec), ScopeSuccess);
    const double keptRa = ra, keptDec = dec;
    // Both values bad, then the declination alone, then the right ascension alone, so each of the
    // two has to be checked by itself.
    const std::pair<double, double> places[] = {{1e300, -1000}, {0.5, -1000}, {1e300, 0.25}};
    for (const auto& [badRa, badDec] : places) {
        // Put straight into the cache, without the socket, so the read below sees it at once. The
        // members are added to the entry, which keeps the readiness and alignment from the
        // refresh.
        HalcyonCacheMessage(
            {{"Source", "Mount"}, {"Command", "GetStatus"}, {"Type", "Notification"}, {"Ra", badRa}, {"Dec", badDec}});
        EXPECT_EQ(HalcyonGetRaDec(telescope, &ra, &dec), ScopeBadReply) << badRa << " " << badDec;
        // A bad reply leaves the caller's values alone, even when one of the two was in range, so
        // half a position is never handed out.
        EXPECT_EQ(ra, keptRa);
        EXPECT_EQ(dec, keptDec);
    }
}

TEST_F(HalcyonDriver, ErrorRepliesReachTheHandlerWithTheirCodeAndText)
{
    {
        std::lock_guard lock(model.mutex);
        // Two kinds of error: -80 is in the mount's list and has a text of its own, while 7 is not
        // in the System's list. GetModel belongs to the refresh, so opening has to get past an
        // error reply as well.
        model.replies["GotoRaDec"] = {{"ErrorCode", -80}, {"ErrorMessage", "target too low"}};
        model.replies["GetModel"] = {{"ErrorCode", 7}};
    }
    open();
    double ra, dec;
    // 30 degrees passes the client's own limits, so the command goes out and the refusal is the
    // telescope's.
    positionAtAltitude(30, &ra, &dec);
    ASSERT_EQ(telescope.gotoRaDec(ra, dec), ScopeSuccess);  // sent; the refusal comes later
    ASSERT_TRUE(WaitUntil([this] {
        for (const HandlerCallHalcyonDriver& call : handlerCalls())
            if (call.command == 15008) return true;
        return false;
    }));
    // Covers the whole refresh too: apart from GotoRaDec and GetModel, which is 18005, each reply
    // has to arrive with error code 0.
    for (const HandlerCallHalcyonDriver& call : handlerCalls()) {
        if (call.command == 15008) {
            EXPECT_EQ(call.type, 2);
            EXPECT_EQ(call.source, 15);
            EXPECT_EQ(call.errorCode, -80);
            EXPECT_EQ(call.errorText,
                      "The GoTo target coordinates were below the horizon, too close to zenith, or out of range of "
                      "the mount. Please choose a different target.");
        } else if (call.command == 18005) {
            EXPECT_EQ(call.errorCode, -404);
            EXPECT_EQ(call.errorText, "");
        } else {
            EXPECT_EQ(call.errorCode, 0) << call.command;
        }
    }
    // The error is kept under GotoRaDec, in an entry of its own. The mount's GetStatus entry is
    // untouched, which is why the position can still be read below.
    EXPECT_EQ(HalcyonCacheLookup("Mount", "GotoRaDec")["ErrorCode"], -80);
    // The position stays the one the telescope reported.
    double readRa = 0, readDec = 0;
    EXPECT_EQ(telescope.getRaDec(&readRa, &readDec), ScopeSuccess);
    EXPECT_EQ(readRa, 0.5);
    EXPECT_EQ(readDec, 0.25);
}

TEST_F(HalcyonDriver, MalformedLateAndOutOfOrderRepliesNeverHoldTheCaller)
{
    open();
    // Not JSON, and members of the wrong types: ignored, nothing read from them.
    peer.send("abc");
    // This is valid JSON and so does reach the cache, where the text and the null take the place
    // of the earlier numbers. The read has to notice the types and keep the last position.
    peer.send(R"({"Source": "Mount", "Command": "GetStatus", "Type": "Notification", "Ra": "1.0", "Dec": null,
                  "IsAligned": "yes"})");
    // A good message sent last serves as a marker: once the handler has heard of 9006, the two
    // before it have been dealt with.
    peer.send(R"({"Source": "Focuser", "Command": "GetStatus", "Type": "Notification", "Position": 7})");
    // The handler hears of a message after the cache has taken it: wait for the handler.
    ASSERT_TRUE(WaitUntil([this] { return !handlerCalls().empty() && handlerCalls().back().command == 9006; }));
    EXPECT_FALSE(HalcyonCacheLookup("Focuser", "GetStatus").is_null());
    expectPositionKept(telescope);

    // Replies that come late, and in another order than asked: the task status is answered only
    // after the mount configuration asked after it. Every call returns at once, and the cache
    // takes each reply when it comes.
    {
        std::lock_guard lock(model.mutex);
        // Held by device and name, so the mount's GetStatus is still answered. The 20 ms on
        // GetMountConfig keep its reply from arriving before the first checks are made.
        model.held.insert("TaskController/GetStatus");
        model.delays["GetMountConfig"] = 20ms;
        model.task["State"] = "FOCUSING";
    }
    const size_t calls = handlerCalls().size();
    ASSERT_EQ(HalcyonRequestTaskStatus(&telescope), ScopeSuccess);
    ASSERT_EQ(HalcyonRequestMountConfig(&telescope), ScopeSuccess);
    EXPECT_EQ(HalcyonCachedTaskState(), HalcyonTaskIdle);  // not answered yet
    expectPositionKept(telescope);
    // The one reply on its way is the mount configuration, so a longer list means that it has
    // arrived while the task status is still held.
    ASSERT_TRUE(WaitUntil([&] { return handlerCalls().size() > calls; }));
    EXPECT_EQ(HalcyonCachedTaskState(), HalcyonTaskIdle);  // still not answered
    {
        std::lock_guard lock(model.mutex);
        // The reply was built when the request came, after State had become FOCUSING, so sending
        // it as it stands brings the new state.
        ASSERT_EQ(model.heldReplies.size(), 1u);
        peer.sendMessage(model.heldReplies.front(), 300ms);
    }
    ASSERT_TRUE(WaitUntil([] { return HalcyonCachedTaskState() == HalcyonTaskFocusing; }));
    // Waited for separately, since the state can be seen in the cache before the handler has been
    // called for it.
    ASSERT_TRUE(WaitUntil([&] { return handlerCalls().size() >= calls + 2; }));
    const std::vector<HandlerCallHalcyonDriver> after = handlerCalls();
    ASSERT_EQ(after.size(), calls + 2);
    // The order of arrival, the reverse of the order of asking: 15003 is the mount's
    // GetMountConfig and 19008 the task controller's GetStatus.
    EXPECT_EQ(after[calls].command, 15003);
    EXPECT_EQ(after[calls + 1].command, 19008);
}

TEST_F(HalcyonDriver, ASilentTelescopeEndsInASocketErrorWithinTheTimeOut)
{
    ScriptedSmartTelescope silent(ScriptedSmartTelescope::Mode::Silent);
    CTelescope t;
    aim(t, silent);
    // Set before open(), so that the wait for the WebSocket to answer ends after 300 ms and the
    // test does not have to sit through a longer default.
    t.timeoutMs = 300;
    ASSERT_EQ(t.open(nullptr, nullptr), ScopeSuccess);  // the port answers; the WebSocket never does
    double target, targetDec;
    positionAtAltitude(40, &target, &targetDec);
    expectPositionKept(t);
    EXPECT_EQ(t.gotoRaDec(target, targetDec), ScopeLinkNotConfigured);
    EXPECT_EQ(t.move(CTelescope::North, true), ScopeLinkNotConfigured);
    EXPECT_FALSE(t.isSlewing);
    // open() has already returned success, so the failure arrives later, through onError. The
    // fixture's own telescope is not open yet, so errors[0] belongs to this one.
    ASSERT_TRUE(WaitUntil([this] {
        std::lock_guard lock(callsMutex);
        return !errors.empty();
    }));
    {
        std::lock_guard lock(callsMutex);
        EXPECT_EQ(errors[0], ScopeWebSocketError);
    }
    EXPECT_EQ(t.close(), ScopeSuccess);
    EXPECT_EQ(t.webSocket, nullptr);

    // A telescope that takes the connection and then answers nothing: commands go out, reads
    // keep the last position.
    peer.setScript(nullptr);
    // The waits for cached replies are left out, as they could not succeed against a peer without
    // a script.
    open(/*answered=*/false);
    const size_t count = peer.received().size();
    // With nothing cached the task state is unknown, which does not count as imaging, so the GoTo
    // is sent.
    EXPECT_EQ(telescope.gotoRaDec(target, targetDec), ScopeSuccess);
    expectPositionKept(telescope);
    EXPECT_TRUE(peer.waitForReceived(count + 1));
}

TEST_F(HalcyonDriver, FocuserLimitsAndStatusComeFromTheTelescopesReplies)
{
    open();
    int32_t low = 0, high = 0;
    ASSERT_TRUE(HalcyonCachedFocuserMin(&low));
    ASSERT_TRUE(HalcyonCachedFocuserMax(&high));
    EXPECT_EQ(low, 1000);
    EXPECT_EQ(high, 35000);

    // A focuser move reported in parts: the cached status adds them up.
    peer.send(R"({"Source": "Focuser", "Command": "GetStatus", "Type": "Notification", "Position": 12000,
                  "IsMoveToOver": false, "Velocity": 120.5})");
    peer.send(R"({"Source": "Focuser", "Command": "GetStatus", "Type": "Notification", "Position": 12500,
                  "IsMoveToOver": true})");
    Halcyon::FocuserGetStatusResponseNotificationPayload focuser;
    // The first message says false, so true means that the second has been merged. Position then
    // comes from the second message, and Velocity, which it lacks, is still the 120.5 of the
    // first.
    ASSERT_TRUE(WaitUntil([&] { return focuser.loadLatest() && focuser.isMoveToOver.value; }));
    EXPECT_EQ(focuser.position.value, 12500);
    EXPECT_EQ(focuser.velocity.value, 120.5);
    // No message has carried this member, and present tells that apart from a value of false.
    EXPECT_FALSE(focuser.isCalibrationComplete.present);
    // The handler may not have been called for the second notification yet. The first has the same
    // type, source and command, so the checks hold either way.
    const std::vector<HandlerCallHalcyonDriver> calls = handlerCalls();
    EXPECT_EQ(calls.back().type, 1);
    EXPECT_EQ(calls.back().source, 9);
    EXPECT_EQ(calls.back().command, 9006);

    // New limits when asked again; none after the telescope closes.
    {
        std::lock_guard lock(model.mutex);
        // These members replace the 1000 and 35000 from then on, but the client keeps its old
        // limits until it asks again.
        model.replies["GetPositionLimits"] = {{"Min", 500}, {"Max", 40000}};
    }
    ASSERT_EQ(HalcyonRequestFocuserLimits(&telescope), ScopeSuccess);
    ASSERT_TRUE(WaitUntil([&] { return HalcyonCachedFocuserMin(&low) && low == 500; }));
    telescope.close();
    EXPECT_FALSE(HalcyonCachedFocuserMin(&low));
    EXPECT_FALSE(focuser.loadLatest());
}

// The socket's thread stores a stream of positions while the main thread polls: every position
// read is one the telescope sent (run under ThreadSanitizer by make test-threads).
TEST_F(HalcyonDriver, PositionPollsWhileTheSocketThreadReceives)
{
    {
        std::lock_guard lock(model.mutex);
        model.mount["Ra"] = 0.0;  // the position before the stream, which a read may see first
        model.mount["Dec"] = 0.0;
    }
    open();
    constexpr int kCount = 400;
    // Dec is the exact negative of Ra in each message, and the zeros set before opening fit this
    // too. A read that took Ra from one message and Dec from the next, such as 0.005 with -0.004,
    // would break the equality below.
    for (int k = 1; k <= kCount; k++)
        peer.sendMessage(json{{"Source", "Mount"},
                              {"Command", "GetStatus"},
                              {"Type", "Notification"},
                              {"Ra", k * 0.001},
                              {"Dec", -k * 0.001},
                              {"IsAligned", true},
                              {"IsGotoOver", k < kCount}});
    int reads = 0;
    double ra = 0, dec = 0;
    ASSERT_TRUE(WaitUntil([&] {
        EXPECT_EQ(telescope.getRaDec(&ra, &dec), ScopeSuccess);
        EXPECT_EQ(dec, -ra);
        reads++;
        // The same product as in the last message, so the comparison is exact. Positions in
        // between may be missed; the test asks for the last one alone.
        return ra == kCount * 0.001;
    }));
    // No GoTo was asked for through this telescope: reading a position sets isSlewing from the
    // cached IsGotoOver.
    EXPECT_TRUE(telescope.isSlewing);  // the last one says the GoTo is not over
    EXPECT_GT(reads, 0);
}

TEST_F(HalcyonDriver, SentCommandsGoToTheCommunicationLog)
{
    const std::string path = testing::TempDir() + "halcyon-comm.log";
    open(true, path.c_str());
    const std::vector<std::string> sent = peer.received();
    // The log is read after the telescope has been closed, when no more records are added to it.
    telescope.close();
    FILE* log = fopen(path.c_str(), "r");
    ASSERT_NE(log, nullptr);
    std::string content;
    char buffer[4096];
    for (size_t n; (n = fread(buffer, 1, sizeof buffer, log)) > 0;) content.append(buffer, n);
    fclose(log);
    size_t records = 0;
    // Moving on by one character after each match keeps find() from returning the same place for
    // ever.
    for (size_t at = 0; (at = content.find("Sent ASCII at ", at)) != std::string::npos; at++) records++;
    EXPECT_EQ(records, 20u);
    // The newlines on both sides show that the text is logged whole, byte for byte as the
    // telescope received it. The first and the last request stand for the twenty.
    EXPECT_NE(content.find(" with error 0:\n" + sent[0] + "\n"), std::string::npos);
    EXPECT_NE(content.find(" with error 0:\n" + sent[19] + "\n"), std::string::npos);
    // The replies to the refresh have come in by now and none of them is logged: over this
    // connection the log holds what was sent.
    EXPECT_EQ(content.find("Received"), std::string::npos);
    std::remove(path.c_str());
}
