// The receive side of the smart-telescope client: the status cache (merging, errors, emptying),
// the message handler's arguments, the cached values read by the driver and the screens, and the
// cache under concurrent receiving and reading.
#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include <nlohmann/json.hpp>

#include "CTelescope.h"
#include "EngineStrings.h"
#include "halcyon/FocuserGetStatusResponseNotificationPayload.h"
#include "halcyon/MountGetStatusResponseNotificationPayload.h"
#include "HalcyonCachedValues.h"
#include "HalcyonClient.h"
#include "HalcyonStatusCache.h"
#include "PeakMemory.h"
#include "TelescopeResults.h"
#include "TestBridge.h"

using nlohmann::json;

namespace {

struct HandlerCall {
    int type, source, command, errorCode;
    std::string errorText, json;
};

class HalcyonClient : public ::testing::Test {
protected:
    void SetUp() override
    {
        HalcyonClearCache();
        telescope.scopeId = 92;
        telescope.onHalcyonMessage = [this](int type, int source, int command, int errorCode,
                                            const std::string& errorText, const std::string& text) {
            calls.push_back({type, source, command, errorCode, errorText, text});
        };
    }
    void TearDown() override
    {
        HalcyonClearCache();
        testbridge::ClearTranslations();
        SetEngineLanguage(0);
    }

    int receive(const std::string& text) { return HalcyonHandleMessage(telescope, text); }

    CTelescope telescope;
    std::vector<HandlerCall> calls;
};

}  // namespace

TEST_F(HalcyonClient, NotificationsOfOneDeviceAndCommandAddUpUntilAnError)
{
    ASSERT_EQ(receive(R"({"Source": "Mount", "Command": "GetStatus", "Type": "Notification", "Alt": 0.5})"), 0);
    ASSERT_EQ(receive(R"({"Source": "Mount", "Command": "GetStatus", "Type": "Notification", "Azm": 1.5,
                          "SequenceID": 12})"),
              0);
    EXPECT_EQ(HalcyonCacheLookup("Mount", "GetStatus"), json::parse(R"({"Alt": 0.5, "Azm": 1.5, "SequenceID": 12})"));

    // A message with an error replaces the entry by itself alone, and so does the next message
    // without one.
    receive(R"({"Source": "Mount", "Command": "GetStatus", "Type": "Response", "ErrorCode": -80,
                "ErrorMessage": "below"})");
    EXPECT_EQ(HalcyonCacheLookup("Mount", "GetStatus"), json::parse(R"({"ErrorCode": -80, "ErrorMessage": "below"})"));
    receive(R"({"Source": "Mount", "Command": "GetStatus", "Type": "Notification", "Alt": 0.25, "ErrorCode": 0})");
    EXPECT_EQ(HalcyonCacheLookup("Mount", "GetStatus"), json::parse(R"({"Alt": 0.25, "ErrorCode": 0})"));
    // A code outside the device's list counts as an error.
    receive(R"({"Source": "Mount", "Command": "GetStatus", "Type": "Notification", "ErrorCode": 5})");
    receive(R"({"Source": "Mount", "Command": "GetStatus", "Type": "Notification", "Azm": 2})");
    EXPECT_EQ(HalcyonCacheLookup("Mount", "GetStatus"), json::parse(R"({"Azm": 2})"));

    // Other commands of the device, and the same command of another device, are other entries.
    receive(R"({"Source": "Focuser", "Command": "GetStatus", "Position": 1200})");
    EXPECT_EQ(HalcyonCacheLookup("Mount", "GetStatus"), json::parse(R"({"Azm": 2})"));
    EXPECT_EQ(HalcyonCacheLookup("Focuser", "GetStatus")["Position"], 1200);
    EXPECT_TRUE(HalcyonCacheLookup("Mount", "GetPosition").is_null());
    EXPECT_TRUE(HalcyonCacheLookup("Dome", "GetStatus").is_null());
}

