// The settings screen open while the theme changes under it: pictures in every theme the
// application draws (the standard, the maker's orange, the eclipse companion's and night vision),
// each taken right after the switch, with night vision red on black at once.
#include "SettingsFixture.h"

#include "AppTheme.h"
#include "KVButton.h"
#include "KVNavigationController.h"
#include "NightVisionPicture.h"
#include "ScreenPicture.h"
#include "UserDefaults.h"
#include "UserProfile.h"
#include "ZenitharaAppDelegate.h"

#include <QTest>

namespace {

using settings::SettingsViewController;
using settingstest::SettingsFixture;

TEST_F(SettingsFixture, AnOpenSettingsScreenTakesEveryThemeAtOnce)
{
    app::ZenitharaAppDelegate delegate{app::UserProfile::userProfile(), fnd::UserDefaults::standard()};
    SettingsViewController* root = SettingsViewController::showSettings(*model, app::UserProfile::userProfile(),
                                                                        fnd::UserDefaults::standard(), host);
    QWidget* dialog = root->window();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(dialog));
    root->selectRow(2, 0);
    QApplication::processEvents();
    const std::string folder = ZENITHARA_TEST_OUTPUT_DIR;
    std::filesystem::create_directories(folder);
    const struct {
        int theme;
        const char* name;
    } themes[] = {{2, "standard"}, {4, "orange"}, {6, "eclipse"}, {3, "night"}};
    for (const auto& [theme, name] : themes) {
        // Night vision through its switch, as the toolbar and the main menu turn it on.
        if (theme == 3)
            delegate.toggleNightVision();
        else
            delegate.setAppTheme(theme);
        const std::string path = folder + "/settings-theme-" + name + ".png";
        std::string error;
        ASSERT_TRUE(ui::ScreenPicture::write(*dialog, path, &error)) << error;
        if (theme == 3) {
            EXPECT_TRUE(nighttest::ShowsOnlyRedOnBlack(ui::ScreenPicture::grab(*dialog)));
        } else {
            // The footer's revert button follows the theme's highlight colour (it once kept the
            // colour of the theme the screen was opened in).
            EXPECT_EQ(root->revertButton()->titleColor().name().toStdString(),
                      kit::AppTheme::themeHighlightColor().name().toStdString())
                << name;
        }
    }
    // Off again: back to the eclipse companion's theme it replaced.
    EXPECT_EQ(delegate.toggleNightVision(), 6);
}

}  // namespace
