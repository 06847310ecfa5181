// The theme as Qt draws it: a QPalette and a style sheet made from the theme's colours, installed
// on the application so that every screen, dialog, menu, tooltip and message box follows the
// theme. Night vision is dim red on black with nothing brighter: every colour of its palette and
// style sheet has no green and no blue.
#pragma once

#include <QPalette>
#include <QString>

class QApplication;

namespace kit {

class KVThemeStyle {
public:
    KVThemeStyle() = delete;

    static QPalette paletteForTheme(int theme);
    static QString styleSheetForTheme(int theme);
    // Applies the current theme to the application now and after every theme change (until the
    // application ends); a second call only applies the theme again. Qt's own dialogs stand in
    // for the desktop's file dialogs, which would ignore the theme.
    static void install(QApplication& application);
    // What a theme change does to the running interface: the table cells' cached colours are
    // emptied (KVTableViewCell::appThemeChanged), the application takes the new palette and
    // style sheet, and every table cell takes its colours again.
    static void reloadForThemeChange(QApplication& application);
    static void apply(QApplication& application, int theme);
    // True when the colour is a shade of pure red (or black): what night vision allows.
    static bool isNightVisionColor(const QColor& color);
    // A colour with its alpha, as a style sheet writes it: rgba(r,g,b,a) with a from 0 to 255.
    static QString cssColor(const QColor& color);
};

}  // namespace kit
