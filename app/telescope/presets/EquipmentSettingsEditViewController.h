// The base of every screen of the telescope and camera connection wizard and of the pages that
// edit an existing preset. It holds the preset being created or edited (the same object is handed
// from screen to screen), fills the shared header (device icon, title, address, port, scope type
// and mount), numbers the wizard steps in the title, offers a Next action, runs checks off the main
// thread (cancellable, with a deadline; a TCP connection test to the preset's address among them),
// opens the Wirlo adapter's web page, and saves the preset into the user's presets before
// returning to the list.
//
// A screen is made, given its preset and step (setEquipmentSettings, setCreatingNewSettings,
// setWizardStepNumber, setWizardStepNumberMax) and pushed on a navigation stack; it loads its
// table once, when first shown (or through loadViewIfNeeded).
#pragma once

#include <EquipmentSettings.h>
#include <SettingsSubviewTableController.h>

#include <QColor>
#include <QImage>
#include <QString>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

class CTelescope;
class QAction;
class QLabel;
class QProgressBar;

namespace ui {
class NavigationController;
}

namespace kit {
class KVButton;
class KVLabel;
class KVTableViewCell;
}  // namespace kit

namespace app {

class EquipmentSettingsEditViewController;
class TelescopeSession;
class UserProfile;

// What the wizard screens reach beyond themselves. The program sets it once (the screens of
// other folders are joined here); each field left empty falls back to the application's own.
struct EquipmentWizardServices {
    // A wizard step made elsewhere, given the preset, the creating flag, its step and the step count.
    using ScreenMaker =
        std::function<QWidget*(const EquipmentSettings::Ptr& preset, bool creating, uint64_t step, uint64_t stepMax)>;
    UserProfile* profile = nullptr;  // the profile the wizard works on, set by the program
    TelescopeSession* session = nullptr;  // none: no telescope session
    CTelescope* telescope = nullptr;  // default: the session's telescope
    ScreenMaker wiFiDeviceConfiguration;  // "WiFiDeviceConfigurationView"
    ScreenMaker scopeCommunication;  // "ScopeCommunicationView"
    ScreenMaker scopeOptions;  // "ScopeOptionsView"
    ScreenMaker phoneDockSettings;  // the phone dock's page
    // The name of the phone-dock telescope model the user has chosen (the program reads the
    // setting "CradloScopeModel"; none when empty).
    std::function<std::string()> phoneDockModelName;
    // Opens a web page titled title over the screen (default: the desktop's browser).
    std::function<void(const QString& url, const QString& title, QWidget* from)> openWebPage;
    // Shows an alert with one OK button (default: the kit's alert).
    std::function<void(const QString& title, const QString& message)> showAlert;
    // Answers the name of the joined Wi-Fi network, or none, on any thread (default: the kit's
    // remembered name).
    std::function<void(std::function<void(std::optional<std::string>)>)> joinedNetworkQuery;
    // The Wirlo adapter's address on the network (default: its UDP discovery); any thread.
    std::function<std::optional<std::string>()> discoverWirloAddress;
    // The application's activity indicator shown or hidden (default: none shown).
    std::function<void(bool show)> showActivity;
    // The chart screen refreshes its open settings screen.
    std::function<void()> updateSettingsViewController;
    // Real seconds a connection check may take before it is given up (the telescope result -13).
    double connectionCheckDeadline = 30;

    static EquipmentWizardServices& shared();
    UserProfile& userProfile() const;
    TelescopeSession* telescopeSession() const;
    CTelescope* applicationTelescope() const;
    void alert(const QString& title, const QString& message) const;
};

class EquipmentSettingsEditViewController : public kit::SettingsSubviewTableController {
public:
    explicit EquipmentSettingsEditViewController(QWidget* parent = nullptr);
    ~EquipmentSettingsEditViewController() override;

    // --- The hand-on between steps ---------------------------------------------------------------
    bool creatingNewSettings() const { return creatingNewSettings_; }
    void setCreatingNewSettings(bool creating) { creatingNewSettings_ = creating; }
    bool wantsNextButton() const { return wantsNextButton_; }
    void setWantsNextButton(bool wants) { wantsNextButton_ = wants; }
    const EquipmentSettings::Ptr& equipmentSettings() const { return equipmentSettings_; }
    void setEquipmentSettings(EquipmentSettings::Ptr preset) { equipmentSettings_ = std::move(preset); }
    uint64_t wizardStepNumber() const { return wizardStepNumber_; }
    void setWizardStepNumber(uint64_t step) { wizardStepNumber_ = step; }
    uint64_t wizardStepNumberMax() const { return wizardStepNumberMax_; }
    void setWizardStepNumberMax(uint64_t steps) { wizardStepNumberMax_ = steps; }

