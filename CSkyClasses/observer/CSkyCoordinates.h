// The observer's place on top of the chart's clock, the chart epoch, and the rotation matrices
// that take a direction from the fundamental frame (J2000 equator and equinox) to each of the
// other frames of the engine. The matrices are rebuilt in one pass whenever time, place or epoch
// changes, so that every conversion afterwards is one matrix product.
#pragma once

#include <cstddef>
#include <cstdint>

#include "AngleFormats.h"
#include "Calendars.h"
#include "CSkyTime.h"
#include "SkyMath.h"

// Coordinate-system codes; any other code is read as the fundamental frame.
enum CoordinateSystem {
    kCoordFundamental = 0,  // J2000 equator and equinox
    kCoordEquatorial = 1,  // equator and equinox of the chart epoch
    kCoordHorizon = 2,  // azimuth from north through east, altitude
    kCoordEcliptic = 3,  // ecliptic of the chart epoch
    kCoordGalactic = 4,
    kCoordEarthFixed = 5,  // Greenwich meridian frame
};

class CSkyCoordinates : public CSkyTime {
public:
    CSkyCoordinates();
    // Place in radians (east longitude) and metres; the clock in the mixed calendar.
    CSkyCoordinates(double julianDate, double timeZone, double longitude, double latitude, double altitude);

    // Time setters: the frames follow the new time.
    void setJulianDate(double jd) override;
    void setCivilDateTime(int year, int month, double day, int hour, int minute, double second) override;

    // A new longitude or latitude re-chooses the daylight-saving rule and rebuilds the frames; the
    // altitude alone changes nothing else.
    virtual void setLocation(double longitude, double latitude, double altitude);
    // Chart epoch: the chart's own date (current) or the given epoch; nutation makes the
    // equatorial frames true rather than mean. Rebuilds every frame.
    virtual void setPrecession(bool current, bool nutation, double epoch);
    // Format flag words of the ten kinds of coordinates.
    virtual void setRADecFormat(int32_t flags) { raFormat_ = flags; }
    virtual void setDecFormat(int32_t flags) { decFormat_ = flags; }
    virtual void setAzFormat(int32_t flags) { azFormat_ = flags; }
    virtual void setAltFormat(int32_t flags) { altFormat_ = flags; }
    virtual void setLonFormat(int32_t flags) { lonFormat_ = flags; }
    virtual void setLatFormat(int32_t flags) { latFormat_ = flags; }
    virtual void setEclipticLonFormat(int32_t flags) { eclipticLonFormat_ = flags; }
    virtual void setEclipticLatFormat(int32_t flags) { eclipticLatFormat_ = flags; }
    virtual void setGalacticLonFormat(int32_t flags) { galacticLonFormat_ = flags; }
    virtual void setGalacticLatFormat(int32_t flags) { galacticLatFormat_ = flags; }

    // With the flag set the daylight-saving rule follows the place (DSTRuleForLocation); with it
    // cleared no daylight saving applies.
    void setAutoDST(bool flag);

    // The angle a (radians) printed into text (n bytes) with the flag word of its kind of
    // coordinate; each returns the length of the full text as snprintf does.
    int formatRA(char* text, size_t n, double a) const { return FormatHours(raFormat_, text, n, a); }
    int formatDec(char* text, size_t n, double a) const { return FormatDegrees2(decFormat_, text, n, a); }
    int formatAz(char* text, size_t n, double a) const { return FormatDegrees3(azFormat_, text, n, a); }
    int formatAlt(char* text, size_t n, double a) const { return FormatDegrees2(altFormat_, text, n, a); }
    int formatLon(char* text, size_t n, double a) const { return FormatDegrees3(lonFormat_, text, n, a); }
    int formatLat(char* text, size_t n, double a) const { return FormatDegrees2(latFormat_, text, n, a); }
    int formatEclipticLon(char* text, size_t n, double a) const
    {
        return FormatDegrees3(eclipticLonFormat_, text, n, a);
    }
    int formatEclipticLat(char* text, size_t n, double a) const
    {
        return FormatDegrees2(eclipticLatFormat_, text, n, a);
    }
    int formatGalacticLon(char* text, size_t n, double a) const
    {
        return FormatDegrees3(galacticLonFormat_, text, n, a);
    }
    int formatGalacticLat(char* text, size_t n, double a) const
    {
        return FormatDegrees2(galacticLatFormat_, text, n, a);
    }

