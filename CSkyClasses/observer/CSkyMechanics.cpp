#include "CSkyMechanics.h"

#include "Calendars.h"
#include "CSkyObject.h"
#include "EngineStrings.h"
#include "LunarTheory.h"
#include "PlanetaryTheories.h"
#include "PlanetSatellites.h"
#include "Reductions.h"

#include <cmath>
#include <cstring>
#include <initializer_list>
#include <limits>

namespace {

// B1950.0 as a Julian date.

// out = left.right
void ProductCSkyMechanics(Matrix3* out, const Matrix3& left, const Matrix3& right)
{
    *out = right;
    MatrixPreMultiply(&left, out);
}

uint32_t HalvesXor(double value)
{
    uint64_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    return static_cast<uint32_t>(bits) ^ static_cast<uint32_t>(bits >> 32);
}

// True equator of date to J2000: the inverse of precession from J2000 to the date with the date's
// nutation.
void TrueEquatorOfDateToJ2000(double jd, Matrix3* m)
{
    Matrix3 toDate;
    PrecessionMatrix(&toDate, true, kJ2000, jd);
    MatrixTranspose(&toDate, m);
}

// Mean ecliptic and equinox of date to J2000 equatorial.
void EclipticOfDateToJ2000(double jd, Matrix3* m)
{
    double eps;
    LongTermPrecessionAngles(nullptr, nullptr, nullptr, &eps, jd);
    Matrix3 precession, obliquity;
    PrecessionMatrix(&precession, false, jd, kJ2000);
    ObliquityRotation(&obliquity, -1, eps);
    ProductCSkyMechanics(m, precession, obliquity);
}

// The Earth-satellite models' frame (true equator of date, mean equinox) to J2000, from the true
// equator of the same date: a right ascension in the models' frame plus the equation of the
// equinoxes is the true right ascension of date.
void SatelliteModelFrameToJ2000(double jd, const Matrix3& trueEquatorToJ2000, Matrix3* m)
{
    RotationMatrix(m, 1, 2, EquationOfEquinoxes(jd));
    MatrixPreMultiply(&trueEquatorToJ2000, m);
}

}  // namespace

CSkyMechanics::CSkyMechanics(CSkyDatabase* database) : CSkyMechanics(database, NoDateYet{}) { setJulianDate(kJ2000); }

CSkyMechanics::CSkyMechanics(CSkyDatabase* database, NoDateYet)
    : database_(database), homeTrackLon_(kInfinity), homeTrackLat_(kInfinity)
{
    ClearSkyObjectID(&homeObjectID_);

    // The reference frames of the satellite theories, each carried from B1950 to J2000. They
    // depend on nothing, so they are worked out once for every mechanics.
    struct FixedFrames {
        Matrix3 b1950ToJ2000, nereid, uranian, eclipticB1950ToJ2000, saturnInner, galilean, eclipticJ2000ToJ2000;
    };
    static const FixedFrames kFrames = [] {
        FixedFrames f;
        PrecessionNutationMatrixIAU1976(&f.b1950ToJ2000, false, kB1950, kJ2000);
        NereidOrbitFrame(&f.nereid);
        UranusEquatorFrame(&f.uranian);
        ObliquityRotation(&f.eclipticB1950ToJ2000, -1, MeanObliquity(kB1950));
        SaturnEquatorMatrix(&f.saturnInner);
        JupiterEquatorFrame(&f.galilean);
        for (Matrix3* frame : {&f.nereid, &f.uranian, &f.eclipticB1950ToJ2000, &f.saturnInner, &f.galilean})
            MatrixPreMultiply(&f.b1950ToJ2000, frame);
        ObliquityRotation(&f.eclipticJ2000ToJ2000, -1, MeanObliquity(kJ2000));
        return f;
    }();
    b1950ToJ2000_ = kFrames.b1950ToJ2000;
    nereidFrame_ = kFrames.nereid;
    uranianFrame_ = kFrames.uranian;
    eclipticB1950ToJ2000_ = kFrames.eclipticB1950ToJ2000;
    saturnInnerFrame_ = kFrames.saturnInner;
    galileanFrame_ = kFrames.galilean;
    eclipticJ2000ToJ2000_ = kFrames.eclipticJ2000ToJ2000;
}

CSkyMechanics::~CSkyMechanics() { closeEphemerisFile(); }

