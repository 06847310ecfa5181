// The astrometry.net client against a loopback server that speaks the web API's request and reply
// forms (login, upload, submissions, jobs, job information): its requests byte for byte, its
// retries on the main run loop's virtual clock, its error codes, and a real frame solved end to
// end by solve-field behind the server.
#include <gtest/gtest.h>
#include <httplib.h>
#include <ImageFiles.h>
#include <RunLoop.h>
#include <URLError.h>
#include <URLSession.h>

#include <unistd.h>

#include <atomic>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

#include "Astrometry.h"
#include "AstrometryService.h"
#include "MissingPeer.h"
#include "SyntheticStarField.h"

namespace {

using astrometrytest::FakeService;
using astrometrytest::Request;
using nlohmann::json;

class AstrometryClient : public ::testing::Test {
protected:
    void SetUp() override { fnd::RunLoop::main().useVirtualClock(); }

    // Runs the main loop until done: replies arrive in real time, repeats wait on the virtual clock,
    // which moves in quarter seconds so that a repeat is sent at its due time. While the service
    // holds the clock (a real solver at work, however slow the machine), the clock stands still, so
    // the client's polls wait for the service as they would for a service that answers in time.
    void runUntil(const bool& done)
    {
        fnd::RunLoop& loop = fnd::RunLoop::main();
        for (int pass = 0; pass < 4000 && !done; pass++) {
            loop.runUntil([&] { return done || loop.scheduledTimerCount() > 0; }, 10);
            while (clockHeld) std::this_thread::sleep_for(std::chrono::milliseconds(20));
            if (!done && loop.scheduledTimerCount() > 0) loop.runFor(0.25);
        }
        ASSERT_TRUE(done);
    }

    // The whole chain, which must end without an error; its result, if any.
    std::optional<json> solveWithoutError(const gfx::Bitmap& picture, const json& params)
    {
        bool done = false;
        std::optional<json> result;
        Astrometry::platesolveAstrometryNetOnline_params_apiKey_completion(
            picture, params, "abcdefghijklmnop", [&](const json* value, const fnd::Error* error) {
                EXPECT_EQ(error, nullptr) << error->description();
                if (value) result = *value;
                done = true;
            });
        runUntil(done);
        return result;
    }

    std::atomic<bool> clockHeld{false};

    static gfx::Bitmap Picture()
    {
        std::vector<uint8_t> rgba(64 * 48 * 4, 0);
        for (size_t k = 0; k < rgba.size(); k += 4)
            rgba[k] = rgba[k + 1] = rgba[k + 2] = uint8_t(k % 251), rgba[k + 3] = 255;
        return gfx::Bitmap::fromRGBA(64, 48, rgba.data(), gfx::Alpha::Straight);
    }

