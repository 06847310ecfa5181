// The Wi-Fi AUX mount (protocol 91): the motor controllers know only axis positions, so this
// driver keeps the alignment (the two-star model of pointing/AlignModel.h), converts between sky
// and axis angles, performs GoTo as a fast approach followed by a slow final move, tracks by
// sending axis rates computed from the model, and keeps the alignment in a file so that a
// hibernated mount wakes without a new alignment.
//
// One session per process, reset by each open; every call comes from the thread that drives the
// telescope and calls must not overlap. Positions are J2000 radians; results are telescope
// result codes (TelescopeResults.h).
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "AuxMountConfig.h"

class CTelescope;

// The hand-control settings as the settings screen exchanges them.
struct sUserSettingsTg {
    int telescopeModel = 0;
    unsigned reverseApproachDirectionAzm = 0;
    unsigned reverseApproachDirectionAlt = 0;
    int backlashAzm = 0;
    int backlashAlt = 0;
    float fastSlewRate = 0;
    unsigned fastSlewRateEnabled = 0;
    float fastSlewRateMax = 0;
    int guideRateRa = 0;
    int guideRateDec = 0;
    int raLimitMin = 0;
    int raLimitMax = 0;
    unsigned raLimitsEnabled = 0;
    int dravTrayLighting = 0;
    int dravChargePortMode = 0;
    float dravMaxCurrent = 0;
    int mountlighting = 0;
};

// GoTo phases. The precise GoTo (autoguider present and chosen) inserts a first leg to a
// mid-point and a plate solve before the final move.
enum AuxGotoPhase : int {
    kGotoIdle = 0,
    kGotoApproachDone = 1,
    kGotoPreciseFirstLeg = 3,
    kGotoFastWithPreciseGoto = 4,
    kGotoFinalMove = 5,
};

struct AuxTargetRecord {
    double ra = 0, dec = 0;  // J2000
    double altitudeAxis = 0, azimuthAxis = 0;
    double siderealTime = 0, julianDate = 0;
};

// What the options call sets (the hand-control settings screen and the control panel).
struct AuxMountOptions {
    bool trackingOn = true;
    int rateKind = 0;  // 0 sidereal, 1 solar, 2 lunar
    int alignmentType = 0;
    bool cordWrap = false;
    double slewLimitMin = 10, slewLimitMax = 70;  // degrees of altitude
    bool trackRaOnly = false;
    int preciseGotoAndWedge = 0;  // precise GoTo option x 256 + wedge option
};

struct AuxMountSession {
    int model = 0;
    int firmwareMajor = 0, firmwareMinor = 0, firmwareBuild = 0;
    sUserSettingsTg settings;
    // One flag per group of user settings: the group's last read succeeded.
    bool readApproach = false, readBacklash = false, readRate9 = false, readGuideRates = false, readRaLimits = false,
         readDrav = false, readLights = false;
    int gotoPhase = kGotoIdle;
    AuxTargetRecord target, midPoint;
    bool skyTarget = false;
    bool azimuthMoving = false, altitudeMoving = false, levelling = false, softwareTracking = false;
    bool trackingWanted = false;
    int rateKind = 0;
    bool trackRaOnly = false;
    bool trackingBeforeMotion = false;
    double slewLimitMin = 10, slewLimitMax = 70;  // degrees
    int alignmentType = 0;
    bool aligned = false, cordWrap = false, hibernate = false, hibernatedAtLoad = false, wakeUpPending = false;
    double hibernateAzimuth = 0, hibernateAltitude = 0;  // axis angles stored in the file
    double pierSide = 1;
    double nextRateRefreshMs = 0, nextBatteryPollMs = 0;
    double batteryVolts = 0;
    int batteryLevel = 0, chargerState = 0;
};

AuxMountSession& AuxSession();

// The device clock as a local Julian date in whole seconds. Tests replace it; an empty function
// restores the system clock.
void AuxSetLocalClock(std::function<double()> localJulianDate);
// The Julian date (UT) and local sidereal time of now, from the device clock and the model's
// UTC offset and longitude.
void AuxTimeBase(double& julianDate, double& siderealTime);

// Routines of the telescope's dispatch for protocol 91.
int AuxOpen(CTelescope& t);
int AuxGetRaDec(CTelescope& t, double* ra, double* dec);
int PreciseGoto(CTelescope& t, double ra, double dec);
int AuxSyncRaDec(CTelescope& t, double ra, double dec);
int AuxMove(CTelescope& t, int directions, bool on);
int AuxStop(CTelescope& t);
int AuxSetTracking(CTelescope& t, bool on);
int AuxUpdateTrackingRates(CTelescope& t);

// Routines of the control panel and the hand-control settings screen.
int AuxStartLevelling(CTelescope& t);
int AuxGotoAltAz(CTelescope& t, float azimuthAxis, float altitudeAxis);
int AuxGetAltAz(CTelescope& t, float& azimuthAxis, float& altitudeAxis);
void AuxGetBatteryStatus(double& volts, int& level, int& charger);
int AuxSaveAlignmentFile(CTelescope& t, const char* path);
int AuxLoadAlignmentFile(CTelescope& t, const char* path);
void AuxResetAlignment(CTelescope& t);
bool AuxIsAligned();
void AuxCancelWakeUp();
bool AuxWakeUpPending();
void AuxSetHibernate(CTelescope& t, bool hibernate);
int AuxApplyMountOptions(CTelescope& t, const AuxMountOptions& options);
int AuxReadUserSettings(sUserSettingsTg& settings);
int AuxWriteUserSettings(CTelescope& t, const sUserSettingsTg& settings);
int AuxGotoEqAlignStartPosition(CTelescope& t);
// The start axes of an equatorially aligned mount: German 90 and 90 degrees with cord wrap at 270
// on both axes, a fork on a wedge azimuth 180 and altitude 0 with cord wrap at 0 on the azimuth
// axis only; true when every command was taken.
bool AuxSetEquatorialStartAxes(CTelescope& t);
int AuxSetCordWrap(CTelescope& t, uint8_t axis, bool enable, double degrees);
const std::string& AlignModelData();

// Building blocks the camera alignment engine shares: the axis angles read (up to 5 rounds), the
// sky position of axis angles now, stopping both axes, the model initialised with the site, and
// the aligned flags of telescope and session.
bool AuxReadAxes(CTelescope& t, double& azimuthAxis, double& altitudeAxis);
void AuxAxesToSky(double azimuthAxis, double altitudeAxis, double& ra, double& dec);
bool AuxStopAxes(CTelescope& t);
void AuxInitModelWithSite(const CTelescope& t);
void AuxSetAligned(CTelescope& t, bool aligned);

// J2000 positions and magnitudes of Mercury to Saturn for the three-star identification.
void AuxFillPlanetRows(double julianDate);
// The alignment report printed after a load: errors and every reference.
std::string AuxAlignmentReport();
// The approach offset of a mount model (radians): how far the fast leg stops short.
double AuxApproachOffset(int model);
