#include "CSkyCoordinates.h"

#include "Calendars.h"
#include "LocationDatabase.h"
#include "Reductions.h"

#include <cmath>

namespace {

// out = left.right
void Product(Matrix3* out, const Matrix3& left, const Matrix3& right)
{
    *out = right;
    MatrixPreMultiply(&left, out);
}

}  // namespace

CSkyCoordinates::CSkyCoordinates() : CSkyCoordinates(kJ2000, 0.0, 0.0, 0.0, 0.0) {}

CSkyCoordinates::CSkyCoordinates(double julianDate, double timeZone, double longitude, double latitude, double altitude)
    : CSkyTime(kCalendarMixed, julianDate, timeZone),
      longitude_(longitude),
      latitude_(latitude),
      altitude_(altitude),
      automaticDST_(false)
{
    // This class's own rebuild: a derived object is not built yet.
    CSkyCoordinates::setPrecession(true, true, kJ2000);
}

void CSkyCoordinates::setAutoDST(bool flag)
{
    automaticDST_ = flag;
    setDSTRule(flag ? DSTRuleForLocation(longitude_, latitude_) : 0);
}

void CSkyCoordinates::setJulianDate(double jd)
{
    CSkyTime::setJulianDate(jd);
    setPrecession(currentDatePrecession_, nutation_, epoch_);
}

void CSkyCoordinates::setCivilDateTime(int year, int month, double day, int hour, int minute, double second)
{
    CSkyTime::setCivilDateTime(year, month, day, hour, minute, second);
    setPrecession(currentDatePrecession_, nutation_, epoch_);
}

void CSkyCoordinates::setLocation(double longitude, double latitude, double altitude)
{
    altitude_ = altitude;
    if (longitude == longitude_ && latitude == latitude_) return;
    longitude_ = longitude;
    latitude_ = latitude;
    setDSTRule(automaticDST_ ? DSTRuleForLocation(longitude, latitude) : 0);
    setPrecession(currentDatePrecession_, nutation_, epoch_);
}

void CSkyCoordinates::setPrecession(bool current, bool nutation, double epoch)
{
    currentDatePrecession_ = current;
    nutation_ = nutation;
    epoch_ = epoch;
    epochInUse_ = current ? julianDate_ : epoch;

    if (nutation)
        NutationShort(&nutationLongitude_, &nutationObliquity_, epochInUse_);
    else
        nutationLongitude_ = nutationObliquity_ = 0.0;
    double meanObliquity;
    LongTermPrecessionAngles(nullptr, nullptr, nullptr, &meanObliquity, epochInUse_);
    obliquity_ = meanObliquity + nutationObliquity_;

    // Apparent sidereal time takes the nutation of the chart's date, whatever the chart epoch, so
    // that the horizon below does not move with the epoch of the display.
    // At the chart's own date the equation of the equinoxes is the nutation and obliquity just
    // found, and the equator of date is the chart epoch's: neither is formed twice.
    const bool epochIsDate = epochInUse_ == julianDate_;
    greenwichSiderealTime_ = GreenwichSiderealTime(julianDate_);
    double equationOfEquinoxes = 0.0;
    if (nutation)
        equationOfEquinoxes = epochIsDate ? nutationLongitude_ * cos(meanObliquity + nutationObliquity_)
                                          : EquationOfEquinoxes(julianDate_);
    localSiderealTime_ = NormalizeAngle2Pi(greenwichSiderealTime_ + longitude_ + equationOfEquinoxes);

    // The horizon always stands on the equator of the chart's date, whatever the chart epoch.
    Matrix3 ofDate, turn;
    PrecessionMatrix(&ofDate, nutation, kJ2000, julianDate_);
    HorizonMatrix(&turn, 1, localSiderealTime_, latitude_);
    Product(&horizonMatrix_, turn, ofDate);

    if (epochIsDate)
        equatorialMatrix_ = ofDate;
    else
        PrecessionMatrix(&equatorialMatrix_, nutation, kJ2000, epochInUse_);

    ObliquityRotation(&turn, 1, obliquity_);
    Product(&eclipticMatrix_, turn, equatorialMatrix_);

    // The galactic frame is fixed to J2000: formed once for every chart.
    static const Matrix3 kGalacticMatrix = [] {
        Matrix3 m;
        GalacticMatrix(&m, 1, kJ2000);
        return m;
    }();
    galacticMatrix_ = kGalacticMatrix;

    // Earth-fixed: the equator of date turned back by the sidereal time of Greenwich, on the same
    // equator and sidereal time as the horizon, so that the horizon matrix is the Earth-fixed one
    // followed by the observer's place.
    RotationMatrix(&turn, 1, 2, -(localSiderealTime_ - longitude_));
    Product(&earthFixedMatrix_, turn, ofDate);
}

const Matrix3* CSkyCoordinates::frameMatrix(int code) const
{
    switch (code) {
    case kCoordEquatorial: return &equatorialMatrix_;
    case kCoordHorizon: return &horizonMatrix_;
    case kCoordEcliptic: return &eclipticMatrix_;
    case kCoordGalactic: return &galacticMatrix_;
    case kCoordEarthFixed: return &earthFixedMatrix_;
    default: return nullptr;
    }
}

void CSkyCoordinates::fundamentalToEquatorial(const Vector3* in, Vector3* out) const
{
    convertVector(kCoordFundamental, kCoordEquatorial, in, out);
}

void CSkyCoordinates::equatorialToFundamental(const Vector3* in, Vector3* out) const
{
    convertVector(kCoordEquatorial, kCoordFundamental, in, out);
}

double CSkyCoordinates::fundamentalToEquatorialLonLat(double* outLon, double* outLat, double lon, double lat) const
{
    return convertLonLat(kCoordFundamental, kCoordEquatorial, outLon, outLat, lon, lat);
}

void CSkyCoordinates::fundamentalToHorizon(const Vector3* in, Vector3* out) const
{
    convertVector(kCoordFundamental, kCoordHorizon, in, out);
}

void CSkyCoordinates::horizonToFundamental(const Vector3* in, Vector3* out) const
{
    convertVector(kCoordHorizon, kCoordFundamental, in, out);
}

double CSkyCoordinates::horizonToFundamentalLonLat(double* outLon, double* outLat, double azimuth,
                                                   double altitude) const
{
    return convertLonLat(kCoordHorizon, kCoordFundamental, outLon, outLat, azimuth, altitude);
}

void CSkyCoordinates::fundamentalToEcliptic(const Vector3* in, Vector3* out) const
{
    convertVector(kCoordFundamental, kCoordEcliptic, in, out);
}

void CSkyCoordinates::fundamentalToGalactic(const Vector3* in, Vector3* out) const
{
    convertVector(kCoordFundamental, kCoordGalactic, in, out);
}

void CSkyCoordinates::galacticToFundamental(const Vector3* in, Vector3* out) const
{
    convertVector(kCoordGalactic, kCoordFundamental, in, out);
}

void CSkyCoordinates::convertVector(int from, int to, const Vector3* in, Vector3* out) const
{
    *out = *in;
    if (const Matrix3* m = frameMatrix(from)) MatrixTransformTransposed(m, out);
    if (const Matrix3* m = frameMatrix(to)) MatrixTransform(m, out);
}

double CSkyCoordinates::convertLonLat(int from, int to, double* outLon, double* outLat, double lon, double lat) const
{
    Vector3 v;
    SphericalToCartesian(&v, lon, lat, 1.0);
    convertVector(from, to, &v, &v);
    double radius;
    CartesianToSpherical(&v, outLon, outLat, &radius);
    return *outLon;
}
