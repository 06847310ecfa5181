// The observing planner's screens over the default catalogues: the form read into criteria, the
// search on its worker with its alert, results, cancel and the chart left alone, and the time
// range and location screens handing their choices to the planner; the planets of tonight with the
// rising and setting of that night against an independent library, and never the Earth.
#include "ChartModel.h"
#include "ChartViewController.h"
#include "InfoTestFixture.h"

#include "KVButton.h"
#include "KVDatePicker.h"
#include "KVObjectTypesTableViewCell.h"
#include "KVRangeSliderWithFieldsManager.h"
#include "KVTableView.h"
#include "MissingPeer.h"
#include "NavigationController.h"
#include "NightVisionPicture.h"
#include "ObserverState.h"
#include "ObservingSite.h"
#include "PlannerLocationViewController.h"
#include "PlannerTimeRangeViewController.h"
#include "PlannerViewController.h"
#include "RadioButtonTableViewCell.h"
#include "ScreenPicture.h"
#include "SearchResultsViewController.h"
#include "SkyObjectResultsModel.h"
#include "UserDefaults.h"
#include "UserProfile.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include <nlohmann/json.hpp>

#include <cmath>
#include <fstream>
#include <regex>

using info::PlannerLocationViewController;
using info::PlannerTimeRangeViewController;
using info::PlannerViewController;
using infotest::InfoScreenTest;