void CSkyMechanics::DateFrames(const CSkyCoordinates& clock, Matrix3* dateToJ2000, Matrix3* eclipticOfDateToJ2000)
{
    // With nutation at the chart's own date the equatorial matrix is already the precession and
    // nutation from J2000 to the date.
    const double jd = clock.julianDate();
    if (clock.nutation() && clock.epochInUse() == jd)
        MatrixTranspose(&clock.equatorialMatrix(), dateToJ2000);
    else
        TrueEquatorOfDateToJ2000(jd, dateToJ2000);
    EclipticOfDateToJ2000(jd, eclipticOfDateToJ2000);
}

void CSkyMechanics::setJulianDate(double jd)
{
    CSkyCoordinates::setJulianDate(jd);
    DateFrames(*this, &dateToJ2000_, &eclipticOfDateToJ2000_);
    satelliteFrameDate_ = std::numeric_limits<double>::quiet_NaN();

    loadSPKForDate(dynamicalJulianDate_);
    loadDE440ForDate(dynamicalJulianDate_);
    setLocation(longitude_, latitude_, altitude_);
}

// The chart builds its date frames on its UT date. Frames for another dynamical date are built on
// the same scale (the date less the chart's delta T), so that a body taken at a date a little
// apart, as in the light-time step, moves by its own motion only and not by a jump of the frame
// (delta T's worth of precession, a ten-thousandth of an arcsecond, is some 70 metres at one AU).
// Within a few seconds of the chart's date its own frames serve: they turn by less than 1e-5".
double CSkyMechanics::frameDate(double t) const
{
    constexpr double kSameFrameDays = 1e-4;
    const double jd = t - deltaT_;
    return t == dynamicalJulianDate_ || fabs(jd - julianDate_) < kSameFrameDays ? julianDate_ : jd;
}

// Within a day of the chart's date the frame follows from the chart's own by Taylor's formula to
// the second order. The frame turns at some 7e-7 radian a day, smoothly (periods of centuries), so
// its first and second derivatives by central differences over +-1 day are good to rounding, and
// the third-order terms left out stay below 1e-18 over a day. The derivatives are taken about the
// date nearest the chart's on a grid of 64ths of a day, so that the frames of a running clock share
// them, and carried to the chart's date by the second derivative.
void CSkyMechanics::eclipticOfDateToJ2000At(double t, Matrix3* m) const
{
    constexpr double kLinearFrameDays = 1.0;
    const double jd = frameDate(t);
    if (jd == julianDate_) {
        *m = eclipticOfDateToJ2000_;
        return;
    }
    const double h = jd - julianDate_;
    if (!(fabs(h) <= kLinearFrameDays)) {
        EclipticOfDateToJ2000(jd, m);
        return;
    }
    const double rateDate = std::round(julianDate_ * 64.0) / 64.0;
    if (eclipticRateDate_ != rateDate) {
        Matrix3 after, at, before;
        EclipticOfDateToJ2000(rateDate + 1.0, &after);
        EclipticOfDateToJ2000(rateDate, &at);
        EclipticOfDateToJ2000(rateDate - 1.0, &before);
        for (int i = 0; i < 3; i++)
            for (int j = 0; j < 3; j++) {
                eclipticOfDateRate_.m[i][j] = (after.m[i][j] - before.m[i][j]) * 0.5;
                eclipticOfDateAcceleration_.m[i][j] = (after.m[i][j] - at.m[i][j]) - (at.m[i][j] - before.m[i][j]);
            }
        eclipticRateDate_ = rateDate;
    }
    // M(c + h) = M(c) + h (M'(a) + (c - a) M''(a)) + h^2 / 2 M''(a) for the chart's date c and the
    // grid date a.
    const double k = (julianDate_ - rateDate) + 0.5 * h;
    for (int i = 0; i < 3; i++)
        for (int j = 0; j < 3; j++)
            m->m[i][j] = eclipticOfDateToJ2000_.m[i][j] +
                         h * (eclipticOfDateRate_.m[i][j] + k * eclipticOfDateAcceleration_.m[i][j]);
}

