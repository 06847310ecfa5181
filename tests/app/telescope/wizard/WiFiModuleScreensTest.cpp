// The Wi-Fi module's communication and configuration screens against a scripted module on
// 127.0.0.1: the two modes, the connection check (the joined network, the beacon and the AUX
// port), reading the module's settings into the configuration screen with the screen locked
// meanwhile, writing them back (bounded, hostile text kept off the wire), and pictures of every
// wizard page by day and in night vision.
#include "WizardFixture.h"

#include <LoopbackListener.h>
#include <ScriptedMount.h>
#include <TelescopeSession.h>
#include <WiFiModuleTextPeer.h>

#include <QApplication>

using namespace wizardtest;

namespace {

// Answers of a module with "$$$" command mode.
std::string CommandModeScript(const std::string& line)
{
    // Lines are matched whole: "$$$" arrives without a carriage return, the other commands with
    // theirs. Whatever matches nothing here, such as a "set wlan ssid" line, falls through to the
    // AOK at the end, so writing needs no entries of its own.
    if (line == "$$$") return "CMD\r\n";
    // The reading test expects this network name and passphrase in the configuration screen. The
    // reply holds no third value, which is why that test finds the device password field empty.
    if (line == "get wlan\r") return "SSID=Dark Site\r\nAuth=MIXED\r\nPassphrase=orion\r\n<4.41> ";
    if (line == "save\r") return "Storing in config\r\n";
    if (line == "exit\r") return "\r\nEXIT\r\n";
    return "\r\nAOK\r\n";
}

// A module's UDP beacon sent to a free loopback port until the sender is destroyed.
class BeaconSender {
public:
    // The port is published in host byte order before the thread starts, so a test can read it as
    // soon as the constructor returns. The thread is started in the body, when the address and the
    // stop flag it uses are already initialised.
    BeaconSender() : target_(FreeLoopbackAddress(SOCK_DGRAM))
    {
        port = ntohs(target_.sin_port);
        thread_ = std::thread([this] {
            const int s = socket(AF_INET, SOCK_DGRAM, 0);
            // A datagram sent while nobody listens is lost, so the beacon is repeated every 10 ms
            // and a receiver that binds later still gets one. The length 12 is the text without
            // its terminating zero.
            while (!done_) {
                sendto(s, "AMW006 ready", 12, 0, reinterpret_cast<sockaddr*>(&target_), sizeof target_);
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
            }
            close(s);
        });
    }
    ~BeaconSender()
    {
        // The flag has to be set before the join, or the loop would never end and the join would
        // wait forever. The thread closes its own socket on the way out, normally within one 10 ms
        // pause.
        done_ = true;
        thread_.join();
    }
    uint16_t port = 0;

private:
    sockaddr_in target_;
    std::atomic<bool> done_{false};
    std::thread thread_;
};

class ModuleScreens : public Wizard {
protected:
    void SetUp() override
    {
        Wizard::SetUp();
        // GetWiFiModuleSettings() hands out one shared object that outlives the test. The copy
        // taken here, before the first change, is what TearDown puts back, so ports and waits set
        // by one test do not reach the next.
        saved = GetWiFiModuleSettings();
        GetWiFiModuleSettings().directAddress = "127.0.0.1";
        GetWiFiModuleSettings().pauseMs = 1;
        GetWiFiModuleSettings().addressBeaconWaitMs = 400;
        GetWiFiModuleSettings().connectSeconds = 1;
        telescope.wifiModuleType = 1;
        preset->initForCorvantaAux();
        preset->setDeviceProtocolType(91);
        screen = new app::ScopeGatewiseCommunicationViewController;
        screen->setEquipmentSettings(preset);
        screen->setCreatingNewSettings(true);
        screen->setWizardStepNumber(3);
        screen->setWizardStepNumberMax(4);
        screen->setWantsNextButton(true);
        navigation->pushViewController(screen);
    }
    void TearDown() override
    {
        GetWiFiModuleSettings() = saved;
        Wizard::TearDown();
    }
    // Taps the check button and waits until the check is over.
    void check()
    {
        // The button's caption is the signal: it reads "Checking Connection..." during a check and
        // returns to this text at the end. Call this only when no check is running, because a tap
        // during a check cancels it.
        screen->checkNowButton()->click();
        waitFor([&] { return screen->checkNowButton()->text() == "Check Connection Now"; });
    }
    WiFiModuleSettings saved;
    app::ScopeGatewiseCommunicationViewController* screen = nullptr;
};

TEST_F(ModuleScreens, ModesAreStoredExplainedAndGateTheConfigureRow)
{
    EXPECT_EQ(screen->windowTitle(), "Step 3 of 4");
    EXPECT_TRUE(screen->useDirectConnectCell()->checked());
    EXPECT_NE(screen->configAccessPointCell()->selectionStyle(), kit::KVTableViewCell::SelectionStyle::None);
    // The second argument picks the row: 0 is Direct Connect, 1 is Access Point and 2 is the
    // configure row.
    screen->tableView_didSelectRowAtIndexPath(1, 1);
    EXPECT_TRUE(preset->scopeVexoUseAccessPoint());
    ASSERT_EQ(alerts.size(), 1u);
    EXPECT_EQ(alerts[0].first, "Access Point");
    EXPECT_EQ(screen->configAccessPointCell()->selectionStyle(), kit::KVTableViewCell::SelectionStyle::None)
        << "the row cannot be highlighted";
    // The handler is called directly, past the selection style that stops a highlight, so this
    // tests the handler's own refusal in Access Point mode.
    screen->tableView_didSelectRowAtIndexPath(1, 2);
    EXPECT_FALSE(screen->configuring()) << "the configure row does nothing in Access Point mode";
    screen->tableView_didSelectRowAtIndexPath(1, 0);
    EXPECT_FALSE(preset->scopeVexoUseAccessPoint());
    EXPECT_EQ(alerts.back().first, "Direct Connect");
    EXPECT_NE(screen->configAccessPointCell()->selectionStyle(), kit::KVTableViewCell::SelectionStyle::None);

    screen->nextButtonTapped();
    ASSERT_EQ(handed.size(), 1u);
    EXPECT_EQ(handed[0].screen, "ScopeOptionsView");
    // The screen was set up as step 3, and the next one is handed 3 + 1 = 4.
    EXPECT_EQ(handed[0].step, 4u);
}

TEST_F(ModuleScreens, ConnectionCheckByJoinedNetworkBeaconAndAuxPort)
{
    // This mount gives an empty answer to whatever it is sent. The check below still reports a
    // verified connection, so an accepted connection on the port is enough for it.
    ScriptedMount aux([](const std::string&) { return MountAnswer{}; });
    GetWiFiModuleSettings().auxPort = aux.port();

    // Direct Connect on another network: the explanation, and no check is started.
    joinedNetwork = "Home";
    // Clicked directly and not through check(), whose wait on the caption could not tell a check
    // that never started from one that has ended.
    screen->checkNowButton()->click();
    fnd::RunLoop::main().runUntilIdle();
    EXPECT_FALSE(screen->connectionCheckRunning());
    ASSERT_EQ(alerts.size(), 1u);
    EXPECT_NE(alerts[0].second.find("beginning with \"Corvanta-\""), std::string::npos) << alerts[0].second;
    EXPECT_EQ(screen->descriptiveTextLabel()->text().toStdString(), alerts[0].second);
    EXPECT_EQ(screen->checkNowButton()->text(), "Check Connection Now");

    // On the module's network with a beacon and an open AUX port: verified, no alert.
    joinedNetwork = "Corvanta-12AB";
    {
        // The sender lives only inside this block. Afterwards the beacon port stays configured but
        // nothing sends to it, which is what the two cases below rely on.
        BeaconSender beacon;
        GetWiFiModuleSettings().beaconPort = beacon.port;
        // Only an upper bound: with a beacon every 10 ms the wait normally ends long before 5 s,
        // while a slow machine still has time to catch one.
        GetWiFiModuleSettings().addressBeaconWaitMs = 5000;
        check();
    }
    EXPECT_EQ(screen->descriptiveTextLabel()->text(), "Connection verified.");
    EXPECT_EQ(alerts.size(), 1u);

    // No beacon in time: the session's text for -1, as status and as alert.
    GetWiFiModuleSettings().addressBeaconWaitMs = 300;
    check();
    // The expected text comes from the session's own function for the same preset, so this
    // compares the screen with the session and not with a fixed wording.
    const std::string expected = app::TelescopeSession::getErrorMessageForConnectionError(-1, "", preset.get());
    EXPECT_EQ(screen->descriptiveTextLabel()->text().toStdString(), expected);
    ASSERT_EQ(alerts.size(), 2u);
    EXPECT_EQ(alerts[1].second, expected);

    // A second tap while a check runs cancels it: its late result changes nothing.
    GetWiFiModuleSettings().addressBeaconWaitMs = 500;
    // With no beacon being sent, this check stays in its 500 ms wait, which leaves time for the
    // second click to arrive while it is still running.
    screen->checkNowButton()->click();
    EXPECT_EQ(screen->checkNowButton()->text(), "Checking Connection...");
    screen->checkNowButton()->click();
    EXPECT_EQ(screen->checkNowButton()->text(), "Check Connection Now");
    // The condition is never true, so the loop runs for the full second, twice the beacon wait. A
    // result that was not dropped would show up by then as a third alert.
    fnd::RunLoop::main().runUntil([] { return false; }, 1.0);
    EXPECT_EQ(alerts.size(), 2u);
}

TEST_F(ModuleScreens, ReadingLocksTheScreenThenOpensTheConfiguration)
{
    WiFiModuleTextPeer module(CommandModeScript, false);
    GetWiFiModuleSettings().auxPort = module.port;
    QAction* back = navigation->backAction();
    screen->tableView_didSelectRowAtIndexPath(1, 2);
    // No event loop has run since the tap, so these checks prove that the lock is in place before
    // the handler returns and no further tap can slip in between.
    EXPECT_FALSE(back->isVisible());
    EXPECT_FALSE(navigation->navigationBar()->isEnabled());
    EXPECT_FALSE(screen->checkNowButton()->isEnabled());
    EXPECT_EQ(screen->descriptiveTextLabel()->text(), "Loading Access Configuration\u2026");
    fnd::RunLoop::main().runFor(0.1);
    ASSERT_TRUE(waitFor([&] { return topAs<app::VexoLinkConfigViewController>() != nullptr; }));
    auto* config = topAs<app::VexoLinkConfigViewController>();
    EXPECT_EQ(config->ssidField()->text(), "Dark Site");
    EXPECT_EQ(config->passphraseField()->text(), "orion");
    EXPECT_EQ(config->dcpassphraseField()->text(), "");
    EXPECT_EQ(config->windowTitle(), "Corvanta WiFi Module Configuration");
    EXPECT_TRUE(back->isVisible());
    EXPECT_TRUE(navigation->navigationBar()->isEnabled());
    EXPECT_TRUE(screen->checkNowButton()->isEnabled());

    // A module that does not answer: the error alert, and the screen unlocked and unchanged.
    navigation->popViewController();
    GetWiFiModuleSettings().auxPort = 1;  // nothing listens there
    screen->tableView_didSelectRowAtIndexPath(1, 2);
    fnd::RunLoop::main().runFor(0.1);
    ASSERT_TRUE(waitFor([&] { return !screen->configuring(); }));
    ASSERT_FALSE(alerts.empty());
    EXPECT_EQ(alerts.back().first, "WiFi Module Error");
    EXPECT_EQ(top(), screen);
    EXPECT_TRUE(back->isVisible());
    EXPECT_TRUE(navigation->navigationBar()->isEnabled());
}

TEST_F(ModuleScreens, WritingIsBoundedAndKeepsHostileTextOffTheWire)
{
    WiFiModuleTextPeer module(CommandModeScript, false);
    GetWiFiModuleSettings().auxPort = module.port;
    auto* config = new app::VexoLinkConfigViewController;
    config->setCorvantaWiFiModuleConfig(CorvantaWiFiModuleConfig{"Dark Site", "orion", ""});
    config->setEquipmentSettings(preset);
    navigation->pushViewController(config);

    // Return moves from the network name to its password, then to the device password, then ends.
    QApplication::setActiveWindow(navigation.get());
    // Qt reports keyboard focus only for a widget in the active window, so the focus checks below
    // depend on the activation just above.
    config->ssidField()->setFocus();
    config->textFieldDoneEditing(config->ssidField());
    EXPECT_TRUE(config->passphraseField()->hasFocus());
    config->textFieldDoneEditing(config->passphraseField());
    EXPECT_TRUE(config->dcpassphraseField()->hasFocus());
    config->textFieldDoneEditing(config->dcpassphraseField());
    EXPECT_FALSE(config->dcpassphraseField()->hasFocus());

    const std::string longName(120, 'N');
    config->ssidField()->setText(QString::fromStdString(longName));
    config->dcpassphraseField()->clear();
    // The value 1 stands for "no result yet", and the wait below ends on any other value. The
    // callback writes to this local variable, so the test has to wait for it before going on.
    int result = 1;
    config->sendConfigInfoToVexoLink([&](int r) { result = r; });
    ASSERT_TRUE(waitFor([&] { return result != 1; }));
    EXPECT_EQ(result, ScopeSuccess);
    // Of the 120 letters 99 are kept, and the record and the line on the wire must be cut at the
    // same place.
    EXPECT_EQ(std::string(config->corvantaWiFiModuleConfig().ssid), longName.substr(0, 99));
    EXPECT_STREQ(config->corvantaWiFiModuleConfig().dcpass, "");
    const auto lines = module.lines();
    EXPECT_NE(std::find(lines.begin(), lines.end(), "set wlan ssid \"" + longName.substr(0, 99) + "\"\r"), lines.end());
    ASSERT_FALSE(alerts.empty());
    EXPECT_EQ(alerts.back().first, "WiFi Module Configured Successfully");
    EXPECT_EQ(alerts.back().second,
              "To connect in Access Point mode, go back to the Communications page and select \"Use Access Point\"");

    // Text that would end the value and start a command of its own never reaches the module; nor
    // does anything while the telescope is connected.
    struct Case {
        // In the first text the quote closes the value and the carriage return ends the line,
        // leaving "factory RESET" as a command. The second contains "$$$", the sequence that opens
        // command mode. The third is harmless and is refused only because the telescope is
        // connected.
        const char* ssid;
        bool connected;
    } cases[] = {{"net\"\rfactory RESET\r", false}, {"a$$$b", false}, {"Dark Site", true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.ssid);
        // Taken anew for each case: an unchanged count afterwards shows that the text was refused
        // before a connection was even opened, not merely before it was sent.
        const int connections = module.connections();
        telescope.connected = c.connected;
        config->ssidField()->setText(c.ssid);
        // Without this reset the result of the previous send would satisfy the wait at once, and
        // the case would be judged on an old answer.
        result = 1;
        config->sendConfigInfoToVexoLink([&](int r) { result = r; });
        ASSERT_TRUE(waitFor([&] { return result != 1; }));
        EXPECT_EQ(result, ScopeLinkNotConfigured);
        EXPECT_EQ(alerts.back().first, "WiFi Module Not Configured");
        EXPECT_EQ(module.connections(), connections);
        EXPECT_STREQ(config->corvantaWiFiModuleConfig().ssid, c.ssid) << "the record keeps what was sent";
    }
    telescope.connected = false;
}

// Every wizard page of this folder, by day and in night vision, as the user sees it on the stack.
TEST_F(ModuleScreens, PicturesOfEveryPageDayAndNight)
{
    const std::string dir = ZENITHARA_BINARY_DIR "/pictures/telescope-wizard/";
    std::filesystem::create_directories(dir);
    for (int theme : {kit::AppTheme::kDefault, kit::AppTheme::kNightVision}) {
        setTheme(theme);
        const std::string suffix = theme == kit::AppTheme::kDefault ? "-day.png" : "-night.png";
        // Going back to the root before each theme takes the previous round's pages off the stack,
        // and the new pages are created after the theme has been set.
        navigation->popToRootViewController();
        fnd::RunLoop::main().runFor(0.1);
        // A new preset for each round, because the second page turns it into an AUX preset and the
        // first page of the night round must start from the defaults again, as by day.
        auto wizardPreset = EquipmentSettings::createDefaultEquipmentSettings();
        auto* first = new app::ScopeConfigurationViewController(wizardPreset);
        navigation->pushViewController(first);
        auto* typeAndMount = new app::ScopeTypeAndMountSettingsViewController;
        auto* communication = new app::ScopeGatewiseCommunicationViewController;
        auto* config = new app::VexoLinkConfigViewController;
        // The order matters: the type and mount page switches the preset to AUX, and the two
        // module pages that follow are shown with it.
        const std::pair<QWidget*, const char*> pages[] = {{first, "connection-type"},
                                                          {typeAndMount, "scope-type-and-mount"},
                                                          {communication, "wifi-module-communication"},
                                                          {config, "wifi-module-configuration"}};
        for (auto [page, name] : pages) {
            SCOPED_TRACE(name);
            // The first page is already on the stack, so it is only photographed. The others are
            // handed the wizard's state as step 4 and then pushed.
            if (auto* edit = dynamic_cast<app::EquipmentSettingsEditViewController*>(page); edit && page != first) {
                first->handOnTo(edit, 4);
                if (page == typeAndMount) wizardPreset->initForCorvantaAux();
                if (page == config) edit->setCreatingNewSettings(false);
                navigation->pushViewController(page);
            }
            // Lets pending layout and paint events run, so that the picture shows the page just
            // pushed in its final state.
            QApplication::processEvents();
            const QImage picture = navigation->grab().toImage();
            EXPECT_TRUE(picture.save(QString::fromStdString(dir + name + suffix)));
            if (theme == kit::AppTheme::kNightVision) {
                // The picture is of the whole navigation window, so its bar has to keep to the
                // night colours as well as the page.
                EXPECT_TRUE(nighttest::ShowsOnlyRedOnBlack(picture));
            }
        }
    }
}

}  // namespace
