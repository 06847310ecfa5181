/*
 * Talks to hand controls in two ways. The plain driver leaves pointing to the hand control: it
 * sends and reads positions as 32-bit fractions of a turn and corrects them with a software sync
 * offset where the firmware takes no sync. The model-driven variant reads raw axis counts, maps
 * them through a pointing model and steers the motors by axis rates. Its control loop has no timer
 * of its own: each position reading performs at most one step, so slewing and tracking advance
 * only while positions are polled. Both share the link setup, the pass-through motor messages and
 * the saved tracking mode.
 */
#include "TrekonDriver.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "Calendars.h"
#include "CTelescope.h"
#include "SexagesimalFields.h"
#include "SkyConstants.h"
#include "SocketUtilities.h"
#include "SoftwareSync.h"
#include "TelescopeResults.h"

namespace {

// Counts of a 32-bit position per degree, and per radian as the hand control is sent them.
constexpr double kCountsPerDegree = 11930464.711111112;
// Multiplying an angle by this gives its 32-bit fraction of a turn, so a quarter turn is about
// 40000000 hexadecimal.
constexpr double kCountsPerRadian = 4294967296.0 / kTwoPi;
// The model-driven variant's encoders: 2^24 counts per turn.
constexpr int32_t kModelTicks = 16777216;
// Ten seconds of sky rotation along the longitude-like axis, radians.
constexpr double kTenSecondsOfRotation = -0.0007252348942733953;

bool Between(int id, int first, int last) { return id >= first && id <= last; }

// The firmware text, cut to the seven characters the link keeps.
void SetFirmware(CTelescope& t, const char* format, unsigned a, unsigned b, unsigned c = 0)
{
    char text[32];
    // A format with two fields simply ignores the third argument, which lets one routine serve
    // both version styles.
    snprintf(text, sizeof text, format, a, b, c);
    snprintf(t.firmwareVersion, sizeof t.firmwareVersion, "%.7s", text);
}

// atof stops at the second point, so "4.21.10" counts as 4.21, and an empty version counts as 0.
double FirmwareNumber(const CTelescope& t) { return atof(t.firmwareVersion); }

// Hand controls 23 to 27 from firmware 4.18 on work in coordinates of date.
bool WorksOfDate(const CTelescope& t) { return Between(t.scopeId, 23, 27) && FirmwareNumber(t) > 4.175; }

// An exchange whose bytes are raw numbers: the comm log shows them as decimals meanwhile.
int RawExchange(CTelescope& t, const char* command, size_t length, char* reply, int replyLength, char terminator)
{
    const uint32_t flags = t.commLogFlags;
    t.commLogFlags |= CDeviceConnection::LogBinary;
    const int result = t.sendReceive(command, length, reply, replyLength, terminator);
    t.commLogFlags = flags;
    return result;
}

// A one-byte "#" reply to a command.
int Acknowledged(CTelescope& t, const char* command, size_t length, bool raw)
{
    char reply[2] = {};
    return raw ? RawExchange(t, command, length, reply, 1, '#') : t.sendReceive(command, length, reply, 1, '#');
}

// A pass-through message to a motor controller: accepted with "#" or "P".
int PassThrough(CTelescope& t, const unsigned char message[8])
{
    char reply[2] = {};
    const int result = RawExchange(t, reinterpret_cast<const char*>(message), 8, reply, 1, 0);
    if (result != ScopeSuccess) return result;
    return (reply[0] == '#' || reply[0] == 'P') ? ScopeSuccess : ScopeHandControlRefused;
}

uint32_t EncodeUnsigned(double radians)
{
    // Angles beyond half a turn exceed a signed 32-bit number, so the product passes through 64
    // bits. The angle must not be negative, which SendPosition ensures by normalizing it first.
    return static_cast<uint32_t>(static_cast<int64_t>(radians * kCountsPerRadian));
}

uint32_t EncodeSigned(double radians)
{
    // Going through a signed integer gives negative angles their two's complement form: -90
    // degrees becomes about C0000000. The angle has to stay within half a turn of zero to fit.
    return static_cast<uint32_t>(static_cast<int32_t>(radians * kCountsPerRadian));
}

// "r" (GoTo) or "s" (sync) with a position: 18 characters and their terminating zero byte.
int SendPosition(CTelescope& t, char letter, double ra, double dec)
{
    char command[20];
    snprintf(command, sizeof command, "%c%08X,%08X", letter, EncodeUnsigned(NormalizeAngle2Pi(ra)), EncodeSigned(dec));
    return Acknowledged(t, command, 19, false);
}

// A position reply: two 32-bit words as 8 hexadecimal digits each, a comma between, "#" after.
bool SplitWords(const char* reply, uint32_t* first, uint32_t* second)
{
    // The digit check matters because strtoul would accept blanks, signs and shorter numbers
    // without complaint.
    if (strlen(reply) < 18 || reply[8] != ',' || reply[17] != '#') return false;
    for (int i = 0; i < 17; i++)
        if (i != 8 && !isxdigit(static_cast<unsigned char>(reply[i]))) return false;
    // Nine zeroed bytes; each memcpy fills the first eight, so the text stays terminated for both
    // words.
    char word[9] = {};
    memcpy(word, reply, 8);
    *first = static_cast<uint32_t>(strtoul(word, nullptr, 16));
    memcpy(word, reply + 9, 8);
    *second = static_cast<uint32_t>(strtoul(word, nullptr, 16));
    return true;
}

// Reads a position reply to "e" (right ascension and declination) or "z" (azimuth and altitude).
int ReadWords(CTelescope& t, const char* command, uint32_t* first, uint32_t* second)
{
    char reply[19] = {};
    const int result = t.sendReceive(command, 1, reply, 18, '#');
    if (result != ScopeSuccess) return result;
    return SplitWords(reply, first, second) ? ScopeSuccess : ScopeBadReply;
}

// Rates of the fixed-rate buttons by slew-rate index.
int FixedRateForIndex(int index) { return index >= 4 ? 9 : index == 3 ? 7 : index == 2 ? 5 : 2; }

// Fixed-rate slews for the direction bits; a German mount whose last position lies west of the
// meridian (azimuth above 180 degrees) has north and south swapped.
int SlewDirections(CTelescope& t, int directions, int rate)
{
    // A rate of 0 serves to stop the same axes, and the swap of north and south leaves it at 0.
    int northRate = rate;
    if (t.mountType == 2 && (directions & (CTelescope::North | CTelescope::South))) {
        double azimuth, altitude;
        t.j2000ToHorizon(t.lastRA, t.lastDec, &azimuth, &altitude);
        if (azimuth > kPi) northRate = -rate;
    }
    // Keeps the outcome of the last command sent. Without a direction bit nothing is sent and the
    // result is success.
    int result = ScopeSuccess;
    if (directions & CTelescope::North) result = TrekonSlewAxis(t, northRate, 1);
    if (directions & CTelescope::South) result = TrekonSlewAxis(t, -northRate, 1);
    if (directions & CTelescope::East) result = TrekonSlewAxis(t, -rate, 0);
    if (directions & CTelescope::West) result = TrekonSlewAxis(t, rate, 0);
    return result;
}

struct Dms {
    char sign;
    short degrees, minutes;
    double seconds;
};

Dms SplitDegrees(double degrees)
{
    Dms s{};
    DecimalToSexagesimal(degrees, &s.degrees, &s.minutes, &s.seconds, &s.sign);
    if (s.seconds >= 59.5) {
        // 1/7200 degree is half an arcsecond: 10 degrees 59' 59.7" becomes 11 degrees 0' 0.2".
        // Callers can then round the seconds without reaching 60.
        degrees += (degrees > 0 ? 1.0 : -1.0) / 7200;
        DecimalToSexagesimal(degrees, &s.degrees, &s.minutes, &s.seconds, &s.sign);
    }
    return s;
}

// Raw readings of the model-driven variant to and from arcseconds.
double CountsToArcseconds(double counts) { return counts * 1296000.0 / kModelTicks; }

// The count of a raw value that lies within half a turn of the reading.
double NearestTurn(double counts, double reading, int32_t ticks)
{
    const double turn = std::abs(static_cast<double>(ticks));
    // With a reading of 16777000 and a computed count of 100, the quotient rounds to -1 and the
    // result is 16777316, just 316 counts ahead. Without this the axis would be sent nearly a full
    // turn the other way.
    return counts - turn * std::round((counts - reading) / turn);
}

}  // namespace

