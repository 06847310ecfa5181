/*
 * Hands the engine's catalogue files, image centre and star list to the process-wide gStarMatch
 * record, runs the match there, and converts sky positions to pixels once a solve has succeeded.
 */
#include "LumisightStarMatcher.h"

#include "StarMatch.h"

#include <algorithm>
#include <limits>

LumisightStarMatcher& LumisightStarMatcher::shared()
{
    static LumisightStarMatcher matcher;
    return matcher;
}

void LumisightStarMatcher::load(FILE* quads, long quadBytes, FILE* stars, long starBytes)
{
    StarMatchLoadQuads(quads, 0, quadBytes);
    StarMatchLoadStars(stars, 0, starBytes);
    // A solution found with the previous catalogues no longer counts: skyToPixel gives not a
    // number until the next successful solve.
    solved_ = false;
}

void LumisightStarMatcher::setImageCentre(int32_t x, int32_t y)
{
    gStarMatch.referenceX = x;
    gStarMatch.referenceY = y;
}

bool LumisightStarMatcher::solve(const LumisightStarPixel* stars, int count, bool hinted, double hintRa, double hintDec,
                                 double& ra, double& dec)
{
    StarMatchState& s = gStarMatch;
    // A null list or a negative count becomes no stars, and a longer list is cut to its first
    // kStarMatchMaxDetected entries.
    s.detectedCount = stars ? std::clamp(count, 0, kStarMatchMaxDetected) : 0;
    for (int i = 0; i < s.detectedCount; i++) s.detected[i] = {stars[i].x, stars[i].y};
    s.usePrior = hinted;
    s.priorRA = hintRa;
    s.priorDec = hintDec;
    solved_ = StarMatchSolve() == 1;
    if (!solved_) return false;
    ra = s.resultRA;
    dec = s.resultDec;
    return true;
}

void LumisightStarMatcher::skyToPixel(double ra, double dec, double& x, double& y)
{
    if (!solved_) {
        x = y = std::numeric_limits<double>::quiet_NaN();
        return;
    }
    StarMatchSkyToPixel(&x, &y, ra, dec);
}
