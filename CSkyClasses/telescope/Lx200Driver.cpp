/*
 * Translates telescope operations into text commands ended by "#", in dialects chosen by
 * t.scopeId, and turns the replies into radians and result codes. All traffic goes through
 * CTelescope, mostly by the small Send and Ask helpers. Callers give and receive J2000 positions,
 * while the mount works in coordinates of date, so reading, GoTo and sync convert on the way.
 * Lx200Open has to come first, because it sets the precision flag and the firmware date that later
 * pick the command format. A GoTo or sync first sends right ascension, then declination, then the
 * action, and stops at the first failure. The functions at the end start up and park one kind of
 * mount and reuse the site, date and target commands.
 */
#include "Lx200Driver.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "Calendars.h"
#include "CTelescope.h"
#include "SexagesimalFields.h"
#include "SkyConstants.h"
#include "SocketUtilities.h"
#include "TelescopeResults.h"

namespace {

bool Between(int id, int first, int last) { return id >= first && id <= last; }

// Id 20 with firmware dated 2017-10-01 or later speaks the newer numeric commands.
bool NewNumeric(const CTelescope& t) { return t.scopeId == 20 && strcmp(t.firmwareVersion, "171001") >= 0; }

// Asks for no reply bytes, so success cannot show whether the mount obeyed.
int Send(CTelescope& t, const char* command) { return t.sendReceive(command, 0, nullptr, 0, 0); }

// Reads either a fixed number of bytes (terminator 0) or text up to the terminator. The callers'
// buffers are at least one byte longer than length. The reply is emptied first so that no stale
// text can be parsed.
int Ask(CTelescope& t, const char* command, char* reply, int length, char terminator)
{
    reply[0] = '\0';
    return t.sendReceive(command, 0, reply, length, terminator);
}

// A one-byte answer; the result and the byte.
int AskByte(CTelescope& t, const char* command, char* byte)
{
    char reply[2] = {};
    const int result = Ask(t, command, reply, 1, 0);
    *byte = reply[0];
    return result;
}

// For commands whose answer is read but not judged: a '0' byte still gives success here. Callers
// that must notice a refusal use AskByte and look at the byte.
int AskByteOnly(CTelescope& t, const char* command)
{
    char byte;
    return AskByte(t, command, &byte);
}

// The reply without blanks and tabs, up to its "#", at most 32 characters.
void CleanReply(const char* reply, char* out)
{
    // The limit counts input characters, blanks included, so out never needs more than the 33
    // bytes the parsers give it.
    int n = 0;
    for (int i = 0; i < 32 && reply[i] && reply[i] != '#'; i++)
        if (reply[i] != ' ' && reply[i] != '\t') out[n++] = reply[i];
    out[n] = '\0';
}

double Separation(double ra1, double dec1, double ra2, double dec2)
{
    return AngularSeparationLonLat(ra1, dec1, ra2, dec2);
}

Sexagesimal Split(double value) { return SplitSexagesimal(value); }

// Rounds a site coordinate to whole arcminutes: 30 arcseconds or more carry into the minute.
Sexagesimal SplitToMinute(double& degrees)
{
    Sexagesimal s = Split(degrees);
    // Example: 12°59'40" gains 30 arcseconds and becomes 13°00'10", which prints as 13*00. Without
    // the carry the callers' rounding of 59.67 minutes would print 12*60.
    if (s.seconds >= 30) {
        degrees += (degrees > 0 ? 1.0 : -1.0) / 120.0;
        s = Split(degrees);
    }
    return s;
}

// The zone comes in days, and its unit and sign depend on the mount. One hour east (1/24) goes out
// as ":SG +01#" for ids 15 to 18, as ":SG+60#" in minutes for 19 and 20, and with reversed sign as
// ":SG-01.0#" for the rest.
int SendUtcOffset(CTelescope& t, double zoneDays)
{
    char command[32];
    const int id = t.scopeId;
    if (Between(id, 15, 18))
        snprintf(command, sizeof command, ":SG %+03.0f#", zoneDays * 24);
    else if (id == 19 || id == 20)
        snprintf(command, sizeof command, ":SG%+.0f#", zoneDays * 1440);
    else
        snprintf(command, sizeof command, ":SG%+05.1f#", zoneDays * -24);
    return AskByteOnly(t, command);
}

}  // namespace

