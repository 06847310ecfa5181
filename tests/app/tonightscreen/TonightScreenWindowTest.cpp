// The tonight screen in the program's window under a real window system (ctest runs it under
// Xvfb): opened from the toolbar as a 420-point panel titled with the chart's date, its sections
// and pictures by day and in night vision, the section page (the calendar moved to the top, a
// section hidden, both kept when the screen opens again), and the Sun's button closing the panel
// and showing the Sun's information on the chart. Pictures go to build/pictures/tonight/.
// Skips without a display.
#include "AppTheme.h"
#include "CalendarFeed.h"
#include "CalendarServer.h"
#include "ChartModel.h"
#include "ChartScreen.h"
#include "ChartScreenToolbar.h"
#include "ChartViewController.h"
#include "ChartWindow.h"
#include "CSkyChart.h"
#include "EventDetailViewController.h"
#include "InfoScreens.h"
#include "KVSwitch.h"
#include "KVTableView.h"
#include "KVThemeStyle.h"
#include "KVToolbarButton.h"
#include "KVWidgetStampDelegate.h"
#include "MapView.h"
#include "MissingPeer.h"
#include "NavigationController.h"
#include "NightVisionPicture.h"
#include "ObjectInfoViewController.h"
#include "ObjectListViewController.h"
#include "RunLoop.h"
#include "ScreenDirectory.h"
#include "ScreenPicture.h"
#include "SkyObjectID.h"
#include "SwitchedTableViewCell.h"
#include "TonightAtAGlanceViewController.h"
#include "TonightFeatured.h"
#include "TonightOrderViewController.h"
#include "TonightScreens.h"
#include "TonightSections.h"
#include "UserDefaults.h"
#include "UserProfile.h"
#include "WebBrowserViewController.h"

#include <gtest/gtest.h>
#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QPointer>
#include <QScrollBar>
#include <QTest>
#include <QWheelEvent>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

