/*
 * Routes keys that reach the window to the screen's callbacks, and folds show, hide and minimise
 * events into one shown flag.
 */
#include "MainWindow.h"

#include <QKeyEvent>

namespace ui {

MainWindow::MainWindow(QWidget* parent) : QMainWindow(parent) {}

void MainWindow::keyPressEvent(QKeyEvent* event)
{
    const int key = event->key();
    if (key == Qt::Key_Escape) {
        if (onEscape) onEscape();
        return;
    }
    if (onKey) {
        onKey(key);
        return;
    }
    QMainWindow::keyPressEvent(event);
}

void MainWindow::setShown(bool shown)
{
    // Several events can report the same transition, so the callback runs only when the flag
    // really changes.
    if (shown == shown_) return;
    shown_ = shown;
    if (onShownChanged) onShownChanged(shown);
}

void MainWindow::changeEvent(QEvent* event)
{
    // A hidden window can change state too, and must not count as shown for that.
    if (event->type() == QEvent::WindowStateChange) setShown(isVisible() && !isMinimized());
    QMainWindow::changeEvent(event);
}

void MainWindow::showEvent(QShowEvent* event)
{
    QMainWindow::showEvent(event);
    setShown(!isMinimized());
}

void MainWindow::hideEvent(QHideEvent* event)
{
    QMainWindow::hideEvent(event);
    setShown(false);
}

}  // namespace ui