bool IsLx200Family(int id) { return Between(id, 1, 20) || id == 96; }

// Ids outside 15 to 20 need only the link. Ids 15 to 20 are marked high precision without asking,
// and 17 to 20 must also deliver their firmware date, or opening fails. The version and mount
// queries before it may fail without harm.
int Lx200Open(CTelescope& t)
{
    const int id = t.scopeId;
    const long baud = id == 20 ? 115200 : id == 40 ? 1200 : id == 41 ? 300 : 9600;
    const int result = t.openLink(baud, 'N', 8, 1);
    if (!Between(id, 15, 20)) return result;
    t.lx200HighPrecision = true;
    if (id == 15 || id == 16) return result;
    t.retries = 2;
    char reply[96];
    bool askMountInfo = id == 20;
    if (id != 20 && Ask(t, ":V#", reply, 8, '#') == ScopeSuccess && strncmp(reply, "V1.", 3) == 0) askMountInfo = true;
    if (askMountInfo) Ask(t, ":MountInfo#", reply, 4, 0);
    const int firmware = Ask(t, ":FW1#", reply, 80, '#');
    // Cleared before the result is checked, so a failed query leaves no old date behind. The first
    // six characters are kept as yymmdd, which lets NewNumeric compare dates as plain text.
    memset(t.firmwareVersion, 0, sizeof t.firmwareVersion);
    if (firmware != ScopeSuccess) return firmware;
    memcpy(t.firmwareVersion, reply, std::min<size_t>(6, strlen(reply)));
    return ScopeSuccess;
}

// Finds the present form by reading a right ascension: "12:34.5#" is low precision, "12:34:56#"
// high. Ids 15 to 19 are left alone.
int Lx200SetHighPrecision(CTelescope& t, bool wanted)
{
    if (Between(t.scopeId, 15, 19)) return ScopeSuccess;
    char reply[256];
    int result = Ask(t, ":GR#", reply, 255, '#');
    if (result != ScopeSuccess) return result;
    // "HH:MM.T#" is the low-precision form: its eighth character is the "#".
    bool high = reply[7] != '#';
    if (high == wanted) {
        t.lx200HighPrecision = wanted;
        return ScopeSuccess;
    }
    // This command toggles the form and cannot set a chosen one, so it is sent only when the form
    // differs. The second read shows whether the switch took place.
    Send(t, ":U#");
    SleepMs(250);
    result = Ask(t, ":GR#", reply, 255, '#');
    high = reply[7] != '#';
    t.lx200HighPrecision = high;
    if (result != ScopeSuccess) return result;
    return high == wanted ? ScopeSuccess : ScopeCommandNotSupported;
}

// Tries hours, minutes and seconds first, then hours with decimal minutes; %*c accepts whatever
// separator the mount uses. "05:30:30#" gives 5.5083 hours, or 1.442 radians, and "05:30.5#" gives
// the same. On failure the output is left untouched.
bool Lx200ParseRa(const char* reply, double* radians)
{
    char text[33];
    CleanReply(reply, text);
    int hours = 0;
    double minutes = 0, seconds = 0;
    double value;
    if (sscanf(text, "%d%*c%lf%*c%lf", &hours, &minutes, &seconds) == 3 && hours >= 0 && hours <= 23 && minutes >= 0 &&
        minutes < 60 && seconds >= 0 && seconds <= 59)
        value = hours + std::floor(minutes) / 60 + seconds / 3600;
    else if (sscanf(text, "%d%*c%lf", &hours, &minutes) == 2 && hours >= 0 && hours <= 23 && minutes >= 0 &&
             minutes < 60)
        value = hours + minutes / 60;
    else
        return false;
    *radians = value * kPiFull / 12;
    return true;
}

bool Lx200ParseDec(const char* reply, double* radians)
{
    char text[33];
    CleanReply(reply, text);
    // The sign is taken from the text because the parsed degrees lose it at zero: "-00*30" reads
    // as 0 degrees and 30 minutes but must give -0.5 degrees.
    const double sign = text[0] == '-' ? -1.0 : 1.0;
    int degrees = 0, minutes = 0;
    double seconds = 0;
    const int fields = sscanf(text, "%d%*c%d%*c%lf", &degrees, &minutes, &seconds);
    if (fields == 2) seconds = 0;
    if (fields < 2 || degrees < -360 || degrees > 360 || minutes < 0 || minutes > 59 || seconds < 0 || seconds > 59)
        return false;
    *radians = sign * (std::abs(degrees) + minutes / 60.0 + seconds / 3600) * kPiFull / 180;
    return true;
}

