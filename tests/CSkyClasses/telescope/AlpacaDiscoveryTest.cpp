// Alpaca requests and discovery against loopback peers: a REST server on 127.0.0.2 and a discovery
// responder beside it; the broadcast setting points at 127.0.0.2.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <functional>
#include <mutex>
#include <poll.h>
#include <random>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

#include <nlohmann/json.hpp>

#include "CDevice.h"
#include "CDeviceConnection.h"
#include "NetworkDiscovery.h"
#include "ScriptedMount.h"
#include "SocketUtilities.h"
#include "TelescopeResults.h"

namespace {

// Answers each request "VERB path" with a JSON body from `answer`, recording the request lines.
struct RestPeer {
    int listener = -1;
    // Chosen by the system, because the constructor binds to port zero and reads the result back.
    // It is set before the thread starts, so tests may read it at once.
    uint16_t port = 0;
    // Runs on the peer's thread, outside the lock, and gets the recorded line including a request
    // body.
    std::function<std::string(const std::string&)> answer;
    std::mutex mutex;
    std::vector<std::string> requests;
    std::atomic<bool> stopping{false};
    std::thread thread;

    // The socket is already listening when the thread starts, so a client that connects right
    // after construction waits in the backlog instead of being refused.
    explicit RestPeer(std::function<std::string(const std::string&)> a) : answer(std::move(a))
    {
        listener = socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in s{};
        s.sin_family = AF_INET;
        inet_pton(AF_INET, "127.0.0.2", &s.sin_addr);
        bind(listener, reinterpret_cast<sockaddr*>(&s), sizeof s);
        listen(listener, 4);
        socklen_t size = sizeof s;
        getsockname(listener, reinterpret_cast<sockaddr*>(&s), &size);
        port = ntohs(s.sin_port);
        thread = std::thread([this] { run(); });
    }
    ~RestPeer()
    {
        // The flag is noticed within about 20 ms, when the poll in run() times out. The join comes
        // before the close, so the thread cannot use a closed descriptor.
        stopping = true;
        thread.join();
        close(listener);
    }
    void run()
    {
        while (!stopping) {
            pollfd watch{listener, POLLIN, 0};
            // A bounded wait rather than a blocking accept, so that the loop gets back to the
            // stopping flag when no client comes.
            if (poll(&watch, 1, 20) <= 0) continue;
            const int c = accept(listener, nullptr, nullptr);
            std::string head;
            char byte;
            while (head.find("\r\n\r\n") == std::string::npos && recv(c, &byte, 1, 0) == 1) head += byte;
            size_t length = 0;
            // The header name with its colon and space is 16 characters, so "Content-Length: 14"
            // leaves "14" for stoul. Without the header the length stays 0 and no body is read.
            if (auto at = head.find("Content-Length: "); at != std::string::npos)
                length = std::stoul(head.substr(at + 16));
            std::string body(length, '\0');
            if (length) recv(c, body.data(), length, MSG_WAITALL);
            // Drops the HTTP version and puts the body after a space: a PUT of /x with body a=1 is
            // recorded as "PUT /x a=1". The prefix checks in the tests rely on this form.
            const std::string line = head.substr(0, head.find(" HTTP/1.1")) + (body.empty() ? "" : " " + body);
            {
                std::lock_guard<std::mutex> lock(mutex);
                // Recorded before the reply is sent, so a client that has its reply can count on
                // its request being in the list.
                requests.push_back(line);
            }
            const std::string json = answer(line);
            // The status is 200 even for device errors and malformed JSON; a client can tell those
            // only from the body.
            const std::string reply =
                "HTTP/1.1 200 OK\r\nContent-Length: " + std::to_string(json.size()) + "\r\n\r\n" + json;
            // If the client has already hung up, a plain send would raise SIGPIPE and end the test
            // process.
            send(c, reply.data(), reply.size(), MSG_NOSIGNAL);
            close(c);
        }
    }
};

// Substring tests, taken in order. The list puts a camera before the telescope, and the
// telescope's number 3 differs from its position 1, so neither taking the first entry nor using
// the index passes the tests.
std::string ServerAnswer(const std::string& line)
{
    if (line.find("/management/apiversions") != std::string::npos) return R"({"Value":[1],"ErrorNumber":0})";
    if (line.find("/management/v1/configureddevices") != std::string::npos)
        return R"({"Value":[{"DeviceName":"Sim Camera","DeviceType":"Camera","DeviceNumber":0,"UniqueID":"c-1"},
                            {"DeviceName":"Sim Mount","DeviceType":"Telescope","DeviceNumber":3,"UniqueID":"m-7"}]})";
    if (line.find("/broken") != std::string::npos) return "{not json";
    // Every other path is refused, which includes all device requests under /api/.
    return R"({"Value":0,"ErrorNumber":1025,"ErrorMessage":"Invalid value"})";
}

