// A synthetic star field: the default catalogue's stars seen by an ideal tangent-plane camera at a
// centre, pixel scale and rotation, bent by radial lens distortion, blurred by a Gaussian
// point-spread function and optionally trailed, over a background with a Moon glow, noise and hot
// pixels, written as 8-bit grey pixels. The truth (every star's pixel position and the camera's
// pointing) comes from ERFA's gnomonic projection, never from the solvers under test.
//
// Pixel (column i, row j) covers [i - 0.5, i + 0.5) x [j - 0.5, j + 0.5): a star's pixel position
// is the intensity centroid of its light. The optical axis falls on (width / 2, height / 2)
// (integer halves), as the plate solver places it.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace starfield {

struct CatalogStar {
    double ra;  // J2000, radians
    double dec;
    float magnitude;  // V
};

// The stars of the default sky's star tables (build/skydata-work: the Hipparcos-level and the
// faint Tycho-level stars from which the catalogue files are built), brightest first; empty when
// they have not been built.
const std::vector<CatalogStar>& DefaultCatalog(const std::string& buildDirectory);

// The stars of an astrometry.net index file (Debian's astrometry-data-tycho2 ships Tycho-2 index
// files): the unit vectors of its star tree with their VT magnitudes, brightest first; empty when
// the file is missing or not such an index. A star list made independently of the default
// catalogue, from which the solvers take their references.
const std::vector<CatalogStar>& IndexCatalog(const std::string& path);
// Debian's finest Tycho-2 index (the most stars: the ten brightest of every cell of about a degree).
constexpr const char* kTychoIndexPath = "/usr/share/astrometry/index-tycho2-10.littleendian.fits";

struct FieldPlan {
    int width = 1280;
    int height = 720;
    double centerRA = 0;  // J2000, radians
    double centerDec = 0;
    double fieldAcross = 0.5;  // radians, across the larger side: scale = 2 tan(field / 2) / max side
    double positionAngle = 0;  // of the image's up direction, north through east
    bool mirrored = false;  // columns reversed (a camera seeing the sky through a diagonal)
    // Radial distortion: a point at radius r from the axis moves to r (1 + k (r / R)^2), R being
    // the half diagonal; k < 0 is barrel distortion.
    double distortion = 0;
    double fwhm = 2.5;  // pixels
    double magnitudeLimit = 9;
    // Peak-free brightness: a star of magnitude zeroMagnitude sends zeroFlux grey levels in all.
    double zeroMagnitude = 4;
    double zeroFlux = 4000;
    double background = 20;
    // A linear brightening of the background by gradient grey levels from one side of the frame to
    // the other, rising towards gradientAngle (radians from the +x axis).
    double gradient = 0;
    double gradientAngle = 0;
    double noise = 0;  // standard deviation, grey levels
    int hotPixels = 0;
    // A glow of peak moonGlow grey levels falling off as exp(-d / moonRadius) from (moonX, moonY).
    double moonGlow = 0;
    double moonX = 0, moonY = 0, moonRadius = 300;
    // Trails of length trail pixels at angle trailAngle (radians from the +x axis).
    double trail = 0;
    double trailAngle = 0;
    unsigned seed = 1;
};

struct TruthStar {
    double ra, dec;
    float magnitude;
    double x, y;  // pixel position of the light's centroid (trail midpoint)
    double flux;  // grey levels in all, before clipping
};

struct Field {
    FieldPlan plan;
    double scale = 0;  // radians per pixel on the tangent plane at the axis
    std::vector<uint8_t> pixels;  // width x height, rows top first
    std::vector<TruthStar> stars;  // in the frame, brightest first
};

// Renders the field from the catalogue.
Field Render(const FieldPlan& plan, const std::vector<CatalogStar>& catalog);
// The pixel position of a sky position under the field's camera (distortion included); false
// behind the camera.
bool SkyToPixel(const FieldPlan& plan, double scale, double ra, double dec, double* x, double* y);
// The sky position of a pixel (distortion removed by iteration).
void PixelToSky(const FieldPlan& plan, double scale, double x, double y, double* ra, double* dec);

// Writes the pixels as an 8-bit grey PNG or JPEG (by the extension; JPEG quality 0.95), and the
// truth as JSON beside it; false when a file cannot be written.
bool WriteImage(const Field& field, const std::string& path);
bool WriteTruth(const Field& field, const std::string& path);

}  // namespace starfield
