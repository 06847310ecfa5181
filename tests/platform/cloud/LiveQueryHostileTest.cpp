// The live-query client against a hostile server on 127.0.0.1: a record nested a hundred
// thousand levels deep, messages longer than any record, sent on every connection. The client
// stays up, reads no message beyond its bound, keeps the main loop free and waits longer and
// longer before each new connection.
#include <LiveQueryClient.h>
#include <Query.h>
#include <RunLoop.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <mutex>
#include <string>
#include <vector>

#include <boost/beast/core.hpp>
#include <boost/beast/websocket.hpp>

#include "LoopbackListener.h"
#include "PeakMemory.h"

namespace {

// Answers the connect and the subscription of request 1 as a live-query server does, then sends
// the messages, times times over, and reads until the client goes; the same on every connection.
class HostileLiveQueryServer : public LoopbackListener {
public:
    explicit HostileLiveQueryServer(std::vector<std::string> messages, int times = 1)
        : messages_(std::move(messages)), times_(times)
    {
        begin();
    }
    ~HostileLiveQueryServer() { close(); }
    std::string url() const { return "ws://127.0.0.1:" + std::to_string(port()) + "/1/"; }
    int connections() const { return connections_; }

private:
    void serveOne(boost::asio::ip::tcp::socket socket) override
    {
        namespace beast = boost::beast;
        namespace websocket = beast::websocket;
        ++connections_;
        websocket::stream<boost::asio::ip::tcp::socket> ws(std::move(socket));
        beast::error_code ec;
        ws.accept(ec);
        ws.text(true);
        beast::flat_buffer buffer;
        const auto answer = [&](const std::string& text) {
            if (!ec) ws.write(boost::asio::buffer(text), ec);
        };
        ws.read(buffer, ec);  // connect
        answer(R"({"op":"connected"})");
        buffer.clear();
        ws.read(buffer, ec);  // subscribe
        answer(R"({"op":"subscribed","requestId":1})");
        for (int i = 0; i < times_; ++i)
            for (const std::string& message : messages_) answer(message);
        while (!ec) {
            buffer.clear();
            ws.read(buffer, ec);
        }
    }

    const std::vector<std::string> messages_;
    const int times_;
    std::atomic<int> connections_{0};
};

std::string Created(const std::string& objectId, const std::string& extra = "")
{
    return R"({"op":"create","requestId":1,"object":{"objectId":")" + objectId + "\"" + extra + "}}";
}

TEST(LiveQueryHostile, ARecordNestedBeyondTheBoundIsDroppedAndTheNextArrives)
{
    // 300,000 levels (600 KB): the recursive reading of the record ran out of stack.
    const size_t depth = 300000;
    const std::string nested = ",\"deep\":" + std::string(depth, '[') + std::string(depth, ']');
    HostileLiveQueryServer server({Created("deep", nested), Created("next")});
    auto client = cloud::LiveQueryClient::make(server.url(), "app", "key", "");
    auto subscription = client->subscribe(cloud::Query("ObservingStatus"));
    std::vector<std::string> arrived;
    subscription->handleEvents([&](cloud::LiveQueryEvent event, const cloud::Object::Ptr& object) {
        if (event == cloud::LiveQueryEvent::Create) arrived.push_back(object->objectId());
    });
    ASSERT_TRUE(fnd::RunLoop::main().runUntil([&] { return !arrived.empty(); }, 60));
    EXPECT_EQ(arrived, std::vector<std::string>{"next"});
    client->disconnect();
}

TEST(LiveQueryHostile, MessagesLongerThanARecordAreNotReadAndReconnectionsBackOff)
{
    // Every connection gets 15 MB messages until the client goes.
    const std::string flood = Created("flood", ",\"text\":\"" + std::string(15 << 20, 'x') + "\"");
    HostileLiveQueryServer server({flood}, 20);
    auto client = cloud::LiveQueryClient::make(server.url(), "app", "key", "");
    client->setReconnectionWaits(0.05, 0.4);
    auto subscription = client->subscribe(cloud::Query("ObservingStatus"));
    int events = 0;
    subscription->handleEvents([&](cloud::LiveQueryEvent event, const cloud::Object::Ptr&) {
        if (event == cloud::LiveQueryEvent::Create) ++events;
    });
    memtest::ResetPeakResident();
    const double before = memtest::CurrentResidentMB();
    // Five connections: the waits before them double (0.05 s, 0.1 s, 0.2 s, 0.4 s), so they take
    // at least 0.75 s; retried at the shortest wait they took 0.2 s.
    using Clock = std::chrono::steady_clock;
    const Clock::time_point start = Clock::now();
    Clock::time_point last = start;
    double longestStall = 0;
    ASSERT_TRUE(fnd::RunLoop::main().runUntil(
        [&] {
            const Clock::time_point now = Clock::now();
            longestStall = std::max(longestStall, std::chrono::duration<double, std::milli>(now - last).count());
            last = now;
            return server.connections() >= 6;
        },
        60));
    const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
    std::printf(
        "15 MB messages: 6 connections in %.2f s, longest stall of the main loop %.0f ms, peak memory "
        "+%.0f MB\n",
        seconds, longestStall, memtest::PeakResidentMB() - before);
    EXPECT_GE(seconds, 0.75);
    EXPECT_EQ(events, 0);
    EXPECT_LT(memtest::PeakResidentMB() - before, 100);
    client->disconnect();
}

}  // namespace
