/*
 * Carries a picture through plate solving, from the request to the chart. positionHint and
 * solveParameters prepare the request, solve sends it and hands back an Outcome on the main queue,
 * and solutionFromResult turns the answer into an ImageSolution. That solution can be stored in a
 * record or drawn at its place in the sky. The service works in degrees and arcseconds, while
 * solutions, records and hints are in radians, so the conversions sit at the two JSON ends.
 */
#include "ImagePlateSolve.h"

#include <ChartViewController.h>
#include <CSkyChart.h>
#include <DispatchQueue.h>
#include <SkyConstants.h>
#include <SkyObjectCatalogue.h>
#include <UserDefaults.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace app {

namespace {

constexpr double kPi = kPiFull;

// Empty for a value that isn't an object, a missing key, a non-number and a non-finite number, so
// callers need just one test.
std::optional<double> numberOf(const nlohmann::json& object, const char* key)
{
    if (!object.is_object()) return std::nullopt;
    const auto it = object.find(key);
    if (it == object.end() || !it->is_number()) return std::nullopt;
    const double value = it->get<double>();
    return std::isfinite(value) ? std::optional<double>(value) : std::nullopt;
}

std::optional<double> angleText(const nlohmann::json& value)
{
    if (value.is_number()) return value.get<double>();
    if (!value.is_string()) return std::nullopt;
    const std::string text = value.get<std::string>();
    char* end = nullptr;
    const double angle = std::strtod(text.c_str(), &end);
    // The whole text must be a number: "1.5" is taken, "1.5x" is not.
    if (end == text.c_str() || *end != '\0' || !std::isfinite(angle)) return std::nullopt;
    return angle;
}

// Centres the chart on a J2000 place with the field 1.5 times the width.
void centreOn(ChartViewController& chart, double width, double ra, double dec)
{
    // A picture 0.02 rad wide is 1.146 degrees, which gives a field of 1.719 degrees and leaves a
    // margin around it.
    chart.setDisplayFOV(width * ImagePlateSolve::kDegreesPerRadian * 1.5);
    if (CSkyChart* sky = chart.pSkyChart()) {
        double lon = ra, lat = dec;
        // The chart is centred in the coordinates it displays, which need not be the equatorial
        // J2000 ones of the place.
        sky->mechanics().convertLonLat(kCoordFundamental, sky->mechanics().getDisplayCoordSystem(), &lon, &lat, ra,
                                       dec);
        chart.setDisplayCenterLon_lat(lon, lat);
    }
}

}  // namespace

nlohmann::json ImagePlateSolve::solveParameters(const std::optional<std::pair<double, double>>& hint)
{
    nlohmann::json parameters = {{"allow_commercial_use", "n"}, {"allow_modifications", "n"},
                                 {"publicly_visible", "n"},     {"scale_units", "degwidth"},
                                 {"scale_type", "ev"},          {"scale_est", kScaleEstimate},
                                 {"scale_err", kScaleError}};
    // A hint that is missing or not finite sends neither centre nor radius, so the search isn't
    // limited to one region.
    if (hint && std::isfinite(hint->first) && std::isfinite(hint->second)) {
        // fmod keeps the sign, so a negative angle needs a full turn added: -0.1 rad becomes 6.183
        // rad and is sent as 354.27 degrees.
        double ra = std::fmod(hint->first, 2 * kPi);
        if (ra < 0) ra += 2 * kPi;
        parameters["center_ra"] = float(ra * kDegreesPerRadian);
        parameters["center_dec"] = float(hint->second * kDegreesPerRadian);
        parameters["radius"] = kHintRadius;
    }
    return parameters;
}

std::optional<std::pair<double, double>> ImagePlateSolve::positionHint(SkyObjectImage& image)
{
    const SkyObjectDictionary::Ptr& object = image.skyObjectDictionary();
    if (!object) return std::nullopt;
    SkyObjectID id{};
    // The installed catalogue's position wins over the one stored with the reference, which serves
    // when the object can't be identified or found there.
    if (object->isValid() && object->getSkyObjectID(&id))
        if (const SkyObjectCatalogue* catalogue = SkyObjectCatalogue::installed())
            if (std::optional<std::pair<double, double>> place = catalogue->position(id)) return place;
    // The place stored with the reference (radians), when it has one.
    const std::optional<double> ra = angleText(object->parseDict().value("ra", nlohmann::json()));
    const std::optional<double> dec = angleText(object->parseDict().value("dec", nlohmann::json()));
    // A declination beyond a quarter turn can't be in radians; a value such as 41.3 is refused
    // instead of sending the search to a wrong place.
    if (ra && dec && std::fabs(*dec) <= kPi / 2) return std::make_pair(*ra, *dec);
    return std::nullopt;
}

