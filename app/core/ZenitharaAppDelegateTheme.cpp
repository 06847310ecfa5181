// The application delegate's part in the themes: restoring the stored theme, the night-vision
// switch and the interface reload that follows a theme change. The colours are the kit's.
#include "AppTheme.h"
#include "ChartView.h"
#include "ChartViewController.h"
#include "KVTableViewCell.h"
#include "Settings.h"
#include "UserDefaults.h"
#include "ZenitharaAppDelegate.h"

namespace app {

namespace {
ui::Color FromQColor(const QColor& color) { return {color.redF(), color.greenF(), color.blueF(), color.alphaF()}; }
}  // namespace

int ZenitharaAppDelegate::appTheme() { return kit::AppTheme::appTheme(); }

void ZenitharaAppDelegate::setAppTheme(int theme) { kit::AppTheme::setAppTheme(theme); }

// A missing value, one that is not an integer and 0 all count as no stored theme, and the default
// theme is used.
void ZenitharaAppDelegate::restoreSavedTheme()
{
    const nlohmann::json saved = fnd::UserDefaults::standard().objectForKey(kit::AppTheme::kDefaultsKey);
    const int theme = saved.is_number_integer() ? saved.get<int>() : 0;
    setAppTheme(theme != 0 ? theme : defaultTheme());
}

// Switches night vision on or off and returns the theme now in force. From theme 4, the first call
// stores 4 and returns 3; the second reads 4 back and returns it.
int ZenitharaAppDelegate::toggleNightVision()
{
    fnd::UserDefaults& defaults = fnd::UserDefaults::standard();
    int theme = kThemeNightVision;
    if (isNightVision()) {
        const nlohmann::json restore = defaults.objectForKey(kThemeRestoreKey);
        theme = restore.is_number_integer() ? restore.get<int>() : 0;
        // A stored night-vision theme would make switching off do nothing, so the default takes
        // its place, as it does when nothing usable is stored.
        if (theme == 0 || theme == kThemeNightVision) theme = defaultTheme();
    } else {
        // The present theme must be stored before setAppTheme below replaces it.
        defaults.setInteger(kThemeRestoreKey, appTheme());
        defaults.synchronize();
    }
    setAppTheme(theme);
    // Comes after the theme is set, so that what is reloaded takes the new colours.
    reloadUI(true);
    return theme;
}

void ZenitharaAppDelegate::setWindowTintColor()
{
    if (ChartViewController* controller = ChartViewController::currentController()) controller->adjustColorScheme();
}

void ZenitharaAppDelegate::reloadUI(bool reloadInPlace)
{
    setWindowTintColor();
    // Table cells keep their colours until told.
    kit::KVTableViewCell::appThemeChanged();
    // Without reloadInPlace only the chart's colour scheme and the table cells are told of the
    // change.
    if (!reloadInPlace) return;
    ChartViewController* controller = ChartViewController::currentController();
    if (!controller) return;
    // The style keeps its value; it is passed through its setter again for the sake of what the
    // setter does.
    controller->settings()->setColorStyle(controller->settings()->colorStyle);
    if (ChartView* view = controller->chartView()) view->drawImmediately();
}

ui::Color ZenitharaAppDelegate::defaultTintColor() { return FromQColor(kit::AppTheme::defaultTintColor()); }
ui::Color ZenitharaAppDelegate::controlBackgroundColor() { return FromQColor(kit::AppTheme::controlBackgroundColor()); }
ui::Color ZenitharaAppDelegate::getHUDColor() { return FromQColor(kit::AppTheme::getHUDColor()); }
ui::Color ZenitharaAppDelegate::defaultControlViewsBackgroundColor()
{
    return FromQColor(kit::AppTheme::defaultControlViewsBackgroundColor());
}

}  // namespace app