    // Conversions from and to the fundamental frame. Every output may be the input; the
    // longitude/latitude forms return the output longitude.
    void fundamentalToEquatorial(const Vector3* in, Vector3* out) const;
    void equatorialToFundamental(const Vector3* in, Vector3* out) const;
    double fundamentalToEquatorialLonLat(double* outLon, double* outLat, double lon, double lat) const;
    void fundamentalToHorizon(const Vector3* in, Vector3* out) const;
    void horizonToFundamental(const Vector3* in, Vector3* out) const;
    double horizonToFundamentalLonLat(double* outLon, double* outLat, double azimuth, double altitude) const;
    void fundamentalToEcliptic(const Vector3* in, Vector3* out) const;
    void fundamentalToGalactic(const Vector3* in, Vector3* out) const;
    void galacticToFundamental(const Vector3* in, Vector3* out) const;
    // Between any two coordinate-system codes.
    void convertVector(int from, int to, const Vector3* in, Vector3* out) const;
    double convertLonLat(int from, int to, double* outLon, double* outLat, double lon, double lat) const;

    double longitude() const { return longitude_; }
    double latitude() const { return latitude_; }
    double altitude() const { return altitude_; }
    bool autoDST() const { return automaticDST_; }
    double localSiderealTime() const { return localSiderealTime_; }
    double greenwichSiderealTime() const { return greenwichSiderealTime_; }
    double epochInUse() const { return epochInUse_; }
    double epoch() const { return epoch_; }
    bool currentDatePrecession() const { return currentDatePrecession_; }
    bool nutation() const { return nutation_; }
    double obliquity() const { return obliquity_; }
    double nutationInLongitude() const { return nutationLongitude_; }
    double nutationInObliquity() const { return nutationObliquity_; }
    // The matrix taking J2000 to the frame of a code 1 to 5; null for any other code.
    const Matrix3* frameMatrix(int code) const;
    const Matrix3& horizonMatrix() const { return horizonMatrix_; }
    const Matrix3& equatorialMatrix() const { return equatorialMatrix_; }
    const Matrix3& eclipticMatrix() const { return eclipticMatrix_; }
    const Matrix3& galacticMatrix() const { return galacticMatrix_; }
    const Matrix3& earthFixedMatrix() const { return earthFixedMatrix_; }
    int32_t raFormat() const { return raFormat_; }
    int32_t decFormat() const { return decFormat_; }
    int32_t azFormat() const { return azFormat_; }
    int32_t altFormat() const { return altFormat_; }
    int32_t lonFormat() const { return lonFormat_; }
    int32_t latFormat() const { return latFormat_; }
    int32_t eclipticLonFormat() const { return eclipticLonFormat_; }
    int32_t eclipticLatFormat() const { return eclipticLatFormat_; }
    int32_t galacticLonFormat() const { return galacticLonFormat_; }
    int32_t galacticLatFormat() const { return galacticLatFormat_; }

protected:
    double longitude_;
    double latitude_;
    double altitude_;
    double localSiderealTime_ = 0.0;
    double greenwichSiderealTime_ = 0.0;
    bool automaticDST_;
    Matrix3 horizonMatrix_ = {};
    Matrix3 equatorialMatrix_ = {};
    Matrix3 eclipticMatrix_ = {};
    Matrix3 galacticMatrix_ = {};
    Matrix3 earthFixedMatrix_ = {};
    double epochInUse_ = kJ2000;
    double epoch_ = kJ2000;
    bool currentDatePrecession_ = true;
    bool nutation_ = true;
    double obliquity_ = 0.0;
    double nutationLongitude_ = 0.0;
    double nutationObliquity_ = 0.0;
    int32_t raFormat_ = 1;
    int32_t decFormat_ = 5;
    int32_t lonFormat_ = 9;
    int32_t latFormat_ = 9;
    int32_t azFormat_ = 1;
    int32_t altFormat_ = 5;
    int32_t eclipticLonFormat_ = 1;
    int32_t eclipticLatFormat_ = 5;
    int32_t galacticLonFormat_ = 1;
    int32_t galacticLatFormat_ = 5;
};
