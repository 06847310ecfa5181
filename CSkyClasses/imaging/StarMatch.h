// The star-pattern matcher: a plate solver for the short star lists a telescope-mounted camera
// measures. Four detected stars (a quad) are recognised in a precomputed quad catalogue by the
// ratios of their six mutual distances; an affine mapping from the sky's tangent plane (an
// orthographic projection in arcseconds about the quad's first star) to the camera's pixels is
// fitted, confirmed with further catalogue stars, and the sky position of the reference pixel is
// reported.
//
// Catalogue files, little-endian, no header: stars of 10 bytes (RA and Dec as 32-bit floats in
// radians, J2000; magnitude x 100 as a signed 16-bit integer), numbered from 1 in file order;
// quads of 40 bytes sorted by key (four signed 32-bit star numbers, the key as a float, then the
// five ratios as floats: the five shorter mutual distances over the longest, in descending
// order). The first star of a quad is the one the match centres on.
//
// All state is one process-wide record (gStarMatch): callers set the detected stars, the prior and
// the reference pixel in it, call StarMatchSolve and read the result. One solve at a time.
// Failure: StarMatchSolve returns 0 (no anchor with three neighbours, no quad in the window, no
// confirmed assignment); a short catalogue read loads fewer records.
#pragma once

#include "SkyConstants.h"

#include <cstdint>
#include <cstdio>

constexpr int kStarMatchMaxStars = 50000;
constexpr int kStarMatchMaxQuads = 50000;
constexpr int kStarMatchMaxDetected = 100;
constexpr int kStarMatchMaxPairs = 100;
constexpr int kStarMatchMaxConfirmingStars = 30;
// Standard coordinates are arcseconds: the orthographic projection's scale.

struct StarMatchStar {
    float ra;
    float dec;
    int16_t magnitude100;
};

struct StarMatchQuad {
    int32_t stars[4];
    float key;
    float ratios[5];
};

struct StarMatchPoint {
    float x;
    float y;
};

// A catalogue entry of the match lists: standard coordinates (arcseconds), magnitude and place.
struct StarMatchCatalogEntry {
    double xi;
    double eta;
    double magnitude;
    double ra;
    double dec;
};

struct StarMatchPair {
    int32_t catalogIndex;
    int32_t detectedIndex;
    int32_t inUse;
};

// Pixel x = a xi + b eta + e, y = c xi + d eta + f.
struct StarMatchAffine {
    double a, b, c, d, e, f;
};

struct StarMatchAffineDecomposition {
    double scale;  // pixels per arcsecond
    double axisRatio;
    double shear;
    double angle;
    double e;
    double f;
};

struct StarMatchState {
    StarMatchStar stars[kStarMatchMaxStars];
    int32_t starCount;
    StarMatchQuad quads[kStarMatchMaxQuads];
    int32_t quadCount;
    StarMatchPoint detected[kStarMatchMaxDetected];
    int32_t detectedCount;
    double priorRA;
    double priorDec;
    bool usePrior;  // quads must lie within 5 degrees of the prior
    int32_t referenceX;
    int32_t referenceY;
    double centerRA;  // of the orthographic projection
    double centerDec;
    StarMatchAffine affine;
    StarMatchAffineDecomposition decomposition;
    StarMatchCatalogEntry catalogEntries[kStarMatchMaxPairs];
    StarMatchPoint detectedEntries[kStarMatchMaxPairs];
    StarMatchPair pairs[kStarMatchMaxPairs];
    int32_t pairCount;
    int32_t candidateCount;  // quads of the catalogue windows that were tried
    double residual;  // RMS of the last fit, pixels
    double resultRA;
    double resultDec;
    double resultSize1280;  // arcseconds spanned by 1280 pixels
    bool valid;
};

extern StarMatchState gStarMatch;

// Read min(length / record size, 50000) records from offset and close the file.
void StarMatchLoadStars(FILE* file, long offset, long length);
void StarMatchLoadQuads(FILE* file, long offset, long length);
// Solves the detected stars; 1 when solved (result and valid flag set), else 0.
int StarMatchSolve();
// The pixel of a sky position under the current solution; clears the valid flag when mapping it
// back disagrees.
void StarMatchSkyToPixel(double* x, double* y, double ra, double dec);
// Least-squares affine from the pairs in use; per-pair residuals (pixels) go to residuals when
// given. Returns the RMS residual of the pairs in use (not a number when none is).
double StarMatchFitAffine(const StarMatchCatalogEntry* catalog, const StarMatchPoint* detected,
                          const StarMatchPair* pairs, int pairCount, StarMatchAffine* affine, double* residuals);
// Solves m x = rhs in place (Gauss-Jordan, full pivoting); 0 on a zero pivot (system unsolved).
int StarMatchSolve3x3(double m[3][3], double rhs[3]);
void StarMatchAffineParameters(const StarMatchAffine* affine, StarMatchAffineDecomposition* out);
void StarMatchStandardToPixel(const StarMatchAffine* affine, double xi, double eta, double* x, double* y);
// (0, 0) for a singular affine.
void StarMatchPixelToStandard(const StarMatchAffine* affine, double x, double y, double* xi, double* eta);
