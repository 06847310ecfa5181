// The two-star alignment model of the Wi-Fi AUX mounts and the camera alignment: it learns the
// mount's axis zero points, the tilt of its base and, with more stars, collimation and axis
// non-perpendicularity, and converts between J2000 positions and the mount's two axis angles
// (precession to the date, refraction, the wedge's equatorial rotation). It can identify three
// unnamed bright stars by itself.
//
// One process-wide state without locking: there is one such mount at a time and every call
// comes from the thread that drives it. All angles in radians.
#pragma once

#include <cstdint>
#include <string>

inline constexpr int kAlignModelMaxReferences = 10;
inline constexpr int kAlignModelMaxObservations = 3;
inline constexpr int kAlignModelStarCount = 103;
// Rows 98 to 102 of the star list are the planets Mercury to Saturn, filled in by the driver.
inline constexpr int kAlignModelFirstPlanetRow = 98;
// Returned by the identification when no triple qualified.
inline constexpr double kAlignModelNoIdentification = 99999.0;

// A reference or observation as the callers supply it.
struct AlignModelRecord {
    double ra;  // J2000
    double dec;  // J2000
    double axis1;  // as the mount reports it
    double axis2;
    double siderealTime;  // local
    double julianDate;  // UT
};

// A stored reference: the mount driver saves the ten of them byte for byte.
struct AlignModelReference {
    double ra;
    double dec;
    double axis2;
    double axis1;
    double siderealTime;
    double julianDate;
    double error;  // length of the difference vector
    double raResidual;  // model minus reference, times cos Dec
    double decResidual;  // model minus reference
    std::uint8_t enabled;
    std::uint8_t reserved[7];
};
static_assert(sizeof(AlignModelReference) == 80);

// The model's state block: the mount driver saves and restores it byte for byte.
struct AlignModelState {
    std::int32_t mode;
    std::uint8_t reserved[2];
    std::uint8_t equatorial;
    std::uint8_t german;
    std::int32_t axis2Reversed;
    std::int32_t axis1Complemented;
    double utcOffset;
    double longitude;
    double latitude;
    double pressure;  // hPa
    double temperature;  // degrees Celsius
    double axis2Zero;
    double axis1Zero;
    double tilt1;
    double tilt2;
    double terms[6];
    std::int32_t termCount;
    std::int32_t referenceCount;
    double largestInverseElement;
    double maxError;
    double rmsError;
    double maxErrorAll;
    double rmsErrorAll;
};
static_assert(sizeof(AlignModelState) == 184);

struct AlignModelStar {
    const char* name;
    double ra;  // J2000
    double dec;  // J2000
    double magnitude;
};
extern AlignModelStar gAlignModelStars[kAlignModelStarCount];

// The process-wide model (state, references, observations and the identification text).
AlignModelState& AlignModelCurrentState();
AlignModelReference* AlignModelReferences();
int AlignModelObservationCount();
const std::string& AlignModelIdentification();

void AlignModelInit(bool german, bool equatorial, int mode, double longitude, double latitude, double utcOffset);
void AlignModelReset();
bool AlignModelAddReference(const AlignModelRecord& record);
void AlignModelUpdate();
bool AlignModelRefit();
void AlignModelComputeErrors();

void AlignModelSkyToMountAngles(double pierSide, double& axis1, double& axis2, double siderealTime, double julianDate,
                                double ra, double dec);
void AlignModelMountAnglesToSky(double& ra, double& dec, double siderealTime, double julianDate, double axis1,
                                double axis2);
double AlignModelPierSide(double a, double b);
double AlignModelPierSideFromAxis(double axis1);

void AlignModelRecordObservation(const AlignModelRecord& record);
double AlignModelIdentifyStars();

void AlignModelPolarAxisError(double& azimuth, double& altitude, double& rotation);
void AlignModelApplyPolarCorrection();

// Building blocks, public for their callers' tests.
// Precesses (ra, dec) in place from Julian date jd1 to jd2 (IAU 1976, to second order).
void AlignModelPrecess(double jd1, double jd2, double& ra, double& dec);
// Refraction (radians) at the zenith distance zd for the model's pressure and temperature.
double AlignModelRefraction(double zenithDistance);
double AlignModelSeparation(double lon1, double lat1, double lon2, double lat2);
// True when at least five of the six magnitudes lie below the limit; the score is the sum of
// five of them (the passing ones when one fails, the first five when all pass).
bool AlignModelFiveOfSix(const double values[6], double limit, double& score);
