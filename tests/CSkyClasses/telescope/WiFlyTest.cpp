// The AUX command object and the Wi-Fi module against scripted peers on 127.0.0.1: request bytes
// and reply decoding of the command wrappers, tries and wire faults, text settings in chunks, the
// module's command mode (with user text that tries to inject commands) and its beacon.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <atomic>
#include <cstring>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

#include "AuxMountPeer.h"
#include "CTelescope.h"
#include "LoopbackListener.h"
#include "SocketUtilities.h"
#include "TelescopeResults.h"
#include "WiFiModule.h"
#include "WiFiModuleTextPeer.h"
#include "WiFly.h"

namespace {

using BytesWiFly = std::vector<uint8_t>;
using FaultWiFly = AuxMountPeer::Fault;

// A telescope on the peer's port, with the short AUX time-out of module type 2.
struct Linked {
    // Sets protocol, address and module type without opening a link; the tests built on it go
    // straight to the WiFly wrappers.
    explicit Linked(uint16_t port)
    {
        telescope.protocolId = 91;
        telescope.setHost("127.0.0.1", port);
        telescope.wifiModuleType = 2;
    }
    CTelescope telescope;
};

// The settings are shared by the whole process, so each module test declares a guard first, before
// it puts its own ports in. The destructor restores the saved copy even when an ASSERT leaves the
// test early, so no port of a finished peer reaches the next test.
struct ModuleSettingsGuard {
    ModuleSettingsGuard() : saved(GetWiFiModuleSettings())
    {
        GetWiFiModuleSettings().directAddress = "127.0.0.1";
        GetWiFiModuleSettings().pauseMs = 1;
    }
    ~ModuleSettingsGuard() { GetWiFiModuleSettings() = saved; }
    WiFiModuleSettings saved;
};

}  // namespace

TEST(WiFly, RequestBytesOfTheWrappers)
{
    AuxMountPeer peer;
    {
        std::lock_guard<std::mutex> lock(peer.mutex);
        // These devices get an empty reply for each command used below, so that the wrappers have
        // an answer to succeed on. The motors are not listed, as the peer answers those requests
        // by itself.
        for (uint8_t device : {AuxCamera, AuxGuider, AuxLights, AuxPower}) {
            for (uint8_t command : {62, 32, 16, 24, 6}) peer.canned[{device, command}] = {};
        }
    }
    Linked link(peer.port);
    WiFly fly(link.telescope);
    float a, b;
    struct Case {
        const char* name;
        std::function<bool()> call;
        uint8_t destination, command;
        // The payload alone, with numbers most significant byte first except for the camera
        // centre. The tracking rate is in 1/1024 arcsecond per second: 15.041 x 1024 = 15402 =
        // 0x3C2A. Half a turn is 0x800000, and the clamped 5 A is sent as 5000 = 0x1388.
        BytesWiFly data;
    } cases[] = {
        {"rate -15.041\"/s", [&] { return fly.setTrackingRate(AuxAltMotor, -15.041); }, 0x11, 7, {0x00, 0x3C, 0x2A}},
        {"solar rate code", [&] { return fly.setTrackingRateCode(AuxAzmMotor, false, 1); }, 0x10, 6, {0xFF, 0xFE}},
        {"slow goto", [&] { return fly.gotoSlow(AuxAzmMotor, AuxAngleToCounts(M_PI)); }, 0x10, 23, {0x80, 0, 0}},
        {"guide rate 50%", [&] { return fly.setGuideRate(AuxAzmMotor, 50); }, 0x10, 70, {129}},
        {"camera centre, x then y least significant byte first",
         [&] { return fly.cameraSetCenter(0x01020304, -1); },
         AuxCamera,
         62,
         {4, 3, 2, 1, 0xFF, 0xFF, 0xFF, 0xFF, 0}},
        {"guider tracking off, alt-az", [&] { return fly.guiderSetTracking(1, false, false); }, AuxGuider, 32, {0x69}},
        {"guider convert",
         [&] { return fly.guiderConvert(1.0f, -2.0f, 10.5, a, b); },
         AuxGuider,
         6,
         {0x3F, 0x80, 0, 0, 0xC0, 0, 0, 0, 0x03, 0xBB}},
        {"light level 5 on channel 2", [&] { return fly.setLightLevel(2, 5); }, AuxLights, 16, {2, 37}},
        {"current limit clamped to 5 A", [&] { return fly.setMaxCurrent(7); }, AuxPower, 24, {0x13, 0x88}},
    };
    {
        std::lock_guard<std::mutex> lock(peer.mutex);
        // Replaces the empty reply set in the loop above with eight bytes, enough for the two
        // four-byte floats that the call returns in a and b.
        peer.canned[{AuxGuider, 6}] = {0, 0, 0, 0, 0, 0, 0, 0};
    }
    for (Case& c : cases) {
        EXPECT_TRUE(c.call()) << c.name;
        // Taking the log also empties it, so each case sees its own request and no earlier one.
        const auto log = peer.takeLog();
        ASSERT_EQ(log.size(), 1u) << c.name;
        EXPECT_EQ(log[0].destination, c.destination) << c.name;
        EXPECT_EQ(log[0].command, c.command) << c.name;
        EXPECT_EQ(log[0].data, c.data) << c.name;
    }
    // Refused without sending: backlash 100, light channel 4, light level 11.
    EXPECT_FALSE(fly.setBacklash(AuxAzmMotor, true, 100));
    EXPECT_FALSE(fly.setLightLevel(4, 1));
    EXPECT_FALSE(fly.setLightLevel(0, 11));
    // One check covers the three refusals above: none of them may have reached the peer.
    EXPECT_TRUE(peer.takeLog().empty());
}

