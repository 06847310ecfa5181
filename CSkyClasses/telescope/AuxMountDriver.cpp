/*
 * Drives a two-axis mount over its AUX bus: it opens the connection, converts between motor
 * counts, axis angles and sky positions, and runs GoTos, hand moves, tracking, alignment and
 * settings. AuxOpen comes first, because it resets the shared session, fills the feature flags
 * from the model number and initialises the alignment model that the conversions rely on. After
 * that, AuxGetRaDec is the poll that keeps things going: besides reading the position it moves a
 * GoTo on to its next leg, ends levelling and refreshes the tracking rates. The commands therefore
 * only start a motion and return. Their state lives in AuxSession, with the flags in
 * AuxMountConfig and the references in the alignment model.
 */
#include "AuxMountDriver.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <numbers>

#include "AlignModel.h"
#include "AuxFocuser.h"
#include "Calendars.h"
#include "CTelescope.h"
#include "LowPrecision.h"
#include "LumisightEngine.h"
#include "Photometry.h"
#include "Reductions.h"
#include "SkyConstants.h"
#include "SkyMath.h"
#include "SocketUtilities.h"
#include "TelescopeResults.h"
#include "WiFiModule.h"
#include "WiFly.h"

namespace {

constexpr double kHalfTurn = kPiFull;
constexpr double kFullTurn = 2 * kHalfTurn;
constexpr double kDeg = kHalfTurn / 180;
// Loading refuses a file with another number, so a change to the layout of AlignmentFile needs a
// new value here.
constexpr uint64_t kAlignmentFileFormat = 102;
// Farthest a sync may lie from where the model points once it holds three references, and the
// worst three-star solve accepted (20 arcminutes).
constexpr double kSyncTolerance = kDeg;
constexpr double kThreeStarTolerance = 20.0 * kArcminToRad;
// Sidereal-time advance of one second for the sidereal, solar and lunar rates.
constexpr double kRateStep[3] = {7.25234895243e-05, 7.232203538657133e-05, 6.709863608210116e-05};
// The axis rates that follow a star change as it crosses the sky, so software tracking works them
// out again after this many milliseconds.
constexpr double kRateRefreshMs = 15000;
constexpr double kBatteryPollMs = 5000;

// Features of each mount model (1 = has it) and how far the fast leg stops short (degrees).
struct ModelRow {
    // The rows of kModels are filled by position, so the order of these fields must match the
    // columns there.
    uint8_t gem, guideRates, raLimits, wedge, rate9, switches, pec, lights;
    double approachDegrees;
};
// Indexed by the model number that the mount reports. Row 22, for example, has a wedge and the
// custom rate 9 and stops 0.5 degrees short. The last four rows are all zero: such a mount opens
// with none of these features, and its fast leg goes straight to the target.
constexpr ModelRow kModels[30] = {
    {1, 0, 1, 0, 0, 0, 0, 0, 2.5}, {0, 0, 0, 1, 0, 0, 1, 0, 2.5}, {0, 0, 0, 1, 0, 0, 1, 0, 2.5},
    {0, 0, 0, 1, 0, 0, 0, 0, 2.5}, {0, 0, 0, 1, 0, 0, 0, 0, 2.5}, {1, 1, 0, 0, 0, 1, 1, 0, 2.5},
    {1, 1, 1, 0, 1, 0, 1, 0, 2.5}, {0, 0, 0, 0, 0, 0, 0, 0, 2.5}, {1, 1, 1, 0, 0, 1, 1, 0, 2.5},
    {0, 0, 0, 1, 1, 0, 1, 0, 2.5}, {0, 0, 0, 0, 0, 0, 0, 0, 2.5}, {0, 0, 0, 1, 1, 0, 0, 0, 2.5},
    {0, 1, 0, 1, 0, 0, 0, 0, 2.5}, {1, 1, 1, 0, 1, 1, 1, 0, 2.5}, {1, 1, 1, 0, 1, 0, 1, 0, 2.5},
    {0, 0, 0, 0, 1, 0, 0, 0, 2.5}, {0, 0, 0, 0, 1, 0, 0, 0, 0.5}, {0, 1, 0, 1, 1, 0, 1, 0, 0.5},
    {0, 0, 0, 0, 1, 0, 0, 0, 2.5}, {0, 0, 0, 0, 1, 0, 0, 0, 2.5}, {1, 1, 1, 0, 1, 0, 1, 0, 0.5},
    {0, 0, 0, 0, 1, 0, 0, 0, 0.5}, {0, 0, 0, 1, 1, 0, 0, 0, 0.5}, {1, 1, 1, 0, 1, 1, 1, 0, 0.5},
    {1, 1, 1, 0, 1, 1, 1, 0, 0.5}, {0, 0, 0, 0, 1, 0, 0, 1, 0.5}, {0, 0, 0, 0, 0, 0, 0, 0, 0},
    {0, 0, 0, 0, 0, 0, 0, 0, 0},   {0, 0, 0, 0, 0, 0, 0, 0, 0},   {0, 0, 0, 0, 0, 0, 0, 0, 0},
};
constexpr int kDravModel = 22;

// The alignment file: format number, model state, references, flags and the hibernation angles.
#pragma pack(push, 1)
struct AlignmentFile {
    // The struct is written and read as one raw block, so the layouts of AlignModelState and
    // AlignModelReference are part of the file format as well.
    uint64_t format;
    AlignModelState state;
    AlignModelReference references[kAlignModelMaxReferences];
    uint8_t aligned;
    uint8_t hibernate;
    double azimuthAxis;
    double altitudeAxis;
};
#pragma pack(pop)
// Stops the build when one of the embedded model structs changes size, since files saved earlier
// could then no longer be read.
static_assert(sizeof(AlignmentFile) == 1010);

// While the function held here is empty, AuxTimeBase uses the computer's clock. It lies outside
// the session, so a clock that has been set survives AuxOpen.
std::function<double()>& LocalClock()
{
    static std::function<double()> clock;
    return clock;
}

// Brings an angle into the range above -180 up to and including +180 degrees, so that a difference
// of two angles gives the short way round: 350 degrees becomes -10, and -180 becomes +180. Both
// tests are needed because fmod keeps the sign of its argument.
double WrapPi(double x)
{
    x = std::fmod(x, kFullTurn);
    if (x > kHalfTurn) x -= kFullTurn;
    if (x <= -kHalfTurn) x += kFullTurn;
    return x;
}

double Wrap2Pi(double x)
{
    x = std::fmod(x, kFullTurn);
    return x < 0 ? x + kFullTurn : x;
}

// Repeats rounds of the commands that have not yet succeeded; true when all did.
bool Rounds(int rounds, std::initializer_list<std::function<bool()>> commands)
{
    bool done[8] = {};
    for (int round = 0; round < rounds; round++) {
        bool all = true;
        size_t i = 0;
        for (const auto& command : commands) {
            if (!done[i]) done[i] = command();
            all = all && done[i++];
        }
        if (all) return true;
    }
    return false;
}

bool Tries(int tries, const std::function<bool()>& command)
{
    for (int i = 0; i < tries; i++)
        if (command()) return true;
    return false;
}

// Both motors must answer, within five rounds, before anything is stored; on failure the outputs
// and the raw readings keep their old values.
bool ReadAxes(CTelescope& t, double& azimuth, double& altitude)
{
    WiFly fly(t);
    uint32_t azm = 0, alt = 0;
    const bool ok = Rounds(
        5, {[&] { return fly.getPosition(AuxAzmMotor, azm); }, [&] { return fly.getPosition(AuxAltMotor, alt); }});
    if (!ok) return false;
    // Axis 2 is azimuth and axis 1 altitude, the same numbering as in the alignment references.
    t.rawAxis2Reading = static_cast<int32_t>(azm);
    t.rawAxis1Reading = static_cast<int32_t>(alt);
    azimuth = AuxCountsToAngle(azm);
    altitude = AuxCountsToAngle(alt);
    return true;
}

// A move at rate 0 is the stop. The altitude motor is addressed only after the azimuth motor has
// accepted its command.
bool StopAxes(CTelescope& t)
{
    WiFly fly(t);
    return fly.move(AuxAzmMotor, true, 0) && fly.move(AuxAltMotor, true, 0);
}

void AxesToSky(double azimuth, double altitude, double& ra, double& dec)
{
    double jd, lst;
    AuxTimeBase(jd, lst);
    AlignModelMountAnglesToSky(ra, dec, lst, jd, altitude, azimuth);
}

// Takes the time as arguments so that several conversions can share one instant. The model's
// functions expect altitude before azimuth, the reverse of the order used in this driver. The pier
// side is the one stored by the last AuxGetRaDec.
void SkyToAxesAt(double ra, double dec, double siderealTime, double jd, double& azimuth, double& altitude)
{
    AlignModelSkyToMountAngles(AuxSession().pierSide, altitude, azimuth, siderealTime, jd, ra, dec);
}

void SkyToAxes(double ra, double dec, double& azimuth, double& altitude)
{
    double jd, lst;
    AuxTimeBase(jd, lst);
    SkyToAxesAt(ra, dec, lst, jd, azimuth, altitude);
}

// Keeps the time base next to the angles, so that PreciseGoto can work out its extra points for
// the very same instant.
AuxTargetRecord TargetFor(double ra, double dec)
{
    AuxTargetRecord r;
    r.ra = ra;
    r.dec = dec;
    AuxTimeBase(r.julianDate, r.siderealTime);
    SkyToAxesAt(ra, dec, r.siderealTime, r.julianDate, r.azimuthAxis, r.altitudeAxis);
    return r;
}

bool GotoAxes(CTelescope& t, bool fast, double azimuth, double altitude)
{
    WiFly fly(t);
    const uint32_t a = AuxAngleToCounts(azimuth), b = AuxAngleToCounts(altitude);
    return fast ? fly.gotoFast(AuxAzmMotor, a) && fly.gotoFast(AuxAltMotor, b)
                : fly.gotoSlow(AuxAzmMotor, a) && fly.gotoSlow(AuxAltMotor, b);
}

// Passes on the GEM and equatorial flags, so those must be set before this is called.
void InitModelWithSite(const CTelescope& t)
{
    const sTelescopeConfigTg& c = AuxMountConfig();
    AlignModelInit(c.telIsGemB != 0, c.telIsEqAlignB != 0, 0, t.longitude, t.latitude, t.timeZone);
}

// The flag exists twice, in the session for this driver and in the telescope for its other users;
// setting it here keeps the two equal.
void SetAligned(CTelescope& t, bool aligned)
{
    AuxSession().aligned = aligned;
    t.aligned = aligned;
}

// Autoguider at device 185: present when it answers, is recent enough, is idle, and takes the
// time and the site.
bool ProbeAutoguider(CTelescope& t)
{
    WiFly fly(t);
    int major = 0, minor = 0, build = 0;
    if (!fly.getVersion(AuxGuider, major, minor, build)) return false;
    // Version 35.11 is the oldest accepted: 35.10 is refused, while 36.0 passes whatever its minor
    // number.
    if (major < 35 || (major == 35 && minor < 11)) return false;
    uint32_t state = 0;
    if (!Tries(5, [&] { return fly.guiderGetState(state); }) || state != 0) return false;
    int mode = 0;
    if (!fly.guiderGetMode(mode)) return false;
    // Remembered so that PreciseGoto knows whether it has to switch the guider's tracking off
    // before it slews.
    Lumisight().guiderTracking = mode == 2;
    if (!Tries(5, [&] { return fly.guiderSetTime(GetTimeMs()); })) return false;
    return Tries(5, [&] {
        // The site is held in radians, while the guider is given degrees.
        return fly.guiderSetLocation(static_cast<float>(t.latitude / kDeg), static_cast<float>(t.longitude / kDeg));
    });
}

// Needs a model number already checked against the table. The outcome of each group goes into a
// read flag of the session instead of being returned, so a setting that can't be read does not
// make the open fail.
void ReadUserSettings(CTelescope& t, AuxMountSession& s)
{
    WiFly fly(t);
    sUserSettingsTg& u = s.settings;
    const sTelescopeConfigTg& c = AuxMountConfig();
    const ModelRow& row = kModels[s.model];
    bool reverseAzm = false, reverseAlt = false;
    s.readApproach = Rounds(5, {[&] { return fly.getApproach(AuxAzmMotor, reverseAzm); },
                                [&] { return fly.getApproach(AuxAltMotor, reverseAlt); }});
    u.reverseApproachDirectionAzm = reverseAzm;
    u.reverseApproachDirectionAlt = reverseAlt;
    s.readBacklash = Rounds(5, {[&] { return fly.getBacklash(AuxAzmMotor, true, u.backlashAzm); },
                                [&] { return fly.getBacklash(AuxAltMotor, true, u.backlashAlt); }});
    if (c.telHasCustomRate9B) {
        int value = 0, maximum = 0;
        bool enabled = false;
        s.readRate9 = Rounds(5, {[&] { return fly.getCustomRate9(value, maximum); },
                                 [&] { return fly.getCustomRate9Enabled(enabled); }});
        // Kept in the motor's own unit, a thousand times the value shown to the user: 4000 here
        // leaves AuxReadUserSettings as 4.0.
        u.fastSlewRate = static_cast<float>(value);
        u.fastSlewRateMax = static_cast<float>(maximum);
        u.fastSlewRateEnabled = enabled;
    }
    if (row.guideRates)
        s.readGuideRates = Rounds(5, {[&] { return fly.getGuideRate(AuxAzmMotor, u.guideRateRa); },
                                      [&] { return fly.getGuideRate(AuxAltMotor, u.guideRateDec); }});
    if (c.telHasRaLimitsB) {
        bool enabled = false;
        s.readRaLimits = Rounds(
            5, {[&] { return fly.getRaLimitsEnabled(enabled); }, [&] { return fly.getRaLimit(true, u.raLimitMax); },
                [&] { return fly.getRaLimit(false, u.raLimitMin); }});
        u.raLimitsEnabled = enabled;
    }
    if (s.model == kDravModel) {
        bool port = false;
        double amperes = 0;
        s.readDrav =
            Rounds(5, {[&] { return fly.getLightLevel(2, u.mountlighting); },
                       [&] { return fly.getLightLevel(0, u.dravTrayLighting); },
                       [&] { return fly.getChargePortMode(port); }, [&] { return fly.getMaxCurrent(amperes); }});
        u.dravChargePortMode = port;
        u.dravMaxCurrent = static_cast<float>(amperes);
    }
    if (c.telHasLightControlsB) s.readLights = Rounds(5, {[&] { return fly.getLightLevel(2, u.mountlighting); }});
}

// One step of a finished slew: the next leg of the GoTo, or the end of the slew.
int AdvanceGoto(CTelescope& t, AuxMountSession& s)
{
    // Reached when both motors report that their move is done; the phase says what comes next. A
    // plain GoTo passes through kGotoApproachDone and kGotoFinalMove. A precise one passes through
    // kGotoPreciseFirstLeg, kGotoFastWithPreciseGoto and kGotoFinalMove. The phase changes only
    // after the motors have accepted the new leg, so after a bad reply a later poll sends the same
    // leg again.
    switch (s.gotoPhase) {
    case kGotoApproachDone: {
        double azimuth = s.target.azimuthAxis, altitude = s.target.altitudeAxis;
        // The sky has moved on during the fast leg, so a sky target is converted afresh for the
        // present time. A target given as axis angles stays where it is.
        if (s.skyTarget) SkyToAxes(s.target.ra, s.target.dec, azimuth, altitude);
        if (!GotoAxes(t, false, azimuth, altitude)) return ScopeBadReply;
        s.gotoPhase = kGotoFinalMove;
        return ScopeSuccess;
    }
    case kGotoPreciseFirstLeg:
        if (!GotoAxes(t, false, s.midPoint.azimuthAxis, s.midPoint.altitudeAxis)) return ScopeBadReply;
        s.gotoPhase = kGotoFastWithPreciseGoto;
        return ScopeSuccess;
    case kGotoFastWithPreciseGoto: {
        // Read before the step below, so that the message about triggering reports the state found
        // on entry.
        const bool starting = Lumisight().cameraState == 0;
        double solvedRa = 0, solvedDec = 0;
        const int solve = LumisightPreciseGotoStep(t, solvedRa, solvedDec);
        // Without a solved image the GoTo falls back to the plain final leg: the next poll finds
        // kGotoApproachDone and drives to the target by the alignment model alone.
        if (solve == 9) {
            s.gotoPhase = kGotoApproachDone;
            std::printf("kGotoFastWithPreciseGoto: idle - FAILED solve image\r");
            return ScopeSuccess;
        }
        // Any result other than 8 or 9 means that the solve is still under way. The phase stays as
        // it is, so each following poll takes another step.
        if (solve != 8) {
            if (starting) std::printf("kGotoFastWithPreciseGoto: idle - triggering solve\r");
            return ScopeSuccess;
        }
        std::printf("kGotoFastWithPreciseGoto: idle - solved image\r");
        double targetAzm, targetAlt, solvedAzm, solvedAlt, azimuth, altitude;
        SkyToAxes(s.target.ra, s.target.dec, targetAzm, targetAlt);
        SkyToAxes(solvedRa, solvedDec, solvedAzm, solvedAlt);
        if (!ReadAxes(t, azimuth, altitude)) return ScopeBadReply;
        // Moves by the difference between the target and the solved position, added to the present
        // reading, which cancels the local error of the model. With a target at 100.0 degrees, a
        // solve at 99.8 and a reading of 99.9, the axis is sent to 100.1.
        if (!GotoAxes(t, false, targetAzm - solvedAzm + azimuth, targetAlt - solvedAlt + altitude))
            return ScopeBadReply;
        s.gotoPhase = kGotoFinalMove;
        return ScopeSuccess;
    }
    // The slew is over: the fall-through clears the slewing flag and, if tracking was on before
    // the motion, sends rates that suit the new position.
    case kGotoFinalMove: s.gotoPhase = kGotoIdle; [[fallthrough]];
    default:
        t.isSlewing = false;
        if (s.trackingBeforeMotion) {
            s.softwareTracking = s.aligned;
            return AuxUpdateTrackingRates(t);
        }
        return ScopeSuccess;
    }
}

// A GoTo whose fast leg the motors refused does not go on to its final leg at the next poll.
int StartSlew(CTelescope& t, AuxMountSession& s, bool started)
{
    // The old value is kept by the OR because a second GoTo may start during the first. Software
    // tracking is already off by then, and a plain assignment would forget that it has to resume.
    s.trackingBeforeMotion = s.trackingBeforeMotion || s.softwareTracking;
    s.softwareTracking = false;
    if (!started) {
        s.gotoPhase = kGotoIdle;
        return ScopeBadReply;
    }
    t.isSlewing = true;
    return ScopeSuccess;
}

void FormatHours(char* out, size_t size, double radians)
{
    // Counts tenths of a second of time and drops the last digit afterwards: 12.94 s shows as 12
    // and 12.96 s as 13.
    double tenths = std::round(Wrap2Pi(radians) * 12 / kHalfTurn * 36000.0);
    // Rounding can reach a full day: 23h 59m 59.96s becomes 864000 tenths, which must print as 00h
    // 00m 00s and not as 24h.
    if (tenths >= 24 * 36000.0) tenths -= 24 * 36000.0;
    const long total = static_cast<long>(tenths) / 10;
    std::snprintf(out, size, "%02ldh %02ldm %02lds", total / 3600, total / 60 % 60, total % 60);
}

// Gives the size of the angle without its sign. The caller prints the sign, because the degrees
// field of -0.5 degrees is 00 and could not carry it.
void FormatDegrees(char* out, size_t size, double radians)
{
    const long total = std::lround(std::fabs(radians) / kDeg * 3600.0);
    std::snprintf(out, size, "%02ldd %02ldm %02lds", total / 3600, total / 60 % 60, total % 60);
}

}  // namespace