TEST_F(HalcyonClient, MessagesReachTheHandlerAsNumbersWithTheDeviceErrorText)
{
    const std::string notification =
        R"({"Type":"Notification","Source":"Mount","Command":"GetStatus","Destination":"HalcyonMobileApp","Ra":1.0})";
    ASSERT_EQ(receive(notification), 0);
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].type, 1);
    EXPECT_EQ(calls[0].source, 15);
    EXPECT_EQ(calls[0].command, 15005);
    EXPECT_EQ(calls[0].errorCode, 0);
    EXPECT_EQ(calls[0].errorText, "");
    // The parsed message written again in the client's own form, not the received bytes.
    EXPECT_EQ(calls[0].json, R"({"Command": "GetStatus", "Destination": "HalcyonMobileApp", "Ra": 1, )"
                             R"("Source": "Mount", "Type": "Notification"})");

    // The error text is the table's, translated; never the device's own message.
    SetEngineLanguage(2);
    testbridge::SetTranslation("Failed to find focus. Try focussing manually.", "Mise au point introuvable.");
    receive(R"({"Type": "Response", "Source": "Focuser", "Command": "MoveTo", "ErrorCode": -36,
                "ErrorMessage": "focus lost"})");
    receive(R"({"Type": "Response", "Source": "TaskController", "Command": "RunImaging", "ErrorCode": -20})");
    receive(R"({"Type": "Response", "Source": "Mount", "Command": "Slew", "ErrorCode": 3})");
    ASSERT_EQ(calls.size(), 4u);
    EXPECT_EQ(calls[1].type, 2);
    EXPECT_EQ(calls[1].command, 9011);
    EXPECT_EQ(calls[1].errorCode, -36);
    EXPECT_EQ(calls[1].errorText, "Mise au point introuvable.");
    EXPECT_EQ(calls[2].errorCode, -20);
    EXPECT_EQ(calls[2].errorText, "");  // accepted, without a text
    EXPECT_EQ(calls[3].errorCode, -404);

    // A value that is not an object is cached as an empty object under empty names; a text that
    // is not JSON changes nothing and calls nobody.
    ASSERT_EQ(receive("[1, 2]"), 0);
    ASSERT_EQ(calls.size(), 5u);
    EXPECT_EQ(calls[4].type, -1);
    EXPECT_EQ(calls[4].source, -1);
    EXPECT_EQ(calls[4].command, -1);
    EXPECT_EQ(calls[4].json, "[1, 2]");
    EXPECT_EQ(HalcyonCacheLookup("", ""), json::object());
    const json before = HalcyonCacheLookup("Mount", "GetStatus");
    EXPECT_EQ(receive("abc"), ScopeNotJson);
    EXPECT_EQ(receive(R"({"Source": "Mount", "Command": "GetStatus", "Alt": 1)"), ScopeNotJson);
    EXPECT_EQ(calls.size(), 5u);
    EXPECT_EQ(HalcyonCacheLookup("Mount", "GetStatus"), before);

    // Without a handler the message is still cached; without Source it goes under the empty name.
    telescope.onHalcyonMessage = nullptr;
    ASSERT_EQ(receive(R"({"Command": "GetStatus", "Alt": 3})"), 0);
    EXPECT_EQ(HalcyonCacheLookup("", "GetStatus")["Alt"], 3);
}

TEST_F(HalcyonClient, CachedValuesAreReadFromTheLatestMessagesUntilTheTelescopeCloses)
{
    int32_t iso = 77, low = -1, high = -1;
    double stretch = -1;
    bool wedge = true;
    EXPECT_FALSE(HalcyonCachedDefaultIso(&iso));
    EXPECT_EQ(iso, 77);
    EXPECT_EQ(HalcyonSupportedIsoValues(), (std::vector<int32_t>{100, 200, 2000}));
    EXPECT_EQ(HalcyonCachedTaskState(), -1);

    receive(R"({"Source": "Camera", "Command": "GetCameraInfo", "MinIso": 150, "MaxIso": 6000, "DefaultIso": "800"})");
    EXPECT_EQ(HalcyonSupportedIsoValues(), (std::vector<int32_t>{200, 500, 1000, 2000, 5000}));
    EXPECT_FALSE(HalcyonCachedDefaultIso(&iso));  // a string
    EXPECT_EQ(iso, 77);
    receive(R"({"Source": "Camera", "Command": "GetCameraInfo", "MinIso": 30000, "DefaultIso": 800})");
    EXPECT_EQ(HalcyonSupportedIsoValues(), (std::vector<int32_t>{100, 200, 2000}));
    EXPECT_TRUE(HalcyonCachedDefaultIso(&iso));
    EXPECT_EQ(iso, 800);

    receive(R"({"Source": "Focuser", "Command": "GetPositionLimits", "Min": 1000.7, "Max": 35000})");
    receive(R"({"Source": "ImageServer", "Command": "GetStretch", "Strength": 0.25})");
    receive(R"({"Source": "Mount", "Command": "GetMountConfig", "OnWedge": false})");
    receive(R"({"Source": "TaskController", "Command": "GetStatus", "IsReady": true, "State": "IMAGING_OBJECT"})");
    EXPECT_TRUE(HalcyonCachedFocuserMin(&low));
    EXPECT_TRUE(HalcyonCachedFocuserMax(&high));
    EXPECT_EQ(low, 1000);
    EXPECT_EQ(high, 35000);
    EXPECT_FALSE(HalcyonCachedStretchBackground(&stretch));
    EXPECT_TRUE(HalcyonCachedStretchStrength(&stretch));
    EXPECT_EQ(stretch, 0.25);
    EXPECT_TRUE(HalcyonCachedOnWedge(&wedge));
    EXPECT_FALSE(wedge);
    EXPECT_EQ(HalcyonCachedTaskState(), 5);
    EXPECT_TRUE(HalcyonIsImaging());

    receive(R"({"Source": "TaskController", "Command": "GetStatus", "ErrorCode": -45})");
    EXPECT_EQ(HalcyonCachedTaskState(), -1);  // the error replaced the state
    EXPECT_FALSE(HalcyonIsImaging());

    // Closing the telescope empties the cache, whatever its protocol.
    telescope.scopeId = 100;
    telescope.connected = true;
    telescope.close();
    low = -1;
    EXPECT_FALSE(HalcyonCachedFocuserMin(&low));
    EXPECT_EQ(low, -1);
    EXPECT_FALSE(HalcyonCachedDefaultIso(&iso));
    Halcyon::FocuserGetStatusResponseNotificationPayload focuser;
    EXPECT_FALSE(focuser.loadLatest());
    EXPECT_FALSE(focuser.filled);
}

