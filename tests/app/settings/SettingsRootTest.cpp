// The settings root: the summaries beside its rows, the date-and-time text, one refresh for a
// burst of changes, the rows refused in orbit mode and off the Earth, Revert, and Done.
#include "SettingsFixture.h"

#include "ChartView.h"
#include "CSkyChart.h"
#include "CustomSplitViewController.h"
#include "KVAlertController.h"
#include "KVNavigationController.h"
#include "KVTableViewCell.h"
#include "RunLoop.h"
#include "SettingsPages.h"
#include "StarsSettingsViewController.h"

#include <QAbstractButton>
#include <QLabel>
#include <QPointer>

#include <cmath>
#include <fstream>
#include <sstream>

namespace {

using settings::SettingsViewController;
using settingstest::ReadFile;
using settingstest::SettingsFixture;

// The alert shown on the next pass of the run loop, answered with the action titled answer.
QString AnswerAlert(const QString& answer)
{
    // Two queues have to turn before the alert can be found: the program's run loop on its virtual
    // clock, then Qt's own events.
    fnd::RunLoop::main().runFor(0.01);
    QApplication::processEvents();
    // The search goes through child widgets as well as windows, so an alert with a parent is found
    // too. Hidden ones are passed over, which keeps an alert answered earlier from being taken for
    // the new one.
    for (QWidget* top : QApplication::allWidgets()) {
        if (auto* alert = dynamic_cast<kit::KVAlertController*>(top); alert && alert->isVisible()) {
            // The text is taken before the click, because the click may close the alert. An alert
            // without informative text gives its main text instead.
            const QString text = alert->informativeText().isEmpty() ? alert->text() : alert->informativeText();
            for (QAbstractButton* button : alert->buttons()) {
                if (button->text() == answer) button->click();
            }
            return text;
        }
    }
    // An empty string tells the caller that no alert was visible, so a comparison with the
    // expected text fails there.
    return {};
}

TEST_F(SettingsFixture, RowSummariesFollowTheChart)
{
    struct Case {
        const char* row;
        std::function<void(ChartDocument&)> set;
        const char* expected;
    };
    // Cases with an empty set function read the summary of a fresh document. The Solar System
    // cases step down from there: "Surfaces" by default, then "Phases" with surfaces off, "Names"
    // with weak phases, "On" with names gone as well, and "Off" without planets.
    const Case cases[] = {
        {"Horizon & Sky", [](ChartDocument& d) { d.showHorizon = false; }, "Off"},
        {"Horizon & Sky", [](ChartDocument& d) { d.horizonStyle = 2; }, "Translucent"},
        {"Horizon & Sky", [](ChartDocument& d) { d.horizonStyle = 0; }, ""},
        {"Solar System", [](ChartDocument&) {}, "Surfaces"},
        {"Solar System",
         [](ChartDocument& d) {
             d.showPlanetSurfaces = false;
             d.showPlanetGrids = true;
         },
         "Grids"},
        {"Solar System", [](ChartDocument& d) { d.showPlanetSurfaces = false; }, "Phases"},
        {"Solar System",
         [](ChartDocument& d) {
             d.showPlanetSurfaces = false;
             // A phase value of 0.5 does not count as phases: the case above leaves the field at
             // its default and reads "Phases", while this one falls through to "Names".
             d.showPlanetPhases = 0.5f;
         },
         "Names"},
        {"Solar System",
         [](ChartDocument& d) {
             d.showPlanetSurfaces = d.showPlanetNames = false;
             d.showPlanetPhases = 0;
         },
         "On"},
        {"Solar System", [](ChartDocument& d) { d.showPlanets = false; }, "Off"},
        {"Stars", [](ChartDocument& d) { d.showStars = false; }, "Off"},
        {"Deep Sky", [](ChartDocument& d) { d.showMessierOnly = true; }, "Best-Known"},
        {"Deep Sky", [](ChartDocument& d) { d.deepSkyMagLimitBase = INFINITY; }, "Unlimited"},
        {"Deep Sky", [](ChartDocument& d) { d.showDeepSkyObjects = false; }, "Images"},
        {"Deep Sky", [](ChartDocument& d) { d.showDeepSkyObjects = d.showDeepSkyImages = false; }, "Off"},
        {"Milky Way", [](ChartDocument& d) { d.milkyWayStyle = 1; }, "Framed"},
        {"Milky Way", [](ChartDocument& d) { d.milkyWayStyle = 13; }, "Framed"},
        {"Milky Way", [](ChartDocument& d) { d.milkyWayStyle = 5; }, "2MASS IR"},
        {"Milky Way", [](ChartDocument& d) { d.milkyWayStyle = 12; }, "Gamma Ray"},
        {"Milky Way", [](ChartDocument& d) { d.showMilkyWay = false; }, "Off"},
        {"Constellations", [](ChartDocument&) {}, "Traditional"},
        {"Constellations",
         [](ChartDocument& d) {
             // Traditional figures are on in a fresh document and so are not set here. The summary
             // joins the kinds with plus signs in a fixed order, Traditional first.
             d.showConstellationsModern = d.showConstellationsMythical = d.showConstellationsBoundary = true;
         },
         "Traditional+Modern+Mythical+Boundaries"},
        {"Constellations", [](ChartDocument& d) { d.showConstellationsTraditional = false; }, "None"},
        {"Constellations", [](ChartDocument& d) { d.showConstellations = false; }, "Off"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.row) + " -> " + c.expected);
        // The document is put back to its defaults inside the same edit that applies the case, so
        // no case inherits a flag from the one before it and the model sees a single change.
        editDoc([&](ChartDocument& d) {
            d = ChartDocument();
            c.set(d);
        });
        EXPECT_EQ(SettingsViewController::detailText(c.row, *chart(), settings()).toStdString(), c.expected);
    }
    // The star limit is shown for the field of the moment: 5.6 at 90 degrees is 7.6 at 28.5.
    editDoc([](ChartDocument& d) { d = ChartDocument(); });
    // The field is set before the text is read because the summary depends on it. 10^(2/3.96) is
    // about 3.2, so the second field is about 28.1 degrees, and 3.96 * log10(3.2) adds 2
    // magnitudes: 5.6 becomes 7.6.
    controller->setDisplayFOV(90);
    EXPECT_EQ(SettingsViewController::detailText("Stars", *chart(), settings()).toStdString(), "Mag 5.6");
    controller->setDisplayFOV(90 / std::pow(10.0, 2 / 3.96));
    EXPECT_EQ(SettingsViewController::detailText("Stars", *chart(), settings()).toStdString(), "Mag 7.6");
    // Appearance and location come from the settings document.
    settings().colorStyle = 2;
    // detailText is static and reads the chart and settings it is handed, so the value just
    // assigned shows at the next call without a root controller or a refresh.
    EXPECT_EQ(SettingsViewController::detailText("Appearance & Behavior", *chart(), settings()).toStdString(),
              "Inverse Monochrome");
    settings().locationName = "Alice Springs";
    EXPECT_EQ(SettingsViewController::detailText("Location", *chart(), settings()).toStdString(), "Alice Springs");
}