    // --- Views of the shared header ----------------------------------------------------------------
    QAction* toolbarNextButton() const { return toolbarNextButton_; }
    kit::KVTableViewCell* deviceStatusCell() const { return deviceStatusCell_; }
    QLabel* deviceIconImage() const { return deviceIconImage_; }
    QProgressBar* activityView() const { return activityView_; }
    kit::KVLabel* deviceTitleLabel() const { return deviceTitleLabel_; }
    kit::KVLabel* ipAddressLabel() const { return ipAddressLabel_; }
    kit::KVLabel* ipAddressValue() const { return ipAddressValue_; }
    kit::KVLabel* portNumberLabel() const { return portNumberLabel_; }
    kit::KVLabel* portNumberValue() const { return portNumberValue_; }
    kit::KVLabel* scopeTypeLabel() const { return scopeTypeLabel_; }
    kit::KVLabel* scopeTypeValue() const { return scopeTypeValue_; }
    kit::KVLabel* scopeMountLabel() const { return scopeMountLabel_; }
    kit::KVLabel* scopeMountValue() const { return scopeMountValue_; }
    kit::KVLabel* headerLabel() const { return headerLabel_; }
    kit::KVTableViewCell* headerView() const { return headerView_; }
    kit::KVLabel* descriptiveTextLabel() const { return descriptiveTextLabel_; }
    kit::KVTableViewCell* checkNowCell() const { return checkNowCell_; }
    kit::KVButton* checkNowButton() const { return checkNowButton_; }
    const QString& checkNowButtonTitle() const { return checkNowButtonTitle_; }
    // The check button's title at rest; the button shows it at once unless a check runs.
    void setCheckNowButtonTitle(const QString& title);

    // --- Life cycle --------------------------------------------------------------------------------
    // Runs viewDidLoad once (the first showing does it otherwise).
    void loadViewIfNeeded();
    bool isViewLoaded() const { return loaded_; }
    virtual void viewWillAppear();
    virtual void viewWillDisappear();
    void updateViewTitle();
    virtual void nextButtonTapped() {}
    // What choosing a row of the table does (section and row of the screen's own numbering).
    virtual void tableView_didSelectRowAtIndexPath(int /*section*/, int /*row*/) {}

    // --- Saving and returning ----------------------------------------------------------------------
    // Clears the editing mark, re-saves or adds the preset, alerts on failure, then (pop) returns
    // to the preset list whatever the outcome. done, when given, follows with the outcome.
    void saveEquipmentAndPopBackToListView(bool pop, std::function<void(bool)> done = nullptr);
    // Pops to the nearest preset list below (a screen named kEquipmentSettingsListName), else one
    // screen.
    void popBackToEquipmentSettingsListView();
    // How the screen shows an alert with one OK button (the services' alert by default).
    virtual void showAlert(const QString& title, const QString& message) const;
    static constexpr const char* kEquipmentSettingsListName = "EquipmentSettingsListViewController";

    // --- Looks -------------------------------------------------------------------------------------
    QColor gradientColor() const;
    static QColor gradientColorForEquipmentSettings(const EquipmentSettings* preset);
    QImage equipmentSettingsImageWithSize(double size) const;
    static QImage equipmentSettings_imageWithSize(const EquipmentSettings* preset, double size);
    // The named image at width x height, tinted opaque in night vision; the screen's own drawing
    // of the kind when the bundle has no such image.
    static QImage connectionImage(const QString& name, int width, int height);
    // A row whose accessory is a text field of that width (26 high).
    kit::KVTableViewCell* makeTFCellWithKeyboardType_andWidth(int64_t keyboardType, int width);
    static constexpr int64_t kURLKeyboard = 3;
    // An empty row of a fixed height for widgets of a screen's own.
    static kit::KVTableViewCell* makeFixedCell(int height);
    // Paints a row's accent gradient from gray900 to the colour over the screen's width, in place
    // of the one painted before.
    void styleAccentCell(kit::KVTableViewCell* cell, const QColor& accent) const;

