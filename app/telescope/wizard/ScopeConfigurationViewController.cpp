/*
 * Offers the connection types as table rows and turns a tapped row into a preset of that type and
 * the page that continues from it. A row's section number is also its index in kRows and cells_
 * and its case in the selection handler, so these have to change together. The preset is altered
 * in place as soon as a row is tapped, which is why Cancel reverts it before going back to the
 * list. The Cancel button itself exists only while the page is on show.
 */
#include "ScopeConfigurationViewController.h"

#include "ScopeTypeAndMountSettingsViewController.h"

#include <KVColor.h>
#include <KVLabel.h>
#include <KVTableView.h>
#include <KVTableViewCell.h>
#include <NavigationController.h>

#include <QAction>
#include <QCoreApplication>
#include <QLabel>
#include <QToolBar>

namespace app {

namespace {

QString Tr(const char* text) { return QCoreApplication::translate("ScopeConfigurationViewController", text); }

// accent is a function pointer, so the colour is asked for when the row is built and not while
// this static table is initialised.
struct ConnectionRow {
    const char* title;  // shown as it stands, except "Other"
    const char* detail;  // none for the phone dock
    const char* image;
    QColor (*accent)();
};

const ConnectionRow kRows[ScopeConfigurationViewController::kRowCount] = {
    {"ASCOM Alpaca", "Configure ASCOM Alpaca", "ASCOM-icon", &kit::KVColor::ascomYellow},
    {"INDI", "Configure INDI", "indi_logo_black", &kit::KVColor::indiOrange},
    {"CORVANTA LMX", nullptr, "LumisightIcon", &kit::KVColor::lumisightBlue},
    {"CORVANTA", "Configure Corvanta Scope", "CorvantaIcon", &kit::KVColor::corvantaOrange},
    {"Wirlo", "Configure Wirlo", "Scope-Connection-Wirlo", &kit::KVColor::purple200},
    {"Other", "Choose a telescope and connection", "v7-Telescope-duotone", &kit::KVColor::gray600},
};

// The usual ports of Alpaca and INDI servers. They are written after the preset's initialiser has
// run, as a starting value for the device page that follows.
constexpr int kAlpacaPort = 11111;
constexpr int kIndiPort = 7624;

}  // namespace

// The defaults suit a new preset at step 1. There is no Next button because tapping a row moves
// on. A caller that edits an existing preset must clear the creating mark afterwards, which also
// keeps Cancel from being added.
ScopeConfigurationViewController::ScopeConfigurationViewController(EquipmentSettings::Ptr preset, QWidget* parent)
    : EquipmentSettingsEditViewController(parent)
{
    setEquipmentSettings(std::move(preset));
    setHelpFilename("Scope Presets.html");
    setWantsNextButton(false);
    setWizardStepNumber(1);
    setCreatingNewSettings(true);
}

void ScopeConfigurationViewController::viewDidLoad()
{
    headerLabel()->setText(Tr("Choose A Connection Type\u2026"));
    for (int section = 0; section < kRowCount; ++section) {
        if (section == 0) {
            // The header and the gaps carry section -1, which the selection handler turns away, so
            // only the six type rows can be chosen.
            addRow(-1, -1, headerView(), 60);
        } else {
            auto* gap = new kit::KVTableViewCell;
            gap->setSelectionStyle(kit::KVTableViewCell::SelectionStyle::None);
            addRow(-1, -1, gap, 16);
        }
        const ConnectionRow& r = kRows[section];
        auto* cell = new kit::KVTableViewCell(kit::KVTableViewCell::CellStyle::Subtitle);
        cell->textLabel()->setText(section == 5 ? Tr(r.title) : QString(r.title));
        if (r.detail) cell->detailTextLabel()->setText(Tr(r.detail));
        const QImage image = connectionImage(r.image, 42, section == 0 ? 34 : 42);
        cell->imageView()->setPixmap(QPixmap::fromImage(image));
        cell->setAccessoryType(kit::KVTableViewCell::kDisclosureIndicator);
        cells_[section] = cell;
        addRow(section, 0, cell, 80);
        styleAccentCell(cell, r.accent());
    }
}

// This step shows no step title, no Next and no Done: only the Cancel of a wizard being created.
void ScopeConfigurationViewController::viewWillAppear()
{
    // The test of cancelButton_ keeps a repeated appearance from adding a second button.
    if (!creatingNewSettings() || cancelButton_) return;
    cancelButton_ = new QAction(Tr("Cancel"), this);
    cancelButton_->setShortcut(Qt::Key_Escape);
    connect(cancelButton_, &QAction::triggered, this, [this] { cancelButtonTapped(); });
    // Adding the action to the page itself keeps Escape working even when there is no navigation
    // bar to hold the button.
    addAction(cancelButton_);
    if (auto* navigation = navigationController()) {
        QToolBar* bar = navigation->navigationBar();
        // value(1) gives null when the bar has fewer than two actions, and insertAction() then
        // appends at the end.
        bar->insertAction(bar->actions().value(1), cancelButton_);
    }
    // Cancel is the way back: the bar's Back would be a second button for it.
    ui::NavigationController::setHidesBackButton(this, true);
}

void ScopeConfigurationViewController::viewWillDisappear()
{
    if (!cancelButton_) return;
    if (auto* navigation = navigationController()) navigation->navigationBar()->removeAction(cancelButton_);
    removeAction(cancelButton_);
    // Deletion is deferred because this can be reached from the action's own triggered signal,
    // when Cancel pops the page.
    cancelButton_->deleteLater();
    cancelButton_ = nullptr;
}

void ScopeConfigurationViewController::cancelButtonTapped()
{
    const EquipmentSettings::Ptr& preset = equipmentSettings();
    if (!preset) return;
    preset->revert();
    preset->setEditing(false);
    popBackToEquipmentSettingsListView();
}

void ScopeConfigurationViewController::tableView_didSelectRowAtIndexPath(int section, int /*row*/)
{
    const EquipmentSettings::Ptr preset = equipmentSettings();
    if (!preset || section < 0 || section >= kRowCount) return;
    const EquipmentWizardServices& services = EquipmentWizardServices::shared();
    switch (section) {
    case 0:
    case 1: {
        if (section == 0) {
            preset->initForAlpaca().setDeviceCommPortNum(kAlpacaPort);
        } else {
            preset->initForINDI().setDeviceCommPortNum(kIndiPort);
        }
        // From step 1 this opens step 2 of 3; the options page that names and saves the preset is
        // the third.
        if (services.wiFiDeviceConfiguration)
            pushViewController(
                services.wiFiDeviceConfiguration(preset, creatingNewSettings(), wizardStepNumber() + 1, 3));
        return;
    }
    case 2: {
        preset->initForLumisightExplorer();
        const std::string model = services.phoneDockModelName ? services.phoneDockModelName() : std::string();
        // Before a dock model was chosen the preset takes the name of its kind; its dock page,
        // the wizard's last step, renames it and saves it.
        preset->setName(model.empty() ? QCoreApplication::translate("EquipmentSettings", "Phone Dock").toStdString()
                                      : model);
        if (services.phoneDockSettings) {
            pushViewController(services.phoneDockSettings(preset, creatingNewSettings(), wizardStepNumber() + 1, 2));
            return;
        }
        // With no dock page to finish the preset, it is saved here under the name just given.
        saveEquipmentAndPopBackToListView(true);
        return;
    }
    // Sections 3, 4 and 5 arrive here, as the range test above has turned away the rest. They
    // differ only in the initialiser and go on to the same page.
    default: {
        if (section == 3) preset->initForCorvantaAux();
        if (section == 4) preset->initForWirlo();
        if (section == 5) preset->initForOther();
        auto* next = new ScopeTypeAndMountSettingsViewController;
        handOnTo(next, 0);
        pushViewController(next);
    }
    }
}

}  // namespace app
