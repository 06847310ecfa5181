/*
 * Turns telescope operations into short text exchanges with the mount over the link held by
 * CTelescope. Targets arrive as J2000 radians, are moved to coordinates of date, split into
 * sexagesimal fields and printed at fixed width; position replies take the opposite path. The
 * time, latitude, side and "Z" commands ask for no reply and are followed by a pause, while GoTo,
 * sync and position reading judge an answer. The routines share temmaSide, the driver's record of
 * the pier side: opening sets it, switching flips it, a position reply may correct it, and a sync
 * consults it before sending its target.
 */
#include "TemmaDriver.h"

#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "Calendars.h"
#include "CTelescope.h"
#include "SexagesimalFields.h"
#include "SkyConstants.h"
#include "SocketUtilities.h"
#include "SoftwareSync.h"
#include "TelescopeResults.h"

namespace {

constexpr double kHalfSecondOfHour = 0.5 / 3600;
constexpr double kSettleMs = 250;

Sexagesimal Split(double value) { return SplitSexagesimal(value); }

// The floor brings negative hours into the day as well: -1 becomes 23, and 24.0001 becomes 0.0001.
double ReduceHours(double hours) { return hours - 24 * std::floor(hours / 24); }

// Asks for a reply of length 0, so success says nothing about whether the mount carried the
// command out.
int SendOnly(CTelescope& t, const char* command) { return t.sendReceive(command, 0, nullptr, 0, 0); }

// Now on the mount's clock: the device's local civil date less the telescope's zone offset.
double JulianDateNow(const CTelescope& t) { return CurrentLocalJulianDate() - t.timeZone; }

// A target of date in the fields of the "P" and "D" commands.
struct TemmaTarget {
    short raHours, raMinutes;
    // Hundredths of a minute of time, still with a fraction; the "%02.0f" in SendTarget rounds
    // them.
    double raHundredths;
    char sign;
    short decDegrees, decMinutes;
    double decTenths;
};

TemmaTarget FormatTarget(double raOfDate, double decOfDate)
{
    TemmaTarget target{};
    double hours = ReduceHours(raOfDate / kHourToRadFull);
    Sexagesimal ra = Split(hours);
    // Seconds of 59.8 would be 99.67 hundredths and print as "100", one digit too many, which
    // shifts the later fields. The added half second turns 5h 59m 59.8s into 6h 0m 0.3s, and
    // ReduceHours brings a carry past 24 h back to 0.
    if (ra.seconds > 59.5) ra = Split(ReduceHours(hours + kHalfSecondOfHour));
    target.raHours = ra.units;
    target.raMinutes = ra.minutes;
    target.raHundredths = ra.seconds / 60 * 100;

    double degrees = decOfDate / kDegToRadFull;
    Sexagesimal dec = Split(degrees);
    // 1/600 degree is 6 arcseconds, so 12 degrees 34' 55" becomes 12 degrees 35' 1". The step goes
    // away from zero, which carries the magnitude on both sides of the equator.
    if (dec.seconds >= 54) dec = Split(degrees + (degrees < 0 ? -1.0 : 1.0) / 600);
    target.decDegrees = dec.units;
    target.decMinutes = dec.minutes;
    // Tenths of an arcminute in even steps: 40" gives floor(3.33) * 2 = 6. After the carry above
    // the largest value is 8, so the field stays one digit wide.
    target.decTenths = std::floor(dec.seconds / 12) * 2;
    const bool zero = dec.units == 0 && dec.minutes == 0 && target.decTenths == 0;
    target.sign = zero ? ' ' : dec.sign;
    return target;
}

// Sends a "P" (GoTo) or "D" (sync) command and reads the mount's "R" answer.
int SendTarget(CTelescope& t, char command, double raOfDate, double decOfDate)
{
    const TemmaTarget f = FormatTarget(raOfDate, decOfDate);
    char text[48];
    snprintf(text, sizeof text, "%c%02hd%02hd%02.0f%c%02hd%02hd%1.0f\r\n", command, f.raHours, f.raMinutes,
             f.raHundredths, f.sign, f.decDegrees, f.decMinutes, f.decTenths);
    char reply[8] = {};
    const int result = t.sendReceive(text, 0, reply, 4, '\n');
    if (result != ScopeSuccess) return result;
    if (reply[0] != 'R') return ScopeBadReply;
    // The digit after "R" decides the result; anything outside 0 to 4 counts as a command the
    // mount does not support.
    switch (reply[1]) {
    case '0':
    case '1': return ScopeSuccess;
    case '2':
    case '3': return ScopeOutOfReach;
    case '4': return ScopeBelowHorizon;
    default: return ScopeCommandNotSupported;
    }
}

// Reads count decimal digits at text; false when one of them is not a digit.
bool Digits(const char* text, int count, int* value)
{
    *value = 0;
    for (int i = 0; i < count; i++) {
        // The cast keeps isdigit defined for bytes above 127. On failure *value holds just the
        // digits read so far and must not be used.
        if (!isdigit(static_cast<unsigned char>(text[i]))) return false;
        *value = *value * 10 + (text[i] - '0');
    }
    return true;
}

}  // namespace

