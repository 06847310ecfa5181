// The application's start-up: opens the sky catalogues, makes the chart view in the window and
// restores the current settings document, then applies the command line's time, place, field
// and centre. Owns the database and the chart view for the life of the process.
#pragma once

#include "ChartView.h"
#include "ChartViewController.h"
#include "LaunchOptions.h"
#include "Window.h"

#include <memory>
#include <string>

class CSkyDatabase;

namespace app {

class ZenitharaAppDelegate {
public:
    // Registers the default values of the user defaults.
    ZenitharaAppDelegate();
    ~ZenitharaAppDelegate();

    // Opens the catalogues and builds the chart view as the window's root view.
    void launch(ui::Window& window, const LaunchOptions& options);

    CSkyDatabase* skyData() const { return pSkyData_.get(); }
    ChartView* chartView() const { return chartView_.get(); }
    ChartViewController* chartViewController() const { return controller_.get(); }
    bool initialized() const { return initialized_; }
    // Draws one frame even while the application is not yet active (0.1 s after launch).
    void forceInitialDraw();
    // Number of catalogues that opened.
    int openedCatalogues() const { return opened_; }

    // The current settings document in the Documents folder.
    static std::string currentSettingsPath();
    // Time, place, field and centre from the command line onto the chart.
    static void applyOptions(ChartView& view, const LaunchOptions& options);

private:
    void openCatalogues();

    std::unique_ptr<CSkyDatabase> pSkyData_;
    std::unique_ptr<ChartView> chartView_;
    std::unique_ptr<ChartViewController> controller_;
    bool initialized_ = false;
    int opened_ = 0;
};

// Draws one frame and writes it as PNG; false with the reason in *error.
bool WriteSnapshot(ui::Window& window, ChartView& view, const std::string& path, std::string* error);

}  // namespace app
