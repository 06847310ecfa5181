// Themes and night vision from the application's side: the stored theme restored by the first
// delegate, the night-vision switch and the theme it returns to, and the chart itself (not only
// the controls over it) drawn red on black in night vision, by every path that switches theme.
#include "ChartScreenFixture.h"
#include "ChartScreenToolbar.h"
#include "KVToolbarButton.h"
#include "MissingPeer.h"
#include "NightVisionPicture.h"
#include "NotificationCenter.h"
#include "ScreenPicture.h"
#include "Settings.h"

namespace {

using chartscreen::ChartScreenFixture;
using kit::AppTheme;

int CountThemeChanges(const std::function<void()>& action)
{
    int changes = 0;
    auto& center = fnd::NotificationCenter::defaultCenter();
    const auto observer = center.addObserver(nullptr, AppTheme::kDidChangeNotification, nullptr,
                                             [&](const fnd::Notification&) { changes++; });
    action();
    center.removeObserver(observer);
    return changes;
}

TEST_F(ChartScreenFixture, TheFirstDelegateRestoresTheStoredThemeAndAnnouncesIt)
{
    fnd::UserDefaults& defaults = fnd::UserDefaults::standard();
    for (int stored : {0, 4, 3}) {
        delegate.reset();
        controller->setDelegate(nullptr);
        AppTheme::setAppTheme(6);
        if (stored == 0)
            defaults.removeObjectForKey(AppTheme::kDefaultsKey);
        else
            defaults.setInteger(AppTheme::kDefaultsKey, stored);
        EXPECT_EQ(CountThemeChanges([&] {
                      delegate = std::make_unique<app::ZenitharaAppDelegate>(app::UserProfile::userProfile(),
                                                                             fnd::UserDefaults::standard());
                  }),
                  1);
        EXPECT_EQ(AppTheme::appTheme(), stored == 0 ? 2 : stored) << stored;
    }
    delegate->setChartViewController(controller.get());
}

TEST_F(ChartScreenFixture, NightVisionReturnsToTheThemeItReplaced)
{
    fnd::UserDefaults& defaults = fnd::UserDefaults::standard();
    for (int theme : {2, 4, 6}) {
        delegate->setAppTheme(theme);
        EXPECT_EQ(delegate->toggleNightVision(), 3);
        EXPECT_TRUE(app::ZenitharaAppDelegate::isNightVision());
        EXPECT_EQ(defaults.integerForKey(app::ZenitharaAppDelegate::kThemeRestoreKey), theme);
        EXPECT_EQ(delegate->toggleNightVision(), theme);
        EXPECT_EQ(defaults.integerForKey(AppTheme::kDefaultsKey), theme);
    }
    // A replaced theme of 0 (none kept) or 3 gives the default theme.
    for (int restore : {0, 3}) {
        delegate->setAppTheme(3);
        defaults.setInteger(app::ZenitharaAppDelegate::kThemeRestoreKey, restore);
        EXPECT_EQ(delegate->toggleNightVision(), 2) << restore;
    }
}

// The chart's colour style follows the theme: 3 in night vision (4 over the inverted chart), and
// back to the settings' own style after it, whether the theme changed through the delegate, the
// chart screen's button or the kit alone.
TEST_F(ChartScreenFixture, TheChartTakesTheNightColourStyleByEveryPath)
{
    if (!window) SKIP_MISSING_PEER() << "no OpenGL ES surface";
    app::Settings* settings = controller->settings();
    const std::function<void()> paths[] = {
        [&] { delegate->toggleNightVision(); }, [&] { screen->toggleNightVision(); },
        [] { AppTheme::setAppTheme(AppTheme::isNightVision() ? AppTheme::kDefault : AppTheme::kNightVision); }};
    for (int style : {0, 1, 2}) {
        settings->setColorStyle(style);
        for (size_t path = 0; path < std::size(paths); path++) {
            SCOPED_TRACE("style " + std::to_string(style) + ", path " + std::to_string(path));
            paths[path]();
            ASSERT_TRUE(AppTheme::isNightVision());
            EXPECT_EQ(chart()->colorStyle(), style == 2 ? 4 : 3);
            EXPECT_EQ(AppTheme::getHUDColor(), style == 2 ? QColor(Qt::black) : QColor::fromRgbF(0.8f, 0, 0, 1));
            paths[path]();
            ASSERT_FALSE(AppTheme::isNightVision());
            EXPECT_EQ(chart()->colorStyle(), style);
        }
    }
}

// The picture of the chart screen: the Sun, drawn in its colours by day, is red on black in night
// vision, the chart's frame included.
TEST_F(ChartScreenFixture, NightVisionPictureOfTheChartIsRedOnBlack)
{
    if (!window) SKIP_MISSING_PEER() << "no OpenGL ES surface";
    controller->centerObject_withAnimation(sky.bodyID(0), false);
    controller->setDisplayFOV(3);
    const std::string folder = ZENITHARA_BINARY_DIR "/pictures/chart-screen/";
    for (bool night : {false, true}) {
        if (night != AppTheme::isNightVision()) delegate->toggleNightVision();
        showAt(700, 500);
        showChartFrame();
        std::string error;
        ASSERT_TRUE(ui::ScreenPicture::write(*screen, folder + (night ? "sun-night.png" : "sun-day.png"), &error))
            << error;
        const QImage frame = chartWidget->pixmap().toImage();
        if (night) {
            EXPECT_TRUE(nighttest::ShowsOnlyRedOnBlack(frame)) << "the chart's frame";
            EXPECT_TRUE(nighttest::ShowsOnlyRedOnBlack(ui::ScreenPicture::grab(*screen))) << "the screen";
        } else {
            // By day the Sun's disc is yellow and white, so the night check is no formality.
            EXPECT_FALSE(nighttest::ShowsOnlyRedOnBlack(frame));
        }
    }
}

// The toolbar's icons and titles are drawn in the default tint: the maker's orange in its theme over
// the standard chart colours, white over the other colour styles and in the other themes (they were
// once white in every theme, as the buttons re-tinted them in their own white). The brightest pixel
// of a button's picture is its icon's or title's colour; every theme change below re-colours the
// screen as the application does.
TEST_F(ChartScreenFixture, ToolbarIconsAndTitlesTakeTheThemesTint)
{
    if (!window) SKIP_MISSING_PEER() << "no OpenGL ES surface";
    const QColor orange(255, 131, 0), white(255, 255, 255);
    const struct {
        int theme, style;
        QColor tint;
    } cases[] = {{4, 0, orange}, {4, 1, white}, {2, 0, white}, {4, 0, orange}, {6, 0, white}, {4, 2, white}};
    app::Settings* settings = controller->settings();
    for (const auto& c : cases) {
        SCOPED_TRACE("theme " + std::to_string(c.theme) + ", style " + std::to_string(c.style));
        settings->setColorStyle(c.style);
        delegate->setAppTheme(c.theme);
        delegate->reloadUI(true);
        showAt(700, 500);
        showChartFrame();
        const QImage picture = ui::ScreenPicture::grab(*screen).convertToFormat(QImage::Format_RGB32);
        for (int tag : {100, 111}) {  // the menu and night-vision buttons, always enabled
            kit::KVToolbarButton* button = screen->toolbar()->button(tag);
            ASSERT_NE(button, nullptr);
            ASSERT_TRUE(button->isVisible());
            EXPECT_EQ(button->titleColor().name(), c.tint.name());
            const QRect area(button->mapTo(screen.get(), QPoint(0, 0)), button->size());
            QColor brightest(Qt::black);
            for (int y = area.top(); y <= area.bottom(); y++)
                for (int x = area.left(); x <= area.right(); x++) {
                    const QColor pixel = picture.pixelColor(x, y);
                    if (pixel.red() + pixel.green() + pixel.blue() >
                        brightest.red() + brightest.green() + brightest.blue())
                        brightest = pixel;
                }
            EXPECT_NEAR(brightest.red(), c.tint.red(), 12) << tag;
            EXPECT_NEAR(brightest.green(), c.tint.green(), 12) << tag;
            EXPECT_NEAR(brightest.blue(), c.tint.blue(), 12) << tag;
        }
    }
    settings->setColorStyle(0);
}

// Pictures of the chart screen in every theme the application draws, for review.
TEST_F(ChartScreenFixture, PicturesInEveryTheme)
{
    if (!window) SKIP_MISSING_PEER() << "no OpenGL ES surface";
    fnd::UserDefaults::standard().setBool("DisplayZoomButtons", true);
    controller->centerObject_withAnimation(sky.bodyID(0), false);
    controller->setDisplayFOV(3);
    const std::string folder = ZENITHARA_BINARY_DIR "/pictures/chart-screen/";
    for (const auto& [theme, name] : {std::pair{2, "standard"}, {4, "orange"}, {6, "eclipse"}, {3, "night"}}) {
        // A theme change as the application makes it: the theme, then the reload in place.
        delegate->setAppTheme(theme);
        delegate->reloadUI(true);
        showAt(700, 500);
        showChartFrame();
        std::string error;
        ASSERT_TRUE(ui::ScreenPicture::write(*screen, folder + "theme-" + name + ".png", &error)) << error;
    }
}

}  // namespace
