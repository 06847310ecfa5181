// Writes the survey frames (Tycho-2 stars of astrometry.net's index) as PNGs with their truth as
// JSON beside them:
//   starfield_survey OUT_DIR [INDEX_FILE]
#include <cstdio>
#include <string>

#include "SurveyFrames.h"

// Renders the survey frames one after another from a single star list and writes each picture with
// its truth before the next is begun, so one field is held at a time. The first failed write ends
// the run with status 1, leaving the earlier frames on disk.
int main(int argc, char** argv)
{
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s OUT_DIR [INDEX_FILE]\n", argv[0]);
        return 2;
    }
    const auto& catalog = starfield::IndexCatalog(argc > 2 ? argv[2] : starfield::kTychoIndexPath);
    if (catalog.empty()) {
        std::fprintf(stderr, "no stars read from %s (astrometry-data-tycho2-10-19)\n",
                     argc > 2 ? argv[2] : starfield::kTychoIndexPath);
        return 1;
    }
    for (const starfield::SurveyFrame& frame : starfield::SurveyFrames()) {
        const starfield::Field field = starfield::RenderSurvey(frame, catalog);
        // The frame "leo14" gives OUT_DIR/leo14.png, with its truth in leo14.png.json.
        const std::string out = std::string(argv[1]) + "/" + frame.name + ".png";
        if (!starfield::WriteImage(field, out) || !starfield::WriteTruth(field, out + ".json")) {
            std::fprintf(stderr, "cannot write %s\n", out.c_str());
            return 1;
        }
        std::printf("%s: %zu stars\n", out.c_str(), field.stars.size());
    }
    return 0;
}
