/*
 * Finds out which kind of Wi-Fi module a mount carries, aims the telescope's link at it, and reads
 * or writes its station settings. Reading and writing both take the kind cached on the telescope,
 * then pass through WithModuleLink, which opens the module's command port and runs a body that
 * branches on the kind. Kind 3 is handled by WiFly over the AUX bus, kind 2 by "get" and "set"
 * text commands, and kinds 0 and 1 by the "$$$" command mode. Ports, address and waits come from
 * one shared settings object, so changing it affects later calls.
 */
#include "WiFiModule.h"

#include <cctype>
#include <cstdio>
#include <cstring>
#include <sys/socket.h>

#include "CTelescope.h"
#include "SocketUtilities.h"
#include "TelescopeResults.h"

namespace {

constexpr double kCommandTimeoutMs = 3000;

// Reads from the link's socket into out until done(out) or the deadline; at most limit bytes.
template <typename Done>
bool ReadUntil(int socket, std::string& out, size_t limit, double timeoutMs, Done done)
{
    // The deadline is checked only when no byte is waiting, so a steady stream is bounded by limit
    // and not by the time. A recv error counts as "nothing yet" and is retried until the deadline;
    // a closed connection (0) ends the read at once.
    const double deadline = GetTimeMs() + timeoutMs;
    while (out.size() < limit) {
        // Testing before each single-byte read leaves whatever follows the match in the socket for
        // the next command.
        if (done(out)) return true;
        char c;
        const ssize_t n = recv(socket, &c, 1, MSG_DONTWAIT);
        if (n == 1) {
            out.push_back(c);
            continue;
        }
        if (n == 0 || GetTimeMs() >= deadline) return false;
        SleepMs(1);
    }
    return done(out);
}

bool SendLine(CTelescope& t, const std::string& line)
{
    // A partly sent line counts as a failure, since the module would see a cut command.
    return t.socket >= 0 && SendAll(t.socket, line.data(), line.size()) == static_cast<long>(line.size());
}

// Sends a line and waits for the expected word after its echo: 0 or -14.
int ModuleCommandExpect(CTelescope& t, const std::string& line, const char* expected)
{
    if (!SendLine(t, line)) return ScopeBadReply;
    std::string reply;
    // The module echoes the line, so the search starts behind it. Otherwise a network name
    // containing "AOK" would match in its own echo and pass for an acceptance.
    const size_t from = line.size();
    const bool found = ReadUntil(t.socket, reply, 1000, kCommandTimeoutMs, [&](const std::string& r) {
        return r.size() > from && r.find(expected, from) != std::string::npos;
    });
    return found ? ScopeSuccess : ScopeBadReply;
}

// Sends a line and reads the reply up to the prompt ">" (at most limit bytes).
bool ModuleQuery(CTelescope& t, const std::string& line, std::string& reply, size_t limit)
{
    reply.clear();
    if (!SendLine(t, line)) return false;
    // A ">" inside the echoed line is not the prompt, hence the length test. On a timeout the
    // result is false, but reply keeps what arrived.
    return ReadUntil(t.socket, reply, limit, kCommandTimeoutMs,
                     [&](const std::string& r) { return r.size() > line.size() && r.back() == '>'; });
}

// Enters command mode with "$$$": true when the module answered "CMD".
bool EnterCommandMode(CTelescope& t)
{
    // The module needs silence around "$$$" to take it as the escape and not as data, so the
    // pauses belong to the sequence.
    SleepMs(GetWiFiModuleSettings().pauseMs);
    std::string reply;
    // Four bytes are enough for "CMD" and its carriage return. If the send fails, reply stays
    // empty and the comparison below yields false.
    if (SendLine(t, "$$$"))
        ReadUntil(t.socket, reply, 4, kCommandTimeoutMs,
                  [](const std::string& r) { return !r.empty() && r.back() == '\r'; });
    const bool ok = reply.compare(0, 3, "CMD") == 0;
    SleepMs(GetWiFiModuleSettings().pauseMs);
    return ok;
}

// Only fields found in the reply are written, so config keeps the caller's values for the rest,
// and all of them when command mode is not entered.
int ReadCommandMode(CTelescope& t, CorvantaWiFiModuleConfig& config)
{
    if (!EnterCommandMode(t)) return ScopeSuccess;  // nothing read
    int result = ModuleCommandExpect(t, "load config\r", "AOK");
    std::string reply;
    if (result == ScopeSuccess && !ModuleQuery(t, "get wlan\r", reply, 1000)) result = ScopeBadReply;
    if (result == ScopeSuccess) {
        char auth[32] = {};
        ParseModuleReplyField(reply.c_str(), "SSID=", config.ssid, sizeof config.ssid);
        ParseModuleReplyField(reply.c_str(), "Auth=", auth, sizeof auth);
        // The authentication type decides which line of the reply holds the secret: "Passphrase="
        // for OPEN and MIX, "Key=" for WEP. With another type config.pass is left as it was.
        if (strcmp(auth, "OPEN") == 0 || strncmp(auth, "MIX", 3) == 0)
            ParseModuleReplyField(reply.c_str(), "Passphrase=", config.pass, sizeof config.pass);
        else if (strncmp(auth, "WEP", 3) == 0)
            ParseModuleReplyField(reply.c_str(), "Key=", config.pass, sizeof config.pass);
    }
    // Sent after a failure too, so that the module does not stay in command mode; its own outcome
    // does not change the result.
    ModuleCommandExpect(t, "exit\r", "EXIT");
    return result;
}

// Kind 1 takes the value in quotes. The other command-mode kind takes it bare, with each space
// sent as "$": "My Net" becomes set wlan ssid My$Net.
std::string ModuleSetLine(int type, const char* what, const char* value)
{
    if (type == 1) return std::string("set wlan ") + what + " \"" + value + "\"\r";
    std::string text = value;
    for (char& c : text)
        if (c == ' ') c = '$';
    return std::string("set wlan ") + what + " " + text + "\r";
}

int WriteCommandMode(CTelescope& t, int type, const CorvantaWiFiModuleConfig& config)
{
    int result = EnterCommandMode(t) ? ScopeSuccess : ScopeBadReply;
    const std::string lines[] = {ModuleSetLine(type, "ssid", config.ssid), "set wlan auth 3\r",
                                 ModuleSetLine(type, "passphrase", config.pass), "set wlan join 1\r",
                                 "set broadcast interval 1\r"};
    // The first line that is not accepted stops the rest, and "save" below is sent only when all
    // of them were, so a half-written set is not stored.
    for (const std::string& line : lines)
        if (result == ScopeSuccess) result = ModuleCommandExpect(t, line, "AOK");
    if (result == ScopeSuccess) result = ModuleCommandExpect(t, "save\r", "Storing in config");
    ModuleCommandExpect(t, "exit\r", "EXIT");
    return result;
}

// The value of an AMW007 "get" reply: the echo removed, then every control character, space,
// 127 and ">".
bool AmwModuleGet(CTelescope& t, const std::string& line, char* destination, size_t size)
{
    std::string reply;
    if (!ModuleQuery(t, line, reply, 256)) return false;
    // The echo includes the line's own "\r\n": for "get wlan.ssid\r\n" 15 characters go. A reply
    // that does not start with the exact line is kept whole.
    if (reply.compare(0, line.size(), line) == 0) reply.erase(0, line.size());
    std::string value;
    // The unsigned comparison keeps bytes of 128 and above, such as those of UTF-8 names; as
    // signed characters they would be negative and be dropped.
    for (char c : reply)
        if (static_cast<unsigned char>(c) > ' ' && c != 127 && c != '>') value.push_back(c);
    snprintf(destination, size, "%s", value.c_str());
    return true;
}

int AmwModuleSet(CTelescope& t, const char* key, const char* value)
{
    const std::string line = std::string("set ") + key + " \"" + value + "\"\r\n";
    // The limit covers the whole line, not just the value. With the key "softapp.passkey" the
    // framing takes 24 characters, so a value of 125 gives 149 and is sent, while 126 is refused
    // before anything goes out.
    if (line.size() >= 150) return ScopeLinkNotConfigured;
    std::string reply;
    // The query's result is not used: a reply without a closing prompt still counts if it contains
    // "Set OK".
    ModuleQuery(t, line, reply, 100);
    return reply.find("Set OK") != std::string::npos ? ScopeSuccess : ScopeBadReply;
}

// The settings take effect as a group: "save" goes out only after the three "set" commands have
// succeeded.
int WriteAmw007(CTelescope& t, const CorvantaWiFiModuleConfig& config)
{
    SleepMs(GetWiFiModuleSettings().pauseMs);
    int result = AmwModuleSet(t, "wlan.ssid", config.ssid);
    if (result == ScopeSuccess) result = AmwModuleSet(t, "wlan.passkey", config.pass);
    if (result == ScopeSuccess) result = AmwModuleSet(t, "softapp.passkey", config.dcpass);
    if (result != ScopeSuccess) return result;
    std::string reply;
    ModuleQuery(t, "save\r\n", reply, 100);
    return reply.find("Saved") != std::string::npos || reply.find("Success") != std::string::npos ? ScopeSuccess
                                                                                                  : ScopeBadReply;
}

// Opens the module's command port; read and write both go through here.
int WithModuleLink(CTelescope& t, int type, bool restoreAddress, int (*body)(CTelescope&, int, void*), void* context)
{
    const WiFiModuleSettings& settings = GetWiFiModuleSettings();
    // Copied by value, because setHost replaces the telescope's own host before the old one is
    // needed again.
    const std::string previousHost = t.hostText();
    const uint16_t previousPort = t.port;
    const bool previousKeepOpen = t.keepOpen;
    t.setHost(settings.directAddress, type == 2 ? settings.amw007Port : settings.auxPort);
    t.keepOpen = true;
    // There is no early return from here on: a failed open skips the body, but the link is still
    // closed and keepOpen put back. The address is restored only on request; reading leaves the
    // telescope aimed at the module.
    int result = t.openLink(19200, 'N', 8, 1);
    if (result == ScopeSuccess) result = body(t, type, context);
    t.closeLink();
    if (restoreAddress) t.setHost(previousHost, previousPort);
    t.keepOpen = previousKeepOpen;
    return result;
}

}  // namespace