// Splits two numbers that follow each other without a separator: nine characters of signed
// declination, then nine or eight digits of right ascension. "+16200000" is 45 degrees; 12 hours
// is "064800000" in the precise form and "43200000" in the other. Both outputs are written only
// when everything passes.
bool Lx200ParseNumericPosition(const char* reply, bool precise, double* ra, double* dec)
{
    const size_t raDigits = precise ? 9 : 8;
    if (strnlen(reply, 9 + raDigits) < 9 + raDigits) return false;
    char field[16];
    char* end = nullptr;
    memcpy(field, reply, 9);
    field[9] = '\0';
    const double decCenti = strtod(field, &end);
    // The number must fill its whole field, so a stray character rejects the reply instead of
    // shortening the value.
    if (end != field + 9) return false;
    memcpy(field, reply + 9, raDigits);
    field[raDigits] = '\0';
    const double raValue = strtod(field, &end);
    if (end != field + raDigits) return false;
    // 0.01 arcseconds of declination; of right ascension in 0.01 arcseconds or milliseconds of time.
    const double decDegrees = decCenti / 360000, raHours = precise ? raValue / 5400000 : raValue / 3600000;
    // The negated range test also rejects NaN, for which every comparison is false.
    if (!(decDegrees >= -90 && decDegrees <= 90 && raHours >= 0 && raHours <= 24)) return false;
    *dec = decDegrees * kDegToRad;
    *ra = precise ? raValue / 360000 * kDegToRad : raValue / 3600000 * kPiFull / 12;
    return true;
}

int Lx200SendTargetRa(CTelescope& t, double raOfDate)
{
    const int id = t.scopeId;
    // The half-unit carry applies to the sexagesimal forms; the numeric forms carry the exact value.
    const double exactHours = raOfDate * 12 / kPiFull;
    double hours = exactHours;
    Sexagesimal s = Split(hours);
    if (s.seconds >= 59.5) {
        // Carry the half second so that a remainder never prints as 60.
        hours += 1.0 / 7200;
        // 23:59:59.7 becomes 24:00:00.2 and has to wrap, so that it is sent as 00:00:00 and not as
        // hour 24.
        if (hours >= 24) hours -= 24;
        s = Split(hours);
    }
    const bool blank = id == 7 || Between(id, 15, 18);
    char command[48];
    // Twelve hours goes out as ":SRA064800000#" in the newer numeric form, ":Sr43200000#" in the
    // older one, ":Sr12:00:00#" in sexagesimal and ":Sr12:00.0#" in low precision. Ids 7 and 15 to
    // 18 get a blank after the command letters.
    if (t.lx200HighPrecision) {
        if (NewNumeric(t))
            snprintf(command, sizeof command, ":SRA%09.0f#", exactHours * 15 * 360000);
        else if (id == 19 || id == 20)
            snprintf(command, sizeof command, ":Sr%08.0f#", exactHours * 3600000);
        else
            snprintf(command, sizeof command, blank ? ":Sr %02hd:%02hd:%02.0f#" : ":Sr%02hd:%02hd:%02.0f#", s.units,
                     s.minutes, s.seconds);
    } else {
        snprintf(command, sizeof command, blank ? ":Sr %02hd:%04.1f#" : ":Sr%02hd:%04.1f#", s.units,
                 s.minutes + s.seconds / 60);
    }
    char byte;
    const int result = AskByte(t, command, &byte);
    // A '0' byte is the mount's refusal of the coordinate; it becomes an error here so that the
    // GoTo or sync stops before acting on an old target.
    if (result == ScopeSuccess && byte == '0') return ScopeInvalidRa;
    return result;
}

