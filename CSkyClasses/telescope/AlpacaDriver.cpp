/*
 * Turns telescope operations into requests to an Alpaca server, while the CTelescope passed in
 * holds the state between calls. AlpacaOpen has to come first: it fills in the capability bits,
 * axis rates, mount type and coordinate system by which the later routines choose and build their
 * requests. A goto or sync sends its request and sets isSlewing without waiting for the mount.
 * AlpacaGetRaDec, called repeatedly, then asks the server whether the motion has ended and
 * switches tracking back on when it has.
 */
#include "AlpacaDriver.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "CTelescope.h"
#include "MountPlace.h"
#include "SkyConstants.h"
#include "TelescopeResults.h"

namespace {

constexpr int kNotImplemented = 1024;  // the Alpaca error number of a member the device lacks

std::string Number(const char* format, double value)
{
    char text[64];
    snprintf(text, sizeof text, format, value);
    return text;
}

// The reply's "Value" as a number; *status -14 when there is none.
double GetNumber(CTelescope& t, const char* name, int* status)
{
    // The status is tested before the reply is looked at, and a reply that is not an object is
    // given the end iterator, so find is not called on an array or a plain number.
    const nlohmann::json reply = t.alpacaGet(name, status);
    if (*status != ScopeSuccess) return 0;
    const auto value = reply.is_object() ? reply.find("Value") : reply.end();
    if (value == reply.end() || !value->is_number()) {
        *status = ScopeBadReply;
        return 0;
    }
    return value->get<double>();
}

int Put(CTelescope& t, const char* name, std::map<std::string, std::string> parameters)
{
    int status = 0;
    t.alpacaPut(name, parameters, &status);
    return status;
}

// Coordinates of a target as the server wants them: of date or J2000, hours and degrees.
void ServerEquatorial(const CTelescope& t, double ra, double dec, std::string* hours, std::string* degrees)
{
    // Adding 24 before the remainder folds a slightly negative right ascension into 0 to 24 hours:
    // -1.5 becomes 22.5 and is sent as 2.250000e+01. Declination needs no folding.
    if (t.alpacaOfDate) t.j2000ToDate(ra, dec, &ra, &dec);
    *hours = Number("%e", std::fmod(ra / kHourToRadFull + 24, 24));
    *degrees = Number("%e", dec / kDegToRadFull);
}

// The horizon counterpart of ServerEquatorial: azimuth is folded into 0 to 360 degrees, so -10
// becomes 350, while altitude keeps its sign.
void ServerHorizon(const CTelescope& t, double ra, double dec, std::string* azimuth, std::string* altitude)
{
    double az, alt;
    t.j2000ToHorizon(ra, dec, &az, &alt);
    *azimuth = Number("%e", std::fmod(az / kDegToRadFull + 360, 360));
    *altitude = Number("%e", alt / kDegToRadFull);
}

// Reads "axisrates" of one axis into its table row: 0, -101 or the request's code.
int ReadAxisRates(CTelescope& t, int axis)
{
    int status = 0;
    const std::string name = "axisrates?Axis=" + std::to_string(axis);
    const nlohmann::json reply = t.alpacaGet(name.c_str(), &status);
    if (status != ScopeSuccess) return status;
    const auto value = reply.is_object() ? reply.find("Value") : reply.end();
    // A reply without "Value" counts as an axis without usable rates, not as a failed request;
    // AlpacaReadCapabilities treats the two differently.
    if (value == reply.end()) return ScopeCommandNotSupported;
    return AlpacaPickAxisRates(*value, t.alpacaAxisRates[axis]);
}

}  // namespace

