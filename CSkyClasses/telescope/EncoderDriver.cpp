#include "EncoderDriver.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "CTelescope.h"
#include "SoftwareSync.h"
#include "TelescopeResults.h"

namespace {

constexpr char kCR = '\r';
// The ServoCAT's "no target" frame: its stop.
constexpr char kServoCatNoTarget[] = "g99.999 +99.999 ";

// A reply read into a zeroed buffer one longer than the longest reply, so it is always a string.
template <int N>
struct Reply {
    char text[N + 1] = {};
    static constexpr int length = N;
};

int SendOnly(CTelescope& t, const char* command, size_t length)
{
    return t.sendReceive(command, length, nullptr, 0, 0);
}

// The Sky Tracker's exchanges are single attempts; a command without reply does not wait.
int TrackerSend(CTelescope& t, const char* command, size_t length)
{
    t.flushInput();
    return t.transactOnce(command, length, nullptr, 0, 0, t.timeoutMs);
}

int TrackerAsk(CTelescope& t, const char* command, size_t length, char* reply, int replyLength, char terminator)
{
    t.flushInput();
    return t.transactOnce(command, length, reply, replyLength, terminator, t.timeoutMs);
}

// "Q" answered by "A": the Sky Tracker is ready for a command. Another answer gives -8; a link
// failure is returned as it is.
int TrackerHandshake(CTelescope& t)
{
    char byte[2] = {};
    const int result = TrackerAsk(t, "Q", 1, byte, 1, 0);
    if (result != ScopeSuccess) return result;
    return byte[0] == 'A' ? ScopeSuccess : ScopeNoHandshake;
}

bool ParseNumber(const char* text, double* value)
{
    char* end = nullptr;
    *value = strtod(text, &end);
    return end != text;
}

// A right ascension in hours and a declination in degrees that a sky position can have.
bool OnTheSky(double hours, double degrees) { return hours >= 0 && hours <= 24 && degrees >= -90 && degrees <= 90; }

}  // namespace

bool DscParsePosition(const char* reply, double* hours, double* degrees)
{
    if (strnlen(reply, 9) < 9) return false;
    return ParseNumber(reply + 1, hours) && ParseNumber(reply + 8, degrees) && OnTheSky(*hours, *degrees);
}

bool SkyTrackerParsePosition(const char* text, double* hours, double* degrees)
{
    if (strlen(text) != 15) return false;
    return ParseNumber(text, hours) && ParseNumber(text + 7, degrees) && OnTheSky(*hours, *degrees);
}

bool EncoderParseReadings(const char* reply, int* axis2, int* axis1)
{
    return sscanf(reply, reply[0] == 'Q' ? "Q%d%d" : "%d%d", axis2, axis1) == 2;
}

int EncoderBoxOpen(CTelescope& t)
{
    int result = t.openLink(9600, 'N', 8, 1);
    if (result != ScopeSuccess) return result;
    Reply<80> reply;
    result = t.transactOnce("QQQQQQQQQQQQ", 12, reply.text, reply.length, kCR, 5000);
    if (result != ScopeSuccess) return result;
    int axis2 = 0, axis1 = 0;
    if (!EncoderParseReadings(reply.text, &axis2, &axis1)) return ScopeBadReply;
    t.rawAxis2Reading = axis2;
    t.rawAxis1Reading = axis1;

    if (t.raEncoderTicks == 0 || t.decEncoderTicks == 0) {
        // The maker's own telescopes take their ticks from the preset only.
        if (t.scopeId == 51) return ScopeSuccess;
        int ticks2 = 9216, ticks1 = 9216;
        if (t.scopeId != 56) {
            Reply<15> ticks;
            if (t.sendReceive("H", 1, ticks.text, ticks.length, kCR) != ScopeSuccess ||
                sscanf(ticks.text, "%d%d", &ticks2, &ticks1) != 2 || ticks2 == 0 || ticks1 == 0)
                return ScopeBadReply;
        }
        t.raEncoderTicks = ticks2;
        t.decEncoderTicks = ticks1;
    }
    t.initPointingModelFromTicks();
    return ScopeSuccess;
}

int EncoderBoxGetRaDec(CTelescope& t, double* ra, double* dec)
{
    Reply<80> reply;
    const int result = t.sendReceive("Q", 1, reply.text, reply.length, kCR);
    if (result != ScopeSuccess) return result;
    int axis2 = 0, axis1 = 0;
    // A reply that does not parse leaves the previous readings.
    if (EncoderParseReadings(reply.text, &axis2, &axis1)) {
        t.rawAxis2Reading = axis2;
        t.rawAxis1Reading = axis1;
    }
    t.rawReadingsToJ2000(ra, dec);
    return ScopeSuccess;
}

int EncoderAddAlignmentReference(CTelescope& t, double ra, double dec)
{
    return t.addAlignmentReference(PointingSyncDriver::EncoderBox, ra, dec);
}

int DscOpen(CTelescope& t)
{
    const int result = t.openLink(9600, 'N', 8, 1);
    if (result == ScopeSuccess && t.scopeId == 62) {
        // The ServoCAT names its firmware in five characters; motion needs "62.P" or later.
        memset(t.firmwareVersion, 0, sizeof t.firmwareVersion);
        t.transactOnce("v", 1, t.firmwareVersion, 5, 0, 1000);
        t.firmwareVersion[5] = '\0';
    }
    return result;
}

