// The same synthetic frames solved by the phone camera's solver and by astrometry.net's
// solve-field (Debian's astrometry.net with its Tycho-2 index files): both centres against the
// renderer's truth, printed as a table. Skipped with a message when solve-field is not installed.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <sstream>
#include <string>

#include "CSkyMechanics.h"
#include "DefaultSkyDatabase.h"
#include "MissingPeer.h"
#include "PhoneSolve.h"
#include "SyntheticStarField.h"

namespace {

// Renders three star fields of known centre and gives the same pixels to two solvers: the phone's,
// from memory, and solve-field, through a PNG and shell commands. Each centre's distance from the
// truth is turned into pixels, printed as a table row and held to a limit. The test is skipped
// unless the sky data, both command-line tools and a Tycho-2 index file are present.
constexpr double kDegSolveFieldPeer = M_PI / 180;

double SeparationSolveFieldPeer(double ra1, double dec1, double ra2, double dec2)
{
    // The cosine is capped at 1 because rounding may exceed it when the two centres almost
    // coincide, and acos would then return NaN.
    const double c = std::sin(dec1) * std::sin(dec2) + std::cos(dec1) * std::cos(dec2) * std::cos(ra1 - ra2);
    return std::acos(std::min(1.0, c));
}

bool HavePeer()
{
    // The shell only looks the two programs up, without running them, and its status is 0 only
    // when both are found.
    return std::system("command -v solve-field >/dev/null 2>&1 && command -v wcsinfo >/dev/null 2>&1") == 0 &&
           std::filesystem::exists("/usr/share/astrometry/index-tycho2-10.littleendian.fits");
}

// solve-field's centre of a frame (degrees), from wcsinfo of the solution; false when unsolved.
bool PeerSolve(const std::string& folder, const std::string& image, double fieldDegrees, double* ra, double* dec)
{
    // The width is given to within a tenth either way, so a 20 degree field is searched from 18 to
    // 22 degrees. Output goes to a log in the folder, which keeps the printed table readable.
    std::ostringstream command;
    command << "solve-field --overwrite --no-plots --no-verify --cpulimit 120 --dir " << folder << " --temp-dir "
            << folder << " --scale-units degwidth --scale-low " << fieldDegrees * 0.9 << " --scale-high "
            << fieldDegrees * 1.1 << " " << image << " >" << folder << "/solve-field.log 2>&1";
    if (std::system(command.str().c_str()) != 0) return false;
    // The solution takes the image's name within the folder: orion20.png gives orion20.wcs.
    const std::string wcs = folder + "/" + std::filesystem::path(image).stem().string() + ".wcs";
    // A zero exit status is not taken as proof of a solution; the solution file must exist as
    // well.
    if (!std::filesystem::exists(wcs)) return false;
    FILE* pipe = popen(("wcsinfo " + wcs).c_str(), "r");
    if (!pipe) return false;
    char line[256];
    bool haveRA = false, haveDec = false;
    // Reads to the end and picks out two lines by their key. A longer key such as ra_center_hms
    // fails at the number and leaves the value alone, and |= keeps an earlier find when later
    // lines don't match.
    while (std::fgets(line, sizeof line, pipe)) {
        haveRA |= std::sscanf(line, "ra_center %lf", ra) == 1;
        haveDec |= std::sscanf(line, "dec_center %lf", dec) == 1;
    }
    pclose(pipe);
    return haveRA && haveDec;
}

TEST(SolveFieldPeer, SameFramesSameCentres)
{
    std::unique_ptr<CSkyDatabase> database = OpenDefaultSkyDatabase();
    const auto& catalog = starfield::DefaultCatalog(ZENITHARA_BUILD_DIR);
    if (!database || catalog.empty()) SKIP_MISSING_PEER() << "default sky data not built";
    if (!HavePeer())
        SKIP_MISSING_PEER() << "solve-field or the astrometry-data-tycho2-10-19 index files are not installed "
                               "(scripts/install-deps installs them): no comparison made";
    // The process number keeps runs at the same time out of each other's files.
    const std::string folder =
        (std::filesystem::temp_directory_path() / ("solvefield-" + std::to_string(getpid()))).string();
    std::filesystem::create_directories(folder);
    struct Case {
        const char* name;
        double ra, dec, field, angle, limit;
    } cases[] = {
        {"perseus3", 52, 49, 3, 130, 9.5},
        {"pleiades10", 56.75, 24.1, 10, 75, 7.5},
        {"orion20", 85, 0, 20, 10, 6.5},
    };
    // The columns line up with the rows below: the field's seven characters are %6.1f and the
    // degree sign.
    std::printf("%-12s %7s %12s %12s %12s\n", "frame", "field", "scale \"/px", "ours (px)", "solve-field (px)");
    for (const Case& c : cases) {
        starfield::FieldPlan plan;
        plan.width = 1024, plan.height = 768;
        plan.centerRA = c.ra * kDegSolveFieldPeer, plan.centerDec = c.dec * kDegSolveFieldPeer;
        plan.fieldAcross = c.field * kDegSolveFieldPeer, plan.positionAngle = c.angle * kDegSolveFieldPeer;
        // The brightness scale moves with the limit: for 9.5 the zero magnitude is 7.0, so the
        // faintest stars drawn are 2.5 magnitudes, or ten times, fainter than that in each frame.
        plan.magnitudeLimit = c.limit, plan.zeroMagnitude = c.limit - 2.5, plan.zeroFlux = 1200;
        plan.noise = 2;
        const starfield::Field field = starfield::Render(plan, catalog);
        const std::string image = folder + "/" + c.name + ".png";
        // solve-field reads its frame from this file, so it must be written before PeerSolve runs.
        ASSERT_TRUE(starfield::WriteImage(field, image));

        phonesolve::Setup setup;
        setup.fov = c.field * kDegSolveFieldPeer;
        setup.magnitudeLimit = float(c.limit);
        // The setup holds a pointer to this chart, so the chart has to outlive the solve; both
        // live until the end of the loop's pass.
        CSkyMechanics chart(database.get());
        chart.setJulianDate(setup.julianDate);
        setup.chart = &chart;
        // The predicted centre is deliberately wrong: 0.7 of the width is pixel 716.8 against the
        // true 512, some 205 pixels off, so returning the prediction unchanged would fail.
        starfield::PixelToSky(plan, field.scale, plan.width * 0.7, plan.height / 2, &setup.centerRA, &setup.centerDec);
        phonesolve::Solve ours(field.pixels.data(), plan.width, plan.height, setup);
        ASSERT_GT(ours.result.code, 0) << c.name;
        // The separation is in radians and the scale in radians per pixel, so the quotient is in
        // pixels and one limit suits every field.
        const double ourError =
            SeparationSolveFieldPeer(ours.result.ra, ours.result.dec, plan.centerRA, plan.centerDec) / field.scale;

        double ra, dec;
        ASSERT_TRUE(PeerSolve(folder, image, c.field, &ra, &dec)) << c.name << ": solve-field did not solve";
        // wcsinfo's centre is that of the FITS frame (the middle of the pixels), half a pixel
        // right and down of the solver's axis at (width / 2, height / 2).
        double axisRA, axisDec;
        starfield::PixelToSky(plan, field.scale, plan.width / 2.0 - 0.5, plan.height / 2.0 - 0.5, &axisRA, &axisDec);
        // wcsinfo reports degrees, while the axis from PixelToSky is already in radians.
        const double peerError =
            SeparationSolveFieldPeer(ra * kDegSolveFieldPeer, dec * kDegSolveFieldPeer, axisRA, axisDec) / field.scale;
        std::printf("%-12s %6.1f° %12.2f %12.3f %12.3f\n", c.name, c.field, field.scale / kDegSolveFieldPeer * 3600,
                    ourError, peerError);
        EXPECT_LT(peerError, 1.0) << c.name;
        // Ours may be off by a pixel, or by twice solve-field's error where that is more: 0.3
        // allows 1.0, and 0.7 allows 1.4.
        EXPECT_LT(ourError, std::max(1.0, 2 * peerError)) << c.name;
    }
    std::filesystem::remove_all(folder);
}

}  // namespace
