// The chart-display pages on a live chart: the limiting-magnitude sliders (and "Unlimited" at the
// top of the deep-sky one), the rows a master switch enables, switches written at once or when
// the page goes away, the constellation figure sets, the Milky Way styles and the horizon
// panoramas of the bundle and the Documents folder.
#include "SettingsFixture.h"

#include "ChartView.h"
#include "ConstellationSettingsViewController.h"
#include "CSkyChart.h"
#include "DeepSkySettingsViewController.h"
#include "ElementsDownloader.h"
#include "HorizonAndSkySettingsViewController.h"
#include "KVNavigationController.h"
#include "KVSwitch.h"
#include "MilkyWaySettingsViewController.h"
#include "RadioButtonTableViewCell.h"
#include "SettingsPages.h"
#include "SolarSystemSettingsViewController.h"
#include "StarsSettingsViewController.h"
#include "SwitchedTableViewCell.h"
#include "UserDefaults.h"

#include <QLabel>
#include <QPushButton>

#include <cmath>
#include <functional>
#include <string>

namespace {

using settings::ChartSettingsPage;
using settingstest::SettingsFixture;

// The tests open a page on a live chart, work its rows by their identifiers, and compare what the
// row shows with what the document and the chart hold. Changes from outside the page go through
// editDoc, which is how the tests play another part of the program. Switches and sliders differ in
// when they write: some at once, some when the page goes away, which opening a slider panel also
// causes. The order of flip, didSelect and close is therefore part of what is tested.
class PageFixture : public SettingsFixture {
protected:
    static void flip(ChartSettingsPage& page, const std::string& id) { page.switchCell(id)->onOffSwitch()->click(); }
};

// Runs each case on a newly opened page, because the slider's range is worked out from the field
// of view and the limit in force when its panel opens.
TEST_F(PageFixture, MagnitudeSlidersReachTheirCapOrTheCurrentLimit)
{
    struct Case {
        const char* name;
        bool deepSky;
        double fovDegrees;
        float limit;  // +inf: no limit
        float maximum;
        // The slider's value on opening. Without a limit there is no number to show, so it stands
        // at its top, 12.0 in the fifth case.
        float start;
    };
    // The maximum falls by 3.96 log10 of the field's growth. From 90 to 180 degrees that is 1.192,
    // so 9.0 becomes 7.808 for the stars and 12.0 becomes 10.808 for deep sky. At 10 degrees the
    // stars would reach about 12.78 and stop at the cap of 9.5. A current limit above the maximum
    // raises it, as 11.0 does.
    const Case cases[] = {
        {"stars, 90 degrees", false, 90, 6.5f, 9.0f, 6.5f},
        {"stars, 180 degrees", false, 180, 6.5f, 7.808f, 6.5f},
        {"stars, 10 degrees: the cap", false, 10, 6.5f, 9.5f, 6.5f},
        {"stars, above the cap", false, 90, 11.0f, 11.0f, 11.0f},
        {"deep sky, no limit", true, 90, INFINITY, 12.0f, 12.0f},
        {"deep sky, 180 degrees", true, 180, 8.0f, 10.808f, 8.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The field comes before the limit, because a change of field shifts a limit already set
        // and the case would start from another number.
        controller->setDisplayFOV(c.fovDegrees);
        ChartSettingsPage* page = nullptr;
        if (c.deepSky) {
            chart()->setDeepSkyMagLimit(c.limit);
            page = open<settings::DeepSkySettingsViewController>();
            page->didSelect("DeepSkyMagLimit");
        } else {
            chart()->setStarMagLimit(c.limit);
            page = open<settings::StarsSettingsViewController>();
            page->didSelect("StarMagLimit");
        }
        settings::LiveAdjustPanel* panel = page->liveAdjustViewController();
        // Stops the test if the row opened no panel, as every check below goes through the
        // pointer.
        ASSERT_NE(panel, nullptr);
        EXPECT_EQ(panel->sliderMin(), 0);
        EXPECT_NEAR(panel->sliderMax(), c.maximum, 0.001);
        EXPECT_NEAR(panel->value(), c.start, 0.001);
        EXPECT_FALSE(view->zoomEnabled()) << "the field of view holds still while the panel is open";
        // Leaves the page with its panel still open, and zooming must come back on this way too.
        close();
        EXPECT_TRUE(view->zoomEnabled());
    }
}

TEST_F(PageFixture, TheTopOfTheDeepSkySliderMeansNoLimit)
{
    controller->setDisplayFOV(90);
    // Infinity is how the chart stores that there is no limit.
    chart()->setDeepSkyMagLimit(INFINITY);
    auto* page = open<settings::DeepSkySettingsViewController>();
    EXPECT_EQ(page->cell("DeepSkyMagLimit")->detailTextLabel()->text().toStdString(), "Unlimited");
    page->didSelect("DeepSkyMagLimit");
    settings::LiveAdjustPanel* panel = page->liveAdjustViewController();
    EXPECT_EQ(panel->label()->text().toStdString(), "Magnitude Limit: Unlimited");
    // Any value below the top is a real limit, written to the chart while the slider moves.
    panel->setValue(11.0f);
    EXPECT_EQ(panel->label()->text().toStdString(), "Magnitude Limit: 11.0");
    EXPECT_NEAR(chart()->getDeepSkyMagLimit(), 11.0f, 1e-5);
    // The slider's top at 90 degrees is 12.0, and reaching it stores infinity and not 12.
    panel->setValue(12.0f);
    EXPECT_EQ(panel->label()->text().toStdString(), "Magnitude Limit: Unlimited");
    EXPECT_TRUE(std::isinf(chart()->getDeepSkyMagLimit()));

    // A limit of 12 set at 90 degrees reads about 15.8 at 10 degrees: above the cap, so the panel
    // starts at its top and removes the limit.
    chart()->setDeepSkyMagLimit(12.0f);
    // The limit has to be set before the field narrows: 12 + 3.96 log10(90 / 10) is about 15.78.
    controller->setDisplayFOV(10);
    EXPECT_NEAR(chart()->getDeepSkyMagLimit(), 15.78f, 0.01);
    // Pops the panel only. The page stays, and selecting the row again builds a panel for the new
    // field.
    stack->popViewController();
    page->didSelect("DeepSkyMagLimit");
    EXPECT_EQ(page->liveAdjustViewController()->label()->text().toStdString(), "Magnitude Limit: Unlimited");
    // No value was set on this second panel, so opening it is enough to remove the limit.
    EXPECT_TRUE(std::isinf(chart()->getDeepSkyMagLimit()));
}

TEST_F(PageFixture, StarSlidersWriteTheChartAndLabelTheirPanel)
{
    // The field is fixed first, since the limit set below belongs to it.
    controller->setDisplayFOV(30);
    auto* page = open<settings::StarsSettingsViewController>();
    page->didSelect("StarMagLimit");
    page->liveAdjustViewController()->setValue(7.0f);
    EXPECT_EQ(page->liveAdjustViewController()->label()->text().toStdString(), "Magnitude Limit: 7.0");
    // The limit is kept for the field: twice the field shows 3.96 log10(2) less.
    controller->setDisplayFOV(60);
    // 7.0 less 1.19 gives 5.81, which the row rounds to 5.8 further down.
    EXPECT_NEAR(chart()->getStarMagLimit(), 7.0f - 3.96f * std::log10(2.0f), 1e-4);
    stack->popViewController();
    // Lets the page come back and renew its rows before the text is read.
    QApplication::processEvents();
    EXPECT_EQ(page->cell("StarMagLimit")->detailTextLabel()->text().toStdString(), "5.8");

    page->didSelect("StarScale");
    page->liveAdjustViewController()->setValue(1.5f);
    EXPECT_EQ(page->liveAdjustViewController()->label()->text().toStdString(), "Symbol Size: 150%");
    EXPECT_FLOAT_EQ(doc().starScale, 1.5f);
    // The new size shows only once the star symbols are built again, so writing the scale must
    // also mark them.
    EXPECT_TRUE(chart()->starSymbolsNeedRebuild());
    EXPECT_EQ(page->liveAdjustViewController()->sliderMax(), 2.0f);
}

TEST_F(PageFixture, AMasterSwitchGreysItsRowsAndTheirSlidersOpenNothing)
{
    struct Case {
        const char* name;
        // Each page is a type of its own and open is a template, so every case wraps its own call
        // and returns the page as the common base.
        std::function<ChartSettingsPage*(PageFixture&)> open;
        const char* master;
        // The first list must go grey with the master switch; the second must stay usable, because
        // those rows do not depend on it.
        std::vector<const char*> greyed, kept;
        // A slider row from the greyed list, or null where the case has none to try.
        const char* valueRow;
    };
    const Case cases[] = {
        {"stars",
         [](PageFixture& f) -> ChartSettingsPage* { return f.open<settings::StarsSettingsViewController>(); },
         "ShowStars",
         {"StarMagLimit", "ShowStarNames", "ShowStarProperNames", "ShowStarBayerLetters", "StarNameDensity",
          "StarScale", "StarColorIntensity"},
         {},
         "StarScale"},
        {"deep sky",
         [](PageFixture& f) -> ChartSettingsPage* { return f.open<settings::DeepSkySettingsViewController>(); },
         "ShowDeepSkyObjects",
         {"DeepSkyMagLimit", "DeepSkyIntensity", "ShowDeepSkyNames", "ShowDeepSkyProperNames", "DeepSkyNameDensity"},
         {"ShowDeepSkyImages"},
         "DeepSkyIntensity"},
        {"solar system",
         [](PageFixture& f) -> ChartSettingsPage* { return f.open<settings::SolarSystemSettingsViewController>(); },
         "ShowPlanets",
         {"ShowPlanetGrids", "ShowPlanetPhases", "ShowPlanetSurfaces", "ShowPlanetNames"},
         {"ShowAsteroids", "ShowComets", "ShowSatellites", "ShowMinorPlanetNames"},
         nullptr},
        {"constellations",
         [](PageFixture& f) -> ChartSettingsPage* { return f.open<settings::ConstellationSettingsViewController>(); },
         "ShowConstellations",
         {"ShowConstellationsTraditional", "ShowConstellationsModern", "ShowConstellationsMythical",
          "ShowConstellationsBoundary", "ZodiacConstellationsOnly", "ConstellationIntensity"},
         {"SelectConstellations", "ShowConstellationNames", "ShowAsterisms", "ShowAsterismNames"},
         "ConstellationIntensity"},
        {"Milky Way",
         [](PageFixture& f) -> ChartSettingsPage* { return f.open<settings::MilkyWaySettingsViewController>(); },
         "ShowMilkyWay",
         {"MilkyWayStyle1", "MilkyWayStyle2", "MilkyWayStyle3", "MilkyWayIntensity", "MilkyWayFades"},
         {},
         "MilkyWayIntensity"},
        {"horizon",
         [](PageFixture& f) -> ChartSettingsPage* { return f.open<settings::HorizonAndSkySettingsViewController>(); },
         "ShowHorizon",
         {"HorizonStyle1", "HorizonStyle4", "ShowHorizonCardinalPoints", "ShowHorizonGlow"},
         {"ShowDaylight"},
         nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The case before left its master switch off. A new document puts everything back to the
        // defaults, where the masters are on.
        editDoc([](ChartDocument& d) { d = ChartDocument(); });
        // The rows below a names switch are grey while names are off. With names on, they can only
        // go grey through the master switch.
        editDoc([&](ChartDocument& d) { d.showStarNames = true; });
        editDoc([&](ChartDocument& d) { d.showDeepSkyNames = true; });
        editDoc([&](ChartDocument& d) { d.showConstellationNames = true; });
        ChartSettingsPage* page = c.open(*this);
        // Makes sure the row was usable beforehand, since a row that is always grey would pass the
        // next check for the wrong reason.
        for (const char* id : c.greyed) EXPECT_TRUE(page->enabled(id)) << id;
        flip(*page, c.master);
        for (const char* id : c.greyed) EXPECT_FALSE(page->enabled(id)) << id;
        for (const char* id : c.kept) EXPECT_TRUE(page->enabled(id)) << id;
        if (c.valueRow) {
            // A greyed row can still be selected by code, so the page itself has to refuse to open
            // the panel.
            page->didSelect(c.valueRow);
            EXPECT_EQ(page->liveAdjustViewController(), nullptr) << "a greyed value row opens nothing";
        }
        close();
        delete stack;
    }
    // The master switches wrote the chart at once.
    EXPECT_FALSE(doc().showHorizon);
}

TEST_F(PageFixture, NameDensityFollowsNamesOrDoubleStars)
{
    // Names off and double stars on are set apart on purpose: the proper names need the first,
    // while the density row needs only one of the two.
    editDoc([&](ChartDocument& d) { d.showStarNames = false; });
    editDoc([&](ChartDocument& d) { d.showDoubleStars = true; });
    auto* page = open<settings::StarsSettingsViewController>();
    EXPECT_FALSE(page->enabled("ShowStarProperNames"));
    EXPECT_TRUE(page->enabled("StarNameDensity"));
    page->didSelect("StarNameDensity");
    // An enabled row must also open its panel, which a greyed one does not.
    ASSERT_NE(page->liveAdjustViewController(), nullptr);
    EXPECT_EQ(page->liveAdjustViewController()->label()->text().toStdString(), "Label Density: 10%");
}

TEST_F(PageFixture, SwitchesActAtOnceOrWhenThePageGoesAway)
{
    auto* page = open<settings::StarsSettingsViewController>();
    flip(*page, "ShowStarProperNames");
    // The switch has moved but the document still holds the old value, as nothing has left the
    // page yet.
    EXPECT_TRUE(doc().showStarProperNames) << "written when the page goes away";
    flip(*page, "ShowStarNames");
    EXPECT_FALSE(doc().showStarNames) << "written at once";
    // Opening a panel makes the page go away: the later switches are written then.
    page->didSelect("StarScale");
    // The page was never closed; covering it with the panel was enough to write the waiting
    // switch.
    EXPECT_FALSE(doc().showStarProperNames);

    // "with Phases" stores the amount 1 or 0; any amount but 0 shows on.
    editDoc([&](ChartDocument& d) { d.showPlanetPhases = 0.5f; });
    auto* planets = open<settings::SolarSystemSettingsViewController>();
    EXPECT_TRUE(planets->checked("ShowPlanetPhases"));
    flip(*planets, "ShowPlanetPhases");
    EXPECT_EQ(doc().showPlanetPhases, 0.0f);
    flip(*planets, "ShowPlanetPhases");
    // Switching off and on again gives the full amount; the earlier 0.5 is not remembered.
    EXPECT_EQ(doc().showPlanetPhases, 1.0f);
}

TEST_F(PageFixture, FigureSetSwitchesFollowTheChart)
{
    // The sets are mixed on and off, so a page that showed all its switches alike would fail.
    editDoc([&](ChartDocument& d) { d.showConstellationsTraditional = false; });
    editDoc([&](ChartDocument& d) { d.showConstellationsModern = true; });
    editDoc([&](ChartDocument& d) { d.showConstellationsBoundary = true; });
    auto* page = open<settings::ConstellationSettingsViewController>();
    EXPECT_FALSE(page->checked("ShowConstellationsTraditional"));
    EXPECT_TRUE(page->checked("ShowConstellationsModern"));
    EXPECT_FALSE(page->checked("ShowConstellationsMythical"));
    EXPECT_TRUE(page->checked("ShowConstellationsBoundary"));
    // These were the last figure set and the boundaries, so nothing is left on and the settings
    // root must say None.
    flip(*page, "ShowConstellationsModern");
    flip(*page, "ShowConstellationsBoundary");
    EXPECT_FALSE(doc().showConstellationsModern);
    EXPECT_EQ(settings::SettingsViewController::detailText("Constellations", *chart(), settings()).toStdString(),
              "None");
    // "Use Abbreviations" follows "Show Names"; the asterisms' names never grey.
    EXPECT_FALSE(page->enabled("ShowConstellationAbbreviations"));
    // Names are off in a new document, which is why the abbreviations row is grey until this
    // click.
    flip(*page, "ShowConstellationNames");
    EXPECT_TRUE(page->enabled("ShowConstellationAbbreviations"));
    EXPECT_TRUE(page->enabled("ShowAsterismNames"));
}

TEST_F(PageFixture, MilkyWayStylesIntensityAndItsImmediateSwitch)
{
    editDoc([&](ChartDocument& d) { d.milkyWayStyle = 7; });  // an image style a document may set: no row marked
    auto* page = open<settings::MilkyWaySettingsViewController>();
    for (const char* id : {"MilkyWayStyle1", "MilkyWayStyle2", "MilkyWayStyle3"})
        EXPECT_FALSE(page->choiceCell(id)->checked());
    // Style 7 belongs to no row, so the choice goes from no row marked to exactly the picked one.
    page->didSelect("MilkyWayStyle2");
    EXPECT_EQ(doc().milkyWayStyle, 2);
    EXPECT_TRUE(page->choiceCell("MilkyWayStyle2")->checked());
    EXPECT_EQ(page->cell("MilkyWayIntensity")->detailTextLabel()->text().toStdString(), "50%");
    page->didSelect("MilkyWayIntensity");
    EXPECT_EQ(page->liveAdjustViewController()->label()->text().toStdString(), "Intensity: 50%");
    page->liveAdjustViewController()->setValue(0.8f);
    // Read with the panel still open: the slider writes the document as it moves.
    EXPECT_FLOAT_EQ(doc().milkyWayIntensity, 0.8f);
    stack->popViewController();
    // The row's text is read only after the events of the page's return have run.
    QApplication::processEvents();
    EXPECT_EQ(page->cell("MilkyWayIntensity")->detailTextLabel()->text().toStdString(), "80%");

    // Switching the Milky Way off redraws the chart before the page closes.
    fnd::RunLoop::main().runFor(0.1);
    const int frames = view->frameCount();
    flip(*page, "ShowMilkyWay");
    fnd::RunLoop::main().runFor(0.1);
    EXPECT_FALSE(doc().showMilkyWay);
    // Exactly one frame more: the switch must cause a redraw, but not several.
    EXPECT_EQ(view->frameCount(), frames + 1);
}

TEST_F(PageFixture, RowsFollowTheModelAndWriteThroughIt)
{
    // Each kind of row on an open page: a change of the document made elsewhere through the model
    // (a saved settings document, the toolbar) shows in the row at once, and the row's own edit
    // reaches the model's document.
    struct Case {
        const char* row;
        // The change made behind the page's back. It moves the row away from its start value, so
        // the row has to follow it.
        std::function<void(ChartDocument&)> elsewhere;
        std::string shownBefore, shownAfter;
        // The user's edit on the same row, made after the change from elsewhere and so starting
        // from the value it left.
        std::function<void(ChartSettingsPage&)> edit;
        // Looks in the document and not at the row, which could show an edit that never reached
        // the model.
        std::function<bool(const ChartDocument&)> written;
    };
    // Turns any kind of row into a word that can be compared. The page returns null when asked for
    // a kind the row is not, so the switch is tried first, then the choice, and the rest is read
    // as a value row.
    const auto shown = [](ChartSettingsPage& page, const std::string& id) -> std::string {
        if (auto* sw = page.switchCell(id)) return sw->checked() ? "on" : "off";
        if (auto* choice = page.choiceCell(id)) return choice->checked() ? "chosen" : "not chosen";
        return page.cell(id)->detailTextLabel()->text().toStdString();
    };
    // The first case runs like this: the Milky Way starts on, the change from elsewhere turns it
    // off, and the row's flip turns it on again, so the final value 1 can only come from the row.
    const Case cases[] = {
        {"ShowMilkyWay", [](ChartDocument& d) { d.showMilkyWay = false; }, "on", "off",
         [](ChartSettingsPage& page) { flip(page, "ShowMilkyWay"); },
         [](const ChartDocument& d) { return d.showMilkyWay == 1; }},
        // Written when the page goes away.
        {"MilkyWayFades", [](ChartDocument& d) { d.milkyWayFades = true; }, "off", "on",
         [](ChartSettingsPage& page) {
             // The flip alone would wait on the page. Selecting the intensity row covers the page
             // with a panel, and that writes it.
             flip(page, "MilkyWayFades");
             page.didSelect("MilkyWayIntensity");
         },
         [](const ChartDocument& d) { return d.milkyWayFades == 0; }},
        {"MilkyWayIntensity", [](ChartDocument& d) { d.milkyWayIntensity = 0.25f; }, "50%", "25%",
         [](ChartSettingsPage& page) {
             page.didSelect("MilkyWayIntensity");
             page.liveAdjustViewController()->setValue(0.8f);
         },
         [](const ChartDocument& d) { return d.milkyWayIntensity == 0.8f; }},
        {"MilkyWayStyle3", [](ChartDocument& d) { d.milkyWayStyle = 3; }, "not chosen", "chosen",
         [](ChartSettingsPage& page) { page.didSelect("MilkyWayStyle1"); },
         [](const ChartDocument& d) { return d.milkyWayStyle == 1; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.row);
        // Every case leaves its edits in the document, so all four fields are set again before the
        // next page opens.
        editDoc([](ChartDocument& d) {
            d.showMilkyWay = true;
            d.milkyWayFades = false;
            d.milkyWayIntensity = 0.5f;
            d.milkyWayStyle = 1;
        });
        auto* page = open<settings::MilkyWaySettingsViewController>();
        EXPECT_EQ(shown(*page, c.row), c.shownBefore);
        editDoc(c.elsewhere);
        // No events are processed between the change and this check, so the row has to be renewed
        // within the call.
        EXPECT_EQ(shown(*page, c.row), c.shownAfter);
        c.edit(*page);
        EXPECT_TRUE(c.written(doc()));
        close();
    }

    // A switch the user moved but whose page has not yet written it keeps its position through a
    // change made elsewhere; the others follow.
    editDoc([](ChartDocument& d) {
        // Both fields are set again because the last case left its own values behind.
        d.milkyWayFades = false;
        d.showMilkyWay = true;
    });
    auto* page = open<settings::MilkyWaySettingsViewController>();
    flip(*page, "MilkyWayFades");
    // Changes another row's field on purpose. The renewal it causes runs over the whole page and
    // must not push the moved switch back.
    editDoc([](ChartDocument& d) { d.milkyWayIntensity = 0.6f; });
    EXPECT_TRUE(page->checked("MilkyWayFades"));
    // The switch shows on while the document still says off. The position is only the page's until
    // it closes.
    EXPECT_FALSE(doc().milkyWayFades);
    EXPECT_EQ(shown(*page, "MilkyWayIntensity"), "60%");
    close();
    // The waiting value survives the change from elsewhere and is written on leaving.
    EXPECT_TRUE(doc().milkyWayFades);
}

TEST_F(PageFixture, AFailedOrbitUpdateEnablesTheButtonAgainAndKeepsTheDate)
{
    // Nothing listens on this loopback port: the download fails.
    fnd::UserDefaults::standard().setString("ElementsServerURL", "http://127.0.0.1:9");
    // Swallows the message of the failed download, so nothing waits for a user to dismiss it.
    app::ElementsDownloader::setAlertPresenter([](const std::string&, const std::string&) {});
    // A date of 0 stands for never, and the page then shows an empty label.
    fnd::UserDefaults::standard().setDouble(app::ElementsDownloader::lastUpdateKey(), 0);
    // The download opens its catalogue in the chart, handed in as the program hands in its own.
    app::ElementsDownloader::setChart(chart());
    app::ElementsDownloader::setDefaults(&fnd::UserDefaults::standard());
    // The downloader's chart pointer is static while the chart belongs to this test. A destructor
    // clears it even when the ASSERT below returns early.
    struct Unset {
        ~Unset() { app::ElementsDownloader::setChart(nullptr); }
    } unset;
    auto* page = open<settings::SolarSystemSettingsViewController>();
    EXPECT_TRUE(page->lastUpdateLabel()->text().isEmpty()) << "never updated";
    page->updateOrbitData();
    // Checked before the run loop turns, so the button must be disabled by the call itself and a
    // second click cannot start another update.
    EXPECT_FALSE(page->updateOrbitDataBtn()->isEnabled());
    EXPECT_EQ(page->updateOrbitDataBtn()->text().toStdString(), "Updating Minor Body Orbit Data…");
    // Waits at most 20 seconds for the downloader's own flag. The condition is asked again while
    // the loop runs, which the download needs to come to its end.
    ASSERT_TRUE(fnd::RunLoop::main().runUntil([] { return !app::ElementsDownloader::updatingOrbitData(); }, 20));
    // The flag may drop before the page has heard of the end, so the loop runs a moment longer
    // before the button is checked.
    fnd::RunLoop::main().runFor(0.1);
    EXPECT_TRUE(page->updateOrbitDataBtn()->isEnabled());
    EXPECT_TRUE(page->lastUpdateLabel()->text().isEmpty());
    // A failed update must not count as one, or the page would show a date for data that never
    // came.
    EXPECT_EQ(fnd::UserDefaults::standard().doubleForKey(app::ElementsDownloader::lastUpdateKey()), 0);
    // A date of an earlier update shows in the chart's formats.
    fnd::UserDefaults::standard().setDouble(app::ElementsDownloader::lastUpdateKey(), 2451545.0);
    // The date was written past the page, so the label is told to read it again.
    page->updateLastUpdateLabel();
    EXPECT_TRUE(page->lastUpdateLabel()->text().startsWith("Last Updated: "));
    // The presenter and the server address are not the test's own, so both are put back for the
    // tests that follow.
    app::ElementsDownloader::setAlertPresenter(nullptr);
    fnd::UserDefaults::standard().setString("ElementsServerURL", "");
}

TEST_F(PageFixture, PanoramasComeFromTheBundleAndTheDocumentsFolder)
{
    // Beside the Documents folder and not inside it, so that the bundle's pictures cannot be
    // listed a second time as the user's.
    const std::string images = documents + "/../bundle-images";
    // Pictures left by an earlier run would change the counts below.
    std::filesystem::remove_all(images);
    WritePng(images + "/Horizons/Desert.png", 1024, 512);
    WritePng(images + "/Horizons/Forest.png", 1024, 500);  // not twice as wide as high: unusable
    WritePng(images + "/Horizons/Mars/Crater.png", 512, 256);
    WritePng(documents + "/yard.png", 2048, 1024);
    WritePng(documents + "/YARD2.PNG", 2048, 1024);  // capital extension: not listed
    WritePng(documents + "/flat.png", 2048, 1024, false);  // no alpha: not listed
    // Has to come before the page opens, because the page makes its list from this folder.
    chart()->setImageDirectory(images.c_str());
    // Ending the text at its first character makes it empty, so the document names no panorama.
    editDoc([&](ChartDocument& d) { d.horizonTexture[0] = 0; });
    editDoc([&](ChartDocument& d) { d.showHorizon = false; });

    auto* page = open<settings::HorizonAndSkySettingsViewController>();
    // An unusable picture in the bundle stays in the list and is greyed, while one in the
    // Documents folder is left out altogether. That is why Forest.png appears here and flat.png
    // does not.
    EXPECT_EQ(page->horizonTextures(), (std::vector<std::string>{"Desert.png", "Forest.png", "${Documents}/yard.png"}));
    // Only Desert and Forest count. Crater lies in a folder below and belongs to another body.
    EXPECT_EQ(page->stdHorizonCount(), 2);
    EXPECT_TRUE(page->panoramaUsable(0));
    EXPECT_FALSE(page->panoramaUsable(1));
    EXPECT_FALSE(page->enabled("Panorama:Forest.png"));
    // The placeholder is part of a row's identifier, so the bare file name finds nothing. It also
    // keeps a user's picture apart from one of the same name in the bundle.
    EXPECT_EQ(page->cell("Panorama:yard.png"), nullptr);
    EXPECT_EQ(page->cell("Panorama:${Documents}/yard.png")->textLabel()->text().toStdString(), "yard");
    for (const std::string& entry : page->horizonTextures())
        EXPECT_FALSE(page->choiceCell("Panorama:" + entry)->checked()) << "no file named: no row marked";

    // Picking a panorama works with the horizon off and chooses the panoramic style.
    editDoc([&](ChartDocument& d) { d.horizonStyle = 2; });
    // The horizon is off and the style is 2 here, so the style 4 found afterwards comes from the
    // picking.
    page->didSelect("Panorama:${Documents}/yard.png");
    EXPECT_STREQ(chart()->horizonTexture(), "${Documents}/yard.png");
    EXPECT_EQ(doc().horizonStyle, 4);
    EXPECT_TRUE(page->choiceCell("Panorama:${Documents}/yard.png")->checked());
    // The damaged one cannot be picked.
    page->didSelect("Panorama:Forest.png");
    // The name from the pick before must still stand: selecting a greyed panorama changes nothing.
    EXPECT_STREQ(chart()->horizonTexture(), "${Documents}/yard.png");

    // A panorama dropped into the Documents folder shows up while the page is open.
    WritePng(documents + "/beach.png", 1024, 512);
    // Calls the page's answer to a changed folder directly, so the test need not wait for the file
    // system to report it.
    page->documentDirectoryDidChange();
    EXPECT_NE(page->cell("Panorama:${Documents}/beach.png"), nullptr);

    // On another body the bundle's panoramas come from that body's folder.
    const SkyObjectID mars = sky.bodyID(4);
    // Moves the chart to Mars, so the folder asked for next gets the body's name as one more
    // level.
    chart()->editableMechanics().setHomeObjectID(&mars);
    EXPECT_EQ(settings::HorizonAndSkySettingsViewController::bundleHorizonFolder(*chart()), images + "/Horizons/Mars");
    close();
    delete stack;
    // The standard panoramas are checked on a newly opened page, which makes its list with Mars as
    // the home body.
    auto* onMars = open<settings::HorizonAndSkySettingsViewController>();
    // Crater.png is the one picture in that folder. Desert and Forest must be gone and not merely
    // joined by it.
    EXPECT_EQ(onMars->stdHorizonCount(), 1);
    EXPECT_EQ(onMars->horizonTextures().front(), "Crater.png");
    // Clears the home body again, so the chart does not stay on Mars after the test.
    chart()->editableMechanics().setHomeObjectID(nullptr);
}

}  // namespace