int DscGetRaDec(CTelescope& t, double* outRa, double* outDec)
{
    Reply<16> reply;
    const int result = t.sendReceive("\r", 1, reply.text, reply.length, 0);
    if (result != ScopeSuccess) return result;
    double hours = 0, degrees = 0;
    if (!DscParsePosition(reply.text, &hours, &degrees)) return ScopeBadReply;
    double ra = hours * kHourToRad, dec = degrees * kDegToRad;
    ApplySyncOffset(t, ra, dec, +1);
    EndGotoNearTarget(t, ra, dec);
    *outRa = ra;
    *outDec = dec;
    return ScopeSuccess;
}

int DscSyncRaDec(CTelescope& t, double ra, double dec) { return SoftwareSyncRaDec(t, DscGetRaDec, ra, dec); }

namespace {

// Sends a 16-character ServoCAT frame whose last character checks characters 2 to 15.
int ServoCatSendFrame(CTelescope& t, char* frame)
{
    char check = 0;
    for (int i = 1; i < 15; i++) check = static_cast<char>(check ^ frame[i]);
    frame[15] = check;
    return SendOnly(t, frame, 16);
}

}  // namespace

int ServoCatGotoRaDec(CTelescope& t, double ra, double dec)
{
    ApplySyncOffset(t, ra, dec, -1);
    char frame[32];
    if (dec >= -kHalfPi && dec <= kHalfPi && ra >= 0 && ra < kTwoPi)
        snprintf(frame, sizeof frame, "g%06.3lf %+07.3lf ", ra * kRadToHour, dec * kRadToDeg);
    else
        snprintf(frame, sizeof frame, "%s", kServoCatNoTarget);
    return ServoCatSendFrame(t, frame);
}

// The stop is the frame of a target out of range; it is sent as such, so that no sync offset
// can turn it into a real target.
int ServoCatStop(CTelescope& t)
{
    char frame[sizeof kServoCatNoTarget];
    memcpy(frame, kServoCatNoTarget, sizeof frame);
    return ServoCatSendFrame(t, frame);
}

int ServoCatMove(CTelescope& t, int directions, bool start)
{
    if (t.scopeId != 62 || strncmp(t.firmwareVersion, "62.P", sizeof t.firmwareVersion) < 0)
        return ScopeCommandNotSupported;
    char speed = '0';
    if (start) speed = (t.slewRate >= 1 && t.slewRate <= 4) ? static_cast<char>('0' + t.slewRate) : '\0';
    char letters[2];
    int count = 0;
    if (directions & 3) letters[count++] = (directions & 1) ? 'N' : 'S';
    if (directions & 12) letters[count++] = (directions & 4) ? 'E' : 'W';
    for (int i = 0; i < count; i++) {
        const char command[4] = {'M', letters[i], speed, static_cast<char>(letters[i] ^ speed)};
        Reply<1> reply;
        const int result = t.sendReceive(command, 4, reply.text, 1, 0);
        if (result != ScopeSuccess) return result;
        if (reply.text[0] != 'M') return ScopeBadReply;
    }
    return ScopeSuccess;
}

int SkyTrackerOpen(CTelescope& t) { return t.openLink(9600, 'N', 8, 2); }

int SkyTrackerGetRaDec(CTelescope& t, double* outRa, double* outDec)
{
    const int handshake = TrackerHandshake(t);
    if (handshake != ScopeSuccess) return handshake;
    Reply<16> reply;
    TrackerAsk(t, "\r", 1, reply.text, reply.length, kCR);
    // The position is 15 characters before the carriage return.
    char* end = strchr(reply.text, kCR);
    if (end) *end = '\0';
    const int result = TrackerSend(t, "q", 1);
    double hours = 0, degrees = 0;
    if (!SkyTrackerParsePosition(reply.text, &hours, &degrees)) return ScopeBadReply;
    double ra, dec;
    t.dateToJ2000(hours * kHourToRad, degrees * kDegToRad, &ra, &dec);
    EndGotoNearTarget(t, ra, dec);
    *outRa = ra;
    *outDec = dec;
    return result;
}

namespace {

// The Sky Tracker's target command after its handshake; its one-byte answer when asked for.
int SkyTrackerSendTarget(CTelescope& t, double ra, double dec, char* answer)
{
    double dateRa, dateDec;
    t.j2000ToDate(ra, dec, &dateRa, &dateDec);
    char command[40];
    snprintf(command, sizeof command, "L99 %06.3f %0+7.3f\r", dateRa * kRadToHour, dateDec * kRadToDeg);
    const int handshake = TrackerHandshake(t);
    if (handshake != ScopeSuccess) return handshake;
    char reply[2] = {};
    TrackerAsk(t, command, strlen(command), reply, 1, 0);
    *answer = reply[0];
    return ScopeSuccess;
}

}  // namespace

int SkyTrackerGotoRaDec(CTelescope& t, double ra, double dec)
{
    char answer;
    const int result = SkyTrackerSendTarget(t, ra, dec, &answer);
    if (result != ScopeSuccess) return result;
    TrackerSend(t, "q", 1);
    return TrackerSend(t, "G", 1);
}

int SkyTrackerSyncRaDec(CTelescope& t, double ra, double dec)
{
    char answer = 0;
    const int result = SkyTrackerSendTarget(t, ra, dec, &answer);
    if (result != ScopeSuccess) return result;
    if (answer != 'A') return ScopeNoHandshake;
    TrackerSend(t, "N", 1);
    return TrackerSend(t, "q", 1);
}

int SkyTrackerMove(CTelescope& t, int directions, bool start)
{
    if (!start) return TrackerSend(t, directions ? "b" : "U", 1);
    static const char kLetters[] = "udlr";
    int result = ScopeSuccess;
    for (int bit = 0; bit < 4; bit++)
        if (directions & (1 << bit)) result = TrackerSend(t, &kLetters[bit], 1);
    return result;
}