int Lx200SendTargetDec(CTelescope& t, double decOfDate)
{
    const int id = t.scopeId;
    const double exactDegrees = decOfDate * 180 / kPiFull;
    double degrees = exactDegrees;
    Sexagesimal s = Split(degrees);
    if (s.seconds >= 59.5) {
        // The carry moves away from zero, so -10°20'59.8" becomes -10°21'00.3" and prints as
        // -10*21:00. The clamp below keeps a value next to the pole from passing 90 degrees.
        degrees += (s.sign == '+' ? 1.0 : -1.0) / 7200;
        degrees = std::clamp(degrees, -90.0, 90.0);
        s = Split(degrees);
    }
    const bool blank = id == 7 || Between(id, 15, 18);
    char command[48];
    if (t.lx200HighPrecision) {
        if (id == 19 || id == 20)
            snprintf(command, sizeof command, ":Sd%+09.0f#", exactDegrees * 360000);
        else
            snprintf(command, sizeof command, blank ? ":Sd %c%02hd*%02hd:%02.0f#" : ":Sd%c%02hd*%02hd:%02.0f#", s.sign,
                     s.units, s.minutes, s.seconds);
    } else {
        snprintf(command, sizeof command, blank ? ":Sd %c%02hd*%02hd#" : ":Sd%c%02hd*%02hd#", s.sign, s.units,
                 s.minutes);
    }
    char byte;
    const int result = AskByte(t, command, &byte);
    if (result == ScopeSuccess && byte == '0') return ScopeInvalidDec;
    return result;
}

// Reads the position of date and returns it in J2000. Ids 19 and 20 give both coordinates in one
// reply; the others are asked for declination and then right ascension. The outputs are set only
// on success.
int Lx200GetRaDec(CTelescope& t, double* outRa, double* outDec)
{
    const int id = t.scopeId;
    char reply[256];
    double ra = 0, dec = 0;
    if (id != 19 && id != 20) {
        int result = Ask(t, ":GD#", reply, 255, '#');
        if (result != ScopeSuccess) return result;
        if (!Lx200ParseDec(reply, &dec)) return ScopeBadReply;
        result = Ask(t, ":GR#", reply, 255, '#');
        if (result != ScopeSuccess) return result;
        if (!Lx200ParseRa(reply, &ra)) return ScopeBadReply;
    } else {
        const bool precise = NewNumeric(t);
        const int result = Ask(t, precise ? ":GEP#" : ":GEC#", reply, 255, '#');
        if (result != ScopeSuccess) return result;
        if (!Lx200ParseNumericPosition(reply, precise, &ra, &dec)) return ScopeBadReply;
    }
    t.dateToJ2000(ra, dec, &ra, &dec);
    // Ids 15 and 16 keep their sync as an offset in this program. It is added only within 10
    // degrees of the sync position, and the result is brought back into the valid ranges.
    if ((id == 15 || id == 16) && t.aligned && Separation(ra, dec, t.syncRA, t.syncDec) < (10.0 * kDegToRad)) {
        ra = NormalizeAngle2Pi(ra + t.syncOffsetRA);
        dec = std::clamp(dec + t.syncOffsetDec, -kHalfPi, kHalfPi);
    }
    // The position poll itself ends a slew: the flag falls once the reading is within half a
    // degree of the target.
    if (t.isSlewing && Separation(ra, dec, t.targetRA, t.targetDec) < 0.5 * kDegToRad) t.isSlewing = false;
    *outRa = ra;
    *outDec = dec;
    return ScopeSuccess;
}

// Sends the target in coordinates of date and then starts the slew. The target must be complete
// first, since the move command carries no position itself.
int Lx200GotoRaDec(CTelescope& t, double ra, double dec)
{
    double dateRa, dateDec;
    t.j2000ToDate(ra, dec, &dateRa, &dateDec);
    int result = Lx200SendTargetRa(t, dateRa);
    if (result == ScopeSuccess) result = Lx200SendTargetDec(t, dateDec);
    if (result != ScopeSuccess) return result;
    char byte;
    result = AskByte(t, NewNumeric(t) ? ":MS1#" : ":MS#", &byte);
    if (result != ScopeSuccess) return result;
    if (byte < '1') return ScopeSuccess;
    // A refusal is followed by a message text: let it arrive and discard it.
    SleepMs(250);
    t.flushInput();
    // The '1' byte has two meanings: ids 15 to 20 use it to accept the slew, the others to report
    // a target below the horizon.
    if (byte == '1') return Between(t.scopeId, 15, 20) ? ScopeSuccess : ScopeBelowHorizon;
    if (byte == '2') return ScopeOutOfReach;
    return ScopeSuccess;
}