bool TrekonParsePosition(const char* reply, double* raDegrees, double* decDegrees)
{
    uint32_t raWord, decWord;
    if (!SplitWords(reply, &raWord, &decWord)) return false;
    const double ra = raWord / kCountsPerDegree;
    double dec = decWord / kCountsPerDegree;
    // The top two bits tell the quadrant of the declination word.
    switch (decWord >> 30) {
    case 0: break;
    case 1:
    case 2: dec = 180 - dec; break;
    default: dec -= 360; break;
    }
    if (ra < 0 || ra >= 360 || std::fabs(dec) > 90) return false;
    *raDegrees = ra;
    *decDegrees = dec;
    return true;
}

namespace {

// Opens the link at 9600 baud, 8N1, and forgets the motion state of the previous session.
int OpenHandControl(CTelescope& t)
{
    const int result = t.openLink(9600, 'N', 8, 1);
    if (result != ScopeSuccess) return result;
    t.isSlewing = false;
    t.trekonFixedRate = 9;
    // -1 means that no tracking mode is known; TrekonMove then neither refreshes nor restores one.
    t.trekonTrackingMode = -1;
    return ScopeSuccess;
}

}  // namespace

int TrekonOpen(CTelescope& t)
{
    int result = OpenHandControl(t);
    if (result != ScopeSuccess) return result;
    const int id = t.scopeId;
    // The empty version left here makes the later date and site commands report that they are not
    // supported, and the tracking mode stays unknown.
    if (id == 28 && t.linkPort() == 11882) {
        // This bridge answers no version query.
        t.firmwareVersion[0] = '\0';
        return ScopeSuccess;
    }
    char reply[81] = {};
    // These models answer with two raw version bytes, the others with hexadecimal digits: "04150A"
    // is read as 4, 21 and 10 and stored as "4.21.10".
    const bool small = id <= 27;
    result = RawExchange(t, "V#", 2, reply, small ? 3 : 80, '#');
    if (result != ScopeSuccess) return result;
    if (!small) {
        unsigned major, minor, patch;
        if (sscanf(reply, "%2x%2x%2x", &major, &minor, &patch) != 3) return ScopeBadReply;
        SetFirmware(t, "%u.%u.%u", major, minor, patch);
    } else {
        const unsigned major = static_cast<unsigned char>(reply[0]), minor = static_cast<unsigned char>(reply[1]);
        SetFirmware(t, "%u.%u", major, minor);
        // The "v#" reply has to arrive, but its content is not used. The version is built again
        // from the first two bytes, so 2 and 2 become "12.2", which then passes the
        // minimum-version tests made with FirmwareNumber.
        if (strcmp(t.firmwareVersion, "4.0") < 0) {
            // Older hand controls of the second series answer "v#" and count from 10.
            char second[4] = {};
            result = t.sendReceive("v#", 2, second, 3, '#');
            if (result != ScopeSuccess) return result;
            SetFirmware(t, "1%u.%u", major, minor);
        }
    }
    int32_t mode;
    // The result is ignored: without a tracking mode the link is still usable, and the mode stays
    // at -1.
    TrekonReadTrackingMode(t, &mode);
    return ScopeSuccess;
}

