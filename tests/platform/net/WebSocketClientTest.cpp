// The WebSocket client against a WebSocket server on 127.0.0.1.
#include "WebSocketClient.h"

#include <gtest/gtest.h>

#include <thread>

#include "WebSocketEvents.h"
#include "WebSocketPeer.h"

using namespace std::chrono_literals;
using net::WebSocketClient;
using net::WebSocketMessage;
using net::WebSocketMessageType;
using net::WebSocketReadyState;

namespace {

// The callback keeps a reference to events, so events has to outlive the client. The tests declare
// events before the client for this reason, since locals are destroyed in reverse order. Call this
// before start(), or the first events could be missed.
void Listen(WebSocketClient& client, WebSocketEvents& events)
{
    client.setOnMessageCallback([&events](const WebSocketMessage& message) { events.add(message); });
}

bool HasText(const std::vector<WebSocketMessage>& all, const std::string& text)
{
    // The text must match exactly and the event must be a Message, so a close or error event
    // carrying the same string does not count.
    for (const auto& event : all)
        if (event.type == WebSocketMessageType::Message && event.str == text) return true;
    return false;
}

}  // namespace

TEST(WebSocketClient, OpensExchangesTextsAndClosesNormally)
{
    // The peer and events sit outside the inner block, so what the peer recorded can still be
    // checked once the client has been destroyed.
    WebSocketPeer peer;
    WebSocketEvents events;
    {
        WebSocketClient client;
        Listen(client, events);
        client.setUrl(peer.url("/scope/link"));
        // Sending before start() must be refused, not queued: the list of received texts at the
        // end has no "too early".
        EXPECT_FALSE(client.sendText("too early"));
        client.start();
        // This has to be an ASSERT, because the code below indexes the first Open event, which
        // would be out of range on an empty vector.
        ASSERT_TRUE(events.waitForCount(WebSocketMessageType::Open, 1));
        EXPECT_EQ(client.readyState(), WebSocketReadyState::Open);
        const auto open = events.all(WebSocketMessageType::Open)[0].openInfo;
        EXPECT_EQ(open.uri, "/scope/link");
        EXPECT_EQ(open.headers.at("Upgrade"), "websocket");

        EXPECT_TRUE(client.sendText("first"));
        EXPECT_TRUE(client.sendText("second"));
        // Texts keep their order on one connection, so once the second echo is here the first can
        // be checked without another wait.
        ASSERT_TRUE(events.waitFor([](const auto& all) { return HasText(all, "echo:second"); }));
        EXPECT_TRUE(HasText(events.all(WebSocketMessageType::Message), "echo:first"));
        EXPECT_FALSE(events.all(WebSocketMessageType::Message)[0].binary);

        client.stop();
        // The state and the Close event are checked with no wait, so both must be settled by the
        // time stop() returns.
        EXPECT_EQ(client.readyState(), WebSocketReadyState::Closed);
        const auto closes = events.all(WebSocketMessageType::Close);
        ASSERT_EQ(closes.size(), 1u);
        EXPECT_EQ(closes[0].closeInfo.code, 1000);
        EXPECT_EQ(closes[0].closeInfo.reason, "Normal closure");
        EXPECT_FALSE(closes[0].closeInfo.remote);

        // stop() joined the client's thread: nothing arrives afterwards.
        const size_t count = events.size();
        std::this_thread::sleep_for(100ms);
        EXPECT_EQ(events.size(), count);
        EXPECT_FALSE(client.sendText("after close"));
    }
    std::this_thread::sleep_for(50ms);  // let the peer read the close frame
    const auto frames = peer.closes();
    ASSERT_EQ(frames.size(), 1u);
    EXPECT_EQ(frames[0].code, 1000);
    // Going through c_str() ends the reason at its first NUL, so any bytes after one do not affect
    // the comparison.
    EXPECT_EQ(std::string(frames[0].reason.c_str()), "Normal closure");
    EXPECT_EQ(peer.received(), (std::vector<std::string>{"first", "second"}));
}

TEST(WebSocketClient, PingsAtTheHeartbeatInterval)
{
    WebSocketPeer peer;
    WebSocketEvents events;
    WebSocketClient client;
    Listen(client, events);
    client.setUrl(peer.url());
    client.setPingInterval(100ms);
    // Taken before start(), so connection time only lengthens the measured span and cannot make a
    // ping look early.
    const auto started = std::chrono::steady_clock::now();
    client.start();
    ASSERT_TRUE(events.waitForCount(WebSocketMessageType::Open, 1));
    // Pings keep coming: wait for three, however slow the machine (the bound is on failure only).
    const auto giveUp = std::chrono::steady_clock::now() + 20s;
    while (peer.pings().size() < 3 && std::chrono::steady_clock::now() < giveUp) std::this_thread::sleep_for(10ms);
    client.stop();
    const auto stopped = std::chrono::steady_clock::now();
    const auto pings = peer.pings();
    // No ping comes early: each waits a whole interval after the one before, so the n-th cannot
    // arrive before n intervals have passed since the start (the gaps seen by the peer alone may
    // shrink when one arrives late), and no more pings come than intervals have passed.
    EXPECT_GE(pings.size(), 3u);
    // The duration division truncates: a run of 350ms allows at most 3 pings.
    EXPECT_LE(pings.size(), static_cast<size_t>((stopped - started) / 100ms));
    // The index starts at zero, hence i + 1: ping 0 is due no sooner than 100ms after the start,
    // ping 2 no sooner than 300ms.
    for (size_t i = 0; i < pings.size(); ++i) EXPECT_GE(pings[i] - started, (i + 1) * 100ms) << "ping " << i;
}