int Lx200SyncRaDec(CTelescope& t, double ra, double dec)
{
    const int id = t.scopeId;
    double dateRa, dateDec;
    t.j2000ToDate(ra, dec, &dateRa, &dateDec);
    if (id == 15 || id == 16) {
        // These hand controls cannot sync: keep an offset between the mount and the sky.
        const double keptRa = t.syncOffsetRA, keptDec = t.syncOffsetDec;
        // With the offset at zero Lx200GetRaDec returns the mount's own reading. The old values
        // are put back before any return, so a failed read or a rejected sync keeps the previous
        // offset.
        t.syncOffsetRA = t.syncOffsetDec = 0;
        double mountRa, mountDec;
        const int result = Lx200GetRaDec(t, &mountRa, &mountDec);
        t.syncOffsetRA = keptRa;
        t.syncOffsetDec = keptDec;
        if (result != ScopeSuccess) return result;
        t.j2000ToDate(mountRa, mountDec, &mountRa, &mountDec);
        // Both positions are of date here. kDegToRad as an angle is one degree, the largest
        // difference that is accepted.
        if (Separation(dateRa, dateDec, mountRa, mountDec) > kDegToRad) return ScopeAlignmentTooFar;
        // If the mount reads 10.0 degrees and the sky is 10.3, the offset is +0.3. Across 0 hours
        // the difference can be nearly a full turn, which the normalising in Lx200GetRaDec
        // removes.
        t.syncOffsetRA = dateRa - mountRa;
        t.syncOffsetDec = dateDec - mountDec;
        t.aligned = true;
        return ScopeSuccess;
    }
    int result = Lx200SendTargetRa(t, dateRa);
    if (result == ScopeSuccess) result = Lx200SendTargetDec(t, dateDec);
    if (result != ScopeSuccess) return result;
    char reply[256];
    // The replies differ in shape: ids 17 to 20 send a single byte, the others text up to "#". The
    // content is not examined.
    if (id == 5) return Ask(t, ":CMR#", reply, 255, '#');
    if (Between(id, 17, 20)) return Ask(t, ":CM#", reply, 1, 0);
    return Ask(t, ":CM#", reply, 255, '#');
}

// Directions are bits: 1 north, 2 south, 4 east, 8 west. Starting with 5 sends ":Mn#" and then
// ":Me#" for a diagonal move. Stopping with 0 halts all motion, while starting with 0 sends no
// move command.
int Lx200Move(CTelescope& t, int directions, bool start)
{
    const int id = t.scopeId;
    // Id 2 with a mount type above 2 has east and west exchanged, for stopping as well as
    // starting, so that a stop reaches the motion that was started.
    const bool swapped = id == 2 && t.mountType > 2;
    const bool iOptron = Between(id, 17, 20);
    if (id == 5 && start && directions != 0) t.setSlewRate(t.slewRate);

    if (!start && iOptron) {
        const char* command;
        if (NewNumeric(t))
            command = (directions & 3) ? ":qD#" : (directions & 12) ? ":qR#" : ":Q#";
        else
            command = directions ? ":q#" : ":Q#";
        const int result = AskByteOnly(t, command);
        SleepMs(250);
        return result;
    }

    const char* commands[4];
    if (start && iOptron) {
        commands[0] = ":mn#", commands[1] = ":ms#", commands[2] = ":me#", commands[3] = ":mw#";
    } else if (start) {
        commands[0] = ":Mn#", commands[1] = ":Ms#";
        commands[2] = swapped ? ":Mw#" : ":Me#", commands[3] = swapped ? ":Me#" : ":Mw#";
    } else {
        if (directions == 0) return Send(t, ":Q#");
        commands[0] = ":Qn#", commands[1] = ":Qs#";
        commands[2] = swapped ? ":Qw#" : ":Qe#", commands[3] = swapped ? ":Qe#" : ":Qw#";
    }
    int result = ScopeSuccess;
    for (int bit = 0; bit < 4; bit++)
        if (directions & (1 << bit)) result = Send(t, commands[bit]);
    return result;
}