int TrekonReadTrackingMode(CTelescope& t, int32_t* mode)
{
    char reply[3] = {};
    const int result = RawExchange(t, "t", 1, reply, 2, '#');
    // A failed read keeps the mode known before, and the caller receives that one together with
    // the error code.
    if (result == ScopeSuccess) t.trekonTrackingMode = static_cast<signed char>(reply[0]);
    *mode = t.trekonTrackingMode;
    return result;
}

int TrekonGetRaDec(CTelescope& t, double* outRa, double* outDec)
{
    char reply[19] = {};
    const int result = t.sendReceive("e", 1, reply, 18, '#');
    if (result != ScopeSuccess) return result;
    double raDegrees, decDegrees;
    if (!TrekonParsePosition(reply, &raDegrees, &decDegrees)) return ScopeBadReply;
    double ra = raDegrees * kDegToRad, dec = decDegrees * kDegToRad;
    // The reading is brought to J2000 before the sync offset is added, because TrekonSyncRaDec
    // stores the offset from J2000 positions. TrekonGotoRaDec undoes the two steps in the reverse
    // order.
    if (WorksOfDate(t)) t.dateToJ2000(ra, dec, &ra, &dec);
    ApplySyncOffset(t, ra, dec, +1);
    EndGotoNearTarget(t, ra, dec);
    *outRa = ra;
    *outDec = dec;
    return ScopeSuccess;
}

