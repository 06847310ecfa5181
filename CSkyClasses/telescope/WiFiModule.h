// The Wi-Fi module of the AUX mounts: what kind of module it is (from its UDP beacon or a probe of
// its configuration port), the address its beacon comes from, and its station settings (network
// name and passphrases) read and written through its own command mode or, on the newest module,
// over the AUX bus.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "WiFly.h"

class CTelescope;

// Where the module is reached. The defaults are the module's own access-point address, its AUX
// and configuration ports and its beacon port; tests point them at loopback.
struct WiFiModuleSettings {
    std::string directAddress = "1.2.3.4";
    uint16_t auxPort = 2000;  // AUX link, and the command port of every module but type 2
    uint16_t amw007Port = 3000;  // command port of type 2, and the type probe's port
    uint16_t beaconPort = 55555;
    int typeBeaconWaitMs = 6000;
    int addressBeaconWaitMs = 13000;
    int connectSeconds = 5;
    double pauseMs = 250;  // before and after entering command mode
};
WiFiModuleSettings& GetWiFiModuleSettings();

// Module kind from its beacon text: "AMW006" 1, "AMW007" 2, "Telit" 3, other text 0, empty -1.
int ClassifyWiFiModule(const char* text);
// Waits for a beacon, else probes the configuration port; 1 when nothing answers.
int ProbeWiFiModuleType(CTelescope* telescope);
// The telescope's cached kind, probed once.
int CachedWiFiModuleType(CTelescope* telescope);
// Waits for one beacon datagram; true when one came. outAddress receives the sender's address,
// but only for a datagram that reads as a module's beacon (not empty, printable text); the
// telescope's module kind is set from such a datagram.
bool ProbeWiFiModuleBeacon(char* outAddress, size_t outLength, CTelescope* telescope);
// Points the telescope's link at the Wi-Fi AUX mount: the beacon's sender on an access point
// (nothing is set without a beacon), else the module's direct address; port auxPort. True when
// an address was set.
bool PointAtWiFiAuxMount(CTelescope& telescope, bool onAccessPoint);

// The module's station settings: 0, -1, -8, -9, -14 or a link code.
int WiFiModuleReadConfig(CTelescope* telescope, CorvantaWiFiModuleConfig& config);
int WiFiModuleWriteConfig(CTelescope* telescope, const CorvantaWiFiModuleConfig& config);

// The value after key in a module's reply, up to the line's end, trimmed of spaces and tabs and
// cut to destination's size; -14 when the key is absent, else 0.
int ParseModuleReplyField(const char* reply, const char* key, char* destination, size_t size);
// True when text can go into a module command line: no control character, quote or "$".
bool IsSafeModuleText(const char* text);