bool AuxReadAxes(CTelescope& t, double& azimuthAxis, double& altitudeAxis)
{
    return ReadAxes(t, azimuthAxis, altitudeAxis);
}
void AuxAxesToSky(double azimuthAxis, double altitudeAxis, double& ra, double& dec)
{
    AxesToSky(azimuthAxis, altitudeAxis, ra, dec);
}
bool AuxStopAxes(CTelescope& t) { return StopAxes(t); }
void AuxInitModelWithSite(const CTelescope& t) { InitModelWithSite(t); }
void AuxSetAligned(CTelescope& t, bool aligned) { SetAligned(t, aligned); }

// One session for the whole process. AuxOpen overwrites it in place, so references to it stay
// valid but see the new mount's values.
AuxMountSession& AuxSession()
{
    static AuxMountSession session;
    return session;
}

void AuxSetLocalClock(std::function<double()> localJulianDate) { LocalClock() = std::move(localJulianDate); }

// Offset and longitude come from the alignment model and not from the telescope, so the model must
// have been initialised with the site, or loaded from a file, before the result means anything.
void AuxTimeBase(double& julianDate, double& siderealTime)
{
    const AlignModelState& m = AlignModelCurrentState();
    const double local = LocalClock() ? LocalClock()() : CurrentLocalJulianDate();
    // The clock gives local time and the offset is in days, positive when local time is ahead: two
    // hours ahead is 2/24, which is taken off to get UTC.
    julianDate = local - m.utcOffset;
    siderealTime = LocalSiderealTime(julianDate, m.longitude);
}

