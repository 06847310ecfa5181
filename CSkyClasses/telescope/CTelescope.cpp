/*
 * Turns sky coordinates between frames through two cached matrices and passes each mount operation
 * to the routine that FindScopeFamily returns for the current scopeId. The setters that change the
 * site or the time rebuild the sidereal time first and then the matrices derived from it, and the
 * conversions rely on that state being current. Mount operations call the driver first and record
 * the new position, target, rate or motion state only when it reports success, so a refused
 * command leaves the previous state in place. The ability queries combine the mount type with the
 * family's table entry.
 */
#include "CTelescope.h"

#include <cmath>
#include <cstring>

#include "AuxMountConfig.h"
#include "Calendars.h"
#include "HalcyonHooks.h"
#include "Reductions.h"
#include "SocketUtilities.h"
#include "TelescopeDispatch.h"
#include "TelescopeResults.h"

namespace {

// Goes through a unit vector, so only the direction matters and the radius that comes back is
// dropped. The matrices are orthogonal, so the transpose is the inverse: one stored matrix serves
// both directions of a conversion.
void Rotate(const Matrix3& m, bool transposed, double lon, double lat, double* outLon, double* outLat)
{
    Vector3 v;
    SphericalToCartesian(&v, lon, lat, 1.0);
    if (transposed)
        MatrixTransformTransposed(&m, &v);
    else
        MatrixTransform(&m, &v);
    double radius;
    CartesianToSpherical(&v, outLon, outLat, &radius);
}

}  // namespace

CTelescope::CTelescope() : CDevice("telescope")
{
    telescopeFields[0].width = static_cast<float>(5.0 * kDegToRad);
    telescopeFields[1].width = static_cast<float>(2.0 * kDegToRad);
    telescopeFields[2].width = static_cast<float>(1.0 * kDegToRad);
    telescopeFields[3].width = static_cast<float>(0.4 * kDegToRad);
    telescopeFields[3].height = static_cast<float>(0.3 * kDegToRad);
    // The horizon matrix takes the sidereal time as input, so it has to be computed first. The
    // date is still the default 2451545.0 here, so precession runs from that epoch to itself.
    siderealTime = LocalSiderealTime(julianDate, longitude);
    PrecessionMatrix(&precessionMatrix, true, 2451545.0, julianDate);
    HorizonMatrix(&horizonMatrix, 1, siderealTime, latitude);
    resetAlignment();
}

// An open WebSocket is closed while the listeners it reports its close to still exist.
CTelescope::~CTelescope() { closeTelescopeWebSocket(); }

// The time zone is a fraction of a day: two hours is 2/24, about 0.083. Precession depends on the
// date alone, so its matrix is not rebuilt here.
void CTelescope::setSite(double longitude_, double latitude_, double timeZoneDays)
{
    longitude = longitude_;
    latitude = latitude_;
    timeZone = timeZoneDays;
    siderealTime = LocalSiderealTime(julianDate, longitude);
    HorizonMatrix(&horizonMatrix, 1, siderealTime, latitude);
}

void CTelescope::setJulianDate(double jd)
{
    // An alt-az mount on an equatorial platform keeps the sky fixed on the platform.
    if (mountType == 3) return;
    // For mount type 3 none of these four change, the stored date included, so they still describe
    // one and the same instant.
    julianDate = jd;
    siderealTime = LocalSiderealTime(julianDate, longitude);
    PrecessionMatrix(&precessionMatrix, true, 2451545.0, julianDate);
    HorizonMatrix(&horizonMatrix, 1, siderealTime, latitude);
}

void CTelescope::dateToJ2000(double ra, double dec, double* outRa, double* outDec) const
{
    Rotate(precessionMatrix, true, ra, dec, outRa, outDec);
}

void CTelescope::j2000ToDate(double ra, double dec, double* outRa, double* outDec) const
{
    Rotate(precessionMatrix, false, ra, dec, outRa, outDec);
}

void CTelescope::horizonToJ2000(double azimuth, double altitude, double* outRa, double* outDec) const
{
    double ra, dec;
    horizonToDate(azimuth, altitude, &ra, &dec);
    dateToJ2000(ra, dec, outRa, outDec);
}

void CTelescope::j2000ToHorizon(double ra, double dec, double* outAzimuth, double* outAltitude) const
{
    double dateRa, dateDec;
    j2000ToDate(ra, dec, &dateRa, &dateDec);
    dateToHorizon(dateRa, dateDec, outAzimuth, outAltitude);
}

void CTelescope::horizonToDate(double azimuth, double altitude, double* outRa, double* outDec) const
{
    Rotate(horizonMatrix, true, azimuth, altitude, outRa, outDec);
}

void CTelescope::dateToHorizon(double ra, double dec, double* outAzimuth, double* outAltitude) const
{
    Rotate(horizonMatrix, false, ra, dec, outAzimuth, outAltitude);
}

