// The settings pages of the program rather than the chart: appearance and behaviour (colour style,
// brightness panel, font size, switches written at once or on leaving, no compass), notifications
// (quiet hours read back by the real notification scheduler, switches, the schedule made anew on
// leaving), the ambient sound list over a bundle folder and the Documents folder, and the scope
// display page.
#include "SettingsFixture.h"

#include "AmbientSoundSettingsViewController.h"
#include "AppearanceSettingsViewController.h"
#include "ChartView.h"
#include "CheckboxTableViewCell.h"
#include "CSkyChart.h"
#include "CustomSplitViewController.h"
#include "FOVIndicatorsSettingsViewController.h"
#include "KVCheckbox.h"
#include "KVDatePicker.h"
#include "KVNavigationController.h"
#include "KVSegmentedControl.h"
#include "KVSwitch.h"
#include "LiveAdjustPanel.h"
#include "LocalNotifications.h"
#include "NotificationsSettingsViewController.h"
#include "Paths.h"
#include "RadioButtonTableViewCell.h"
#include "RunLoop.h"
#include "SwitchedTableViewCell.h"
#include "UserDefaults.h"
#include "UserNotificationCenter.h"

#include <QLabel>
#include <QTest>
#include <QToolButton>

namespace {

using settingstest::SettingsFixture;

// The tests work a page's cells as a user would and then look for the result in the settings
// document, the chart or the user defaults. Where a check stands relative to close() matters,
// because some switches are written on the click and others only when the page goes away. The
// bundle directory, the compass probe and the notification handlers are set through static
// functions and would outlive a test, so a test that replaces one puts it back at its end or
// sooner.
class ProgramPagesTest : public SettingsFixture {
protected:
    // The stream is a temporary, so the file is closed before the call returns. The folder must
    // exist already, because a stream creates none.
    static void touch(const std::string& path) { std::ofstream(path) << "sound"; }
};

TEST_F(ProgramPagesTest, ColorStyleRowsAreRadioButtonsAndTheRootFollows)
{
    // Starts on another style than the one chosen below, so that both the row text and the chart
    // have something to change.
    settings().setColorStyle(0);
    // Opens the whole settings screen instead of the one page, because the root's row text is also
    // under test and the root stands beside the page.
    auto* root = settings::SettingsViewController::showSettings(*model, app::UserProfile::userProfile(),
                                                                fnd::UserDefaults::standard(), host);
    QApplication::processEvents();
    root->selectRow(2, 0);
    QApplication::processEvents();
    // The cast gives null when another kind of page is on top, and the assertion then stops the
    // test before the page is used.
    auto* page = dynamic_cast<settings::AppearanceSettingsViewController*>(
        root->splitViewController()->detailNavigationController()->topViewController());
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(root->cellAt(2, 0)->detailTextLabel()->text().toStdString(), "Color");

    page->didSelect(page->colorStyleCell(1));
    EXPECT_EQ(settings().colorStyle, 1);
    EXPECT_EQ(chart()->colorStyle(), 1);
    // Checks all three rows, so a row left on beside the new one fails as well. The printed style
    // tells which row it was.
    for (int style = 0; style < 3; ++style) EXPECT_EQ(page->colorStyleCell(style)->checked(), style == 1) << style;
    // The setting and the chart follow within the call, but the root's row text is given 0.6
    // seconds of run loop to catch up.
    fnd::RunLoop::main().runFor(0.6);
    EXPECT_EQ(root->cellAt(2, 0)->detailTextLabel()->text().toStdString(), "Monochrome");
    root->doneTouched();
}

TEST_F(ProgramPagesTest, BrightnessPanelDimsLiveBetweenTenAndAHundredPercent)
{
    settings().screenBrightness = 1.0f;
    auto* page = open<settings::AppearanceSettingsViewController>();
    EXPECT_EQ(page->brightnessCell()->detailTextLabel()->text().toStdString(), "100%");
    page->didSelect(page->brightnessCell());
    settings::LiveAdjustPanel* panel = page->brightnessPanel();
    ASSERT_NE(panel, nullptr);
    EXPECT_TRUE(page->drillingDown());
    EXPECT_FLOAT_EQ(panel->sliderMin(), 0.1f);
    EXPECT_FLOAT_EQ(panel->sliderMax(), 1.0f);
    // 0.57 as a float lies slightly below 0.57, so a label that cut the percentage instead of
    // rounding it could read 56%.
    panel->setValue(0.57f);
    EXPECT_EQ(panel->label()->text().toStdString(), "Brightness: 57%");
    // The setting is read while the panel is still open, so the slider itself must write it and
    // not the closing of the panel.
    EXPECT_NEAR(settings().screenBrightness, 0.57f, 1e-6);
    // Zero lies below the slider's range and becomes 0.1, which is why the row reads 10% after the
    // panel is gone.
    panel->setValue(0.0f);
    EXPECT_NEAR(settings().screenBrightness, 0.1f, 1e-6) << "the slider stops at its minimum";
    // Pops only the panel, so the same page comes back and can be asked whether it still counts as
    // drilled down.
    stack->popViewController();
    QApplication::processEvents();
    EXPECT_FALSE(page->drillingDown());
    EXPECT_EQ(page->brightnessCell()->detailTextLabel()->text().toStdString(), "10%");
}

TEST_F(ProgramPagesTest, FontSegmentsSetTheChartLabelSizes)
{
    // The stored scale counts from 1 and the segments from 0, so scale 3 is segment 2.
    settings().setFontScale(3);
    auto* page = open<settings::AppearanceSettingsViewController>();
    EXPECT_EQ(page->fontControl()->selectedSegmentIndex(), 2);
    // The first element spells out std::pair because the type of the list is deduced from it.
    // Starting from segment 2, the clicks go 0, 1, 2, so each one really changes the selection.
    for (auto [segment, points] : {std::pair{0, 14.0f}, {1, 16.0f}, {2, 18.0f}}) {
        page->fontControl()->segmentAt(segment)->click();
        EXPECT_EQ(settings().fontScale, segment + 1);
        EXPECT_FLOAT_EQ(chart()->style().starNameFontSize, points);
    }
}

TEST_F(ProgramPagesTest, SwitchesActAtOnceOrWhenThePageGoesAway)
{
    auto& defaults = fnd::UserDefaults::standard();
    // A value stored earlier could turn the clicks below into switching off, so the three keys are
    // removed first.
    for (const char* key : {"VoiceControlEnabled", "DisplayZoomButtons", "CenterSelectionOnLongPress"})
        defaults.removeObjectForKey(key);
    // Each start value is the opposite of what the test expects in the end, so a switch that
    // writes nothing is noticed.
    settings().showHUDAlways = false;
    settings().allowRotation = true;
    settings().soundEffects = true;
    settings().tiltToUseCompass = true;
    auto* page = open<settings::AppearanceSettingsViewController>();
    // ASSERT_NE returns from this lambda only. A missing row is reported by its title and the loop
    // goes on with the next one.
    const auto flip = [&](const char* title) {
        kit::SwitchedTableViewCell* cell = page->switchCell(title);
        ASSERT_NE(cell, nullptr) << title;
        cell->onOffSwitch()->click();
    };
    for (const char* title : {"Show Coordinates & FOV", "Allow Auto Rotation", "Sound Effects", "Use Voice Control",
                              "Display Zoom Buttons", "Center Selection on Long Press"})
        flip(title);
    // At once: the sound effects and the user defaults.
    EXPECT_FALSE(settings().soundEffects);
    EXPECT_TRUE(defaults.boolForKey("VoiceControlEnabled"));
    EXPECT_TRUE(defaults.boolForKey("DisplayZoomButtons"));
    EXPECT_TRUE(defaults.boolForKey("CenterSelectionOnLongPress"));
    // When the page goes away: the coordinate display and rotation.
    EXPECT_FALSE(settings().showHUDAlways);
    EXPECT_TRUE(settings().allowRotation);
    // A desktop has no compass: the switch shows off, cannot be moved, and leaving stores off.
    kit::SwitchedTableViewCell* tilt = page->switchCell("Tilt to Use Compass");
    // The setting was stored as true above, so the switch goes by the missing compass here and not
    // by the setting.
    EXPECT_FALSE(tilt->checked());
    EXPECT_FALSE(tilt->enabled());
    // The same two settings are compared before and after this call, which shows that leaving the
    // page is what writes them.
    close();
    EXPECT_TRUE(settings().showHUDAlways);
    EXPECT_FALSE(settings().allowRotation);
    EXPECT_FALSE(settings().tiltToUseCompass);

    // With a compass the switch follows the settings document.
    settings::AppearanceSettingsViewController::setHasCompassForTesting([] { return true; });
    // Leaving the page above stored false, so the setting has to be switched on again before the
    // next page reads it.
    settings().tiltToUseCompass = true;
    page = open<settings::AppearanceSettingsViewController>();
    EXPECT_TRUE(page->switchCell("Tilt to Use Compass")->checked());
    EXPECT_TRUE(page->switchCell("Tilt to Use Compass")->enabled());
    settings::AppearanceSettingsViewController::setHasCompassForTesting(nullptr);
}

TEST_F(ProgramPagesTest, AmbientSoundRowShowsTheSoundsName)
{
    // The three stored forms are no sound, a bare file name for the bundle, and a path with the
    // Documents placeholder. The row drops both folder and extension, so
    // "${Documents}/Crickets.caf" reads "Crickets".
    for (auto [stored, shown] :
         {std::pair{"", "None"}, {"Pluto.mp3", "Pluto"}, {"${Documents}/Crickets.caf", "Crickets"}}) {
        settings().ambientSound = stored;
        auto* page = open<settings::AppearanceSettingsViewController>();
        EXPECT_EQ(page->ambientSoundCell()->detailTextLabel()->text().toStdString(), shown) << stored;
        close();
    }
}

TEST_F(ProgramPagesTest, AmbientSoundsComeFromTheBundleAndTheDocumentsFolder)
{
    // A bundle of the test's own with two sounds and a file of another kind.
    const std::string bundle = fnd::Paths::bundleDirectory();
    // The folder lies beside the Documents folder and not in it, so its sounds cannot turn up in
    // the Documents part of the list.
    const std::string ownBundle = documents + "/../bundle";
    std::filesystem::create_directories(ownBundle + "/AmbientSounds");
    for (const char* name : {"Pluto.mp3", "Ocean.caf", "readme.txt"}) touch(ownBundle + "/AmbientSounds/" + name);
    // Wind.MP3 and notes.txt must stay out of the list. On a file system that ignores case, the
    // second Wind only rewrites the first, whose name stays Wind.mp3, so the expected list holds
    // there too.
    for (const char* name : {"Wind.mp3", "Wind.MP3", "Owls.caf", "notes.txt"}) touch(documents + "/" + name);
    fnd::Paths::setBundleDirectory(ownBundle);
    settings().ambientSound.clear();
    auto* page = open<settings::AmbientSoundSettingsViewController>();
    // The program's own bundle is put back as soon as the page is open, before a failing check
    // could leave the test's folder in place.
    fnd::Paths::setBundleDirectory(bundle);

    // The order is None as the empty entry, then the bundle's sounds by name, then those of the
    // Documents folder by name with the placeholder in front.
    const std::vector<std::string> listed = {"", "Ocean.caf", "Pluto.mp3", "${Documents}/Owls.caf",
                                             "${Documents}/Wind.mp3"};
    EXPECT_EQ(page->ambientSounds(), listed);
    // None counts as a standard entry: 1 + 2 bundle sounds = 3, so the Documents sounds begin at
    // row 3.
    EXPECT_EQ(page->stdSoundCount(), 3);
    // Collects every checked row and not just the first, so two rows on at once would fail. The
    // loop ends at the null that cellAt returns past the last row.
    const auto checkedRows = [&] {
        std::vector<int> rows;
        for (int row = 0; kit::RadioButtonTableViewCell* cell = page->cellAt(row); ++row)
            if (cell->checked()) rows.push_back(row);
        return rows;
    };
    EXPECT_EQ(checkedRows(), std::vector<int>{0}) << "no sound: only None";
    EXPECT_EQ(page->cellAt(4)->textLabel()->text().toStdString(), "Wind");

    page->didSelectRow(4);
    // The setting holds the placeholder and not the real path of the folder.
    EXPECT_EQ(settings().ambientSound, "${Documents}/Wind.mp3");
    EXPECT_EQ(checkedRows(), std::vector<int>{4});

    // A new file while the page is shown appears; a deleted chosen file leaves no row on and the
    // setting keeps its name.
    touch(documents + "/Rain.caf");
    std::filesystem::remove(documents + "/Wind.mp3");
    // Both conditions are needed. The list has five entries before the change too, and with Rain
    // added but Wind not yet gone, Rain is already entry 4 of a list of six.
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return page->ambientSounds().size() == 5 && page->ambientSounds()[4] == "${Documents}/Rain.caf"; },
        10000));
    EXPECT_EQ(checkedRows(), std::vector<int>{});
    EXPECT_EQ(settings().ambientSound, "${Documents}/Wind.mp3");

    page->didSelectRow(0);
    EXPECT_EQ(settings().ambientSound, "");
    EXPECT_EQ(checkedRows(), std::vector<int>{0});
}