// Returns radians, and 0 for a model number outside the table, so that it can be called without a
// check.
double AuxApproachOffset(int model) { return model >= 0 && model < 30 ? kModels[model].approachDegrees * kDeg : 0; }

int AuxOpen(CTelescope& t)
{
    AuxMountSession& s = AuxSession();
    // Starts from default values, so that no setting, GoTo phase or limit of a mount opened
    // earlier carries over.
    s = AuxMountSession{};
    sTelescopeConfigTg& c = AuxMountConfig();
    c = sTelescopeConfigTg{};
    CachedWiFiModuleType(&t);
    int result = ScopeNoConnection;
    // Tries up to five times and stops at the first success; after five failures the caller gets
    // the code of the last one.
    for (int i = 0; i < 5 && (result = t.ensureOpen()) != ScopeSuccess; i++) {}
    if (result != ScopeSuccess) return result;
    SleepMs(500);

    c.telCanDoLumisightAutoGuiderB = ProbeAutoguider(t);
    WiFly fly(t);
    // The motors must answer and name their model, and any motion left from before is stopped;
    // otherwise the open fails. The autoguider and the camera are optional and only set flags.
    if (!fly.getVersion(AuxAzmMotor, s.firmwareMajor, s.firmwareMinor, s.firmwareBuild) || !fly.getModel(s.model) ||
        !StopAxes(t))
        return ScopeBadReply;
    int major, minor, build;
    if (fly.getVersion(AuxCamera, major, minor, build)) {
        c.telCanDoLumisightB = 1;
        fly.cameraGetCenter(Lumisight().centreX, Lumisight().centreY);
    }
    // Must come before the table is indexed, here and in ReadUserSettings.
    if (s.model < 0 || s.model > 29) return ScopeUnknownMountModel;
    const ModelRow& row = kModels[s.model];
    c.telIsGemB = row.gem;
    c.telIsDravB = s.model == kDravModel;
    c.telHasLightControlsB = row.lights;
    c.telHasSwitchesB = row.switches;
    c.telHasPecB = row.pec;
    c.telHasRaLimitsB = row.raLimits;
    c.telCanDoWedgeB = row.wedge;
    c.telHasCustomRate9B = row.rate9;
    // A GEM is always aligned as equatorial. For other mounts AuxApplyMountOptions sets this flag
    // from the wedge option.
    c.telIsEqAlignB = row.gem;
    c.telHasFocusMotorB = AuxFocuserProbe(t);
    // The session starts unaligned: references and star samples of an earlier session would
    // otherwise join the first sync of this one.
    InitModelWithSite(t);
    s.settings.telescopeModel = s.model;
    ReadUserSettings(t, s);
    AuxFillPlanetRows(t.julianDate);
    return ScopeSuccess;
}

