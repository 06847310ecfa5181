/*
 * Drives a two-motor mount by turning sky positions into motor counts and counts back into J2000
 * positions. SiTechOpen has to come first, because it picks the equatorial or horizon frame and
 * fills in the counts per revolution that the conversions use. A goto only starts the motors and
 * stores its targets in the telescope object; SiTechGetRaDec, polled afterwards, compares the
 * motors with those targets and then stops the slew or repeats the goto. Stopping an equatorial
 * mount turns sidereal tracking back on.
 */
#include "SiTechDriver.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "CTelescope.h"
#include "SkyConstants.h"
#include "SocketUtilities.h"
#include "TelescopeResults.h"

namespace {

constexpr char kCR = '\r';
// Far target of the right-ascension motor while it tracks.
constexpr int kFarTarget = 1500000000;
// Motor counts per second of sidereal rate, per count of a revolution.
constexpr double kSiderealSpeed = 0.000389468194;

bool IsPushTo(const CTelescope& t) { return t.mountType == 0 || t.mountType == 3 || t.mountType == 4; }

// X: altitude or declination motor; Y: azimuth or right-ascension motor.
int32_t XCounts(const CTelescope& t) { return t.decEncoderTicksGoto; }
int32_t YCounts(const CTelescope& t) { return t.raEncoderTicksGoto; }

int Send(CTelescope& t, const char* command) { return t.sendReceive(command, strlen(command), nullptr, 0, 0); }

int Send(CTelescope& t, const char* format, auto first, auto... values)
{
    // snprintf returns the full length even when it cuts the text, so a command must stay under 64
    // characters. The longest format here, with two long values, needs at most 43.
    char command[64];
    const int length = snprintf(command, sizeof command, format, first, values...);
    return t.sendReceive(command, static_cast<size_t>(length), nullptr, 0, 0);
}

int Ask(CTelescope& t, const char* command, char* reply, int replyLength)
{
    // Clears one byte more than replyLength, so the caller's buffer must have that extra byte (41
    // for 40); it keeps a reply of full length terminated for the parsers.
    memset(reply, 0, static_cast<size_t>(replyLength) + 1);
    return t.sendReceive(command, strlen(command), reply, replyLength, kCR);
}

// A configuration or speed value: the number from the reply's second character.
int AskNumber(CTelescope& t, const char* command, long* value)
{
    char reply[41];
    const int result = Ask(t, command, reply, 40);
    if (result != ScopeSuccess) return result;
    // The letter that opens the reply is skipped, so "A1200" gives 1200. Without digits, or with
    // an empty reply in the cleared buffer, strtol leaves end at its start and the reply is bad.
    char* end = nullptr;
    *value = strtol(reply + 1, &end, 10);
    return end == reply + 1 ? ScopeBadReply : ScopeSuccess;
}

// The positions of both motors ("X%ld Y%ld" at the start of the reply to a lone CR).
int ReadMotors(CTelescope& t, long* x, long* y)
{
    char reply[41];
    const int result = Ask(t, "\r", reply, 40);
    if (result != ScopeSuccess) return result;
    return sscanf(reply, "X%ld Y%ld", x, y) == 2 ? ScopeSuccess : ScopeBadReply;
}

// The target's angles in the motors' frame: hour angle (right ascension of date minus the local
// sidereal time) and declination, or azimuth and altitude.
void TargetAngles(const CTelescope& t, double ra, double dec, double* longitude, double* latitude)
{
    if (t.siTechEquatorial) {
        double dateRa;
        t.j2000ToDate(ra, dec, &dateRa, latitude);
        *longitude = dateRa - t.siderealTime;
    } else {
        t.j2000ToHorizon(ra, dec, longitude, latitude);
    }
}

// The count of the angle that lies within half a revolution of the motor's present count.
long NearestCount(double angle, int32_t counts, long present)
{
    // Example with 1000 counts a turn: a quarter turn gives 250; with the motor at 900 that is 650
    // behind, more than half a turn, so one turn is added and the target 1250 is only 350 ahead.
    // The counts must not be zero, because the loops would then add nothing and might never end;
    // SiTechGotoRaDec checks this first.
    long target = static_cast<long>(angle * counts / kTwoPi);
    const long turn = std::labs(counts);
    while (target - present > turn / 2) target -= turn;
    while (target - present < -turn / 2) target += turn;
    return target;
}

// parts divides a revolution: 360 makes the tolerance one degree, 21600 one arcminute. With
// 8640000 counts that is 24000 and 400 counts. fabs lets negative counts work too.
bool Within(long a, long b, int32_t counts, double parts) { return std::labs(a - b) < std::fabs(counts / parts); }

}  // namespace