// Works in two ways: a list of single rates is sampled evenly, while true ranges are tested
// against preset speeds. The row is written as entries are found, so after
// ScopeCommandNotSupported it may be partly filled and must not be used.
int AlpacaPickAxisRates(const nlohmann::json& ranges, double rates[5])
{
    struct Range {
        double minimum, maximum;
    };
    if (!ranges.is_array() || ranges.empty() || ranges.size() > 1000) return ScopeCommandNotSupported;
    std::vector<Range> sorted;
    for (const auto& element : ranges) {
        if (!element.is_object()) return ScopeCommandNotSupported;
        const auto minimum = element.find("Minimum"), maximum = element.find("Maximum");
        if (minimum == element.end() || maximum == element.end() || !minimum->is_number() || !maximum->is_number())
            return ScopeCommandNotSupported;
        sorted.push_back({minimum->get<double>(), maximum->get<double>()});
    }
    std::stable_sort(sorted.begin(), sorted.end(),
                     [](const Range& a, const Range& b) { return a.minimum < b.minimum; });
    // A leading 0 to 0 range only means "stopped". Entry 0 already stands for that, and keeping it
    // would shift the picks below, so the list is checked for emptiness once more afterwards.
    if (sorted.front().minimum == 0 && sorted.front().maximum == 0) sorted.erase(sorted.begin());
    if (sorted.empty()) return ScopeCommandNotSupported;
    rates[0] = 0;

    const bool fixedRates =
        std::all_of(sorted.begin(), sorted.end(), [](const Range& r) { return r.minimum == r.maximum; });
    const size_t n = sorted.size();
    if (fixedRates) {
        // Picks at the quarter points of the sorted list, the last always being the fastest. Nine
        // rates give indexes 2, 4, 6 and 8 (9 cut to n - 1); a single rate fills all four entries.
        for (size_t i = 1; i <= 4; i++) rates[i] = sorted[std::min<size_t>(n * i / 4, n - 1)].maximum;
        return ScopeSuccess;
    }
    // Continuous ranges: the first candidate set whose rate some range holds, entry by entry.
    static const double kCandidates[3][4] = {{0.008333333333333333, 0.13333333333333333, 2.0, 8.0},
                                             {0.008333333333333333, 0.13333333333333333, 1.625, 6.5},
                                             {0.008333333333333333, 0.13333333333333333, 0.85, 3.4}};
    // The entry is kept from one set to the next, so speeds already found stay and only the
    // missing ones are tried from the following set. A single range of 0 to 4 takes 0.0083, 0.133
    // and 2.0 from the first set, fails on 8.0 and 6.5, and ends with 3.4 from the third.
    int entry = 0;
    for (const auto& set : kCandidates) {
        for (; entry < 4; entry++) {
            const double candidate = set[entry];
            const bool held = std::any_of(sorted.begin(), sorted.end(), [candidate](const Range& r) {
                return r.minimum <= candidate && r.maximum >= candidate;
            });
            if (!held) break;
            rates[entry + 1] = candidate;
        }
        if (entry == 4) return ScopeSuccess;
    }
    return ScopeCommandNotSupported;
}

uint32_t AlpacaReadCapabilities(CTelescope& t, uint32_t requested, int* result)
{
    *result = ScopeSuccess;
    // The two lowest bits are granted without asking the server.
    uint32_t granted = requested & 0x3;
    // Asking for either bit of a slew or sync pair queries both members of the pair, so both bits
    // can be granted.
    const struct {
        uint32_t asked;
        const char* name;
        uint32_t bit;
    } flags[] = {
        {0x4 | 0x8, "canslewasync", 0x4}, {0x4 | 0x8, "canslewaltazasync", 0x8},
        {0x10 | 0x20, "cansync", 0x10},   {0x10 | 0x20, "cansyncaltaz", 0x20},
        {0x40, "canpark", 0x40},          {0x100, "cansettracking", 0x100},
    };
    for (const auto& flag : flags) {
        if (!(requested & flag.asked)) continue;
        const bool yes = t.alpacaGetBool(flag.name, result);
        if (*result != ScopeSuccess) return granted;
        if (yes) granted |= flag.bit;
    }
    // The three motion bits are granted together or not at all: both axes must be movable and both
    // must yield a usable row of rates, because AlpacaMoveAxis reads the row of either axis.
    const uint32_t motion = requested & (0x80 | 0x200 | 0x400);
    if (!motion) return granted;
    const bool axis0 = t.alpacaGetBool("canmoveaxis?Axis=0", result);
    if (*result != ScopeSuccess) return granted;
    const bool axis1 = t.alpacaGetBool("canmoveaxis?Axis=1", result);
    if (*result != ScopeSuccess || !axis0 || !axis1) return granted;
    int rates = ReadAxisRates(t, 0);
    if (rates == ScopeSuccess) rates = ReadAxisRates(t, 1);
    if (rates == ScopeSuccess)
        granted |= motion;
    else if (rates != ScopeCommandNotSupported)
        *result = rates;  // a failed request stays the result; unusable rates only withhold the bits
    return granted;
}

