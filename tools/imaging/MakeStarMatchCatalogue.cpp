// Writes the camera alignment's star-pattern catalogues, "QuadCatV0.apm" and "StarCatV0.apm", from
// the default star catalogue that the sky-data build leaves in BUILD_DIR/skydata-work:
//   starmatch_catalogue BUILD_DIR OUT_DIR [FIELD_DEG]
// FIELD_DEG is the camera's field across its 1280 pixels (5 degrees unless given); it sets the
// matcher's neighbour distance on the sky, and so which stars make each quad.
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "StarMatchCatalogue.h"

int main(int argc, char** argv)
{
    if (argc < 3) {
        std::fprintf(stderr, "usage: %s BUILD_DIR OUT_DIR [FIELD_DEG]\n", argv[0]);
        return 2;
    }
    const double field = argc > 3 ? std::atof(argv[3]) : 5.0;
    if (!(field > 0 && field < 60)) {
        std::fprintf(stderr, "%s: the field must be between 0 and 60 degrees\n", argv[0]);
        return 2;
    }
    const auto& catalog = starfield::DefaultCatalog(argv[1]);
    if (catalog.empty()) {
        std::fprintf(stderr, "%s: no star tables in %s/skydata-work\n", argv[0], argv[1]);
        return 1;
    }
    const double scale = 2 * std::tan(field * M_PI / 360) / 1280;
    std::vector<starfield::CatalogStar> stars;
    std::vector<starmatchfiles::Quad> quads;
    starmatchfiles::WholeSky(catalog, scale, stars, quads);
    const std::string out = argv[2];
    if (!starmatchfiles::Write(stars, quads, out + "/QuadCatV0.apm", out + "/StarCatV0.apm")) {
        std::fprintf(stderr, "%s: cannot write the catalogues into %s\n", argv[0], argv[2]);
        return 1;
    }
    std::printf("%zu stars to magnitude %.2f, %zu quads\n", stars.size(), double(stars.back().magnitude), quads.size());
    return 0;
}