WiFiModuleSettings& GetWiFiModuleSettings()
{
    // Built on first use and returned by reference, so a change made through it is seen by later
    // calls.
    static WiFiModuleSettings settings;
    return settings;
}

int ClassifyWiFiModule(const char* text)
{
    // -1 marks "unknown" and lets callers fall back to a probe. Kind 0, some other text, is a
    // valid answer.
    if (!text || !*text) return -1;
    if (strstr(text, "AMW006")) return 1;
    if (strstr(text, "AMW007")) return 2;
    if (strstr(text, "Telit")) return 3;
    return 0;
}

namespace {

// A module's beacon is printable text; anything else on the port is not taken for one.
bool IsBeaconText(const char* text, size_t length)
{
    // A zero byte inside the datagram makes strlen shorter than length and refuses it. The text
    // must be zero-terminated.
    if (length == 0 || strlen(text) != length) return false;
    for (size_t i = 0; i < length; i++) {
        const auto c = static_cast<unsigned char>(text[i]);
        if (c >= 127 || (c < ' ' && c != '\r' && c != '\n' && c != '\t')) return false;
    }
    return true;
}

}  // namespace

// Listens for a beacon first (6 s by default), then tries the configuration port. A successful
// connection alone means kind 2, and any failure means kind 1, so the result is not negative.
// Without a telescope the connection is not tried.
int ProbeWiFiModuleType(CTelescope* telescope)
{
    const WiFiModuleSettings& settings = GetWiFiModuleSettings();
    char beacon[201];
    size_t length = 0;
    if (UdpReceive(settings.beaconPort, beacon, sizeof beacon, &length, nullptr, 0, settings.typeBeaconWaitMs) == 0) {
        const int type = IsBeaconText(beacon, length) ? ClassifyWiFiModule(beacon) : -1;
        if (type >= 0) return type;
    }
    if (!telescope) return 1;
    in_addr address{};
    if (ResolveHostIPv4(settings.directAddress.c_str(), &address, 1) < 1) return 1;
    const int s = TcpConnect(address, settings.amw007Port, settings.connectSeconds);
    if (s < 0) return 1;
    CloseSocket(s);
    return 2;
}