TEST(WiFly, ReplyDecoding)
{
    AuxMountPeer peer;
    Linked link(peer.port);
    WiFly fly(link.telescope);
    // Sets the reply for one device and command, replacing the previous one, under the mutex that
    // guards the peer's table. Each check below therefore depends on the latest call for its
    // command.
    const auto reply = [&](uint8_t device, uint8_t command, BytesWiFly data) {
        std::lock_guard<std::mutex> lock(peer.mutex);
        peer.canned[{device, command}] = std::move(data);
    };
    int value = 0, maximum = 0;
    reply(AuxFocusMotor, 43, {0, 12});
    ASSERT_TRUE(fly.focuserGetCalibration(value));
    EXPECT_EQ(value, 100);
    // In the two-byte form the second byte is measured against 12, so 6 gives 100 x 6 / 12 = 50
    // percent.
    reply(AuxFocusMotor, 43, {0, 6});
    ASSERT_TRUE(fly.focuserGetCalibration(value));
    EXPECT_EQ(value, 50);
    // The one-byte form has a different scale: 3 already means 100.
    reply(AuxFocusMotor, 43, {3});
    ASSERT_TRUE(fly.focuserGetCalibration(value));
    EXPECT_EQ(value, 100);

    // RA limits: 4-byte replies with their scale, 1-byte replies in 2-degree steps.
    reply(AuxAzmMotor, 29, {0x0B, 0x40, 0x00, 0xB4});  // 2880 x 90 / 180 = 1440 -> 180 - 1440
    // The first two bytes are the value, 0x0B40 = 2880, and the last two its scale, 0x00B4 = 180.
    ASSERT_TRUE(fly.getRaLimit(true, value));
    EXPECT_EQ(value, 180 - 1440);
    reply(AuxAzmMotor, 28, {140});  // 280 degrees -> -80
    ASSERT_TRUE(fly.getRaLimit(false, value));
    EXPECT_EQ(value, -80);
    reply(AuxAzmMotor, 28, {0, 1, 0, 0});  // a zero scale is no answer
    // The scale is the divisor in the conversion, so a zero has to be caught before it is used.
    EXPECT_FALSE(fly.getRaLimit(false, value));
    // Setting learns the scale from the get first: 1-byte replies scale 128.
    reply(AuxAzmMotor, 29, {10});
    // Discards the requests logged so far, so that the log below holds just what setRaLimit sends.
    peer.takeLog();
    ASSERT_TRUE(fly.setRaLimit(true, 170));
    const auto log = peer.takeLog();
    ASSERT_EQ(log.size(), 2u);
    EXPECT_EQ(log[1].command, 27);
    // The limit counts back from 180, so 170 becomes 180 - 170 = 10, and 128 x 10 = 1280 = 0x0500.
    EXPECT_EQ(log[1].data, (BytesWiFly{0x05, 0x00}));  // 128 x 10

    reply(AuxLights, 16, {36});
    ASSERT_TRUE(fly.getLightLevel(1, value));
    EXPECT_EQ(value, 4);
    reply(AuxLights, 16, {255});
    ASSERT_TRUE(fly.getLightLevel(1, value));
    EXPECT_EQ(value, 10);

    int charger = 0, level = 0;
    double volts = 0;
    // The last four bytes are the voltage in microvolts, most significant first: 0x00B71B00 =
    // 12000000, which is 12.0 V.
    reply(AuxPower, 16, {1, 2, 0x00, 0xB7, 0x1B, 0x00});
    ASSERT_TRUE(fly.getBatteryStatus(charger, level, volts));
    EXPECT_EQ(charger, 1);
    EXPECT_DOUBLE_EQ(volts, 12.0);
    reply(AuxAzmMotor, 33, {0x0F, 0xA0, 0x13, 0x88});
    ASSERT_TRUE(fly.getCustomRate9(value, maximum));
    EXPECT_EQ(value, 4000);
    EXPECT_EQ(maximum, 5000);
    // A wrong data count is no answer.
    reply(AuxAzmMotor, 5, {20});
    EXPECT_FALSE(fly.getModel(value));

    // The camera's star count comes from the wire: a list that does not fit the caller's buffer is
    // refused rather than copied.
    reply(AuxCamera, 146, {0x09, 3});
    {
        std::lock_guard<std::mutex> lock(peer.mutex);
        // The block opens with '<' and a four-byte length, most significant byte first.
        peer.starBlock = {'<', 0, 0, 0, 24};
        peer.starBlock.resize(5 + 24, 1);
        // The checksum makes all bytes after '<' add up to 0 modulo 256: the length 24 plus 24
        // payload bytes of 1 is 48, so the last byte is 208.
        peer.starBlock.push_back(static_cast<uint8_t>(-(24 + 24) & 0xFF));
    }
    uint8_t stars[24];
    int count = 0;
    // Sixteen bytes are too few for 24. The second call repeats the same exchange with a buffer
    // that fits exactly.
    EXPECT_FALSE(fly.cameraGetStars(count, stars, 16));
    ASSERT_TRUE(fly.cameraGetStars(count, stars, sizeof stars));
    EXPECT_EQ(count, 3);
    EXPECT_EQ(stars[23], 1);

    // Autoguider status: packed errors, star count and quality, worked by hand from the layout.
    AuxGuiderStatus status;
    reply(AuxGuider, 35, {0, 0, 150, 0, 0x11, 0x01, 0x08, 0x02, 0x35, 0x85});
    ASSERT_TRUE(fly.guiderGetStatus(status));
    EXPECT_DOUBLE_EQ(status.level, 1.5);
    // The packed number counts hundredths: 64 + 2 = 66 gives 0.66. The declination error below
    // works the same way, with 32 + 3 = 35.
    EXPECT_DOUBLE_EQ(status.raError, 0.66);  // 1 << 6 | 8 >> 2
    EXPECT_DOUBLE_EQ(status.decError, -0.35);  // 2 << 4 | 3, bit 1 of byte 7 set
    EXPECT_EQ(status.calibrating, 1);
    EXPECT_FALSE(status.guiding);
    // The star count spans two bytes: the low half of byte 8 and the top bit of byte 9. What is
    // left of 0x85 without that bit is the quality, 5.
    EXPECT_EQ(status.guideStars, 11);  // 5 << 1 | 1
    EXPECT_EQ(status.quality, 5);
    reply(AuxGuider, 35, {0, 0, 0, 0, 0x02, 0x00, 0x00, 0x00, 0x00, 0x00});
    ASSERT_TRUE(fly.guiderGetStatus(status));
    EXPECT_EQ(status.calibrating, 2);
    EXPECT_TRUE(status.guiding);
    reply(AuxGuider, 35, {0, 0, 0});
    EXPECT_FALSE(fly.guiderGetStatus(status));
}

