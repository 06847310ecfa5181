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
// The keyboard overlay covers whatever it is laid over.
constexpr double kKeyboardOverlaySide = 10000;
ui::Color FromQColor(const QColor& color) { return {color.redF(), color.greenF(), color.blueF(), color.alphaF()}; }
}  // namespace

int ZenitharaAppDelegate::appTheme() { return kit::AppTheme::appTheme(); }

void ZenitharaAppDelegate::setAppTheme(int theme) { kit::AppTheme::setAppTheme(theme); }

// Zero stands for no stored theme. A missing value, one that isn't an integer, or 0 leads to the
// default theme.
void ZenitharaAppDelegate::restoreSavedTheme()
{
    const nlohmann::json saved = defaults_.objectForKey(kit::AppTheme::kDefaultsKey);
    const int theme = saved.is_number_integer() ? saved.get<int>() : 0;
    setAppTheme(theme != 0 ? theme : defaultTheme());
}

// Switching on remembers the current theme under kThemeRestoreKey; switching off goes back to it.
// The interface is then reloaded in place, without rebuilding the chart screen.
int ZenitharaAppDelegate::toggleNightVision()
{
    fnd::UserDefaults& defaults = defaults_;
    int theme = kThemeNightVision;
    if (isNightVision()) {
        const nlohmann::json restore = defaults.objectForKey(kThemeRestoreKey);
        theme = restore.is_number_integer() ? restore.get<int>() : 0;
        // A remembered night vision theme is refused as well, or switching off would leave night
        // vision on.
        if (theme == 0 || theme == kThemeNightVision) theme = defaultTheme();
    } else {
        // Stored before setAppTheme below, after which appTheme() would no longer give the theme
        // to go back to.
        defaults.setInteger(kThemeRestoreKey, appTheme());
        defaults.synchronize();
    }
    setAppTheme(theme);
    reloadUI(true);
    return theme;
}

void ZenitharaAppDelegate::setWindowTintColor()
{
    if (chartController_) chartController_->adjustColorScheme();
}

void ZenitharaAppDelegate::reloadUI(bool reloadInPlace)
{
    // A full reload builds the screen first, so that the tinting below reaches the new one.
    if (!reloadInPlace) buildChartScreen();
    setWindowTintColor();
    // Made the first time night vision is found on and then kept for later reloads. It is a dark
    // red at 80% opacity that takes no input itself.
    if (isNightVision() && !keyboardOverlay_) {
        keyboardOverlay_ = std::make_unique<ui::View>(ui::Rect{0, 0, kKeyboardOverlaySide, kKeyboardOverlaySide});
        keyboardOverlay_->setBackgroundColor(ui::Color{0.2, 0, 0, 0.8});
        keyboardOverlay_->setUserInteractionEnabled(false);
    }
    // Table cells keep their colours until told.
    kit::KVTableViewCell::appThemeChanged();
    // Read only now, since buildChartScreen may have changed the controller.
    ChartViewController* controller = chartController_;
    if (reloadInPlace && controller) {
        // The style is handed back unchanged: the setter is run so that it acts under the new
        // theme, before the chart is redrawn.
        controller->settings()->setColorStyle(controller->settings()->colorStyle);
        if (ChartView* view = controller->chartView()) view->drawImmediately();
    }
    // The dimmer stays above whatever the reload added.
    if (ui::View* parent = screenDimmerView_ ? screenDimmerView_->superview() : nullptr) {
        // The last subview is the topmost. The parent was fetched beforehand because removal
        // detaches the dimmer from it, and adding it again puts it at the end.
        if (parent->subviews().back() != screenDimmerView_.get()) {
            screenDimmerView_->removeFromSuperview();
            parent->addSubview(screenDimmerView_.get());
        }
    }
}

ui::Color ZenitharaAppDelegate::defaultTintColor() { return FromQColor(kit::AppTheme::defaultTintColor()); }
ui::Color ZenitharaAppDelegate::controlBackgroundColor() { return FromQColor(kit::AppTheme::controlBackgroundColor()); }
ui::Color ZenitharaAppDelegate::getHUDColor() { return FromQColor(kit::AppTheme::getHUDColor()); }
ui::Color ZenitharaAppDelegate::defaultControlViewsBackgroundColor()
{
    return FromQColor(kit::AppTheme::defaultControlViewsBackgroundColor());
}

}  // namespace app
