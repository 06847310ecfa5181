// The telescope's controls on the chart screen: the control panel above the toolbar (made on
// first use, kept for the life of the chart screen), the alignment panel that takes its place
// while a Wi-Fi AUX mount aligns, the telescope status strip under the status bar and the focuser
// screen. It decides when each may appear, where it goes and which alert the user sees instead.
//
// The chart screen sits beside the telescope screens, so what this needs of it (the toolbar's
// and the status bar's frames, the time-flow panel, the menus, the telescope button's picture)
// arrives as functions the program sets.
#pragma once

#include "ScopeFocuserControlViewController.h"
#include "TelescopeSession.h"

#include <QPoint>
#include <QPointer>
#include <QRect>
#include <QSize>

#include <functional>
#include <memory>

class QWidget;

namespace kit {
class SettingsSubviewTableController;
}

namespace app {

class ScopeControlViewController;

class ChartScopeControls {
public:
    struct Screen {
        QWidget* chartView = nullptr;  // where the panels are laid, over the chart
        std::function<QRect()> toolbarFrame;  // a null rect when the toolbar is not shown
        std::function<QRect()> statusBarFrame;
        std::function<bool()> timeFlowVisible;
        std::function<void()> hideTimeFlow;  // and records it hidden
        std::function<void()> hideMenus;
        std::function<void()> dismissTimeDateEditor;  // when open
        // The telescope button's picture, "v7-Close-outlined" while the panel is shown, else
        // "v7-Telescope", cross-faded over kScopeButtonFadeSeconds.
        std::function<void(bool panelShown)> setScopeButtonShown;
        std::function<void()> showScopePresets;  // the settings' telescope preset list
        std::function<void()> updateHUD;
        std::function<bool()> landscapeOrTablet;
        std::function<double()> chartXOffset;
        std::function<void(bool visible)> setScopeControlVisible;  // recorded in the settings document
        std::function<bool()> meridianShown;
        std::function<void(bool)> setMeridianShown;
    };

    static constexpr double kScopeButtonFadeSeconds = 0.3;

    // The session is borrowed and outlives these controls.
    ChartScopeControls(TelescopeSession& session, TelescopeSession::PresetProvider selectedPreset, Screen screen);
    ~ChartScopeControls();
    ChartScopeControls(const ChartScopeControls&) = delete;
    ChartScopeControls& operator=(const ChartScopeControls&) = delete;

    bool scopeControlsVisible() const;
    // A user's request (the toolbar's or the main menu's telescope button: sender set).
    void toggleScopeControlView(QWidget* sender);
    void showScopeControl(bool show);
    void createScopeControl();
    void positionScopeControlView();
    void showQVAlignPanel(bool show);
    void showFocuserControlView(QWidget* sender);
    // The hand-control settings ("Scope Setup") of the selected preset; the presets alert without one.
    void showScopeSetup(QWidget* sender);
    void installScopeStatus(QWidget* statusView, bool installIt);
    ScopeControlViewController* scopeControlViewController() const { return panel_.get(); }
    ScopeFocuserControlViewController* focuserControlViewController() const { return focuser_; }
    // What the program hands the panel once it exists (chart hooks and more).
    void setPanelCreatedHandler(std::function<void(ScopeControlViewController&)> handler)
    {
        panelCreated_ = std::move(handler);
    }
    // The panel's width the first time it was laid out in the process.
    static int designWidth();
    static bool meridianForced();

private:
    void alert(const std::string& title, const std::string& message, std::vector<SessionAlert::Action> actions);
    // "No Telescope Presets", with "Add Preset" opening the settings' preset list.
    void noPresetsAlert();
    // The page in a navigation stack of a window-modal dialog over the sender's window.
    void presentModally(kit::SettingsSubviewTableController* page, QWidget* sender, QSize size);
    // Moves both widgets from where they are to their places over the alignment panel's slide.
    void slide(QWidget* first, QPoint firstTo, QWidget* second, QPoint secondTo, std::function<void()> finished);

    TelescopeSession& session_;
    TelescopeSession::PresetProvider selectedPreset_;
    Screen screen_;
    std::unique_ptr<ScopeControlViewController> panel_;
    std::function<void(ScopeControlViewController&)> panelCreated_;
    QPointer<ScopeFocuserControlViewController> focuser_;
    bool oldDrawMeridian_ = false;
    bool panelShown_ = false;
};

}  // namespace app
