// The telescope's WebSocket link against a WebSocket server on 127.0.0.1: open and its address
// errors, the event handler with and without the smart-telescope routines, close.
#include <gtest/gtest.h>

#include <mutex>
#include <vector>

#include "CTelescope.h"
#include "HalcyonHooks.h"
#include "TelescopeResults.h"
#include "WebSocketEvents.h"
#include "WebSocketPeer.h"

using namespace std::chrono_literals;
using net::WebSocketMessageType;

namespace {

// What the smart-telescope routines were called with (they run on the socket's thread).
struct HookCalls {
    // Held for every access to the fields below, since the hooks write them while a test body may
    // be reading them.
    std::mutex mutex;
    std::vector<std::string> messages;
    int refreshes = 0;
    std::vector<int> errorStatuses;
    int cacheClears = 0;
};
// The hooks capture nothing, so their records land in this one global; TearDown empties it so that
// counts from one test don't reach the next.
HookCalls gCalls;

// SetUp swaps the shared smart-telescope hooks for ones that only record into gCalls, and aim()
// wires a telescope's listeners to the fixture's own event log. A test therefore sees the two
// paths separately: gCalls for the hooks, `events` for the listeners.
class TelescopeWebSocket : public ::testing::Test {
protected:
    void SetUp() override
    {
        HalcyonHooks& hooks = GetHalcyonHooks();
        hooks.handleMessage = [](CTelescope&, const std::string& text) {
            std::lock_guard lock(gCalls.mutex);
            gCalls.messages.push_back(text);
            return 0;
        };
        hooks.refreshStatus = [](CTelescope&) {
            std::lock_guard lock(gCalls.mutex);
            ++gCalls.refreshes;
        };
        hooks.logSocketError = [](CTelescope&, const net::WebSocketErrorInfo& error) {
            std::lock_guard lock(gCalls.mutex);
            gCalls.errorStatuses.push_back(error.httpStatus);
            return static_cast<int>(ScopeWebSocketError);
        };
        hooks.clearCache = [] {
            std::lock_guard lock(gCalls.mutex);
            ++gCalls.cacheClears;
        };
    }
    void TearDown() override
    {
        // The hooks are shared by the whole process, so the defaults go back after each test; this
        // also restores a hook that a test set to null.
        GetHalcyonHooks() = HalcyonDefaultHooks();
        std::lock_guard lock(gCalls.mutex);
        gCalls.messages.clear();
        gCalls.refreshes = 0;
        gCalls.errorStatuses.clear();
        gCalls.cacheClears = 0;
    }

    // A telescope whose device link and WebSocket both point at the peer; every listener feeds
    // `events` except those switched off.
    void aim(CTelescope& t, const WebSocketPeer& peer, uint16_t scopeId, bool messageListener = true)
    {
        t.scopeId = scopeId;
        t.setHost("127.0.0.1", peer.port());
        t.webSocketURL = peer.url("/");
        // Each listener repacks its argument as a WebSocketMessage, so one log holds every kind of
        // event and a test can wait for a count of one type.
        t.onOpen = [this](const net::WebSocketOpenInfo& info) {
            net::WebSocketMessage m;
            m.type = WebSocketMessageType::Open;
            m.openInfo = info;
            events.add(m);
        };
        t.onClose = [this](const net::WebSocketCloseInfo& info) {
            net::WebSocketMessage m;
            m.type = WebSocketMessageType::Close;
            m.closeInfo = info;
            events.add(m);
        };
        t.onError = [this](int result, const net::WebSocketErrorInfo& info) {
            net::WebSocketMessage m;
            m.type = WebSocketMessageType::Error;
            m.errorInfo = info;
            // The result code travels as decimal text in the otherwise unused string, so a test
            // compares it with "-401".
            m.str = std::to_string(result);
            events.add(m);
        };
        if (messageListener)
            t.onMessage = [this](const std::string& text) {
                // The type is left at its default; the tests that wait for Message events rely on
                // that default being Message.
                net::WebSocketMessage m;
                m.str = text;
                events.add(m);
            };
    }

    // Belongs to the fixture and so outlives the telescopes local to a test body, whose listeners
    // still write here while they are being destroyed.
    WebSocketEvents events;
};

}  // namespace

TEST_F(TelescopeWebSocket, OpenNeedsAnAddressAndAReachablePeer)
{
    CTelescope t;
    EXPECT_EQ(t.OpenTelescopeWebSocket(), ScopeMissingAddress);
    EXPECT_EQ(t.webSocket, nullptr);

    uint16_t freePort;
    {
        // The peer lives only for this block: it obtains a port and gives it up again, which
        // leaves a port number where nothing should be listening.
        WebSocketPeer gone;
        freePort = gone.port();
    }
    t.setHost("127.0.0.1", freePort);
    t.webSocketURL = "ws://127.0.0.1:" + std::to_string(freePort) + "/";
    EXPECT_EQ(t.OpenTelescopeWebSocket(), ScopeNoConnection);
    EXPECT_EQ(t.webSocket, nullptr);
    EXPECT_EQ(t.closeTelescopeWebSocket(), ScopeSuccess);  // nothing to close
}