// The notification scheduler as the program makes it, reading the same user defaults.
struct SilentPresenter : dev::NotificationPresenter {
    // Nothing is delivered here, as the test only asks the scheduler which times it accepts.
    void present(const dev::NotificationRequest&, const dev::PresentationOptions&) override {}
};

TEST_F(ProgramPagesTest, QuietHoursAreStoredAsTheSchedulerReadsThem)
{
    // The registered values show only where nothing is stored, so the stored ones are removed
    // right after.
    app::LocalNotifications::registerDefaults(fnd::UserDefaults::standard());
    auto& defaults = fnd::UserDefaults::standard();
    for (const char* key : {"DoNotDisturb", "DoNotDisturbStart", "DoNotDisturbEnd", "AllowMarketingNotifications"})
        defaults.removeObjectForKey(key);
    int schedules = 0;
    std::vector<bool> optIns;
    // Both handlers refer to locals of this test, so they must be taken out again before it
    // returns.
    settings::NotificationsSettingsViewController::setScheduleHandler([&] { ++schedules; });
    settings::NotificationsSettingsViewController::setMarketingOptInHandler([&](bool on) { optIns.push_back(on); });

    // The registered defaults: 22:00 to 08:00, on.
    auto* page = open<settings::NotificationsSettingsViewController>();
    EXPECT_TRUE(page->doNotDisturbCheckbox()->checked());
    EXPECT_EQ(page->startPicker()->time(), QTime(22, 0));
    EXPECT_EQ(page->endPicker()->time(), QTime(8, 0));
    close();
    EXPECT_EQ(schedules, 1) << "leaving without a change still makes the schedule anew";

    // Declared before the scheduler that works with it, so it is destroyed after it.
    dev::UserNotificationCenter center(std::make_unique<SilentPresenter>(), fnd::RunLoop::main());
    app::LocalNotifications scheduler(center, fnd::UserDefaults::standard(), {});
    // Two days ahead, every hour tried below is still to come, whatever time of day the test runs.
    const QDate day = QDateTime::fromSecsSinceEpoch(std::llround(fnd::RunLoop::main().date())).date().addDays(2);
    const auto at = [&](int hour, int minute) {
        return static_cast<double>(QDateTime(day, QTime(hour, minute)).toSecsSinceEpoch());
    };
    struct Case {
        int hour, minute;
        bool ok;
    };
    // The window runs over midnight, so 23:30 and 7:59 both lie inside it. Its two ends, 22:00 and
    // 8:00, are already allowed.
    for (const Case& c : {Case{23, 30, false}, {7, 59, false}, {22, 0, true}, {8, 0, true}, {12, 0, true}})
        EXPECT_EQ(scheduler.fireDateIsOk(at(c.hour, c.minute)), c.ok) << c.hour << ":" << c.minute;

    // The user makes the window 08:00 to 22:00.
    page = open<settings::NotificationsSettingsViewController>();
    // Now the start lies before the end and the window stays within one day: noon falls inside and
    // 23:00 outside. The scheduler is asked with the page still open, so the pickers must write at
    // once.
    page->startPicker()->setTime(QTime(8, 0));
    page->endPicker()->setTime(QTime(22, 0));
    EXPECT_FALSE(scheduler.fireDateIsOk(at(12, 0)));
    EXPECT_TRUE(scheduler.fireDateIsOk(at(23, 0)));

    // Unchecking disables both pickers at once and keeps their times.
    QTest::mouseClick(page->doNotDisturbCheckbox(), Qt::LeftButton);
    EXPECT_FALSE(defaults.boolForKey("DoNotDisturb"));
    EXPECT_FALSE(page->startPicker()->isEnabled());
    EXPECT_FALSE(page->endPicker()->isEnabled());
    // The stored window still covers noon, but with the box off it no longer counts.
    EXPECT_TRUE(scheduler.fireDateIsOk(at(12, 0)));
    // The start is stored as seconds of a full date, of which only the time of day is compared.
    EXPECT_EQ(QDateTime::fromSecsSinceEpoch(std::llround(defaults.doubleForKey("DoNotDisturbStart"))).time(),
              QTime(8, 0));

    // Marketing messages off: stored, and the subscription opted out.
    page->marketingCell()->onOffSwitch()->click();
    EXPECT_FALSE(defaults.boolForKey("AllowMarketingNotifications"));
    // One entry means one call: opening the page and moving the pickers reported nothing to the
    // handler.
    EXPECT_EQ(optIns, std::vector<bool>{false});
    close();
    // The count grew by one for the whole second visit, so the edits made in it did not each ask
    // for a new schedule.
    EXPECT_EQ(schedules, 2);

    // The next visit shows what was stored.
    page = open<settings::NotificationsSettingsViewController>();
    EXPECT_FALSE(page->doNotDisturbCheckbox()->checked());
    EXPECT_FALSE(page->startPicker()->isEnabled());
    // 8:00 is the user's start; the registered default would show 22:00.
    EXPECT_EQ(page->startPicker()->time(), QTime(8, 0));
    // This close also calls the schedule handler, so it has to come while the counter is still
    // alive and before the handlers are removed.
    close();
    settings::NotificationsSettingsViewController::setScheduleHandler(nullptr);
    settings::NotificationsSettingsViewController::setMarketingOptInHandler(nullptr);
}

