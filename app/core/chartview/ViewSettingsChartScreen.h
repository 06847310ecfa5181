// A second chart screen that shows one settings document without keeping it: a chart of its own
// (over the main chart's sky database) in an OpenGL widget, with a chart screen controller in
// view-settings mode that reads the document. The main chart, the current controller and the
// current settings document stay as they are. Shown in a navigation stack of its own, presented
// over a parent screen, and closed with the bar's Done button.
#pragma once

#include "KVViewController.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>

class CSkyDatabase;

namespace fnd {
class UserDefaults;
}

namespace ui {
class GLWidget;
}

namespace kit {
class KVNavigationController;
}

namespace app {

class ChartView;
class ChartViewController;
class UserProfile;

class ViewSettingsChartScreen : public kit::KVViewController {
public:
    // The chart's controller works on the user's profile and the settings store handed in.
    ViewSettingsChartScreen(CSkyDatabase* database, UserProfile& profile, fnd::UserDefaults& defaults,
                            QWidget* parent = nullptr);
    ~ViewSettingsChartScreen() override;

    // Reads a settings document into this screen's chart (its own place included) and asks for
    // a frame; the file may be removed as soon as this returns (before the chart exists, its
    // text is kept until then).
    void readSettingsFromPath(const std::string& path);
    // The chart is made once the widget's GL context exists (its first paint), since the chart
    // view sets up its GL programs as it is made; then onChartReady runs.
    std::function<void()> onChartReady;

    // Builds the screen, reads the document, titles the screen (when a title is given) and
    // presents it as the root of a new navigation stack over parent, window-modal, with a Done
    // button on the right of the bar. The stack is deleted when it closes.
    static ViewSettingsChartScreen* showSettingsAtPath(CSkyDatabase* database, UserProfile& profile,
                                                       fnd::UserDefaults& defaults, const std::string& path,
                                                       QWidget* parent, const std::string& title);

    // The Done button: the chart lets go of its GL objects, then the stack closes.
    void doneTouched();

    ChartView* chartView() const { return view_.get(); }
    ChartViewController* chartViewController() const { return controller_.get(); }
    ui::GLWidget* chartWidget() const { return widget_; }
    kit::KVNavigationController* navigationController() const;
    // The stack's bar follows the theme with the screen.
    void applyTheme() override;

private:
    // The chart and its controller go while the widget's GL context still exists.
    void cleanupAndDealloc();
    void makeChart();

    CSkyDatabase* database_;
    UserProfile& profile_;
    fnd::UserDefaults& defaults_;
    std::optional<std::string> pendingDocument_;
    bool cleanedUp_ = false;
    ui::GLWidget* widget_;
    std::unique_ptr<ChartView> view_;
    std::unique_ptr<ChartViewController> controller_;
};

}  // namespace app
