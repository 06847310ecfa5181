// The program's icons: SVG files drawn for it (resources/icons, compiled into the program as Qt
// resources under ":/icons"), drawn in white on transparent and rendered by Qt SVG at any size,
// so that every use tints them in its theme's colour (night vision's red included). A table maps
// each image name the screens use (the toolbar's, the Observe and main menus', the orbit and
// selection buttons') to its file; several names may share one file.
#pragma once

#include <QIcon>
#include <QImage>
#include <QString>
#include <QStringList>

namespace app {

class AppIcons {
public:
    AppIcons() = delete;
    // Every image name of the table.
    static QStringList names();
    // The resource path of the name's file (":/icons/search.svg"); empty for a name not in the
    // table. A trailing ".png" of the name is ignored.
    static QString fileFor(const QString& name);
    // The icon drawn in white, side × side pixels; a null image for a name not in the table.
    static QImage image(const QString& name, int side);
    // The icon in the theme's tint colour, for menus and buttons.
    static QIcon icon(const QString& name);
};

}  // namespace app