// Has to be called regularly while the mount is in use, since the later legs of a GoTo are sent
// only from here. The position is stored before the other work, so it is filled in even when a
// later step returns an error.
int AuxGetRaDec(CTelescope& t, double* ra, double* dec)
{
    AuxMountSession& s = AuxSession();
    double azimuth, altitude;
    if (!ReadAxes(t, azimuth, altitude)) return ScopeBadReply;
    AxesToSky(azimuth, altitude, *ra, *dec);
    // On a GEM an altitude axis from 90 up to, but not including, 270 degrees means the other pier
    // side: 120 gives -1 and 80 gives 1. This is set before the GoTo step below, whose sky
    // conversions use it.
    s.pierSide = AuxMountConfig().telIsGemB && altitude >= kHalfTurn / 2 && altitude < 3 * kHalfTurn / 2 ? -1 : 1;

    LumisightTick(t);
    WiFly fly(t);
    // Tested before slewing, because levelling sets the slewing flag too and its end must not be
    // taken for the end of a GoTo leg.
    if (s.levelling) {
        bool azmDone = false, altDone = false;
        if (fly.levelDone(AuxAzmMotor, azmDone) && fly.levelDone(AuxAltMotor, altDone) && azmDone && altDone)
            s.levelling = t.isSlewing = false;
    } else if (t.isSlewing) {
        bool azmDone = false, altDone = false;
        // A motor that doesn't answer counts as still moving, and the next poll asks again.
        if (fly.slewDone(AuxAzmMotor, azmDone) && fly.slewDone(AuxAltMotor, altDone) && azmDone && altDone) {
            const int result = AdvanceGoto(t, s);
            if (result != ScopeSuccess) return result;
        }
    } else if (!s.azimuthMoving && !s.altitudeMoving && s.aligned && s.softwareTracking &&
               GetTimeMs() >= s.nextRateRefreshMs) {
        const int result = AuxUpdateTrackingRates(t);
        if (result != ScopeSuccess) return result;
    }
    if (s.model == kDravModel && GetTimeMs() >= s.nextBatteryPollMs) {
        // Set before the query, so that a failed one is not repeated at every poll but only after
        // the interval.
        s.nextBatteryPollMs = GetTimeMs() + kBatteryPollMs;
        if (!fly.getBatteryStatus(s.chargerState, s.batteryLevel, s.batteryVolts)) return ScopeBadReply;
    }
    return ScopeSuccess;
}

// Used for plain GoTos as well; the precise course needs both a working autoguider and the user's
// option. The call only starts the first leg, and AdvanceGoto does the rest from the polls.
int PreciseGoto(CTelescope& t, double ra, double dec)
{
    AuxMountSession& s = AuxSession();
    double azimuth, altitude;
    t.j2000ToHorizon(ra, dec, &azimuth, &altitude);
    // Compared in degrees rounded to 1e-9 so that a limit typed as 70.0 admits a target at 70.0.
    const double degrees = std::round(altitude / kDeg * 1e9) / 1e9;
    // Both limits are allowed themselves. A refused target returns before anything has changed, so
    // a motion under way goes on.
    if (degrees < s.slewLimitMin || degrees > s.slewLimitMax) return ScopeOutOfReach;

    s.target = TargetFor(ra, dec);
    s.skyTarget = true;
    const sTelescopeConfigTg& c = AuxMountConfig();
    WiFly fly(t);
    bool ok;
    if (c.telCanDoLumisightAutoGuiderB && c.telUsePreciseGotoB) {
        if (Lumisight().guiderTracking) {
            fly.guiderSetTracking(0, false, c.telIsEqAlignB != 0);
            Lumisight().guiderTracking = false;
        }
        // The first leg stops short on the side the sky comes from, so that the final move
        // follows the tracking direction.
        double lowerAzm, lowerAlt;
        // Finds the axis angles of a point 0.02 radian, about 1.15 degrees, lower in right
        // ascension at the same instant. Wrap2Pi keeps that point valid when the target lies just
        // past 0h.
        SkyToAxesAt(Wrap2Pi(ra - 0.02), dec, s.target.siderealTime, s.target.julianDate, lowerAzm, lowerAlt);
        // Twice the model's approach, but at least 2 degrees: 2.5 gives 5, while 0.5 gives 2. The
        // mid-point then lies 2.5 or 1 degree from the target.
        const double offset = std::max(2 * AuxApproachOffset(s.model), 2 * kDeg);
        // Only the sign of the difference counts, and WrapPi keeps it right across the zero point:
        // 1 minus 359 degrees is taken as +2, not -358.
        const double azmOffset = std::copysign(offset, WrapPi(s.target.azimuthAxis - lowerAzm));
        const double altOffset = std::copysign(offset, WrapPi(s.target.altitudeAxis - lowerAlt));
        s.midPoint = s.target;
        s.midPoint.azimuthAxis -= azmOffset / 2;
        s.midPoint.altitudeAxis -= altOffset / 2;
        AlignModelMountAnglesToSky(s.midPoint.ra, s.midPoint.dec, s.target.siderealTime, s.target.julianDate,
                                   s.midPoint.altitudeAxis, s.midPoint.azimuthAxis);
        std::printf("PreciseGoto:\r  first leg %.5f %.5f, mid-point %.5f %.5f\r\n", s.target.azimuthAxis - azmOffset,
                    s.target.altitudeAxis - altOffset, s.midPoint.azimuthAxis, s.midPoint.altitudeAxis);
        ok = GotoAxes(t, true, s.target.azimuthAxis - azmOffset, s.target.altitudeAxis - altOffset);
        // Set even if the motors refused the leg, because StartSlew then puts the phase back to
        // idle.
        s.gotoPhase = kGotoPreciseFirstLeg;
    } else {
        const double offset = AuxApproachOffset(s.model);
        // The reverse setting chooses the side from which the final slow leg arrives. For a target
        // at 40 degrees and an offset of 2.5, the fast leg ends at 37.5 normally and at 42.5 when
        // reversed.
        const double azmOffset = s.settings.reverseApproachDirectionAzm ? -offset : offset;
        const double altOffset = s.settings.reverseApproachDirectionAlt ? -offset : offset;
        ok = GotoAxes(t, true, s.target.azimuthAxis - azmOffset, s.target.altitudeAxis - altOffset);
        s.gotoPhase = kGotoApproachDone;
    }
    return StartSlew(t, s, ok);
}

