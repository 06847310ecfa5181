// The records a user makes in the program's window are there again when the program has quit and
// started again. Each start is a process of its own (this test program run again for one phase:
// make the records, or find them), on one home folder: signed out without a server, and signed in
// on the object server of CTest's fixture. The records are made as the screens make them: the
// Saved Settings list's "Save Current Settings" and the preset wizard's save.
#include "ChartWindow.h"
#include "CloudServer.h"
#include "EquipmentPresets.h"
#include "MissingPeer.h"
#include "SavedSettingsListEntry.h"
#include "TelescopeSession.h"
#include "UserDefaults.h"
#include "UserProfile.h"
#include "ZenitharaAppDelegate.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <unistd.h>

namespace {

constexpr char kPhaseVariable[] = "ZENITHARA_RESTART_PHASE";  // "make" or "find"
constexpr char kHomeVariable[] = "ZENITHARA_RESTART_HOME";
constexpr char kServerVariable[] = "ZENITHARA_RESTART_SERVER";  // "1": on the fixture's server
constexpr char kPresetName[] = "Restart Scope";
constexpr char kSettingsTitle[] = "Restart Evening";

std::string Variable(const char* name)
{
    const char* value = std::getenv(name);
    return value ? value : "";
}

// Runs this program again for one phase on the home folder; true when the phase passed.
bool RunPhase(const std::string& phase, const std::string& home, bool server)
{
    char self[4096] = {};
    if (readlink("/proc/self/exe", self, sizeof self - 1) <= 0) return false;
    const std::string command = std::string("env ") + kPhaseVariable + "=" + phase + " " + kHomeVariable + "='" + home +
                                "' " + kServerVariable + "=" + (server ? "1" : "0") + " '" + self +
                                "' --gtest_filter=RecordsAfterRestartPhase.Run --gtest_brief=1";
    return std::system(command.c_str()) == 0;
}

class RecordsAfterRestart : public ::testing::Test {
protected:
    void SetUp() override
    {
        const std::string why = appfixture::ChartWindowSkipReason();
        if (!why.empty()) SKIP_MISSING_PEER() << why;
        if (!std::filesystem::exists(ZENITHARA_BINARY_DIR "/SkyData/SolarSystem.skydat"))
            SKIP_MISSING_PEER() << "no built catalogues";
        // Inside this process's own home, which goes with it.
        home = Variable("ZENITHARA_HOME") + "/restart";
        std::filesystem::remove_all(home);
        std::filesystem::create_directories(home);
    }
    void makeQuitAndFind(bool server)
    {
        ASSERT_TRUE(RunPhase("make", home, server)) << "making the records";
        ASSERT_TRUE(RunPhase("find", home, server)) << "the first start after";
        ASSERT_TRUE(RunPhase("find", home, server)) << "the second start after";
    }
    std::string home;
};

TEST_F(RecordsAfterRestart, SignedOutWithoutAServer) { makeQuitAndFind(false); }

TEST_F(RecordsAfterRestart, SignedInOnTheServer)
{
    REQUIRE_CLOUD_SERVER();
    makeQuitAndFind(true);
}

app::UserProfile& Profile() { return app::UserProfile::userProfile(); }

bool HasPreset()
{
    for (const auto& record : app::presets::EquipmentSettingsList(Profile()))
        if (auto preset = std::dynamic_pointer_cast<app::EquipmentSettings>(record);
            preset && preset->name() == kPresetName)
            return true;
    return false;
}

bool HasSavedSettings()
{
    for (const auto& record : Profile().settingsFiles())
        if (auto entry = std::dynamic_pointer_cast<app::SavedSettingsListEntry>(record);
            entry && entry->title() == kSettingsTitle)
            return true;
    return false;
}

bool SignedInOnServer()
{
    cloud::User::Ptr user = cloud::User::currentUser();
    return user && !user->objectId().empty() && user->isAuthenticated();
}

// One start of the program: the window, the delegate with its telescope session, on the home of
// the test and the real clock (the cloud client's waits run on it).
TEST(RecordsAfterRestartPhase, Run)
{
    const std::string phase = Variable(kPhaseVariable);
    if (phase.empty()) GTEST_SKIP() << "a phase of RecordsAfterRestart";
    setenv("ZENITHARA_HOME", Variable(kHomeVariable).c_str(), 1);
    const bool server = Variable(kServerVariable) == "1";
    ASSERT_EQ(appfixture::ChartWindowSkipReason(), "");
    app::SetExecutablePath(ZENITHARA_BINARY_DIR "/zenithara");
    if (server && phase == "make") {
        auto env = cloudtest::serverEnv();
        fnd::UserDefaults& defaults = fnd::UserDefaults::standard();
        defaults.setString(cloud::Client::kServerKey, env["ZN_CLOUD_SERVER_URL"]);
        defaults.setString(cloud::Client::kApplicationIdKey, env["ZN_CLOUD_APP_ID"]);
        defaults.setString(cloud::Client::kClientKeyKey, env["ZN_CLOUD_CLIENT_KEY"]);
        defaults.synchronize();
    }
    appfixture::ChartWindow program;
    ASSERT_NO_FATAL_FAILURE(program.open(640, 400));
    program.delegate =
        std::make_unique<app::ZenitharaAppDelegate>(app::UserProfile::userProfile(), fnd::UserDefaults::standard());
    program.delegate->setTelescopeSessionMaker(
        [](app::ZenitharaAppDelegate& d) { app::TelescopeSession::installInApplication(d); });
    ASSERT_NO_FATAL_FAILURE(program.launch({"--lat", "48.85", "--lon", "2.35"}));
    fnd::RunLoop& loop = fnd::RunLoop::main();
    if (server) {
        ASSERT_TRUE(loop.runUntil(SignedInOnServer, 60)) << "not signed in on the server";
        // As a user would, once the first synchronisation with the server has ended.
        ASSERT_TRUE(loop.runUntil([] { return Profile().isLoadedForCurrentUser() && !Profile().isLoading(); }, 60));
    }

    if (phase == "make") {
        ASSERT_TRUE(cloud::Client::isConfigured());
        int done = 0;
        auto preset = app::EquipmentSettings::createDefaultEquipmentSettings();
        preset->initForOther();
        preset->setName(kPresetName);
        // Without a server the saves fail; the records stay in the local store all the same.
        app::presets::AddEquipmentSettings(Profile(), preset, [&](bool, const fnd::Error*) { done++; });
        auto record = app::ZenitharaAppDelegate::createSavedSettings(
            app::UserProfile::userProfile(), program.delegate->chartViewController()->settings());
        ASSERT_NE(record, nullptr);
        record->setTitle(kSettingsTitle);
        Profile().addSettingsFile_withBlock(record, [&](bool, const fnd::Error*) { done++; });
        ASSERT_TRUE(loop.runUntil([&] { return done == 2; }, 60));
        if (server)
            ASSERT_TRUE(loop.runUntil([&] { return !preset->objectId().empty() && !record->objectId().empty(); }, 60))
                << "the records reached the server";
        EXPECT_TRUE(HasPreset());
        EXPECT_TRUE(HasSavedSettings());
    } else {
        EXPECT_TRUE(loop.runUntil([] { return HasPreset() && HasSavedSettings(); }, 60))
            << "presets: " << app::presets::EquipmentSettingsList(Profile()).size()
            << ", saved settings: " << Profile().settingsFiles().size();
    }
    program.delegate->applicationWillTerminate();
}

}  // namespace
