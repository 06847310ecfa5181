// Online solving of a user's image: the upload's parameters and the solution's arithmetic, a
// synthetic star field solved end to end by solve-field behind the loopback service and laid on a
// drawn chart at the solved place, and the failures that leave the record as it was.
#include "AppCoreFixture.h"
#include "AstrometryService.h"
#include "ImagePlateSolve.h"
#include "MissingPeer.h"
#include "SyntheticStarField.h"

#include <RecordClasses.h>
#include <UserDefaults.h>

#include <unistd.h>

#include <atomic>
#include <cmath>
#include <fstream>

namespace {

using app::ImagePlateSolve;
using nlohmann::json;
constexpr double kDeg = M_PI / 180;

TEST(ImagePlateSolveArithmetic, ParametersAndSolution)
{
    // Without a hint: seven entries; a hint at right ascension 0 and declination 0 is a hint.
    const json none = ImagePlateSolve::solveParameters(std::nullopt);
    EXPECT_EQ(none, json::parse(R"({"allow_commercial_use":"n","allow_modifications":"n","publicly_visible":"n",
        "scale_units":"degwidth","scale_type":"ev","scale_est":1.5,"scale_err":50})"));
    const json origin = ImagePlateSolve::solveParameters(std::make_pair(0.0, 0.0));
    EXPECT_EQ(origin.size(), 10u);
    EXPECT_EQ(origin["center_ra"], 0.0);
    EXPECT_EQ(origin["center_dec"], 0.0);
    EXPECT_EQ(origin["radius"], 80.0);
    const json orion = ImagePlateSolve::solveParameters(std::make_pair(-0.5, -0.1));
    EXPECT_NEAR(orion["center_ra"].get<double>(), 360 - 0.5 / kDeg, 1e-4);  // wrapped into 0 .. 360
    EXPECT_NEAR(orion["center_dec"].get<double>(), -0.1 / kDeg, 1e-5);

    // 1000 pixels at 2 arc seconds: 2000" = 0.009696 rad; orientation 90 is rotation 0.
    const json result =
        json::parse(R"({"status":"success","calibration":{"ra":83.822,"dec":-5.391,"orientation":90,"pixscale":2.0}})");
    const auto solution = ImagePlateSolve::solutionFromResult(result, 1000, 750);
    ASSERT_TRUE(solution);
    EXPECT_NEAR(solution->width, 2000 / 206264.80624709636, 1e-12);
    EXPECT_NEAR(solution->width, 0.009696, 1e-6);
    EXPECT_NEAR(solution->height, 1500 / 206264.80624709636, 1e-12);
    EXPECT_EQ(solution->rotation, 0.0f);
    EXPECT_NEAR(solution->ra, 83.822 * kDeg, 1e-15);
    EXPECT_NEAR(solution->dec, -5.391 * kDeg, 1e-15);
    EXPECT_EQ(ImagePlateSolve::solutionText(result), "RA: 83.82, Dec: -5.39\n");

    for (const char* broken : {R"({"status":"success"})", R"({"calibration":{"ra":1,"dec":2,"orientation":3}})",
                               R"({"calibration":{"ra":"1","dec":2,"orientation":3,"pixscale":2}})",
                               R"({"calibration":{"ra":1,"dec":2,"orientation":3,"pixscale":0}})", "[]"})
        EXPECT_FALSE(ImagePlateSolve::solutionFromResult(json::parse(broken), 1000, 750)) << broken;
    EXPECT_FALSE(ImagePlateSolve::solutionFromResult(result, 0, 750));
}

class ImageSolveOnChart : public appfixture::ChartViewFixture {
protected:
    void SetUp() override
    {
        appfixture::ChartViewFixture::SetUp();
        if (!window) return;
        app::RegisterObservingRecordClasses();
        fnd::UserDefaults::standard().setString(ImagePlateSolve::kBaseURLKey, service.baseURL());
        fnd::UserDefaults::standard().setString(ImagePlateSolve::kAPIKeyKey, "abcdefghijklmnop");
        image = app::SkyObjectImage::imageWithUUID("8C6A1F1E");
        image->setObject("appleAssetID", "m45.jpg");
    }
    void TearDown() override
    {
        fnd::UserDefaults::standard().removeObjectForKey(ImagePlateSolve::kBaseURLKey);
        fnd::UserDefaults::standard().removeObjectForKey(ImagePlateSolve::kAPIKeyKey);
        appfixture::ChartViewFixture::TearDown();
    }