TEST(WiFly, TriesAndWireFaults)
{
    AuxMountPeer peer;
    {
        std::lock_guard<std::mutex> lock(peer.mutex);
        peer.axes[0].position = 0x123456;
    }
    Linked link(peer.port);
    WiFly fly(link.telescope);
    uint32_t position = 0;
    struct Case {
        const char* name;
        FaultWiFly fault;
        // The number of successive requests that meet the fault. One drop still lets a second try
        // through, while three use up every try of getVersion.
        int faults;
        bool getPositionOk;  // command 1: one try
        bool versionOk;  // other commands: up to three tries
        // Requests the peer must have logged, failed tries included.
        size_t versionTries;
    } cases[] = {
        {"dropped once", FaultWiFly::Drop, 1, false, true, 2},
        {"garbled once", FaultWiFly::Garble, 1, false, true, 2},
        {"dropped three times", FaultWiFly::Drop, 3, false, false, 3},
        {"repeated", FaultWiFly::Repeat, 1, true, true, 1},
        {"delayed within the time-out", FaultWiFly::Delay, 1, true, true, 1},
    };
    for (const Case& c : cases) {
        int major, minor, build;
        peer.faultNext(c.fault, c.faults, 30);
        const double start = GetTimeMs();
        EXPECT_EQ(fly.getPosition(AuxAzmMotor, position), c.getPositionOk) << c.name;
        if (c.getPositionOk) {
            EXPECT_EQ(position, 0x123456u) << c.name;
        }
        EXPECT_EQ(peer.takeLog().size(), 1u) << c.name;
        // The fault is set again because getPosition has already used one up; otherwise getVersion
        // would meet fewer than the case names.
        peer.faultNext(c.fault, c.faults, 30);
        EXPECT_EQ(fly.getVersion(AuxAzmMotor, major, minor, build), c.versionOk) << c.name;
        EXPECT_EQ(peer.takeLog().size(), c.versionTries) << c.name;
        // Every failure ends within the tries' time-outs (150 ms each), with room for a loaded machine.
        EXPECT_LT(GetTimeMs() - start, 4 * 150 + 2000) << c.name;
        peer.faultNext(FaultWiFly::None, 0);
    }
}