namespace {

struct PlannerStack {
    // The planner on the chart model of the test's chart screen controller.
    explicit PlannerStack(app::ChartModel& model)
        : planner(new PlannerViewController(
              info::InfoContext{model, app::UserProfile::userProfile(), fnd::UserDefaults::standard()}))
    {
        stack.resize(480, 900);
        stack.show();
    }
    PlannerViewController* planner;
    ui::NavigationController stack{planner};
    void select(const char* category)
    {
        for (const auto& c : planner->categories())
            if (c->name() == category) c->setSelected(true);
    }
    // Runs the main loop until the search has ended (its worker runs on the real clock).
    void finish()
    {
        for (int pass = 0; pass < 6000 && planner->searching(); ++pass) {
            fnd::RunLoop::main().runFor(0.01);
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
    }
};

class PlannerScreensTest : public InfoScreenTest {
protected:
    void SetUp() override
    {
        InfoScreenTest::SetUp();
        if (!IsSkipped()) useObservingRecords();
    }
    void TearDown() override
    {
        app::UserProfile::userProfile().collectionForKey(app::UserProfile::kObservingSitesKey).clear();
        InfoScreenTest::TearDown();
    }
    static std::shared_ptr<app::UserObservingSite> addSite(const char* name, double lat, double lon)
    {
        auto site = app::UserObservingSite::create();
        site->initWithLatitudeDegrees_longitudeDegrees_andName(lat, lon, name);
        app::UserProfile::userProfile().collectionForKey(app::UserProfile::kObservingSitesKey).push_back(site);
        return site;
    }
};

TEST_F(PlannerScreensTest, AFreshPlannerSearchesNothingWithoutACategory)
{
    PlannerStack s{*model};
    // Tonight from the current location; every category off.
    EXPECT_TRUE(s.planner->useCurrentLocation());
    EXPECT_TRUE(s.planner->useTonightAsDateRange());
    EXPECT_EQ(s.planner->timeCell()->detailTextLabel()->text(), "Tonight");
    EXPECT_EQ(s.planner->locationCell()->detailTextLabel()->text(), "Current Location");
    EXPECT_EQ(s.planner->categories().size(), 15u);
    EXPECT_TRUE(s.planner->selectedTypeRanges().empty());
    s.planner->searchBtn()->click();
    EXPECT_EQ(alerts(), QStringList{"Planner: No object types were selected for the search."});
    EXPECT_FALSE(s.planner->searching());
    EXPECT_EQ(s.stack.topViewController(), s.planner);
}

TEST_F(PlannerScreensTest, TheFormBecomesTheSearchsCriteria)
{
    PlannerStack s{*model};
    s.planner->rangeManager(PlannerViewController::kMagnitude)->setSelectedMin_max(-20, 39.9f);
    s.planner->rangeManager(PlannerViewController::kDistance)->setSelectedMin_max(0, 100);
    s.planner->constellationPicker()->setCurrentIndex(1);
    s.planner->catalogTF()->setText("M 1-20");
    info::PlannerCriteria c = s.planner->criteria();
    EXPECT_FLOAT_EQ(c.ranges.magnitude.max, 39.9f);
    EXPECT_EQ(c.ranges.distance.max, 100);
    EXPECT_EQ(c.constellation, 1);
    EXPECT_EQ(c.catalogText, "M 1-20");
    ASSERT_TRUE(c.site);
    const ObserverState chartObserver(chart()->mechanics());
    EXPECT_NEAR(c.site->latitudeDegrees, chartObserver.latitude() * 180 / M_PI, 1e-9);
    EXPECT_NEAR(c.site->longitudeDegrees, chartObserver.longitude() * 180 / M_PI, 1e-9);
    EXPECT_TRUE(std::isfinite(c.beginJD) && c.endJD > c.beginJD);
    // The catalogue field holds no more than the parser reads.
    EXPECT_EQ(s.planner->catalogTF()->maxLength(), int(info::kPlannerCatalogTextMax));

    // Any location: no site, and altitude and azimuth cannot be set.
    s.planner->setSiteToAnyLocation();
    EXPECT_FALSE(s.planner->criteria().site);
    EXPECT_FALSE(s.planner->rangeManager(PlannerViewController::kAltitude)->doubleSlider()->isEnabled());
    EXPECT_EQ(s.planner->locationCell()->detailTextLabel()->text(), "Any Location");
    // An end before the start is moved to the start.
    s.planner->setTimeRangeToStart_end(2461000.5, 2460999.5);
    EXPECT_EQ(s.planner->criteria().endJD, 2461000.5);
    EXPECT_EQ(s.planner->endJD(), 2461000.5);

    // Reset: the current location and tonight again, constellation row 0, categories off.
    s.select("Stars");
    s.planner->resetOptionsBtn()->click();
    EXPECT_TRUE(s.planner->useCurrentLocation());
    EXPECT_TRUE(s.planner->useTonightAsDateRange());
    EXPECT_EQ(s.planner->criteria().constellation, 0);
    EXPECT_TRUE(s.planner->selectedTypeRanges().empty());
    EXPECT_TRUE(s.planner->rangeManager(PlannerViewController::kAltitude)->doubleSlider()->isEnabled());
}

TEST_F(PlannerScreensTest, StarsOnAnyDateOpenTheirResultsAndLeaveTheChartAlone)
{
    PlannerStack s{*model};
    const ObserverState before(chart()->mechanics());
    s.select("Stars");
    s.planner->setTimeRangeToAnyDate();
    s.planner->setSiteToAnyLocation();
    s.planner->searchBtn()->click();
    EXPECT_TRUE(s.planner->searching());
    EXPECT_FALSE(s.planner->searchBtn()->isEnabled());
    s.finish();
    auto* results = dynamic_cast<info::SearchResultsViewController*>(s.stack.topViewController());
    ASSERT_NE(results, nullptr);
    EXPECT_EQ(results->numObjects(), info::kPlannerMaxResults);
    EXPECT_TRUE(s.planner->searchBtn()->isEnabled());
    const ObserverState after(chart()->mechanics());
    EXPECT_EQ(after.julianDate(), before.julianDate());
    EXPECT_EQ(after.longitude(), before.longitude());
    EXPECT_EQ(after.latitude(), before.latitude());
    EXPECT_EQ(after.civilOffset(), before.civilOffset());
}

TEST_F(PlannerScreensTest, ALongSearchCanBeCancelled)
{
    PlannerStack s{*model};
    for (const auto& c : s.planner->categories()) c->setSelected(true);
    const double now = ObserverState(chart()->mechanics()).julianDate();
    s.planner->setTimeRangeToStart_end(now, now + 30);
    s.planner->searchBtn()->click();
    ASSERT_TRUE(s.planner->searching());
    EXPECT_TRUE(s.planner->progressLabel()->text().contains("30 days"))
        << s.planner->progressLabel()->text().toStdString();
    s.planner->cancelButton()->click();
    EXPECT_FALSE(s.planner->searching());
    EXPECT_TRUE(s.planner->searchBtn()->isEnabled());
    fnd::RunLoop::main().runFor(0.5);
    EXPECT_EQ(s.stack.topViewController(), s.planner);
}

TEST_F(PlannerScreensTest, TheTimeRangeScreenHandsItsChoiceToThePlanner)
{
    PlannerStack s{*model};
    const auto tonight = s.planner->tonight();
    ASSERT_TRUE(tonight);
    s.planner->setTimeRangeToAnyDate();
    s.planner->showTimeRangeScreen();
    auto* screen = dynamic_cast<PlannerTimeRangeViewController*>(s.stack.topViewController());
    ASSERT_NE(screen, nullptr);
    // Any date checked; the hidden pickers hold tonight.
    EXPECT_TRUE(screen->cellForRow(PlannerTimeRangeViewController::kAnyDate)->checked());
    EXPECT_FALSE(screen->cellForRow(PlannerTimeRangeViewController::kTonight)->checked());
    EXPECT_FALSE(screen->pickersShown());
    // A specific range: exactly tonight's, to the picker's second.
    screen->didSelectRow(PlannerTimeRangeViewController::kSpecific);
    EXPECT_TRUE(screen->pickersShown());
    EXPECT_NEAR(s.planner->beginJD(), tonight->beginJD, 1.0 / 86400);
    EXPECT_NEAR(s.planner->endJD(), tonight->endJD, 1.0 / 86400);
    EXPECT_FALSE(s.planner->useTonightAsDateRange());
    // The start moved past the end: the planner's end follows, the end picker keeps its date.
    const QDateTime end = screen->endDatePicker()->dateTime();
    screen->startDatePicker()->setDateTime(end.addSecs(3600));
    EXPECT_DOUBLE_EQ(s.planner->endJD(), s.planner->beginJD());
    EXPECT_EQ(screen->endDatePicker()->dateTime(), end);
    // Tonight again: the pickers close.
    screen->didSelectRow(PlannerTimeRangeViewController::kTonight);
    EXPECT_FALSE(screen->pickersShown());
    EXPECT_TRUE(s.planner->useTonightAsDateRange());
    EXPECT_DOUBLE_EQ(s.planner->beginJD(), tonight->beginJD);
}

TEST_F(PlannerScreensTest, WithoutAstronomicalNightTonightAsksForAnotherRange)
{
    // Oslo at midsummer: the Sun stays above -18 degrees all night.
    controller->setJulianDate(2461212.5);  // 2026 June 21, 0h UT
    PlannerStack s{*model};
    auto site = app::UserObservingSite::create();
    site->initWithLatitudeDegrees_longitudeDegrees_andName(59.91, 10.75, "Oslo");
    s.planner->setSiteForPlanner(site);
    s.planner->setTimeRangeToTonight();
    EXPECT_FALSE(s.planner->tonight());
    EXPECT_EQ(s.planner->timeRangeString(), "Tonight (no astronomical night)");
    s.select("Stars");
    s.planner->searchTouched();
    EXPECT_FALSE(s.planner->searching());
    ASSERT_EQ(alerts().size(), 1);
    EXPECT_TRUE(alerts().front().startsWith("Planner: There is no astronomical night"));
}

// The planets of tonight at the chart's place, searched at local noon of three places on two dates
// (the table of the tonight card's test, from astronomy-engine): each row's rising and setting are
// those of the night that begins that evening, to the minute, and the Earth is not one of them.
// Paris in June has no astronomical night, and so no tonight to search.
TEST_F(PlannerScreensTest, TonightsPlanetsRiseAndSetInTheNightAndLeaveTheEarthOut)
{
    std::ifstream file(TONIGHT_PEER_TABLE);
    if (!file) SKIP_MISSING_PEER() << "no table of expected values (node or the benchmark peers are missing)";
    const nlohmann::json table = nlohmann::json::parse(file);
    CSkyChart* sky = chart();
    sky->editableMechanics().setTimeFormat("%H:%M");
    SkyObjectID earth;
    MakeEarthSkyObjectID(&earth);
    int searched = 0, compared = 0;
    for (const nlohmann::json& place : table["cases"]) {
        if (place["dusk"].is_null()) continue;
        SCOPED_TRACE(place["name"].get<std::string>());
        ++searched;
        sky->setTimeZone(place["zoneHours"].get<double>() / 24);
        sky->editableMechanics().setDSTRule(0);
        sky->setLocation(place["longitude"].get<double>() * M_PI / 180, place["latitude"].get<double>() * M_PI / 180,
                         0);
        controller->setJulianDate(place["noon"].get<double>());
        PlannerStack s{*model};
        s.select("Planets");
        s.planner->searchBtn()->click();
        s.finish();
        auto* results = dynamic_cast<info::SearchResultsViewController*>(s.stack.topViewController());
        ASSERT_NE(results, nullptr);
        info::SkyObjectResultsModel* model = results->model();
        ASSERT_GT(model->rowCount(), 0);
        for (int row = 0; row < model->rowCount(); ++row) {
            const SkyObjectID* id = model->objectIDAt(row);
            EXPECT_FALSE(SkyObjectIDsEqual(id, &earth)) << "the Earth is listed";
            const QString line = model->data(model->index(row), info::SkyObjectResultsModel::kRiseSetRole).toString();
            for (const nlohmann::json& planet : place["planets"]) {
                SkyObjectID planetID;
                ASSERT_TRUE(Sky::shared().database()->getPlanetSkyObjectID(planet["number"].get<int>(), &planetID));
                if (!SkyObjectIDsEqual(id, &planetID)) continue;
                SCOPED_TRACE(planet["body"].get<std::string>() + ": " + line.toStdString());
                ++compared;
                for (const char* key : {"rise", "set"}) {
                    const std::regex pattern(std::string(key[0] == 'r' ? "Rises" : "Sets") + " (\\d\\d:\\d\\d)");
                    std::smatch shown;
                    const std::string text = line.toStdString();
                    if (planet[key].is_null()) {
                        EXPECT_FALSE(std::regex_search(text, shown, pattern)) << key;
                        continue;
                    }
                    ASSERT_TRUE(std::regex_search(text, shown, pattern)) << key;
                    // The local time of the event, to the minute.
                    const double jd = planet[key].get<double>();
                    std::vector<std::string> minutes;
                    for (double t : {jd - 1.0 / 1440, jd, jd + 1.0 / 1440}) {
                        char local[16];
                        sky->mechanics().formatDateTime(local, sizeof local, "%H:%M", t);
                        minutes.push_back(local);
                    }
                    EXPECT_NE(std::find(minutes.begin(), minutes.end(), shown[1].str()), minutes.end())
                        << key << " " << shown[1].str() << " vs " << minutes[1];
                }
            }
        }
    }
    EXPECT_EQ(searched, 5);
    EXPECT_GE(compared, 10) << "most of the table's planets are among tonight's";

    // Nor is the Earth found from any location, where no altitude leaves it out.
    PlannerStack s{*model};
    s.select("Planets");
    s.planner->setSiteToAnyLocation();
    s.planner->searchBtn()->click();
    s.finish();
    auto* results = dynamic_cast<info::SearchResultsViewController*>(s.stack.topViewController());
    ASSERT_NE(results, nullptr);
    EXPECT_GE(results->numObjects(), 7);
    for (int row = 0; row < results->model()->rowCount(); ++row)
        EXPECT_FALSE(SkyObjectIDsEqual(results->model()->objectIDAt(row), &earth)) << "the Earth is listed";
}

TEST_F(PlannerScreensTest, TheLocationScreenFindsTheSiteByIdentityThenName)
{
    {
        // No sites: the two fixed choices alone.
        PlannerStack s{*model};
        s.planner->showLocationScreen();
        auto* screen = dynamic_cast<PlannerLocationViewController*>(s.stack.topViewController());
        ASSERT_NE(screen, nullptr);
        EXPECT_EQ(screen->siteRowCount(), 0);
        EXPECT_TRUE(screen->isChecked({0, 0}));
    }
    auto paris = addSite("Paris", 48.85, 2.35);
    auto lima = addSite("Lima", -12.05, -77.04);
    PlannerStack s{*model};
    s.planner->setSiteForPlanner(lima);
    lima->setObject("name", std::string("Lima Observatory"));  // renamed since it was chosen
    s.planner->showLocationScreen();
    auto* screen = dynamic_cast<PlannerLocationViewController*>(s.stack.topViewController());
    ASSERT_NE(screen, nullptr);
    EXPECT_EQ(screen->siteRowCount(), 2);
    EXPECT_EQ(screen->selectedIndexPath(), (PlannerLocationViewController::IndexPath{1, 1}));
    EXPECT_TRUE(screen->isChecked({1, 1}));
    EXPECT_FALSE(screen->isChecked({1, 0}));
    EXPECT_FALSE(screen->isChecked({0, 1}));
    // A copy of the same name (a record loaded again) is found by its name.
    auto copy = app::UserObservingSite::create();
    copy->initWithLatitudeDegrees_longitudeDegrees_andName(48.85, 2.35, "Paris");
    screen->initToSite(copy);
    EXPECT_EQ(screen->selectedIndexPath(), (PlannerLocationViewController::IndexPath{1, 0}));
    // Gone from the profile: the first site row.
    auto gone = app::UserObservingSite::create();
    gone->initWithLatitudeDegrees_longitudeDegrees_andName(0, 0, "Nowhere");
    screen->initToSite(gone);
    EXPECT_EQ(screen->selectedIndexPath(), (PlannerLocationViewController::IndexPath{1, 0}));

    // Choices reach the planner at once: a click on a site's row, Return on the current row; a
    // click on a header picks nothing. The rows are drawn, none holds a widget.
    kit::KVTableView* table = screen->mainTable();
    for (int row = 0; row < table->model()->rowCount(); row++)
        EXPECT_EQ(table->indexWidget(table->model()->index(row, 0)), nullptr) << row;
    const auto clickRow = [table](int row) {
        QTest::mouseClick(table->viewport(), Qt::LeftButton, {},
                          table->visualRect(table->model()->index(row, 0)).center());
    };
    clickRow(screen->rowOf({1, 0}));
    EXPECT_EQ(s.planner->siteForPlanner(), paris);
    EXPECT_FALSE(s.planner->useCurrentLocation());
    EXPECT_TRUE(screen->isChecked({1, 0}));
    EXPECT_FALSE(screen->isChecked({1, 1}));
    clickRow(0);
    EXPECT_EQ(screen->selectedIndexPath(), (PlannerLocationViewController::IndexPath{1, 0}));
    table->setCurrentIndex(table->model()->index(screen->rowOf({0, 1}), 0));
    QTest::keyClick(table, Qt::Key_Return);
    EXPECT_EQ(s.planner->siteForPlanner(), nullptr);
    EXPECT_TRUE(screen->isChecked({0, 1}));
    // The current location is the chart's place of the moment.
    controller->pSkyChart()->setLocation(-1.0, 0.5, 100);
    screen->didSelect({0, 0});
    ASSERT_NE(s.planner->siteForPlanner(), nullptr);
    EXPECT_TRUE(s.planner->useCurrentLocation());
    const auto latLon = s.planner->siteForPlanner()->latitudeLongitude();
    ASSERT_TRUE(latLon);
    EXPECT_NEAR(latLon->first, 0.5 * 180 / M_PI, 1e-6);
    EXPECT_NEAR(latLon->second, -1.0 * 180 / M_PI, 1e-6);
}

// Pictures of the planner with more ranges shown, and of its time range (a specific range) and
// location screens, by day and in night vision (test-output/info).
TEST_F(PlannerScreensTest, Pictures)
{
    addSite("Paris", 48.85, 2.35);
    for (bool night : {false, true}) {
        setTheme(night ? kit::AppTheme::kNightVision : kit::AppTheme::kDefault);
        PlannerStack s{*model};
        s.select("Galaxies");
        s.select("Open Clusters");
        s.planner->moreFewerRangesButtonTapped();
        s.planner->objectTypesCell()->reloadData();
        QApplication::processEvents();
        const std::string mode = night ? "-night" : "-day";
        const auto write = [&](const std::string& name) {
            QApplication::processEvents();
            const QImage picture = ui::ScreenPicture::grab(s.stack);
            std::string error;
            EXPECT_TRUE(ui::ScreenPicture::write(
                s.stack, std::string(ZENITHARA_TEST_OUTPUT_DIR) + "/" + name + mode + ".png", &error))
                << error;
            if (night) {
                EXPECT_TRUE(nighttest::ShowsOnlyRedOnBlack(picture)) << name;
            }
        };
        write("planner");
        s.planner->showTimeRangeScreen();
        static_cast<PlannerTimeRangeViewController*>(s.stack.topViewController())
            ->didSelectRow(PlannerTimeRangeViewController::kSpecific);
        write("planner-time-range");
        s.stack.popViewController();
        s.planner->showLocationScreen();
        write("planner-location");
    }
}

}  // namespace