// Takes radians. The slew limits are not applied here, and no alignment is needed, since the final
// leg repeats these angles without any sky conversion.
int AuxGotoAltAz(CTelescope& t, float azimuthAxis, float altitudeAxis)
{
    AuxMountSession& s = AuxSession();
    s.target = AuxTargetRecord{};
    s.target.azimuthAxis = azimuthAxis;
    s.target.altitudeAxis = altitudeAxis;
    s.skyTarget = false;
    const double offset = AuxApproachOffset(s.model);
    const double azmOffset = s.settings.reverseApproachDirectionAzm ? -offset : offset;
    const double altOffset = s.settings.reverseApproachDirectionAlt ? -offset : offset;
    const bool ok = GotoAxes(t, true, azimuthAxis - azmOffset, altitudeAxis - altOffset);
    s.gotoPhase = kGotoApproachDone;
    return StartSlew(t, s, ok);
}

int AuxGetAltAz(CTelescope& t, float& azimuthAxis, float& altitudeAxis)
{
    double azimuth, altitude;
    if (!ReadAxes(t, azimuth, altitude)) return ScopeBadReply;
    azimuthAxis = static_cast<float>(azimuth);
    altitudeAxis = static_cast<float>(altitude);
    return ScopeSuccess;
}

int AuxSyncRaDec(CTelescope& t, double ra, double dec)
{
    AuxMountSession& s = AuxSession();
    AlignModelState& m = AlignModelCurrentState();
    // The first sync of a new alignment sets the model up again, so that it uses the site, time
    // zone and equatorial flag as they are now and not as they were at open.
    if (m.referenceCount == 0 && AlignModelObservationCount() == 0) InitModelWithSite(t);
    double azimuth, altitude;
    if (!ReadAxes(t, azimuth, altitude)) return ScopeBadReply;
    double modelRa, modelDec;
    AxesToSky(azimuth, altitude, modelRa, modelDec);
    // With fewer than three references the model is not yet good enough to judge a star. From
    // three on, a sync 1.5 degrees off is refused and leaves the model unchanged.
    if (m.referenceCount > 2 && AlignModelSeparation(ra, dec, modelRa, modelDec) > kSyncTolerance)
        return ScopeAlignmentTooFar;

    AlignModelRecord record{ra, dec, altitude, azimuth, 0, 0};
    AuxTimeBase(record.julianDate, record.siderealTime);
    // These syncs add their star directly as a reference. The others collect observations, and the
    // stars are identified together once there are enough; until then the call succeeds without
    // marking the mount as aligned.
    if (s.alignmentType == 1 || s.alignmentType == 2 || m.referenceCount > 2) {
        AlignModelAddReference(record);
    } else {
        AlignModelRecordObservation(record);
        if (AlignModelObservationCount() < kAlignModelMaxObservations) return ScopeSuccess;
        const double error = AlignModelIdentifyStars();
        // Written as a negation so that an error that is not a number is refused too. A failed
        // solve drops the whole alignment, and the user starts again from the first star.
        if (!(error <= kThreeStarTolerance)) {
            AlignModelReset();
            t.alignmentCount = 0;
            SetAligned(t, false);
            return ScopeAlignmentTooFar;
        }
    }
    t.alignmentCount = m.referenceCount;
    if (m.referenceCount == 3 && !AuxMountConfig().telIsEqAlignB && s.cordWrap)
        AuxSetCordWrap(t, AuxAzmMotor, true, 180);
    // Must come before AuxSetTracking, which starts software tracking only on an aligned mount.
    SetAligned(t, true);
    if (m.referenceCount >= 1) return AuxSetTracking(t, true);
    return ScopeSuccess;
}

// Handles one axis per call, and calls for the two axes may overlap. Direction 0 stops everything,
// including a GoTo or levelling in progress.
int AuxMove(CTelescope& t, int directions, bool on)
{
    AuxMountSession& s = AuxSession();
    WiFly fly(t);
    const bool altitudeAxis = directions & (CTelescope::North | CTelescope::South);
    const uint8_t axis = altitudeAxis ? AuxAltMotor : AuxAzmMotor;
    const bool positive = directions & (CTelescope::North | CTelescope::West);
    if (on && directions != 0) {
        (altitudeAxis ? s.altitudeMoving : s.azimuthMoving) = true;
        // Turns the user's speeds 1 to 4 into motor rates, so speed 3 moves at rate 7. Any other
        // speed gives rate 0, which does not move the axis.
        constexpr int kRates[5] = {0, 2, 5, 7, 9};
        const int rate = t.slewRate >= 1 && t.slewRate <= 4 ? kRates[t.slewRate] : 0;
        s.trackingBeforeMotion = s.trackingBeforeMotion || s.softwareTracking;
        s.softwareTracking = false;
        return fly.move(axis, positive, rate) ? ScopeSuccess : ScopeBadReply;
    }
    bool ok;
    if (directions == 0) {
        ok = StopAxes(t);
        s.azimuthMoving = s.altitudeMoving = false;
        s.gotoPhase = kGotoIdle;
        s.levelling = false;
        t.isSlewing = false;
    } else {
        (altitudeAxis ? s.altitudeMoving : s.azimuthMoving) = false;
        ok = fly.move(axis, true, 0);
        // While the other axis is still held in motion tracking must wait, since sending tracking
        // rates would disturb that move. The release of the last axis resumes it.
        if (s.altitudeMoving || s.azimuthMoving) return ok ? ScopeSuccess : ScopeBadReply;
    }
    if (!ok) return ScopeBadReply;
    if (s.trackingBeforeMotion && s.aligned) {
        s.trackingBeforeMotion = false;
        return AuxSetTracking(t, true);
    }
    return ScopeSuccess;
}

int AuxStop(CTelescope& t) { return AuxMove(t, 0, false); }

// The wish is stored even when the mount is not aligned, because AuxApplyMountOptions compares it
// with the new option. For RA-only tracking the azimuth motor runs by itself on a rate code, with
// the direction taken from the hemisphere. Otherwise the driver computes rates for both axes.
int AuxSetTracking(CTelescope& t, bool on)
{
    AuxMountSession& s = AuxSession();
    s.trackingWanted = on;
    if (s.trackRaOnly) {
        WiFly fly(t);
        s.softwareTracking = false;
        if (!StopAxes(t)) return ScopeBadReply;
        if (s.aligned && on && !fly.setTrackingRateCode(AuxAzmMotor, AlignModelCurrentState().latitude < 0, s.rateKind))
            return ScopeBadReply;
        return ScopeSuccess;
    }
    s.softwareTracking = on && s.aligned;
    return AuxUpdateTrackingRates(t);
}

