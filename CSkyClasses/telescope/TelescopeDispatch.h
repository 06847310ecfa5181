// One table maps every scope protocol identifier to its family: the driver routine of each
// telescope operation and what the screens may offer (GoTo, sync, axis motion, time and site).
// Identifiers without a family fall into rows of unknown identifiers, whose operations are not
// supported.
#pragma once

#include <cstdint>

class CTelescope;

struct ScopeDriverRoutines {
    int (*open)(CTelescope&);
    int (*getRaDec)(CTelescope&, double* ra, double* dec);
    int (*gotoRaDec)(CTelescope&, double ra, double dec);
    int (*stop)(CTelescope&);
    int (*syncRaDec)(CTelescope&, double ra, double dec);
    int (*move)(CTelescope&, int directions, bool on);
    int (*setSlewRate)(CTelescope&, int rate);
    int (*setTracking)(CTelescope&, bool on);
    int (*sendTimeAndLocation)(CTelescope&, bool daylightSaving, double jd, double timeZoneDays, double longitude,
                               double latitude);
    int (*close)(CTelescope&);
};

// How a capability is decided for a family: always, never, or by the device's capability bits.
enum class ScopeAbility : uint8_t { No, Yes, ByCapability, ByFirmware };

struct ScopeFamily {
    uint16_t firstId, lastId;
    const char* name;
    ScopeDriverRoutines routines;
    ScopeAbility gotoAbility, syncAbility, moveAbility, timeAndLocationAbility;
};

const ScopeFamily& FindScopeFamily(uint16_t protocolId);
// The whole table, sorted by identifier and covering 0 to 65535 without gaps.
const ScopeFamily* ScopeFamilies(int* count);