TEST_F(ProgramPagesTest, ScopeDisplayShowsWhenDisconnectedAtOnceAndTheRestOnLeaving)
{
    settings().scopeDrawWhenDisconnected = false;
    settings().scopeLabelFOVs = false;
    settings().scopeDrawCardinalDirections = false;
    // The chart's screen keeps a flag of its own beside the setting. Both start off, so the click
    // can be seen to reach each of them.
    chart()->screen().scopeDrawWhenDisconnected = false;
    auto* page = open<settings::FOVIndicatorsSettingsViewController>();
    for (kit::CheckboxTableViewCell* cell :
         {page->cardinalDirectionsCell(), page->labelsCell(), page->whenDisconnectedCell()}) {
        EXPECT_FALSE(cell->checked());
        QTest::mouseClick(cell->checkbox(), Qt::LeftButton);
    }
    EXPECT_TRUE(chart()->screen().scopeDrawWhenDisconnected);
    EXPECT_TRUE(settings().scopeDrawWhenDisconnected);
    // These boxes are already ticked on the page, but their settings must stay off until it is
    // left.
    EXPECT_FALSE(settings().scopeLabelFOVs);
    EXPECT_FALSE(settings().scopeDrawCardinalDirections);
    close();
    EXPECT_TRUE(settings().scopeLabelFOVs);
    EXPECT_TRUE(settings().scopeDrawCardinalDirections);
}

}  // namespace
