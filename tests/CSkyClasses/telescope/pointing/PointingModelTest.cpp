#include "PointingModel.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr double kDeg = kPi / 180.0;

double Wrap(double x) { return std::remainder(x, 2 * kPi); }

TEST(PointingModel, TicksAloneGiveTheScaleAndCountingDirection)
{
    struct Case {
        int ticks2;
        double reading2;
        double expectedAxis2Deg;
    } cases[] = {{8192, 2048, 90}, {8192, 0, 0}, {-8192, 2048, -90}, {8192, 4096 + 1024, -135}};
    for (const Case& c : cases) {
        PointingModel model{};
        model.fill(7.0);  // the fit starts from zeros
        EXPECT_EQ(PointingModelFit(c.ticks2, 8192, nullptr, model, 0, nullptr, nullptr, nullptr, nullptr), 0.0);
        double b, l;
        PointingModelAxesToSky(model, b, l, c.reading2, 1024);
        EXPECT_NEAR(l, c.expectedAxis2Deg * kDeg, 1e-12) << c.ticks2 << " " << c.reading2;
        EXPECT_NEAR(b, 45 * kDeg, 1e-12);
        for (int i = 3; i < kPointingModelSize; ++i) EXPECT_EQ(model[i], 0.0);
    }
    // Zero ticks on either axis leave the model alone.
    PointingModel model{};
    model[3] = 0.5;
    EXPECT_EQ(PointingModelFit(0, 8192, nullptr, model, 0, nullptr, nullptr, nullptr, nullptr), 0.0);
    EXPECT_EQ(model[3], 0.5);
}

// The inverse undoes the forward model: exactly for scales, zeros and tilts, and to well under
// an arcminute with a small non-perpendicularity.
TEST(PointingModel, InverseUndoesTheModel)
{
    PointingModel model{};
    model[0] = 2 * kPi / 10000;
    model[1] = 0.1;
    model[2] = -2 * kPi / 20000;
    model[3] = -0.3;
    model[4] = 0.5 * kDeg;
    model[5] = -0.8 * kDeg;
    for (double p6 : {0.0, 0.2 * kDeg}) {
        model[6] = p6;
        const double tolerance = p6 == 0 ? 1e-6 : 0.5;  // counts; 0.5 count ≈ 1.1 arcminute
        for (double r2 : {-9000.0, -2500.0, 100.0, 3000.0})
            for (double r1 : {-1500.0, 0.0, 1200.0}) {
                double b, l, back2, back1;
                PointingModelAxesToSky(model, b, l, r2, r1);
                PointingModelSkyToAxes(model, back2, back1, b, l);
                EXPECT_NEAR(std::remainder(back2 - r2, 20000), 0, tolerance) << r2 << " " << r1;
                EXPECT_NEAR(back1, r1, tolerance) << r2 << " " << r1;
            }
    }
}

// A synthetic mount made with known zero points and base tilt (its scales are those of its
// encoders): the fit recovers them from references spread round the axis, also when one
// reading has wrapped past the encoder's full count.
TEST(PointingModel, FitRecoversSyntheticMisalignment)
{
    const int ticks2 = 36000, ticks1 = -20000;
    PointingModel truth{};
    truth[0] = -2 * kPi / 20000;
    truth[1] = 0.25;
    truth[2] = 2 * kPi / 36000;
    truth[3] = 1.2;
    truth[4] = 0.7 * kDeg;
    truth[5] = -0.4 * kDeg;
    const double readings[][2] = {{1000, -2000},  {9000, -500},   {17000, -3000},
                                  {26000, -1200}, {33000, -2600}, {5000, -3500}};
    const int n = 6;
    double raw2[n], raw1[n], target2[n], target1[n];
    for (int i = 0; i < n; ++i) {
        raw2[i] = readings[i][0];
        raw1[i] = readings[i][1];
        PointingModelAxesToSky(truth, target1[i], target2[i], raw2[i], raw1[i]);
    }
    raw2[1] += ticks2;  // a counter that has run once round
    PointingMask mask{};
    for (int i : {0, 1, 2, 3, 4, 5}) mask[i] = 1;
    PointingModel model{};
    const double rms = PointingModelFit(ticks2, ticks1, &mask, model, n, raw2, raw1, target2, target1);
    EXPECT_LT(rms, 1e-8);
    EXPECT_EQ(raw2[1], readings[1][0]);  // unwrapped in place
    EXPECT_NEAR(model[0], truth[0], 1e-10);
    EXPECT_NEAR(model[2], truth[2], 1e-10);
    EXPECT_NEAR(Wrap(model[3] - truth[3]), 0, 1e-7);
    EXPECT_NEAR(model[1], truth[1], 1e-7);
    EXPECT_NEAR(model[4], truth[4], 1e-7);
    EXPECT_NEAR(model[5], truth[5], 1e-7);
    for (int i = 6; i < kPointingModelSize; ++i) EXPECT_EQ(model[i], 0.0);
}