int TrekonGotoRaDec(CTelescope& t, double ra, double dec)
{
    ApplySyncOffset(t, ra, dec, -1);
    if (WorksOfDate(t)) t.j2000ToDate(ra, dec, &ra, &dec);
    // A GoTo may take the hand control a while to acknowledge.
    const uint32_t timeout = t.timeoutMs;
    const uint16_t retries = t.retries;
    // The longer wait is for this exchange alone; the saved settings return whether or not it
    // succeeds.
    t.timeoutMs = 5000;
    t.retries = 1;
    const int result = SendPosition(t, 'r', ra, dec);
    t.timeoutMs = timeout;
    t.retries = retries;
    return result;
}

int TrekonSyncRaDec(CTelescope& t, double ra, double dec)
{
    double mountRa, mountDec;
    // The mount's own position is needed: a reading that already held the old offset would spoil
    // both the distance test and the new offset.
    const int result = ReadWithoutSyncOffset(t, TrekonGetRaDec, &mountRa, &mountDec);
    if (result != ScopeSuccess) return result;
    // One degree is the limit for both kinds of sync, so a mistaken target cannot shift the
    // pointing by more.
    if (AngularSeparationLonLat(ra, dec, mountRa, mountDec) > kDegToRad) return ScopeAlignmentTooFar;
    const int id = t.scopeId;
    const double firmware = FirmwareNumber(t);
    bool mountSync = false;
    // Versions compare as decimals with a margin: 3.37 and 4.37 pass for these models, while
    // "4.21.10" counts as 4.21 and takes the software route. A major version other than 3 or 4
    // takes it too.
    if (Between(id, 28, 35))
        mountSync =
            (t.firmwareVersion[0] == '3' && firmware > 3.365) || (t.firmwareVersion[0] == '4' && firmware > 4.365);
    else if (Between(id, 23, 26))
        mountSync = firmware > 4.095;
    if (!mountSync) {
        StoreSyncOffset(t, ra, dec, mountRa, mountDec);
        return ScopeSuccess;
    }
    if (WorksOfDate(t)) t.j2000ToDate(ra, dec, &ra, &dec);
    return SendPosition(t, 's', ra, dec);
}

int TrekonSetSlewRate(CTelescope& t, int rate)
{
    // Nothing is sent now; TrekonMove uses the stored rate when the next motion starts.
    t.trekonFixedRate = FixedRateForIndex(rate);
    return ScopeSuccess;
}

int TrekonSlewAxis(CTelescope& t, int rate, int axis)
{
    // Direction and speed travel apart: the fourth byte gives the sign and the fifth the
    // magnitude. Rate 0 goes out in the positive form and stops the axis.
    const unsigned char message[8] = {'P',
                                      2,
                                      static_cast<unsigned char>(axis == 0 ? 16 : 17),
                                      static_cast<unsigned char>(rate < 0 ? 37 : 36),
                                      static_cast<unsigned char>(std::abs(rate)),
                                      0,
                                      0,
                                      0};
    return PassThrough(t, message);
}

int TrekonSetAxisRate(CTelescope& t, int axis, double arcsecondsPerSecond)
{
    // The rate is sent in quarter arcseconds per second, truncated, high byte first. 400 becomes
    // 1600, which is 6 * 256 + 64, so the two bytes are 6 and 64.
    const unsigned value = static_cast<unsigned>(static_cast<long>(std::fabs(arcsecondsPerSecond) * 4)) & 0xFFFF;
    const unsigned char message[8] = {'P',
                                      3,
                                      static_cast<unsigned char>(axis == 0 ? 16 : 17),
                                      static_cast<unsigned char>(arcsecondsPerSecond < 0 ? 7 : 6),
                                      static_cast<unsigned char>(value >> 8),
                                      static_cast<unsigned char>(value & 0xFF),
                                      0,
                                      0};
    return PassThrough(t, message);
}

