// The camera alignment engine's star matcher: the telescope camera's star-pattern matcher
// (StarMatch) behind the engine's matcher interface. The application installs the one instance at
// start-up (LumisightSetMatcher). The catalogues and the solution live in the matcher's
// process-wide record; like the engine, the adapter runs on the thread that polls the telescope.
#pragma once

#include "LumisightEngine.h"

class LumisightStarMatcher : public LumisightMatcher {
public:
    // The instance the application installs.
    static LumisightStarMatcher& shared();

    void load(FILE* quads, long quadBytes, FILE* stars, long starBytes) override;
    void setImageCentre(int32_t x, int32_t y) override;
    // The first 100 stars of the list are matched (the camera lists the brightest first); a hint
    // keeps the match to quads within 5 degrees of it.
    bool solve(const LumisightStarPixel* stars, int count, bool hinted, double hintRa, double hintDec, double& ra,
               double& dec) override;
    // Not a number when no image is solved: no pixel can be named then.
    void skyToPixel(double ra, double dec, double& x, double& y) override;

private:
    bool solved_ = false;  // the last solve since the catalogues were loaded succeeded
};