TEST(PointingModel, FitWithOneOrTwoReferencesStopsAtTheEstimates)
{
    const double scale = 2 * kPi / 8192;
    // Two references on a perfect mount: the second reading has wrapped by a full count.
    double raw2[] = {100, 1100 + 8192}, raw1[] = {200, 700};
    const double target2[] = {3.0, 3.0 + 1000 * scale}, target1[] = {0.2 + 200 * scale, 0.2 + 700 * scale};
    PointingMask none{};
    PointingModel model{};
    // With one reference the fit returns 0 at the estimates.
    EXPECT_EQ(PointingModelFit(8192, 8192, &none, model, 1, raw2, raw1, target2, target1), 0.0);
    EXPECT_NEAR(model[3], 3.0 - 100 * scale, 1e-12);
    // With two the scales come from the references, and the wrapped reading is unwrapped
    // before the zero points are averaged.
    EXPECT_LT(PointingModelFit(8192, 8192, &none, model, 2, raw2, raw1, target2, target1), 1e-12);
    EXPECT_EQ(raw2[1], 1100);
    EXPECT_NEAR(model[2], scale, 1e-15);
    EXPECT_NEAR(Wrap(model[3] - (3.0 - 100 * scale)), 0, 1e-12);
    EXPECT_NEAR(model[1], 0.2, 1e-12);
    // Readings counting against the targets give a negative scale.
    double down2[] = {100, -900}, down1[] = {200, 700};
    EXPECT_LT(PointingModelFit(8192, 8192, &none, model, 2, down2, down1, target2, target1), 1e-12);
    EXPECT_NEAR(model[2], -scale, 1e-15);
}

TEST(NormalEquations, SolveWeightedLinearFitAndRefuse)
{
    NormalEquations* eq = NormalEquationsCreate(2);
    ASSERT_NE(eq, nullptr);
    double x[2];
    const double first[] = {1, 0};
    EXPECT_EQ(NormalEquationsAdd(eq, first, 1, 1), 1);
    EXPECT_EQ(NormalEquationsSolve(eq, x), -1);  // fewer observations than unknowns
    const double same[] = {2, 0};
    EXPECT_EQ(NormalEquationsAdd(eq, same, 2, 3), 2);
    EXPECT_EQ(NormalEquationsSolve(eq, x), -2);  // the second unknown never observed
    NormalEquationsFree(eq);

    // y = 2 t + 1 observed at t = 0..4, with a wild point given almost no weight.
    eq = NormalEquationsCreate(2);
    for (int t = 0; t < 5; ++t) {
        const double row[] = {double(t), 1};
        NormalEquationsAdd(eq, row, 2 * t + 1, 1);
    }
    const double wild[] = {10, 1};
    NormalEquationsAdd(eq, wild, 100, 1e-9);
    ASSERT_EQ(NormalEquationsSolve(eq, x), 0);
    EXPECT_NEAR(x[0], 2, 1e-9);
    EXPECT_NEAR(x[1], 1, 1e-9);
    NormalEquationsFree(eq);
    EXPECT_EQ(NormalEquationsCreate(0), nullptr);
}

TEST(MatrixInvert, InvertsWithPivotingAndRefusesSingular)
{
    // A zero on the first diagonal element needs a row exchange.
    const double m[] = {0, 2, 1, 1, 1, 0, 3, 0, 5, 1, 4, 2, 2, 1, 0, 7};
    const auto inv = MatrixInvert(m, 4);
    ASSERT_TRUE(inv);
    double product[16];
    MatrixMultiply(product, m, 4, 4, inv.get(), 4);
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j) EXPECT_NEAR(product[i * 4 + j], i == j ? 1 : 0, 1e-14);
    const double singular[] = {1, 2, 3, 2, 4, 6, 0, 1, 1};
    EXPECT_FALSE(MatrixInvert(singular, 3));
    // Rectangular product: (1 × 3) · (3 × 2).
    const double left[] = {1, 2, 3}, right[] = {1, 0, 0, 1, 1, 1};
    double out[2];
    MatrixMultiply(out, left, 3, 1, right, 2);
    EXPECT_EQ(out[0], 4);
    EXPECT_EQ(out[1], 5);
}

}  // namespace