// Points discovery at loopback (queries to 127.0.0.2 at port, asked from 127.0.0.1) and answers
// the first query with the datagrams of answers, one after the other, recording what it heard;
// restores the settings at the end.
class DiscoveryResponder {
public:
    // The socket is bound before the thread starts, so a query sent straight after construction is
    // held for it. The vector behind heard must outlive this object and is to be read after the
    // destructor has joined the thread.
    DiscoveryResponder(uint16_t port, std::vector<std::string> answers, std::vector<std::string>* heard)
    {
        GetDiscoverySettings().interfaceAddresses = [] { return std::vector<std::string>{"127.0.0.1"}; };
        GetDiscoverySettings().alpacaPort = port;
        GetBroadcastSettings().address = "127.0.0.2";
        GetBroadcastSettings().interfaceName.clear();
        socket_ = BindUdpResponder("127.0.0.2", port);
        // The answers are copied into the thread because the constructor's parameter is gone once
        // it returns.
        thread_ = std::thread([this, answers, heard] {
            // Zero-filled and received with one byte to spare, so the text pushed to heard is
            // terminated.
            char buffer[64] = {};
            sockaddr_in from{};
            socklen_t size = sizeof from;
            if (recvfrom(socket_, buffer, sizeof buffer - 1, 0, reinterpret_cast<sockaddr*>(&from), &size) < 0) return;
            heard->push_back(buffer);
            for (const std::string& answer : answers) {
                // The pause comes before each answer, so three answers leave at roughly 50, 100
                // and 150 ms after the query and arrive as separate, ordered events.
                usleep(50000);
                sendto(socket_, answer.data(), answer.size(), 0, reinterpret_cast<sockaddr*>(&from), size);
            }
        });
    }
    ~DiscoveryResponder()
    {
        // Joining first keeps the socket open until the last answer is sent and makes heard
        // complete for the test.
        thread_.join();
        close(socket_);
        // The settings are global to the process. They go back to their default values, not to
        // whatever was set before the constructor.
        GetDiscoverySettings() = DiscoverySettings{};
        GetBroadcastSettings() = BroadcastSettings{};
    }

private:
    int socket_ = -1;
    std::thread thread_;
};

// The configured devices of ServerAnswer, and success for every device request.
std::string ConnectingServerAnswer(const std::string& line)
{
    // The closing slash matters: "/management/apiversions" contains "/api" but not "/api/", so it
    // still reaches ServerAnswer.
    if (line.find("/api/") != std::string::npos) return R"({"ErrorNumber":0})";
    return ServerAnswer(line);
}

}  // namespace

TEST(Alpaca, RequestsCarryClientIdsAndReportDeviceErrors)
{
    RestPeer server(ServerAnswer);
    CDeviceConnection link(1000, "127.0.0.2", server.port);
    int status = 1;
    // The path already has a query, so the client ids must be joined with "&" and not a second
    // "?"; the first prefix check below covers this.
    link.alpacaRequest("/api/v1/telescope/0/rightascension?x=1", nullptr, &status);
    EXPECT_EQ(status, ScopeBadReply);
    EXPECT_EQ(link.lastErrorNumber, 1025);
    EXPECT_EQ(link.lastErrorMessage, "Invalid value");
    // Passing a parameter map turns the request into a PUT with the ids and parameters in the
    // body; a null map gives a GET.
    std::map<std::string, std::string> parameters{{"Connected", "true"}};
    link.alpacaRequest("/api/v1/telescope/0/connected", &parameters, &status);
    link.alpacaRequest("/broken", nullptr, &status);
    EXPECT_EQ(status, ScopeBadReply);
    // An unreadable reply has no server number, so the status itself takes the place of the 1025
    // left by the earlier requests.
    EXPECT_EQ(link.lastErrorNumber, ScopeBadReply);
    ASSERT_EQ(server.requests.size(), 3u);
    // rfind with position 0 is a starts-with test. The prefix stops before the transaction number,
    // whose value is left open.
    EXPECT_EQ(
        server.requests[0].rfind("GET /api/v1/telescope/0/rightascension?x=1&ClientID=4030&ClientTransactionID=", 0),
        0u);
    EXPECT_EQ(server.requests[1].rfind("PUT /api/v1/telescope/0/connected ClientID=4030&ClientTransactionID=", 0), 0u);
    EXPECT_NE(server.requests[1].find("&Connected=true"), std::string::npos);
}

