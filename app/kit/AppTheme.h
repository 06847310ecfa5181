// The interface theme the whole application is drawn in, and the colours that follow from it.
// The number is kept in the user defaults under "AppTheme2"; every change (also to the same
// value) posts "ZenitharaAppThemeThemeDidChangeNotification" on the posting thread, so that
// every themed control has re-coloured itself before setAppTheme returns.
//
// Themes: 2 the default (purple) theme, 3 night vision (only shades of pure red on black),
// 4 and 5 the maker themes, 6 the eclipse companion's; any other number draws as the default.
#pragma once

#include <QColor>

namespace kit {

class AppTheme {
public:
    AppTheme() = delete;

    static constexpr int kDefault = 2;
    static constexpr int kNightVision = 3;
    static constexpr const char* kDidChangeNotification = "ZenitharaAppThemeThemeDidChangeNotification";
    static constexpr const char* kDefaultsKey = "AppTheme2";

    static int appTheme();
    // Stores the theme in the user defaults, writes them, and posts the change notification.
    static void setAppTheme(int theme);
    // Reads the saved theme from the user defaults (the default theme when none was saved).
    static void restore();
    static bool isNightVision() { return appTheme() == kNightVision; }

    // The controls' background: the opaque colour, seen through at 70 % (night vision: opaque).
    static QColor controlBackgroundColor();
    static QColor controlBackgroundColorOpaque();
    // Night vision: the red of KVColor::red700 alone.
    static QColor controlHighlightColor();
    static QColor corvantaOrange();
    static QColor corvantaOrangeDarker();
    static QColor umbravaOrange();
    static QColor umbravaBlue();
    // Night vision (0.75, 0, 0); white for the chart's grey colour styles (1 and 2, as the
    // chart's settings report them through setChartColorStyle); the maker orange in theme 4.
    static QColor defaultTintColor();
    // The colour style of the current chart (0, 1 or 2; 2 the inverted style with a light
    // background), which the tint and the HUD colour follow.
    static void setChartColorStyle(int style);
    static int chartColorStyle();
    // The background of the control views: the maker grey in theme 4, else the default tint.
    static QColor defaultControlViewsBackgroundColor();
    // The chart screen's on-screen texts: black over the inverted chart, else night red or white.
    static QColor getHUDColor();
    static QColor themeHighlightColor();
    static QColor themeHighlight2Color();
    static QColor themeLabelColor();
    static QColor themeTintColor();
    static QColor viewBackgroundColor();
};

}  // namespace kit