int SiTechOpen(CTelescope& t)
{
    const int result = t.openLink(19200, 'N', 8, 1);
    if (result != ScopeSuccess) return result;
    t.siTechEquatorial = t.mountType < 3;
    struct Query {
        const char* command;
        const char* format;
        int32_t* value;
    } queries[] = {
        {"XXU\r", "U%d", &t.decEncoderTicksGoto},
        {"XXV\r", "V%d", &t.raEncoderTicksGoto},
        {"XXT\r", "T%d", &t.decEncoderTicks},
        {"XXZ\r", "Z%d", &t.raEncoderTicks},
    };
    for (const Query& q : queries) {
        // A count that is already set is kept; only a zero is asked from the controller.
        if (*q.value != 0) continue;
        char reply[81];
        const int asked = Ask(t, q.command, reply, 80);
        if (asked != ScopeSuccess) return asked;
        if (sscanf(reply, q.format, q.value) != 1) return ScopeBadReply;
    }
    t.initPointingModelFromTicks();
    return result;
}

int SiTechGetRaDec(CTelescope& t, double* ra, double* dec)
{
    char reply[41];
    const int result = Ask(t, "\r", reply, 40);
    if (result != ScopeSuccess) return result;
    long x, y;
    int axis1, axis2;
    if (sscanf(reply, "X%ld Y%ld XZ%d YZ%d", &x, &y, &axis1, &axis2) != 4) return ScopeBadReply;
    t.rawAxis1Reading = axis1;
    t.rawAxis2Reading = axis2;
    if (IsPushTo(t)) {
        t.rawReadingsToJ2000(ra, dec);
        return ScopeSuccess;
    }
    if (XCounts(t) == 0 || YCounts(t) == 0) return ScopeBadReply;
    double d = x * kTwoPi / XCounts(t);
    double a = y * kTwoPi / YCounts(t);
    if (t.siTechEquatorial) a += t.siderealTime;
    // A motor angle past the pole reads as the other side of the pole, half a turn round.
    d = NormalizeAngle2Pi(d);
    // Examples: 350 degrees becomes -10; 100 degrees becomes 80 with the other axis turned by 180.
    if (d > (1.5 * kPi)) {
        d -= kTwoPi;
    } else if (d > kHalfPi) {
        d = kPi - d;
        a += kPi;
    }
    a = NormalizeAngle2Pi(a);
    if (t.siTechEquatorial)
        t.dateToJ2000(a, d, ra, dec);
    else
        t.horizonToJ2000(a, d, ra, dec);

    // Arrival is checked only while a goto is under way, and on both motors. The tight test, one
    // arcminute, comes first, so a slew that is already there stops instead of being repeated.
    if (t.isSlewing) {
        if (Within(x, t.siTechTargetX, XCounts(t), 21600) && Within(y, t.siTechTargetY, YCounts(t), 21600)) {
            SleepMs(250);
            SiTechStop(t);
        } else if (t.siTechRefinePending && Within(x, t.siTechTargetX, XCounts(t), 360) &&
                   Within(y, t.siTechTargetY, YCounts(t), 360)) {
            SiTechGotoRaDec(t, t.siTechRefineRA, t.siTechRefineDec);
            // Cleared after the call, because the goto sets the flag itself; this order keeps the
            // repeat to a single one.
            t.siTechRefinePending = false;
        }
    }
    return ScopeSuccess;
}

int SiTechGotoRaDec(CTelescope& t, double ra, double dec)
{
    long x, y;
    int result = ReadMotors(t, &x, &y);
    if (result != ScopeSuccess) return result;
    if (XCounts(t) == 0 || YCounts(t) == 0) return ScopeBadReply;
    double longitude, latitude;
    TargetAngles(t, ra, dec, &longitude, &latitude);
    const long targetY = NearestCount(longitude, YCounts(t), y);
    const long targetX = NearestCount(latitude, XCounts(t), x);

    SleepMs(250);
    long speedX, speedY;
    if ((result = AskNumber(t, "XXA\r", &speedX)) != ScopeSuccess) return result;
    if ((result = AskNumber(t, "XXB\r", &speedY)) != ScopeSuccess) return result;
    if ((result = Send(t, "X%ldS%ld\r", targetX, speedX)) != ScopeSuccess) return result;
    if ((result = Send(t, "Y%ldS%ld\r", targetY, speedY)) != ScopeSuccess) return result;

    t.siTechTargetX = static_cast<int32_t>(targetX);
    t.siTechTargetY = static_cast<int32_t>(targetY);
    // A long slew lands less precisely: it is repeated once from within 1 degree.
    t.siTechRefinePending = !Within(targetX, x, XCounts(t), 360) && !Within(targetY, y, YCounts(t), 360);
    // The flag needs both motors a degree or more from their targets; a move along one axis alone
    // is not repeated.
    if (t.siTechRefinePending) {
        t.siTechRefineRA = ra;
        t.siTechRefineDec = dec;
    }
    t.isSlewing = true;
    SleepMs(250);
    return ScopeSuccess;
}

