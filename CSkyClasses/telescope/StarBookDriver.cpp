#include "StarBookDriver.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "CTelescope.h"
#include "SexagesimalFields.h"
#include "SkyConstants.h"
#include "SocketUtilities.h"
#include "SoftwareSync.h"
#include "TelescopeResults.h"

namespace {

constexpr long kBodySize = 64;

// A request whose reply must come with status 200 and a body: 0, or -14 for any other answer
// (-1 without a controller address).
int Ask(CTelescope& t, const char* path, char* body)
{
    body[0] = '\0';
    if (!t.isConfigured()) return ScopeLinkNotConfigured;
    long length = kBodySize;
    return StarBookRequest(t, path, body, &length) == 200 && body[0] != '\0' ? ScopeSuccess : ScopeBadReply;
}

// The verdict of a command: "OK" succeeds, anything else is a bad reply.
int AskOk(CTelescope& t, const char* path)
{
    char body[kBodySize];
    const int result = Ask(t, path, body);
    if (result != ScopeSuccess) return result;
    return strstr(body, "OK") ? ScopeSuccess : ScopeBadReply;
}

// GoTo and alignment share their target text and verdicts.
int SendTarget(CTelescope& t, const char* command, double ra, double dec)
{
    double dateRa, dateDec;
    t.j2000ToDate(ra, dec, &dateRa, &dateDec);
    const double hours = dateRa / kHourToRadFull;
    short h = static_cast<short>(std::floor(hours));
    double m = (hours - h) * 60;
    if (m >= 59.95) {
        h = static_cast<short>(h + 1 == 24 ? 0 : h + 1);
        m = 0;
    }
    const double degrees = std::fabs(dateDec / kDegToRadFull);
    short g = static_cast<short>(std::floor(degrees));
    double n = (degrees - g) * 60;
    if (n > 59.5) {
        g = static_cast<short>(std::min(g + 1, 90));
        n = 0;
    }
    char path[128];
    snprintf(path, sizeof path, "/%s?RA=%02hd+%04.1lf&DEC=%c%02hd+%02.0lf", command, h, m, dateDec < 0 ? '-' : '0', g,
             n);
    char body[kBodySize];
    const int result = Ask(t, path, body);
    if (result != ScopeSuccess) return result;
    if (strstr(body, "OK")) return ScopeSuccess;
    if (strstr(body, "ERROR:BELOW")) return ScopeBelowHorizon;
    return ScopeBadReply;
}

// Whole units and minutes of |value|; minutes from the limit on carry into the units (at most
// maxUnits, minutes 0).
void UnitsAndMinutes(double value, bool carryAtLimit, int maxUnits, short* units, double* minutes)
{
    const double a = std::fabs(value);
    *units = static_cast<short>(std::floor(a));
    *minutes = (a - *units) * 60;
    if (carryAtLimit ? *minutes >= 59.5 : *minutes > 59.5) {
        *units = static_cast<short>(std::min(*units + 1, maxUnits));
        *minutes = 0;
    }
}

}  // namespace

int StarBookRequest(CDeviceConnection& link, const char* path, char* body, long* bodyLength)
{
    const std::string url = link.makeURL(false, "http") + path;
    link.logData(CDeviceConnection::LogSent | CDeviceConnection::LogTime, url.data(), static_cast<long>(url.size()), 0);
    char header[1024] = {};
    int status = -1;
    const long capacity = *bodyLength;
    if (capacity > 0) body[0] = '\0';
    HttpGet(url, header, sizeof header, &status, body, bodyLength, static_cast<int>(link.timeoutMs / 1000));
    if (status == -1 || *bodyLength < 0) *bodyLength = 0;
    if (capacity > 0) body[std::min(*bodyLength, capacity - 1)] = '\0';
    const uint32_t received = CDeviceConnection::LogReceived | CDeviceConnection::LogTime;
    if (header[0]) link.logData(received, header, static_cast<long>(strlen(header)), 0);
    if (*bodyLength > 0) link.logData(received, body, *bodyLength, 0);
    return status;
}

