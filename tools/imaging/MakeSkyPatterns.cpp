// Writes the all-sky pattern index of the solver that needs no hint, from the default star catalogue
// that the sky-data build leaves in BUILD_DIR/skydata-work:
//   skypatterns_index BUILD_DIR OUT_FILE
#include <chrono>
#include <cstdio>

#include "SkyPatterns.h"
#include "SyntheticStarField.h"

int main(int argc, char** argv)
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: %s BUILD_DIR OUT_FILE\n", argv[0]);
        return 2;
    }
    const auto start = std::chrono::steady_clock::now();
    const auto& catalog = starfield::DefaultCatalog(argv[1]);
    if (catalog.empty()) {
        std::fprintf(stderr, "%s: no star tables in %s/skydata-work\n", argv[0], argv[1]);
        return 1;
    }
    std::vector<skypatterns::Star> stars;
    stars.reserve(catalog.size());
    for (const auto& s : catalog) stars.push_back({float(s.ra), float(s.dec), s.magnitude});
    const skypatterns::Index index = skypatterns::Build(std::move(stars));
    if (!skypatterns::Write(index, argv[2])) {
        std::fprintf(stderr, "%s: cannot write %s\n", argv[0], argv[2]);
        return 1;
    }
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    std::printf("%zu stars, %zu quads, %.1f MB, %.1f s\n", index.stars.size(), index.quads.size(),
                double(16 + index.stars.size() * 12 + index.quads.size() * 32) / 1e6, seconds);
    return 0;
}
