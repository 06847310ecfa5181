/*
 * Carries out telescope operations through the INDI properties of one device. A command looks the
 * device up, checks that it is still present, copies the property vector, sets the wanted member
 * in the copy and sends that. Positions take another way: they are read from the state the client
 * caches, without touching a vector. J2000 radians become hours and degrees of date on the way out
 * and are turned back on the way in. IndiOpen comes first, since it connects the device and fills
 * the capabilities.
 */
#include "IndiDriver.h"

#include <cmath>

#include <libindi/basedevice.h>

#include "CINDIClient.h"
#include "CTelescope.h"
#include "IndiDetached.h"
#include "MountPlace.h"
#include "SkyConstants.h"
#include "TelescopeResults.h"

namespace {

INDI::BaseDevice FindDevice(CTelescope& t) { return t.indiClient()->getDevice(t.deviceName.c_str()); }

// Whether the server still announces the device. The library keeps its device list for a moment
// after the server went away, and a command written into the closed connection reports nothing:
// without this check a GoTo right after a lost server counted as sent.
bool DevicePresent(CTelescope& t)
{
    const auto state = t.indiClient()->deviceState(t.deviceName);
    return state && state->present;
}

// The validity test comes first, so a vector the device does not define simply counts as lacking
// the member.
bool HasMember(const INDI::PropertySwitch& property, const char* name)
{
    return property.isValid() && property.findWidgetByName(name) != nullptr;
}

// Turns the named member of "ON_COORD_SET" on (alone) and sends the coordinates of date: GoTo
// with "TRACK", sync with "SYNC".
int SendCoordinates(CTelescope& t, const char* action, double ra, double dec, bool byName)
{
    INDI::BaseDevice device = FindDevice(t);
    if (!device.isValid() || !DevicePresent(t)) return ScopeBadReply;
    // Both vectors are checked before anything is sent, so a device without usable coordinates
    // never has its "ON_COORD_SET" switched for nothing.
    const INDI::PropertyNumber shared = device.getNumber("EQUATORIAL_EOD_COORD");
    if (!shared.isValid() || shared.size() < 2) return ScopeBadReply;
    INDI::PropertySwitch onSet = device.getSwitch("ON_COORD_SET");
    if (!HasMember(onSet, action)) return ScopeCommandNotSupported;
    INDI::PropertySwitch chosen = DetachedSwitch(onSet);
    chosen.findWidgetByName(action)->setState(ISS_ON);
    // The switch has to go out before the numbers: an INDI mount treats new coordinates according
    // to the member that is on when they arrive.
    t.indiClient()->sendNewSwitch(chosen);

    double dateRa, dateDec;
    t.j2000ToDate(ra, dec, &dateRa, &dateDec);
    // Brings the right ascension into 0 to 24 hours after the conversion to date: -0.5 becomes
    // 23.5 and 24.2 becomes 0.2.
    const double hours = std::fmod(dateRa / kHourToRadFull + 24, 24);
    const double degrees = dateDec / kDegToRadFull;
    // The library's thread writes the shared vector's values as the mount reports its place (and
    // reads them for the client's position): the target goes out in a copy of its own.
    INDI::PropertyNumber coordinates = DetachedNumber(shared);
    // Sync finds its members by name, GoTo takes the first two by position, which the size check
    // above makes possible.
    if (byName) {
        if (auto* member = coordinates.findWidgetByName("RA")) member->setValue(hours);
        if (auto* member = coordinates.findWidgetByName("DEC")) member->setValue(degrees);
    } else {
        coordinates[0].setValue(hours);
        coordinates[1].setValue(degrees);
    }
    t.indiClient()->sendNewNumber(coordinates);
    return ScopeSuccess;
}

}  // namespace

// Spreads the four indexes over the vector: the ends map to the first and last member, the middle
// ones to thirds. With 10 members, index 2 gives ceil(3.33) + 1 = 5 and index 3 gives ceil(6.67) +
// 1 = 8. Four members map one to one.
int IndiSlewRateMember(int index, int members)
{
    int member;
    if (index <= 1)
        member = 1;
    else if (index >= 4)
        member = members;
    else if (members == 4)
        member = index;
    else
        member = static_cast<int>(std::ceil(members / 3.0 * (index - 1))) + 1;
    // Needed for short vectors: 2 members and index 3 give 3, which is cut to 2.
    return member > members ? members : member;
}