int AlpacaReadMountType(CTelescope& t, int* result)
{
    // The alignment mode alone does not decide the type; the ability to slew does too. Mode 1
    // gives type 1 on a mount that can slew and type 0 on one that cannot, mode 0 gives 5 or 4,
    // and mode 2 gives 2 either way. A failure returns 5 along with its code.
    const double mode = GetNumber(t, "alignmentmode", result);
    if (*result != ScopeSuccess) return 5;
    const uint32_t slew = AlpacaReadCapabilities(t, 0x4 | 0x8, result);
    if (*result != ScopeSuccess) return 5;
    // Modes are 0, 1 and 2; anything else (a number no int holds included) is an unknown mount.
    const int value = mode == 0 || mode == 1 || mode == 2 ? static_cast<int>(mode) : -1;
    if (slew & (0x4 | 0x8)) return value == 1 ? 1 : value == 2 ? 2 : 5;
    switch (value) {
    case 0: return 4;
    case 1: return 0;
    case 2: return 2;
    default: return 5;
    }
}

int AlpacaOpen(CTelescope& t)
{
    int result = t.connectDevice();
    if (result != ScopeSuccess) return result;
    t.capabilities = AlpacaReadCapabilities(t, 0x7FF, &result);
    if (result != ScopeSuccess) return result;
    const int mountType = AlpacaReadMountType(t, &result);
    if (result != ScopeSuccess) return result;
    t.mountType = static_cast<uint16_t>(mountType);
    // The present state is read before tracking is switched on because AlpacaSetTracking sends
    // nothing when t.tracking already matches. This read has its own status, so its failure does
    // not end the opening.
    int status = 0;
    t.tracking = t.alpacaGetBool("tracking", &status);
    result = t.setTracking(true);
    if (result != ScopeSuccess) return result;
    // Coordinates cannot be exchanged without knowing their equinox, so a server reporting any
    // system but 1 (of date) or 2 (J2000) is refused.
    const double system = GetNumber(t, "equatorialsystem", &result);
    if (result != ScopeSuccess) return result;
    if (system == 1)
        t.alpacaOfDate = 1;
    else if (system == 2)
        t.alpacaOfDate = 0;
    else
        return ScopeCommandNotSupported;
    return ScopeSuccess;
}

int AlpacaGetRaDec(CTelescope& t, double* ra, double* dec)
{
    int status = 0;
    // Remembered before the flag is refreshed, so that the end of a slew shows up as a change from
    // true to false.
    const bool wasSlewing = t.isSlewing;
    if (t.hasCapability(0x4 | 0x8)) {
        t.isSlewing = t.alpacaGetBool("slewing", &status);
        if (status != ScopeSuccess) return status;
    }
    t.tracking = t.alpacaGetBool("tracking", &status);
    if (status != ScopeSuccess) return status;
    // A goto by altitude and azimuth switched tracking off; this turns it on again once the mount
    // has arrived. It follows the "tracking" read so that the comparison uses the mount's current
    // state.
    if (wasSlewing && !t.isSlewing) {
        status = t.setTracking(true);
        if (status != ScopeSuccess) return status;
    }
    int raStatus = 0, decStatus = 0;
    const double hours = GetNumber(t, "rightascension", &raStatus);
    // Declination is not requested after a failed right ascension, so lastErrorNumber still
    // belongs to the request that failed when it is tested below.
    const double degrees = raStatus == ScopeSuccess ? GetNumber(t, "declination", &decStatus) : 0;
    if (raStatus == ScopeSuccess && decStatus == ScopeSuccess) {
        if (!MountPlaceInRange(hours, degrees)) return ScopeBadReply;
        *ra = hours * kHourToRadFull;
        *dec = degrees * kDegToRadFull;
        if (t.alpacaOfDate) t.dateToJ2000(*ra, *dec, ra, dec);
        return ScopeSuccess;
    }
    status = raStatus != ScopeSuccess ? raStatus : decStatus;
    if (status != ScopeBadReply || t.lastErrorNumber != kNotImplemented) return status;
    // A mount without equatorial coordinates: read its horizon position instead.
    const double altitude = GetNumber(t, "altitude", &status);
    if (status != ScopeSuccess) return status;
    const double azimuth = GetNumber(t, "azimuth", &status);
    if (status != ScopeSuccess) return status;
    if (!MountHorizonPlaceInRange(azimuth, altitude)) return ScopeBadReply;
    t.horizonToJ2000(azimuth * kDegToRadFull, altitude * kDegToRadFull, ra, dec);
    return ScopeSuccess;
}

