// Configuration, credentials helpers and the debug logger.

#include <GlimmeraApi/GlimmeraBasicAuthTokenProvider.h>
#include <GlimmeraApi/GlimmeraWifiApi.h>

#include <fstream>
#include <sstream>

#include "DeviceTest.h"

namespace {

std::string readAll(const std::string& path)
{
    std::ifstream in(path);
    std::stringstream contents;
    contents << in.rdbuf();
    return contents.str();
}

TEST(GlimmeraConfiguration, ApiKeysTokensAndBasicAuthentication)
{
    GlimmeraDefaultConfiguration configuration;
    configuration.setApiKey_forApiKeyIdentifier("k1", "id");
    EXPECT_EQ(configuration.getApiKeyWithPrefix("id"), "k1");
    configuration.setApiKeyPrefix_forApiKeyPrefixIdentifier("Token", "id");
    EXPECT_EQ(configuration.getApiKeyWithPrefix("id"), "Token k1");
    configuration.setApiKey_forApiKeyIdentifier("", "id");
    EXPECT_EQ(configuration.getApiKeyWithPrefix("id"), "");
    configuration.mutableApiKey()["id"] = nullptr;  // a stored null is no key
    EXPECT_EQ(configuration.getApiKeyWithPrefix("id"), "");
    configuration.setApiKey_forApiKeyIdentifier(std::nullopt, "id");
    EXPECT_FALSE(configuration.apiKey().contains("id"));
    EXPECT_EQ(configuration.getApiKeyWithPrefix("nobody"), "");

    EXPECT_EQ(configuration.getAccessToken(), "");
    configuration.setAccessToken("abc");
    EXPECT_EQ(configuration.getAccessToken(), "Bearer abc");

    EXPECT_EQ(GlimmeraBasicAuthTokenProvider::createBasicAuthTokenWithUsername_password("", ""), "");
    EXPECT_EQ(GlimmeraBasicAuthTokenProvider::createBasicAuthTokenWithUsername_password("user", ""), "Basic dXNlcjo=");
    configuration.setUsername("Aladdin");
    configuration.setPassword("open sesame");
    EXPECT_EQ(configuration.getBasicAuthToken(), "Basic QWxhZGRpbjpvcGVuIHNlc2FtZQ==");  // RFC 7617's example
    EXPECT_TRUE(configuration.authSettings().empty());
}

TEST(GlimmeraConfiguration, ServerFormsAndDefaultHeaders)
{
    GlimmeraDefaultConfiguration configuration;
    EXPECT_EQ(configuration.basePath(), "http://glimmera.local/glimmera/api/v1");
    configuration.setServerWithSimulator("192.168.1.5");
    EXPECT_EQ(configuration.basePath(), "http://192.168.1.5:8080/glimmera/api/v1");
    configuration.setServerWithDomainName("device.example");
    EXPECT_EQ(configuration.basePath(), "https://device.example/glimmera/api/v1");
    configuration.setServerWithHost("10.0.0.2");
    EXPECT_EQ(configuration.basePath(), "http://10.0.0.2/glimmera/api/v1");
    GlimmeraDefaultConfiguration::setDevelopmentHostName("127.0.0.1");
    configuration.setServerWithDefaultSimulator();
    EXPECT_EQ(configuration.basePath(), "http://127.0.0.1:8080/glimmera/api/v1");
    GlimmeraDefaultConfiguration::setDevelopmentHostName("localhost");

    configuration.setDefaultHeaderValue_forKey("v", "X-H");
    EXPECT_EQ(configuration.defaultHeaderForKey("X-H"), "v");
    configuration.setDefaultHeaderValue_forKey(std::nullopt, "X-H");
    EXPECT_EQ(configuration.defaultHeaderForKey("X-H"), std::nullopt);
    EXPECT_TRUE(configuration.defaultHeaders().empty());
    EXPECT_EQ(GlimmeraDefaultConfiguration::sharedConfig(), GlimmeraDefaultConfiguration::sharedConfig());
}

class GlimmeraLoggerTest : public DeviceTest {
protected:
    void SetUp() override
    {
        logger = GlimmeraLogger::sharedLogger();
        logger->setLoggingFile(folder.path + "/debug.log");
        configuration->setDebug(true);
    }
    void TearDown() override
    {
        configuration->setDebug(false);
        logger->setLoggingFile(std::nullopt);
    }
    TemporaryFolder folder;
    std::shared_ptr<GlimmeraLogger> logger;
};

TEST_F(GlimmeraLoggerTest, ExchangesAppendTheirBodiesInOrder)
{
    EXPECT_TRUE(logger->isEnabled());  // debug switches the shared logger
    device.reply("PUT", "/one", {200, R"({"reply":1})"});
    device.reply("PUT", "/two", {200, R"({"reply":2})"});
    request("/one", "PUT", std::nullopt, {}, {}, GlimmeraDict{{"first", 1}});
    request("/two", "PUT", std::nullopt, {}, {}, GlimmeraDict{{"second", 2}});
    const std::string log = readAll(folder.path + "/debug.log");
    const std::string first =
        "-[GlimmeraLogger logResponse:responseObject:request:error:]: \n[DEBUG] HTTP request body \n~BEGIN~\n "
        "{\"first\":1}\n~END~\n[DEBUG] HTTP response body \n~BEGIN~\n {\"reply\":1}\n~END~\n";
    EXPECT_EQ(log.substr(0, first.size()), first);
    EXPECT_LT(log.find("\"reply\":1"), log.find("\"reply\":2"));

    // The same path again keeps the open file and does not truncate it.
    logger->setLoggingFile(folder.path + "/debug.log");
    request("/one", "PUT", std::nullopt);
    EXPECT_EQ(readAll(folder.path + "/debug.log").rfind(log, 0), 0u);
}

TEST_F(GlimmeraLoggerTest, SecretsNeverReachTheLog)
{
    device.reply("PUT", "/system/wifi/localNetwork", {200, R"({"ssid":"home","password":"hunter2-reply"})"});
    request("/system/wifi/localNetwork", "PUT", std::nullopt, {}, {{"ssid", "home"}, {"password", "hunter2-query"}},
            GlimmeraDict{{"passphrase", "hunter2-body"}, {"accessToken", "hunter2-token"}, {"ssid", "home"}});
    device.reply("GET", "/fail", {401, R"({"apiKey":"hunter2-error"})"});
    const auto failed = request("/fail", "GET", std::nullopt, {}, {{"password", "hunter2-url"}});
    // The Wi-Fi operations, succeeding and failing.
    device.reply("PUT", "/system/wifi/password", {500, R"({"errorCode":-1,"errorMessage":"bad password"})"});
    for (const char* path : {"/system/wifi/password", "/system/wifi/localNetwork"}) {
        CompletionLatch latch;
        GlimmeraWifiApi api(client);
        if (std::string(path) == "/system/wifi/password")
            api.setPasswordWithPassword_completionHandler("hunter2-wifi",
                                                          [&](const GlimmeraError*) { latch.countDown(); });
        else
            api.setLocalNetworkWithSsid_password_completionHandler("home", "hunter2-local",
                                                                   [&](const GlimmeraError*) { latch.countDown(); });
        ASSERT_TRUE(latch.wait());
    }
    const std::string log = readAll(folder.path + "/debug.log");
    EXPECT_NE(log.find("\"ssid\":\"home\""), std::string::npos);
    EXPECT_EQ(log.find("hunter2"), std::string::npos) << log;
    ASSERT_TRUE(failed.error);
    EXPECT_EQ(failed.error->userInfo.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace).find("hunter2-url"),
              std::string::npos);
}

TEST(GlimmeraRedaction, MasksSecretFieldsOnly)
{
    EXPECT_EQ(GlimmeraRedactSecrets(R"({"a":{"Password":"x"},"b":[{"token":"y"}],"ssid":"s"})"),
              R"({"a":{"Password":"********"},"b":[{"token":"********"}],"ssid":"s"})");
    EXPECT_EQ(GlimmeraRedactSecrets("ssid=home&password=x%20y"), "ssid=home&password=********");
    EXPECT_EQ(GlimmeraRedactSecrets("http://h/p?password=abc&ssid=n"), "http://h/p?password=********&ssid=n");
    EXPECT_EQ(GlimmeraRedactSecrets("plain text"), "plain text");
}

}  // namespace