    // Solves on the main loop; replies arrive in real time, repeats wait on the virtual clock,
    // which stands still while the service's solver works.
    ImagePlateSolve::Outcome solve(const gfx::Bitmap& picture, const json& parameters)
    {
        bool done = false;
        ImagePlateSolve::Outcome outcome;
        auto owner = std::make_shared<int>(0);
        ImagePlateSolve::solve(fnd::UserDefaults::standard(), picture, parameters, owner,
                               [&](const ImagePlateSolve::Outcome& o) {
                                   outcome = o;
                                   done = true;
                               });
        fnd::RunLoop& loop = fnd::RunLoop::main();
        for (int pass = 0; pass < 4000 && !done; pass++) {
            loop.runUntil([&] { return done || loop.scheduledTimerCount() > 0; }, 10);
            while (clockHeld) std::this_thread::sleep_for(std::chrono::milliseconds(20));
            if (!done && loop.scheduledTimerCount() > 0) loop.runFor(0.25);
        }
        EXPECT_TRUE(done);
        return outcome;
    }

    static gfx::Bitmap Grey(int width, int height, const std::vector<uint8_t>& pixels)
    {
        std::vector<uint8_t> rgba(pixels.size() * 4);
        for (size_t k = 0; k < pixels.size(); k++)
            rgba[4 * k] = rgba[4 * k + 1] = rgba[4 * k + 2] = pixels[k], rgba[4 * k + 3] = 255;
        return gfx::Bitmap::fromRGBA(width, height, rgba.data(), gfx::Alpha::Straight);
    }

    // The chart's display centre as a J2000 place.
    std::pair<double, double> centreJ2000()
    {
        double ra = 0, dec = 0;
        chart()->mechanics().convertLonLat(chart()->mechanics().getDisplayCoordSystem(), kCoordFundamental, &ra, &dec,
                                           chart()->mechanics().getDisplayCenterLon(),
                                           chart()->mechanics().getDisplayCenterLat());
        return {std::fmod(ra + 2 * M_PI, 2 * M_PI), dec};
    }