int TrekonMove(CTelescope& t, int directions, bool start)
{
    const int id = t.scopeId;
    if (id < 22) return ScopeCommandNotSupported;
    // The mode is read again before moving, so that the release restores what the hand control is
    // using now and not what it used when the link was opened.
    if (start && directions != 0 && t.trekonTrackingMode != -1) {
        int32_t mode;
        TrekonReadTrackingMode(t, &mode);
    }
    int result = SlewDirections(t, directions, start ? t.trekonFixedRate : 0);
    if (!start && directions == 0) {
        // Cancel a GoTo; some hand controls also need their motors stopped.
        result = Acknowledged(t, "M", 1, false);
        if (Between(id, 28, 34)) {
            result = TrekonSlewAxis(t, 0, 1);
            result = TrekonSlewAxis(t, 0, 0);
        }
    }
    // If north is released while west is still in motionFlags, the test leaves west over and
    // tracking waits. Once it is restored, the result returned is that of the tracking command.
    if (!start && t.trekonTrackingMode != -1 && (t.motionFlags & ~directions) == 0) {
        // The last direction released: give the mount its tracking back.
        const char command[2] = {'T', static_cast<char>(t.trekonTrackingMode)};
        return Acknowledged(t, command, 2, true);
    }
    return result;
}

int TrekonSetDateTime(CTelescope& t, bool daylightSaving, double jd, double standardOffsetDays)
{
    if (t.firmwareVersion[0] == '\0') return ScopeCommandNotSupported;
    // The civil time includes the daylight saving hour, while the zone byte below carries the
    // standard offset and the flag is sent separately.
    const CivilTime c = SplitCivilTime(jd, standardOffsetDays + (daylightSaving ? 1.0 / 24 : 0));
    // Zones go out as whole hours, with halves rounded upwards: 5.5 becomes 6 and -3.5 becomes -3.
    // A negative zone is sent as a two's complement byte, so -5 is 251.
    const int zoneHours = static_cast<int>(std::floor(standardOffsetDays * 24 + 0.5));
    const char command[9] = {'H',
                             static_cast<char>(c.hour),
                             static_cast<char>(c.minute),
                             static_cast<char>(std::lround(c.second) % 60),
                             static_cast<char>(c.month),
                             static_cast<char>(c.day),
                             static_cast<char>(c.year % 100),
                             static_cast<char>(static_cast<signed char>(zoneHours)),
                             static_cast<char>(daylightSaving ? 1 : 0)};
    return Acknowledged(t, command, 9, true);
}

int TrekonSetSite(CTelescope& t, double longitude, double latitude)
{
    if (t.firmwareVersion[0] == '\0') return ScopeCommandNotSupported;
    // SplitDegrees has already carried seconds of 59.5 and above, so the rounding below stays
    // within 0 to 59. The signs travel as separate bytes, 1 for a negative angle.
    const Dms la = SplitDegrees(latitude / kDegToRad);
    const Dms lo = SplitDegrees(longitude / kDegToRad);
    const char command[9] = {'W',
                             static_cast<char>(la.degrees),
                             static_cast<char>(la.minutes),
                             static_cast<char>(std::lround(la.seconds)),
                             static_cast<char>(la.sign == '-' ? 1 : 0),
                             static_cast<char>(lo.degrees),
                             static_cast<char>(lo.minutes),
                             static_cast<char>(std::lround(lo.seconds)),
                             static_cast<char>(lo.sign == '-' ? 1 : 0)};
    return Acknowledged(t, command, 9, true);
}

double TrekonModelRateStep(double error)
{
    static const double kSteps[] = {32400, 10800, 3600, 1200, 400, 120, 40};
    const double magnitude = std::fabs(error);
    // The steps fall in order and the first one below the error wins: -500 arcseconds gives -400
    // per second, and 40 or less gives 0. As the rate is smaller than the error, one second of
    // motion does not overshoot.
    for (double step : kSteps)
        if (magnitude > step) return std::copysign(step, error);
    return 0;
}

