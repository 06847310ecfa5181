// The imaging settings of a schedule's target: the sub-exposure segments on and off a wedge, the
// ISO and duration kept in the target's entry, and the start-time section only for a schedule.
#include "AppTheme.h"
#include "DefaultSkyDatabase.h"
#include "ImageObjectSettingsViewController.h"
#include "ImagingSchedule.h"
#include "ImagingSchedulesViewController.h"
#include "ImagingTargetSettings.h"
#include "KVAlertController.h"
#include "KVDatePicker.h"
#include "KVSectionHeader.h"
#include "KVSegmentedControl.h"
#include "MissingPeer.h"
#include "NightVisionPicture.h"
#include "QtTestApplication.h"
#include "SkyDatabaseCatalogue.h"
#include "UserDefaults.h"
#include "UserProfile.h"
#include "Utility.h"

#include <NavigationController.h>

#include "CSkyChart.h"
#include "CSkyDatabase.h"
#include "RunLoop.h"
#include "SkyConstants.h"

#include "HalcyonClient.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QTest>

#include <cmath>
#include <filesystem>
#include <memory>
#include <QPushButton>

namespace {

using Page = app::ImageObjectSettingsViewController;

// The pages save schedules in the process's profile.
app::UserProfile& ProcessProfile() { return app::UserProfile::userProfile(); }

void CacheWedge(bool onWedge)
{
    HalcyonClearCache();
    HalcyonCacheMessage(
        {{"Source", "Mount"}, {"Command", "GetMountConfig"}, {"Type", "Response"}, {"OnWedge", onWedge}});
}

app::SkyObjectDictionary::Ptr Entry()
{
    SkyObjectID id{};
    id.file = 4;
    id.type = 10;
    return app::SkyObjectDictionary::initWithSkyObjectID(id);
}

class ImagingTarget : public ::testing::Test {
protected:
    void SetUp() override
    {
        appfixture::QtTestApplication();
        HalcyonClearCache();
    }
    void TearDown() override { HalcyonClearCache(); }
};

TEST_F(ImagingTarget, SubExposureSegmentsOnAndOffAWedge)
{
    const struct {
        double seconds;
        int onWedge, offWedge;
    } cases[] = {{10, 0, 0}, {12.5, 1, 1}, {20, 2, 2}, {37, 3, 2}, {45, 3, 2}, {52, 4, 2}, {60, 4, 2}};
    for (bool wedge : {true, false}) {
        CacheWedge(wedge);
        for (const auto& c : cases)
            EXPECT_EQ(Page::subExposurePickerSegmentForSubExposure(c.seconds), wedge ? c.onWedge : c.offWedge)
                << c.seconds << " s, wedge " << wedge;
        EXPECT_EQ(Page::subExposureForSubExposurePickerSegment(4), wedge ? 60 : 30);
        EXPECT_EQ(Page::subExposureForSubExposurePickerSegment(3), wedge ? 45 : 30);
        EXPECT_EQ(Page::subExposureForSubExposurePickerSegment(1), 15);
        EXPECT_EQ(Page::subExposureForSubExposurePickerSegment(7), 10);
        Page page([] { return nullptr; }, ProcessProfile);
        EXPECT_EQ(page.subExposurePicker()->numberOfSegments(), wedge ? 5 : 3);
    }
}

// The entry keeps what the controls show: an ISO the camera does not offer as 0, a custom
// duration of at least a minute (the picker shows the raised value), the sub-exposure seconds and
// a manual start time; an automatic start removes it.
TEST_F(ImagingTarget, TheEntryKeepsTheControlsChoices)
{
    CacheWedge(true);
    Page page([] { return nullptr; }, ProcessProfile);
    auto entry = Entry();
    page.setSkyObjectDict(entry);
    app::ImagingTargetSettings stored(*entry);
    page.automaticCameraSettingsSegControl()->setSelectedSegmentIndex(1);
    page.automaticCameraSettingsChanged();
    EXPECT_TRUE(stored.wantsManualCameraSettings());
    EXPECT_TRUE(page.isoPickerPopupButton()->isEnabled());
    for (const auto& [chosen, kept] : {std::pair{400, 0}, std::pair{800, 0}, std::pair{1000, 1000}}) {
        page.isoChanged(chosen);
        EXPECT_EQ(stored.manualISO(), kept) << chosen;
    }
    page.subExposurePicker()->setSelectedSegmentIndex(3);
    page.subExposureChanged();
    EXPECT_EQ(stored.manualSubExposureSeconds(), 45);

    page.imageDurationDefaultSegControl()->setSelectedSegmentIndex(1);
    page.imageDurationCustomChanged();
    EXPECT_TRUE(page.imageDurationPicker()->isEnabled());
    page.setDurationPickerSeconds(30);
    page.imageDurationChanged();
    EXPECT_EQ(stored.getImageManualDuration(), 60);
    EXPECT_EQ(page.durationPickerSeconds(), 60) << "the picker shows the raised duration";
    page.setDurationPickerSeconds(5400);
    page.imageDurationChanged();
    EXPECT_EQ(stored.getImageManualDuration(), 5400);

    page.imageStartTimeAutomaticSegControl()->setSelectedSegmentIndex(1);
    page.imageStartTimePicker()->setTime(QTime(22, 15));
    page.imageStartTimeChanged();
    ASSERT_TRUE(stored.hasManualStartTime());
    EXPECT_EQ(stored.manualStartHour(), 22);
    EXPECT_EQ(stored.manualStartMinute(), 15);
    page.imageStartTimeAutomaticSegControl()->setSelectedSegmentIndex(0);
    page.imageStartTimeAutomaticChanged();
    EXPECT_FALSE(stored.hasManualStartTime());

    // A page opened again on the entry shows what it holds.
    Page again([] { return nullptr; }, ProcessProfile);
    again.setSkyObjectDict(entry);
    EXPECT_EQ(again.automaticCameraSettingsSegControl()->selectedSegmentIndex(), 1);
    EXPECT_EQ(again.subExposurePicker()->selectedSegmentIndex(), 3);
    EXPECT_EQ(again.selectedObjectISO(), 1000);
    EXPECT_EQ(again.durationPickerSeconds(), 5400);
}

// Without a schedule the start-time section has no rows and a header of no height; with one it
// shows its rows, the unavailable start time until the target is known to be visible.
TEST_F(ImagingTarget, StartTimeSectionOnlyForASchedule)
{
    Page page([] { return nullptr; }, ProcessProfile);
    page.setSkyObjectDict(Entry());
    EXPECT_EQ(page.startTimeRowCount(), 0);
    EXPECT_TRUE(page.startTimeSection()->isHidden());
    EXPECT_EQ(page.startTimeHeader()->maximumHeight(), 0);
    page.setImagingSchedule(std::make_shared<app::ImagingSchedule>());
    EXPECT_EQ(page.startTimeRowCount(), 3);
    EXPECT_FALSE(page.startTimeSection()->isHidden());
    EXPECT_EQ(page.startTimeHeader()->textLabel()->text(), "Image Start Time");
    EXPECT_FALSE(page.availabilityLabel()->parentWidget()->isHidden()) << "not visible tonight until tested";
    EXPECT_EQ(page.availabilityLabel()->text(), "(Not Visible Tonight)");
    page.setIsVisibleTonight(true);
    EXPECT_TRUE(page.availabilityLabel()->parentWidget()->isHidden());
}

// The way to a target's page: the schedules (a deleted one left out), a schedule's targets, and a
// target's page for that schedule and entry, each pushed on the stack that holds the list.
TEST_F(ImagingTarget, ASchedulesTargetOpensItsImagingSettings)
{
    app::UserProfile profile{fnd::UserDefaults::standard()};
    auto& schedules = profile.collectionForKey(app::UserProfile::kImagingSchedulesKey);
    auto tonight = std::make_shared<app::ImagingSchedule>();
    tonight->setTitle("Tonight");
    nlohmann::json named = Entry()->parseDict();
    named["commonNames"] = "Orion Nebula%%Great Nebula";
    tonight->addSkyObject_saveImmediately(app::SkyObjectDictionary::initWithParseDict(named), false);
    tonight->addSkyObject_saveImmediately(Entry(), false);
    auto gone = std::make_shared<app::ImagingSchedule>();
    gone->setTitle("Gone");
    gone->setObject("deleted", true);
    schedules = {std::make_shared<app::ImagingSchedule>(), gone, tonight};

    auto* list = new app::ImagingSchedulesViewController([] { return nullptr; }, nullptr,
                                                         [&]() -> app::UserProfile& { return profile; });
    ui::NavigationController stack(list);
    stack.show();
    const auto rows = [](app::ImagingSchedulesViewController* screen) {
        QStringList texts;
        for (int row = 0; row < screen->model()->rowCount(); ++row)
            texts << screen->model()->index(row).data().toString();
        return texts;
    };
    EXPECT_EQ(rows(list), (QStringList{"Untitled Schedule", "Tonight"}));

    auto* targets = dynamic_cast<app::ImagingSchedulesViewController*>(list->didSelectRow(1));
    ASSERT_TRUE(targets);
    EXPECT_EQ(stack.topViewController(), targets);
    EXPECT_EQ(targets->schedule(), tonight);
    EXPECT_EQ(targets->windowTitle(), "Tonight");
    ASSERT_EQ(rows(targets).size(), 2);

    auto* page = dynamic_cast<Page*>(targets->didSelectRow(0));
    ASSERT_TRUE(page);
    EXPECT_EQ(stack.topViewController(), page);
    EXPECT_EQ(page->imagingSchedule(), tonight);
    EXPECT_EQ(page->skyObjectDict(), tonight->skyObjectsList()[0]);
    EXPECT_EQ(page->startTimeRowCount(), 3) << "a schedule's target has its start time";
    EXPECT_EQ(targets->didSelectRow(7), nullptr);
}

// A chart at Paris (UTC+1) on the night of 16 December 2026, with M 42 as the target.
class ImagingTargetOnTheChart : public ImagingTarget {
protected:
    void SetUp() override
    {
        ImagingTarget::SetUp();
        database = OpenDefaultSkyDatabase();
        if (!database) SKIP_MISSING_PEER() << "no built catalogues";
        chart = std::make_unique<CSkyChart>(database.get(), "");
        chart->setTimeZone(1.0 / 24);
        chart->editableMechanics().setDSTRule(0);
        chart->setLocation(2.35 * kDegToRad, 48.85 * kDegToRad, 0);
        SkyObjectID m42{};
        ASSERT_EQ(database->searchByText("M 42", &m42, 1), 1);
        entry = app::SkyObjectDictionary::initWithSkyObjectID(m42);
    }
    void TearDown() override
    {
        kit::Utility::setChartHooks({});
        app::SkyDatabaseCatalogue::installFor(nullptr);
        ImagingTarget::TearDown();
    }
    // The start-time alert the page shows after a check; null when none. (Saves fail here, with no
    // local datastore, and each failure shows its own alert, which is closed.)
    kit::KVAlertController* shownAlert()
    {
        fnd::RunLoop::main().runUntilIdle();
        QApplication::processEvents();
        kit::KVAlertController* found = nullptr;
        for (QWidget* widget : QApplication::allWidgets()) {
            auto* alert = dynamic_cast<kit::KVAlertController*>(widget);
            if (!alert || !alert->isVisible()) continue;
            if (alert->windowTitle() == "Imaging Schedule Not Saved")
                alert->close();
            else
                found = alert;
        }
        return found;
    }
    void choose(kit::KVAlertController* alert, const QString& action)
    {
        for (QAbstractButton* button : alert->buttons())
            if (button->text() == action) QTest::mouseClick(button, Qt::LeftButton);
        QApplication::processEvents();
    }

