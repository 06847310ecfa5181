/*
 * Turns the telescope object's open, position, GoTo, motion and initialise operations into
 * WebSocket commands, and answers position reads from status messages that have already arrived.
 * After the socket opens, HalcyonRefreshStatus asks for the state that the position read and the
 * imaging and task checks later rely on. Operations that move the mount first test for reasons to
 * refuse, then send and return the result of the sending. The altitude limits and the wish to
 * initialise are process-wide atomics, not members of a telescope object, so they are shared by
 * every CTelescope.
 */
#include "HalcyonDriver.h"

#include <atomic>
#include <cmath>
#include <cstdio>

#include "CTelescope.h"
#include "halcyon/MountGetStatusResponseNotificationPayload.h"
#include "halcyon/MountGotoRaDecCommandPayload.h"
#include "halcyon/TaskControllerGetStatusResponseNotificationPayload.h"
#include "halcyon/TaskControllerRunInitializeCommandPayload.h"
#include "HalcyonCachedValues.h"
#include "HalcyonRequests.h"
#include "LocationDatabase.h"
#include "MountPlace.h"
#include "SkyMath.h"
#include "SocketUtilities.h"
#include "TelescopeResults.h"

namespace {

// The engine's value of pi (3.141592653589, SkyConstants.h) makes the slew limits.
constexpr double kHighestDefault = kPi / 2;

// Written by open and the settings screen, read by GoTo.
std::atomic<double> gLowestAltitude{0}, gHighestAltitude{kHighestDefault};
// Raised and lowered only by HalcyonGetRaDec, so it changes only while positions are being polled.
std::atomic<bool> gInitializeWanted{false};

// Slew rates of the motion buttons by slew-rate index 1 to 4.
int DirectionRate(int index)
{
    // An index outside 1 to 4 gives rate 0, and HalcyonMove then sends the same slew as for a
    // stop.
    switch (index) {
    case 1: return 2;
    case 2: return 4;
    case 3: return 6;
    case 4: return 9;
    default: return 0;
    }
}

bool SocketOpen(const CTelescope& t)
{
    return t.webSocket && t.webSocket->readyState() == net::WebSocketReadyState::Open;
}

}  // namespace

int HalcyonOpen(CTelescope& t)
{
    // A reopen discards limits set through HalcyonSetAltitudeLimits; they have to be set again
    // after this call.
    gLowestAltitude = 0;
    gHighestAltitude = kHighestDefault;
    return t.OpenTelescopeWebSocket();
}

int HalcyonGetRaDec(CTelescope& t, double* ra, double* dec)
{
    // A missing link counts as no news, not as a failure.
    if (!SocketOpen(t)) return ScopeSuccess;
    const int32_t state = HalcyonCachedTaskState();
    Halcyon::TaskControllerGetStatusResponseNotificationPayload task;
    task.loadLatest();
    // A member not yet reported is kept apart from one reported false: without it the initialise
    // flag stays as it was.
    if (!task.isReady.present) return ScopeSuccess;
    if (task.isReady.value) {
        Halcyon::MountGetStatusResponseNotificationPayload mount;
        mount.loadLatest();
        if (mount.isAligned.present) t.aligned = mount.isAligned.value;
        if (mount.isAligned.present && mount.isAligned.value) {
            // The telescope reports radians.
            const double readRa = mount.ra.present ? mount.ra.value : *ra;
            // A coordinate the status lacks falls back to the caller's value, so the pair checked
            // is the pair stored.
            const double readDec = mount.dec.present ? mount.dec.value : *dec;
            // Checked before the outputs are written: a bad reply leaves the position, isSlewing
            // and the initialise flag alone, though t.aligned has already been updated.
            if (!MountPlaceInRange(readRa / kHourToRadFull, readDec / kDegToRadFull)) return ScopeBadReply;
            *ra = readRa;
            *dec = readDec;
            // Replaces the assumption HalcyonGotoRaDec made when it sent the command.
            if (mount.isGotoOver.present) t.isSlewing = !mount.isGotoOver.value;
            gInitializeWanted = false;
        }
    } else if (state == HalcyonTaskIdle) {
        // Initialising slews the mount about the sky: that is for the user to start.
        gInitializeWanted = true;
    }
    return ScopeSuccess;
}

bool HalcyonInitializeWanted() { return gInitializeWanted; }

int HalcyonInitialize(CTelescope& t, bool fake)
{
    if (t.halcyonReadOnly) return ScopeSmartTelescopeRefused;
    if (HalcyonCachedTaskState() == HalcyonTaskInitializing) return ScopeSmartTelescopeRefused;
    // Only both coordinates within 1e-7 of zero count as an unset site: latitude 0 with longitude
    // 0.5 is accepted.
    if (std::fabs(t.latitude) < 1e-7 && std::fabs(t.longitude) < 1e-7) return ScopeNoSite;
    struct tm now {};
    GetLocalTimeParts(&now);
    char time[16], date[16];
    snprintf(time, sizeof time, "%02d:%02d:%02d", now.tm_hour, now.tm_min, now.tm_sec);
    snprintf(date, sizeof date, "%02d %02d %04d", now.tm_mday, now.tm_mon, now.tm_year);
    Halcyon::TaskControllerRunInitializeCommandPayload command(date, time, t.timeZoneName, t.latitude, t.longitude);
    command.setFakeInitialize(fake);
    return command.send(&t);
}

