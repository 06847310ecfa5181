/*
 * Turns one sync on a known star into a pointing model reference and refits the model. The J2000
 * target is converted to mount axis angles and paired with the raw axis readings taken at that
 * moment. The pair must pass a spacing check and, once two references exist, a check against the
 * current model's prediction before it is stored. The fit then runs over the stored pairs, and its
 * residual decides whether the scope counts as aligned.
 */
#include "AlignmentReferences.h"

#include <cmath>
#include <cstdio>

#include "SkyConstants.h"

namespace {

constexpr double kTooCloseLimit = 10.0 * kDegToRad;
// Flags of the communication log: a plain line without header, and an error line.
constexpr int kLogPlain = 4;
constexpr int kLogError = 12;
// Mount type 3 (alt-azimuth push-to on an equatorial platform) keeps its time; the sync
// refreshes it while the type reads 4.
constexpr int kPlatformMountType = 3;
constexpr int kPlainAltAzMountType = 4;

// The arguments must match the format's specifiers, and text beyond 255 characters is cut off.
std::string Format(const char* format, auto... values)
{
    char line[256];
    std::snprintf(line, sizeof line, format, values...);
    return line;
}

// How far the model's prediction may lie from a new target.
double PredictionLimit(PointingSyncDriver driver, int count)
{
    // The count excludes the star being added: with an encoder box the third star may miss by 2
    // degrees, the fourth by 1.5 and later ones by 1.
    if (driver != PointingSyncDriver::EncoderBox) return kDegToRad;
    if (count == 2) return 2 * kDegToRad;
    if (count == 3) return 1.5 * kDegToRad;
    return kDegToRad;
}

}  // namespace

// Keeps the newest pair at index 0. When the list is full the oldest pair drops out and the count
// stays put.
void AlignmentReferences::push(double raw2, double raw1, double target2, double target1)
{
    // Runs from the end down so that each entry is copied before it is overwritten.
    for (int i = kMaxAlignmentReferences - 1; i > 0; --i) {
        rawAxis2[i] = rawAxis2[i - 1];
        rawAxis1[i] = rawAxis1[i - 1];
        targetAxis2[i] = targetAxis2[i - 1];
        targetAxis1[i] = targetAxis1[i - 1];
    }
    rawAxis2[0] = raw2;
    rawAxis1[0] = raw1;
    targetAxis2[0] = target2;
    targetAxis1[0] = target1;
    if (alignmentCount < kMaxAlignmentReferences) ++alignmentCount;
}

double PointingSeparation(double lon1, double lat1, double lon2, double lat2)
{
    const double dLon = lon2 - lon1;
    const double x = std::cos(lat2) * std::sin(dLon);
    const double y = std::cos(lat1) * std::sin(lat2) - std::sin(lat1) * std::cos(lat2) * std::cos(dLon);
    const double z = std::sin(lat1) * std::sin(lat2) + std::cos(lat1) * std::cos(lat2) * std::cos(dLon);
    // The arctangent stays accurate for tiny and near-opposite separations, where an arccosine of
    // z loses digits. For two points on the equator 90 degrees apart, x = 1 and y = z = 0, giving
    // 90 degrees.
    return std::atan2(std::hypot(x, y), z);
}

int PointingAddAlignmentReference(PointingTelescope& scope, PointingSyncDriver driver, double ra, double dec)
{
    const bool encoder = driver == PointingSyncDriver::EncoderBox;
    if (driver != PointingSyncDriver::TrekonModel && scope.mountType() == kPlatformMountType) {
        scope.setMountType(kPlainAltAzMountType);
        scope.setJulianDate(scope.julianDateNow());
        scope.setMountType(kPlatformMountType);
    }
    double targetL = 0.0, targetB = 0.0;
    scope.j2000ToMountAxes(ra, dec, targetL, targetB);

    AlignmentReferences& refs = scope.alignmentReferences();
    PointingModel& model = scope.pointingModel();
    const double raw2 = scope.currentRawAxis2();
    const double raw1 = scope.currentRawAxis1();

    if (refs.alignmentCount >= 1) {
        // Compares with the newest reference only. A rejection here or below returns before the
        // push, so the list and the model stay as they were.
        const double sep = PointingSeparation(refs.targetAxis2[0], refs.targetAxis1[0], targetL, targetB);
        if (sep < kTooCloseLimit) {
            if (encoder) scope.logLine(Format("Align error: TOO_CLOSE sep=%.6f", sep), kLogError);
            return kAlignTooClose;
        }
    }
    if (refs.alignmentCount >= 2) {
        const double limit = PredictionLimit(driver, refs.alignmentCount);
        double predB = 0.0, predL = 0.0;
        // Must precede the push and the fit: the prediction has to come from a model that hasn't
        // yet absorbed the new star.
        PointingModelAxesToSky(model, predB, predL, raw2, raw1);
        const double sep = PointingSeparation(predL, predB, targetL, targetB);
        if (encoder) {
            scope.logLine(Format("Align check: sepLimitDeg=%.6f", limit / kDegToRad), kLogPlain);
            scope.logLine(Format("Align check: pred alt=%.6f, azm=%.6f target alt=%.6f azm=%.6f sep=%.6f", predB, predL,
                                 targetB, targetL, sep),
                          kLogPlain);
        }
        if (sep > limit) {
            if (encoder) scope.logLine(Format("Align error: TEL_ALIGN_TOO_FAR_ERROR sep=%.6f", sep), kLogError);
            return kAlignTooFar;
        }
    }

    refs.push(raw2, raw1, targetL, targetB);

    PointingMask mask{};
    mask[kAltZero] = mask[kAzZero] = mask[kTilt1] = mask[kTilt2] = 1;
    // The count already includes the new pair, so the encoder rates join the fit from the second
    // star on.
    if (encoder && refs.alignmentCount >= 2) mask[kAltRate] = mask[kAzRate] = 1;
    const double rms =
        PointingModelFit(scope.raEncoderTicksPerRev(), scope.decEncoderTicksPerRev(), &mask, model, refs.alignmentCount,
                         refs.rawAxis2, refs.rawAxis1, refs.targetAxis2, refs.targetAxis1);
    if (encoder)
        scope.logLine(
            Format("Post-aligner model: AZ_RATE=%.6f ALT_RATE=%.6f AZ_ZERO=%.6f ALT_ZERO=%.6f "
                   "TILT1=%.6f TILT2=%.6f RMS=%.6f",
                   model[kAzRate], model[kAltRate], model[kAzZero], model[kAltZero], model[kTilt1], model[kTilt2], rms),
            kLogPlain);
    // The limit is one degree. Only the encoder box gets its own code for a poor fit.
    if (rms > kDegToRad) {
        if (!encoder) return kAlignTooFar;
        scope.logLine(Format("Align error: RMS_EXCEEDED rms=%.6f", rms), kLogError);
        return kAlignRmsExceeded;
    }
    scope.setAligned(true);
    if (driver == PointingSyncDriver::TrekonModel) scope.setTracking(true);
    return 0;
}
