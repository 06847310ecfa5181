#include "DialogPlacement.h"

#include <QApplication>
#include <QEvent>
#include <QKeyEvent>
#include <QMainWindow>
#include <QScreen>
#include <QWidget>

#include <algorithm>

namespace kit {

namespace {

// Places a window with a parent at its first showing (a window shown again keeps where the user
// put it).
class Placer : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* object, QEvent* event) override
    {
        if (event->type() != QEvent::Show || !object->isWidgetType()) return false;
        auto* widget = static_cast<QWidget*>(object);
        if (!widget->isWindow() || !widget->parentWidget() || widget->property(kPlaced).toBool()) return false;
        const Qt::WindowType type = widget->windowType();
        if (type != Qt::Dialog && type != Qt::Window && type != Qt::Sheet) return false;
        widget->setProperty(kPlaced, true);
        DialogPlacement::place(*widget);
        return false;
    }

private:
    static constexpr const char* kPlaced = "kitDialogPlaced";
};

// Closes the secondary window it watches on an Escape that nothing inside the window took.
class EscapeCloser : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* object, QEvent* event) override
    {
        if (event->type() != QEvent::KeyPress || !object->isWidgetType()) return false;
        const auto* key = static_cast<QKeyEvent*>(event);
        auto* window = static_cast<QWidget*>(object);
        if (key->key() != Qt::Key_Escape || key->modifiers() != Qt::NoModifier || !window->isWindow()) return false;
        window->close();
        return true;
    }
};

}  // namespace

QRect DialogPlacement::placed(QSize size, const QRect& parent, const QRect& available, int margin)
{
    const QRect room = available.adjusted(margin, margin, -margin, -margin);
    size = size.boundedTo(room.size());
    QRect frame(QPoint(0, 0), size);
    frame.moveCenter(parent.center());
    frame.moveLeft(std::clamp(frame.left(), room.left(), std::max(room.left(), room.right() + 1 - size.width())));
    frame.moveTop(std::clamp(frame.top(), room.top(), std::max(room.top(), room.bottom() + 1 - size.height())));
    return frame;
}

void DialogPlacement::place(QWidget& window)
{
    QWidget* parentWindow = window.parentWidget() ? window.parentWidget()->window() : nullptr;
    if (!parentWindow) return;
    QScreen* screen = parentWindow->screen();
    if (!screen) return;
    const QRect parent(parentWindow->mapToGlobal(QPoint(0, 0)), parentWindow->size());
    const QRect frame = placed(window.size(), parent, screen->availableGeometry());
    window.resize(frame.size().expandedTo(window.minimumSize()));
    window.move(frame.topLeft());
}

void DialogPlacement::makeSecondaryWindow(QWidget& window, QWidget* parent)
{
    if (!parent) parent = mainWindow();
    if (parent == &window || (parent && window.isAncestorOf(parent))) parent = nullptr;
    // The window system marks a window transient for its parent only when it is of a dialog type.
    window.setParent(parent, (window.windowFlags() & ~Qt::WindowType_Mask) | Qt::Dialog);
    // Escape closes the front-most screen (a key a widget of the screen took stays its own).
    static auto* closer = new EscapeCloser(QCoreApplication::instance());
    window.removeEventFilter(closer);
    window.installEventFilter(closer);
}

QWidget* DialogPlacement::mainWindow()
{
    for (QWidget* window : QApplication::topLevelWidgets())
        if (qobject_cast<QMainWindow*>(window) && window->isVisible()) return window;
    return nullptr;
}

void DialogPlacement::install(QApplication& application)
{
    static bool installed = false;
    if (installed) return;
    installed = true;
    application.installEventFilter(new Placer(&application));
}

}  // namespace kit