namespace {

using tonightscreen::Section;
using tonightscreen::TonightAtAGlanceViewController;

template <typename T>
T* FindScreen()
{
    for (QWidget* widget : QApplication::allWidgets())
        if (auto* screen = dynamic_cast<T*>(widget); screen && screen->isVisible()) return screen;
    return nullptr;
}

ui::NavigationController* StackOf(QWidget* screen)
{
    for (QWidget* up = screen ? screen->parentWidget() : nullptr; up; up = up->parentWidget())
        if (auto* stack = dynamic_cast<ui::NavigationController*>(up)) return stack;
    return nullptr;
}

// Clicks a button where the table draws it: in the row whose picture holds it, as the user would
// (the rows hold no widgets; the button takes the click once the table is done with it).
void ClickDrawnButton(QTableView* table, QAbstractButton* button)
{
    ASSERT_NE(button, nullptr);
    for (int r = 0; r < table->model()->rowCount(); ++r) {
        auto* stamp = dynamic_cast<kit::KVWidgetStampDelegate*>(table->itemDelegateForRow(r));
        if (!stamp || !stamp->stamp() || !stamp->stamp()->isAncestorOf(button)) continue;
        const QModelIndex index = table->model()->index(r, 0);
        table->scrollTo(index);
        QCoreApplication::processEvents();
        const QRect row = table->visualRect(index);
        stamp->buttonAt(row, row.center());  // lays the picture out at the row's size
        const QPoint at = row.topLeft() + button->mapTo(stamp->stamp(), button->rect().center());
        ASSERT_EQ(stamp->buttonAt(row, at), button);
        QTest::mouseClick(table->viewport(), Qt::LeftButton, {}, at);
        QCoreApplication::processEvents();
        return;
    }
    ADD_FAILURE() << "no row of the table draws " << button->text().toStdString();
}

void Settle()
{
    fnd::RunLoop::main().runFor(0.5);
    QTest::qWait(50);
    QCoreApplication::processEvents();
}

class TonightScreenWindow : public ::testing::Test {
protected:
    void SetUp() override
    {
        const std::string why = appfixture::ChartWindowSkipReason();
        if (!why.empty()) SKIP_MISSING_PEER() << why;
        if (!appfixture::UseProgramBundle()) SKIP_MISSING_PEER() << "no built catalogues";
        kit::KVThemeStyle::install(*qApp);
        kit::AppTheme::setAppTheme(kit::AppTheme::kDefault);
        fnd::UserDefaults& defaults = fnd::UserDefaults::standard();
        defaults.removeObjectForKey(tonightscreen::TonightSections::kOrderingKey);
        for (const auto& info : tonightscreen::AllSections()) defaults.removeObjectForKey(info.visibilityKey);
        ASSERT_NO_FATAL_FAILURE(program.open(1000, 760, [this](ui::GLWidget* chart) {
            return screen = new app::ChartScreen(nullptr, chart, fnd::UserDefaults::standard());
        }));
        // Paris on a December evening.
        ASSERT_NO_FATAL_FAILURE(
            program.launch({"--time", "2026-12-16T17:00Z", "--lat", "48.8566", "--lon", "2.3522", "--fov", "70"}));
        screen->setController(program.delegate->chartViewController());
        app::ScreenDirectory& screens = app::ScreenDirectory::shared();
        model.attach(program.delegate->chartViewController());
        const info::InfoContext context{model, app::UserProfile::userProfile(), fnd::UserDefaults::standard(),
                                        program.delegate.get()};
        tonightscreen::JoinScreens(screens, context);
        screens.setOpener("objectInfo", [context](QWidget* parent) {
            info::ShowObjectInfo(context, parent, context.model.selection());
        });
        // The toolbar's buttons follow the directory's openers.
        screen->updateButtonAvailability();
        folder = ZENITHARA_BINARY_DIR "/pictures/tonight/";
        std::filesystem::create_directories(folder);
        Settle();
    }
    void TearDown() override
    {
        kit::AppTheme::setAppTheme(kit::AppTheme::kDefault);
        app::ScreenDirectory& screens = app::ScreenDirectory::shared();
        for (const char* key : {"tonight", "calendar", "objectInfo"}) screens.setOpener(key, nullptr);
        for (QWidget* w : QApplication::topLevelWidgets())
            if (w != program.window.get() && w->isVisible()) w->close();
        Settle();
        tonightscreen::LeaveScreens();
        // The screen lets go of the controller before the delegate that owns it goes.
        if (screen) screen->setController(nullptr);
        model.attach(nullptr);
        program.delegate.reset();
        program.window.reset();
    }

    // The toolbar's tonight button clicked: the screen it opens.
    TonightAtAGlanceViewController* openFromToolbar()
    {
        kit::KVToolbarButton* button = screen->toolbar()->button(118);
        EXPECT_NE(button, nullptr);
        if (!button) return nullptr;
        button->click();
        Settle();
        auto* tonight = FindScreen<TonightAtAGlanceViewController>();
        EXPECT_NE(tonight, nullptr);
        if (tonight) {
            EXPECT_TRUE(QTest::qWaitForWindowExposed(tonight->window()));
        }
        Settle();
        return tonight;
    }

    void picture(QWidget& widget, const std::string& name, bool night)
    {
        const QImage image = ui::ScreenPicture::grab(widget);
        ASSERT_FALSE(image.isNull());
        image.save(QString::fromStdString(folder + name + (night ? "-night.png" : "-day.png")));
        if (night) {
            EXPECT_TRUE(nighttest::ShowsOnlyRedOnBlack(image)) << name;
        }
    }