// With software tracking off it sends zero to both motors, so it serves to stop tracking as well
// as to update it.
int AuxUpdateTrackingRates(CTelescope& t)
{
    AuxMountSession& s = AuxSession();
    WiFly fly(t);
    double azmRate = 0, altRate = 0;
    if (s.softwareTracking) {
        double azimuth, altitude, ra, dec, jd, lst;
        if (!ReadAxes(t, azimuth, altitude)) return ScopeBadReply;
        AuxTimeBase(jd, lst);
        AlignModelMountAnglesToSky(ra, dec, lst, jd, altitude, azimuth);
        double azm0, alt0, azm1, alt1;
        // The present point also goes through the model, instead of using the reading itself, so
        // that the difference of the two results holds nothing but the motion of one second.
        SkyToAxesAt(ra, dec, lst, jd, azm0, alt0);
        SkyToAxesAt(ra, dec, lst + kRateStep[std::clamp(s.rateKind, 0, 2)], jd, azm1, alt1);
        // The step covers one second, so the difference in arcseconds is the rate per second. An
        // axis that follows the hour angle gets about 14.96 at the sidereal rate. WrapPi avoids a
        // jump of a full turn when the axis crosses zero.
        azmRate = WrapPi(azm1 - azm0) * kRadToArcsecFull;
        altRate = WrapPi(alt1 - alt0) * kRadToArcsecFull;
        s.nextRateRefreshMs = GetTimeMs() + kRateRefreshMs;
    }
    const bool ok = fly.setTrackingRate(AuxAzmMotor, azmRate) && fly.setTrackingRate(AuxAltMotor, altRate);
    return ok ? ScopeSuccess : ScopeBadReply;
}

int AuxStartLevelling(CTelescope& t)
{
    WiFly fly(t);
    if (!fly.levelStart(AuxAzmMotor) || !fly.levelStart(AuxAltMotor)) return ScopeBadReply;
    AuxSession().levelling = true;
    // Makes the mount count as slewing; AuxGetRaDec clears this together with the levelling flag
    // once both motors are done.
    t.isSlewing = true;
    return ScopeSuccess;
}

// Returns what the last poll stored and sends nothing. Only the model kDravModel is polled, so for
// other mounts these stay at the session's starting values.
void AuxGetBatteryStatus(double& volts, int& level, int& charger)
{
    const AuxMountSession& s = AuxSession();
    volts = s.batteryVolts;
    level = s.batteryLevel;
    charger = s.chargerState;
}

// A null path is reported like a file that cannot be opened. For a mount going into hibernation
// the axes are read and stopped too, and the angles are saved so that the position can be restored
// after the next load.
int AuxSaveAlignmentFile(CTelescope& t, const char* path)
{
    AuxMountSession& s = AuxSession();
    FILE* file = path ? std::fopen(path, "wb") : nullptr;
    if (!file) return ScopeLogCannotOpen;
    AlignmentFile data{};
    data.format = kAlignmentFileFormat;
    data.state = AlignModelCurrentState();
    std::memcpy(data.references, AlignModelReferences(), sizeof data.references);
    data.aligned = s.aligned;
    data.hibernate = s.hibernate;
    if (s.hibernate) {
        // Read into aligned variables: the file's fields sit at odd offsets.
        double azimuth = 0, altitude = 0;
        if (!ReadAxes(t, azimuth, altitude) || !StopAxes(t)) {
            std::fclose(file);
            return ScopeBadReply;
        }
        data.azimuthAxis = azimuth;
        data.altitudeAxis = altitude;
    }
    const bool written = std::fwrite(&data, sizeof data, 1, file) == 1;
    // Buffered data may reach the disk only at the close, so a full disk can show up here even
    // after a successful write.
    const bool closed = std::fclose(file) == 0;
    return written && closed ? ScopeSuccess : ScopeFileCannotWrite;
}

int AuxLoadAlignmentFile(CTelescope& t, const char* path)
{
    AuxMountSession& s = AuxSession();
    AlignModelReset();
    FILE* file = path ? std::fopen(path, "rb") : nullptr;
    if (!file) return ScopeLogCannotOpen;
    AlignmentFile data{};
    const bool read = std::fread(&data, sizeof data, 1, file) == 1;
    std::fclose(file);
    // The counts index the reference table and the model's terms: a file whose counts do not fit
    // them is refused like one of another format.
    if (!read || data.format != kAlignmentFileFormat || data.state.referenceCount < 0 ||
        data.state.referenceCount > kAlignModelMaxReferences || data.state.termCount < 0 || data.state.termCount > 6)
        return ScopeLogCannotOpen;
    // The state brings its own longitude and UTC offset, so from here on AuxTimeBase works with
    // the site saved in the file. The references must be in place before AlignModelUpdate runs.
    AlignModelCurrentState() = data.state;
    std::memcpy(AlignModelReferences(), data.references, sizeof data.references);
    if (data.state.referenceCount > 0) AlignModelUpdate();
    t.alignmentCount = data.state.referenceCount;
    SetAligned(t, data.aligned != 0);
    // Loading moves nothing and sends nothing. The angles wait in the session until
    // AuxWakeUpPending is asked and AuxApplyMountOptions gives them to the motors.
    s.hibernatedAtLoad = data.hibernate != 0;
    s.hibernateAzimuth = data.azimuthAxis;
    s.hibernateAltitude = data.altitudeAxis;
    std::fputs(AuxAlignmentReport().c_str(), stdout);
    return ScopeSuccess;
}

std::string AuxAlignmentReport()
{
    const AlignModelState& m = AlignModelCurrentState();
    // One arcminute in radians; dividing the model's errors by it gives the minutes that are
    // printed.
    constexpr double kArcmin = kHalfTurn / 180 / 60;
    std::string out = "**** Alignment Result ****\r";
    char line[128], a[32];
    std::snprintf(line, sizeof line, "RMS Error:            %1.2f'\r\n", m.rmsError / kArcmin);
    out += line;
    std::snprintf(line, sizeof line, "MAX Error:            %1.2f'\r\n", m.maxError / kArcmin);
    out += line;
    for (int i = 0; i < m.referenceCount; i++) {
        const AlignModelReference& r = AlignModelReferences()[i];
        std::snprintf(line, sizeof line, "  Ref[%d]\r\n", i);
        out += line;
        FormatHours(a, sizeof a, r.ra);
        out += std::string("    RA                 ") + a + "\r\n";
        FormatDegrees(a, sizeof a, r.dec);
        // The sign is tested on the angle itself, since FormatDegrees leaves it out.
        out += std::string("    Dec               ") + (r.dec < 0 ? '-' : '+') + a + "\r\n";
        FormatDegrees(a, sizeof a, r.axis2);
        out += std::string("    Azm                ") + a + "\r\n";
        FormatDegrees(a, sizeof a, r.axis1);
        out += std::string("    Alt               ") + (r.axis1 < 0 ? '-' : ' ') + a + "\r\n";
        FormatHours(a, sizeof a, r.siderealTime);
        out += std::string("    Lst                ") + a + "\r\n";
        std::snprintf(line, sizeof line, "    Dist Error:         %1.2f'\r\n", r.error / kArcmin);
        out += line;
    }
    return out;
}

void AuxResetAlignment(CTelescope& t)
{
    SetAligned(t, false);
    t.alignmentCount = 0;
    AlignModelReset();
}

bool AuxIsAligned() { return AuxSession().aligned; }
void AuxCancelWakeUp() { AuxSession().wakeUpPending = false; }