int TrekonModelOpen(CTelescope& t)
{
    int result = OpenHandControl(t);
    if (result != ScopeSuccess) return result;
    char reply[4] = {};
    result = RawExchange(t, "V#", 2, reply, 3, '#');
    if (result == ScopeSuccess) {
        SetFirmware(t, "%u.%u", static_cast<unsigned char>(reply[0]), static_cast<unsigned char>(reply[1]));
        int32_t mode;
        TrekonReadTrackingMode(t, &mode);
    }
    // The encoder sizes must be in place before the pointing model is initialized from them. This
    // happens even if the version query failed, and the query's result is still returned.
    t.raEncoderTicks = t.decEncoderTicks = kModelTicks;
    t.initPointingModelFromTicks();
    t.isSlewing = false;
    t.tracking = false;
    return result;
}

namespace {

// The raw counts (axis 2, axis 1) at which the model puts a position of date.
void DateToModelCounts(const CTelescope& t, double ra, double dec, double* counts2, double* counts1)
{
    double axis2, axis1;
    if (t.mountType > 2) {
        t.dateToHorizon(ra, dec, &axis2, &axis1);
    } else {
        // Right ascension less sidereal time is the hour angle with its sign reversed, so it falls
        // as the sky turns. Mount types above 2 use azimuth and altitude in its place.
        axis2 = NormalizeAnglePi(ra - t.siderealTime);
        axis1 = dec;
    }
    PointingModelSkyToAxes(t.pointingModel, *counts2, *counts1, axis1, axis2);
}

// Keeps the mount on the point it must be at in 10 s: the target 10 s ahead while following a
// moving target, else the present position carried along by the sky's rotation.
void TrackTenSecondsAhead(CTelescope& t, double ra, double dec)
{
    double pointRa, pointDec;
    // While tracking is on, isSlewing means that a moving target is being followed;
    // DriveTowardsTarget leaves it set for that purpose on arrival.
    if (t.isSlewing) {
        t.j2000ToDate(t.targetAheadRA, t.targetAheadDec, &pointRa, &pointDec);
    } else {
        t.j2000ToDate(ra, dec, &pointRa, &pointDec);
        // Lowering the right ascension has the same effect on the axes as letting ten seconds
        // pass, so the sidereal time need not be changed.
        pointRa += kTenSecondsOfRotation;
    }
    double counts2, counts1;
    DateToModelCounts(t, pointRa, pointDec, &counts2, &counts1);
    counts2 = NearestTurn(counts2, t.rawAxis2Reading, kModelTicks);
    counts1 = NearestTurn(counts1, t.rawAxis1Reading, kModelTicks);
    // The gap is to be closed in ten seconds: 1941 counts are about 150 arcseconds, giving roughly
    // 15 arcseconds per second.
    double rate0 = (counts2 - t.rawAxis2Reading) * 1296000.0 / 10 / kModelTicks;
    double rate1 = (counts1 - t.rawAxis1Reading) * 1296000.0 / 10 / kModelTicks;
    double azimuth, altitude;
    t.dateToHorizon(pointRa, pointDec, &azimuth, &altitude);
    // Below the horizon both rates become 0 and are still sent, so the axes halt instead of
    // keeping their last rates. A moving target is no longer followed.
    if (altitude < 0) {
        rate0 = rate1 = 0;
        t.isSlewing = false;
    }
    TrekonSetAxisRate(t, 0, rate0);
    TrekonSetAxisRate(t, 1, rate1);
    printf("%ld, %+.1f, %+.1f\n", static_cast<long>(t.trekonRateUpdateMs), rate0, rate1);
    t.trekonAxisRates[0] = rate0;
    t.trekonAxisRates[1] = rate1;
    t.trekonRateUpdateMs = GetTimeMs();
}

// One step of the closed-loop GoTo: axis rates by the remaining error of each axis.
void DriveTowardsTarget(CTelescope& t)
{
    double axis2, axis1, counts2, counts1;
    t.j2000ToMountAxes(t.targetRA, t.targetDec, &axis2, &axis1);
    PointingModelSkyToAxes(t.pointingModel, counts2, counts1, axis1, axis2);
    counts2 = NearestTurn(counts2, t.rawAxis2Reading, kModelTicks);
    counts1 = NearestTurn(counts1, t.rawAxis1Reading, kModelTicks);
    const double errors[2] = {CountsToArcseconds(counts2 - t.rawAxis2Reading),
                              CountsToArcseconds(counts1 - t.rawAxis1Reading)};
    for (int axis = 0; axis < 2; axis++) {
        const double rate = TrekonModelRateStep(errors[axis]);
        // A rate is sent when it differs from the recorded one, and recorded once the mount has
        // accepted it. A failed command is thus tried again at the next reading.
        if (rate != t.trekonAxisRates[axis] && TrekonSetAxisRate(t, axis, rate) == ScopeSuccess)
            t.trekonAxisRates[axis] = rate;
    }
    // A target-ahead position of exactly 0, 0 stands for a fixed target.
    const bool ahead = t.targetAheadRA != 0 || t.targetAheadDec != 0;
    const double largest = std::max(std::fabs(errors[0]), std::fabs(errors[1]));
    // A fixed target must be within 120 arcseconds on both axes. A moving one is handed over
    // within 3600, since the ten-second tracking steps close the rest.
    if ((largest < 120 && !ahead) || (largest < 3600 && ahead)) {
        // Arrived: a fixed target ends the GoTo, a moving one is followed from here.
        t.isSlewing = ahead;
        t.tracking = true;
        t.trekonRateUpdateMs = 0;
    }
}

}  // namespace

