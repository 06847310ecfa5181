// The program as start-up assembles it (app::Program), with the parts that the chart screen only
// reaches through the program's wiring: GoTo on a push-to telescope preset pans the program's own
// chart to the telescope and draws the locate guide, the pointer toward the selection, in the
// chart widget's frames. The telescope is the scripted LX200 mount on 127.0.0.1, the presets are
// kept in a local store, signed out. ctest runs this under Xvfb, in a home of its own.
#include "AssembledProgram.h"
#include "ChartScopeControls.h"
#include "ChartScreen.h"
#include "ChartView.h"
#include "ChartViewController.h"
#include "ChartWindow.h"
#include "CloudServer.h"
#include "CSkyChart.h"
#include "CSkyDatabase.h"
#include "EquipmentPresets.h"
#include "EquipmentSettings.h"
#include "GLWidget.h"
#include "Lx200Mount.h"
#include "MissingPeer.h"
#include "Program.h"
#include "ReticlePixels.h"
#include "ScopeControlViewController.h"
#include "TelescopeResults.h"
#include "TelescopeSession.h"
#include "UserDefaults.h"
#include "UserProfile.h"
#include "ZenitharaAppDelegate.h"

#include <gtest/gtest.h>
#include <QPushButton>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

namespace {

using app::EquipmentSettings;
using sessiontest::Lx200Mount;
using sessiontest::UseLx200;

class ProgramWiring : public ::testing::Test {
protected:
    void SetUp() override
    {
        const std::string why = appfixture::ChartWindowSkipReason();
        if (!why.empty()) SKIP_MISSING_PEER() << why;
        if (!appfixture::UseProgramBundle()) SKIP_MISSING_PEER() << "no built catalogues";
        fnd::UserDefaults::standard().setBool("QuickQVHelpShownV7Lite", true);
        app::Program::prepareApplication(appfixture::QtTestApplication());
        // The user's presets in a local store, signed out and without a server; the program keeps
        // the configuration it finds.
        cloud::Client::Configuration c;
        c.server = "http://127.0.0.1:9/1/";
        c.localDatastorePath = cloudtest::temporaryStore("wiring.sqlite");
        cloud::Client::configure(c);
        cloud::Client::shared().setCurrentUser(cloud::User::create());
        app::UserProfile::userProfile().setParseServerConnected(false);
    }

    void TearDown() override
    {
        program.reset();
        window.reset();
    }

    // A telescope preset on the scripted mount, saved and selected.
    EquipmentSettings::Ptr selectLx200Preset(const Lx200Mount& mount, int mountType)
    {
        auto& profile = app::UserProfile::userProfile();
        auto preset = EquipmentSettings::createDefaultEquipmentSettings();
        UseLx200(*preset, mount);
        preset->setName("Scripted LX200");
        preset->setScopeTimeoutSecs(0.5);
        preset->setScopeMountType(mountType);
        bool saved = false;
        app::presets::AddEquipmentSettings(profile, preset, [&](bool, const fnd::Error*) { saved = true; });
        EXPECT_TRUE(fnd::RunLoop::main().runUntil([&] { return saved; }, 30));
        EXPECT_TRUE(app::presets::SetSelectedScopeSettings(preset));
        return preset;
    }

    void assemble()
    {
        window = std::make_unique<ui::MainWindow>();
        ASSERT_NO_FATAL_FAILURE(appfixture::AssembleProgram(
            *window, 1000, 700, {"--time", "2026-12-16T21:00Z", "--lat", "52.5", "--lon", "13.4"}, &program));
    }

    app::ChartViewController& controller() { return *program->delegate().chartViewController(); }
    CSkyChart& chart() { return *controller().pSkyChart(); }
    pgl::Frame drawFrame() { return reticletest::DrawFrame(program->chart().window(), *controller().chartView()); }

    std::unique_ptr<ui::MainWindow> window;
    std::unique_ptr<app::Program> program;
};

TEST_F(ProgramWiring, PushToGoToPansTheChartAndDrawsTheLocateGuide)
{
    Lx200Mount mount;
    ASSERT_NO_FATAL_FAILURE(assemble());
    selectLx200Preset(mount, 0);  // push-to
    ASSERT_EQ(app::presets::SelectedScopeSettings(app::UserProfile::userProfile())->name(), "Scripted LX200");
    app::TelescopeSession* session = program->delegate().telescopeSession();
    ASSERT_NE(session, nullptr);
    ASSERT_NE(program->scopeControls(), nullptr);

    // The telescope panel from the program's directory, connected to the mount.
    program->directory().open("scopeControls", &program->screen());
    app::ScopeControlViewController* panel = program->scopeControls()->scopeControlViewController();
    ASSERT_NE(panel, nullptr);
    session->connectScope();
    ASSERT_TRUE(fnd::RunLoop::main().runUntil([&] { return !session->connectingScope(); }, 60));
    ASSERT_EQ(session->telError(), ScopeSuccess);
    ASSERT_TRUE(fnd::RunLoop::main().runUntil(
        [&] {
            panel->updateScopeController();
            return panel->goToButton()->text() == "Locate" && panel->goToButton()->isEnabled();
        },
        30));
    const auto motions = [&mount] {
        const auto commands = mount.commands();
        return std::count_if(commands.begin(), commands.end(), [](const std::string& c) {
            return c.rfind(":S", 0) == 0 || c.rfind(":M", 0) == 0 || c.rfind(":C", 0) == 0;
        });
    };
    const auto before = motions();

    // The selection (the Sun) far from where the mount points, before GoTo.
    SkyObjectID sun;
    program->delegate().skyData()->fillSkyObjectID(&sun, kSolarSystemFile, 0, 0, 0, "", 0);
    chart().setSelectedObject(&sun);
    controller().updateSelectedObject();
    ASSERT_FALSE(chart().showSelectionPointer());

    // GoTo: the guide is on and the program's chart pans to the telescope, where it ends locked.
    panel->goToButton()->click();
    EXPECT_TRUE(chart().showSelectionPointer()) << "the program installed the locate guide";
    EXPECT_TRUE(controller().chartView()->panningInProgress()) << "the chart pans to the telescope";
    panel->updateScopeController();
    EXPECT_EQ(panel->goToButton()->text(), "Stop");
    // The pan runs on the loop's clock, which only runFor moves.
    for (int i = 0; i < 100 && controller().chartView()->panningInProgress(); ++i) fnd::RunLoop::main().runFor(0.1);
    EXPECT_FALSE(controller().chartView()->panningInProgress());
    EXPECT_TRUE(chart().telescopeLocked());
    EXPECT_EQ(motions(), before) << "a push-to mount is never commanded";
    const pgl::Frame guided = drawFrame();

    // GoTo again: the guide goes, and with it the pointer's pixels.
    panel->goToButton()->click();
    EXPECT_FALSE(chart().showSelectionPointer());
    panel->updateScopeController();
    EXPECT_EQ(panel->goToButton()->text(), "Locate");
    const pgl::Frame plain = drawFrame();
    EXPECT_GT(reticletest::ChangedPixels(guided, plain), 15)
        << "the guide's pointer was drawn in the chart widget's frames";
    session->disconnectScope();
}

}  // namespace