// A negative cached kind means "not probed yet". The fallback kind 1 is cached as well, so a
// silent module is not probed again. Without a telescope there is nowhere to cache, and each call
// waits anew.
int CachedWiFiModuleType(CTelescope* telescope)
{
    if (!telescope) return ProbeWiFiModuleType(nullptr);
    if (telescope->wifiModuleType < 0) telescope->wifiModuleType = ProbeWiFiModuleType(telescope);
    return telescope->wifiModuleType;
}

bool ProbeWiFiModuleBeacon(char* outAddress, size_t outLength, CTelescope* telescope)
{
    const WiFiModuleSettings& settings = GetWiFiModuleSettings();
    // Cleared first, so the caller finds an empty string on a timeout or an unreadable datagram. A
    // true result alone does not promise an address.
    if (outAddress && outLength > 0) outAddress[0] = '\0';
    char beacon[110];
    char sender[64] = {};
    size_t length = 0;
    if (UdpReceive(settings.beaconPort, beacon, sizeof beacon, &length, sender, sizeof sender,
                   settings.addressBeaconWaitMs) != 0)
        return false;
    if (!IsBeaconText(beacon, length)) return true;  // a datagram came, but no beacon: no address
    const int kind = ClassifyWiFiModule(beacon);
    if (telescope && kind >= 0) telescope->wifiModuleType = kind;
    if (outAddress && outLength > 0) snprintf(outAddress, outLength, "%s", sender);
    return true;
}