TEST_F(TelescopeWebSocket, SmartTelescopeReceivesTextsWithoutListenerAndClosesNormally)
{
    WebSocketPeer peer;
    CTelescope t;
    aim(t, peer, 92, /*messageListener=*/false);
    ASSERT_EQ(t.OpenTelescopeWebSocket(), ScopeSuccess);
    ASSERT_NE(t.webSocket, nullptr);
    // Kept only to compare identity; the telescope still owns the socket.
    net::WebSocketClient* first = t.webSocket.get();
    EXPECT_EQ(t.OpenTelescopeWebSocket(), ScopeSuccess);  // already open: the same socket
    EXPECT_EQ(t.webSocket.get(), first);
    EXPECT_TRUE(t.webSocket->isAutomaticReconnectionEnabled());

    // Opening returns before the handshake is done, so the test waits for the Open event before it
    // sends.
    ASSERT_TRUE(events.waitForCount(WebSocketMessageType::Open, 1));
    ASSERT_TRUE(t.webSocket->sendText("status?"));
    // With no message listener there is no event to wait for, so the hook's record is polled, for
    // about 2 seconds at most (200 times 10 ms). The lock is released before each sleep so that
    // the hook can get in.
    for (int i = 0; i < 200; ++i) {
        {
            std::lock_guard lock(gCalls.mutex);
            if (!gCalls.messages.empty()) break;
        }
        std::this_thread::sleep_for(10ms);
    }
    {
        std::lock_guard lock(gCalls.mutex);
        EXPECT_EQ(gCalls.messages, std::vector<std::string>{"echo:status?"});
        EXPECT_EQ(gCalls.refreshes, 1);
    }

    // close() of a connected telescope closes the WebSocket through closeLink and empties the
    // smart telescope's cache.
    t.connected = true;
    // The connected flag was set by hand because this test opened only the WebSocket and never
    // called open().
    EXPECT_EQ(t.close(), ScopeSuccess);
    EXPECT_FALSE(t.connected);
    EXPECT_EQ(t.webSocket, nullptr);
    // Read without waiting: the Close event must already be logged when close() returns.
    const auto closes = events.all(WebSocketMessageType::Close);
    ASSERT_EQ(closes.size(), 1u);
    EXPECT_EQ(closes[0].closeInfo.code, 1000);
    EXPECT_EQ(closes[0].closeInfo.reason, "Normal closure");
    // Locked only after close(), because the clearCache hook takes the same mutex and would block
    // if the test held it during the call.
    std::lock_guard lock(gCalls.mutex);
    EXPECT_EQ(gCalls.cacheClears, 1);
}

TEST_F(TelescopeWebSocket, OtherProtocolsReachOnlyTheListeners)
{
    WebSocketPeer peer;
    CTelescope t;
    aim(t, peer, 100);
    ASSERT_EQ(t.OpenTelescopeWebSocket(), ScopeSuccess);
    ASSERT_TRUE(events.waitForCount(WebSocketMessageType::Open, 1));
    ASSERT_TRUE(t.webSocket->sendText("hello"));
    ASSERT_TRUE(events.waitForCount(WebSocketMessageType::Message, 1));
    EXPECT_EQ(events.all(WebSocketMessageType::Message)[0].str, "echo:hello");
    EXPECT_EQ(t.closeLink(), ScopeSuccess);
    EXPECT_EQ(t.webSocket, nullptr);
    // Checked after the link is closed, when the echo has already reached the listener, so a hook
    // call made for that text would show here.
    std::lock_guard lock(gCalls.mutex);
    EXPECT_TRUE(gCalls.messages.empty());
    EXPECT_EQ(gCalls.refreshes, 0);
}

// A telescope dropped with its WebSocket open closes it first, while its close listener still
// exists to hear it.
TEST_F(TelescopeWebSocket, DroppingTheTelescopeClosesItsOpenSocketBeforeItsListenersGo)
{
    WebSocketPeer peer;
    {
        CTelescope t;
        aim(t, peer, 100);
        ASSERT_EQ(t.OpenTelescopeWebSocket(), ScopeSuccess);
        ASSERT_TRUE(events.waitForCount(WebSocketMessageType::Open, 1));
    }
    // The telescope is gone by now; its Close event remains in the fixture's log.
    ASSERT_TRUE(events.waitForCount(WebSocketMessageType::Close, 1));
    EXPECT_EQ(events.all(WebSocketMessageType::Close)[0].closeInfo.code, net::WebSocketClient::NormalClosureCode);
}

TEST_F(TelescopeWebSocket, RejectedUpgradeReachesTheErrorListenerAsSocketError)
{
    WebSocketPeer peer(WebSocketPeer::Mode::RejectUpgrade);
    // The pass with the hook must come first, since the second pass sets it to null and it stays
    // null until TearDown.
    for (const bool withHook : {true, false}) {
        SCOPED_TRACE(withHook);
        if (!withHook) GetHalcyonHooks().logSocketError = nullptr;
        // Both passes share one log, so the first pass's error must not satisfy the second pass's
        // wait.
        events.clear();
        CTelescope t;
        aim(t, peer, 92);
        ASSERT_EQ(t.OpenTelescopeWebSocket(), ScopeSuccess);  // the TCP test passes; the upgrade fails later
        ASSERT_TRUE(events.waitForCount(WebSocketMessageType::Error, 1));
        t.closeTelescopeWebSocket();
        // Reconnection may log further errors before the close, so the first entry is taken: it
        // belongs to the first attempt, with retries at 1.
        const auto error = events.all(WebSocketMessageType::Error)[0];
        EXPECT_EQ(error.str, "-401");
        EXPECT_EQ(error.errorInfo.httpStatus, 404);
        EXPECT_EQ(error.errorInfo.retries, 1u);
        EXPECT_EQ(error.errorInfo.waitTime, 1000);  // reconnection is on: the first wait
    }
    std::lock_guard lock(gCalls.mutex);
    ASSERT_FALSE(gCalls.errorStatuses.empty());  // the report ran while installed
    // Retries may have reported more than once, so the number of entries is left open and each
    // must carry the 404.
    for (int status : gCalls.errorStatuses) EXPECT_EQ(status, 404);
}