// More than a query: it also arms the wake-up, and only then does AuxApplyMountOptions restore the
// saved angles. AuxCancelWakeUp disarms it again.
bool AuxWakeUpPending()
{
    AuxMountSession& s = AuxSession();
    s.wakeUpPending = s.hibernatedAtLoad;
    return s.wakeUpPending;
}

// Turning hibernation on ends tracking and stops both axes at once, so that the angles stored by
// the next AuxSaveAlignmentFile stay true. Turning it off only clears the flag; tracking does not
// come back by itself.
void AuxSetHibernate(CTelescope& t, bool hibernate)
{
    AuxMountSession& s = AuxSession();
    s.hibernate = hibernate;
    if (!hibernate) return;
    s.softwareTracking = false;
    s.trackingWanted = false;
    AuxUpdateTrackingRates(t);
    StopAxes(t);
}

int AuxSetCordWrap(CTelescope& t, uint8_t axis, bool enable, double degrees)
{
    WiFly fly(t);
    // A full turn is 16777216 counts, so 180 degrees is 8388608, and the mask makes 360 the same
    // as 0. The angle must not be negative, because it is converted to an unsigned number.
    const auto counts =
        static_cast<uint32_t>(std::trunc(degrees * kHalfTurn / 180 * 16777216.0 / kFullTurn)) & 0xFFFFFF;
    return Rounds(5, {[&] { return fly.setCordWrapPosition(axis, counts); },
                      [&] { return fly.enableCordWrap(axis, enable); }})
               ? ScopeSuccess
               : ScopeBadReply;
}

int AuxApplyMountOptions(CTelescope& t, const AuxMountOptions& o)
{
    AuxMountSession& s = AuxSession();
    sTelescopeConfigTg& c = AuxMountConfig();
    s.hibernate = false;
    // One number holds two options: the low byte is the wedge and the bits above it the precise
    // GoTo. 0x0100 means precise GoTo without a wedge, 0x0101 both.
    c.telUsePreciseGotoB = (o.preciseGotoAndWedge >> 8) != 0;
    s.alignmentType = o.alignmentType;
    if (o.alignmentType == 3) Lumisight().state = kLumisightIdle;
    // Only mounts that are not GEMs can change between wedge and alt-azimuth use. The model holds
    // its own copy of the flag, which has to follow.
    if (!c.telIsGemB) {
        c.telIsEqAlignB = (o.preciseGotoAndWedge & 0xFF) != 0;
        AlignModelCurrentState().equatorial = c.telIsEqAlignB != 0;
    }
    if (s.wakeUpPending) {
        WiFly fly(t);
        // The axes must stand still while their saved positions are written. The pending flag is
        // cleared only once the motors have taken them, so after a failure the same call can be
        // made again.
        const bool ok =
            StopAxes(t) &&
            Rounds(5, {[&] { return fly.setPosition(AuxAzmMotor, AuxAngleToCounts(s.hibernateAzimuth)); },
                       [&] { return fly.setPosition(AuxAltMotor, AuxAngleToCounts(s.hibernateAltitude)); }});
        if (!ok) return ScopeSettingsNotSent;
        s.wakeUpPending = false;
        if (AuxUpdateTrackingRates(t) != ScopeSuccess) return ScopeSettingsNotSent;
    }
    s.cordWrap = o.cordWrap;
    if (s.aligned) {
        // The wrap point lies half a turn from the start position set by
        // AuxSetEquatorialStartAxes: 270 against 90 degrees for a GEM, 0 against 180 for the
        // azimuth of a wedge. An alt-azimuth mount follows the user's choice.
        if (c.telIsEqAlignB && c.telIsGemB) {
            AuxSetCordWrap(t, AuxAzmMotor, true, 270);
            AuxSetCordWrap(t, AuxAltMotor, true, 270);
        } else if (c.telIsEqAlignB) {
            AuxSetCordWrap(t, AuxAzmMotor, true, 0);
            AuxSetCordWrap(t, AuxAltMotor, false, 0);
        } else {
            AuxSetCordWrap(t, AuxAzmMotor, o.cordWrap, 180);
        }
    }
    s.slewLimitMin = o.slewLimitMin;
    s.slewLimitMax = o.slewLimitMax;
    // Tracking is sent again only if one of its options has changed, because AuxSetTracking can
    // stop the axes. The new values are stored first, since it reads them from the session.
    if (o.trackRaOnly != s.trackRaOnly || o.rateKind != s.rateKind || o.trackingOn != s.trackingWanted) {
        s.trackRaOnly = o.trackRaOnly;
        s.rateKind = o.rateKind;
        AuxSetTracking(t, o.trackingOn);
    }
    return ScopeSuccess;
}

// Copies from the session without asking the mount. Fields for features that the mount lacks are
// left untouched, so the caller should initialise the struct.
int AuxReadUserSettings(sUserSettingsTg& out)
{
    const AuxMountSession& s = AuxSession();
    const sTelescopeConfigTg& c = AuxMountConfig();
    const sUserSettingsTg& u = s.settings;
    out.telescopeModel = s.model;
    out.reverseApproachDirectionAzm = u.reverseApproachDirectionAzm == 1;
    out.reverseApproachDirectionAlt = u.reverseApproachDirectionAlt == 1;
    out.backlashAzm = u.backlashAzm;
    out.backlashAlt = u.backlashAlt;
    if (c.telHasCustomRate9B) {
        out.fastSlewRateEnabled = u.fastSlewRateEnabled;
        out.fastSlewRate = u.fastSlewRate / 1000;
        out.fastSlewRateMax = u.fastSlewRateMax / 1000;
    }
    if (c.telIsGemB || c.telCanDoWedgeB) {
        out.guideRateRa = u.guideRateRa;
        out.guideRateDec = u.guideRateDec;
    }
    if (c.telHasRaLimitsB) {
        out.raLimitsEnabled = u.raLimitsEnabled;
        out.raLimitMin = u.raLimitMin;
        out.raLimitMax = u.raLimitMax;
    }
    if (s.model == kDravModel) {
        out.dravTrayLighting = u.dravTrayLighting;
        out.dravChargePortMode = u.dravChargePortMode;
        out.dravMaxCurrent = u.dravMaxCurrent;
        out.mountlighting = u.mountlighting;
    }
    if (c.telHasLightControlsB) out.mountlighting = u.mountlighting;
    return ScopeSuccess;
}