TEST(Alpaca, DiscoveryFindsTheTelescopesOfAnAnsweringServer)
{
    RestPeer server(ServerAnswer);
    // A port from 40000 to 59999, drawn anew so that runs close together seldom meet on the same
    // one.
    const uint16_t port = static_cast<uint16_t>(std::random_device{}() % 20000 + 40000);

    // The responder answers the query with a malformed reply, then with a port that is no TCP port
    // (ignored, nothing is asked of it), then properly: the attempt passes over the first two and
    // takes the third.
    std::vector<std::string> heard;
    std::vector<CDeviceConfig> found;
    {
        // The second port is the real one plus 65536, so cutting it to 16 bits without a range
        // check would give the working port: 40001 becomes 105537, which wraps to 40001. The block
        // ends before heard is read, because the destructor joins the thread.
        DiscoveryResponder responder(
            port,
            {"{\"AlpacaPort\": \"x\"", "{\"AlpacaPort\": " + std::to_string(server.port + 65536) + "}",
             "{\"AlpacaPort\": " + std::to_string(server.port) + "}"},
            &heard);
        EXPECT_TRUE(DiscoverAlpacaDevices(found));
    }

    ASSERT_EQ(heard.size(), 1u);
    EXPECT_EQ(heard[0], "alpacadiscovery1");
    // One entry: the camera is filtered out, and the two bad replies add nothing.
    ASSERT_EQ(found.size(), 1u);
    EXPECT_EQ(found[0].deviceName, "Sim Mount");
    EXPECT_EQ(found[0].deviceType, "telescope");  // listed as "Telescope", asked for in lower case
    EXPECT_EQ(found[0].deviceNumber, 3);
    EXPECT_EQ(found[0].uniqueId, "m-7");
    EXPECT_EQ(found[0].host, "127.0.0.2");
    EXPECT_EQ(found[0].port, server.port);
    EXPECT_EQ(found[0].autoDetectType, 0);
}

TEST(Alpaca, DeviceRequestsAndSiteAndTime)
{
    RestPeer server([](const std::string& line) {
        if (line.find("/management/apiversions") != std::string::npos) return std::string(R"({"Value":[1]})");
        if (line.find("/tracking") != std::string::npos) return std::string(R"({"Value":true,"ErrorNumber":0})");
        if (line.find("/slewing") != std::string::npos) return std::string(R"({"Value":1,"ErrorNumber":0})");
        return std::string(R"({"ErrorNumber":0})");
    });
    CDevice device("telescope");
    device.protocolId = 1000;
    device.setHost("127.0.0.2", server.port);
    device.deviceNumber = 2;
    // The id lies between 1 and 2^31 - 1, so it also fits a signed 32-bit integer, and asking
    // again gives the same one.
    const uint32_t id = device.clientId();
    EXPECT_GE(id, 1u);
    EXPECT_LE(id, 2147483647u);
    EXPECT_EQ(device.clientId(), id);
    int status = 1;
    EXPECT_TRUE(device.alpacaGetBool("tracking", &status));
    EXPECT_FALSE(device.alpacaGetBool("slewing", &status));  // a number is not a boolean
    // 2025 January 1, 18:00 UT at 110 degrees west, 35 degrees north.
    EXPECT_EQ(device.setSiteAndTime(2460677.25, -7.0 / 24, -110 * M_PI / 180, 35 * M_PI / 180), 0);
    const std::string idText = "ClientID=" + std::to_string(id) + "&";
    // In order: version list, tracking, slewing, latitude, longitude, date. The indexes below
    // depend on this order.
    ASSERT_EQ(server.requests.size(), 6u);  // the version list is read once
    EXPECT_EQ(server.requests[1].rfind("GET /api/v1/telescope/2/tracking?" + idText, 0), 0u);
    // The angle goes out in degrees with "%e", so 35 becomes 3.500000e+01. The plus is escaped
    // because a bare one in form data reads as a space.
    EXPECT_NE(server.requests[3].find("SiteLatitude=3.500000e%2B01"), std::string::npos) << server.requests[3];
    EXPECT_NE(server.requests[4].find("SiteLongitude=-1.100000e%2B02"), std::string::npos) << server.requests[4];
    // A Julian day starts at noon, so the fraction .25 means 18:00. The zone of -7 hours does not
    // shift the date sent.
    EXPECT_NE(server.requests[5].find("UTCDate=2025-01-01T18%3A00%3A00Z"), std::string::npos) << server.requests[5];
}