int TemmaOpen(CTelescope& t)
{
    const int result = t.openLink(19200, 'E', 8, 1);
    // West is an assumption that holds until TemmaSwitchSide flips it or a position reply names
    // the side.
    if (result == ScopeSuccess) t.temmaSide = 'W';
    return result;
}

int TemmaSetSiderealTime(CTelescope& t, double jdUT, double longitude)
{
    const double hours = LocalSiderealTime(jdUT, longitude) / kHourToRadFull;
    Sexagesimal s = Split(hours);
    // "%02.0f" would print 59.7 as 60. With the half second added, 23h 59m 59.7s wraps to 0h 0m
    // 0.2s and is sent as "T000000".
    if (s.seconds >= 59.5) s = Split(ReduceHours(hours + kHalfSecondOfHour));
    char command[32];
    snprintf(command, sizeof command, "T%02hd%02hd%02.0f\r\n", s.units, s.minutes, s.seconds);
    const int result = SendOnly(t, command);
    if (result == ScopeSuccess) SleepMs(kSettleMs);
    return result;
}

int TemmaSetLatitude(CTelescope& t, double latitude)
{
    const double degrees = latitude / kDegToRadFull;
    Sexagesimal s = Split(degrees);
    // The last field is tenths of an arcminute, and 57" or more would round to a two-digit 10. A
    // nudge of 3" (3.6" for southern latitudes) carries it: 45 degrees 59' 58" is sent as 46
    // degrees 00' and 0 tenths.
    if (s.seconds >= 57) s = Split(degrees > 0 ? degrees + 0.0008333333333333334 : degrees - 0.001);
    char command[32];
    snprintf(command, sizeof command, "I%c%02hd%02hd%1.0f\r\n", s.sign, s.units, s.minutes, s.seconds / 6);
    const int result = SendOnly(t, command);
    if (result == ScopeSuccess) SleepMs(kSettleMs);
    return result;
}

int TemmaSwitchSide(CTelescope& t)
{
    const int result = SendOnly(t, "PT\r\n");
    if (result == ScopeSuccess) {
        SleepMs(kSettleMs);
        t.temmaSide = t.temmaSide == 'W' ? 'E' : 'W';
    }
    return result;
}