    app::ChartModel model;
    appfixture::ChartWindow program;
    app::ChartScreen* screen = nullptr;
    std::string folder;
};

TEST_F(TonightScreenWindow, OpensFromTheToolbarReordersAndShowsTheSun)
{
    TonightAtAGlanceViewController* tonight = openFromToolbar();
    ASSERT_NE(tonight, nullptr);
    QWidget* panel = tonight->window();
    EXPECT_EQ(panel->width(), TonightAtAGlanceViewController::kPanelWidth);
    EXPECT_EQ(tonight->windowTitle(), "Tonight Dec 16, 2026") << "the chart's date";
    // The chart moved to another date while the panel is open ("View in SkyChart", a time
    // picker): the title follows it, and comes back with it.
    app::ChartViewController* chart = program.delegate->chartViewController();
    const double shown = chart->pSkyChart()->mechanics().julianDate();
    chart->setJulianDate(shown - 126);  // 126 days earlier: Aug 12
    Settle();
    EXPECT_EQ(tonight->windowTitle(), "Tonight Aug 12, 2026");
    EXPECT_EQ(panel->windowTitle(), "Tonight Aug 12, 2026");
    chart->setJulianDate(shown);
    Settle();
    EXPECT_EQ(tonight->windowTitle(), "Tonight Dec 16, 2026");
    // The card, the night's objects and the events placeholder are there.
    EXPECT_NE(tonight->sunAndMoonCell(), nullptr);
    EXPECT_FALSE(tonight->solarSystemRows().empty());
    EXPECT_FALSE(tonight->deepSkyRows().empty());
    const int deepSky = tonight->sections().positionOf(Section::DeepSky);
    EXPECT_EQ(tonight->numberOfRowsInSection(deepSky), 2 * int(std::min<size_t>(tonight->deepSkyRows().size(), 10)));
    for (const bool night : {false, true}) {
        kit::AppTheme::setAppTheme(night ? kit::AppTheme::kNightVision : kit::AppTheme::kDefault);
        Settle();
        picture(*panel, "tonight", night);
    }
    kit::AppTheme::setAppTheme(kit::AppTheme::kDefault);
    Settle();

    // The section page: the calendar to the top, the deep sky hidden.
    tonight->settingsButton()->trigger();
    Settle();
    ui::NavigationController* stack = StackOf(tonight);
    ASSERT_NE(stack, nullptr);
    auto* page = dynamic_cast<tonightscreen::TonightOrderViewController*>(stack->topViewController());
    ASSERT_NE(page, nullptr);
    for (const bool night : {false, true}) {
        kit::AppTheme::setAppTheme(night ? kit::AppTheme::kNightVision : kit::AppTheme::kDefault);
        Settle();
        picture(*panel, "sections", night);
    }
    kit::AppTheme::setAppTheme(kit::AppTheme::kDefault);
    page->switchCell(deepSky)->onOffSwitch()->click();
    page->editButton()->trigger();
    page->moveRow(tonight->sections().positionOf(Section::Calendar), 0);
    page->editButton()->trigger();
    stack->popViewController();
    Settle();
    EXPECT_EQ(tonight->sections().positionOf(Section::Calendar), 0);
    EXPECT_EQ(tonight->numberOfRowsInSection(tonight->sections().positionOf(Section::DeepSky)), 0);
    picture(*panel, "tonight-reordered", false);

    // Closed and opened again: the order and the switch are kept.
    tonight->doneTouched();
    Settle();
    tonight = openFromToolbar();
    ASSERT_NE(tonight, nullptr);
    EXPECT_EQ(tonight->sections().positionOf(Section::Calendar), 0);
    EXPECT_EQ(tonight->numberOfRowsInSection(tonight->sections().positionOf(Section::DeepSky)), 0);

    // The Sun's button: the panel closes, the Sun is selected and its information shown.
    QPointer<QWidget> closing = tonight->window();
    ASSERT_NE(tonight->sunAndMoonCell(), nullptr);
    ClickDrawnButton(tonight->mainTable(), tonight->sunAndMoonCell()->sunButton());
    Settle();
    EXPECT_TRUE(closing.isNull() || !closing->isVisible());
    SkyObjectID sun;
    MakeSunSkyObjectID(&sun);
    const SkyObjectID selected = program.delegate->chartViewController()->pSkyChart()->selectedObjectID();
    EXPECT_TRUE(SkyObjectIDsEqual(&selected, &sun));
    EXPECT_NE(FindScreen<info::ObjectInfoViewController>(), nullptr);
}

// The calendar at the top of the screen: its download fills it once it arrives; an entry with
// two settings-document links offers the one that arrived and leaves no temporary file; the deep
// sky's "View All" lists tonight's objects; the object rows by day and by night.
TEST_F(TonightScreenWindow, CalendarAtTheTopObjectRowsAndViewAll)
{
    tonighttest::CalendarServer server;
    const std::filesystem::path temporary = std::filesystem::path(std::getenv("ZENITHARA_HOME")) / "calendar-tmp";
    std::filesystem::create_directories(temporary);
    setenv("TMPDIR", temporary.c_str(), 1);
    fnd::UserDefaults& defaults = fnd::UserDefaults::standard();
    using tonightscreen::CalendarFeed;
    defaults.setString(CalendarFeed::kHostKey, server.base());
    defaults.setString(CalendarFeed::kCalendarIdentifierKey, "club@group.calendar.example");
    defaults.setString(CalendarFeed::kAPIKeyKey, "SECRET-KEY-123");
    const std::string links =
        "Radiant: " + server.base() + "/docs/geminids.skyset, older: " + server.base() + "/docs/missing.skyset";
    nlohmann::json reply = {
        {"items",
         {{{"summary", "Geminids peak"},
           {"description", links},
           {"start", {{"dateTime", "2026-12-16T20:00:00Z"}}},
           {"end", {{"dateTime", "2026-12-17T05:00:00Z"}}}},
          {{"summary", "Club meeting"}, {"description", "In the hall"}, {"start", {{"date", "2026-12-17"}}}}}}};
    server.answer(200, reply.dump());
    int offers = 0;
    std::function<void()> answer;
    CalendarFeed::setSettingsDocumentOffer(
        [&](const std::string&, const std::string& title, std::function<void()> done) {
            ++offers;
            EXPECT_EQ(title, "Geminids peak");
            answer = std::move(done);
        });
    tonightscreen::TonightSections order(fnd::UserDefaults::standard());
    order.loadTonightSectionPositions();
    std::vector<std::string> identifiers = order.buildSectionSortingArray();
    identifiers.erase(std::find(identifiers.begin(), identifiers.end(), "CalendarSection"));
    identifiers.insert(identifiers.begin(), "CalendarSection");
    order.updateSectionPositionsFromArray(identifiers);

    TonightAtAGlanceViewController* tonight = openFromToolbar();
    ASSERT_NE(tonight, nullptr);
    ASSERT_EQ(tonight->sections().positionOf(Section::Calendar), 0);
    EXPECT_TRUE(QTest::qWaitFor(
        [tonight] {
            fnd::RunLoop::main().runUntilIdle();
            return tonight->numberOfRowsInSection(0) == 4;
        },
        20000))
        << "the download fills the calendar at the top";
    // The section's own night, and the month of the widget's document that the reload publishes.
    EXPECT_TRUE(QTest::qWaitFor(
        [&server] {
            fnd::RunLoop::main().runUntilIdle();
            return server.requests().size() >= 2;
        },
        20000));
    ASSERT_EQ(server.requests().size(), 2u);
    Settle();
    picture(*tonight->window(), "tonight-calendar", false);

    // The entry's row, as the user picks it.
    const int row = tonight->modelRow(0, 0);
    ASSERT_GE(row, 0);
    const QModelIndex index = tonight->mainTable()->model()->index(row, 0);
    tonight->mainTable()->scrollTo(index);
    QTest::mouseClick(tonight->mainTable()->viewport(), Qt::LeftButton, {},
                      tonight->mainTable()->visualRect(index).center());
    EXPECT_TRUE(QTest::qWaitFor(
        [&] {
            fnd::RunLoop::main().runUntilIdle();
            return offers == 1;
        },
        20000));
    fnd::RunLoop::main().runFor(1);
    QTest::qWait(200);
    fnd::RunLoop::main().runUntilIdle();
    EXPECT_EQ(offers, 1) << "nothing for the document answered with 404";
    ASSERT_TRUE(answer);
    answer();
    EXPECT_TRUE(std::filesystem::is_empty(temporary)) << "no temporary file left";

    // The calendar's "View All": the calendar page in the browser, on the screen's stack.
    defaults.setString(CalendarFeed::kWebHostKey, server.base());
    ASSERT_NE(tonight->viewAllHeaderButton(Section::Calendar), nullptr);
    ClickDrawnButton(tonight->mainTable(), tonight->viewAllHeaderButton(Section::Calendar));
    Settle();
    auto* page = dynamic_cast<tonight::WebBrowserViewController*>(StackOf(tonight)->topViewController());
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(page->home(), server.base() + "/calendar/prod/calendar.html?");
    EXPECT_TRUE(page->showSettingsFiles());
    EXPECT_TRUE(page->hideToolbar());
    StackOf(tonight)->popViewController();
    Settle();

    // The object rows, by day and by night.
    const int solar = tonight->modelRow(tonight->sections().positionOf(Section::SolarSystem), 0);
    ASSERT_GE(solar, 0);
    tonight->mainTable()->scrollTo(tonight->mainTable()->model()->index(solar - 1, 0),
                                   QAbstractItemView::PositionAtTop);
    for (const bool night : {false, true}) {
        kit::AppTheme::setAppTheme(night ? kit::AppTheme::kNightVision : kit::AppTheme::kDefault);
        Settle();
        picture(*tonight->window(), "tonight-objects", night);
    }
    kit::AppTheme::setAppTheme(kit::AppTheme::kDefault);
    Settle();

    // The deep sky's "View All": tonight's objects of the best deep-sky list, on the same stack.
    ASSERT_NE(tonight->viewAllHeaderButton(Section::DeepSky), nullptr);
    ClickDrawnButton(tonight->mainTable(), tonight->viewAllHeaderButton(Section::DeepSky));
    Settle();
    auto* list = dynamic_cast<info::ObjectListViewController*>(StackOf(tonight)->topViewController());
    ASSERT_NE(list, nullptr);
    EXPECT_TRUE(list->tonightOnly());
    EXPECT_FALSE(list->needsDone());

    // Back on the screen, an event's row opens the event's detail screen.
    StackOf(tonight)->popViewController();
    Settle();
    program.delegate->setEventOpener([this](const SkyEvent& event, QWidget* parent) {
        events::EventDetailViewController::showEvent_parent(&model, event, parent);
    });
    ASSERT_FALSE(tonight->events().empty());
    const int event = tonight->modelRow(tonight->sections().positionOf(Section::Events), 0);
    const QModelIndex eventIndex = tonight->mainTable()->model()->index(event, 0);
    tonight->mainTable()->scrollTo(eventIndex);
    QTest::mouseClick(tonight->mainTable()->viewport(), Qt::LeftButton, {},
                      tonight->mainTable()->visualRect(eventIndex).center());
    Settle();
    auto* detail = FindScreen<events::EventDetailViewController>();
    ASSERT_NE(detail, nullptr);
    EXPECT_EQ(detail->event().description, tonight->events()[0].description);

    CalendarFeed::setSettingsDocumentOffer(nullptr);
    for (const char* key : {CalendarFeed::kHostKey, CalendarFeed::kCalendarIdentifierKey, CalendarFeed::kAPIKeyKey,
                            CalendarFeed::kWebHostKey})
        defaults.removeObjectForKey(key);
    unsetenv("TMPDIR");
    std::filesystem::remove_all(temporary);
}

// The featured cards are drawn into their rows, which hold no widgets: the light-pollution map
// pans under a drag over its row and its picture in the row follows; a wheel turn over the map
// zooms it, and over the weather card scrolls the table.
TEST_F(TonightScreenWindow, FeaturedCardsAreDrawnAndTheMapPansUnderADragOverItsRow)
{
    TonightAtAGlanceViewController* tonight = openFromToolbar();
    ASSERT_NE(tonight, nullptr);
    kit::KVTableView* table = tonight->mainTable();
    for (int r = 0; r < table->model()->rowCount(); ++r)
        EXPECT_EQ(table->indexWidget(table->model()->index(r, 0)), nullptr) << r;
    tonightscreen::LightPollutionTableViewCell* map = tonight->lightPollutionCell();
    ASSERT_NE(map, nullptr);
    EXPECT_FALSE(map->isVisible()) << "a picture, not a widget over the row";
    // The drawn cards read as their titles.
    for (auto [section, name] : {std::pair{Section::LightPollution, "Light Pollution"},
                                 std::pair{Section::AstroWeather, "Sky Quality Index"}}) {
        const int card = tonight->modelRow(tonight->sections().positionOf(section), 0);
        EXPECT_EQ(table->model()->index(card, 0).data(Qt::AccessibleTextRole).toString(), name);
    }
    const int row = tonight->modelRow(tonight->sections().positionOf(Section::LightPollution), 0);
    ASSERT_GE(row, 0);
    const QModelIndex index = table->model()->index(row, 0);
    table->scrollTo(index, QAbstractItemView::PositionAtCenter);
    Settle();
    ASSERT_TRUE(QTest::qWaitFor([map] { return !map->mapView()->isAnimating(); }, 20000));
    const QRect place = table->visualRect(index);
    const QImage before = table->viewport()->grab(place).toImage();
    const ui::GeoCoordinate start = map->mapView()->centerCoordinate();
    QWidget* viewport = table->viewport();
    const QPoint from = place.center();
    QTest::mousePress(viewport, Qt::LeftButton, {}, from);
    for (int step = 1; step <= 6; ++step) {
        QMouseEvent move(QEvent::MouseMove, from - QPoint(15 * step, 0),
                         viewport->mapToGlobal(from - QPoint(15 * step, 0)), Qt::NoButton, Qt::LeftButton, {});
        QCoreApplication::sendEvent(viewport, &move);
    }
    QTest::mouseRelease(viewport, Qt::LeftButton, {}, from - QPoint(90, 0));
    Settle();
    EXPECT_GT(map->mapView()->centerCoordinate().longitude, start.longitude + 1e-4) << "dragged left: east comes";
    EXPECT_NEAR(map->mapView()->centerCoordinate().latitude, start.latitude, 1e-3);

    const double zoom = map->mapView()->zoomLevel();
    QWheelEvent wheel(QPointF(from), QPointF(viewport->mapToGlobal(from)), {}, QPoint(0, 120), Qt::NoButton, {},
                      Qt::NoScrollPhase, false);
    QCoreApplication::sendEvent(viewport, &wheel);
    EXPECT_GT(map->mapView()->zoomLevel(), zoom);
    Settle();
    const QImage after = table->viewport()->grab(place).toImage();
    before.save(QString::fromStdString(folder + "light-pollution-row-before.png"));
    after.save(QString::fromStdString(folder + "light-pollution-row-zoomed.png"));
    EXPECT_NE(after, before) << "the row shows the zoomed map";

    const int weather = tonight->modelRow(tonight->sections().positionOf(Section::AstroWeather), 0);
    ASSERT_GE(weather, 0);
    const QModelIndex weatherIndex = table->model()->index(weather, 0);
    table->scrollTo(weatherIndex, QAbstractItemView::PositionAtCenter);
    Settle();
    const int scrolled = table->verticalScrollBar()->value();
    const QPoint over = table->visualRect(weatherIndex).center();
    QWheelEvent down(QPointF(over), QPointF(viewport->mapToGlobal(over)), {}, QPoint(0, 120), Qt::NoButton, {},
                     Qt::NoScrollPhase, false);
    QCoreApplication::sendEvent(viewport, &down);
    EXPECT_NE(table->verticalScrollBar()->value(), scrolled) << "the weather card takes no wheel";
}

}  // namespace