uint32_t IndiReadCapabilities(CTelescope& t, uint32_t requested)
{
    INDI::BaseDevice device = FindDevice(t);
    if (!device.isValid()) return 0;
    const INDI::PropertySwitch onSet = device.getSwitch("ON_COORD_SET");
    const INDI::PropertySwitch slewRate = device.getSwitch("TELESCOPE_SLEW_RATE");
    // Each row ties capability bits to the property that makes them possible. One motion axis is
    // enough for 0x200, while 0x400 asks for two members, the same condition that IndiSetSlewRate
    // checks.
    const struct {
        uint32_t bits;
        bool defined;
    } table[] = {
        {0x1, device.getText("TIME_UTC").isValid()},
        {0x2, device.getNumber("GEOGRAPHIC_COORD").isValid()},
        {0x4 | 0x8, HasMember(onSet, "TRACK")},
        {0x10 | 0x20, HasMember(onSet, "SYNC")},
        {0x40, device.getSwitch("TELESCOPE_PARK").isValid()},
        {0x80, device.getSwitch("TELESCOPE_ABORT_MOTION").isValid()},
        {0x100, device.getSwitch("TELESCOPE_TRACK_STATE").isValid()},
        {0x200, device.getSwitch("TELESCOPE_MOTION_NS").isValid() || device.getSwitch("TELESCOPE_MOTION_WE").isValid()},
        {0x400, slewRate.isValid() && slewRate.size() >= 2},
    };
    uint32_t granted = 0;
    for (const auto& row : table)
        if (row.defined) granted |= row.bits & requested;
    return granted;
}

int IndiOpen(CTelescope& t)
{
    const int result = t.connectDevice();
    if (result != ScopeSuccess) return result;
    // A snapshot of the properties defined at this moment; 0x7FF asks for all eleven bits of the
    // table.
    t.capabilities = IndiReadCapabilities(t, 0x7FF);
    return ScopeSuccess;
}

int IndiGetRaDec(CTelescope& t, double* ra, double* dec)
{
    const auto state = t.indiClient()->deviceState(t.deviceName);
    if (!state || !state->present || !state->coordinatesValid) return ScopeBadReply;
    const double hours = state->rightAscension.load();
    const double degrees = state->declination.load();
    if (!MountPlaceInRange(hours, degrees)) return ScopeBadReply;
    t.dateToJ2000(hours * kHourToRadFull, degrees * kDegToRadFull, ra, dec);
    // A busy mount counts as slewing only while no motion flag is set, so that moving it by
    // direction is not taken for a GoTo.
    t.isSlewing = state->busy && t.motionFlags == 0;
    return ScopeSuccess;
}

int IndiGotoRaDec(CTelescope& t, double ra, double dec)
{
    const int result = SendCoordinates(t, "TRACK", ra, dec, false);
    // Set at once, so the slew shows before the server reports the mount busy; the next successful
    // position read replaces it.
    if (result == ScopeSuccess) t.isSlewing = true;
    return result;
}

int IndiSyncRaDec(CTelescope& t, double ra, double dec) { return SendCoordinates(t, "SYNC", ra, dec, true); }

int IndiMove(CTelescope& t, int direction, bool on)
{
    INDI::BaseDevice device = FindDevice(t);
    if (!device.isValid() || !DevicePresent(t)) return ScopeBadReply;
    // North and west are the first members of their axis, south and east the second.
    const bool northSouth = direction == CTelescope::North || direction == CTelescope::South;
    if (northSouth || direction == CTelescope::East || direction == CTelescope::West) {
        INDI::PropertySwitch motion = device.getSwitch(northSouth ? "TELESCOPE_MOTION_NS" : "TELESCOPE_MOTION_WE");
        if (!motion.isValid() || motion.size() < 2) return ScopeBadReply;
        INDI::PropertySwitch command = DetachedSwitch(motion);
        // The copy starts with both members off, so a stop sends the axis all off and a start
        // sends exactly one member on.
        command[direction == CTelescope::North || direction == CTelescope::West ? 0 : 1].setState(on ? ISS_ON
                                                                                                     : ISS_OFF);
        t.indiClient()->sendNewSwitch(command);
        return ScopeSuccess;
    }
    // Direction 0 and combinations such as 9 (north and west) arrive here, whatever the value of
    // on.
    INDI::PropertySwitch abort = device.getSwitch("TELESCOPE_ABORT_MOTION");
    if (!abort.isValid() || abort.size() < 1) return ScopeBadReply;
    INDI::PropertySwitch command = DetachedSwitch(abort);
    command[0].setState(ISS_ON);
    t.indiClient()->sendNewSwitch(command);
    return ScopeSuccess;
}

int IndiStop(CTelescope& t) { return IndiMove(t, 0, false); }

int IndiSetSlewRate(CTelescope& t, int index)
{
    INDI::BaseDevice device = FindDevice(t);
    if (!device.isValid() || !DevicePresent(t)) return ScopeBadReply;
    INDI::PropertySwitch rates = device.getSwitch("TELESCOPE_SLEW_RATE");
    if (!rates.isValid() || rates.size() < 2) return ScopeCommandNotSupported;
    // Stored only once the device is known to have rates, so an unsupported request leaves the old
    // index.
    t.slewRate = static_cast<uint16_t>(index);
    const int members = static_cast<int>(rates.size());
    INDI::PropertySwitch chosen = DetachedSwitch(rates);
    // The member number counts from 1, the vector from 0: index 4 of 10 members sets element 9.
    chosen[static_cast<size_t>(IndiSlewRateMember(index, members) - 1)].setState(ISS_ON);
    t.indiClient()->sendNewSwitch(chosen);
    return ScopeSuccess;
}

int IndiDefaultMountType() { return 5; }