TEST(Alpaca, ConnectDeviceTakesTheNumberOfTheMatchingEntry)
{
    RestPeer server(ConnectingServerAnswer);
    struct Case {
        const char* uniqueId;
        const char* name;
        int expectedNumber;
    } cases[] = {
        {"m-7", "Renamed Mount", 3},  // the identifier wins over a changed name
        {"", "Sim Mount", 3},
        {"", "Unknown Mount", 5},  // no match: the configured number is asked
    };
    for (const Case& c : cases) {
        // Cleared for each case, so that back() below belongs to this connection.
        server.requests.clear();
        CDevice mount("telescope");
        mount.protocolId = 1000;
        mount.setHost("127.0.0.2", server.port);
        mount.uniqueId = c.uniqueId;
        mount.deviceName = c.name;
        // No listed device has number 5, so the final number shows whether an entry was matched.
        mount.deviceNumber = 5;
        EXPECT_EQ(mount.connectDevice(), ScopeSuccess) << c.name;
        EXPECT_TRUE(mount.connected) << c.name;
        EXPECT_EQ(mount.deviceNumber, c.expectedNumber) << c.name;
        // Must stop the test here, since back() on an empty vector is undefined.
        ASSERT_FALSE(server.requests.empty());
        const std::string& last = server.requests.back();
        EXPECT_EQ(last.rfind("PUT /api/v1/telescope/" + std::to_string(c.expectedNumber) + "/connected ", 0), 0u)
            << last;
        EXPECT_NE(last.find("Connected=true"), std::string::npos) << last;
    }

    // The server refuses: its error is the result and the device stays unconnected.
    RestPeer refusing(ServerAnswer);
    CDevice mount("telescope");
    mount.protocolId = 1000;
    mount.setHost("127.0.0.2", refusing.port);
    mount.deviceName = "Sim Mount";
    // The device list is still served; the refusal comes from the request under /api/.
    EXPECT_EQ(mount.connectDevice(), ScopeBadReply);
    EXPECT_EQ(mount.lastErrorNumber, 1025);
    EXPECT_FALSE(mount.connected);
}

TEST(Alpaca, ConnectDeviceByDiscoveryMovesToTheAnsweringServer)
{
    RestPeer server(ConnectingServerAnswer);
    const uint16_t port = static_cast<uint16_t>(std::random_device{}() % 20000 + 40000);
    std::vector<std::string> heard;
    CDevice mount("telescope");
    mount.protocolId = 1000;
    mount.setHost("127.0.0.1", 9);  // a stale address; discovery replaces it
    mount.autoDetectType = 0;
    // No name is set, so the match rests on the identifier, and the number 3 checked below comes
    // from the server's list.
    mount.uniqueId = "m-7";
    {
        DiscoveryResponder responder(port, {"{\"AlpacaPort\": " + std::to_string(server.port) + "}"}, &heard);
        EXPECT_EQ(mount.connectDevice(), ScopeSuccess);
    }
    EXPECT_EQ(mount.hostText(), "127.0.0.2");
    EXPECT_EQ(mount.port, server.port);
    EXPECT_EQ(mount.deviceNumber, 3);
    EXPECT_EQ(server.requests.back().rfind("PUT /api/v1/telescope/3/connected ", 0), 0u);
}