int Lx200SetSlewRate(CTelescope& t, int rate)
{
    const int id = t.scopeId;
    // Rates outside 1 to 4 take the nearest end, which keeps the index inside the four-entry
    // tables.
    const int column = std::clamp(rate, 1, 4) - 1;
    static const char* const kAstroPhysics[] = {":RG2#", ":RC0#", ":RC2#", ":RC3#"};
    static const char* const kMeade[] = {":RG#", ":RC#", ":RM#", ":RS#"};
    static const char* const kAutostar[] = {":Sw2#", ":Sw2#", ":Sw3#", ":Sw4#"};
    static const char* const kIOptron[] = {":SR2#", ":SR4#", ":SR6#", ":SR9#"};
    if (id == 5 || Between(id, 15, 17)) return Send(t, kAstroPhysics[column]);
    // Ids 10 to 14 and 18 to 20 answer a rate command with a byte, which is read here; for the
    // others no answer is expected. Changing an id's table may therefore also change how it must
    // be sent.
    if (Between(id, 10, 14)) return AskByteOnly(t, kAutostar[column]);
    if (Between(id, 18, 20)) return AskByteOnly(t, kIOptron[column]);
    return Send(t, kMeade[column]);
}

// Takes radians, east positive, and sends latitude, longitude and UTC offset in that order,
// stopping at the first failure.
int Lx200SetSite(CTelescope& t, double longitude, double latitude, double timeZoneDays)
{
    const int id = t.scopeId;
    char command[48];
    // The numeric forms carry the exact value; only the arcminute forms are rounded.
    const double lat = latitude * 180 / kPiFull;
    // SplitToMinute changes its argument, so it gets a copy and lat stays exact. At 45.5 degrees
    // the forms are ":SLA+16380000#", ":St+163800#" and ":St+45*30#".
    double latRounded = lat;
    const Sexagesimal la = SplitToMinute(latRounded);
    if (Between(id, 15, 18))
        snprintf(command, sizeof command, ":St %c%02hd*%02.0f#", la.sign, la.units, la.minutes + la.seconds / 60);
    else if (NewNumeric(t))
        snprintf(command, sizeof command, ":SLA%+.0f#", lat * 360000);
    else if (id == 19 || id == 20)
        snprintf(command, sizeof command, ":St%+.0f#", lat * 3600);
    else
        snprintf(command, sizeof command, ":St%c%02hd*%02.0f#", la.sign, la.units, la.minutes + la.seconds / 60);
    int result = AskByteOnly(t, command);
    if (result != ScopeSuccess) return result;

    if (id == 19 || id == 20) {
        // Ids 19 and 20 are told the hemisphere separately: 1 for north, 0 for south and for the
        // equator itself.
        snprintf(command, sizeof command, ":SHE%d#", lat > 0 ? 1 : 0);
        result = AskByteOnly(t, command);
        if (result != ScopeSuccess) return result;
    }

    // In the westward count 10 degrees east (+10) becomes 350, and 75 degrees west (-75) becomes
    // 75.
    double lon = longitude * 180 / kPiFull;
    // Meade rules count longitude westward from 0 to 360 degrees.
    if (!Between(id, 15, 20)) lon = lon > 0 ? 360 - lon : std::fabs(lon);
    double lonRounded = lon;
    const Sexagesimal lo = SplitToMinute(lonRounded);
    if (Between(id, 15, 18))
        snprintf(command, sizeof command, ":Sg %c%03hd*%02.0f#", lo.sign, lo.units, lo.minutes + lo.seconds / 60);
    else if (NewNumeric(t))
        snprintf(command, sizeof command, ":SLO%+.0f#", lon * 360000);
    else if (id == 19 || id == 20)
        snprintf(command, sizeof command, ":Sg%+.0f#", lon * 3600);
    else
        snprintf(command, sizeof command, ":Sg%03hd*%02.0f#", lo.units, lo.minutes + lo.seconds / 60);
    result = AskByteOnly(t, command);
    if (result != ScopeSuccess) return result;
    return SendUtcOffset(t, timeZoneDays);
}