// Above type 2 the axes are azimuth and altitude. Otherwise axis 2 is the declination of date and
// axis 1 is right ascension minus sidereal time, the opposite sign to an hour angle. With right
// ascension 0.1 and sidereal time 6.2 the difference is -6.1, which wraps to about 0.183.
void CTelescope::j2000ToMountAxes(double ra, double dec, double* outAxis1, double* outAxis2) const
{
    if (mountType > 2) {
        j2000ToHorizon(ra, dec, outAxis1, outAxis2);
        return;
    }
    double dateRa;
    j2000ToDate(ra, dec, &dateRa, outAxis2);
    *outAxis1 = NormalizeAnglePi(dateRa - siderealTime);
}

// Undoes j2000ToMountAxes, and must branch on the same mount types. With sidereal time 6.2 and
// axis 1 at 0.183 the sum 6.383 wraps back to right ascension 0.1.
void CTelescope::mountAxesToJ2000(double axis1, double axis2, double* outRa, double* outDec) const
{
    if (mountType > 2) {
        horizonToJ2000(axis1, axis2, outRa, outDec);
        return;
    }
    dateToJ2000(NormalizeAngle2Pi(siderealTime + axis1), axis2, outRa, outDec);
}

int CTelescope::open(const char* logPath, const void* handshake)
{
    // A second open changes nothing: the log path and the handshake are ignored while connected.
    if (connected) return ScopeSuccess;
    if (logPath && *logPath) {
        const int result = openCommLog(logPath);
        if (result != ScopeSuccess) return result;
    }
    const int result = FindScopeFamily(scopeId).routines.open(*this);
    if (result != ScopeSuccess) {
        // A driver may have connected the device before a later step failed: the telescope is
        // not open, and the next open must start again rather than report success.
        closeLink();
        closeCommLog();
        connected = false;
        return result;
    }
    connected = true;
    // The handshake is only tested for null: without one the earlier alignment no longer counts,
    // with one the flag stays as it was.
    if (!handshake) aligned = false;
    return ScopeSuccess;
}

int CTelescope::close()
{
    if (!connected) return ScopeSuccess;
    // The smart telescope's socket thread may be writing to the log: it stops before the log.
    closeTelescopeWebSocket();
    closeCommLog();
    FindScopeFamily(scopeId).routines.close(*this);
    connected = false;
    if (GetHalcyonHooks().clearCache) GetHalcyonHooks().clearCache();
    return ScopeSuccess;
}

// On failure neither the outputs nor the stored position is touched, so callers must check the
// result before using them.
int CTelescope::getRaDec(double* ra, double* dec)
{
    // A driver that has no position to report (a smart telescope not yet aligned) leaves the
    // last one.
    double readRa = lastRA, readDec = lastDec;
    const int result = FindScopeFamily(scopeId).routines.getRaDec(*this, &readRa, &readDec);
    if (result == ScopeSuccess) {
        // The two times are those of the last two successful reads, so their difference is the
        // interval between them.
        previousReadTime = lastReadTime;
        lastReadTime = GetTimeMs();
        lastRA = readRa;
        lastDec = readDec;
        *ra = readRa;
        *dec = readDec;
    }
    return result;
}

int CTelescope::gotoRaDec(double ra, double dec)
{
    const int result = FindScopeFamily(scopeId).routines.gotoRaDec(*this, ra, dec);
    if (result == ScopeSuccess) {
        targetRA = ra;
        targetDec = dec;
        // move() reads this flag to decide whether a GoTo must be stopped first.
        isSlewing = true;
    }
    return result;
}

int CTelescope::stop()
{
    const int result = FindScopeFamily(scopeId).routines.stop(*this);
    if (result == ScopeSuccess) {
        isSlewing = false;
        motionFlags = 0;
    }
    return result;
}

int CTelescope::syncRaDec(double ra, double dec)
{
    const int result = FindScopeFamily(scopeId).routines.syncRaDec(*this, ra, dec);
    if (result == ScopeSuccess) {
        // An infinite coordinate means that axis is not given: the driver still receives it, but
        // the stored value of that axis is kept.
        if (!std::isinf(ra)) syncRA = ra;
        if (!std::isinf(dec)) syncDec = dec;
    }
    return result;
}

int CTelescope::move(int directions, bool on)
{
    // Pressing a direction ends a running GoTo. stop() clears isSlewing when it succeeds, so the
    // next press does not stop again; if it fails, the flag stays and the next press retries.
    if (directions != 0 && on && isSlewing) stop();
    const auto routine = FindScopeFamily(scopeId).routines.move;
    int result = routine(*this, directions, on);
    // A failed command is sent once more, and the second result is the one that counts.
    if (result != ScopeSuccess) result = routine(*this, directions, on);
    // The flags gather the directions in motion: North and East give 1 | 4 = 5, and releasing
    // North leaves 4.
    if (result == ScopeSuccess) {
        if (on)
            motionFlags = static_cast<uint16_t>(motionFlags | directions);
        else
            motionFlags = static_cast<uint16_t>(motionFlags & ~directions);
    }
    return result;
}

