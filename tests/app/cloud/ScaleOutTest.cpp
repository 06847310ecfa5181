// An object server of the test's own (scripts/cloud-server in a temporary state folder, removed
// at the end) with a Redis server for live-query events and an SMTP sink (aiosmtpd) for its
// mails, all on 127.0.0.1: a second server process over the same database passes saves to the
// subscribers of the first, and password-reset and verification mails reach the relay.
#include "CloudRest.h"
#include "CloudServer.h"
#include "MissingPeer.h"
#include "TemporaryPaths.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <regex>
#include <set>
#include <thread>

using namespace cloudtest;

namespace {

constexpr const char* kPasswordScaleOut = "pw-of-the-test";

bool run(const std::string& line) { return std::system(line.c_str()) == 0; }

// Waits (up to two minutes) until done holds.
bool eventually(const std::function<bool()>& done)
{
    for (int i = 0; i < 1200; ++i) {
        if (done()) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    return false;
}

class OwnServer : public ::testing::Test {
protected:
    void SetUp() override
    {
        REQUIRE_CLOUD_SERVER();
        if (!run("command -v redis-server >/dev/null && /usr/bin/python3 -c 'import aiosmtpd' 2>/dev/null"))
            SKIP_MISSING_PEER() << "redis-server or python3-aiosmtpd is not installed (scripts/install-deps)";
        const std::string folder = testpaths::MakeTemporaryFolder("zenithara-own-server");
        ASSERT_FALSE(folder.empty());
        folder_ = folder;
        sharedState_ = stateFolder();
        redisPort_ = freeLoopbackPort();
        smtpPort_ = freeLoopbackPort();
        ASSERT_TRUE(run("redis-server --port " + std::to_string(redisPort_) + " --bind 127.0.0.1 --save '' " +
                        "--appendonly no --dir '" + folder_ + "' --daemonize yes --pidfile '" + folder_ +
                        "/redis.pid' --logfile '" + folder_ + "/redis.log'"));
        ASSERT_TRUE(run("/usr/bin/python3 -m aiosmtpd -n -l 127.0.0.1:" + std::to_string(smtpPort_) +
                        " -c aiosmtpd.handlers.Mailbox '" + folder_ + "/mail' >/dev/null 2>&1 & echo $! > '" + folder_ +
                        "/smtp.pid'"));
        const std::string state = folder_ + "/state";
        setenv("ZENITHARA_CLOUD_STATE", state.c_str(), 1);
        ASSERT_TRUE(run(
            "ZENITHARA_CLOUD_LOG_LEVEL=verbose ZENITHARA_CLOUD_PORT=0 ZENITHARA_CLOUD_REDIS_URL=redis://127.0.0.1:" +
            std::to_string(redisPort_) + " ZENITHARA_CLOUD_SMTP_HOST=127.0.0.1 ZENITHARA_CLOUD_SMTP_PORT=" +
            std::to_string(smtpPort_) + " ZENITHARA_CLOUD_MAIL_FROM=cloud@zenithara.test '" + ZENITHARA_SOURCE_DIR +
            "/scripts/cloud-server' start >/dev/null 2>&1"));
    }

    void TearDown() override
    {
        if (folder_.empty()) return;
        const std::string state = folder_ + "/state";
        run("[ -f '" + state + "/second.pid' ] && kill $(cat '" + state + "/second.pid') 2>/dev/null");
        run("ZENITHARA_CLOUD_STATE='" + state + "' '" + ZENITHARA_SOURCE_DIR + "/scripts/cloud-server' remove");
        run("[ -f '" + folder_ + "/redis.pid' ] && kill $(cat '" + folder_ + "/redis.pid') 2>/dev/null");
        run("[ -f '" + folder_ + "/smtp.pid' ] && kill $(cat '" + folder_ + "/smtp.pid') 2>/dev/null");
        // The sink and Redis write until they end.
        eventually([&] {
            return !run("[ -f '" + folder_ + "/redis.pid' ] && kill -0 $(cat '" + folder_ + "/redis.pid') 2>/dev/null");
        });
        std::filesystem::remove_all(folder_);
        setenv("ZENITHARA_CLOUD_STATE", sharedState_.c_str(), 1);
    }

    // A second process of the server, over the same database and settings, on a port of its own.
    int startSecondProcess()
    {
        const int port = freeLoopbackPort();
        const std::string state = folder_ + "/state";
        run("cd '" + state + "' && ZENITHARA_CLOUD_STATE='" + state +
            "' ZENITHARA_CLOUD_SERVER_PORT=" + std::to_string(port) + " setsid node '" + ZENITHARA_SOURCE_DIR +
            "/server/index.js' >>second.log 2>&1 " + "</dev/null & echo $! > '" + state + "/second.pid'");
        Rest second(port);
        EXPECT_TRUE(eventually([&] { return second.send("GET", "health", nullptr).status == 200; }))
            << "the second server process did not answer";
        return port;
    }

    std::vector<std::string> mails() const
    {
        std::vector<std::string> found;
        std::error_code ignored;
        for (auto& entry : std::filesystem::directory_iterator(folder_ + "/mail/new", ignored)) {
            std::ifstream in(entry.path());
            found.emplace_back(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
        }
        return found;
    }

    std::string folder_, sharedState_;
    int redisPort_ = 0, smtpPort_ = 0;
};

// A subscriber on one process hears of an update saved through the other.
TEST_F(OwnServer, ALiveQueryEventCrossesServerProcessesThroughRedis)
{
    Rest first;
    const int secondPort = startSecondProcess();
    Rest second(secondPort);
    const std::string owner = first.signUp(uniqueName("owner"), kPasswordScaleOut);
    const std::string follower = second.signUp(uniqueName("follower"), kPasswordScaleOut);
    ASSERT_FALSE(owner.empty() || follower.empty());
    Rest::Reply made = first.send("POST", "classes/ObservingStatus", {{"observing", true}, {"relayoing", true}}, owner);
    ASSERT_EQ(made.status, 201) << made.body.dump();
    const std::string status = made.body.value("objectId", "");

    LiveSubscriber listener(first.port(), follower, "ObservingStatus", status, 1);
    ASSERT_TRUE(listener.subscribed());
    Rest::Reply saved = second.send("PUT", "classes/ObservingStatus/" + status, {{"observingType", 2}}, owner);
    ASSERT_EQ(saved.status, 200) << "the session made on one process is known to the other: " << saved.body.dump();
    nlohmann::json event = listener.nextEvent();
    ASSERT_TRUE(event.is_object()) << "no event reached the subscriber";
    EXPECT_EQ(event.value("op", ""), "update");
    EXPECT_EQ(event["object"].value("observingType", 0), 2);
}

// Sign-up with an address sends its verification mail, and a password reset its mail, through the
// relay; a reset for an unknown address answers the same and sends nothing.
TEST_F(OwnServer, VerificationAndPasswordResetMailsGoThroughTheRelay)
{
    Rest rest;
    const std::string name = uniqueName("mail");
    const std::string email = name + "@example.org";
    Rest::Reply made =
        rest.send("POST", "users", {{"username", name}, {"password", kPasswordScaleOut}, {"email", email}});
    ASSERT_EQ(made.status, 201) << made.body.dump();
    ASSERT_TRUE(eventually([&] { return mails().size() == 1; })) << "no verification mail";

    Rest::Reply reset = rest.send("POST", "requestPasswordReset", {{"email", email}});
    EXPECT_EQ(reset.status, 200) << reset.body.dump();
    ASSERT_TRUE(eventually([&] { return mails().size() == 2; })) << "no reset mail";
    Rest::Reply unknown = rest.send("POST", "requestPasswordReset", {{"email", "nobody-" + email}});
    EXPECT_EQ(unknown.status, reset.status);
    EXPECT_EQ(unknown.body, reset.body) << "the answer does not tell which addresses have accounts";

    bool verification = false, resetLink = false;
    for (const std::string& mail : mails()) {
        EXPECT_NE(mail.find("To: " + email), std::string::npos) << mail;
        EXPECT_NE(mail.find("From: cloud@zenithara.test"), std::string::npos) << mail;
        verification |= mail.find("verify_email") != std::string::npos;
        resetLink |= mail.find("request_password_reset") != std::string::npos;
    }
    EXPECT_TRUE(verification);
    EXPECT_TRUE(resetLink);
    // The reset mail went out once the relay took it; nothing more arrives for the unknown address.
    rest.send("POST", "requestPasswordReset", {{"email", email}});
    ASSERT_TRUE(eventually([&] { return mails().size() == 3; }));
    EXPECT_EQ(mails().size(), 3u);

    // The server logs verbosely here: neither the links' tokens (also when a link is opened) nor
    // the identifier an anonymous account logs in with reach its logs.
    std::set<std::string> tokens;
    const std::regex token("token(=3D|=)([A-Za-z0-9]+)");
    for (const std::string& mail : mails())
        for (auto it = std::sregex_iterator(mail.begin(), mail.end(), token); it != std::sregex_iterator(); ++it)
            tokens.insert((*it)[2]);
    EXPECT_GE(tokens.size(), 2u) << "the verification and reset tokens";
    httplib::Client client("127.0.0.1", rest.port());
    const std::string appId = serverEnv()["ZN_CLOUD_APP_ID"];
    for (const std::string& t : tokens)
        client.Get("/1/apps/" + appId + "/verify_email?token=" + t + "&username=" + name);
    const std::string anonymousId = cloud::makeUUID();
    const nlohmann::json authData = {{"anonymous", {{"id", anonymousId}}}};
    ASSERT_EQ(rest.send("POST", "users", {{"authData", authData}}).status, 201);
    ASSERT_EQ(rest.send("POST", "users", {{"authData", authData}}).status, 200) << "the anonymous account logs in";
    std::string logs;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(stateFolder() + "/logs")) {
        std::ifstream in(entry.path());
        logs.append(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    EXPECT_NE(logs.find("REQUEST for"), std::string::npos) << "the requests are logged";
    for (const std::string& secret : tokens) EXPECT_EQ(logs.find(secret), std::string::npos) << secret;
    EXPECT_EQ(logs.find(anonymousId), std::string::npos) << "the anonymous account's identifier";
}

}  // namespace