int StarBookGetRaDec(CTelescope& t, double* outRa, double* outDec)
{
    char body[kBodySize];
    const int result = Ask(t, "/GETSTATUS", body);
    if (result != ScopeSuccess) return result;
    const char* raField = strstr(body, "RA=");
    short hours = 0;
    double minutes = 0;
    if (!raField || sscanf(raField + 3, "%hd+%lf", &hours, &minutes) != 2) return ScopeBadReply;
    double ra = (hours + minutes / 60) * kHourToRadFull;
    const char* decField = strstr(body, "DEC=");
    char sign = 0;
    short degrees = 0;
    double arcMinutes = 0;
    if (!decField || sscanf(decField + 4, "%c%hd+%lf", &sign, &degrees, &arcMinutes) != 3) return ScopeBadReply;
    double dec = (degrees + arcMinutes / 60) * kDegToRadFull;
    if (sign == '-') dec = -dec;
    t.dateToJ2000(ra, dec, &ra, &dec);
    EndGotoNearTarget(t, ra, dec);
    *outRa = ra;
    *outDec = dec;
    return ScopeSuccess;
}

int StarBookGotoRaDec(CTelescope& t, double ra, double dec) { return SendTarget(t, "GOTORADEC", ra, dec); }

int StarBookAlign(CTelescope& t, double ra, double dec) { return SendTarget(t, "ALIGN", ra, dec); }

int StarBookMove(CTelescope& t, int directions, bool start)
{
    const bool single = directions == CTelescope::North || directions == CTelescope::South ||
                        directions == CTelescope::East || directions == CTelescope::West;
    if (!start) return AskOk(t, single ? "/MOVE?NORTH=0&SOUTH=0&EAST=0&WEST=0" : "/STOP");
    if (!single) return ScopeBadReply;
    char path[64];
    snprintf(path, sizeof path, "/MOVE?NORTH=%d&SOUTH=%d&EAST=%d&WEST=%d", directions == CTelescope::North,
             directions == CTelescope::South, directions == CTelescope::East, directions == CTelescope::West);
    return AskOk(t, path);
}

int StarBookStop(CTelescope& t) { return StarBookMove(t, 0, false); }

int StarBookSetSpeed(CTelescope& t, int rate)
{
    if (rate < 1 || rate > 4) return ScopeBadReply;
    char path[32];
    snprintf(path, sizeof path, "/SETSPEED?speed=%d", 2 * rate - 1);
    return AskOk(t, path);
}

int StarBookSetTime(CTelescope& t, double jd, double offsetDays)
{
    const CivilTime c = SplitCivilTime(jd, offsetDays);
    char path[96];
    snprintf(path, sizeof path, "/SETTIME?TIME=%04d+%02hd+%02.0lf+%02hd+%02hd+%02.0lf", c.year, c.month, c.day, c.hour,
             c.minute, c.second);
    return AskOk(t, path);
}

int StarBookSetPlace(CTelescope& t, double longitude, double latitude, double offsetDays)
{
    char body[kBodySize];
    int result = Ask(t, "/RESET", body);
    if (result != ScopeSuccess) return result;
    SleepMs(2000);
    short lonDegrees, latDegrees;
    double lonMinutes, latMinutes;
    UnitsAndMinutes(longitude / kDegToRadFull, true, 180, &lonDegrees, &lonMinutes);
    UnitsAndMinutes(latitude / kDegToRadFull, false, 90, &latDegrees, &latMinutes);
    char path[128];
    snprintf(path, sizeof path, "/SETPLACE?LONGITUDE=%c%03hd+%02.0lf&LATITUDE=%c%02hd+%02.0lf&TIMEZONE=%.0lf",
             longitude < 0 ? 'W' : 'E', lonDegrees, lonMinutes, latitude < 0 ? 'S' : 'N', latDegrees, latMinutes,
             offsetDays * 24);
    result = AskOk(t, path);
    // The controller takes the new place only after it is started again.
    return AskOk(t, "/START") == ScopeSuccess ? result : ScopeBadReply;
}

int StarBookSendTimeAndLocation(CTelescope& t, bool daylightSaving, double jd, double timeZoneDays, double longitude,
                                double latitude)
{
    const double offset = timeZoneDays + (daylightSaving ? kDaysPerHour : 0);
    int result = StarBookSetTime(t, jd, offset);
    if (result == ScopeSuccess) result = StarBookSetPlace(t, longitude, latitude, offset);
    return result;
}