TEST_F(SettingsFixture, DateAndTimeDropsTheWeekdayAndSeconds)
{
    SettingsViewController root(*model, app::UserProfile::userProfile(), fnd::UserDefaults::standard());
    // In real time the text is fixed, whatever date the chart holds. The rest of the test needs
    // the flag off to see a date at all.
    settings().realTime = true;
    EXPECT_EQ(root.dateAndTimeString().toStdString(), "Current Time");

    settings().realTime = false;
    // With a zone of zero, local time equals UT. A zone left over from the default chart would
    // shift the expected 18:00.
    chart()->setTimeZone(0);
    // Julian date 2451545.0 falls at noon, and a quarter of a day adds six hours. The five seconds
    // are there so that dropping them can be seen.
    chart()->setJulianDate(2451545.0 + 0.25 + 5.0 / 86400);  // 2000 Jan 1, 18:00:05 UT
    chart()->editableMechanics().setDateFormat("%a %b %d, %Y");
    for (const auto& [format, expected] :
         {std::pair{"%H:%M:%S", "Jan 01, 2000 18:00"}, std::pair{"%I:%M:%S %p", "Jan 01, 2000 06:00 PM"}}) {
        // The seconds are cut from the middle of the 12-hour format without losing what follows
        // them: "06:00:05 PM" becomes "06:00 PM". The weekday goes from the front of the date in
        // both cases.
        chart()->editableMechanics().setTimeFormat(format);
        EXPECT_EQ(root.dateAndTimeString().toStdString(), expected);
        // The chart's own formats are put back.
        EXPECT_STREQ(chart()->mechanics().timeFormat(), format);
        EXPECT_STREQ(chart()->mechanics().dateFormat(), "%a %b %d, %Y");
    }
}