    FakeService service;
};

TEST_F(AstrometryClient, SolvesThroughTheWholeChain)
{
    service.script("/api/login",
                   {R"({"status": "success", "message": "authenticated user: x", "session": "s3ss10n"})"});
    service.script("/api/upload", {R"({"status": "success", "subid": 4242, "hash": "abc"})"});
    service.script("/api/submissions/4242", {R"({"jobs": []})", R"({"jobs": [null]})", R"({"jobs": [977, 978]})"});
    service.script("/api/jobs/977", {R"({"status": "solving"})", R"({"status": "success"})"});
    const std::string info =
        R"({"status": "success", "calibration": {"ra": 83.8, "dec": -5.4, "orientation": 12.5, "pixscale": 33.1}})";
    service.script("/api/jobs/977/info/", {info});

    const gfx::Bitmap picture = Picture();
    const json params = {{"scale_units", "degwidth"}, {"scale_lower", 10}, {"publicly_visible", "n"}};
    const std::optional<json> result = solveWithoutError(picture, params);
    ASSERT_TRUE(result);
    EXPECT_EQ(*result, json::parse(info));
    EXPECT_EQ(params.count("session"), 0u);  // the caller's parameters are not changed

    const std::vector<Request> all = service.requests();
    ASSERT_EQ(all.size(), 8u);
    // Login: a form body whose JSON is not percent-encoded.
    EXPECT_EQ(all[0].method, "POST");
    EXPECT_EQ(all[0].path, "/api/login");
    EXPECT_EQ(all[0].contentType, "application/x-www-form-urlencoded");
    EXPECT_EQ(all[0].body, R"(request-json={"apikey":"abcdefghijklmnop"})");
    // Upload: the multipart parts as a multipart parser reads them (the layout byte for byte is
    // checked in MultipartBodyLayout).
    EXPECT_EQ(all[1].path, "/api/upload");
    const std::string boundary = "0F1E2D3C-4B5A-6978-8796-A5B4C3D2E1F0";
    EXPECT_EQ(all[1].contentType, "multipart/form-data; boundary=" + boundary);
    const std::vector<uint8_t> jpeg = gfx::encodeJPEG(picture, 0.9);
    const std::string expected =
        "[file|image.jpg|image/jpeg]" + std::string(jpeg.begin(), jpeg.end()) + "[request-json||]" +
        R"({"publicly_visible":"n","scale_lower":10,"scale_units":"degwidth","session":"s3ss10n"})";
    EXPECT_EQ(all[1].body, expected);
    // Polling: the submission three times 3 s apart, the first job twice 1 s apart, then its
    // information; every GET without a body.
    const auto submissions = service.requestsTo("/api/submissions/4242");
    ASSERT_EQ(submissions.size(), 3u);
    EXPECT_DOUBLE_EQ(submissions[1].at - submissions[0].at, 3);
    EXPECT_DOUBLE_EQ(submissions[2].at - submissions[1].at, 3);
    const auto jobs = service.requestsTo("/api/jobs/977");
    ASSERT_EQ(jobs.size(), 2u);
    EXPECT_DOUBLE_EQ(jobs[1].at - jobs[0].at, 1);
    for (size_t k = 2; k < all.size(); k++) {
        EXPECT_EQ(all[k].method, "GET");
        EXPECT_EQ(all[k].body, "");
    }
    EXPECT_EQ(all.back().path, "/api/jobs/977/info/");
}

// A synthetic frame of Orion 20 degrees across goes through the whole chain to a service that
// solves the uploaded JPEG with solve-field (Debian's astrometry.net and its Tycho-2 index files)
// and answers with its calibration. Without them the service answers with the frame's truth, so
// the chain is still exercised; the test says which ran.
TEST_F(AstrometryClient, SolvesARealFrameBehindTheService)
{
    constexpr double kDeg = M_PI / 180;
    const auto& catalog = starfield::DefaultCatalog(ZENITHARA_BUILD_DIR);
    if (catalog.empty()) SKIP_MISSING_PEER() << "default sky data not built";
    starfield::FieldPlan plan;
    plan.centerRA = 85 * kDeg, plan.centerDec = 0, plan.fieldAcross = 20 * kDeg, plan.positionAngle = 10 * kDeg;
    plan.magnitudeLimit = 6.5, plan.zeroMagnitude = 4, plan.zeroFlux = 1200, plan.noise = 2;
    const starfield::Field field = starfield::Render(plan, catalog);
    // The frame's middle as a FITS frame counts it, half a pixel up and left of the axis.
    double ra, dec;
    starfield::PixelToSky(plan, field.scale, plan.width / 2.0 - 0.5, plan.height / 2.0 - 0.5, &ra, &dec);
    const double pixscale = field.scale / kDeg * 3600;

    const bool peer = astrometrytest::SolveFieldAvailable();
    const std::string folder =
        (std::filesystem::temp_directory_path() / ("astrometry-service-" + std::to_string(getpid()))).string();
    std::filesystem::create_directories(folder);
    json calibration = {{"ra", ra / kDeg}, {"dec", dec / kDeg}, {"orientation", 0}, {"pixscale", pixscale}};
    json uploadParams;
    service.script("/api/login", {R"({"status": "success", "session": "s3ss10n"})"});
    std::thread solver;
    // The job's results, scripted once it is known.
    auto answer = [&] {
        const bool solved = calibration.size() == 4;
        service.script("/api/jobs/310", {solved ? R"({"status": "success"})" : R"({"status": "failure"})"});
        service.script("/api/jobs/310/info/", {json{{"status", "success"}, {"calibration", calibration}}.dump()});
    };
    service.onUpload([&](const httplib::Request& req) {
        // The uploaded JPEG and the solve parameters, as the service reads them.
        if (req.has_file("request-json")) uploadParams = json::parse(req.get_file_value("request-json").content);
        service.script("/api/upload", {R"({"status": "success", "subid": 31})"});
        service.script("/api/submissions/31", {R"({"jobs": [310]})"});
        if (!peer || !req.has_file("file")) return answer();
        // Like the real service, the upload is answered at once and the job solves meanwhile.
        std::ofstream(folder + "/upload.jpg", std::ios::binary) << req.get_file_value("file").content;
        service.script("/api/jobs/310", {R"({"status": "solving"})"});
        clockHeld = true;
        solver = std::thread([&] {
            const std::string command = "solve-field --overwrite --no-plots --no-verify --cpulimit 30 --dir " + folder +
                                        " --temp-dir " + folder + " --scale-units degwidth --scale-low " +
                                        uploadParams.value("scale_lower", json(0)).dump() + " --scale-high " +
                                        uploadParams.value("scale_upper", json(180)).dump() + " " + folder +
                                        "/upload.jpg >" + folder + "/solve-field.log 2>&1";
            calibration = astrometrytest::SolveFieldCalibration(command, folder + "/upload.wcs");
            answer();
            clockHeld = false;
        });
    });

    std::vector<uint8_t> rgba(field.pixels.size() * 4);
    for (size_t k = 0; k < field.pixels.size(); k++)
        rgba[4 * k] = rgba[4 * k + 1] = rgba[4 * k + 2] = field.pixels[k], rgba[4 * k + 3] = 255;
    const gfx::Bitmap picture = gfx::Bitmap::fromRGBA(plan.width, plan.height, rgba.data(), gfx::Alpha::Straight);
    const json params = {{"scale_units", "degwidth"}, {"scale_lower", 18}, {"scale_upper", 22}};
    const std::optional<json> result = solveWithoutError(picture, params);
    if (solver.joinable()) solver.join();
    std::filesystem::remove_all(folder);
    std::printf("solved by %s\n", peer ? "solve-field behind the loopback service" : "canned replies (no solve-field)");
    RecordProperty("solver", peer ? "solve-field" : "canned");
    EXPECT_EQ(uploadParams, json::parse(R"({"scale_units":"degwidth","scale_lower":18,"scale_upper":22,)"
                                        R"("session":"s3ss10n"})"));
    ASSERT_TRUE(result) << "the service did not solve the frame";
    const json& c = (*result)["calibration"];
    ASSERT_TRUE(c.contains("ra") && c.contains("dec") && c.contains("pixscale")) << result->dump();
    const double cosine =
        std::sin(dec) * std::sin(c["dec"].get<double>() * kDeg) +
        std::cos(dec) * std::cos(c["dec"].get<double>() * kDeg) * std::cos(ra - c["ra"].get<double>() * kDeg);
    EXPECT_LT(std::acos(std::min(1.0, cosine)) / field.scale, 1.0) << "centre off by more than a pixel";
    EXPECT_NEAR(c["pixscale"].get<double>() / pixscale, 1, 0.01);
}

TEST_F(AstrometryClient, FailuresEndTheChainWithTheirCodes)
{
    struct Outcome {
        bool done = false;
        bool hasResult = false;
        std::optional<fnd::Error> error;
    };
    auto solve = [&](const gfx::Bitmap& picture) {
        Outcome out;
        Astrometry::platesolveAstrometryNetOnline_params_apiKey_completion(
            picture, json::object(), "abcdefghijklmnop", [&](const json* value, const fnd::Error* error) {
                out.hasResult = value != nullptr;
                if (error) out.error = *error;
                out.done = true;
            });
        runUntil(out.done);
        return out;
    };

    // A login reply without a session: 101, and no upload is sent.
    service.script("/api/login", {R"({"status": "error", "errormessage": "bad apikey"})"});
    Outcome out = solve(Picture());
    ASSERT_TRUE(out.error);
    EXPECT_EQ(out.error->domain, "AstrometryLogin");
    EXPECT_EQ(out.error->code, 101);
    EXPECT_EQ(out.error->message, "Session key not found in response.");
    EXPECT_TRUE(service.requestsTo("/api/upload").empty());

    // A picture that gives no JPEG: 100, nothing uploaded.
    service.script("/api/login", {R"({"session": "s"})"});
    out = solve(gfx::Bitmap());
    ASSERT_TRUE(out.error);
    EXPECT_EQ(out.error->domain, "AstrometryUploader");
    EXPECT_EQ(out.error->code, 100);
    EXPECT_TRUE(service.requestsTo("/api/upload").empty());

    // An upload reply without "subid": neither result nor error.
    service.script("/api/upload", {R"({"status": "error"})"});
    out = solve(Picture());
    EXPECT_FALSE(out.hasResult);
    EXPECT_FALSE(out.error);

    // A submission that never gets a job: 11 requests 3 s apart, then 102.
    service.script("/api/upload", {R"({"subid": 5})"});
    service.script("/api/submissions/5", {R"({"jobs": []})"});
    out = solve(Picture());
    ASSERT_TRUE(out.error);
    EXPECT_EQ(out.error->domain, "AstrometryQuery");
    EXPECT_EQ(out.error->code, 102);
    auto submissions = service.requestsTo("/api/submissions/5");
    ASSERT_EQ(submissions.size(), 11u);
    EXPECT_DOUBLE_EQ(submissions.back().at - submissions.front().at, 30);

    // A job that stays other than "success" (also "failure"): 11 requests 1 s apart, then
    // neither result nor error.
    service.script("/api/upload", {R"({"subid": 6})"});
    service.script("/api/submissions/6", {R"({"jobs": [61]})"});
    service.script("/api/jobs/61", {R"({"status": "solving"})", R"({"status": "failure"})"});
    out = solve(Picture());
    EXPECT_FALSE(out.hasResult);
    EXPECT_FALSE(out.error);
    const auto jobs = service.requestsTo("/api/jobs/61");
    ASSERT_EQ(jobs.size(), 11u);
    EXPECT_DOUBLE_EQ(jobs.back().at - jobs.front().at, 10);
    EXPECT_TRUE(service.requestsTo("/api/jobs/61/info/").empty());

    // A reply that is not JSON ends the login with the parse error.
    service.script("/api/login", {"<html>busy</html>"});
    out = solve(Picture());
    ASSERT_TRUE(out.error);
    EXPECT_EQ(out.error->domain, "JSON");
}

TEST_F(AstrometryClient, PollingRetriesCountsAndTransportErrors)
{
    // A retry count of 0 makes exactly one attempt.
    service.script("/api/jobs/8", {R"({"status": "solving"})"});
    bool done = false, success = true;
    Astrometry::queryJobStatusWithJobId_retries_completion(json(8), 0, [&](bool ok, const fnd::Error* error) {
        success = ok;
        EXPECT_EQ(error, nullptr);
        done = true;
    });
    runUntil(done);
    EXPECT_FALSE(success);
    EXPECT_EQ(service.requestsTo("/api/jobs/8").size(), 1u);

    // The information is handed back as soon as one reply parses, whatever it holds.
    service.script("/api/jobs/8/info/", {"not json", R"({"status": "failure"})"});
    done = false;
    std::optional<json> info;
    Astrometry::fetchJobResultsWithJobId_retries_completion(json(8), 30,
                                                            [&](const json* value, const fnd::Error* error) {
                                                                EXPECT_EQ(error, nullptr);
                                                                if (value) info = *value;
                                                                done = true;
                                                            });
    runUntil(done);
    ASSERT_TRUE(info);
    EXPECT_EQ((*info)["status"], "failure");
    EXPECT_EQ(service.requestsTo("/api/jobs/8/info/").size(), 2u);

    // Nothing listening: each attempt fails in transport, and only the last one's error comes back.
    Astrometry::setBaseURL("http://127.0.0.1:1/api/");
    done = false;
    std::optional<fnd::Error> failure;
    Astrometry::queryJobStatusWithJobId_retries_completion(json(9), 2, [&](bool ok, const fnd::Error* error) {
        EXPECT_FALSE(ok);
        if (error) failure = *error;
        done = true;
    });
    runUntil(done);
    ASSERT_TRUE(failure);
    EXPECT_EQ(failure->domain, net::URLError::kDomain);

    // An identifier that is not a whole number never reaches a request path.
    done = false;
    Astrometry::querySubmissionStatusWithSubId_retries_completion(json("../../login"), 3,
                                                                  [&](const json* jobs, const fnd::Error* error) {
                                                                      EXPECT_EQ(jobs, nullptr);
                                                                      EXPECT_EQ(error, nullptr);
                                                                      done = true;
                                                                  });
    EXPECT_TRUE(done);

    // Login texts that are not UTF-8 cannot be written as JSON: nothing is sent.
    done = false;
    Astrometry::loginToAstrometryNetWithApiKey_completion("\xff\xfe",
                                                          [&](const std::string* session, const fnd::Error* error) {
                                                              EXPECT_EQ(session, nullptr);
                                                              EXPECT_NE(error, nullptr);
                                                              done = true;
                                                          });
    EXPECT_TRUE(done);
}

TEST(AstrometryURLs, MultipartBodyLayout)
{
    EXPECT_EQ(Astrometry::multipartBody("B0UND", R"({"session":"s"})", "JPEG"),
              "--B0UND\r\nContent-Disposition: form-data; name=\"request-json\"\r\n\r\n{\"session\":\"s\"}\r\n"
              "--B0UND\r\nContent-Disposition: form-data; name=\"file\"; filename=\"image.jpg\"\r\n"
              "Content-Type: image/jpeg\r\n\r\nJPEG\r\n--B0UND--\r\n");
}

TEST(AstrometryURLs, EndpointsJoinTheBaseAsText)
{
    EXPECT_EQ(Astrometry::astrometryNetURLWithService("jobs/12/info/"),
              "https://nova.astrometry.net/api/jobs/12/info/");
    const net::HTTPRequest request = Astrometry::requestWithMethod_andEndpoint("POST", "login");
    EXPECT_EQ(request.method, "POST");
    EXPECT_EQ(request.url, "https://nova.astrometry.net/api/login");
    EXPECT_TRUE(request.headers.empty());
    EXPECT_TRUE(request.body.empty());
}

}  // namespace