    // --- Connection test (blocking: call it off the main thread) -----------------------------------
    int testConnection() const;
    int testNetworkConnection() const;
    static int testConnectionOfPreset(const EquipmentSettings& preset);
    static int testNetworkConnectionOfPreset(const EquipmentSettings& preset);
    static int testTCPConnectionToIPAddr_andPort(const std::string& address, int port, int32_t protocol = 0);

    // Runs work on a background queue; the function it returns runs on the main loop, unless the
    // check was cancelled or the screen is gone. After checkDeadline() seconds a check still
    // running ends with timedOut instead and its outcome is dropped. Starting a check cancels the
    // one running.
    void startCheck(std::function<std::function<void()>()> work, std::function<void()> timedOut);
    // startCheck for a telescope result code: the deadline gives -13.
    void startConnectionCheck(std::function<int()> work, std::function<void(int)> done);
    void cancelConnectionCheck();
    bool connectionCheckRunning() const { return checkGeneration_ != 0; }
    // The services' deadline unless the screen has one of its own.
    double checkDeadline() const;
    void setCheckDeadline(double seconds) { checkDeadline_ = seconds; }
    // The text a connection result shows: "Connection verified." or the session's error text.
    QString connectionResultText(int result) const;

    // Opens the Wirlo adapter's page: the manual address for a non-zero mode, else the address
    // that discovery finds (off the main thread), else the automatic one.
    static void showWirloSettingsWebPage_withAutomaticIPAddress_orManuaIPAddress_fromController(
        int mode, const std::string& automaticAddress, const std::string& manualAddress, QWidget* from);

    // The navigation stack the screen is on (none when it is on none); pushes a screen on it.
    ui::NavigationController* navigationController() const;
    static ui::NavigationController* navigationControllerOf(const QWidget* screen);
    void pushViewController(QWidget* screen);
    // The hand-on to a following wizard screen of this folder.
    void handOnTo(EquipmentSettingsEditViewController* next, std::optional<uint64_t> stepMax) const;

protected:
    virtual void viewDidLoad() {}
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    // The texts of the header's values from the preset (subclasses add theirs).
    void showHeaderValues();
    // Rows of the screen's table: adds a cell (or a header title) and remembers its section/row.
    int addRow(int section, int row, kit::KVTableViewCell* cell, int height);
    void addHeader(int section, const QString& title);
    void setShowsBackButton(bool shows);
    // Expires when the screen is deleted: work that finishes later checks it first.
    std::weak_ptr<bool> lifetime() const { return alive_; }

private:
    QWidget* makeDeviceStatusContent();

    bool creatingNewSettings_ = false;
    bool wantsNextButton_ = false;
    bool loaded_ = false;
    uint64_t wizardStepNumber_ = 0;
    uint64_t wizardStepNumberMax_ = 0;
    EquipmentSettings::Ptr equipmentSettings_;
    QAction* toolbarNextButton_ = nullptr;
    kit::KVTableViewCell* deviceStatusCell_;
    QLabel* deviceIconImage_;
    QProgressBar* activityView_;
    kit::KVLabel* deviceTitleLabel_;
    kit::KVLabel* ipAddressLabel_;
    kit::KVLabel* ipAddressValue_;
    kit::KVLabel* portNumberLabel_;
    kit::KVLabel* portNumberValue_;
    kit::KVLabel* scopeTypeLabel_;
    kit::KVLabel* scopeTypeValue_;
    kit::KVLabel* scopeMountLabel_;
    kit::KVLabel* scopeMountValue_;
    kit::KVLabel* headerLabel_;
    kit::KVTableViewCell* headerView_;
    kit::KVLabel* descriptiveTextLabel_;
    kit::KVTableViewCell* checkNowCell_;
    kit::KVButton* checkNowButton_;
    QString checkNowButtonTitle_;
    std::vector<std::pair<int, int>> rowIndex_;  // table row -> (section, row); (-1, -1) for headers
    uint64_t checkGeneration_ = 0;
    uint64_t checksStarted_ = 0;
    std::optional<double> checkDeadline_;
    std::shared_ptr<bool> alive_;
};

}  // namespace app