    astrometrytest::FakeService service;
    std::atomic<bool> clockHeld{false};
    app::SkyObjectImage::Ptr image;
};

// "Update and Display" of the worked case: the picture becomes the chart's sky image at the solved
// place, the field 1.5 times its width (0.8333 degrees), centred there.
TEST_F(ImageSolveOnChart, UpdateAndDisplayLaysThePictureAtTheSolvedPlace)
{
    const json result =
        json::parse(R"({"status":"success","calibration":{"ra":56.75,"dec":24.1167,"orientation":90,"pixscale":2.0}})");
    const gfx::Bitmap picture = Grey(1000, 750, std::vector<uint8_t>(1000 * 750, 200));
    const auto solution = ImagePlateSolve::solutionFromResult(result, picture.width(), picture.height());
    ASSERT_TRUE(solution);
    ImagePlateSolve::applySolution(*image, *solution);
    ImagePlateSolve::showSolutionInSky(*controller, picture, *solution);
    EXPECT_NEAR(fovDegrees(), 0.8333, 1e-4);
    const auto [ra, dec] = centreJ2000();
    EXPECT_NEAR(ra, 56.75 * kDeg, 1e-9);
    EXPECT_NEAR(dec, 24.1167 * kDeg, 1e-9);
    EXPECT_EQ(chart()->skyImage(), nullptr);  // made before the next frame
    view->drawImmediately(true);
    const SkyImageRecord* laid = chart()->skyImage();
    ASSERT_NE(laid, nullptr);
    EXPECT_EQ(laid->width, 1000);
    EXPECT_EQ(laid->height, 750);
    EXPECT_NEAR(laid->pixelScale * laid->width, 0.009696, 1e-6);
    EXPECT_EQ(laid->rotation, 0);
    EXPECT_NEAR(laid->ra, 56.75 * kDeg, 1e-12);

    // The record holds the same place, size and rotation.
    double recordRA = 0, recordDec = 0;
    ASSERT_TRUE(image->getCenterRA_andDec(&recordRA, &recordDec));
    EXPECT_NEAR(recordRA, 56.75 * kDeg, 1e-12);
    EXPECT_NEAR(image->widthRadians(), 0.009696, 1e-6);
    EXPECT_EQ(image->rotationRadians(), 0);

    // "Show In Sky" of a picture 0.02 rad wide: a field of 1.7189 degrees.
    image->setWidthRadians(0.02);
    ImagePlateSolve::showRecordInSky(*controller, picture, *image);
    EXPECT_NEAR(fovDegrees(), 0.02 * 57.29577951309679 * 1.5, 1e-9);
    EXPECT_NEAR(fovDegrees(), 1.7189, 1e-4);
}

// The Pleiades, 1.5 degrees across, rendered from the default catalogue and solved by solve-field
// behind the loopback service with the screen's parameters (scale estimate and position hint);
// the solution laid on the chart lies within a pixel of the frame's truth. Without solve-field the
// service answers with the truth, and the test says which ran.
TEST_F(ImageSolveOnChart, ASyntheticFieldSolvesEndToEnd)
{
    const auto& catalog = starfield::DefaultCatalog(ZENITHARA_BUILD_DIR);
    if (catalog.empty()) SKIP_MISSING_PEER() << "default sky data not built";
    const starfield::FieldPlan plan = astrometrytest::PleiadesFrame();
    const starfield::Field field = starfield::Render(plan, catalog);
    double ra, dec;
    starfield::PixelToSky(plan, field.scale, plan.width / 2.0 - 0.5, plan.height / 2.0 - 0.5, &ra, &dec);
    const double pixscale = field.scale / kDeg * 3600;

    astrometrytest::SolveFieldService solving(
        service, json{{"ra", ra / kDeg}, {"dec", dec / kDeg}, {"orientation", 90}, {"pixscale", pixscale}}, clockHeld);
    const bool peer = solving.peer();
    const gfx::Bitmap picture = Grey(plan.width, plan.height, field.pixels);
    // The hint: the pictured object's place (the cluster's centre, a little off the frame's).
    const json parameters = ImagePlateSolve::solveParameters(std::make_pair(56.87 * kDeg, 24.1 * kDeg));
    const ImagePlateSolve::Outcome outcome = solve(picture, parameters);
    solving.join();
    std::printf("solved by %s\n", peer ? "solve-field behind the loopback service" : "canned replies (no solve-field)");
    RecordProperty("solver", peer ? "solve-field" : "canned");
    EXPECT_EQ(solving.uploadParameters().value("radius", json()), 80.0);
    ASSERT_FALSE(outcome.error) << outcome.error->description();
    ASSERT_TRUE(outcome.result) << "the service did not solve the frame";
    const auto solution = ImagePlateSolve::solutionFromResult(*outcome.result, picture.width(), picture.height());
    ASSERT_TRUE(solution) << outcome.result->dump();

    ImagePlateSolve::applySolution(*image, *solution);
    ImagePlateSolve::showSolutionInSky(*controller, picture, *solution);
    view->drawImmediately(true);
    const SkyImageRecord* laid = chart()->skyImage();
    ASSERT_NE(laid, nullptr);
    const double cosine =
        std::sin(dec) * std::sin(laid->dec) + std::cos(dec) * std::cos(laid->dec) * std::cos(ra - laid->ra);
    EXPECT_LT(std::acos(std::min(1.0, cosine)) / field.scale, 1.0) << "centre off by more than a pixel";
    EXPECT_NEAR(solution->width / (plan.width * field.scale), 1, 0.01);
    // North up (position angle 0): orientation about 180 or -180 (solve-field's sense), rotation
    // a half turn less a quarter; what matters here is that the record and the chart agree.
    EXPECT_EQ(laid->rotation, double(solution->rotation));
    EXPECT_NEAR(fovDegrees(), solution->width / kDeg * 1.5, 1e-9);
}

TEST_F(ImageSolveOnChart, FailuresShowTheirDescriptionAndLeaveTheRecord)
{
    const gfx::Bitmap picture = Grey(64, 48, std::vector<uint8_t>(64 * 48, 90));
    const json before = image->estimatedData();
    // A login reply without a session: the client's error, shown as "Failed Solve".
    service.script("/api/login", {R"({"status": "error", "errormessage": "bad apikey"})"});
    ImagePlateSolve::Outcome outcome = solve(picture, ImagePlateSolve::solveParameters(std::nullopt));
    ASSERT_TRUE(outcome.error);
    EXPECT_FALSE(outcome.result);
    EXPECT_EQ(outcome.error->domain, "AstrometryLogin");
    EXPECT_EQ(ImagePlateSolve::failureMessage(*outcome.error), "Failed Solve\n" + outcome.error->message);
    // The API key went to the service and nowhere else.
    EXPECT_EQ(service.requestsTo("/api/login").at(0).body, R"(request-json={"apikey":"abcdefghijklmnop"})");

    // An upload answered without a submission: neither result nor error, quietly.
    service.script("/api/login", {R"({"status": "success", "session": "s"})"});
    service.script("/api/upload", {R"({"status": "error"})"});
    outcome = solve(picture, ImagePlateSolve::solveParameters(std::nullopt));
    EXPECT_FALSE(outcome.error);
    EXPECT_FALSE(outcome.result);
    // A job information whose status is not "success" is no result either.
    service.script("/api/upload", {R"({"subid": 7})"});
    service.script("/api/submissions/7", {R"({"jobs": [70]})"});
    service.script("/api/jobs/70", {R"({"status": "success"})"});
    service.script("/api/jobs/70/info/", {R"({"status": "failure", "calibration": {}})"});
    outcome = solve(picture, ImagePlateSolve::solveParameters(std::nullopt));
    EXPECT_FALSE(outcome.error);
    EXPECT_FALSE(outcome.result);
    EXPECT_EQ(image->estimatedData(), before);

    // A solve whose screen closed meanwhile never calls back.
    bool called = false;
    {
        auto owner = std::make_shared<int>(0);
        ImagePlateSolve::solve(fnd::UserDefaults::standard(), picture, ImagePlateSolve::solveParameters(std::nullopt),
                               owner, [&](const ImagePlateSolve::Outcome&) { called = true; });
    }
    fnd::RunLoop::main().runFor(60);
    EXPECT_FALSE(called);
}

}  // namespace
