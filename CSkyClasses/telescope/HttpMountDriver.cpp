/*
 * Turns each telescope operation into one HTTP GET and judges the outcome twice: first by the
 * link's status, then by the key=value text that came back. Opening, position, GoTo and motion
 * share Request for the exchange and HttpMountIsConnected for the verdict. Angles are radians on
 * the caller's side and become hours and degrees just around the exchange. Stopping is the motion
 * routine called without a direction.
 */
#include "HttpMountDriver.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <strings.h>

#include "CTelescope.h"
#include "MountPlace.h"
#include "SkyConstants.h"
#include "SoftwareSync.h"
#include "TelescopeResults.h"

namespace {

// Replies are read into a buffer of this size.
constexpr size_t kReplySize = 1500;

// One GET through the device link; the reply body (at most kReplySize - 1 characters) lands in body.
int Request(CTelescope& t, const char* path, std::string& body)
{
    char text[kReplySize];
    const int status = t.httpGetText(path, text, sizeof text, true);
    body = text;
    return status;
}

// A reply that does not report the mount connected: the telescope counts as disconnected.
int Disconnected(CTelescope& t)
{
    t.connected = false;
    return ScopeBadReply;
}

// strtod stops at the first character that is no part of a number, so the lines after the value do
// no harm. No digits leave end at text and count as failure, as do "nan" and "inf", which strtod
// would accept.
bool ReadNumber(const char* body, const char* key, double* value)
{
    const char* text = HttpMountValue(body, key);
    if (!text) return false;
    char* end = nullptr;
    *value = strtod(text, &end);
    return end != text && std::isfinite(*value);
}

// Maps slew-rate index 1 to 4 to a speed, from 30 arcseconds to 12240 arcseconds (3.4 degrees) per
// second. Other indexes give 0, so a start then sets a rate of zero.
long RateArcsecondsPerSecond(int slewRate)
{
    switch (slewRate) {
    case 1: return 30;
    case 2: return 480;
    case 3: return 3600;
    case 4: return 12240;
    default: return 0;
    }
}

}  // namespace

const char* HttpMountValue(const char* body, const char* key)
{
    // A plain substring search: the first occurrence anywhere counts, so a key must not also be
    // part of an earlier one. The result points into body, runs on to its end and lives only as
    // long as body does.
    const char* found = strstr(body, key);
    if (!found) return nullptr;
    const char* equals = strchr(found + strlen(key), '=');
    if (!equals) return nullptr;
    const char* value = equals + 1;
    while (*value == ' ' || *value == '\t') value++;
    return value;
}

bool HttpMountIsConnected(const char* body)
{
    const char* value = HttpMountValue(body, "mount.is_connected");
    return value && (strncasecmp(value, "true", 4) == 0 || value[0] == '1');
}

int HttpMountOpen(CTelescope& t)
{
    std::string body;
    const int result = Request(t, "/mount/connect", body);
    if (result != ScopeSuccess) return result;
    // A refusal here leaves t.connected alone; the later operations clear it through Disconnected.
    return HttpMountIsConnected(body.c_str()) ? ScopeSuccess : ScopeBadReply;
}

int HttpMountGetRaDec(CTelescope& t, double* outRa, double* outDec)
{
    std::string body;
    const int result = Request(t, "/status", body);
    if (result != ScopeSuccess) return result;
    if (!HttpMountIsConnected(body.c_str())) return Disconnected(t);
    double hours, degrees;
    if (!ReadNumber(body.c_str(), "mount.ra_j2000_hours", &hours) ||
        !ReadNumber(body.c_str(), "mount.dec_j2000_degs", &degrees) || !MountPlaceInRange(hours, degrees))
        return ScopeBadReply;
    // Reached only with both numbers read and in range, so on failure the caller's outputs keep
    // their old values.
    const double ra = hours * kHourToRadFull, dec = degrees * kDegToRadFull;
    EndGotoNearTarget(t, ra, dec);
    *outRa = ra;
    *outDec = dec;
    return ScopeSuccess;
}

int HttpMountGotoRaDec(CTelescope& t, double ra, double dec)
{
    char path[128];
    // Four decimals resolve 0.0001 hours, or 5.4 arcseconds, in right ascension and 0.36
    // arcseconds in declination.
    snprintf(path, sizeof path, "/mount/goto_ra_dec_j2000?ra_hours=%.4lf&dec_degs=%.4lf", ra / kHourToRadFull,
             dec / kDegToRadFull);
    std::string body;
    const int result = Request(t, path, body);
    if (result != ScopeSuccess) return result;
    if (!HttpMountIsConnected(body.c_str())) return Disconnected(t);
    const char* slewing = HttpMountValue(body.c_str(), "mount.is_slewing");
    // A GoTo counts as accepted only when the reply already shows the mount slewing.
    return slewing && strncasecmp(slewing, "true", 4) == 0 ? ScopeSuccess : ScopeBadReply;
}

int HttpMountMove(CTelescope& t, int directions, bool start)
{
    char path[96];
    const long rate = RateArcsecondsPerSecond(t.slewRate);
    if (start) {
        switch (directions) {
        case CTelescope::North:
            snprintf(path, sizeof path, "/mount/offset?axis1_set_rate_arcsec_per_sec=%ld", rate);
            break;
        case CTelescope::South:
            snprintf(path, sizeof path, "/mount/offset?axis1_set_rate_arcsec_per_sec=%ld", -rate);
            break;
        case CTelescope::East:
            snprintf(path, sizeof path, "/mount/offset?axis0_set_rate_arcsec_per_sec=%ld", rate);
            break;
        case CTelescope::West:
            snprintf(path, sizeof path, "/mount/offset?axis0_set_rate_arcsec_per_sec=%ld", -rate);
            break;
        // No single direction: only the base address is asked, which reports the mount's state.
        default: snprintf(path, sizeof path, "/"); break;
        }
    } else if (directions == CTelescope::North || directions == CTelescope::South) {
        snprintf(path, sizeof path, "/mount/offset?axis1_stop_rate=0");
    } else if (directions == CTelescope::East || directions == CTelescope::West) {
        snprintf(path, sizeof path, "/mount/offset?axis0_stop_rate=0");
    } else {
        // Directions 0 and combined directions both end here, so a stop halts both axes.
        snprintf(path, sizeof path, "/mount/offset?axis0_stop_rate=0&axis1_stop_rate=0");
    }
    std::string body;
    const int result = Request(t, path, body);
    if (result != ScopeSuccess) return result;
    return HttpMountIsConnected(body.c_str()) ? ScopeSuccess : Disconnected(t);
}

int HttpMountStop(CTelescope& t) { return HttpMountMove(t, 0, false); }