int CTelescope::setSlewRate(int rate)
{
    const int result = FindScopeFamily(scopeId).routines.setSlewRate(*this, rate);
    if (result == ScopeSuccess) slewRate = static_cast<uint16_t>(rate);
    return result;
}

int CTelescope::setTracking(bool on)
{
    const int result = FindScopeFamily(scopeId).routines.setTracking(*this, on);
    if (result == ScopeSuccess) tracking = on;
    return result;
}

// Only passes the values to the driver. The conversions keep using the site and date given to
// setSite and setJulianDate.
int CTelescope::sendTimeAndLocation(bool daylightSaving, double jd, double timeZoneDays, double longitude_,
                                    double latitude_)
{
    return FindScopeFamily(scopeId).routines.sendTimeAndLocation(*this, daylightSaving, jd, timeZoneDays, longitude_,
                                                                 latitude_);
}

void CTelescope::getLastRaDec(double* ra, double* dec) const
{
    *ra = lastRA;
    *dec = lastDec;
}

void CTelescope::setGotoTarget(double ra, double dec)
{
    targetRA = ra;
    targetDec = dec;
}

void CTelescope::setGotoTargetAhead(double ra, double dec)
{
    targetAheadRA = ra;
    targetAheadDec = dec;
}

void CTelescope::resetAlignment()
{
    alignmentCount = 0;
    aligned = false;
    alignmentReferences.clear();
    pointingModel.fill(0);
    static const char kLine[] = "Alignment reset";
    logData(LogTime, kLine, static_cast<long>(strlen(kLine)), 0);
}

// Chooses which pair of tick counts the four accessors below use. Getters and setters share this
// test, so a value is read back only while scopeId and mountType select the same pair: ticks set
// for scope 80 with mount type 4 are not those returned once the type becomes 5.
bool CTelescope::usesGotoEncoderPair() const
{
    return scopeId == 80 && (mountType == 1 || mountType == 2 || mountType > 4);
}

int32_t CTelescope::raEncoderTicksPerRev() const { return usesGotoEncoderPair() ? raEncoderTicksGoto : raEncoderTicks; }
int32_t CTelescope::decEncoderTicksPerRev() const
{
    return usesGotoEncoderPair() ? decEncoderTicksGoto : decEncoderTicks;
}
void CTelescope::setRaEncoderTicksPerRev(int32_t ticks)
{
    (usesGotoEncoderPair() ? raEncoderTicksGoto : raEncoderTicks) = ticks;
}
void CTelescope::setDecEncoderTicksPerRev(int32_t ticks)
{
    (usesGotoEncoderPair() ? decEncoderTicksGoto : decEncoderTicks) = ticks;
}

namespace {

bool Decide(ScopeAbility ability, const CTelescope& t, uint32_t mask)
{
    switch (ability) {
    case ScopeAbility::Yes: return true;
    case ScopeAbility::No: return false;
    case ScopeAbility::ByFirmware:
        // The comparison is by text, not by number: "62.P" and "62.Q" pass, while "62.N" falls
        // through to the capability bits.
        if (strncmp(t.firmwareVersion, "62.P", sizeof t.firmwareVersion) >= 0) return true;
        return t.hasCapability(mask) != 0;
    case ScopeAbility::ByCapability: return t.hasCapability(mask) != 0;
    }
    return false;
}

// Types 0, 3 and 4 get no GoTo and no axis motion, whatever their family's table says. canSync
// leaves this test out, so such a mount may still be synced.
bool IsPushTo(uint16_t mountType) { return mountType == 0 || mountType == 3 || mountType == 4; }

}  // namespace

bool CTelescope::canGoto() const
{
    if (IsPushTo(mountType)) return false;
    return Decide(FindScopeFamily(scopeId).gotoAbility, *this, CanSlewEquatorial | CanSlewHorizon);
}

bool CTelescope::canSync() const
{
    return Decide(FindScopeFamily(scopeId).syncAbility, *this, CanSyncEquatorial | CanSyncHorizon);
}

bool CTelescope::canMoveAxes() const
{
    if (IsPushTo(mountType)) return false;
    return Decide(FindScopeFamily(scopeId).moveAbility, *this, CanMoveAxes);
}

bool CTelescope::canSetTimeAndLocation() const
{
    return Decide(FindScopeFamily(scopeId).timeAndLocationAbility, *this, CanSetTimeAndLocation);
}

bool CTelescope::canSetAxisRate() const
{
    // Only these two identifiers are asked for the capability; any other answers yes.
    if (scopeId == 1000 || scopeId == 1001) return hasCapability(CanSetAxisRates) != 0;
    return true;
}

bool CTelescope::hasFocuser() const
{
    if (scopeId == 92) return true;
    if (scopeId != 91) return false;
    // The Wi-Fi AUX mount reports a focus motor found on its bus when it was opened.
    sTelescopeConfigTg config;
    // The query takes a non-const telescope, hence the cast in this const method.
    AuxGetTelescopeConfig(const_cast<CTelescope*>(this), &config);
    return config.telHasFocusMotorB != 0;
}
