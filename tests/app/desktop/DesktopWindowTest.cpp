// The program's main window in its desktop form under a real window system (ctest runs this
// under Xvfb at 1280 x 800 and at 1920 x 1080): the chart screen filling the screen's available
// area with the menu bar and the toolbar, and the settings and information screens opened from
// the menu bar, by day and in night vision. The dialogs open centred on the window and inside the
// screen's available area. The night pictures are measured: no channel but red above 25, and red
// never brighter than the theme's text. The pictures go to build/pictures/desktop/. Skips without
// a display. Made short, the dialogs keep their content reachable: what is taller scrolls.
#include "AppTheme.h"
#include "ChartMenuBar.h"
#include "ChartModel.h"
#include "ChartScreen.h"
#include "ChartScreenToolbar.h"
#include "ChartView.h"
#include "ChartViewController.h"
#include "ChartWindow.h"
#include "CSkyChart.h"
#include "DialogPlacement.h"
#include "InfoScreens.h"
#include "KVThemeStyle.h"
#include "MissingPeer.h"
#include "RunLoop.h"
#include "ScreenDirectory.h"
#include "ScreenPicture.h"
#include "SettingsViewController.h"
#include "UserDefaults.h"
#include "UserProfile.h"
#include "ZenitharaAppDelegate.h"

#include <gtest/gtest.h>
#include <QAbstractScrollArea>
#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QMenu>
#include <QMenuBar>
#include <QScreen>
#include <QScrollBar>
#include <QTest>

#include <algorithm>
#include <filesystem>
#include <string>

namespace {

struct Measure {
    int peakRed = 0, peakOther = 0;
    double meanRed = 0;
    // 6 x 6 squares whose every pixel is redder than the given level: filled areas, where text
    // strokes are thinner.
    int brightSquares = 0;
};

Measure MeasurePicture(const QImage& picture, int areaLevel)
{
    const QImage image = picture.convertToFormat(QImage::Format_RGB32);
    Measure m;
    double sum = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const QRgb p = image.pixel(x, y);
            m.peakRed = std::max(m.peakRed, qRed(p));
            m.peakOther = std::max({m.peakOther, qGreen(p), qBlue(p)});
            sum += qRed(p);
        }
    m.meanRed = sum / std::max<qsizetype>(1, qsizetype(image.width()) * image.height());
    constexpr int kSquare = 6;
    for (int y = 0; y + kSquare <= image.height(); y += kSquare / 2)
        for (int x = 0; x + kSquare <= image.width(); x += kSquare / 2) {
            bool bright = true;
            for (int dy = 0; dy < kSquare && bright; ++dy)
                for (int dx = 0; dx < kSquare && bright; ++dx) bright = qRed(image.pixel(x + dx, y + dy)) > areaLevel;
            m.brightSquares += bright;
        }
    return m;
}

// The visible window other than the main window (a dialog, the Observe menu's popover, the
// time panel), or null.
QWidget* OpenWindow(const QWidget* main)
{
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w != main && w->isVisible() && !qobject_cast<QMenu*>(w) && w->windowType() != Qt::ToolTip) return w;
    return nullptr;
}

template <typename T>
T* FindIn(QWidget& window)
{
    for (QWidget* widget : window.findChildren<QWidget*>())
        if (auto* found = dynamic_cast<T*>(widget)) return found;
    return nullptr;
}

// Far less than the content of the settings, information and search screens: a screen smaller
// than 1280 x 800 or one with panels leaves such a height.
constexpr int kShortHeight = 420;

// The window made that short keeps all of its content reachable: it takes the height (its
// layout's minimum allows it), no part of it lies outside the window but inside scroll areas,
// and, where asked, a scroll area scrolls what is taller. The window keeps its size after.
void ExpectContentReachableAtHeight(QWidget& window, int height, bool scrolls)
{
    const QSize was = window.size();
    window.resize(window.width(), height);
    QCoreApplication::processEvents();
    EXPECT_EQ(window.height(), height);
    int scrolling = 0;
    for (auto* area : window.findChildren<QAbstractScrollArea*>())
        if (area->isVisible() && area->verticalScrollBar()->maximum() > 0) ++scrolling;
    if (scrolls) EXPECT_GT(scrolling, 0) << "a scroll area takes what is taller";
    for (QWidget* w : window.findChildren<QWidget*>()) {
        if (!w->isVisible() || w->isWindow()) continue;
        bool scrolled = false;
        for (QWidget* up = w->parentWidget(); up && up != &window && !scrolled; up = up->parentWidget())
            scrolled = qobject_cast<QAbstractScrollArea*>(up) != nullptr;
        if (scrolled) continue;
        const QRect r(w->mapTo(&window, QPoint(0, 0)), w->size());
        EXPECT_TRUE(window.rect().contains(r)) << w->metaObject()->className() << " " << w->objectName().toStdString()
                                               << " at " << r.y() << " + " << r.height() << " of " << window.height();
    }
    window.resize(was);
    QCoreApplication::processEvents();
}