int HalcyonGotoRaDec(CTelescope& t, double ra, double dec)
{
    // Imaging is tested first, so a read-only telescope that is imaging reports busy.
    if (HalcyonIsImaging()) return ScopeBusyImaging;
    if (t.halcyonReadOnly) return ScopeSmartTelescopeRefused;
    double azimuth, altitude;
    t.j2000ToHorizon(ra, dec, &azimuth, &altitude);
    // Written as a negated range so that a NaN altitude, which fails both comparisons, is refused
    // too. The limits themselves are allowed.
    if (!(altitude >= gLowestAltitude && altitude <= gHighestAltitude)) return ScopeOutsideSlewLimits;
    const int result = Halcyon::MountGotoRaDecCommandPayload(ra, dec).send(&t);
    // No reply is awaited, so a successful send counts as slewing until a position read brings
    // isGotoOver; a failed send clears the flag.
    t.isSlewing = result == ScopeSuccess;
    return result;
}

int HalcyonMove(CTelescope& t, int directions, bool start)
{
    if (HalcyonIsImaging()) return ScopeBusyImaging;
    if (t.halcyonReadOnly) return ScopeSmartTelescopeRefused;
    int altRate = 0, azmRate = 0;
    if (directions != 0 && start) {
        const int rate = DirectionRate(t.slewRate);
        // North wins over south and west over east if both bits are set. The axes are independent:
        // directions 9 (north and west) at index 3 gives 6 on both, directions 6 (south and east)
        // at index 2 gives -4 on both.
        if (directions & CTelescope::North)
            altRate = rate;
        else if (directions & CTelescope::South)
            altRate = -rate;
        if (directions & CTelescope::West)
            azmRate = rate;
        else if (directions & CTelescope::East)
            azmRate = -rate;
    } else if (HalcyonCachedTaskState() == HalcyonTaskCenteringTarget) {
        // The result of the halt is dropped; the caller gets that of the zero-rate slew that
        // follows.
        HalcyonHaltTasks(&t);
    }
    // Both rates are sent even when 0, so pressing north alone also sets the azimuth rate to 0.
    return HalcyonSlew(&t, altRate, azmRate);
}

int HalcyonStop(CTelescope& t) { return HalcyonMove(t, 0, false); }

int HalcyonRefreshStatus(CTelescope& t)
{
    // The results of these sends are dropped, so the function reports success even if a send
    // fails.
    HalcyonRequestFactoryStatus(&t);
    HalcyonRequestSerialNumber(&t);
    HalcyonRequestUpdateAvailable(&t, true);
    HalcyonRequestVersion(&t);
    HalcyonRequestUpdateChannel(&t);
    HalcyonRequestModel(&t);
    HalcyonSetRegulatoryDomain(&t, HalcyonSiteCountryCode(t), std::nullopt);
    HalcyonRequestInternetConnection(&t);
    HalcyonRequestForceDirectConnect(&t);
    HalcyonRequestCaptureParameters(&t);
    HalcyonRequestCameraInfo(&t);
    HalcyonRequestDewHeaterStatus(&t);
    HalcyonRequestEnvironmentSensors(&t);
    HalcyonRequestLedRingBrightness(&t);
    HalcyonRequestFocuserSettings(&t);
    HalcyonRequestTaskStatus(&t);
    HalcyonRequestMountStatus(&t);
    HalcyonRequestMountConfig(&t);
    HalcyonRequestFocuserLimits(&t);
    HalcyonRequestLiveStreamManual(&t);
    return ScopeSuccess;
}

std::string HalcyonSiteCountryCode(const CTelescope& t)
{
    Location city{};
    // The search takes longitude before latitude, and a negative result means that no city was
    // found.
    if (FindNearestCity(0, GetCityCount(), &city, t.longitude, t.latitude) < 0) return {};
    return GetCountryCode(city.country);
}

int HalcyonLogSocketError(CTelescope&, const net::WebSocketErrorInfo& error)
{
    fprintf(stderr, "---- CORVANTA WebSocket Error: (%d) %s ----\n", error.httpStatus, error.reason.c_str());
    return ScopeWebSocketError;
}

int HalcyonSetAltitudeLimits(CTelescope&, int lowestDegrees, int highestDegrees)
{
    // Degrees to radians: 30 becomes 30 * kPi / 180, about 0.5236, the unit in which
    // HalcyonGotoRaDec compares.
    gLowestAltitude = lowestDegrees * kPi / 180;
    gHighestAltitude = highestDegrees * kPi / 180;
    return ScopeSuccess;
}

void HalcyonGetAltitudeLimits(double* lowest, double* highest)
{
    *lowest = gLowestAltitude;
    *highest = gHighestAltitude;
}
