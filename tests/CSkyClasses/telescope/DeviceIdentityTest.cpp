// What the screens show of a device: its display name (with the engine's translation of the
// numbered fall-back) and whether the telescope has a focuser.
#include <gtest/gtest.h>

#include "AuxMountConfig.h"
#include "CDeviceConfig.h"
#include "CTelescope.h"
#include "EngineStrings.h"
#include "TestBridge.h"

#include <nlohmann/json.hpp>

TEST(DeviceIdentity, DisplayNameFallsBackByProtocol)
{
    struct Case {
        int32_t protocol;
        const char* name;
        const char* uniqueId;
        const char* english;
        const char* german;
    } cases[] = {
        {1000, "Sim Mount", "m-7", "Sim Mount", "Sim Mount"},
        {1000, "", "m-7", "m-7", "m-7"},
        {1000, "", "", "Device 4", "Gerät 4"},
        {1001, "", "", "127.0.0.7", "127.0.0.7"},  // other protocols name their host
    };
    testbridge::SetTranslation("Device %d", "Gerät %d");
    for (const Case& c : cases) {
        CDeviceConfig config("127.0.0.7", 7624, "Telescope", c.protocol, c.name, 1);
        config.uniqueId = c.uniqueId;
        config.deviceNumber = 4;
        SetEngineLanguage(0);
        EXPECT_EQ(config.displayName(), c.english);
        SetEngineLanguage(EngineLanguageForLocale("de"));
        EXPECT_EQ(config.displayName(), c.german);
    }
    SetEngineLanguage(0);
    testbridge::ClearTranslations();
}

// An entry of a server's device list: its kind goes into request paths, so it is kept in lower
// case and only as a plain word; a device number beyond the range of numbers is left unset.
TEST(DeviceIdentity, ListEntriesKeepAPathSafeKindAndANumberInRange)
{
    struct Case {
        const char* element;
        const char* kind;
        int32_t number;
    } cases[] = {
        {R"({"DeviceType":"Telescope","DeviceNumber":2})", "telescope", 2},
        {R"({"DeviceType":"CoverCalibrator","DeviceNumber":0.9})", "covercalibrator", 0},
        {R"({"DeviceType":"telescope/../setup","DeviceNumber":1})", "", 1},
        {R"({"DeviceType":"tele scope","DeviceNumber":-1})", "", -1},
        {R"({"DeviceType":"telescope","DeviceNumber":1e12})", "telescope", -1},
        {R"({"DeviceType":"telescope","DeviceNumber":-5})", "telescope", -1},
    };
    for (const Case& c : cases) {
        const CDeviceConfig config("127.0.0.2", 11111, nlohmann::json::parse(c.element), 0);
        EXPECT_EQ(config.deviceType, c.kind) << c.element;
        EXPECT_EQ(config.deviceNumber, c.number) << c.element;
    }
}

TEST(DeviceIdentity, FocuserOfTheSmartTelescopeAndOfAWiFiAuxMountWithAFocusMotor)
{
    CTelescope telescope;
    telescope.scopeId = 91;
    AuxMountConfig().telHasFocusMotorB = 0;
    EXPECT_FALSE(telescope.hasFocuser());
    AuxMountConfig().telHasFocusMotorB = 1;
    EXPECT_TRUE(telescope.hasFocuser());
    telescope.scopeId = 1;  // a serial mount never has one
    EXPECT_FALSE(telescope.hasFocuser());
    telescope.scopeId = 92;
    EXPECT_TRUE(telescope.hasFocuser());
    AuxMountConfig() = sTelescopeConfigTg{};
}