// Sends the settings group by group and returns at the first group that fails, so those before it
// are already in force and those after it were not sent. The read flag of the failed group is
// cleared, because the mount's values are then uncertain.
int AuxWriteUserSettings(CTelescope& t, const sUserSettingsTg& u)
{
    AuxMountSession& s = AuxSession();
    const sTelescopeConfigTg& c = AuxMountConfig();
    WiFly fly(t);
    const bool reverseAzm = u.reverseApproachDirectionAzm != 0, reverseAlt = u.reverseApproachDirectionAlt != 0;
    if (!Rounds(5, {[&] { return fly.setBacklash(AuxAzmMotor, true, u.backlashAzm); },
                    [&] { return fly.setBacklash(AuxAzmMotor, false, u.backlashAzm); },
                    [&] { return fly.setBacklash(AuxAltMotor, true, u.backlashAlt); },
                    [&] { return fly.setBacklash(AuxAltMotor, false, u.backlashAlt); },
                    [&] { return fly.setApproach(AuxAzmMotor, reverseAzm); },
                    [&] { return fly.setApproach(AuxAltMotor, reverseAlt); }})) {
        s.readBacklash = s.readApproach = false;
        return ScopeSettingsNotSent;
    }
    // The session copy changes only after the motors have been sent the new values.
    s.settings.backlashAzm = u.backlashAzm;
    s.settings.backlashAlt = u.backlashAlt;
    s.settings.reverseApproachDirectionAzm = reverseAzm;
    s.settings.reverseApproachDirectionAlt = reverseAlt;
    if (c.telHasCustomRate9B) {
        const bool enabled = u.fastSlewRateEnabled != 0;
        // Back to the motor's unit, so 4.0 becomes 4000. Only 16 bits are sent, which limits the
        // rate to values below 65.536. The rate itself is sent only when the option is enabled.
        const int rate = static_cast<int>(u.fastSlewRate * 1000) & 0xFFFF;
        const bool ok = Rounds(5, {[&] { return fly.setCustomRate9Enabled(AuxAzmMotor, enabled); },
                                   [&] { return fly.setCustomRate9Enabled(AuxAltMotor, enabled); }}) &&
                        (!enabled || Rounds(5, {[&] { return fly.setCustomRate9(AuxAzmMotor, rate); },
                                                [&] { return fly.setCustomRate9(AuxAltMotor, rate); }}));
        if (!ok) {
            s.readRate9 = false;
            return ScopeSettingsNotSent;
        }
    }
    if (c.telIsGemB && !Rounds(5, {[&] { return fly.setGuideRate(AuxAzmMotor, u.guideRateRa); },
                                   [&] { return fly.setGuideRate(AuxAltMotor, u.guideRateDec); }})) {
        s.readGuideRates = false;
        return ScopeSettingsNotSent;
    }
    if (c.telHasRaLimitsB && !Rounds(5, {[&] { return fly.setRaLimitsEnabled(u.raLimitsEnabled != 0); },
                                         [&] { return fly.setRaLimit(true, u.raLimitMax); },
                                         [&] { return fly.setRaLimit(false, u.raLimitMin); }})) {
        s.readRaLimits = false;
        return ScopeSettingsNotSent;
    }
    // Light levels 2 and 1 both get the mount lighting value, while level 0 is the tray.
    if (s.model == kDravModel && !Rounds(5, {[&] { return fly.setLightLevel(2, u.mountlighting); },
                                             [&] { return fly.setLightLevel(1, u.mountlighting); },
                                             [&] { return fly.setLightLevel(0, u.dravTrayLighting); },
                                             [&] { return fly.setChargePortMode(u.dravChargePortMode != 0); },
                                             [&] { return fly.setMaxCurrent(u.dravMaxCurrent); }})) {
        s.readDrav = false;
        return ScopeSettingsNotSent;
    }
    if (c.telHasLightControlsB && !Rounds(5, {[&] { return fly.setLightLevel(2, u.mountlighting); },
                                              [&] { return fly.setLightLevel(1, u.mountlighting); }})) {
        s.readLights = false;
        return ScopeSettingsNotSent;
    }
    return ScopeSuccess;
}

// Gives the motors an assumed position through setPosition instead of a GoTo: 90 degrees on both
// axes for a GEM, 180 and 0 for a wedge. The first refusal ends the sequence.
bool AuxSetEquatorialStartAxes(CTelescope& t)
{
    WiFly fly(t);
    if (AuxMountConfig().telIsGemB)
        return fly.setPosition(AuxAzmMotor, AuxAngleToCounts(kHalfTurn / 2)) &&
               fly.setPosition(AuxAltMotor, AuxAngleToCounts(kHalfTurn / 2)) &&
               AuxSetCordWrap(t, AuxAzmMotor, true, 270) == ScopeSuccess &&
               AuxSetCordWrap(t, AuxAltMotor, true, 270) == ScopeSuccess;
    return fly.setPosition(AuxAzmMotor, AuxAngleToCounts(kHalfTurn)) && fly.setPosition(AuxAltMotor, 0) &&
           AuxSetCordWrap(t, AuxAzmMotor, true, 0) == ScopeSuccess &&
           AuxSetCordWrap(t, AuxAltMotor, false, 0) == ScopeSuccess;
}

// Returns 1 for success and 0 for failure, not the Scope codes used elsewhere. A mount without
// equatorial alignment has nothing to set and counts as a success.
int AuxGotoEqAlignStartPosition(CTelescope& t)
{
    const sTelescopeConfigTg& c = AuxMountConfig();
    if (!c.telIsEqAlignB) return 1;
    const bool ok = AuxSetEquatorialStartAxes(t);
    InitModelWithSite(t);
    return ok ? 1 : 0;
}

const std::string& AlignModelData() { return AlignModelIdentification(); }

// Computes where five planets stand as seen from the Earth and how bright they are, and writes
// them into the star table next to the fixed stars. AuxOpen calls it with the telescope's date, so
// the rows hold for the time of the open.
void AuxFillPlanetRows(double jd)
{
    using Series = void (*)(double, double*, double*, double*);
    constexpr Series kSeries[5] = {LowPrecisionMercury, LowPrecisionVenus, LowPrecisionMars, LowPrecisionJupiter,
                                   LowPrecisionSaturn};
    double lon, lat, earthRadius;
    LowPrecisionEarth(jd, &lon, &lat, &earthRadius);
    Vector3 earth;
    EclipticToEquatorialVector(jd, lon, lat, earthRadius, &earth);
    Matrix3 toDate;
    PrecessionMatrix(&toDate, false, 2451545.0, jd);
    for (int i = 0; i < 5; i++) {
        double r;
        kSeries[i](jd, &lon, &lat, &r);
        Vector3 v;
        EclipticToEquatorialVector(jd, lon, lat, r, &v);
        // Both vectors start at the Sun, so subtracting the Earth's gives the direction from the
        // Earth to the planet. This is done before the rotation, while both are still in the same
        // frame.
        v.x -= earth.x;
        v.y -= earth.y;
        v.z -= earth.z;
        // The matrix leads from J2000 to the date, so its transpose, which is the inverse of a
        // rotation, brings the vector back to J2000.
        MatrixTransformTransposed(&toDate, &v);
        const double delta = std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
        // The law of cosines gives the angle at the planet between Sun and Earth: with all three
        // distances equal to 1 the cosine is 0.5 and the angle 60 degrees. Rounding could push the
        // value just past 1, where acos has no result, hence the clamp.
        const double cosPhase =
            std::clamp((r * r + delta * delta - earthRadius * earthRadius) / (2 * r * delta), -1.0, 1.0);
        const double phase = std::acos(cosPhase);
        double magnitude = 0;
        switch (i) {
        case 0: magnitude = MercuryMagnitude(r, delta, phase); break;
        case 1: magnitude = VenusMagnitude(r, delta, phase); break;
        case 2: magnitude = MarsMagnitude(r, delta, phase); break;
        case 3: magnitude = JupiterMagnitude(r, delta, phase); break;
        default: magnitude = SaturnMagnitude(r, delta, phase, SaturnRingTilt(&v, delta)); break;
        }
        // The planet's row follows from its index, so kSeries, the switch above and the table must
        // keep the same order, from Mercury to Saturn.
        AlignModelStar& row = gAlignModelStars[kAlignModelFirstPlanetRow + i];
        double radius;
        CartesianToSpherical(&v, &row.ra, &row.dec, &radius);
        row.ra = Wrap2Pi(row.ra);
        row.magnitude = magnitude;
    }
}