// Sends the UTC offset before the local time and the date. Newer numeric firmware takes a single
// count of milliseconds from Julian date 2451545 instead: one day later is "0000086400000".
int Lx200SetDateTime(CTelescope& t, double jd, double timeZoneDays)
{
    const int id = t.scopeId;
    CivilTime c = SplitCivilTime(jd, timeZoneDays);
    int result = SendUtcOffset(t, timeZoneDays);
    if (result != ScopeSuccess) return result;

    char command[48];
    const bool newNumeric = NewNumeric(t);
    if (Between(id, 15, 18))
        snprintf(command, sizeof command, ":SL %02hd:%02hd:%02.0f#", c.hour, c.minute, c.second);
    else if (newNumeric)
        snprintf(command, sizeof command, ":SUT%013.0f#", (jd - 2451545) * 86400000);
    else if (id == 19 || id == 20)
        snprintf(command, sizeof command, ":SL%02hd%02hd%02.0f#", c.hour, c.minute, c.second);
    else
        snprintf(command, sizeof command, ":SL%02hd:%02hd:%02.0f#", c.hour, c.minute, c.second);
    result = AskByteOnly(t, command);
    if (result != ScopeSuccess) return result;
    // That count already holds the date, so no date command follows.
    if (newNumeric) return ScopeSuccess;

    // These mounts answer the date with a long delay: keep the socket for the final message.
    const bool waitsForUpdate = id == 1 || id == 6 || id == 15 || id == 16 || id == 96;
    const bool keptOpen = t.keepOpen;
    if (waitsForUpdate) t.keepOpen = true;
    // Id 2 gets the date for zone zero although its time was sent as local: at 20:00 five hours
    // west, the date sent is the next day's.
    if (id == 2) c = SplitCivilTime(jd, 0);

    const int year = c.year % 100;
    char reply[80];
    if (id == 15 || id == 16) {
        snprintf(command, sizeof command, ":SC %02hd/%02.0f/%02d#", c.month, c.day, year);
        result = Ask(t, command, reply, 79, '#');
    } else if (id == 17 || id == 18) {
        snprintf(command, sizeof command, ":SC %02hd/%02.0f/%02d#", c.month, c.day, year);
        result = AskByteOnly(t, command);
    } else if (id == 19 || id == 20) {
        snprintf(command, sizeof command, ":SC%02d%02hd%02.0f#", year, c.month, c.day);
        result = AskByteOnly(t, command);
    } else {
        snprintf(command, sizeof command, ":SC%02hd/%02.0f/%02d#", c.month, c.day, year);
        char byte;
        result = AskByte(t, command, &byte);
        // After a '1' the mount adds a text, which is read off with an empty command so that it
        // cannot be taken for the next reply.
        if (result == ScopeSuccess && byte == '1') {
            reply[0] = '\0';
            t.transactOnce(nullptr, 0, reply, 79, '#', t.timeoutMs);
        }
    }
    if (!waitsForUpdate) return result;
    // Restored before the error check, so a failed date command does not leave the socket kept
    // open.
    t.keepOpen = keptOpen;
    if (result != ScopeSuccess) return result;
    reply[0] = '\0';
    // Waits up to 30 seconds for the final message. Its outcome is ignored, since the mount has
    // already answered the date command.
    t.transactOnce(nullptr, 0, reply, 79, '#', 30000);
    return ScopeSuccess;
}

// Only switching on is answered, and '0' means refused. Switching off is sent without expecting a
// reply.
int Lx200SetTracking(CTelescope& t, bool on)
{
    if (!on) return Send(t, ":Td#");
    char byte;
    const int result = AskByte(t, ":Te#", &byte);
    if (result == ScopeSuccess && byte == '0') return ScopeTrackingRefused;
    return result;
}

int AstroPhysicsCheckVersion(CTelescope& t)
{
    char reply[96];
    const int result = Ask(t, ":V#", reply, 80, '#');
    if (result != ScopeSuccess) return result;
    return reply[0] == 'V' ? ScopeSuccess : ScopeBadReply;
}

// A right ascension of exactly zero is taken as a mount that has not been set up. ScopeBadReply
// carries that meaning to AstroPhysicsInitialize, which treats other errors as real failures.
int AstroPhysicsCheckInitialized(CTelescope& t)
{
    char reply[96];
    const int result = Ask(t, ":GR#", reply, 80, '#');
    if (result != ScopeSuccess) return result;
    return strcmp(reply, "00:00.0#") == 0 ? ScopeBadReply : ScopeSuccess;
}

// The reply is a decimal number that fits a byte. Status starts at 0 and stays so when the
// exchange fails or the text holds no number.
int AstroPhysicsReadStatus(CTelescope& t, unsigned char* status)
{
    *status = 0;
    char reply[96];
    const int result = Ask(t, ":G#", reply, 80, '#');
    if (result == ScopeSuccess) sscanf(reply, "%hhu", status);
    return result;
}