TEST(WebSocketClient, ReconnectsAfterTheServerDropsOrClosesTheConnection)
{
    WebSocketPeer peer;
    WebSocketEvents events;
    WebSocketClient client;
    Listen(client, events);
    client.setUrl(peer.url());
    client.enableAutomaticReconnection();
    client.setMinWaitBetweenReconnectionRetries(20ms);
    client.start();
    ASSERT_TRUE(events.waitForCount(WebSocketMessageType::Open, 1));

    client.sendText("drop");  // cut without a close frame
    // Opens are counted over the whole test, so the second one is the first reconnection. Waiting
    // for it makes "bye" travel on the new connection.
    ASSERT_TRUE(events.waitForCount(WebSocketMessageType::Open, 2));
    client.sendText("bye");  // a close frame from the server
    ASSERT_TRUE(events.waitForCount(WebSocketMessageType::Open, 3));
    ASSERT_TRUE(client.sendText("still here"));
    ASSERT_TRUE(events.waitFor([](const auto& all) { return HasText(all, "echo:still here"); }));
    client.stop();

    const auto closes = events.all(WebSocketMessageType::Close);
    // One close per connection, in order: the cut, the server's close frame and the client's own
    // stop().
    ASSERT_EQ(closes.size(), 3u);
    // 1006 is reserved for a connection lost without a close frame; it is reported locally and not
    // sent on the wire.
    EXPECT_EQ(closes[0].closeInfo.code, 1006);
    EXPECT_TRUE(closes[0].closeInfo.remote);
    EXPECT_EQ(closes[1].closeInfo.code, 1001);
    EXPECT_EQ(closes[1].closeInfo.reason, "going away");
    EXPECT_TRUE(closes[1].closeInfo.remote);
    EXPECT_FALSE(closes[2].closeInfo.remote);
    EXPECT_EQ(peer.connections(), 3);
    // A lost connection is reported as a Close, not as an Error.
    EXPECT_TRUE(events.all(WebSocketMessageType::Error).empty());
}

TEST(WebSocketClient, UpgradeAnsweredWithHttpStatusReportsItAndBacksOff)
{
    WebSocketPeer peer(WebSocketPeer::Mode::RejectUpgrade);
    {
        WebSocketEvents events;
        WebSocketClient client;
        Listen(client, events);
        client.setUrl(peer.url());
        client.start();
        ASSERT_TRUE(events.waitForCount(WebSocketMessageType::Error, 1));
        // Leaves time for an unwanted retry to show up; without the pause, the count of one below
        // would prove little.
        std::this_thread::sleep_for(100ms);
        client.stop();
        const auto errors = events.all(WebSocketMessageType::Error);
        ASSERT_EQ(errors.size(), 1u);  // no reconnection unless enabled
        EXPECT_EQ(errors[0].errorInfo.httpStatus, 404);
        EXPECT_EQ(errors[0].errorInfo.reason, "Not Found");
        EXPECT_EQ(errors[0].errorInfo.retries, 1u);
        EXPECT_EQ(errors[0].errorInfo.waitTime, 0);
        EXPECT_FALSE(errors[0].errorInfo.decompressionError);
        EXPECT_TRUE(events.all(WebSocketMessageType::Open).empty());
    }
    {
        WebSocketEvents events;
        WebSocketClient client;
        Listen(client, events);
        client.setUrl(peer.url());
        client.enableAutomaticReconnection();
        client.setMinWaitBetweenReconnectionRetries(10ms);
        client.setMaxWaitBetweenReconnectionRetries(40ms);
        client.start();
        // More errors may arrive before stop() takes effect, so only the first five are compared
        // and the total is not.
        ASSERT_TRUE(events.waitForCount(WebSocketMessageType::Error, 5));
        client.stop();
        const auto errors = events.all(WebSocketMessageType::Error);
        // The wait doubles from the minimum and is capped at the maximum: 10, 20, 40, then 80 is
        // cut to 40 and stays there.
        const double waits[] = {10, 20, 40, 40, 40};
        for (size_t i = 0; i < 5; ++i) {
            EXPECT_EQ(errors[i].errorInfo.retries, i + 1);
            EXPECT_EQ(errors[i].errorInfo.waitTime, waits[i]);
            EXPECT_EQ(errors[i].errorInfo.httpStatus, 404);
        }
    }
}

TEST(WebSocketClient, RefusedConnectionAndBadUrlAreErrorsWithoutStatus)
{
    // A port that was free a moment ago, and a scheme the client does not speak.
    std::string refused;
    {
        // The peer is destroyed at the end of this block, while its URL survives in the outer
        // string.
        WebSocketPeer gone;
        refused = gone.url();
    }
    for (const std::string& url : {refused, std::string("http://127.0.0.1:1/")}) {
        SCOPED_TRACE(url);
        WebSocketEvents events;
        WebSocketClient client;
        Listen(client, events);
        client.setUrl(url);
        client.start();
        ASSERT_TRUE(events.waitForCount(WebSocketMessageType::Error, 1));
        client.stop();
        const auto error = events.all(WebSocketMessageType::Error)[0].errorInfo;
        // Zero means that no HTTP response was received, unlike the 404 of a rejected upgrade.
        EXPECT_EQ(error.httpStatus, 0);
        EXPECT_FALSE(error.reason.empty());
        EXPECT_EQ(client.readyState(), WebSocketReadyState::Closed);
    }
}
