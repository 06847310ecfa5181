// Connection presets without a server: the settings-tree form in both key generations, the
// defaults, what is written reads back as the same preset, the exchange with a discovered
// device, the classification and descriptions, the Wi-Fi AUX adaptation, and the selected preset
// kept in the local store while signed out.
#include <AuxMountConfig.h>
#include <AuxMountDriver.h>
#include <CDeviceConfig.h>
#include <Client.h>
#include <CSettings.h>
#include <EquipmentPresets.h>
#include <EquipmentSettings.h>
#include <RunLoop.h>
#include <User.h>
#include <UserDefaults.h>

#include "CloudServer.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <optional>

using app::EquipmentSettings;

namespace {

// A settings tree from name and value pairs.
struct Tree {
    // The first pair creates the list and each later pair is appended to it, so the entries keep
    // the order written. With no pairs, list stays null, which is how Read({}) hands
    // readFromCSettings an empty tree.
    Tree(std::initializer_list<std::pair<const char*, const char*>> pairs)
    {
        for (auto [name, value] : pairs) {
            if (!list)
                list = new CSettings(name, value);
            else
                CSettings::appendString(list, name, value);
        }
    }
    // The tree owns its entries and frees them all here, also when list is still null. Pass it by
    // reference only: a copy would hold the same pointer and free it a second time.
    ~Tree() { DeleteCSettingsTree(list); }
    CSettings* list = nullptr;
};

// The tree is freed when this returns, while the tests query the preset afterwards, so the preset
// must have taken its own values out of the tree by then.
EquipmentSettings::Ptr Read(std::initializer_list<std::pair<const char*, const char*>> pairs)
{
    Tree tree(pairs);
    auto preset = std::make_shared<EquipmentSettings>();
    preset->readFromCSettings(tree.list);
    return preset;
}

TEST(EquipmentSettings, DefaultsFollowTheTreeGeneration)
{
    // With no version key in the tree the older defaults apply. The discovery kind is what tells
    // the two generations apart: 1 here, 0 for the preset created below.
    auto older = Read({});
    EXPECT_EQ(older->deviceProtocolType(), 100);
    EXPECT_EQ(older->deviceAutoDetectType(), 1) << "an empty tree is of the older form: a fixed address";
    EXPECT_EQ(older->deviceCommIPAddress(), "10.0.0.1");
    EXPECT_EQ(older->deviceCommPortNum(), 4030);
    EXPECT_FALSE(older->name());

    auto preset = EquipmentSettings::createDefaultEquipmentSettings();
    EXPECT_EQ(preset->deviceAutoDetectType(), 0);
    EXPECT_EQ(preset->deviceType(), "telescope");
    EXPECT_EQ(preset->deviceConnectionType(), 1);
    EXPECT_EQ(preset->scopeMountType(), 5);
    EXPECT_EQ(preset->scopeReadoutRate(), 4);
    EXPECT_EQ(preset->scopeTimeoutSecs(), 3);
    EXPECT_EQ(preset->scopeRAEncoderTicksPerRev(), 8192);
    EXPECT_TRUE(preset->scopeQueryEncoderTicks());
    EXPECT_EQ(preset->scopeFocusMotorPosition(), -1);
    EXPECT_EQ(preset->scopeFocusMotorPositionMax(), 60000);
    EXPECT_EQ(preset->scopeWirloName(), "Wirlo");
    EXPECT_EQ(preset->scopeQVTrackingRate(), 1);
    EXPECT_EQ(preset->scopeQVTelescopeModel(), -1);
    EXPECT_EQ(preset->scopeQVSlewLimitMax(), 90);
    // The cast matters: the value is kept as a float, about 1.57079637, while the double M_PI_2 is
    // about 1.57079633, so comparing with the uncast constant would fail.
    EXPECT_EQ(preset->scopeQVHomePositionRA(), static_cast<float>(M_PI_2));
    EXPECT_TRUE(preset->scopeQVLumisightUsePreciseGoto());
    EXPECT_FALSE(preset->name());
    EXPECT_FALSE(preset->deviceAdHocSSID());
}

TEST(EquipmentSettings, OlderKeysAndUnreadableValues)
{
    struct Case {
        std::initializer_list<std::pair<const char*, const char*>> tree;
        // The discovery kind expected from the tree. The third case carries the version key, so
        // its switch of "0" is ignored and the current default 0 comes back, where the same switch
        // without the key gives 1.
        int autoDetect;
    };
    // The older form's Wirlo switch is the inverse of the discovery kind.
    for (const Case& c : {Case{{{"ScopeAutoDetectWirlo", "1"}}, 0}, Case{{{"ScopeAutoDetectWirlo", "0"}}, 1},
                          Case{{{EquipmentSettings::kVersionKey, "4.0"}, {"ScopeAutoDetectWirlo", "0"}}, 0}})
        EXPECT_EQ(Read(c.tree)->deviceAutoDetectType(), c.autoDetect);

    // No version key here, so the "Scope..." names are read. The same "ScopeType" of 7 beside
    // version 4.0 below leaves the protocol at its default of 100.
    auto older = Read({{"ScopeType", "7"}, {"ScopeCommIPAddress", "192.0.2.5"}, {"ScopeCommPortNum", "10001"}});
    EXPECT_EQ(older->deviceProtocolType(), 7);
    EXPECT_EQ(older->deviceCommIPAddress(), "192.0.2.5");
    EXPECT_EQ(older->deviceCommPortNum(), 10001);
    auto current = Read({{EquipmentSettings::kVersionKey, "4.0"}, {"ScopeType", "7"}});
    EXPECT_EQ(current->deviceProtocolType(), 100) << "the current form ignores the older names";

    // Zero, negative, non-numeric and NaN timeouts all give the default of 3 seconds. NaN needs
    // its own case because every ordered comparison with it is false, so a plain test for "zero or
    // less" would let it through.
    for (const char* timeout : {"0", "-2", "soon", "nan"})
        EXPECT_EQ(Read({{"ScopeTimeoutSecs", timeout}})->scopeTimeoutSecs(), 3) << timeout;
    // A usable timeout keeps its fraction. 7.5 is exact in binary, so the equality holds without a
    // tolerance.
    EXPECT_EQ(Read({{"ScopeTimeoutSecs", "7.5"}})->scopeTimeoutSecs(), 7.5);

    // The names are matched with their case: "sidereal" is not "Sidereal" and ends at 0, the same
    // rate as "Off".
    const std::pair<const char*, int> rates[] = {
        {"Sidereal", 1}, {"Solar", 2}, {"Lunar", 3}, {"Off", 0}, {"sidereal", 0}};
    for (auto [text, rate] : rates)
        EXPECT_EQ(Read({{"ScopeQVTrackingRate", text}})->scopeQVTrackingRate(), rate) << text;
}

// What is written reads back as the same preset: the version key, the URL and the connection
// type travel with it, and the floats keep every bit.
TEST(EquipmentSettings, WrittenTreeReadsBackAsTheSamePreset)
{
    auto preset = EquipmentSettings::createDefaultEquipmentSettings();
    // This also sets values that the test never sets itself but checks after reading back, such as
    // the readout rate: 1 here instead of the default 4, which shows that the value travelled
    // through the tree.
    preset->initForAlpaca();
    preset->setDeviceAutoDetectType(2);
    preset->setDeviceCommURL("http://127.0.0.1:11111/");
    preset->setName("Roof mount");
    // A rate outside the named ones, 0 to 3. It is written as "Off" and so reads back as 0, the
    // one value here that does not return as it was set.
    preset->setScopeQVTrackingRate(7);
    // 181.25 and -0.25 are exact in binary, so a difference after the round trip could only come
    // from the text form in the tree.
    preset->setScopeParkAzm(181.25);
    preset->setScopeQVHomePositionDec(-0.25f);

    // The writer adds its keys to an existing list, so the tree starts with one entry of its own;
    // a Tree without pairs would pass null.
    Tree tree({{"Preset", ""}});
    preset->writeToCSettings(tree.list);
    EXPECT_STREQ(CSettings::getValue(tree.list, EquipmentSettings::kVersionKey, 0), "4.0");
    EXPECT_STREQ(CSettings::getValue(tree.list, "ScopeQVTrackingRate", 0), "Off") << "rate 7 has no name";
    // The default home position, pi/2 rounded to float and printed with 16 significant digits.
    // Nine are enough to restore any float, so reading this text gives the identical value.
    EXPECT_STREQ(CSettings::getValue(tree.list, "ScopeQVHomePositionRA", 0), "1.570796370506287e+00");

    auto back = std::make_shared<EquipmentSettings>();
    back->readFromCSettings(tree.list);
    EXPECT_EQ(back->deviceAutoDetectType(), 2);
    EXPECT_EQ(back->deviceCommURL(), "http://127.0.0.1:11111/");
    EXPECT_EQ(back->deviceConnectionType(), EquipmentSettings::kAlpacaLink);
    EXPECT_EQ(back->deviceProtocolType(), EquipmentSettings::kAlpaca);
    EXPECT_EQ(back->name(), "Roof mount");
    EXPECT_EQ(back->scopeReadoutRate(), 1);
    EXPECT_TRUE(back->scopeSendTimeAndLocation());
    EXPECT_EQ(back->scopeParkAzm(), 181.25);
    EXPECT_EQ(back->scopeQVTrackingRate(), 0);
    EXPECT_EQ(back->scopeQVHomePositionRA(), static_cast<float>(M_PI_2));
    EXPECT_EQ(back->scopeQVHomePositionDec(), -0.25f);
}

TEST(EquipmentSettings, DeviceConfigurationExchange)
{
    CDeviceConfig found("127.0.0.1", 40000, "telescope", 1001, "Telescope Simulator", 1);
    found.uniqueId = "sim-1";
    auto preset = EquipmentSettings::createDefaultEquipmentSettings();
    preset->setWithCDeviceConfig(found);
    // 40000 is above 32767, the largest signed 16-bit value, so it wraps to 40000 - 65536 =
    // -25536. Code that needs the real port has to undo this, as getCDeviceConfig does below when
    // it returns 40000.
    EXPECT_EQ(preset->deviceCommPortNum(), 40000 - 65536) << "the port is kept as a signed 16-bit value";
    EXPECT_EQ(preset->deviceNameAlpacaINDI(), "Telescope Simulator");
    // No name was set on this preset, so the title falls back to the name of the discovered
    // device.
    EXPECT_EQ(preset->titleString(), "Telescope Simulator");

    CDeviceConfig out;
    out.deviceNumber = 3;
    preset->getCDeviceConfig(&out);
    EXPECT_EQ(out.port, 40000);
    EXPECT_EQ(out.host, "127.0.0.1");
    EXPECT_EQ(out.uniqueId, "sim-1");
    EXPECT_EQ(out.deviceNumber, 3) << "the device number is not the preset's";

    // Only the detection type, URL and protocol are filled in. The address checked at the end is
    // therefore the one the first exchange stored.
    CDeviceConfig byURL;
    byURL.autoDetectType = 2;
    byURL.url = "http://127.0.0.1:8080/";
    byURL.protocolId = 1000;
    preset->setWithCDeviceConfig(byURL);
    EXPECT_EQ(preset->deviceCommURL(), "http://127.0.0.1:8080/");
    EXPECT_EQ(preset->deviceCommIPAddress(), "127.0.0.1") << "a URL device leaves the address";
}

TEST(EquipmentSettings, ClassificationAndDescriptions)
{
    auto p = EquipmentSettings::createDefaultEquipmentSettings();
    p->setDeviceProtocolType(7);
    p->setDeviceConnectionType(EquipmentSettings::kAlpacaLink);
    EXPECT_TRUE(p->isAlpacaSettings()) << "connection type 4 whatever the protocol";
    // The protocol is still 7. Changing the connection type alone moves the preset from one class
    // to the other, and it no longer counts as Alpaca.
    p->setDeviceConnectionType(EquipmentSettings::kIndiLink);
    EXPECT_TRUE(p->isINDISettings());
    EXPECT_FALSE(p->isAlpacaSettings());

    // The same preset is carried on, so the INDI connection type still holds while the device type
    // changes. A focuser can be reached neither way, whereas a camera can still be on the network.
    p->setDeviceType("camera");
    EXPECT_FALSE(p->canBeSerial());
    EXPECT_TRUE(p->canBeNetwork());
    EXPECT_TRUE(p->isImagerSettings());
    p->setDeviceType("focuser");
    EXPECT_FALSE(p->canBeSerial());
    EXPECT_FALSE(p->canBeNetwork());

    // The device type is still "focuser" here, so the protocol number alone decides. 50 and 59
    // count as encoders and 60 does not, which fixes where that group ends.
    for (int protocol : {50, 59, 80, 90}) {
        p->setDeviceProtocolType(protocol);
        EXPECT_TRUE(p->isEncoderSettings()) << protocol;
    }
    p->setDeviceProtocolType(60);
    EXPECT_FALSE(p->isEncoderSettings());

    auto serial = EquipmentSettings::createDefaultEquipmentSettings();
    serial->initForOther();
    serial->setDeviceProtocolType(1);
    serial->setDeviceCommIPAddress("");
    // The description expected next is the one for a preset that can be serial, so the test stops
    // here if this one cannot. Once an address is set, the address itself is shown instead.
    ASSERT_TRUE(serial->canBeSerial());
    EXPECT_EQ(serial->commDescriptionString(), "Direct connection");
    serial->setDeviceCommIPAddress("192.0.2.9");
    EXPECT_EQ(serial->commDescriptionString(), "192.0.2.9");

    auto glimmera = EquipmentSettings::createDefaultEquipmentSettings();
    glimmera->initForGlimmera();
    EXPECT_EQ(glimmera->commDescriptionString(), "Auto discovery");
    glimmera->setDeviceUUIDAlpacaINDI("G123");
    EXPECT_EQ(glimmera->commDescriptionString(), "Auto discovery, sn# G123");
    EXPECT_EQ(glimmera->titleString(), "Glimmera");

    auto aux = EquipmentSettings::createDefaultEquipmentSettings();
    aux->initForCorvantaAux();
    EXPECT_EQ(aux->commDescriptionString(), "Direct Connect");
    aux->setScopeVexoUseAccessPoint(true);
    EXPECT_EQ(aux->commDescriptionString(), "Access Point");
    EXPECT_EQ(aux->deviceAdHocSSID(), "Corvanta-");
}

TEST(EquipmentSettings, WiFiAuxAdaptation)
{
    auto p = EquipmentSettings::createDefaultEquipmentSettings();
    p->initForCorvantaAux();
    // Zeroed, so every capability flag is off: neither the German equatorial flag nor the camera
    // flag used further down is set.
    sTelescopeConfigTg fork{};
    sUserSettingsTg model{};
    model.telescopeModel = 12;
    // Set away from its default of -1, so that the check below can see the adaptation reset it.
    // The reset happens because model 12 differs from the preset's initial -1.
    p->setScopeFocusMotorPosition(555);
    p->adjustSettingsForCorvantaAuxConfig(fork, model);
    EXPECT_EQ(p->scopeQVTelescopeModel(), 12);
    EXPECT_EQ(p->scopeQVAlignmentType(), 0);
    EXPECT_EQ(p->scopeQVSlewLimitMin(), 10);
    EXPECT_EQ(p->scopeQVSlewLimitMax(), 70);
    EXPECT_TRUE(p->scopeQVCordWrapEnabled());
    EXPECT_FALSE(p->scopeQVTrackRAOnly());
    EXPECT_EQ(p->scopeFocusMotorPosition(), -1);

    // The same model again: only the alignment type may change.
    p->setScopeQVSlewLimitMax(80);
    // The limit was just set to 80 where the first adaptation gave 70. It survives because the
    // model is still 12, while the alignment type is worked out again on each call.
    p->setScopeQVAlignmentType(4);
    p->adjustSettingsForCorvantaAuxConfig(fork, model);
    EXPECT_EQ(p->scopeQVSlewLimitMax(), 80);
    EXPECT_EQ(p->scopeQVAlignmentType(), 0) << "a camera alignment without the camera";

    sTelescopeConfigTg withCamera{};
    withCamera.telCanDoLumisightAutoGuiderB = 1;
    // Switched off first to show that the camera flag turns it on again, even though the model has
    // not changed. The alignment type goes from 0 to 3 in the same call.
    p->setScopeQVLumisightUsePreciseGoto(false);
    p->adjustSettingsForCorvantaAuxConfig(withCamera, model);
    EXPECT_EQ(p->scopeQVAlignmentType(), 3);
    EXPECT_TRUE(p->scopeQVLumisightUsePreciseGoto());

    sTelescopeConfigTg gem{};
    gem.telIsGemB = 1;
    // Starts from 1 so that the change to 2, caused by telIsGemB without the camera flag, is
    // visible.
    p->setScopeQVAlignmentType(1);
    p->adjustSettingsForCorvantaAuxConfig(gem, model);
    EXPECT_EQ(p->scopeQVAlignmentType(), 2);
}

// The presets live in the local store: after signing out, and without a server, the selected
// preset is still found after it was saved, and removing it clears the selection. Adding a preset
// needs an account: signed out the profile refuses it with its error and keeps it out of the list.
TEST(EquipmentPresets, StoredPresetsWorkSignedOutAndOfflineButAddingNeedsAnAccount)
{
    cloud::Client::Configuration c;
    c.server = "http://127.0.0.1:9/1/";
    c.localDatastorePath = cloudtest::temporaryStore();
    cloud::Client::configure(c);
    auto& profile = app::UserProfile::userProfile();
    profile.setParseServerConnected(false);
    // The profile is shared by the whole process. Emptying its list makes sure that the lookups
    // below can find only what this test adds.
    app::presets::EquipmentSettingsList(profile).clear();
    // Runs the main loop until the completion has been called, for at most 30 seconds, and returns
    // its error, or nothing if there was none. The success flag is ignored.
    auto add = [&](const EquipmentSettings::Ptr& preset) {
        std::optional<fnd::Error> error;
        bool done = false;
        app::presets::AddEquipmentSettings(profile, preset, [&](bool, const fnd::Error* e) {
            if (e) error = *e;
            done = true;
        });
        EXPECT_TRUE(fnd::RunLoop::main().runUntil([&] { return done; }, 30));
        return error;
    };

    cloud::Client::shared().setCurrentUser(cloud::User::create());
    auto preset = EquipmentSettings::createDefaultEquipmentSettings();
    preset->initForINDI();
    preset->setName("Simulator");
    // The returned error is dropped on purpose: without a server the save may fail, and only the
    // local pin and the list matter here.
    add(preset);
    EXPECT_TRUE(preset->alreadyPinned()) << "pinned locally whether or not the server took it";
    EXPECT_TRUE(app::presets::HasEquipmentSettings(profile, preset.get()));

    cloud::Client::shared().setCurrentUser(nullptr);
    auto refused = EquipmentSettings::createDefaultEquipmentSettings();
    refused->initForAlpaca();
    const std::optional<fnd::Error> error = add(refused);
    ASSERT_TRUE(error);
    EXPECT_EQ(error->domain, "ZenitharaParse");
    EXPECT_EQ(error->code, -1);
    EXPECT_EQ(error->message, "Cannot add object to your saved data. No current user.");
    EXPECT_FALSE(app::presets::HasEquipmentSettings(profile, refused.get()));
    EXPECT_FALSE(refused->alreadyPinned());

    // Selected while signed out, so the lookups that follow depend on no account. Protocol 1001
    // comes from initForINDI, and no listed preset carries 1000, so that search gives null.
    app::presets::SetSelectedScopeSettings(app::UserProfile::userProfile(), preset);
    EXPECT_EQ(app::presets::SelectedScopeSettings(profile), preset);
    EXPECT_EQ(app::presets::FindEquipmentSettingsWithDeviceProtocolType(profile, 1001), preset);
    EXPECT_EQ(app::presets::EquipmentSettingsWithTitle(profile, "Simulator"), preset);
    EXPECT_EQ(app::presets::FindEquipmentSettingsWithDeviceProtocolType(profile, 1000), nullptr);

    bool done = false;
    app::presets::RemoveEquipmentSettings(profile, preset, [&](bool, const fnd::Error*) { done = true; });
    ASSERT_TRUE(fnd::RunLoop::main().runUntil([&] { return done; }, 30));
    // The stored identifier is checked as well as the lookup: with the preset gone from the list,
    // the lookup could give null even if a stale identifier had been left behind.
    EXPECT_FALSE(fnd::UserDefaults::standard().stringForKey(app::presets::kSelectedEquipmentSettingsIdKey));
    EXPECT_EQ(app::presets::SelectedScopeSettings(profile), nullptr);
}

}  // namespace