// A real broadcast on loopback, at the discovery port: the query comes back to the asker's own
// socket before the responder's reply, and an unrelated datagram arrives too. Both are passed
// over on the first attempt, and the reply is taken.
TEST(Alpaca, DiscoveryByBroadcastPassesOverItsOwnQuery)
{
    RestPeer server(ServerAnswer);
    GetDiscoverySettings().interfaceAddresses = [] { return std::vector<std::string>{"127.0.0.1"}; };
    GetDiscoverySettings().alpacaPort = 32227;
    GetBroadcastSettings().address = "127.255.255.255";
    GetBroadcastSettings().interfaceName.clear();
    // The responder hears broadcasts to the port (a socket bound to the broadcast address gets no
    // unicast, so the reply to the asker's port cannot land here) and answers from 127.0.0.2.
    const int listening = socket(AF_INET, SOCK_DGRAM, 0);
    const int on = 1;
    setsockopt(listening, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    // Ends the responder's wait after ten seconds, so the join below returns even if no query
    // arrives.
    const timeval limit{10, 0};
    setsockopt(listening, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit);
    sockaddr_in broadcast{};
    broadcast.sin_family = AF_INET;
    broadcast.sin_port = htons(32227);
    inet_pton(AF_INET, "127.255.255.255", &broadcast.sin_addr);
    // Asserted before the thread exists: a failing ASSERT returns from the test, and destroying a
    // joinable std::thread would terminate the process.
    ASSERT_EQ(bind(listening, reinterpret_cast<sockaddr*>(&broadcast), sizeof broadcast), 0) << strerror(errno);
    const int answering = BindUdpResponder("127.0.0.2", 0);
    std::vector<std::string> heard;
    std::thread responder([&] {
        char buffer[64] = {};
        sockaddr_in from{};
        socklen_t size = sizeof from;
        if (recvfrom(listening, buffer, sizeof buffer - 1, 0, reinterpret_cast<sockaddr*>(&from), &size) < 0) return;
        heard.push_back(buffer);
        // Well-formed JSON without the port key, so it has to be rejected for its content rather
        // than by the parser.
        const std::string noise = "{\"Other\": 1}";
        sendto(answering, noise.data(), noise.size(), 0, reinterpret_cast<sockaddr*>(&from), size);
        const std::string reply = "{\"AlpacaPort\": " + std::to_string(server.port) + "}";
        sendto(answering, reply.data(), reply.size(), 0, reinterpret_cast<sockaddr*>(&from), size);
    });
    std::vector<CDeviceConfig> found;
    EXPECT_TRUE(DiscoverAlpacaDevices(found));
    // The thread uses heard, server and both sockets by reference, so it is joined before any of
    // them is read or closed.
    responder.join();
    close(listening);
    close(answering);
    // Restored ahead of the ASSERTs, which may leave the test early and would otherwise pass the
    // broadcast address on to later tests.
    GetDiscoverySettings() = DiscoverySettings{};
    GetBroadcastSettings() = BroadcastSettings{};

    ASSERT_EQ(heard.size(), 1u);
    EXPECT_EQ(heard[0], "alpacadiscovery1");
    ASSERT_EQ(found.size(), 1u);
    EXPECT_EQ(found[0].host, "127.0.0.2");
    EXPECT_EQ(found[0].port, server.port);
    EXPECT_EQ(found[0].uniqueId, "m-7");
}

TEST(DeviceLink, HttpGetTextCopiesABoundedBody)
{
    RestPeer server(ServerAnswer);
    CDeviceConnection link(1000, "127.0.0.2", server.port);
    char text[10];
    // Filled with a visible character so that a missing terminator would show. A body cut to fit
    // still counts as success.
    memset(text, 'x', sizeof text);
    EXPECT_EQ(link.httpGetText("/management/apiversions", text, sizeof text, true), ScopeSuccess);
    EXPECT_STREQ(text, "{\"Value\":");  // nine characters and the terminator
    CDeviceConnection unconfigured;
    unconfigured.setAddress(in_addr{}, 65535);
    EXPECT_EQ(unconfigured.httpGetText("/", text, sizeof text, true), ScopeLinkNotConfigured);
    // The failed call empties the buffer, so the text of the previous call does not linger.
    EXPECT_STREQ(text, "");
}
