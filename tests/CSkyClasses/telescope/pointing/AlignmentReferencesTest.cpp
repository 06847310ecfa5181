/*
 * Checks how PointingAddAlignmentReference handles a sync: which targets it keeps, which it
 * refuses and with what code, and what it changes on the telescope. A fake telescope supplies the
 * encoder readings, set either by hand or from a known pointing model, and the target is then
 * offered in the same axes. The outcome is read from the return code, the stored references, the
 * fitted model and the calls the fake has recorded. References accumulate in the fake, so
 * independent cases each build a new one, and the readings must be set before the target is
 * offered.
 */
#include "AlignmentReferences.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <utility>
#include <vector>

namespace {

constexpr double kPiAlignmentReferences = 3.14159265358979323846;
constexpr double kDegAlignmentReferences = kPiAlignmentReferences / 180.0;

// A telescope whose mount axes are the J2000 coordinates themselves, pointed by a synthetic
// mount: the raw readings are those a known model gives for where it points.
class FakeScope : public PointingTelescope {
public:
    int type = 4;
    int ticks2 = 8192, ticks1 = 8192;
    double raw2 = 0, raw1 = 0;
    PointingModel model{};
    AlignmentReferences refs;
    bool aligned = false, tracking = false;
    // Holds the mount type in force at each setJulianDate call. A type switched only for the
    // duration of that call would otherwise leave no trace, because it is back to its old value by
    // the time a test looks.
    std::vector<int> typesAtSetJulianDate;
    std::vector<std::pair<std::string, int>> log;

    int mountType() const override { return type; }
    void setMountType(int t) override { type = t; }
    double julianDateNow() const override { return 2461000.5; }
    void setJulianDate(double) override { typesAtSetJulianDate.push_back(type); }
    // Folds axis 2 into half a turn either side of zero and passes the declination through, so a
    // test can give its target directly as (axis 2, axis 1). A target of 190 degrees becomes -170,
    // which is why axis 2 values are compared modulo a full turn.
    void j2000ToMountAxes(double ra, double dec, double& axis2, double& axis1) override
    {
        axis2 = std::remainder(ra, 2 * kPiAlignmentReferences);
        axis1 = dec;
    }
    int raEncoderTicksPerRev() const override { return ticks2; }
    int decEncoderTicksPerRev() const override { return ticks1; }
    double currentRawAxis2() const override { return raw2; }
    double currentRawAxis1() const override { return raw1; }
    PointingModel& pointingModel() override { return model; }
    AlignmentReferences& alignmentReferences() override { return refs; }
    void logLine(const std::string& text, int flags) override { log.emplace_back(text, flags); }
    void setAligned(bool a) override { aligned = a; }
    void setTracking(bool t) override { tracking = t; }

