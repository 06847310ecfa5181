// Mounts published by an ASCOM Alpaca server (protocol 1000): the telescope operations as Alpaca
// telescope members read with GET and written with form-encoded PUTs through the device
// (CDevice). Coordinates on the wire are hours and degrees, of date or J2000 as the server's
// equatorial system says; every routine takes and returns J2000 radians and returns 0 or a
// telescope result code (a failed request gives the device's code, its error number is kept in
// lastErrorNumber).
#pragma once

#include <cstdint>

#include <nlohmann/json_fwd.hpp>

class CTelescope;

int AlpacaOpen(CTelescope& t);
int AlpacaGetRaDec(CTelescope& t, double* ra, double* dec);
int AlpacaGotoRaDec(CTelescope& t, double ra, double dec);
int AlpacaSyncRaDec(CTelescope& t, double ra, double dec);
// Direction 1 north, 2 south (axis 1), 4 east, 8 west (axis 0), started or stopped.
int AlpacaMoveAxis(CTelescope& t, int direction, bool start);
int AlpacaStop(CTelescope& t);
// Only stores the index: the rate is applied at the next move.
int AlpacaSetSlewRate(CTelescope& t, int index);
int AlpacaSetTracking(CTelescope& t, bool on);
// The mount type (0-5) from the alignment mode; *result gets 0 or the failure's code.
int AlpacaReadMountType(CTelescope& t, int* result);
// The bits among requested that the server grants; *result gets 0 or the failure's code.
uint32_t AlpacaReadCapabilities(CTelescope& t, uint32_t requested, int* result);
// Fills rates[0..4] (degrees per second, entry 0 = 0) from an "axisrates" value: 0, or -101 when
// the ranges are unusable.
int AlpacaPickAxisRates(const nlohmann::json& ranges, double rates[5]);