    std::unique_ptr<CSkyDatabase> database;
    std::unique_ptr<CSkyChart> chart;
    app::SkyObjectDictionary::Ptr entry;
};

// At 23:00 the target is up in the dark: 20:00 is before the earliest start, and "Set to Now" puts
// the picker at 23:00. At 14:00 (daylight) 10:30 lies after the next sunrise, and "Set to
// Minimum" puts the picker at the earliest start.
TEST_F(ImagingTargetOnTheChart, AStartOutsideTheWindowIsResetToNowOrTheMinimum)
{
    chart->setJulianDate(2461391.4166666667);  // 2026-12-16 22:00 UT
    Page page([this] { return chart.get(); }, ProcessProfile);
    page.setImagingSchedule(std::make_shared<app::ImagingSchedule>());
    page.setSkyObjectDict(entry);
    page.imageStartTimeAutomaticSegControl()->setSelectedSegmentIndex(1);
    page.imageStartTimeAutomaticChanged();
    EXPECT_TRUE(page.isVisibleTonight());
    page.imageStartTimePicker()->setTime(QTime(20, 0));
    page.validateManualStartTime();
    kit::KVAlertController* alert = shownAlert();
    ASSERT_NE(alert, nullptr);
    EXPECT_EQ(alert->windowTitle(), "Invalid Start Time");
    EXPECT_EQ(alert->actionTitles(), QStringList{"Set to Now"});
    choose(alert, "Set to Now");
    EXPECT_EQ(page.imageStartTimePicker()->time(), QTime(23, 0));

    page.imageStartTimePicker()->setTime(QTime(23, 30));
    page.validateManualStartTime();
    EXPECT_EQ(shownAlert(), nullptr) << "inside the window";

    chart->setJulianDate(2461391.0416666667);  // 2026-12-16 13:00 UT
    app::ImagingTargetSettings settings(*entry);
    const double earliest = settings.getImageMinimumAutomaticStartTime(*chart);
    EXPECT_GT(earliest, chart->mechanics().julianDate());
    page.imageStartTimePicker()->setTime(QTime(10, 30));
    page.validateManualStartTime();
    alert = shownAlert();
    ASSERT_NE(alert, nullptr);
    EXPECT_EQ(alert->actionTitles(), QStringList{"Set to Minimum"});
    choose(alert, "Set to Minimum");
    const double local = earliest + 1.0 / 24 + 0.5;
    const int minutes = static_cast<int>(std::lround((local - std::floor(local)) * 86400) / 60 % 1440);
    EXPECT_EQ(page.imageStartTimePicker()->time(), QTime(minutes / 60, minutes % 60));
}

// A schedule's targets are listed by the names the object lists give them, whatever the entry
// keeps: the place alone (an entry saved without names), the names the lists store with it; an
// entry the catalogues do not hold by the first name it keeps.
TEST_F(ImagingTargetOnTheChart, ScheduleTargetsAreListedByName)
{
    app::SkyDatabaseCatalogue::installFor(database.get(), chart.get());
    kit::Utility::ChartHooks hooks;
    hooks.chart = [this] { return chart.get(); };
    kit::Utility::setChartHooks(hooks);
    SkyObjectID ngc{}, m42{};
    ASSERT_EQ(database->searchByText("NGC 7331", &ngc, 1), 1);
    ASSERT_EQ(database->searchByText("M 42", &m42, 1), 1);
    const auto placeOnly = [](const SkyObjectID& id) {
        nlohmann::json dict = app::SkyObjectDictionary::initWithSkyObjectID(id)->parseDict();
        for (const char* key : {"name", "commonNames", "catalogNumbers"}) dict.erase(key);
        return app::SkyObjectDictionary::initWithParseDict(dict);
    };
    nlohmann::json lost = placeOnly(ngc)->parseDict();
    lost["region"] = "99999";
    lost["commonNames"] = "%%Nova Lacertae%%N Lac";
    lost["catalogNumbers"] = "";

    auto schedule = std::make_shared<app::ImagingSchedule>();
    schedule->setTitle("Autumn");
    // As read from the server, then one added as the lists add it.
    schedule->setSkyObjectsList({placeOnly(ngc), placeOnly(m42), app::SkyObjectDictionary::initWithParseDict(lost)});
    schedule->addSkyObjectID_saveImmediately(&m42, false);
    app::UserProfile profile{fnd::UserDefaults::standard()};
    app::ImagingSchedulesViewController targets([this] { return chart.get(); }, schedule,
                                                [&]() -> app::UserProfile& { return profile; });
    QStringList names;
    for (int row = 0; row < targets.model()->rowCount(); ++row) names << targets.model()->index(row).data().toString();
    EXPECT_EQ(names, (QStringList{"NGC 7331", "Messier 42", "Nova Lacertae", "Messier 42 - Great Orion Nebula"}));
}

// Pictures of the target page, day and night; night vision shows only red on black.
TEST_F(ImagingTargetOnTheChart, PicturesDayAndNight)
{
    chart->setJulianDate(2461391.4166666667);
    CacheWedge(true);
    const std::string dir = ZENITHARA_BUILD_DIR "/pictures/camera-strip/";
    std::filesystem::create_directories(dir);
    for (int theme : {kit::AppTheme::kDefault, kit::AppTheme::kNightVision}) {
        kit::AppTheme::setAppTheme(theme);
        Page page([this] { return chart.get(); }, ProcessProfile);
        page.resize(420, 520);
        page.setImagingSchedule(std::make_shared<app::ImagingSchedule>());
        page.setSkyObjectDict(entry);
        page.automaticCameraSettingsSegControl()->setSelectedSegmentIndex(1);
        page.updateUI();
        page.applyTheme();
        const QImage picture = page.grab().toImage();
        const bool night = theme == kit::AppTheme::kNightVision;
        EXPECT_TRUE(picture.save(QString::fromStdString(dir + (night ? "target-night.png" : "target-day.png"))));
        if (night) {
            EXPECT_TRUE(nighttest::ShowsOnlyRedOnBlack(picture));
        }
    }
    kit::AppTheme::setAppTheme(kit::AppTheme::kDefault);
}

}  // namespace