TEST(WiFly, TextSettingsInChunks)
{
    AuxMountPeer peer;
    Linked link(peer.port);
    WiFly fly(link.telescope);
    // Exactly nine characters: the nine, then the terminating zero alone at offset 9.
    ASSERT_TRUE(fly.writeString(AuxWiFiModule, 23, "Backyard9", 33));
    auto log = peer.takeLog();
    ASSERT_EQ(log.size(), 2u);
    EXPECT_EQ(log[0].data, (BytesWiFly{0, 'B', 'a', 'c', 'k', 'y', 'a', 'r', 'd', '9'}));
    EXPECT_EQ(log[1].data, (BytesWiFly{9, 0}));

    // These names need several chunks. With its zero the first is 20 bytes long, sent at offsets
    // 0, 9 and 18. Reading them back from the peer checks that the pieces are joined in the right
    // places.
    CorvantaWiFiModuleConfig written{"Observatory network", "correct horse battery", "dock"};
    ASSERT_TRUE(fly.writeModuleConfig(written));
    CorvantaWiFiModuleConfig read{};
    ASSERT_TRUE(fly.readModuleConfig(read));
    EXPECT_STREQ(read.ssid, written.ssid);
    EXPECT_STREQ(read.pass, written.pass);
    EXPECT_STREQ(read.dcpass, written.dcpass);
    // A short buffer keeps the start of the text, terminated.
    char small[6];
    ASSERT_TRUE(fly.readString(AuxWiFiModule, 26, small, sizeof small));
    // Six bytes hold five characters and the terminating zero.
    EXPECT_STREQ(small, "Obser");
}

namespace {

// Answers of a module with "$$$" command mode.
std::string CommandModeScript(const std::string& line, const char* cmd)
{
    // The caller chooses this answer, so one script can play a module that enters command mode
    // ("CMD") or one that does not ("ERR"). The "$$$" comes without the carriage return that ends
    // the other commands.
    if (line == "$$$") return cmd;
    // The blanks around the name are there to be trimmed: the test expects "Dark Site".
    if (line == "get wlan\r") return "SSID=  Dark Site \r\nAuth=MIXED\r\nPassphrase=orion\r\n<4.41> ";
    if (line == "save\r") return "Storing in config\r\n";
    if (line == "exit\r") return "\r\nEXIT\r\n";
    // Every other line is acknowledged, wrong ones included, so the write test has to look at the
    // lines the module received and not just at the result.
    return "\r\nAOK\r\n";
}

}  // namespace