int AstroPhysicsCheckStatusBit(CTelescope& t)
{
    unsigned char status = 0;
    const int result = AstroPhysicsReadStatus(t, &status);
    if (result != ScopeSuccess) return result;
    // Tests the top bit: a reply of "130#" (128 + 2) has it set, "2#" does not.
    return (status & 0x80) ? ScopeSuccess : ScopeBadReply;
}

int AstroPhysicsSendHa(CTelescope& t)
{
    char reply[96];
    return Ask(t, "$HA#", reply, 80, '#');
}

int AstroPhysicsStopAndTrack(CTelescope& t) { return Send(t, "#:Q#:RT2#"); }

// Sets a park position as the target, by hour angle and declination, without moving the mount. At
// latitude 40, position 1 has declination 50 and position 4 has -50; in the south the signs turn
// round. Position 3 stays one arcsecond short of the pole. Numbers outside 1 to 4 send nothing and
// succeed.
int AstroPhysicsSetParkPosition(CTelescope& t, int position)
{
    const double latitude = t.latitude * 180 / kPiFull;
    const bool north = latitude >= 0;
    const char* hourAngle;
    double dec;
    switch (position) {
    case 1: hourAngle = ":Sh +0:00:-00.2#", dec = north ? 90 - latitude : -90 - latitude; break;
    case 2: hourAngle = ":Sh +12:00:00#", dec = 0; break;
    case 3:
        hourAngle = ":Sh -6:00:00#", dec = north ? 89 + 59 / 60.0 + 59 / 3600.0 : -(89 + 59 / 60.0 + 59 / 3600.0);
        break;
    case 4: hourAngle = ":Sh +0:00:00.2#", dec = north ? latitude - 90 : latitude + 90; break;
    default: return ScopeSuccess;
    }
    int result = AskByteOnly(t, hourAngle);
    if (result != ScopeSuccess) return result;
    // Whole arcseconds, rounded before the split so that no remainder shows as 59.99 seconds.
    const Sexagesimal s = Split(std::round(dec * 3600) / 3600);
    char command[48];
    snprintf(command, sizeof command, ":Sd %c%02hd*%02hd:%02.0f#", s.sign, s.units, s.minutes, std::round(s.seconds));
    return AskByteOnly(t, command);
}

// A mount that is already set up is only stopped and set tracking, so its site, clock and position
// survive. Otherwise site and time go first, then the mount is woken with tracking off, and
// tracking starts only after the position has been set.
int AstroPhysicsInitialize(CTelescope& t, int position)
{
    int result = AstroPhysicsCheckInitialized(t);
    if (result == ScopeSuccess) return Send(t, "#:Q#:RT2#");
    if (result != ScopeBadReply) return result;
    result = Lx200SetSite(t, t.longitude, t.latitude, t.timeZone);
    if (result != ScopeSuccess) return result;
    result = Lx200SetDateTime(t, CurrentJulianDate(), t.timeZone);
    if (result != ScopeSuccess) return result;
    result = Send(t, "#:PO#:RT9#");
    if (result != ScopeSuccess) return result;
    SleepMs(1);
    char reply[96];
    // A reading that is still zero shows that the setup did not take, so no position is synced on
    // top of it.
    if (Ask(t, ":GR#", reply, 80, '#') == ScopeSuccess && strcmp(reply, "00:00.0#") == 0) return ScopeBadReply;
    result = AstroPhysicsSetParkPosition(t, position);
    // The sync declares that the mount stands at the chosen park position, so it must physically
    // be there. Position 0 leaves the mount's own position alone.
    if (position > 0 && result == ScopeSuccess) Ask(t, ":CM#", reply, 80, '#');
    if (result != ScopeSuccess) return result;
    return Send(t, ":RT2#");
}

// Position 0 parks the mount where it stands; any other sets the park target and starts a slew
// first. Tracking is switched off before either. Nothing is returned, so a failure merely ends the
// sequence before the park command.
void AstroPhysicsPark(CTelescope& t, int position)
{
    const int tracking = Send(t, ":RT9#");
    if (position != 0) {
        if (AstroPhysicsSetParkPosition(t, position) != ScopeSuccess) return;
        char byte;
        if (AskByte(t, ":MS#", &byte) != ScopeSuccess) return;
    } else if (tracking != ScopeSuccess) {
        return;
    }
    Send(t, ":KA#");
}
