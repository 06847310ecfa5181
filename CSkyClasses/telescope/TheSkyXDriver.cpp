/*
 * Drives a mount by filling numbers into fixed JavaScript programs, sending one per exchange and
 * judging the text that comes back. Actions expect an answer beginning with "OK", while position
 * and slew state are parsed as numbers. Targets pass from J2000 radians to hours and degrees of
 * date on the way out, and readings take the opposite path. The isSlewing flag of CTelescope links
 * the calls: while it is set, each position reading also asks whether the slew has ended, and a
 * stop sends its script.
 */
#include "TheSkyXDriver.h"

#include <cmath>
#include <cstdio>
#include <cstring>

#include "CTelescope.h"
#include "SkyConstants.h"
#include "TelescopeResults.h"

namespace {

// Longest answer requested; the reply buffers are one character larger.
constexpr int kReplyLength = 80;

#define SKYX_HEAD "/* Java Script */"
// Ends inside an open if block. Each script that uses it has to close that block and supply the
// else branch holding its real work.
#define SKYX_CONNECT "sky6RASCOMTele.Connect();if (sky6RASCOMTele.IsConnected==0) {Out = \"Not connected\""

const char kConnectionTest[] = SKYX_HEAD "var Out;" SKYX_CONNECT ";} else {Out = \"OK\";}";
const char kPosition[] = SKYX_HEAD "var Out;" SKYX_CONNECT
                                   ";} else {sky6RASCOMTele.GetRaDec();"
                                   "Out = String(sky6RASCOMTele.dRa) + \",\" + String(sky6RASCOMTele.dDec);}";
const char kSlewFinished[] = SKYX_HEAD "var Out;" SKYX_CONNECT ";} else {Out = String(sky6RASCOMTele.IsSlewComplete);}";
// Asynchronous mode lets the script answer "OK" once the slew is under way; SkyXGetRaDec later
// finds out when it has finished. The placeholders stand in the same order as in kSync, right
// ascension first, because one snprintf call fills either text.
const char kGoto[] = SKYX_HEAD "var TargetRA = \"%lf\";var TargetDec = \"%lf\";var Out;" SKYX_CONNECT
                               "} else {sky6RASCOMTele.Asynchronous = true;"
                               "sky6RASCOMTele.SlewToRaDec(TargetRA, TargetDec,\"\");Out = \"OK\";}";
const char kSync[] = SKYX_HEAD "var TargetRA = \"%lf\";var TargetDec = \"%lf\";var Out;" SKYX_CONNECT
                               "} else {sky6RASCOMTele.Sync(TargetRA, TargetDec,\"\");Out = \"OK\";}";
const char kMotion[] = SKYX_HEAD "var Out;var Cmd = %d;var Direction = %d;var Rate = %d;" SKYX_CONNECT
                                 "} else {var param = String(Direction) + \"|\"+String(Rate);"
                                 "sky6RASCOMTele.DoCommand(Cmd,param);Out = \"OK\"}";
const char kAbort[] = SKYX_HEAD "var Out;" SKYX_CONNECT "} else {sky6RASCOMTele.Abort();Out = \"OK\"}";

#undef SKYX_HEAD
#undef SKYX_CONNECT

// Sends a script and reads TheSkyX's answer up to its "|".
int Run(CTelescope& t, const char* script, char* reply)
{
    // Leaves an empty string for the callers' parsing if no text arrives.
    reply[0] = '\0';
    return t.sendReceive(script, strlen(script), reply, kReplyLength, '|');
}

int RunExpectingOk(CTelescope& t, const char* script)
{
    char reply[kReplyLength + 1];
    const int result = Run(t, script, reply);
    if (result != ScopeSuccess) return result;
    // Compares just the first two characters. "Not connected" therefore ends as ScopeBadReply,
    // though the exchange itself succeeded.
    return strncmp(reply, "OK", 2) == 0 ? ScopeSuccess : ScopeBadReply;
}

int SendTarget(CTelescope& t, bool sync, double ra, double dec)
{
    // Only finite numbers go into a script.
    if (!std::isfinite(ra)) return ScopeInvalidRa;
    if (!std::isfinite(dec)) return ScopeInvalidDec;
    double dateRa, dateDec;
    t.j2000ToDate(ra, dec, &dateRa, &dateDec);
    // kGoto is the longer of the two templates, so this size serves a sync as well; the extra 64
    // characters leave room for the printed numbers.
    char script[sizeof kGoto + 64];
    if (SkyXTargetScript(sync, dateRa / kHourToRadFull, dateDec / kDegToRadFull, script, sizeof script) == 0)
        return ScopeInvalidRa;
    return RunExpectingOk(t, script);
}

}  // namespace

