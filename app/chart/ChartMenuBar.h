// The main window's menu bar: every command of the toolbar, the main menu and the Observe menu,
// grouped as a desktop program groups them, each with its keyboard shortcut shown beside it
// (the platform's standard keys where it has them: Ctrl+F search, Ctrl+, settings, Ctrl+Q quit,
// F1 help, F11 full screen; and N night vision, Space to start or stop the time flow, the arrows
// to pan and + and - to zoom). A command that opens a screen opens the same screen-directory
// entry as its toolbar or menu twin, and is disabled with the same tooltip while that screen is
// not available. The shortcuts act while the main window is active and the focused widget does
// not take the key itself (a text field keeps its letters and arrows).
#pragma once

#include <QColor>
#include <QObject>
#include <QString>

#include <functional>
#include <string>
#include <vector>

class QAction;
class QMainWindow;
class QMenu;

namespace app {

class ChartScreen;

class ChartMenuBar : public QObject {
public:
    struct Command {
        QAction* action;
        // The screen-directory entry the command opens; empty for a command that acts itself.
        std::string key;
        // The toolbar button doing the same (its tag), or 0.
        int toolbarTag;
    };

    // Builds the menus into the window's menu bar; the window keeps the actions, so that their
    // shortcuts work wherever the menu bar is drawn.
    ChartMenuBar(QMainWindow& window, ChartScreen& screen);

    const std::vector<Command>& commands() const { return commands_; }
    // The command whose action has the object name ("search", "nightVision", "quit", ...).
    QAction* action(const QString& name) const;
    // Enables the commands whose screens can open now (the program joins screens after the menu
    // bar is made); run again whenever a menu opens.
    void updateAvailability();
    // Draws the commands' icons in the theme's tint again when the theme changed since they were
    // drawn (night vision's red); run whenever a menu opens.
    void updateIcons();

    // Steps the chart's centre by a tenth of the view toward the given side (dx, dy of -1, 0 or
    // 1; dy of -1 is up).
    static void panChart(ChartScreen& screen, int dx, int dy);
    // Starts the time flow forward when it stands, stops it when it runs.
    static void toggleTimeFlow(ChartScreen& screen);

private:
    QAction* add(QMenu* menu, const char* name, const QString& title, const std::string& key, int toolbarTag = 0,
                 std::function<void()> run = {});

    QMainWindow& window_;
    ChartScreen& screen_;
    std::vector<Command> commands_;
    // The tint the icons were drawn in.
    QColor iconTint_;
};

}  // namespace app