TEST(WiFiModule, CommandModeReadAndWrite)
{
    ModuleSettingsGuard guard;
    WiFiModuleTextPeer module([](const std::string& l) { return CommandModeScript(l, "CMD\r\n"); }, false);
    // The port is known only once the module peer exists, and it must be set after the guard has
    // saved the old settings.
    GetWiFiModuleSettings().auxPort = module.port;

    CTelescope telescope;
    telescope.wifiModuleType = 1;
    CorvantaWiFiModuleConfig config{};
    ASSERT_EQ(WiFiModuleReadConfig(&telescope, config), ScopeSuccess);
    EXPECT_STREQ(config.ssid, "Dark Site");
    EXPECT_STREQ(config.pass, "orion");
    EXPECT_EQ(telescope.protocolId, 91);

    const CorvantaWiFiModuleConfig mine{"My Net", "pass word", ""};
    ASSERT_EQ(WiFiModuleWriteConfig(&telescope, mine), ScopeSuccess);
    const auto lines = module.lines();
    // Type 1 puts the value in quotes, which is how a space inside it survives.
    EXPECT_NE(std::find(lines.begin(), lines.end(), "set wlan ssid \"My Net\"\r"), lines.end());
    EXPECT_NE(std::find(lines.begin(), lines.end(), "set wlan passphrase \"pass word\"\r"), lines.end());
    // The exit has to come last, since it takes the module out of command mode after the settings
    // are saved.
    EXPECT_EQ(lines.back(), "exit\r");

    telescope.wifiModuleType = 0;  // spaces become "$"
    ASSERT_EQ(WiFiModuleWriteConfig(&telescope, mine), ScopeSuccess);
    const auto lines0 = module.lines();
    EXPECT_NE(std::find(lines0.begin(), lines0.end(), "set wlan ssid My$Net\r"), lines0.end());

    // User text that would end the value and start a command of its own is refused before any
    // connection is made.
    const int before = module.connections();
    // Four ways for a text to break out of its value: a closing quote with a carriage return, a
    // bare newline, the "$$$" sequence and a lone quote.
    for (const char* hostile : {"net\"\rfactory RESET\r", "net\nreboot", "a$$$b", "quote\"d"}) {
        CorvantaWiFiModuleConfig bad{};
        snprintf(bad.ssid, sizeof bad.ssid, "%s", hostile);
        EXPECT_EQ(WiFiModuleWriteConfig(&telescope, bad), ScopeLinkNotConfigured) << hostile;
        // The name is now acceptable, so the refusal can only come from the passphrase; each field
        // is tested by itself.
        snprintf(bad.ssid, sizeof bad.ssid, "ok");
        snprintf(bad.pass, sizeof bad.pass, "%s", hostile);
        EXPECT_EQ(WiFiModuleWriteConfig(&telescope, bad), ScopeLinkNotConfigured) << hostile;
    }
    // The return code alone would not show that the text was checked before connecting; the
    // unchanged count does.
    EXPECT_EQ(module.connections(), before);

    // Writing is refused while the telescope's link is open.
    telescope.connected = true;
    EXPECT_EQ(WiFiModuleWriteConfig(&telescope, mine), ScopeLinkNotConfigured);
    EXPECT_EQ(WiFiModuleWriteConfig(nullptr, mine), ScopeLinkNotConfigured);
}

TEST(WiFiModule, NoCommandModeReadsNothingAndFailsWrites)
{
    ModuleSettingsGuard guard;
    WiFiModuleTextPeer module([](const std::string& l) { return CommandModeScript(l, "ERR\r\n"); }, false);
    GetWiFiModuleSettings().auxPort = module.port;
    CTelescope telescope;
    telescope.wifiModuleType = 1;
    CorvantaWiFiModuleConfig config{};
    // Success here does not mean that settings were read: a module without command mode leaves the
    // texts empty, so a caller has to look at them. A write to the same module reports an error.
    EXPECT_EQ(WiFiModuleReadConfig(&telescope, config), ScopeSuccess);
    EXPECT_STREQ(config.ssid, "");
    EXPECT_EQ(WiFiModuleWriteConfig(&telescope, CorvantaWiFiModuleConfig{"a", "b", "c"}), ScopeBadReply);
}

TEST(WiFiModule, Amw007ReadAndWrite)
{
    ModuleSettingsGuard guard;
    WiFiModuleTextPeer module(
        [](const std::string& l) -> std::string {
            // This module ends its lines with "\r\n" and its answers with a "> " prompt. The
            // control byte and the blanks in the name are dropped on reading, which leaves
            // "StarParty".
            if (l == "get wlan.ssid\r\n") return " Star\x01 Party\r\n> ";
            if (l.rfind("set ", 0) == 0) return "Set OK\r\n> ";
            if (l == "save\r\n") return "Success\r\n> ";
            return "x\r\n> ";
        },
        true);
    GetWiFiModuleSettings().amw007Port = module.port;
    CTelescope telescope;
    telescope.wifiModuleType = 2;
    CorvantaWiFiModuleConfig config{};
    ASSERT_EQ(WiFiModuleReadConfig(&telescope, config), ScopeSuccess);
    EXPECT_STREQ(config.ssid, "StarParty");
    // Gives the telescope an address unlike the module's, so that the check at the end can tell
    // whether writing put it back.
    telescope.setHost("127.0.0.9", 7);
    ASSERT_EQ(WiFiModuleWriteConfig(&telescope, CorvantaWiFiModuleConfig{"Star Party", "secret", "dock"}),
              ScopeSuccess);
    const auto lines = module.lines();
    EXPECT_NE(std::find(lines.begin(), lines.end(), "set wlan.ssid \"Star Party\"\r\n"), lines.end());
    // The previous address comes back after writing.
    EXPECT_EQ(telescope.port, 7);
}

