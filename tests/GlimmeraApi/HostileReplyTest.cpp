// Replies and headers a hostile or broken peer could send: each must end as an error reported
// through the completion, never as a crash, a hang or a worker lost.
#include <GlimmeraApi/GlimmeraLogger.h>
#include <GlimmeraApi/GlimmeraStatus.h>

#include <fstream>

#include "DeviceTest.h"

namespace {

std::string nestedLists(size_t depth) { return std::string(depth, '[') + std::string(depth, ']'); }

}  // namespace

TEST(GlimmeraHostileDecoding, UnholdableNumbersAndDeepNestingAreDecodingErrors)
{
    const GlimmeraResponseDeserializer deserializer;
    struct Case {
        std::string body;
        const char* type;
    } cases[] = {
        {R"({"deviceState":"IDLE","batteryLevel":1e400})", "GlimmeraStatus*"},
        {"[1e400]", "NSArray<NSNumber*>*"},
        {"-1e400", "NSNumber*"},
        {nestedLists(100000), "NSArray<NSString*>*"},
        {nestedLists(100000), "NSObject*"},
        {"[" + nestedLists(300) + "]", "NSArray* /* NSString */"},
    };
    for (const auto& c : cases) {
        GlimmeraError error;
        const GlimmeraValue decoded =
            deserializer.deserialize_class_error(GlimmeraValue(GlimmeraBytes{c.body}), c.type, &error);
        EXPECT_TRUE(decoded.isNone()) << c.type;
        EXPECT_EQ(error.domain, GlimmeraJSONParseErrorDomain) << c.type;
    }
    // Nesting that device replies really have still decodes.
    GlimmeraError error;
    const GlimmeraValue lists =
        deserializer.deserialize_class_error(GlimmeraValue(GlimmeraBytes{nestedLists(200)}), "NSObject*", &error);
    EXPECT_NE(lists.json(), nullptr);
}

TEST(GlimmeraHostileDecoding, DownloadFileNamesAreReadWithoutBacktracking)
{
    struct Case {
        std::string disposition;
        std::string expected;  // empty: a unique name
    } cases[] = {
        {"attachment; filename=\"a.fits\"", "a.fits"}, {"attachment; filename=x y", "x"},
        {"attachment; FileName='z.jpg'", "z.jpg"},     {"attachment; filename=\"\"; filename=b.png", "b.png"},
        {"attachment; filename=../b.png", ""},         {"attachment; filename=" + std::string(60000, 'a'), ""},
        {"filename=\"" + std::string(60000, '"'), ""},
    };
    for (const auto& c : cases) {
        GlimmeraHttpResponse response;
        response.headers["Content-Disposition"] = c.disposition;
        const std::string name = GlimmeraDownloadFileName(&response);
        if (!c.expected.empty()) {
            EXPECT_EQ(name, c.expected) << c.disposition;
        } else {
            EXPECT_TRUE(name.size() < 100 && name.find('/') == std::string::npos) << c.disposition.substr(0, 40);
        }
    }
}

TEST(GlimmeraHostileDecoding, SecretsInLongFormTextAreMasked)
{
    const std::string token(60000, 'k');
    struct Case {
        std::string text;
        std::string expected;
    } cases[] = {
        {"token=" + token, "token=********"},
        {"a=1&password=" + token + "&b=2", "a=1&password=********&b=2"},
        {"=x&&apikey=s#frag", "=x&&apikey=********#frag"},
        {"http://127.0.0.1/p?psk=s&x=1", "http://127.0.0.1/p?psk=********&x=1"},
        {std::string(60000, '='), std::string(60000, '=')},
    };
    for (const auto& c : cases) EXPECT_EQ(GlimmeraRedactSecrets(c.text), c.expected) << c.text.substr(0, 40);
    // Text too deep to walk is withheld rather than walked.
    EXPECT_EQ(GlimmeraRedactSecrets(nestedLists(100000)).find('['), std::string::npos);
}

class GlimmeraHostilePeer : public DeviceTest {};

TEST_F(GlimmeraHostilePeer, BadRepliesReachTheCompletionAsErrors)
{
    // The masking of logged bodies runs too.
    GlimmeraLogger::sharedLogger()->setLoggingFile("/dev/null");
    GlimmeraLogger::sharedLogger()->setEnabled(true);
    struct Case {
        std::string body;
        const char* type;
    } cases[] = {
        {R"({"deviceState":"IDLE","batteryLevel":1e400})", "GlimmeraStatus*"},
        {nestedLists(100000), "NSArray<NSString*>*"},
        {"token=" + std::string(60000, 't'), "GlimmeraStatus*"},
    };
    for (const auto& c : cases) {
        device.reply("GET", "/status", {200, c.body});
        const auto outcome = request("/status", "GET", c.type);
        EXPECT_EQ(outcome.calls, 1);
        EXPECT_TRUE(outcome.object.isNone());
        EXPECT_TRUE(outcome.error) << c.type;
    }
    GlimmeraLogger::sharedLogger()->setEnabled(false);
    GlimmeraLogger::sharedLogger()->setLoggingFile(std::nullopt);
}

