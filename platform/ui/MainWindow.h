// The program's top-level window: a QMainWindow whose central widget is the screen it shows.
// Escape that no widget took goes to onEscape, which closes the front-most menu, panel or hint
// of the screen; it never closes the window (Quit, Ctrl+Q and the window's close button do).
// Other keys that no widget took go to onKey with their Qt key code (the same as the character
// for "+", "=" and "-"). onShownChanged tells when the window goes out of sight (minimised or
// hidden: false) and comes back (true).
#pragma once

#include <QMainWindow>

#include <functional>

namespace ui {

class MainWindow : public QMainWindow {
public:
    explicit MainWindow(QWidget* parent = nullptr);
    std::function<void()> onEscape;
    std::function<void(int key)> onKey;
    std::function<void(bool shown)> onShownChanged;

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void changeEvent(QEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    void setShown(bool shown);
    bool shown_ = false;
};

}  // namespace ui