TEST(DesktopWindow, MainWindowSettingsAndInformationDayAndNight)
{
    const std::string why = appfixture::ChartWindowSkipReason();
    if (!why.empty()) SKIP_MISSING_PEER() << why;
    const bool built = appfixture::UseProgramBundle();
    fnd::UserDefaults::standard().setBool("QuickQVHelpShownV7Lite", true);
    kit::AppTheme::setAppTheme(kit::AppTheme::kDefault);
    kit::KVThemeStyle::install(*qApp);
    kit::DialogPlacement::install(*qApp);

    QScreen* display = QGuiApplication::primaryScreen();
    const QRect available = display->availableGeometry();
    const std::string size =
        std::to_string(display->geometry().width()) + "x" + std::to_string(display->geometry().height());
    const std::string folder = ZENITHARA_BINARY_DIR "/pictures/desktop/";
    std::filesystem::create_directories(folder);

    appfixture::ChartWindow program;
    app::ChartScreen* screen = nullptr;
    ASSERT_NO_FATAL_FAILURE(program.open(available.width(), available.height(), [&](ui::GLWidget* chart) {
        return screen = new app::ChartScreen(nullptr, chart, fnd::UserDefaults::standard());
    }));
    ui::MainWindow* window = program.window.get();
    window->move(available.topLeft());
    auto* menuBar = new app::ChartMenuBar(*window, *screen);
    window->onEscape = [screen] { screen->closeFrontmost(); };
    // Paris on a December night, toward Orion.
    ASSERT_NO_FATAL_FAILURE(program.launch(
        {"--time", "2026-12-14T22:00Z", "--lat", "48.85", "--lon", "2.35", "--fov", "70", "--center", "83.8,-5"}));
    app::ZenitharaAppDelegate& delegate = *program.delegate;
    screen->setController(delegate.chartViewController());
    app::ScreenDirectory& screens = app::ScreenDirectory::shared();
    app::ChartModel model;
    model.attach(delegate.chartViewController());
    screens.setOpener("settings", [&model](QWidget* parent) {
        settings::SettingsViewController::showSettings(model, app::UserProfile::userProfile(),
                                                       fnd::UserDefaults::standard(), parent);
    });
    const info::InfoContext context{model, app::UserProfile::userProfile(), fnd::UserDefaults::standard(), &delegate};
    screens.setOpener("search", [context](QWidget* parent) { info::ShowSearch(context, parent); });
    screens.setOpener("objectInfo",
                      [context](QWidget* parent) { info::ShowObjectInfo(context, parent, context.model.selection()); });
    menuBar->updateAvailability();
    const auto run = [](double seconds) {
        fnd::RunLoop::main().runFor(seconds);
        QTest::qWait(50);
        QCoreApplication::processEvents();
    };
    run(1);
    // The object at the centre is the information screen's.
    app::ChartViewController& controller = *delegate.chartViewController();
    if (built) {
        const double s = controller.chartView()->scaleFactor();
        controller.pSkyChart()->selectObjectAtPoint(true, float(screen->width() / 2 * s),
                                                    float(screen->height() / 2 * s));
        controller.updateSelectedObject();
    }

    // The theme's darkest text (disabled labels): no filled area of a dialog is brighter.
    const int darkestText =
        kit::KVThemeStyle::paletteForTheme(kit::AppTheme::kNightVision).color(QPalette::Disabled, QPalette::Text).red();
    for (const bool night : {false, true}) {
        const std::string theme = night ? "night" : "day";
        SCOPED_TRACE(size + " " + theme);
        kit::AppTheme::setAppTheme(night ? kit::AppTheme::kNightVision : kit::AppTheme::kDefault);
        screen->adjustColorScheme();
        run(0.3);
        delegate.chartView()->drawImmediately(true);
        QCoreApplication::processEvents();
        EXPECT_TRUE(window->menuBar()->isVisible());
        EXPECT_FALSE(screen->toolbar()->visibleTags().empty());

        std::vector<std::pair<std::string, QImage>> pictures;
        pictures.emplace_back("main-window", ui::ScreenPicture::grab(*window));
        // The chart's brightest text: its labels, the brightest red the chart draws.
        const int chartPeak = MeasurePicture(ui::ScreenPicture::grab(*screen->chartWidget()), 255).peakRed;
        // The settings and information screens, and in night vision every other window the menu
        // bar opens here: the search, the Observe menu and the time panel.
        std::vector<std::pair<const char*, const char*>> opened = {{"settings", "settings"},
                                                                   {"objectInfo", "information"}};
        if (night)
            for (const auto& more :
                 {std::pair{"search", "search"}, {"observeMenu", "observe-menu"}, {"timePanel", "time-panel"}})
                opened.push_back(more);
        for (const auto& [command, name] : opened) {
            menuBar->action(command)->trigger();
            run(0.5);
            QWidget* dialog = OpenWindow(window);
            ASSERT_NE(dialog, nullptr) << command;
            // Centred on the main window (the Observe menu's popover stands at its button),
            // inside the screen's available area.
            const QRect frame = dialog->geometry();
            EXPECT_TRUE(available.contains(frame)) << command;
            if (std::string(command) != "observeMenu")
                EXPECT_NEAR(frame.center().x(), window->geometry().center().x(), 2) << command;
            EXPECT_EQ(dialog->parentWidget()->window(), window) << command;
            pictures.emplace_back(name, ui::ScreenPicture::grab(*dialog));
            // After the last picture (the settings screen keeps the page last shown).
            if (night && std::string(command) != "observeMenu") {
                SCOPED_TRACE(command);
                ExpectContentReachableAtHeight(*dialog, kShortHeight, std::string(command) != "timePanel");
                if (auto* settingsRoot = FindIn<settings::SettingsViewController>(*dialog))
                    for (int section = 0; section < settingsRoot->numberOfSections(); ++section)
                        for (int row = 0; row < settingsRoot->numberOfRowsInSection(section); ++row) {
                            SCOPED_TRACE(std::to_string(section) + "." + std::to_string(row));
                            settingsRoot->selectRow(section, row);
                            run(0.1);
                            ExpectContentReachableAtHeight(*dialog, kShortHeight, false);
                        }
            }
            dialog->close();
            run(0.2);
        }
        if (night) {
            // The menus' icons, drawn by day, take the theme's red once night vision is on.
            QMenu* sky = nullptr;
            for (QAction* entry : window->menuBar()->actions())
                if (entry->menu() && entry->menu()->actions().contains(menuBar->action("tonight"))) sky = entry->menu();
            ASSERT_NE(sky, nullptr);
            sky->popup(window->mapToGlobal(QPoint(40, 40)));
            run(0.3);
            const QImage menuPicture = ui::ScreenPicture::grab(*sky);
            ASSERT_TRUE(menuPicture.save(QString::fromStdString(folder + "sky-menu-" + size + "-night.png")));
            EXPECT_LE(MeasurePicture(menuPicture, 255).peakOther, 25) << "the Sky menu";
            sky->close();
            run(0.2);
        }
        for (const auto& [name, picture] : pictures) {
            const std::string path = folder + name + "-" + size + "-" + theme + ".png";
            ASSERT_TRUE(picture.save(QString::fromStdString(path))) << path;
            if (!night) continue;
            const Measure m = MeasurePicture(picture, darkestText);
            std::printf(
                "%s %s night: mean red %.1f, peak red %d (chart %d), peak green or blue %d, "
                "squares brighter than the darkest text %d\n",
                name.c_str(), size.c_str(), m.meanRed, m.peakRed, chartPeak, m.peakOther, m.brightSquares);
            EXPECT_LE(m.peakOther, 25) << name;
            EXPECT_LE(m.peakRed, chartPeak) << name;
            if (name != "main-window") EXPECT_EQ(m.brightSquares, 0) << name;
        }
    }
    // Escape with the main menu open closes the menu; the program keeps running.
    screen->showMainMenu();
    run(0.5);
    QTest::keyClick(window, Qt::Key_Escape);
    run(0.5);
    EXPECT_FALSE(screen->mainMenuShowing());
    EXPECT_TRUE(window->isVisible());

    kit::AppTheme::setAppTheme(kit::AppTheme::kDefault);
    screens.setOpener("settings", nullptr);
    screens.setOpener("objectInfo", nullptr);
    screens.setOpener("search", nullptr);
    screen->setController(nullptr);
    program.delegate.reset();
}

}  // namespace