int TrekonModelGetRaDec(CTelescope& t, double* ra, double* dec)
{
    uint32_t first, second;
    const int result = ReadWords(t, t.mountType < 3 ? "e" : "z", &first, &second);
    if (result != ScopeSuccess) return result;
    // Signed 24-bit counts in the top bits of each word.
    t.rawAxis2Reading = static_cast<int32_t>(first) >> 8;
    t.rawAxis1Reading = static_cast<int32_t>(second) >> 8;
    t.rawReadingsToJ2000(ra, dec);
    printf("%.3f, %+9.0f, %+9.0f\n", GetTimeMs() / 1000, CountsToArcseconds(t.rawAxis2Reading),
           CountsToArcseconds(t.rawAxis1Reading));
    // Tracking is tested first because both flags are set while a moving target is followed; in
    // the other order the GoTo loop would never let go.
    if (t.tracking) {
        if (GetTimeMs() - t.trekonRateUpdateMs > 10000) TrackTenSecondsAhead(t, *ra, *dec);
    } else if (t.isSlewing) {
        DriveTowardsTarget(t);
    }
    return ScopeSuccess;
}

int TrekonModelGotoRaDec(CTelescope& t, double, double)
{
    // Sends nothing and ignores its position arguments: DriveTowardsTarget reads the target from
    // the telescope at the following position readings, once isSlewing is set. With the recorded
    // rates at 0, the first nonzero rate counts as a change and is sent.
    t.trekonAxisRates[0] = t.trekonAxisRates[1] = 0;
    t.tracking = false;
    t.trekonRateUpdateMs = 0;
    return ScopeSuccess;
}

int TrekonModelSyncRaDec(CTelescope& t, double ra, double dec)
{
    return t.addAlignmentReference(PointingSyncDriver::TrekonModel, ra, dec);
}

int TrekonModelMove(CTelescope& t, int directions, bool start)
{
    int result = SlewDirections(t, directions, start ? FixedRateForIndex(t.slewRate) : 0);
    if (!start && directions == 0) {
        result = Acknowledged(t, "M", 1, false);
        result = TrekonSlewAxis(t, 0, 1);
        result = TrekonSlewAxis(t, 0, 0);
    }
    if (t.aligned) {
        // Tracking pauses during the motion, so its rate updates do not override the buttons. On
        // release it resumes from wherever the mount then points, and the zeroed time makes the
        // last update count as long past.
        t.tracking = !start;
        t.trekonRateUpdateMs = 0;
    }
    return result;
}

// There is nothing to store, because TrekonModelMove takes the rate from slewRate when a motion
// starts.
int TrekonModelSetSlewRate(CTelescope&, int) { return ScopeSuccess; }
