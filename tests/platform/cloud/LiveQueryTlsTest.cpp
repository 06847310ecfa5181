// Live queries over wss://: the session token goes out only after the server's certificate
// passed the check; a server that fails it hears nothing and the subscriptions are told.
#include <CloudError.h>
#include <LiveQueryClient.h>
#include <Query.h>
#include <RunLoop.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>

#include "../foundation/TemporaryFolder.h"
#include "TlsWebSocketPeer.h"

namespace {

TEST(LiveQueryTls, TheSessionTravelsOnlyToAVerifiedServer)
{
    TemporaryFolder folder;
    const std::string certificate = folder.file("server.pem"), key = folder.file("server.key");
    const std::string command =
        "openssl req -x509 -newkey rsa:2048 -nodes -days 2 -subj /CN=zenithara-test "
        "-addext subjectAltName=IP:127.0.0.1 -keyout '" +
        key + "' -out '" + certificate + "' >/dev/null 2>&1";
    ASSERT_EQ(std::system(command.c_str()), 0);
    TlsWebSocketPeer peer(certificate, key);

    // Not trusted: one error for the subscription, nothing reaches the server, and the retries
    // that follow are not reported again.
    {
        auto client = cloud::LiveQueryClient::make(peer.url("127.0.0.1", "/1/"), "app", "key", "r:secret-session");
        client->setReconnectionWaits(0.02, 0.04);
        auto subscription = client->subscribe(cloud::Query("ObservingStatus"));
        std::vector<fnd::Error> errors;
        subscription->handleError([&](const fnd::Error& e) { errors.push_back(e); });
        ASSERT_TRUE(fnd::RunLoop::main().runUntil([&] { return peer.failedHandshakes() >= 3; }, 30));
        fnd::RunLoop::main().runUntilIdle();
        ASSERT_EQ(errors.size(), 1u);
        EXPECT_EQ(errors[0].code, cloud::kConnectionFailed);
        EXPECT_EQ(errors[0].message.find("secret"), std::string::npos);
        EXPECT_EQ(client->connections(), 0);
        client->disconnect();
    }
    EXPECT_EQ(peer.upgrades(), 0);
    EXPECT_TRUE(peer.received().empty());

    // Trusted: the connect message with the session arrives.
    auto client = cloud::LiveQueryClient::make(peer.url("127.0.0.1", "/1/"), "app", "key", "r:secret-session");
    client->setExtraCertificateAuthorities(certificate);
    auto subscription = client->subscribe(cloud::Query("ObservingStatus"));
    std::optional<fnd::Error> error;
    subscription->handleError([&](const fnd::Error& e) { error = e; });
    ASSERT_TRUE(fnd::RunLoop::main().runUntil([&] { return !peer.received().empty(); }, 30));
    EXPECT_NE(peer.received()[0].find("\"sessionToken\":\"r:secret-session\""), std::string::npos);
    EXPECT_FALSE(error);
    client->disconnect();
}

}  // namespace
