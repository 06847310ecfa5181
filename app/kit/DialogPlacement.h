// Where the program's dialogs and secondary windows appear: each one with a parent is, when it
// is first shown, made no larger than the available area of the screen its parent is on (less a
// margin) and centred on its parent's window, kept inside that area. A dialog whose content is
// taller than the room left gets a scroll bar from its screen's own scroll area; the placement
// never makes a window smaller than its layout's minimum. Secondary windows are dialog-type windows
// of their parent, which the window system keeps above the parent's window (transient for it).
#pragma once

#include <QRect>
#include <QSize>

class QApplication;
class QWidget;

namespace kit {

class DialogPlacement {
public:
    DialogPlacement() = delete;
    // Places every window of the application that has a parent, as it is first shown.
    static void install(QApplication& application);
    // The frame for a window of the size over the parent's frame within the available area:
    // the size clamped to the area less the margin on each side, centred on the parent and
    // moved inside the area.
    static QRect placed(QSize size, const QRect& parent, const QRect& available, int margin = kMargin);
    // Places the window now.
    static void place(QWidget& window);
    // Makes the widget a secondary window over parent (over the program's main window when parent
    // is null): a dialog-type window, transient for the parent's window, so that the window system
    // keeps it above that window; it blocks nothing unless its modality is set. An Escape that no
    // widget of the window takes closes it.
    static void makeSecondaryWindow(QWidget& window, QWidget* parent);
    // The program's main window: the first shown top-level main window, or null.
    static QWidget* mainWindow();
    static constexpr int kMargin = 24;
};

}  // namespace kit