TEST_F(SettingsFixture, ABurstOfChangesRefreshesTheSummariesAndTheChartOnce)
{
    SettingsViewController root(*model, app::UserProfile::userProfile(), fnd::UserDefaults::standard());
    settings().realTime = false;
    // Both counters are compared as differences, since building the root and drawing the first
    // frame in SetUp may already have moved them.
    const int reloads = root.tableReloads();
    const int frames = view->frameCount();
    // The changes come 0.02 s apart on the virtual clock, closer together than the delay of the
    // refresh, so they have to merge into one reload.
    for (int i = 0; i < 20; ++i) {
        settings::UpdateSettingsViewController();
        model->requestFrame();
        fnd::RunLoop::main().runFor(0.02);
    }
    // This wait is long enough for the pending refresh to come due, and the single reload is
    // counted after it. The later waits in this test have the same length for the same reason.
    fnd::RunLoop::main().runFor(0.6);
    EXPECT_EQ(root.tableReloads(), reloads + 1);
    // The frames asked for within one display refresh are one frame; the 20 changes here spread
    // over 0.4 s, so a frame per refresh at most.
    EXPECT_LE(view->frameCount() - frames, 20);
    const int before = view->frameCount();
    // No time passes between these requests, so here the count must be exactly one frame, where
    // the spread-out burst above allows an upper bound only.
    for (int i = 0; i < 20; ++i) model->requestFrame();
    fnd::RunLoop::main().runFor(0.1);
    EXPECT_EQ(view->frameCount(), before + 1);

    // In real time a new chart time does not refresh a row that already reads "Current Time".
    settings().realTime = true;
    // The switch to real time is refreshed and waited out first. Otherwise a reload still pending
    // from it could be mistaken for one caused by the new chart time.
    root.updateAfterPropertyChange();
    fnd::RunLoop::main().runFor(0.6);
    const int settled = root.tableReloads();
    root.updateAfterJulianDateChange();
    fnd::RunLoop::main().runFor(0.6);
    EXPECT_EQ(root.tableReloads(), settled);
}