TEST(WiFiModule, TelitSettingsOverAux)
{
    ModuleSettingsGuard guard;
    AuxMountPeer peer;
    GetWiFiModuleSettings().auxPort = peer.port;
    CTelescope telescope;
    telescope.wifiModuleType = 3;
    // Type 3 takes its settings as AUX messages, so the quotes and the "$" that matter on a
    // command line pass through unchanged.
    ASSERT_EQ(WiFiModuleWriteConfig(&telescope, CorvantaWiFiModuleConfig{"Site \"B\"", "k$y", "x"}), ScopeSuccess);
    CorvantaWiFiModuleConfig read{};
    ASSERT_EQ(WiFiModuleReadConfig(&telescope, read), ScopeSuccess);
    EXPECT_STREQ(read.ssid, "Site \"B\"");  // binary chunks carry any text
    EXPECT_STREQ(read.pass, "k$y");
}

TEST(WiFiModule, BeaconSetsKindAndAddressOnlyForAModuleBeacon)
{
    ModuleSettingsGuard guard;
    // A free UDP port on loopback for the beacon.
    sockaddr_in a = FreeLoopbackAddress(SOCK_DGRAM);
    GetWiFiModuleSettings().beaconPort = ntohs(a.sin_port);
    GetWiFiModuleSettings().addressBeaconWaitMs = 3000;

    struct Case {
        const char* name;
        std::string datagram;
        // The value -1 means that no module was recognised.
        int kind;  // expected module type afterwards
        bool addressSet;
    } cases[] = {
        {"AMW007 beacon", "AMW007 v1.2 ready", 2, true},
        {"Telit beacon", "Telit LE910", 3, true},
        {"empty datagram", "", -1, false},
        {"foreign binary datagram", std::string("\x3B\x03\x20\x10\x01\xCC", 6), -1, false},
    };
    for (const Case& c : cases) {
        CTelescope telescope;
        telescope.setHost("127.0.0.9", 1);
        std::atomic<bool> done{false};
        // The thread uses the case, the address and the flag by reference, so it must be joined
        // before they go out of scope. The checks in this loop are EXPECTs for that reason: an
        // ASSERT would return with the thread still running and end the program.
        std::thread sender([&] {
            const int s = socket(AF_INET, SOCK_DGRAM, 0);
            // Repeats every 10 ms because a datagram sent before the probe has bound its port is
            // lost, and because the second probe below needs one of its own.
            while (!done) {
                sendto(s, c.datagram.data(), c.datagram.size(), 0, reinterpret_cast<sockaddr*>(&a), sizeof a);
                SleepMs(10);
            }
            close(s);
        });
        char address[64] = "unchanged";
        // True for every case, the empty and foreign datagrams included: it says that something
        // arrived, not that it came from a module. The type and the address tell the two apart,
        // and the address is emptied when there is no module.
        EXPECT_TRUE(ProbeWiFiModuleBeacon(address, sizeof address, &telescope)) << c.name;
        EXPECT_EQ(telescope.wifiModuleType, c.kind) << c.name;
        EXPECT_STREQ(address, c.addressSet ? "127.0.0.1" : "") << c.name;
        // Forgets the type just found, so that the next call has to learn it from a beacon again.
        telescope.wifiModuleType = -1;
        EXPECT_EQ(PointAtWiFiAuxMount(telescope, true), c.addressSet) << c.name;
        EXPECT_EQ(telescope.hostText(), c.addressSet ? "127.0.0.1" : "127.0.0.9") << c.name;
        done = true;
        sender.join();
    }
    EXPECT_EQ(ClassifyWiFiModule("AMW006"), 1);
    // Readable text that names no known module is type 0, unlike the -1 for an empty or binary
    // datagram.
    EXPECT_EQ(ClassifyWiFiModule("some module"), 0);
}