// All or nothing: one missing number, a scale of zero or less or an empty picture gives no
// solution, so callers never see a half-filled one.
std::optional<ImageSolution> ImagePlateSolve::solutionFromResult(const nlohmann::json& result, int width, int height)
{
    if (!result.is_object() || width <= 0 || height <= 0) return std::nullopt;
    const nlohmann::json calibration = result.value("calibration", nlohmann::json());
    const std::optional<double> ra = numberOf(calibration, "ra"), dec = numberOf(calibration, "dec");
    const std::optional<double> orientation = numberOf(calibration, "orientation");
    const std::optional<double> pixscale = numberOf(calibration, "pixscale");
    if (!ra || !dec || !orientation || !pixscale || *pixscale <= 0) return std::nullopt;
    ImageSolution solution;
    solution.ra = *ra * kPi / 180;
    solution.dec = *dec * kPi / 180;
    // A quarter turn separates the service's orientation from the chart's angle: 90 becomes 0, and
    // 0 becomes -π/2. The result isn't wrapped into a fixed range.
    solution.rotation = float((float(*orientation) - 90) * kPi / 180);
    const float scale = float(*pixscale);
    // The scale is in arcseconds per pixel. At 2 arcseconds, 3000 pixels span 6000 arcseconds, or
    // about 0.0291 rad.
    solution.width = width * double(scale) * kArcsecondToRadian;
    solution.height = height * double(scale) * kArcsecondToRadian;
    return solution;
}

// Shows the service's own degrees, and 0.00 for a number that is missing, so it doesn't tell
// whether the solve succeeded.
std::string ImagePlateSolve::solutionText(const nlohmann::json& result)
{
    const nlohmann::json calibration = result.is_object() ? result.value("calibration", nlohmann::json()) : nullptr;
    char text[96];
    std::snprintf(text, sizeof text, "RA: %.2f, Dec: %.2f\n", double(float(numberOf(calibration, "ra").value_or(0))),
                  double(float(numberOf(calibration, "dec").value_or(0))));
    return text;
}

std::string ImagePlateSolve::failureMessage(const fnd::Error& error)
{
    return "Failed Solve\n" + (error.message.empty() ? error.description() : error.message);
}

void ImagePlateSolve::applySolution(SkyObjectImage& image, const ImageSolution& solution)
{
    image.setCenterRA_andDec(solution.ra, solution.dec);
    image.setRotationRadians(solution.rotation);
    image.setWidthRadians(solution.width);
    image.setHeightRadians(solution.height);
}

void ImagePlateSolve::showSolutionInSky(ChartViewController& chart, const gfx::Bitmap& picture,
                                        const ImageSolution& solution)
{
    chart.drawImageInSkyChart_widthRadians_heightRadians_positionAngle_ra_dec(
        picture, solution.width, solution.height, solution.rotation, solution.ra, solution.dec);
    centreOn(chart, solution.width, solution.ra, solution.dec);
}

// Uses the size, angle and centre already stored in the record, so no new solve is needed.
void ImagePlateSolve::showRecordInSky(ChartViewController& chart, const gfx::Bitmap& picture,
                                      const SkyObjectImage& image)
{
    double ra = 0, dec = 0;
    image.getCenterRA_andDec(&ra, &dec);
    chart.drawImageInSkyChart_widthRadians_heightRadians_positionAngle_ra_dec(
        picture, image.widthRadians(), image.heightRadians(), image.rotationRadians(), ra, dec);
    centreOn(chart, image.widthRadians(), ra, dec);
}

std::function<ChartViewController*()> ImagePlateSolve::chartProvider;

// Null until a provider has been set, so callers must test the result.
ChartViewController* ImagePlateSolve::currentChart() { return chartProvider ? chartProvider() : nullptr; }

void ImagePlateSolve::solve(const fnd::UserDefaults& defaults, const gfx::Bitmap& picture,
                            const nlohmann::json& parameters, std::weak_ptr<void> owner,
                            std::function<void(const Outcome&)> completion)
{
    // Set before each request, so a changed address in the defaults applies from the next solve.
    Astrometry::setBaseURL(defaults.stringForKey(kBaseURLKey).value_or(Astrometry::kDefaultBaseURL));
    const std::string key = defaults.stringForKey(kAPIKeyKey).value_or("");
    Astrometry::platesolveAstrometryNetOnline_params_apiKey_completion(
        picture, parameters, key,
        [owner = std::move(owner), completion = std::move(completion)](const nlohmann::json* info,
                                                                       const fnd::Error* error) {
            Outcome outcome;
            // Only a "success" status counts as a result. With neither that nor an error, both
            // parts of the outcome stay unset.
            if (info && info->is_object() && info->value("status", nlohmann::json()) == "success")
                outcome.result = *info;
            else if (error)
                outcome.error = *error;
            // The answer is copied into the outcome before the hop, as the pointers belong to the
            // callback. The owner is tested on the main queue, because it may go away while the
            // block waits. An empty owner counts as expired, so a caller that passes none gets no
            // answer.
            fnd::DispatchQueue::main().async([owner, completion, outcome] {
                if (owner.expired() || !completion) return;
                completion(outcome);
            });
        });
}

}  // namespace app