void CSkyMechanics::satelliteFrameToJ2000At(double t, Matrix3* m) const
{
    const double jd = frameDate(t);
    if (jd == julianDate_) {
        // Formed at the first need after the date is set: most frames hold no Earth satellite.
        if (satelliteFrameDate_ != julianDate_) {
            SatelliteModelFrameToJ2000(julianDate_, dateToJ2000_, &satelliteFrameToJ2000_);
            satelliteFrameDate_ = julianDate_;
        }
        *m = satelliteFrameToJ2000_;
    } else {
        Matrix3 trueEquator;
        TrueEquatorOfDateToJ2000(jd, &trueEquator);
        SatelliteModelFrameToJ2000(jd, trueEquator, m);
    }
}

void CSkyMechanics::setLocation(double longitude, double latitude, double altitude)
{
    forgetPlanetStates();
    CSkyCoordinates::setLocation(longitude, latitude, altitude);
    resolveHomeObject();
    if (homeObject_)
        placeObserverAtHome();
    else
        placeObserverOnEarth();
    observerFarFromSun_ = VectorLength(&observerPosition_) > farFromSunLimit_;
    updateStateStamp();
}

void CSkyMechanics::placeObserverOnEarth()
{
    Vector3 velocity;
    planetPosition(3, &observerPosition_, &velocity, dynamicalJulianDate_);

    const double height = altitude_ / 1000.0 / kKmPerAU;
    Vector3 rotation, place;
    ObserverRotationVelocity(&rotation.x, &rotation.y, &rotation.z, localSiderealTime_, latitude_, height,
                             kEarthRadiusAU, kEarthFlattening, kEarthRotationRate);
    MatrixTransform(&dateToJ2000_, &rotation);
    VectorAdd(&velocity, &rotation, &velocity);
    VectorScale(&velocity, kLightDaysPerAU);
    observerVelocity_ = velocity;

    GeodeticToCartesian(&place.x, &place.y, &place.z, localSiderealTime_, latitude_, height, kEarthRadiusAU,
                        kEarthFlattening);
    MatrixTransform(&dateToJ2000_, &place);
    VectorAdd(&observerPosition_, &place, &observerPosition_);
}

void CSkyMechanics::updateStateStamp()
{
    stateStamp_ = HalvesXor(dynamicalJulianDate_) ^ HalvesXor(observerPosition_.x) ^ HalvesXor(observerPosition_.y) ^
                  HalvesXor(observerPosition_.z);
}

void CSkyMechanics::setDisplayCoordSystem(int code)
{
    if (code != displayCoordSystem_ && static_cast<unsigned>(code) <= kCoordEarthFixed)
        convertLonLat(displayCoordSystem_, code, &homeOffsetLon_, &homeOffsetLat_, homeOffsetLon_, homeOffsetLat_);
    CSkyProjection::setDisplayCoordSystem(code);
}

void CSkyMechanics::setSPKFolder(const char* path) { SafeStrCopy(spkFolder_, path ? path : "", kFolderSize); }

void CSkyMechanics::setJPLFolder(const char* path) { SafeStrCopy(jplFolder_, path ? path : "", kFolderSize); }

void CSkyMechanics::setHomeOffset(double lon, double lat, double distance)
{
    homeOffsetLon_ = lon;
    homeOffsetLat_ = lat;
    homeOffsetDistance_ = distance;
    setLocation(longitude_, latitude_, altitude_);
}

void CSkyMechanics::setHomeOffsetLon(double lon) { setHomeOffset(lon, homeOffsetLat_, homeOffsetDistance_); }

void CSkyMechanics::setHomeOffsetLat(double lat) { setHomeOffset(homeOffsetLon_, lat, homeOffsetDistance_); }

void CSkyMechanics::setHomeOffsetDistance(double distance) { setHomeOffset(homeOffsetLon_, homeOffsetLat_, distance); }

double CSkyMechanics::apparentDirection(const Vector3* position, Vector3* direction) const
{
    VectorSubtract(position, &observerPosition_, direction);
    const double distance = VectorNormalize(direction);
    if (aberrationOn_) ApplyAberration(direction, &observerVelocity_, direction);
    return distance;
}

void CSkyMechanics::horizonPositionAndVelocity(const Vector3* position, Vector3* velocity, Vector3* horizonPosition,
                                               Vector3* horizonVelocity) const
{
    Vector3 omega = {0, 0, kEarthRotationRate}, turn;
    MatrixTransform(&dateToJ2000_, &omega);
    VectorCross(&omega, position, &turn);
    VectorSubtract(velocity, &turn, velocity);
    fundamentalToHorizon(position, horizonPosition);
    fundamentalToHorizon(velocity, horizonVelocity);
}