bool PointAtWiFiAuxMount(CTelescope& telescope, bool onAccessPoint)
{
    const WiFiModuleSettings& settings = GetWiFiModuleSettings();
    if (!onAccessPoint) {
        telescope.setHost(settings.directAddress, settings.auxPort);
        return true;
    }
    char address[64];
    // The second test covers a datagram that was not a beacon: the probe returns true but leaves
    // the address empty.
    if (!ProbeWiFiModuleBeacon(address, sizeof address, &telescope) || !address[0]) return false;
    telescope.setHost(address, settings.auxPort);
    return true;
}

int ParseModuleReplyField(const char* reply, const char* key, char* destination, size_t size)
{
    // Finds the first occurrence of key anywhere in the reply. With "SSID=" the line "SSID= My Net
    // " gives "My Net": outer blanks go, inner ones stay.
    const char* at = reply && key ? strstr(reply, key) : nullptr;
    if (!at) return ScopeBadReply;
    at += strlen(key);
    const char* end = at;
    while (*end && *end != '\n' && *end != '\r') end++;
    while (at < end && (*at == ' ' || *at == '\t')) at++;
    while (end > at && (end[-1] == ' ' || end[-1] == '\t')) end--;
    if (destination && size > 0) snprintf(destination, size, "%.*s", static_cast<int>(end - at), at);
    return ScopeSuccess;
}

// The quote would close a quoted value, and "$" is what ModuleSetLine sends for a space. Empty
// text and bytes above 127 pass; text must not be null.
bool IsSafeModuleText(const char* text)
{
    for (const char* p = text; *p; p++) {
        const auto c = static_cast<unsigned char>(*p);
        if (c < ' ' || c == 127 || c == '"' || c == '$') return false;
    }
    return true;
}

int WiFiModuleReadConfig(CTelescope* telescope, CorvantaWiFiModuleConfig& config)
{
    if (!telescope) return ScopeLinkNotConfigured;
    // Reading drops an open link itself, whereas writing refuses to start while one is open. The
    // protocol stays 91 afterwards.
    telescope->close();
    telescope->protocolId = 91;
    const int type = CachedWiFiModuleType(telescope);
    if (type < 0 || type > 3) return ScopeLinkNotConfigured;
    // The body is a plain function pointer, so the lambda cannot capture; config travels as the
    // untyped context and is used only during this call.
    return WithModuleLink(
        *telescope, type, false,
        [](CTelescope& t, int type, void* c) -> int {
            auto& config = *static_cast<CorvantaWiFiModuleConfig*>(c);
            if (type == 3) return WiFly(t).readModuleConfig(config) ? ScopeSuccess : ScopeNoHandshake;
            if (type == 2) {
                SleepMs(GetWiFiModuleSettings().pauseMs);
                // Stops at the first failure; fields read before it already hold the new values.
                const bool ok = AmwModuleGet(t, "get wlan.ssid\r\n", config.ssid, sizeof config.ssid) &&
                                AmwModuleGet(t, "get wlan.passkey\r\n", config.pass, sizeof config.pass) &&
                                AmwModuleGet(t, "get softapp.passkey\r\n", config.dcpass, sizeof config.dcpass);
                return ok ? ScopeSuccess : ScopeBadReply;
            }
            return ReadCommandMode(t, config);
        },
        &config);
}

int WiFiModuleWriteConfig(CTelescope* telescope, const CorvantaWiFiModuleConfig& config)
{
    if (!telescope || telescope->socket >= 0 || telescope->connected) return ScopeLinkNotConfigured;
    const int type = CachedWiFiModuleType(telescope);
    if (type < 0 || type > 3) return ScopeLinkNotConfigured;
    // Text typed by the user goes into the module's command lines: a quote, a line break or "$"
    // would end the value and start a command of its own, so such text is refused.
    if (type != 3 &&
        (!IsSafeModuleText(config.ssid) || !IsSafeModuleText(config.pass) || !IsSafeModuleText(config.dcpass)))
        return ScopeLinkNotConfigured;
    // Kind 3 skips the text check above because its strings travel as counted bytes in AUX
    // packets, not in command lines. The const_cast below only fits the context's type: the body
    // casts back to const and does not change config.
    return WithModuleLink(
        *telescope, type, true,
        [](CTelescope& t, int type, void* c) -> int {
            const auto& config = *static_cast<const CorvantaWiFiModuleConfig*>(c);
            if (type == 3) return WiFly(t).writeModuleConfig(config) ? ScopeSuccess : ScopeModuleWriteFailed;
            if (type == 2) return WriteAmw007(t, config);
            return WriteCommandMode(t, type, config);
        },
        const_cast<CorvantaWiFiModuleConfig*>(&config));
}