int SiTechStop(CTelescope& t)
{
    int result;
    if (t.siTechEquatorial) {
        result = Send(t, "XS0\r");
        if (result == ScopeSuccess) {
            SleepMs(250);
            result = SiTechSetTracking(t, true);
        }
    } else {
        result = Send(t, "XNT\r");
        SleepMs(250);
        const int second = Send(t, "YNT\r");
        if (result == ScopeSuccess) result = second;
    }
    t.isSlewing = false;
    SleepMs(250);
    return result;
}

int SiTechSetTracking(CTelescope& t, bool on)
{
    char reply[81];
    int result = Ask(t, "XB\r", reply, 80);
    if (result != ScopeSuccess) return result;
    // Only the bits of value 8 and 16 change and the rest go back as read: 9 becomes 17 on an
    // equatorial mount, and 17 becomes 9 on an alt-azimuth one.
    short bits = 0;
    if (sscanf(reply, "B%hd", &bits) != 1) return ScopeBadReply;
    // The equatorial motor angle is right ascension minus sidereal time and falls as time passes,
    // so positive counts need a negative far target. With 8000000 counts the tracking speed below
    // is 3115.
    const int farTarget = YCounts(t) <= 0 ? kFarTarget : -kFarTarget;
    if (on) {
        // Equatorial mounts track on the right-ascension motor alone, alt-azimuth mounts on both.
        const short value =
            t.siTechEquatorial ? static_cast<short>((bits | 16) & ~8) : static_cast<short>((bits | 8) & ~16);
        result = Send(t, "XB%hd\r", value);
        if (t.siTechEquatorial)
            result = Send(t, "Y%dS%d\r", farTarget, static_cast<int>(std::fabs(YCounts(t) * kSiderealSpeed)));
    } else {
        result = Send(t, "Y%dS0\r", YCounts(t));
        if (result == ScopeSuccess && !t.siTechEquatorial) {
            SleepMs(125);
            result = Send(t, "X%dS0\r", XCounts(t));
        }
        if (t.siTechEquatorial) result = Send(t, "Y%dS%d\r", farTarget, 0);
    }
    // Switching tracking on or off also abandons a goto, so a later position read sends no stop or
    // repeat for it.
    t.isSlewing = false;
    t.siTechRefinePending = false;
    return result;
}

int SiTechMove(CTelescope& t, int directions, bool start)
{
    if (!start) return SiTechStop(t);
    long x, y;
    int result = ReadMotors(t, &x, &y);
    if (result != ScopeSuccess) return result;
    SleepMs(250);
    const bool xAxis = directions == CTelescope::North || directions == CTelescope::South;
    const bool yAxis = directions == CTelescope::East || directions == CTelescope::West;
    if (xAxis || yAxis) {
        // Speed commands by slew-rate index: X ones for north and south, Y ones for east and west.
        static const char* const kSpeed[4][2] = {
            {"XXH\r", "XXI\r"}, {"XXC\r", "XXD\r"}, {"XXA\r", "XXB\r"}, {"XXA\r", "XXB\r"}};
        // Rates outside 1 to 4 are clamped. Rates 3 and 4 read the same configured speed, and 3
        // halves it: 3001 becomes 1500.
        const int index = std::clamp<int>(t.slewRate, 1, 4);
        long speed;
        result = AskNumber(t, kSpeed[index - 1][yAxis ? 1 : 0], &speed);
        if (result != ScopeSuccess) return result;
        if (index == 3) speed /= 2;
        // One revolution away in the direction of the button.
        if (xAxis) {
            const long target = directions == CTelescope::North ? x + XCounts(t) : x - XCounts(t);
            result = Send(t, "X%ldS%ld\r", target, speed);
        } else {
            // East raises the motor angle on an equatorial mount, where it grows with right
            // ascension, and lowers it on an alt-azimuth one. The signed counts keep this true
            // when they are negative.
            const long step = t.siTechEquatorial ? YCounts(t) : -YCounts(t);
            const long target = directions == CTelescope::East ? y + step : y - step;
            result = Send(t, "Y%ldS%ld\r", target, speed);
        }
    }
    SleepMs(500);
    return result;
}

int SiTechSyncRaDec(CTelescope& t, double ra, double dec)
{
    if (IsPushTo(t)) return t.addAlignmentReference(PointingSyncDriver::SiTech, ra, dec);
    double longitude, latitude;
    TargetAngles(t, ra, dec, &longitude, &latitude);
    int result = Send(t, "XF%ld\r", static_cast<long>(latitude * XCounts(t) / kTwoPi));
    if (result == ScopeSuccess) result = Send(t, "YF%ld\r", static_cast<long>(longitude * YCounts(t) / kTwoPi));
    if (result != ScopeSuccess) return result;
    return SiTechSetTracking(t, true);
}

// Sent in hundredths of a degree, rounded and padded to four characters: 45.5 degrees goes out as
// 4550, 5.25 as a space and 525.
int SiTechSetLatitude(CTelescope& t, double latitude) { return Send(t, "XXL%4.0f\r", latitude * kRadToDeg * 100); }