// The socket's thread stores messages while the main thread reads: every read sees one whole
// message's state, never a mixture (run under ThreadSanitizer by make test-threads).
TEST_F(HalcyonClient, ConcurrentReceiveAndReadSeeWholeStates)
{
    telescope.onHalcyonMessage = nullptr;
    const std::string states[] = {
        R"({"Source": "TaskController", "Command": "GetStatus", "IsReady": true, "State": "IDLE", "ErrorCode": -45})",
        R"({"Source": "TaskController", "Command": "GetStatus", "IsReady": true, "State": "IMAGING_LIST",
            "ErrorCode": -47})",
    };
    const std::string mounts[] = {
        R"({"Source": "Mount", "Command": "GetStatus", "Ra": 1.0, "Dec": -1.0, "ErrorCode": -80})",
        R"({"Source": "Mount", "Command": "GetStatus", "Ra": 2.0, "Dec": -2.0, "ErrorCode": -81})",
    };
    receive(states[0]);
    receive(mounts[0]);
    std::atomic<bool> done{false};
    std::thread socketThread([&] {
        for (int i = 0; i < 3000; i++) {
            HalcyonHandleMessage(telescope, states[i % 2]);
            HalcyonHandleMessage(telescope, mounts[(i / 3) % 2]);
        }
        done = true;
    });
    int reads = 0, mixed = 0;
    while (!done || reads < 100) {
        const int32_t state = HalcyonCachedTaskState();
        if (state != 0 && state != 4) mixed++;
        Halcyon::MountGetStatusResponseNotificationPayload mount;
        ASSERT_TRUE(mount.loadLatest());
        if (mount.ra.value != -mount.dec.value) mixed++;
        reads++;
    }
    socketThread.join();
    EXPECT_EQ(mixed, 0);
}

TEST_F(HalcyonClient, AHostileStreamKeepsTheCacheBoundedAndEachStoreLinear)
{
    // 20,000 notifications of one command, each with a member of a new name: each store costs
    // the message, not the entry (merging the whole entry into every message took 45 s of the
    // socket's thread), and the entry keeps kMaxMembers names. Then new source and command pairs
    // without end (a million took 378 MB): the cache keeps kMaxEntries, some 1,000 small entries.
    // The process grows by less than 32 MB (the figure is recorded as peak_growth_kB).
    const long before = peakmemory::PeakResidentKilobytes();
    for (int i = 0; i < 20000; i++)
        receive(R"({"Type": "Notification", "Source": "Mount", "Command": "GetStatus", "M)" + std::to_string(i) +
                R"(": )" + std::to_string(i) + "}");
    const json entry = HalcyonCacheLookup("Mount", "GetStatus");
    EXPECT_EQ(entry.size(), HalcyonStatusCache::kMaxMembers);
    EXPECT_EQ(entry["M0"], 0);  // the first names stay; a known name still takes new values
    receive(R"({"Type": "Notification", "Source": "Mount", "Command": "GetStatus", "M0": 7})");
    EXPECT_EQ(HalcyonCacheLookup("Mount", "GetStatus")["M0"], 7);

    for (int i = 0; i < 5000; i++)
        receive(R"({"Type": "Notification", "Source": "S)" + std::to_string(i % 50) + R"(", "Command": "C)" +
                std::to_string(i) + R"(", "Ra": 1})");
    EXPECT_EQ(HalcyonStatusCache::shared().entryCount(), HalcyonStatusCache::kMaxEntries);
    // Pairs already kept go on taking messages.
    receive(R"({"Type": "Notification", "Source": "Mount", "Command": "GetStatus", "M1": 9})");
    EXPECT_EQ(HalcyonCacheLookup("Mount", "GetStatus")["M1"], 9);
    EXPECT_TRUE(HalcyonCacheLookup("S1", "C4999").is_null());
    const long growth = peakmemory::PeakResidentKilobytes() - before;
    RecordProperty("peak_growth_kB", std::to_string(growth));
    if (!peakmemory::kUnderSanitizer) EXPECT_LT(growth, 32 * 1024) << "kB";
}
