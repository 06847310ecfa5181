// Alignment references of the counts-to-sky pointing model and the sync procedure that adds one
// (shared by the encoder boxes, push-to SiTech controllers and the model-driven Trekon variant).
// The telescope object owns the model and the references and reaches this code through the
// small PointingTelescope interface below.
#pragma once

#include <string>

#include "PointingModel.h"

inline constexpr int kMaxAlignmentReferences = 10;

// The references, newest at index 0. Readings are raw counts, targets mount-axis angles.
struct AlignmentReferences {
    int alignmentCount = 0;
    double rawAxis2[kMaxAlignmentReferences] = {};
    double rawAxis1[kMaxAlignmentReferences] = {};
    double targetAxis2[kMaxAlignmentReferences] = {};
    double targetAxis1[kMaxAlignmentReferences] = {};

    // Moves every reference one place back (the oldest beyond 10 falls out), stores the new one
    // at index 0 and counts it (up to 10).
    void push(double raw2, double raw1, double target2, double target1);
    void clear() { *this = AlignmentReferences{}; }
};

// What the sync procedure needs of the telescope object.
class PointingTelescope {
public:
    virtual ~PointingTelescope() = default;
    virtual int mountType() const = 0;
    virtual void setMountType(int type) = 0;
    // Julian date of the present moment and the telescope's time setter.
    virtual double julianDateNow() const = 0;
    virtual void setJulianDate(double jd) = 0;
    virtual void j2000ToMountAxes(double ra, double dec, double& axis2, double& axis1) = 0;
    virtual int raEncoderTicksPerRev() const = 0;
    virtual int decEncoderTicksPerRev() const = 0;
    // Raw readings of the last position read.
    virtual double currentRawAxis2() const = 0;
    virtual double currentRawAxis1() const = 0;
    virtual PointingModel& pointingModel() = 0;
    virtual AlignmentReferences& alignmentReferences() = 0;
    // A plain text line for the communication log with the log's flags.
    virtual void logLine(const std::string& text, int flags) = 0;
    virtual void setAligned(bool aligned) = 0;
    virtual void setTracking(bool tracking) = 0;
};

// The driver families that add references; they differ in limits, mask and messages.
enum class PointingSyncDriver { EncoderBox, SiTech, TrekonModel };

// Result codes of a sync.
inline constexpr int kAlignTooClose = -206;
inline constexpr int kAlignTooFar = -207;
inline constexpr int kAlignRmsExceeded = -208;

// Adds the J2000 target as an alignment reference at the current raw readings and refits the
// model: 0, or one of the codes above.
int PointingAddAlignmentReference(PointingTelescope& telescope, PointingSyncDriver driver, double ra, double dec);

// Angular distance between two (longitude, latitude) directions, radians.
double PointingSeparation(double lon1, double lat1, double lon2, double lat2);
