// The program's top-level window: a QMainWindow whose central widget is the screen it shows.
// Escape or Q closes it (and so ends the program); other keys that no widget took go to onKey
// with their Qt key code (the same as the character for "+", "=" and "-").
#pragma once

#include <QMainWindow>

#include <functional>

namespace ui {

class MainWindow : public QMainWindow {
public:
    explicit MainWindow(QWidget* parent = nullptr);
    std::function<void(int key)> onKey;

protected:
    void keyPressEvent(QKeyEvent* event) override;
};

}  // namespace ui