int AlpacaGotoRaDec(CTelescope& t, double ra, double dec)
{
    // Equatorial slews are preferred. ASCOM mounts expect tracking on for these and off for slews
    // by altitude and azimuth, so the switch comes first, and if it fails no slew is sent.
    int status;
    if (t.hasCapability(0x4)) {
        status = t.setTracking(true);
        if (status != ScopeSuccess) return status;
        std::string hours, degrees;
        ServerEquatorial(t, ra, dec, &hours, &degrees);
        status = Put(t, "slewtocoordinatesasync", {{"RightAscension", hours}, {"Declination", degrees}});
    } else if (t.hasCapability(0x8)) {
        status = t.setTracking(false);
        if (status != ScopeSuccess) return status;
        std::string azimuth, altitude;
        ServerHorizon(t, ra, dec, &azimuth, &altitude);
        status = Put(t, "slewtoaltazasync", {{"Azimuth", azimuth}, {"Altitude", altitude}});
    } else {
        return ScopeCommandNotSupported;
    }
    // Set here without waiting for a poll, so that even a slew finished before the next position
    // read is noticed as ended there.
    if (status == ScopeSuccess) t.isSlewing = true;
    return status;
}

int AlpacaSyncRaDec(CTelescope& t, double ra, double dec)
{
    // Chooses between equatorial and horizon coordinates as a goto does, but leaves tracking alone
    // before the request.
    int status;
    if (t.hasCapability(0x10)) {
        std::string hours, degrees;
        ServerEquatorial(t, ra, dec, &hours, &degrees);
        status = Put(t, "synctocoordinates", {{"RightAscension", hours}, {"Declination", degrees}});
    } else if (t.hasCapability(0x20)) {
        std::string azimuth, altitude;
        ServerHorizon(t, ra, dec, &azimuth, &altitude);
        status = Put(t, "synctoaltaz", {{"Azimuth", azimuth}, {"Altitude", altitude}});
    } else {
        return ScopeCommandNotSupported;
    }
    // The next position read learns the mount's real state and switches tracking on.
    if (status == ScopeSuccess) t.isSlewing = true;
    return status;
}

int AlpacaMoveAxis(CTelescope& t, int direction, bool start)
{
    int axis;
    if (direction == CTelescope::North || direction == CTelescope::South)
        axis = 1;
    else if (direction == CTelescope::East || direction == CTelescope::West)
        axis = 0;
    else
        return ScopeLinkNotConfigured;
    // A rate of zero is how an axis is stopped, so stopping needs only the axis and not the
    // direction along it.
    std::string rate = "0";
    if (start) {
        // AlpacaSetSlewRate stores its index unchecked; the clamp keeps it inside the five-entry
        // row. At 2 degrees per second, east sends 2.0000000000000000 and west the same text with
        // a minus sign.
        const int index = std::clamp<int>(t.slewRate, 0, 4);
        rate = Number("%0.16f", t.alpacaAxisRates[axis][index]);
        if (direction == CTelescope::South || direction == CTelescope::West) rate = "-" + rate;
    }
    return Put(t, "moveaxis", {{"Rate", rate}, {"Axis", std::to_string(axis)}});
}

int AlpacaStop(CTelescope& t)
{
    // A slew is ended by the server's own abort. Otherwise the motion came from AlpacaMoveAxis,
    // and each axis is set to rate 0: north stands for axis 1 and east for axis 0.
    if (t.isSlewing) return Put(t, "abortslew", {});
    const int result = AlpacaMoveAxis(t, CTelescope::North, false);
    return result == ScopeSuccess ? AlpacaMoveAxis(t, CTelescope::East, false) : result;
}

int AlpacaSetSlewRate(CTelescope& t, int index)
{
    t.slewRate = static_cast<uint16_t>(index);
    return ScopeSuccess;
}

int AlpacaSetTracking(CTelescope& t, bool on)
{
    // A mount that cannot switch tracking reports success with nothing sent, so opening and gotos
    // are not held up by it. t.tracking changes only after the server has accepted the request.
    if (t.tracking == on || !t.hasCapability(0x100)) return ScopeSuccess;
    const int status = Put(t, "tracking", {{"Tracking", on ? "true" : "false"}});
    if (status == ScopeSuccess) t.tracking = on;
    return status;
}
