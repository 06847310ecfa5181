// The WebSocket client over TLS (wss://) against a TLS WebSocket server on 127.0.0.1 whose
// certificates are made for each test with the openssl command.
#include "WebSocketClient.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <thread>

#include "../foundation/TemporaryFolder.h"
#include "TlsWebSocketPeer.h"
#include "WebSocketEvents.h"

using namespace std::chrono_literals;
using net::WebSocketClient;
using net::WebSocketMessage;
using net::WebSocketMessageType;
using net::WebSocketReadyState;

namespace {

// A self-signed certificate (it is its own authority) for the given subject alternative name,
// e.g. "IP:127.0.0.1" or "DNS:localhost"; its files are "<name>.pem" and "<name>.key".
void MakeCertificate(const TemporaryFolder& folder, const std::string& name, const std::string& altName)
{
    const std::string command =
        "openssl req -x509 -newkey rsa:2048 -nodes -days 2 -subj /CN=zenithara-test "
        "-addext subjectAltName=" +
        altName + " -keyout '" + folder.file(name + ".key") + "' -out '" + folder.file(name + ".pem") +
        "' >/dev/null 2>&1";
    ASSERT_EQ(std::system(command.c_str()), 0) << command;
}

struct OutcomeWebSocketClientTls {
    std::vector<WebSocketMessage> opens, errors, messages;
    bool sentEarly = false;
};

// Connects, sends "hello" once open, and stops after the echo or the first error.
OutcomeWebSocketClientTls Exchange(const std::string& url, const std::string& authorities)
{
    WebSocketEvents events;
    WebSocketClient client;
    client.setOnMessageCallback([&events](const WebSocketMessage& message) { events.add(message); });
    client.setUrl(url);
    client.setExtraCertificateAuthorities(authorities);
    client.start();
    OutcomeWebSocketClientTls run;
    EXPECT_TRUE(events.waitFor([](const auto& all) {
        for (const auto& event : all)
            if (event.type == WebSocketMessageType::Open || event.type == WebSocketMessageType::Error) return true;
        return false;
    }));
    if (client.readyState() == WebSocketReadyState::Open) {
        EXPECT_TRUE(client.sendText("hello"));
        EXPECT_TRUE(events.waitForCount(WebSocketMessageType::Message, 1));
    } else {
        run.sentEarly = client.sendText("token");
    }
    client.stop();
    run.opens = events.all(WebSocketMessageType::Open);
    run.errors = events.all(WebSocketMessageType::Error);
    run.messages = events.all(WebSocketMessageType::Message);
    return run;
}

}  // namespace

TEST(WebSocketClientTls, ExchangesTextsAndClosesOverTls)
{
    TemporaryFolder folder;
    MakeCertificate(folder, "server", "IP:127.0.0.1");
    TlsWebSocketPeer peer(folder.file("server.pem"), folder.file("server.key"));
    WebSocketEvents events;
    WebSocketClient client;
    client.setOnMessageCallback([&events](const WebSocketMessage& message) { events.add(message); });
    client.setUrl(peer.url("127.0.0.1", "/live/1"));
    client.setExtraCertificateAuthorities(folder.file("server.pem"));
    client.start();
    ASSERT_TRUE(events.waitForCount(WebSocketMessageType::Open, 1));
    EXPECT_EQ(events.all(WebSocketMessageType::Open)[0].openInfo.uri, "/live/1");
    EXPECT_TRUE(client.sendText("first"));
    EXPECT_TRUE(client.sendText("second"));
    ASSERT_TRUE(events.waitForCount(WebSocketMessageType::Message, 2));
    client.stop();
    const auto messages = events.all(WebSocketMessageType::Message);
    EXPECT_EQ(messages[0].str, "echo:first");
    EXPECT_EQ(messages[1].str, "echo:second");
    const auto closes = events.all(WebSocketMessageType::Close);
    ASSERT_EQ(closes.size(), 1u);
    EXPECT_EQ(closes[0].closeInfo.code, 1000);
    EXPECT_FALSE(closes[0].closeInfo.remote);
    EXPECT_TRUE(events.all(WebSocketMessageType::Error).empty());
    EXPECT_EQ(peer.received(), (std::vector<std::string>{"first", "second"}));
}

// The server is accepted only with a certificate that chains to a trusted authority and names
// the host of the URL (an address or a DNS name); otherwise the connection fails before the
// WebSocket upgrade, so the server never receives a frame.
TEST(WebSocketClientTls, RefusesServersWhoseCertificateFailsTheCheck)
{
    TemporaryFolder folder;
    MakeCertificate(folder, "address", "IP:127.0.0.1");
    MakeCertificate(folder, "localhost", "DNS:localhost");
    MakeCertificate(folder, "other", "DNS:other.example,IP:192.0.2.7");
    MakeCertificate(folder, "unrelated", "IP:127.0.0.1");
    struct Case {
        const char* certificate;
        const char* host;
        const char* authorities;  // "" for the system's trust store alone
        bool accepted;
    };
    const Case cases[] = {
        {"address", "127.0.0.1", "address", true},
        {"localhost", "localhost", "localhost", true},
        {"address", "127.0.0.1", "", false},
        {"address", "127.0.0.1", "unrelated", false},
        {"other", "127.0.0.1", "other", false},
        {"other", "localhost", "other", false},
        {"localhost", "127.0.0.1", "localhost", false},
        {"address", "localhost", "address", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.certificate) + " at " + c.host + " trusting " + c.authorities);
        TlsWebSocketPeer peer(folder.file(std::string(c.certificate) + ".pem"),
                              folder.file(std::string(c.certificate) + ".key"));
        const std::string authorities = *c.authorities ? folder.file(std::string(c.authorities) + ".pem") : "";
        const OutcomeWebSocketClientTls run = Exchange(peer.url(c.host), authorities);
        if (c.accepted) {
            ASSERT_EQ(run.messages.size(), 1u);
            EXPECT_EQ(run.messages[0].str, "echo:hello");
            EXPECT_TRUE(run.errors.empty());
            EXPECT_EQ(peer.upgrades(), 1);
        } else {
            ASSERT_EQ(run.errors.size(), 1u);
            EXPECT_NE(run.errors[0].errorInfo.reason.find("certificate verify failed"), std::string::npos)
                << run.errors[0].errorInfo.reason;
            EXPECT_EQ(run.errors[0].errorInfo.httpStatus, 0);
            EXPECT_TRUE(run.opens.empty());
            EXPECT_FALSE(run.sentEarly);
            EXPECT_EQ(peer.upgrades(), 0);
            EXPECT_TRUE(peer.received().empty());
        }
    }
}

// An authorities file that cannot be read is an error of its own, not a silent fallback.
TEST(WebSocketClientTls, UnreadableAuthoritiesFileIsAnError)
{
    TemporaryFolder folder;
    const OutcomeWebSocketClientTls missing = Exchange("wss://127.0.0.1:1/", folder.file("absent.pem"));
    ASSERT_EQ(missing.errors.size(), 1u);
    EXPECT_NE(missing.errors[0].errorInfo.reason.find("absent.pem"), std::string::npos);
}