    // Points the synthetic mount at (axis 2, axis 1) and reads its encoders.
    void point(const PointingModel& truth, double axis2, double axis1)
    {
        // The model function takes axis 1 before axis 2 for the sky position but writes the axis 2
        // reading first, so the last two arguments are in the opposite order to this method's own
        // parameters.
        PointingModelSkyToAxes(truth, raw2, raw1, axis1, axis2);
    }
    bool logged(const std::string& start, int flags) const
    {
        // rfind with position 0 matches only at the start of the text, so a test can leave out the
        // trailing figures of a line. The flags must match exactly.
        for (const auto& [text, f] : log)
            if (text.rfind(start, 0) == 0 && f == flags) return true;
        return false;
    }
};

// Elements 0 and 1 are the scale and zero point of axis 1, 2 and 3 those of axis 2, and 4 and 5
// the base tilts. Both scales are one turn in 8192 counts, matching the tick counts FakeScope
// reports; with other ticks the fit could not be expected to return this model.
PointingModel TiltedMount()
{
    PointingModel truth{};
    truth[0] = 2 * kPiAlignmentReferences / 8192;
    truth[1] = 0.15;
    truth[2] = 2 * kPiAlignmentReferences / 8192;
    truth[3] = -2.0;
    truth[4] = 0.3 * kDegAlignmentReferences;
    truth[5] = -0.2 * kDegAlignmentReferences;
    return truth;
}

// Eleven syncs spread over the sky, each at least 10 degrees from the one before.
std::vector<std::pair<double, double>> SyncTargets()
{
    std::vector<std::pair<double, double>> targets;
    // Axis 2 advances by 37 degrees from -180 to 190 while axis 1 cycles through 15, 32, 49 and
    // 66. The varied heights all round the axis are what let the fit separate the tilts from the
    // zero points.
    for (int i = 0; i < 11; ++i)
        targets.emplace_back((i * 37.0 - 180.0) * kDegAlignmentReferences,
                             (15.0 + (i % 4) * 17.0) * kDegAlignmentReferences);
    return targets;
}

TEST(AlignmentReferences, SyncsRollOverAndRecoverTheMount)
{
    const PointingModel truth = TiltedMount();
    FakeScope scope;
    const auto targets = SyncTargets();
    for (std::size_t i = 0; i < targets.size(); ++i) {
        scope.point(truth, targets[i].first, targets[i].second);
        ASSERT_EQ(
            PointingAddAlignmentReference(scope, PointingSyncDriver::EncoderBox, targets[i].first, targets[i].second),
            0)
            << "sync " << i;
        EXPECT_TRUE(scope.aligned);
    }
    // Ten newest kept, newest first; the first sync fell out.
    EXPECT_EQ(scope.refs.alignmentCount, 10);
    EXPECT_NEAR(std::remainder(scope.refs.targetAxis2[0] - targets[10].first, 2 * kPiAlignmentReferences), 0, 1e-12);
    EXPECT_NEAR(std::remainder(scope.refs.targetAxis2[9] - targets[1].first, 2 * kPiAlignmentReferences), 0, 1e-12);
    EXPECT_TRUE(scope.logged("Post-aligner model: AZ_RATE=", 4));
    EXPECT_FALSE(scope.tracking);
    // Element 3 is left out of this loop because the axis 2 zero point is an angle that may come
    // back a whole turn away from the true one; it is compared modulo a turn below.
    for (int i : {0, 1, 2, 4, 5}) EXPECT_NEAR(scope.model[i], truth[i], 1e-7) << i;
    EXPECT_NEAR(std::remainder(scope.model[3] - truth[3], 2 * kPiAlignmentReferences), 0, 1e-7);
}

TEST(AlignmentReferences, RefusesATargetTooCloseToTheNewest)
{
    const PointingModel truth = TiltedMount();
    FakeScope scope;
    scope.point(truth, 0.5, 0.6);
    ASSERT_EQ(PointingAddAlignmentReference(scope, PointingSyncDriver::EncoderBox, 0.5, 0.6), 0);
    // The mount is moved along with the target, so readings and target still agree and only the
    // closeness can cause the refusal. The step is along axis 1 alone, making the separation
    // exactly 5 degrees, or 0.087266 radians as logged.
    scope.point(truth, 0.5, 0.6 + 5 * kDegAlignmentReferences);
    EXPECT_EQ(
        PointingAddAlignmentReference(scope, PointingSyncDriver::EncoderBox, 0.5, 0.6 + 5 * kDegAlignmentReferences),
        kAlignTooClose);
    EXPECT_EQ(scope.refs.alignmentCount, 1);
    EXPECT_TRUE(scope.logged("Align error: TOO_CLOSE sep=0.087266", 12));
}

// A target 1.8 degrees from where the encoders say the mount points: within the encoder boxes'
// limit of 2 degrees while 2 references exist, beyond the 1 degree they allow from 4 on.
TEST(AlignmentReferences, PredictionLimitTightensWithMoreReferences)
{
    PointingModel truth = TiltedMount();
    truth[4] = truth[5] = 0;  // a level base: two references already predict exactly
    const auto targets = SyncTargets();
    for (int existing : {2, 4}) {
        FakeScope scope;
        for (int i = 0; i < existing; ++i) {
            scope.point(truth, targets[i].first, targets[i].second);
            ASSERT_EQ(PointingAddAlignmentReference(scope, PointingSyncDriver::EncoderBox, targets[i].first,
                                                    targets[i].second),
                      0);
        }
        const auto [l, b] = targets[existing];
        scope.point(truth, l, b);
        // The readings say b while the target says b plus 1.8 degrees, so the prediction is off by
        // 1.8 degrees, or 0.0314 radians, the figure in the error line.
        const int result =
            PointingAddAlignmentReference(scope, PointingSyncDriver::EncoderBox, l, b + 1.8 * kDegAlignmentReferences);
        if (existing == 2) {
            EXPECT_EQ(result, 0);
            EXPECT_EQ(scope.refs.alignmentCount, 3);
            EXPECT_TRUE(scope.logged("Align check: sepLimitDeg=2.000000", 4));
        } else {
            EXPECT_EQ(result, kAlignTooFar);
            EXPECT_EQ(scope.refs.alignmentCount, 4);
            EXPECT_TRUE(scope.logged("Align error: TEL_ALIGN_TOO_FAR_ERROR sep=0.0314", 12));
        }
    }
}

// Two references that no scale and zero point can join: the fit's error exceeds a degree; the
// reference stays, the telescope is not marked aligned.
TEST(AlignmentReferences, RmsBeyondADegreeIsReportedPerDriver)
{
    // The same bad fit is reported under a different code depending on the driver, so a caller
    // cannot tell from kAlignTooFar alone whether the reference was kept.
    struct Case {
        PointingSyncDriver driver;
        int expected;
    } cases[] = {{PointingSyncDriver::EncoderBox, kAlignRmsExceeded},
                 {PointingSyncDriver::SiTech, kAlignTooFar},
                 {PointingSyncDriver::TrekonModel, kAlignTooFar}};
    for (const Case& c : cases) {
        FakeScope scope;
        scope.raw2 = 0;
        scope.raw1 = 0;
        ASSERT_EQ(PointingAddAlignmentReference(scope, c.driver, 0.0, 0.3), 0);
        // The first sync has already marked the telescope aligned. Clearing the flag here makes
        // the final check show that the second sync did not set it again.
        scope.aligned = false;
        scope.raw2 = 700;  // 30.8 degrees on axis 2, matching the target below
        scope.raw1 = 1000;  // 44 degrees on axis 1 where the target did not move
        EXPECT_EQ(PointingAddAlignmentReference(scope, c.driver, 700 * 2 * kPiAlignmentReferences / 8192, 0.3),
                  c.expected);
        EXPECT_EQ(scope.refs.alignmentCount, 2);
        EXPECT_FALSE(scope.aligned);
    }
}

TEST(AlignmentReferences, PlatformTimeRefreshAndTrekonTracking)
{
    // With mount type 3, the encoder box and SiTech drivers set the time once while the type reads
    // 4, and the type is 3 again afterwards. An empty list means the time must not be set at all,
    // as for SiTech on type 4 or for the Trekon driver, which is the one that turns tracking on.
    struct Case {
        PointingSyncDriver driver;
        int mountType;
        std::vector<int> typesAtRefresh;
        bool tracking;
    } cases[] = {{PointingSyncDriver::EncoderBox, 3, {4}, false},
                 {PointingSyncDriver::SiTech, 3, {4}, false},
                 {PointingSyncDriver::SiTech, 4, {}, false},
                 {PointingSyncDriver::TrekonModel, 3, {}, true}};
    for (const Case& c : cases) {
        FakeScope scope;
        scope.type = c.mountType;
        EXPECT_EQ(PointingAddAlignmentReference(scope, c.driver, 1.0, 0.5), 0);
        EXPECT_EQ(scope.typesAtSetJulianDate, c.typesAtRefresh);
        EXPECT_EQ(scope.type, c.mountType);
        EXPECT_EQ(scope.tracking, c.tracking);
        EXPECT_TRUE(scope.aligned);
    }
}

}  // namespace
