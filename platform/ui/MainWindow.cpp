#include "MainWindow.h"

#include <QKeyEvent>

namespace ui {

MainWindow::MainWindow(QWidget* parent) : QMainWindow(parent) {}

void MainWindow::keyPressEvent(QKeyEvent* event)
{
    const int key = event->key();
    if (key == Qt::Key_Escape || key == Qt::Key_Q) {
        close();
        return;
    }
    if (onKey) {
        onKey(key);
        return;
    }
    QMainWindow::keyPressEvent(event);
}

}  // namespace ui