TEST_F(GlimmeraHostilePeer, OversizedRepliesFailButDownloadsStreamToTheirFile)
{
    TemporaryFolder folder;
    configuration->setTempFolderPath(folder.path);
    GlimmeraTransferLimits limits;
    limits.maximumReplySize = 1000;
    client->setTransferLimits(limits);
    const std::string big(5000, 'x');
    device.reply("GET", "/big", {200, "\"" + big + "\""});
    const auto inMemory = request("/big", "GET", "NSString*");
    ASSERT_TRUE(inMemory.error);
    EXPECT_EQ(inMemory.error->domain, GlimmeraURLErrorDomain);

    ScriptedReply download{200, big, "application/octet-stream"};
    download.headers["Content-Disposition"] = "attachment; filename=big.fits";
    device.reply("GET", "/download", download);
    const auto stored = request("/download", "GET", "NSURL*");
    ASSERT_FALSE(stored.error) << stored.error->message;
    std::ifstream in(folder.path + "/big.fits");
    EXPECT_EQ(std::string((std::istreambuf_iterator<char>(in)), {}), big);
    // Nothing but the file is left in the folder.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder.path), {}), 1);
}

TEST_F(GlimmeraHostilePeer, OverlongHeadersFailTheExchange)
{
    ScriptedReply reply{200, "BYTES", "application/octet-stream"};
    reply.headers["Content-Disposition"] = "attachment; filename=" + std::string(60000, 'a');
    device.reply("GET", "/download", reply);
    const auto outcome = request("/download", "GET", "NSURL*");
    ASSERT_TRUE(outcome.error);
    EXPECT_EQ(outcome.error->domain, GlimmeraURLErrorDomain);
}

TEST_F(GlimmeraHostilePeer, ATrickleEndsAtTheDeadline)
{
    GlimmeraTransferLimits limits;
    limits.deadline = 1.0;
    client->setTransferLimits(limits);
    device.reply("GET", "/trickle", ScriptedReply::trickled(2));
    const auto started = std::chrono::steady_clock::now();
    const auto outcome = request("/trickle", "GET", "NSObject*");
    ASSERT_TRUE(outcome.error);
    EXPECT_EQ(outcome.error->domain, GlimmeraURLErrorDomain);
    // Not before the deadline; the upper bound only tells an end at the deadline from none.
    const auto elapsed = std::chrono::steady_clock::now() - started;
    EXPECT_GE(elapsed, std::chrono::milliseconds(995));
    EXPECT_LT(elapsed, std::chrono::seconds(10));
}

// The request's time-out bounds the whole exchange, not the wait for the next byte: a reply of
// two bytes a second would otherwise never time out.
TEST_F(GlimmeraHostilePeer, ATrickleEndsAtTheRequestsTimeOut)
{
    client->setTimeoutInterval(1.0);
    device.reply("GET", "/trickle", ScriptedReply::trickled(2));
    const auto started = std::chrono::steady_clock::now();
    const auto outcome = request("/trickle", "GET", "NSObject*");
    ASSERT_TRUE(outcome.error);
    EXPECT_EQ(outcome.error->domain, GlimmeraURLErrorDomain);
    const auto elapsed = std::chrono::steady_clock::now() - started;
    EXPECT_GE(elapsed, std::chrono::milliseconds(995));
    EXPECT_LT(elapsed, std::chrono::seconds(10));
}

TEST_F(GlimmeraHostilePeer, RedirectsStayOnTheDeviceWithTheirCredentials)
{
    FakeDevice elsewhere;
    elsewhere.reply("GET", "/status", {200, "{}"});
    device.reply("GET", "/status", {200, "{}"});
    const auto redirectTo = [&](const std::string& location) {
        ScriptedReply reply{302, ""};
        reply.headers["Location"] = location;
        device.reply("GET", "/moved", reply);
        Outcome outcome;
        CompletionLatch latch;
        client
            ->requestWithPath_method_pathParams_queryParams_formParams_files_body_headerParams_authSettings_requestContentType_responseContentType_responseType_completionBlock(
                "/moved", "GET", {}, {}, GlimmeraDict(), {}, {}, GlimmeraDict{{"X-Device-Token", "secret"}}, {},
                "application/json", "application/json", "NSObject*",
                [&](const GlimmeraValue& object, const GlimmeraError* error) {
                    outcome.object = object;
                    if (error) outcome.error = *error;
                    latch.countDown();
                });
        EXPECT_TRUE(latch.wait());
        return outcome;
    };
    // Same host and port, absolute or relative: followed, the token goes along.
    for (const std::string& location : {device.baseURL() + "/status", std::string(FakeDevice::kBasePath) + "/status"}) {
        const auto outcome = redirectTo(location);
        EXPECT_FALSE(outcome.error) << location;
        EXPECT_EQ(device.lastRequest().path, "/status");
        EXPECT_EQ(device.lastRequest().header("X-Device-Token"), "secret");
    }
    // Another port or host: not followed, nothing reaches it.
    for (const std::string& location : {elsewhere.baseURL() + "/status", std::string("http://localhost:1/status")}) {
        const auto outcome = redirectTo(location);
        ASSERT_TRUE(outcome.error) << location;
        EXPECT_EQ(outcome.error->domain, GlimmeraURLErrorDomain);
    }
    EXPECT_TRUE(elsewhere.requests().empty());
}
