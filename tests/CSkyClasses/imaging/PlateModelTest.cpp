// The polynomial plate model against ERFA's gnomonic projection (eraTpxes, eraTpsts).
#include <erfa.h>
#include <gtest/gtest.h>

#include <cmath>
#include <random>

#include "PlateModel.h"

namespace {

constexpr double kDegPlateModel = M_PI / 180;

// The sky-to-pixel normal matrix and coefficients (a, b), the pixel-to-sky pair (c, d).
struct Fit {
    double **a = nullptr, **b = nullptr, **c = nullptr, **d = nullptr;
    Fit() { EXPECT_EQ(PlateFitAlloc(&a, &b, &c, &d), 1); }
    ~Fit() { PlateFitFree(a, b, c, d); }
};

// A camera over the tangent plane: pixel = centre + M (xi, eta) / scale with a rotation and a mild
// second-order term, and ERFA's projection for the sky side.
struct Camera {
    double ra0, dec0, scale, angle, bend;
    void pixel(double ra, double dec, double* x, double* y) const
    {
        double xi, eta;
        EXPECT_EQ(eraTpxes(ra, dec, ra0, dec0, &xi, &eta), 0);
        const double u = (std::cos(angle) * xi - std::sin(angle) * eta) / scale;
        const double v = (std::sin(angle) * xi + std::cos(angle) * eta) / scale;
        *x = 800 + u + bend * u * u;
        *y = 600 + v;
    }
};

TEST(PlateModel, FitsReproduceTheGnomonicProjection)
{
    std::mt19937 random(7);
    std::uniform_real_distribution<double> offset(-4 * kDegPlateModel, 4 * kDegPlateModel);
    for (int order = 1; order <= 3; order++) {
        const Camera camera = {250 * kDegPlateModel, 62 * kDegPlateModel, 20.0 / 3600 * kDegPlateModel, 0.3,
                               order == 1 ? 0.0 : 5e-6};
        Fit fit;
        PlateFitReset(fit.a, fit.b, fit.c, fit.d);
        for (int k = 0; k < 40; k++) {
            const double dec = camera.dec0 + offset(random);
            const double ra = camera.ra0 + offset(random) / std::cos(dec);
            double x, y;
            camera.pixel(ra, dec, &x, &y);
            EXPECT_EQ(PlateFitAddStar(fit.a, fit.b, fit.c, fit.d, order, camera.ra0, camera.dec0, ra, dec, x, y),
                      order == 1   ? 3
                      : order == 2 ? 6
                                   : 10);
        }
        ASSERT_EQ(PlateFitSolve(fit.a, fit.b, fit.c, fit.d, order), 1);
        // Pixel to sky at fresh pixels, against ERFA's inverse projection of the camera.
        for (int k = 0; k < 20; k++) {
            const double dec = camera.dec0 + offset(random);
            const double ra = camera.ra0 + offset(random) / std::cos(dec);
            double x, y, fitRA, fitDec;
            camera.pixel(ra, dec, &x, &y);
            PlatePixelToRaDec(fit.d, &fitRA, &fitDec, x, y, camera.ra0, camera.dec0);
            const double error = std::acos(std::min(
                1.0, std::sin(dec) * std::sin(fitDec) + std::cos(dec) * std::cos(fitDec) * std::cos(ra - fitRA)));
            // Order 1 fits the bent camera exactly (it has none), orders 2 and 3 its quadratic term.
            EXPECT_LT(error / camera.scale, order == 2 ? 0.05 : 0.01) << "order " << order;
            // Sky to pixel.
            double xi, eta, fx, fy;
            eraTpxes(ra, dec, camera.ra0, camera.dec0, &xi, &eta);
            PlatePolynomialEvaluate(fit.b, &fx, &fy, xi, eta);
            EXPECT_LT(std::hypot(fx - x, fy - y), order == 2 ? 0.05 : 0.01) << "order " << order;
        }
        // Rows beyond the order's terms stay zero.
        for (int row = order == 1 ? 3 : order == 2 ? 6 : 10; row < 10; row++)
            EXPECT_EQ(fit.d[row][0], 0.0) << "order " << order << " row " << row;
        if (order == 1) {
            double x0 = 0, y0 = 0, angle = 0, scale = 0;
            PlateLinearParameters(fit.b, nullptr, &x0, &y0, &angle, &scale);
            EXPECT_NEAR(scale, camera.scale, camera.scale * 1e-9);
            EXPECT_NEAR(angle, camera.angle, 1e-9);
            EXPECT_NEAR(x0, 800, 1e-6);
            EXPECT_NEAR(y0, 600, 1e-6);
            PlateLinearParameters(nullptr, fit.d, &x0, &y0, &angle, &scale);
            EXPECT_NEAR(scale, camera.scale, camera.scale * 1e-9);
            EXPECT_NEAR(angle, camera.angle, 1e-9);
        }
    }
}

TEST(PlateModel, SingularAndDegenerateFits)
{
    // Three stars in a line: order 1 is singular.
    Fit line;
    PlateFitReset(line.a, line.b, line.c, line.d);
    for (int k = 0; k < 3; k++)
        PlateFitAddStar(line.a, line.b, line.c, line.d, 1, 1.0, 0.3, 1.0 + 0.01 * k * 0.7071, 0.3 + 0.01 * k * 0.3,
                        100 + 37.3 * k, 200 + 15.9 * k);
    EXPECT_EQ(PlateFitSolve(line.a, line.b, line.c, line.d, 1), 0);
    // Orders outside 1 to 3 add and solve nothing.
    Fit none;
    EXPECT_EQ(PlateFitAddStar(none.a, none.b, none.c, none.d, 4, 1, 0, 1, 0, 5, 5), 0);
    EXPECT_EQ(none.a[0][0], 0.0);
    EXPECT_EQ(PlateFitSolve(none.a, none.b, none.c, none.d, 0), 0);
    // A determinant that is not positive goes to the scale output alone.
    double x0 = 7, y0 = 8, angle = 9, scale = 0;
    none.b[1][0] = 1;
    none.b[2][1] = -1;  // x = xi, y = -eta: a mirror
    PlateLinearParameters(none.b, nullptr, &x0, &y0, &angle, &scale);
    EXPECT_EQ(scale, -1.0);
    EXPECT_EQ(x0, 7);
    EXPECT_EQ(angle, 9);
}

TEST(PlateModel, RightAscensionIsReducedBelowTwoPi)
{
    // xi = -tan(0.1) at the tangent point's declination 0 is 0.1 rad west of a tangent RA of 0.
    Fit fit;
    fit.d[0][0] = -std::tan(0.1);
    double ra, dec;
    PlatePixelToRaDec(fit.d, &ra, &dec, 0, 0, 0.0, 0.0);
    EXPECT_NEAR(ra, 6.183185307178, 1e-12);
    EXPECT_NEAR(dec, 0, 1e-15);
}

}  // namespace
