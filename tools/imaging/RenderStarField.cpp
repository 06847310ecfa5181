// Writes one synthetic star field as a PNG or JPEG and its truth as JSON beside it:
//   starfield_render BUILD_DIR OUT.png RA_DEG DEC_DEG FIELD_DEG [WIDTH HEIGHT PA_DEG DISTORTION NOISE SEED]
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "SyntheticStarField.h"

// Builds a field plan from the command line, renders it against the default catalogue, and writes
// the picture and then its truth under the same name with ".json" added. Angles arrive in degrees
// and are stored in radians, as the renderer takes them. Exit status 2 means too few arguments, 1
// an empty catalogue or a failed write.
int main(int argc, char** argv)
{
    if (argc < 6) {
        std::fprintf(
            stderr,
            "usage: %s BUILD_DIR OUT.png RA_DEG DEC_DEG FIELD_DEG [WIDTH HEIGHT PA_DEG DISTORTION NOISE SEED]\n",
            argv[0]);
        return 2;
    }
    const double deg = M_PI / 180;
    starfield::FieldPlan plan;
    plan.centerRA = std::atof(argv[3]) * deg;
    plan.centerDec = std::atof(argv[4]) * deg;
    plan.fieldAcross = std::atof(argv[5]) * deg;
    // Optional arguments go by position, so a seed needs every earlier one. A width without a
    // height leaves both at the plan's defaults.
    if (argc > 7) plan.width = std::atoi(argv[6]), plan.height = std::atoi(argv[7]);
    if (argc > 8) plan.positionAngle = std::atof(argv[8]) * deg;
    if (argc > 9) plan.distortion = std::atof(argv[9]);
    if (argc > 10) plan.noise = std::atof(argv[10]);
    if (argc > 11) plan.seed = unsigned(std::atoi(argv[11]));
    const auto& catalog = starfield::DefaultCatalog(argv[1]);
    if (catalog.empty()) {
        std::fprintf(stderr, "no star tables under %s/skydata-work (run make data)\n", argv[1]);
        return 1;
    }
    const starfield::Field field = starfield::Render(plan, catalog);
    const std::string out = argv[2];
    if (!starfield::WriteImage(field, out) || !starfield::WriteTruth(field, out + ".json")) {
        std::fprintf(stderr, "cannot write %s\n", out.c_str());
        return 1;
    }
    std::printf("%s: %zu stars\n", out.c_str(), field.stars.size());
    return 0;
}