int TemmaGetRaDec(CTelescope& t, double* outRa, double* outDec)
{
    char reply[256] = {};
    const int result = t.sendReceive("E\r\n", 0, reply, 255, '\n');
    if (result != ScopeSuccess) return result;
    double ra, dec;
    if (reply[0] == 'E') {
        // E hh mm cc s dd mm t [side]: every field must be there and be digits, otherwise the
        // reply is cut short or garbled.
        int hours, minutes, hundredths, degrees, arcMinutes, tenths;
        const char sign = reply[7];
        // Thirteen characters reach through the tenths digit, so the fixed offsets below stay
        // inside the text. The side letter at index 13 is optional; without it that byte is zero
        // and temmaSide keeps its value.
        if (strlen(reply) < 13 || !Digits(reply + 1, 2, &hours) || !Digits(reply + 3, 2, &minutes) ||
            !Digits(reply + 5, 2, &hundredths) || (sign != '+' && sign != '-' && sign != ' ') ||
            !Digits(reply + 8, 2, &degrees) || !Digits(reply + 10, 2, &arcMinutes) || !Digits(reply + 12, 1, &tenths))
            return ScopeBadReply;
        // For "E053050-05123W" this gives 5h 30.50m, or 5.5083 h, and a declination of -(5 + 12/60
        // + 18/3600) = -5.205 degrees. The sign is applied last, so that it covers the minutes and
        // tenths too.
        ra = (hours + minutes / 60.0 + hundredths / 100.0 / 60.0) * kHourToRadFull;
        dec = (degrees + arcMinutes / 60.0 + tenths * 6 / 3600.0) * kDegToRadFull;
        if (sign == '-') dec = -dec;
        if (reply[13] == 'W' || reply[13] == 'E') t.temmaSide = reply[13];
        t.dateToJ2000(ra, dec, &ra, &dec);
    } else if (reply[0] == 'F') {
        // The mount is busy (slewing): it keeps the position last read.
        ra = t.lastRA;
        dec = t.lastDec;
    } else {
        return ScopeBadReply;
    }
    EndGotoNearTarget(t, ra, dec);
    *outRa = ra;
    *outDec = dec;
    return ScopeSuccess;
}

int TemmaGotoRaDec(CTelescope& t, double ra, double dec)
{
    // A failed time update does not stop the GoTo; the "P" exchange reports the link's state.
    TemmaSetSiderealTime(t, JulianDateNow(t), t.longitude);
    double dateRa, dateDec;
    t.j2000ToDate(ra, dec, &dateRa, &dateDec);
    return SendTarget(t, 'P', dateRa, dateDec);
}

int TemmaSyncRaDec(CTelescope& t, double ra, double dec)
{
    double dateRa, dateDec;
    t.j2000ToDate(ra, dec, &dateRa, &dateDec);
    TemmaSetSiderealTime(t, JulianDateNow(t), t.longitude);
    const int result = SendOnly(t, "Z\r\n");
    if (result != ScopeSuccess) return result;
    SleepMs(kSettleMs);
    const double jd = JulianDateNow(t);
    // The time goes out again after "Z" and its pause, from a fresh date. The same jd serves the
    // hour angle below, so the side is chosen for the time just sent.
    TemmaSetSiderealTime(t, jd, t.longitude);
    SleepMs(kSettleMs);

    // East of the meridian (hour angle between 12 h and 24 h) the mount works from the west side.
    double d = dateRa - LocalSiderealTime(jd, t.longitude);
    // With sidereal time 4 h, a target at 6 h gives d = 2 h and side W; a target at 2 h gives -2
    // h, which wraps to 22 h and side E.
    if (d < 0) d += kTwoPiFull;
    const char wanted = d <= kPiFull ? 'W' : 'E';
    if (wanted != t.temmaSide) TemmaSwitchSide(t);
    SleepMs(kSettleMs);
    return SendTarget(t, 'D', dateRa, dateDec);
}

int TemmaMove(CTelescope& t, int directions, bool start)
{
    // "M@" is the motion command with no direction bit set, whichever directions are passed in.
    if (!start) return SendOnly(t, directions != 0 ? "M@\r\n" : "PS\r\n");
    // 64 is '@', and the flags added to it stay within printable ASCII. North at slew rate 4 is 64
    // + 1 + 8 = 73, sent as "MI".
    int code = 64;
    if (t.slewRate == 4) code |= 1;
    if (directions & CTelescope::West) code |= 2;
    if (directions & CTelescope::East) code |= 4;
    if (directions & CTelescope::North) code |= 8;
    if (directions & CTelescope::South) code |= 16;
    char command[8];
    snprintf(command, sizeof command, "M%c\r\n", static_cast<char>(code));
    return SendOnly(t, command);
}

int TemmaStop(CTelescope& t) { return TemmaMove(t, 0, false); }

// Sidereal time follows from the instant and the longitude alone, so the daylight saving and zone
// arguments are ignored. A failed latitude command keeps the time from being sent.
int TemmaSendTimeAndLocation(CTelescope& t, bool, double jd, double, double longitude, double latitude)
{
    int result = TemmaSetLatitude(t, latitude);
    if (result == ScopeSuccess) result = TemmaSetSiderealTime(t, jd, longitude);
    return result;
}
