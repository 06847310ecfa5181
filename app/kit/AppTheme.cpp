/*
 * Holds the theme number and the chart colour style in two process-wide atomics and works out each
 * colour from them on every call. No colour is cached, so a control takes on a new theme by asking
 * again when the notification arrives. Only setAppTheme posts that notification: restore and
 * setChartColorStyle change the values silently.
 */
#include "AppTheme.h"

#include "KVColor.h"
#include "NotificationCenter.h"
#include "UserDefaults.h"

#include <atomic>

namespace kit {

namespace {
std::atomic<int> gTheme{AppTheme::kDefault};
std::atomic<int> gChartColorStyle{0};
}  // namespace

int AppTheme::appTheme() { return gTheme.load(); }

void AppTheme::setAppTheme(int theme)
{
    // The new number is stored before the post, so handlers that ask for colours during the
    // notification already get the new theme.
    gTheme = theme;
    auto& defaults = fnd::UserDefaults::standard();
    defaults.setInteger(kDefaultsKey, theme);
    defaults.synchronize();
    fnd::NotificationCenter::defaultCenter().post(kDidChangeNotification);
}

void AppTheme::restore()
{
    // A missing value, one that is not an integer, or 0 gives theme 2. Any other integer is kept
    // as it stands: a saved 3 gives 3, and a saved 9 stays 9 and falls to the default branches
    // below.
    const auto saved = fnd::UserDefaults::standard().objectForKey(kDefaultsKey);
    // 0 (or nothing) means that no theme was stored.
    gTheme = saved.is_number_integer() && saved.get<int>() != 0 ? saved.get<int>() : kDefault;
}

void AppTheme::setChartColorStyle(int style) { gChartColorStyle = style; }
int AppTheme::chartColorStyle() { return gChartColorStyle.load(); }

QColor AppTheme::controlBackgroundColorOpaque()
{
    return isNightVision() ? QColor::fromRgbF(0.1f, 0, 0, 1) : QColor(27, 30, 55);
}

QColor AppTheme::controlBackgroundColor()
{
    QColor color = controlBackgroundColorOpaque();
    if (!isNightVision()) color.setAlphaF(0.7f);
    return color;
}

QColor AppTheme::defaultControlViewsBackgroundColor()
{
    // Outside theme 4 this is the night red or white, since the tint turns orange in theme 4
    // alone.
    return appTheme() == 4 ? KVColor::corvantaGray() : defaultTintColor();
}

QColor AppTheme::getHUDColor()
{
    // Tested before night vision, so the inverted chart gets black text in that theme too.
    if (chartColorStyle() == 2) return Qt::black;
    return isNightVision() ? QColor::fromRgbF(0.8f, 0, 0, 1) : QColor(Qt::white);
}

QColor AppTheme::controlHighlightColor()
{
    switch (appTheme()) {
    // red700's red alone: its green and blue would glow in night vision.
    case kNightVision: return QColor(KVColor::red700().red(), 0, 0);
    case 4: return corvantaOrange();
    default: return KVColor::purple600();
    }
}

QColor AppTheme::corvantaOrange() { return KVColor::corvantaOrange(); }
// The maker orange at half intensity, as every darker shade of the kit is made.
QColor AppTheme::corvantaOrangeDarker()
{
    // Halves the three channels and keeps alpha: (1.0, 0.5, 0.2) would become (0.5, 0.25, 0.1).
    QColor orange = corvantaOrange();
    return QColor::fromRgbF(orange.redF() / 2, orange.greenF() / 2, orange.blueF() / 2, orange.alphaF());
}
QColor AppTheme::umbravaOrange() { return KVColor::umbravaOrange(); }
QColor AppTheme::umbravaBlue() { return KVColor::umbravaBlue(); }

QColor AppTheme::defaultTintColor()
{
    // The order of the tests matters. Night vision comes first so that a grey chart style cannot
    // bring white into it, and the style comes before the theme: theme 4 with style 1 is white,
    // with style 0 orange.
    if (isNightVision()) return QColor::fromRgbF(0.75f, 0, 0, 1);
    const int style = gChartColorStyle.load();
    if (style == 1 || style == 2) return Qt::white;
    return appTheme() == 4 ? corvantaOrange() : QColor(Qt::white);
}

QColor AppTheme::themeHighlightColor()
{
    switch (appTheme()) {
    case kNightVision: return QColor::fromRgbF(1, 0, 0, 1);
    case 4: return corvantaOrange();
    case 6: return umbravaOrange();
    default: return KVColor::purple200();
    }
}

QColor AppTheme::themeHighlight2Color()
{
    switch (appTheme()) {
    // red700's red alone, as for the control highlight.
    case kNightVision: return QColor(KVColor::red700().red(), 0, 0);
    case 4: return corvantaOrange();
    case 6: return umbravaOrange();
    default: return KVColor::purple300();
    }
}

QColor AppTheme::themeLabelColor()
{
    return isNightVision() ? QColor::fromRgbF(1, 0, 0, 1) : QColor::fromRgbF(0.75f, 0.75f, 0.75f, 1);
}

QColor AppTheme::themeTintColor()
{
    // Unlike the highlight colours, theme 4 uses the half-intensity orange here and theme 6 the
    // blue.
    switch (appTheme()) {
    case kNightVision: return QColor::fromRgbF(1, 0, 0, 1);
    case 4: return corvantaOrangeDarker();
    case 6: return umbravaBlue();
    default: return KVColor::purple400();
    }
}

QColor AppTheme::viewBackgroundColor()
{
    return isNightVision() ? QColor::fromRgbF(0.1f, 0, 0, 1) : KVColor::purple900();
}

}  // namespace kit