size_t SkyXTargetScript(bool sync, double hoursOfDate, double degreesOfDate, char* out, size_t capacity)
{
    const int n = snprintf(out, capacity, sync ? kSync : kGoto, hoursOfDate, degreesOfDate);
    // snprintf returns the length the whole text needs, so a value of capacity or more means it
    // was cut. Returning 0 then keeps a truncated script from being sent by SendTarget.
    return n > 0 && static_cast<size_t>(n) < capacity ? static_cast<size_t>(n) : 0;
}

size_t SkyXMotionScript(int command, int direction, int rate, char* out, size_t capacity)
{
    const int n = snprintf(out, capacity, kMotion, command, direction, rate);
    return n > 0 && static_cast<size_t>(n) < capacity ? static_cast<size_t>(n) : 0;
}

int SkyXOpen(CTelescope& t)
{
    // Either a numeric address or a host name is enough. The connection test then proves that
    // TheSkyX answers and has its telescope connected.
    if (t.ipAddress.s_addr == 0 && t.url.empty()) return ScopeLinkNotConfigured;
    return RunExpectingOk(t, kConnectionTest);
}

int SkyXGetRaDec(CTelescope& t, double* outRa, double* outDec)
{
    char reply[kReplyLength + 1];
    int result = Run(t, kPosition, reply);
    if (result != ScopeSuccess) return result;
    double hours, degrees;
    // An answer such as "5.5,-10.25" is read as hours and degrees. sscanf also accepts "nan" and
    // "inf", hence the finite tests; "Not connected" yields no number and is rejected.
    if (sscanf(reply, "%lf,%lf", &hours, &degrees) != 2 || !std::isfinite(hours) || !std::isfinite(degrees))
        return ScopeBadReply;
    double ra, dec;
    t.dateToJ2000(hours * kHourToRadFull, degrees * kDegToRadFull, &ra, &dec);
    // The slew query reuses the reply buffer, which is possible because the position has already
    // been converted. If the query fails the call fails, and the caller's outputs stay untouched.
    if (t.isSlewing) {
        result = Run(t, kSlewFinished, reply);
        if (result != ScopeSuccess) return result;
        int complete;
        if (sscanf(reply, "%d", &complete) != 1) return ScopeBadReply;
        t.isSlewing = complete == 0;
    }
    *outRa = ra;
    *outDec = dec;
    return ScopeSuccess;
}

int SkyXGotoRaDec(CTelescope& t, double ra, double dec) { return SendTarget(t, false, ra, dec); }

int SkyXSyncRaDec(CTelescope& t, double ra, double dec) { return SendTarget(t, true, ra, dec); }

int SkyXMove(CTelescope& t, int directions, bool start)
{
    int direction = 0;
    // Compares the whole value and not single bits. North has no case of its own and takes the
    // default 0.
    switch (directions) {
    case CTelescope::South: direction = 1; break;
    case CTelescope::East: direction = 3; break;
    case CTelescope::West: direction = 2; break;
    default: direction = 0; break;
    }
    static const int kRates[] = {2, 6, 9, 10};
    // Slew rate 3 selects 9, for example. Stopping, or a slew rate outside 1 to 4, gives 0 and
    // keeps the table index in range.
    const int rate = start && t.slewRate >= 1 && t.slewRate <= 4 ? kRates[t.slewRate - 1] : 0;
    char script[sizeof kMotion + 64];
    SkyXMotionScript(start ? 9 : 10, direction, rate, script, sizeof script);
    return RunExpectingOk(t, script);
}

int SkyXStop(CTelescope& t)
{
    if (!t.isSlewing) return ScopeSuccess;
    const int result = RunExpectingOk(t, kAbort);
    // Cleared just on success, so after a failed abort another stop request sends the script
    // again.
    if (result == ScopeSuccess) t.isSlewing = false;
    return result;
}
