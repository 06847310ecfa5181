// The client core: query strings, escaping, request building on the wire, replies, errors,
// downloads and concurrency.

#include <GlimmeraApi/GlimmeraObject.h>
#include <GlimmeraApi/GlimmeraSanitizer.h>

#include <atomic>
#include <filesystem>
#include <fstream>

#include "DeviceTest.h"

namespace {

std::shared_ptr<GlimmeraQueryParamCollection> collection(GlimmeraList values, const char* format)
{
    return GlimmeraQueryParamCollection::initWithValuesAndFormat_format(std::move(values), format);
}

TEST(GlimmeraQueryString, WritesPairsCollectionsAndSkipsAbsentValues)
{
    const auto client = GlimmeraApiClient::initWithBaseURL("http://127.0.0.1:1/glimmera/api/v1");
    struct Case {
        GlimmeraDict query;
        const char* expected;
    } cases[] = {
        {{}, "/p"},
        {{{"a", "x y"}}, "/p?a=x%20y"},
        {{{"gone", GlimmeraValue()}, {"a", "1"}}, "/p?a=1"},
        {{{"k", "v"}, {"imageIdList", collection({"1", "2"}, "multi")}}, "/p?k=v&imageIdList=1&imageIdList=2"},
        {{{"imageIdList", collection({"1", "2"}, "multi")}}, "/p?imageIdList=1&imageIdList=2"},
        {{{"empty", collection({}, "multi")}, {"k", "v"}}, "/p?k=v"},
        {{{"c", collection({"a", "b"}, "csv")}}, "/p?c=a%2Cb"},
        {{{"c", collection({"a", "b"}, "pipes")}}, "/p?c=a%7Cb"},
        {{{"c", collection({"a", "b"}, "tsv")}}, "/p?c=a%09b"},
        {{{"n", 0}, {"x", 12.5}, {"key with&", "v"}}, "/p?n=0&x=12.5&key%20with%26=v"},
    };
    for (const auto& c : cases) EXPECT_EQ(client->pathWithQueryParamsToString_queryParams("/p", c.query), c.expected);
}

TEST(GlimmeraEscaping, KeepsUnreservedSlashAndQuestionMarkEscapesTheRest)
{
    EXPECT_EQ(GlimmeraPercentEscapedStringFromString("AZaz09-._~/?"), "AZaz09-._~/?");
    EXPECT_EQ(GlimmeraPercentEscapedStringFromString(":#[]@!$&'()*+,;= %"),
              "%3A%23%5B%5D%40%21%24%26%27%28%29%2A%2B%2C%3B%3D%20%25");
    EXPECT_EQ(GlimmeraPercentEscapedStringFromString("é"), "%C3%A9");
    EXPECT_EQ(GlimmeraPercentEscapedStringFromString(""), "");
    std::string emoji, expected;
    for (int i = 0; i < 120; ++i) emoji += "\xF0\x9F\x98\x80", expected += "%F0%9F%98%80";
    EXPECT_EQ(GlimmeraPercentEscapedStringFromString(emoji), expected);
}

TEST(GlimmeraEscaping, PathSegmentsCannotReshapeThePath)
{
    EXPECT_EQ(GlimmeraPercentEscapedPathSegment("a/b?c#d"), "a%2Fb%3Fc%23d");
    EXPECT_EQ(GlimmeraPercentEscapedPathSegment(".."), "%2E%2E");
    EXPECT_EQ(GlimmeraPercentEscapedPathSegment("."), "%2E");
    EXPECT_EQ(GlimmeraPercentEscapedPathSegment("img.fits"), "img.fits");
}

using GlimmeraClientWire = DeviceTest;

TEST_F(GlimmeraClientWire, PathParametersStayInsideTheirSegment)
{
    struct Case {
        const char* value;
        const char* path;
    } cases[] = {{"42", "/images/imageId/42"},
                 {"a/b", "/images/imageId/a%2Fb"},
                 {"x?y=1", "/images/imageId/x%3Fy%3D1"},
                 {"..", "/images/imageId/%2E%2E"}};
    for (const auto& c : cases) {
        request("/images/imageId/{imageId}", "GET", std::nullopt, {{"imageId", c.value}});
        const auto sent = device.lastRequest();
        EXPECT_EQ(sent.path, c.path) << c.value;
        EXPECT_EQ(sent.query, "") << c.value;
    }
}

TEST_F(GlimmeraClientWire, LeadingSlashOrNotResolvesUnderTheBasePath)
{
    request("/status", "GET", std::nullopt);
    request("status", "GET", std::nullopt);
    const auto sent = device.requests();
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_EQ(sent[0].target, "/glimmera/api/v1/status");
    EXPECT_EQ(sent[1].target, "/glimmera/api/v1/status");
}

TEST_F(GlimmeraClientWire, UnreplacedPlaceholderAndUnusedParameter)
{
    request("/a/{x}/b/{x}", "GET", std::nullopt, {{"x", "1"}, {"unused", "2"}});
    EXPECT_EQ(device.lastRequest().path, "/a/1/b/{x}");  // the second placeholder stays
}

TEST_F(GlimmeraClientWire, JSONBodiesFormParametersAndBodies)
{
    request("/p", "PUT", std::nullopt);  // empty form parameters through the JSON serializer
    auto sent = device.lastRequest();
    EXPECT_EQ(sent.method, "PUT");
    EXPECT_EQ(sent.body, "{}");
    EXPECT_EQ(sent.header("Content-Type"), "application/json");
    EXPECT_EQ(sent.header("Accept"), "application/json");

    request("/p", "PUT", std::nullopt, {}, {}, GlimmeraDict{{"ignored", 1}}, GlimmeraDict{{"a", 1}});  // the body wins
    EXPECT_EQ(device.lastRequest().body, R"({"a":1})");

    request("/p", "PUT", std::nullopt, {}, {}, std::nullopt, GlimmeraBytes{std::string("\x01\x02raw", 5)});
    EXPECT_EQ(device.lastRequest().body, std::string("\x01\x02raw", 5));

    request("/p", "PUT", std::nullopt, {}, {}, std::nullopt, "plain text");
    EXPECT_EQ(device.lastRequest().body, "plain text");

    request("/p", "PUT", std::nullopt, {}, {}, GlimmeraDict{{"a", "x y"}, {"b", 2}}, {}, {},
            "application/x-www-form-urlencoded");
    sent = device.lastRequest();
    EXPECT_EQ(sent.body, "a=x%20y&b=2");
    EXPECT_EQ(sent.header("Content-Type"), "application/x-www-form-urlencoded");
}

TEST_F(GlimmeraClientWire, TheAcceptValueStaysOnTheSerializerForLaterRequests)
{
    const auto serializer = client->requestSerializerForRequestContentType("application/json");
    CompletionLatch latch;
    client
        ->requestWithPath_method_pathParams_queryParams_formParams_files_body_headerParams_authSettings_requestContentType_responseContentType_responseType_completionBlock(
            "/p", "GET", {}, {}, GlimmeraDict(), {}, {}, {}, {}, "application/json", "text/plain", std::nullopt,
            [&](const GlimmeraValue&, const GlimmeraError*) { latch.countDown(); });
    ASSERT_TRUE(latch.wait());
    EXPECT_EQ(serializer->HTTPRequestHeaders()["Accept"], "text/plain");
    request("/p", "GET", std::nullopt);  // its own Accept header parameter wins
    EXPECT_EQ(device.lastRequest().header("Accept"), "application/json");
}

TEST_F(GlimmeraClientWire, NothingToSendCallsTheCompletionAtOnce)
{
    int calls = 0;
    bool hadError = true;
    const auto task =
        client
            ->requestWithPath_method_pathParams_queryParams_formParams_files_body_headerParams_authSettings_requestContentType_responseContentType_responseType_completionBlock(
                "/p", "PUT", {}, {}, std::nullopt, {}, {}, {}, {}, "application/json", "application/json", std::nullopt,
                [&](const GlimmeraValue& object, const GlimmeraError* error) {
                    ++calls;
                    hadError = error != nullptr || !object.isNone();
                });
    EXPECT_EQ(task, nullptr);
    EXPECT_EQ(calls, 1);
    EXPECT_FALSE(hadError);
    EXPECT_TRUE(device.requests().empty());
}

TEST_F(GlimmeraClientWire, FilesMakeAMultipartPost)
{
    TemporaryFolder folder;
    const auto file = std::filesystem::path(folder.path) / "frame.fits";
    std::ofstream(file) << "FITSDATA";
    request("/upload", "PUT", std::nullopt, {}, {}, GlimmeraDict{{"note", "n1"}}, {}, {{"image", file}});
    auto sent = device.lastRequest();
    EXPECT_EQ(sent.method, "POST");
    EXPECT_NE(sent.header("Content-Type").find("multipart/form-data; boundary="), std::string::npos);
    EXPECT_EQ(sent.parts["note"].content, "n1");
    EXPECT_EQ(sent.parts["image"].filename, "frame.fits");
    EXPECT_EQ(sent.parts["image"].content, "FITSDATA");
}

TEST_F(GlimmeraClientWire, UnknownContentTypeGetsAPlainSerializerWithTheClientTimeOut)
{
    client->setTimeoutInterval(7);
    const auto serializer = client->requestSerializerForRequestContentType("text/csv");
    ASSERT_NE(serializer, nullptr);
    EXPECT_EQ(serializer->timeoutInterval(), 7);
    EXPECT_EQ(client->requestSerializerForContentType().count("text/csv"), 0u);
    EXPECT_EQ(client->requestSerializerForRequestContentType("application/x-www-form-urlencoded"),
              client->requestSerializerForRequestContentType("multipart/form-data"));
}

TEST_F(GlimmeraClientWire, RepliesAreDecodedByTheResponseType)
{
    device.reply("GET", "/n", {200, "12.5"});
    auto outcome = request("/n", "GET", "NSNumber*");
    ASSERT_FALSE(outcome.error);
    EXPECT_EQ(outcome.object.json()->get<double>(), 12.5);

    device.reply("GET", "/text", {200, "not json", "text/plain"});
    outcome = request("/text", "GET", "NSString*");
    EXPECT_FALSE(outcome.error);  // a decoded object goes on without the parse error beside it
    EXPECT_EQ(*outcome.object.text(), "not json");

    outcome = request("/text", "GET", "GlimmeraStatus*");
    ASSERT_TRUE(outcome.error);
    EXPECT_EQ(outcome.error->domain, GlimmeraModelErrorDomain);
    EXPECT_TRUE(outcome.object.isNone());
}

TEST_F(GlimmeraClientWire, ErrorStatusesAreErrorsWithTheRawBody)
{
    const std::string body = R"({"errorCode":-3,"errorMessage":"solver busy"})";
    for (int status : {400, 404, 500, 503}) {
        device.reply("PUT", "/astrometry/solve", {status, body});
        const auto outcome = request("/astrometry/solve", "PUT", std::nullopt);
        EXPECT_EQ(outcome.calls, 1);
        ASSERT_TRUE(outcome.error) << status;
        EXPECT_EQ(outcome.error->domain, GlimmeraHTTPResponseErrorDomain);
        EXPECT_EQ(outcome.error->code, status);
        EXPECT_EQ(outcome.error->responseObject(), body);
        EXPECT_TRUE(outcome.object.isNone());
    }
    device.reply("GET", "/status", {500, body});
    const auto outcome = request("/status", "GET", "GlimmeraStatus*");
    ASSERT_TRUE(outcome.error);
    EXPECT_EQ(outcome.error->code, 500);
    EXPECT_TRUE(outcome.object.isNone());
}

TEST_F(GlimmeraClientWire, DroppedConnectionsAndTimeOutsAreTransferErrors)
{
    device.reply("GET", "/drop", ScriptedReply::dropped());
    auto outcome = request("/drop", "GET", "NSObject*");
    ASSERT_TRUE(outcome.error);
    EXPECT_EQ(outcome.error->domain, GlimmeraURLErrorDomain);

    // The device holds its reply until the client has given up, so the time-out is the only way
    // the request can end.
    client->setTimeoutInterval(0.3);
    device.reply("GET", "/slow", ScriptedReply::held("{}"));
    const auto started = std::chrono::steady_clock::now();
    outcome = request("/slow", "GET", "NSObject*");
    ASSERT_TRUE(outcome.error);
    EXPECT_EQ(outcome.error->domain, GlimmeraURLErrorDomain);
    EXPECT_EQ(outcome.error->code, 28) << outcome.error->message;  // the transfer's "timed out"
    EXPECT_GE(std::chrono::steady_clock::now() - started,
              std::chrono::milliseconds(295));  // the transfer counts whole milliseconds
    EXPECT_EQ(outcome.calls, 1);
}

TEST_F(GlimmeraClientWire, ACancelledTaskReportsOnce)
{
    device.reply("GET", "/slow", ScriptedReply::held("{}"));
    std::atomic<int> calls{0};
    std::optional<GlimmeraError> failure;
    CompletionLatch latch;
    const auto task =
        client
            ->requestWithPath_method_pathParams_queryParams_formParams_files_body_headerParams_authSettings_requestContentType_responseContentType_responseType_completionBlock(
                "/slow", "GET", {}, {}, GlimmeraDict(), {}, {}, {}, {}, "application/json", "application/json",
                "NSObject*", [&](const GlimmeraValue&, const GlimmeraError* error) {
                    if (error) failure = *error;
                    ++calls;
                    latch.countDown();
                });
    ASSERT_NE(task, nullptr);
    ASSERT_TRUE(device.waitForRequests(1));  // in flight: the device holds the reply back
    task->cancel();
    task->cancel();
    ASSERT_TRUE(latch.wait());  // the reply never comes, so only the cancel can end the task
    ASSERT_TRUE(failure);
    EXPECT_EQ(failure->domain, GlimmeraURLErrorDomain);
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_EQ(calls.load(), 1);
    EXPECT_EQ(task->state(), GlimmeraHttpTask::State::Completed);
}

TEST_F(GlimmeraClientWire, TwentyParallelRequestsCompleteOnceEach)
{
    device.reply("GET", "/status/n", ScriptedReply::delayed(50, R"("ok")"));
    constexpr int kCount = 20;
    std::atomic<int> calls[kCount] = {};
    std::atomic<int> failures{0};
    CompletionLatch latch(kCount);
    std::vector<std::thread> threads;
    for (int i = 0; i < kCount; ++i) {
        threads.emplace_back([&, i] {
            client
                ->requestWithPath_method_pathParams_queryParams_formParams_files_body_headerParams_authSettings_requestContentType_responseContentType_responseType_completionBlock(
                    "/status/n", "GET", {}, {{"i", i}}, GlimmeraDict(), {}, {}, {}, {}, "application/json",
                    "application/json", "NSString*", [&, i](const GlimmeraValue& object, const GlimmeraError* error) {
                        if (error || !object.text() || *object.text() != "ok") ++failures;
                        ++calls[i];
                        latch.countDown();
                    });
        });
    }
    for (auto& thread : threads) thread.join();
    ASSERT_TRUE(latch.wait());
    std::this_thread::sleep_for(std::chrono::milliseconds(100));  // a second call would show here
    for (int i = 0; i < kCount; ++i) EXPECT_EQ(calls[i].load(), 1) << i;
    EXPECT_EQ(failures.load(), 0);
    EXPECT_EQ(device.requests().size(), static_cast<size_t>(kCount));
}

TEST_F(GlimmeraClientWire, DownloadsKeepTheirFileInsideTheFolder)
{
    TemporaryFolder folder;
    configuration->setTempFolderPath(folder.path);
    struct Case {
        const char* disposition;
        const char* expectedName;  // nullptr: a unique name
    } cases[] = {
        {"attachment; filename=img.fits", "img.fits"},
        {"attachment; filename=\"quoted.fits\"", "quoted.fits"},
        {"attachment; filename='single.fits'", "single.fits"},
        {"attachment; FILENAME=upper.fits", "upper.fits"},
        {"attachment; filename=../../escape.fits", nullptr},
        {"attachment; filename=/etc/passwd", nullptr},
        {"attachment; filename=..", nullptr},
        {nullptr, nullptr},
    };
    for (const auto& c : cases) {
        ScriptedReply reply{200, "IMAGEBYTES", "application/octet-stream"};
        if (c.disposition) reply.headers["Content-Disposition"] = c.disposition;
        device.reply("GET", "/download", reply);
        const auto outcome = request("/download", "GET", "NSURL*");
        ASSERT_FALSE(outcome.error) << outcome.error->message;
        const auto* file = outcome.object.file();
        ASSERT_NE(file, nullptr);
        EXPECT_EQ(file->parent_path(), std::filesystem::path(folder.path)) << (c.disposition ? c.disposition : "none");
        if (c.expectedName) {
            EXPECT_EQ(file->filename(), c.expectedName);
        }
        std::ifstream in(*file);
        std::string contents((std::istreambuf_iterator<char>(in)), {});
        EXPECT_EQ(contents, "IMAGEBYTES");
    }
    EXPECT_FALSE(
        std::filesystem::exists(std::filesystem::path(folder.path).parent_path().parent_path() / "escape.fits"));
}

TEST_F(GlimmeraClientWire, ADownloadThatCannotBeStoredIsAnError)
{
    configuration->setTempFolderPath("/nonexistent/glimmera/folder");
    device.reply("GET", "/download", {200, "BYTES", "application/octet-stream"});
    const auto outcome = request("/download", "GET", "NSURL");
    ASSERT_TRUE(outcome.error);
    EXPECT_EQ(outcome.error->domain, GlimmeraFileErrorDomain);
    EXPECT_TRUE(outcome.object.isNone());
}

TEST_F(GlimmeraClientWire, AReplacedDeserializerIsUsed)
{
    struct Fixed : GlimmeraResponseDeserializer {
        GlimmeraValue deserialize_class_error(const GlimmeraValue&, const std::string&, GlimmeraError*) const override
        {
            return GlimmeraValue("fixed");
        }
    };
    client->setResponseDeserializer(std::make_shared<Fixed>());
    device.reply("GET", "/x", {200, "1"});
    EXPECT_EQ(*request("/x", "GET", "NSNumber*").object.text(), "fixed");
}

TEST(GlimmeraClientCreation, BaseURLIsFixedAtCreationAndGetsATerminalSlash)
{
    auto configuration = std::make_shared<GlimmeraDefaultConfiguration>();
    configuration->setServerWithHost("127.0.0.1:9");
    const auto client = GlimmeraApiClient::initWithConfiguration(configuration);
    configuration->setServerWithHost("elsewhere");
    EXPECT_EQ(client->baseURL(), "http://127.0.0.1:9/glimmera/api/v1/");
    EXPECT_EQ(client->absoluteURLString("status"), "http://127.0.0.1:9/glimmera/api/v1/status");
    EXPECT_EQ(client->timeoutInterval(), 60);
    EXPECT_EQ(client->downloadTaskResponseTypes(), (std::vector<std::string>{"NSURL*", "NSURL"}));
    EXPECT_EQ(GlimmeraApiClient::sharedClient(), GlimmeraApiClient::sharedClient());
}

}  // namespace