TEST_F(SettingsFixture, RowsAreRefusedInOrbitModeAndOffTheEarth)
{
    SettingsViewController* root = SettingsViewController::showSettings(*model, app::UserProfile::userProfile(),
                                                                        fnd::UserDefaults::standard(), host);
    root->selectRow(2, 4);  // "Stars": the page the refusals must leave in place
    ASSERT_NE(dynamic_cast<settings::StarsSettingsViewController*>(
                  root->splitViewController()->detailNavigationController()->topViewController()),
              nullptr);
    const SkyObjectID mars = sky.bodyID(4);
    struct Case {
        const char* name;
        int displaySystem;
        const char* locationAlert;
        const char* horizonAlert;  // empty: the page opens
    };
    // Being on Mars is enough to refuse the location row in both cases. The horizon row is refused
    // for display system 1 and opens for display system 2.
    const Case cases[] = {
        {"on Mars", 2, "Location settings cannot be changed while not on Earth.", ""},
        {"in orbit around Mars", 1, "Location settings cannot be changed while not on Earth.",
         "Horizon settings cannot be changed while in Orbit mode."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The home object and the display system are both set before the rows are selected, as the
        // refusal depends on the two together.
        chart()->editableMechanics().setHomeObjectID(&mars);
        chart()->setDisplayCoordSystem(c.displaySystem);
        root->selectRow(1, 1);
        EXPECT_EQ(AnswerAlert("OK").toStdString(), c.locationAlert);
        // A refused row must not become the last selected one, or the settings would reopen on a
        // page that was not shown.
        EXPECT_EQ(root->rowTitle(root->lastSelectedSection(), root->lastSelectedRow()).toStdString(), "Stars");
        root->selectRow(2, 2);
        if (*c.horizonAlert) {
            EXPECT_EQ(AnswerAlert("OK").toStdString(), c.horizonAlert);
            EXPECT_EQ(root->rowTitle(root->lastSelectedSection(), root->lastSelectedRow()).toStdString(), "Stars");
        } else {
            EXPECT_EQ(root->rowTitle(root->lastSelectedSection(), root->lastSelectedRow()).toStdString(),
                      "Horizon & Sky");
            // In the case where the horizon page opens, the selection has moved. "Stars" is
            // selected again so that the next case starts from the same page.
            root->selectRow(2, 4);
        }
    }
    // The home object is cleared before Done, so the settings close on a chart that is no longer
    // on Mars.
    chart()->editableMechanics().setHomeObjectID(nullptr);
    root->doneTouched();
}

TEST_F(SettingsFixture, TheLastPageShownOpensAgainAndAMissingOneFallsBack)
{
    // The page to reopen is held in the settings document as a section and a row, set here as an
    // earlier session would have left them.
    settings().selectedSettingsSection = 2;
    settings().selectedSettingsRow = 4;
    SettingsViewController* root = SettingsViewController::showSettings(*model, app::UserProfile::userProfile(),
                                                                        fnd::UserDefaults::standard(), host);
    QApplication::processEvents();
    EXPECT_EQ(root->rowTitle(root->lastSelectedSection(), root->lastSelectedRow()).toStdString(), "Stars");
    root->doneTouched();
    // The values are written after doneTouched(), so nothing the closing root stores can replace
    // them. Row 40 lies past the end of the section and must lead to a fallback, not to a missing
    // cell.
    settings().selectedSettingsSection = 2;
    settings().selectedSettingsRow = 40;
    root = SettingsViewController::showSettings(*model, app::UserProfile::userProfile(), fnd::UserDefaults::standard(),
                                                host);
    QApplication::processEvents();
    // The first row with a page: "Appearance & Behavior" (the rows above it have none yet).
    EXPECT_EQ(root->rowTitle(root->lastSelectedSection(), root->lastSelectedRow()).toStdString(),
              "Appearance & Behavior");
    root->doneTouched();
}

// A row whose page is not built yet is disabled with its reason, and a click on it leaves the
// page shown and its row highlighted.
TEST_F(SettingsFixture, RowsWithoutAPageAreDisabledAndOpenNothing)
{
    SettingsViewController* root = SettingsViewController::showSettings(*model, app::UserProfile::userProfile(),
                                                                        fnd::UserDefaults::standard(), host);
    root->selectRow(2, 4);  // "Stars"
    // The page's address is kept, so the comparison in the loop shows that the very same page
    // stays, not a new one of the same class.
    QWidget* shown = root->splitViewController()->detailNavigationController()->topViewController();
    ASSERT_NE(dynamic_cast<settings::StarsSettingsViewController*>(shown), nullptr);
    for (const auto& [section, row] : {std::pair{0, 0}, {1, 1}, {3, 1}, {4, 0}, {4, 1}}) {
        const std::string title = root->rowTitle(section, row).toStdString();
        SCOPED_TRACE(title);
        EXPECT_FALSE(root->cellAt(section, row)->isEnabled());
        EXPECT_EQ(root->cellAt(section, row)->toolTip().toStdString(), title + " is not available yet.");
        // The row is selected by a direct call, which the disabled cell cannot block, so selectRow
        // itself has to turn the request down.
        root->selectRow(section, row);
        EXPECT_EQ(root->splitViewController()->detailNavigationController()->topViewController(), shown);
        EXPECT_FALSE(root->cellAt(section, row)->isSelected());
        EXPECT_TRUE(root->cellAt(2, 4)->isSelected());
    }
    root->doneTouched();
}

TEST_F(SettingsFixture, RevertWritesTheFactoryChartAndClosesTheSettings)
{
    editDoc([&](ChartDocument& d) { d.showStars = false; });
    editDoc([&](ChartDocument& d) { d.milkyWayStyle = 7; });
    // The altered chart is saved first, so the file holds ShowStars=0. Without this, finding
    // ShowStars=1 at the end would not prove that Revert wrote anything.
    ASSERT_TRUE(controller->saveDefaultSettings());
    ASSERT_NE(ReadFile(settings().defaultsPath()).find("ShowStars=0"), std::string::npos);

    SettingsViewController* root = SettingsViewController::showSettings(*model, app::UserProfile::userProfile(),
                                                                        fnd::UserDefaults::standard(), host);
    // A QPointer becomes null when the dialog is deleted, so the check at the end works whether
    // closing hides the window or destroys it.
    QPointer<QWidget> dialog = root->window();
    // Cancel keeps everything.
    root->resetToFactoryDefaults();
    EXPECT_EQ(AnswerAlert("Cancel").toStdString(), "Revert chart settings to their factory defaults?");
    EXPECT_FALSE(doc().showStars);
    root->resetToFactoryDefaults();
    AnswerAlert("Revert");
    QApplication::processEvents();
    EXPECT_TRUE(doc().showStars);
    EXPECT_EQ(doc().milkyWayStyle, 3);
    // The file is read again after the answer, because Revert has to reach the saved document as
    // well as the chart in memory.
    const std::string written = ReadFile(settings().defaultsPath());
    EXPECT_NE(written.find("ShowStars=1"), std::string::npos);
    EXPECT_NE(written.find("MilkyWayStyle=3"), std::string::npos);
    EXPECT_TRUE(!dialog || !dialog->isVisible());
    EXPECT_EQ(SettingsViewController::current(), nullptr);
}

}  // namespace
