// Solving one of the user's images online and writing the solution into its record: the
// parameters sent with the upload, the solution computed from the service's calibration, the
// record's update and the picture laid on the chart. The screens call these; the web service's
// address and API key are user settings (the key never reaches a log line).
#pragma once

#include "Astrometry.h"

#include <Bitmap.h>
#include <Error.h>
#include <SkyObjectImage.h>

#include <nlohmann/json.hpp>

#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace fnd {
class UserDefaults;
}

namespace app {

class ChartViewController;

struct ImageSolution {
    double ra = 0, dec = 0;  // J2000, radians
    float rotation = 0;  // radians: the service's orientation less 90 degrees
    double width = 0, height = 0;  // radians
};

class ImagePlateSolve {
public:
    // User defaults: the web API's base address (ending in "/api/") and the account's API key.
    static constexpr const char* kBaseURLKey = "AstrometryNetBaseURL";
    static constexpr const char* kAPIKeyKey = "AstrometryNetAPIKey";
    // The image record's own rounded factors.
    static constexpr double kArcsecondToRadian = kImageRecordArcsecToRad;
    static constexpr double kDegreesPerRadian = kImageRecordRadToDeg;
    // The estimated width of a picture (degrees) and its allowed error (per cent); the position
    // hint's radius (degrees).
    static constexpr float kScaleEstimate = 1.5f, kScaleError = 50, kHintRadius = 80;

    // The ten parameters of the upload; "center_ra", "center_dec" and "radius" only with a hint
    // (the J2000 place of the picture's expected centre, radians).
    static nlohmann::json solveParameters(const std::optional<std::pair<double, double>>& hint);
    // The expected centre: the pictured object's J2000 place, else none.
    static std::optional<std::pair<double, double>> positionHint(SkyObjectImage& image);
    // The solution of a result whose "calibration" holds "ra", "dec", "orientation" and
    // "pixscale" as numbers, for a picture of the size given (pixels); none otherwise.
    static std::optional<ImageSolution> solutionFromResult(const nlohmann::json& result, int width, int height);
    // "RA: 83.82, Dec: -5.39\n" of the calibration (degrees).
    static std::string solutionText(const nlohmann::json& result);

    // The alert text of a failed solve: "Failed Solve" and the error's description.
    static std::string failureMessage(const fnd::Error& error);

    // The record's centre, rotation, width and height from the solution (not saved).
    static void applySolution(SkyObjectImage& image, const ImageSolution& solution);
    // The picture on the chart at the solution, the field 1.5 times its width, centred on it.
    static void showSolutionInSky(ChartViewController& chart, const gfx::Bitmap& picture,
                                  const ImageSolution& solution);
    // The same for a record's stored place ("Show In Sky").
    static void showRecordInSky(ChartViewController& chart, const gfx::Bitmap& picture, const SkyObjectImage& image);

    // The chart the image screens lay pictures on and read their date formats from, as the
    // program's registration of the imaging screens (or a test) hands it; none when unset.
    static std::function<ChartViewController*()> chartProvider;
    static ChartViewController* currentChart();

    // How a solve ended: a result whose "status" is "success", an error, or neither (quietly).
    struct Outcome {
        std::optional<nlohmann::json> result;
        std::optional<fnd::Error> error;
    };
    // Sends the picture to the service named by the settings with the settings' key. The
    // completion runs on the main loop, and only while the owner lives (a screen that closed
    // meanwhile is never touched).
    static void solve(const fnd::UserDefaults& defaults, const gfx::Bitmap& picture, const nlohmann::json& parameters,
                      std::weak_ptr<void> owner, std::function<void(const Outcome&)> completion);
};

}  // namespace app
