/*
 * Builds the page where a new camera preset gets its device type, and leads on to the Wi-Fi page.
 * The constructor makes the single row and the Cancel action once; a tap on the row ends in
 * didSelectGlimmera(). The preset held by PresetPage is the state both exits work on: the tap
 * initialises it and hands it to the next page, while Cancel reverts it.
 */
#include "ImagerConfigurationViewController.h"

#include "WiFiDeviceConfigurationViewController.h"

#include <KVColor.h>
#include <KVLabel.h>
#include <KVTableView.h>
#include <KVTableViewCell.h>
#include <NavigationController.h>

#include <QAction>
#include <QCoreApplication>
#include <QToolBar>

namespace app {

namespace {

// Looks texts up in the "EquipmentSettings" context, so their translations must be filed there and
// not under this class's name.
QString TrImagerConfigurationViewController(const char* text)
{
    return QCoreApplication::translate("EquipmentSettings", text);
}

// A row of the device types' height.
class TypeCell : public kit::KVTableViewCell {
public:
    TypeCell() : kit::KVTableViewCell(CellStyle::Subtitle) {}
    QSize sizeHint() const override { return {320, 80}; }
};

}  // namespace

ImagerConfigurationViewController::ImagerConfigurationViewController(EquipmentSettings::Ptr preset,
                                                                     PresetScreenHooks hooks, QWidget* parent)
    : PresetPage(std::move(preset), std::move(hooks), parent)
{
    setWantsNextButton(false);
    setWizardStepNumber(1);
    setCreatingNewSettings(true);
    headerLabel()->setText(TrImagerConfigurationViewController("Choose A Device Type…"));
    glimmeraCell_ = new TypeCell;
    glimmeraCell_->textLabel()->setText(TrImagerConfigurationViewController("Glimmera"));
    glimmeraCell_->detailTextLabel()->setText(TrImagerConfigurationViewController("Configure Glimmera Connection"));
    glimmeraCell_->setAccessoryType(kit::KVTableViewCell::kDisclosureIndicator);
    showGlimmeraImage();
    cancel_ = new QAction(TrImagerConfigurationViewController("Cancel"), this);
    QObject::connect(cancel_, &QAction::triggered, this, [this] { cancelButtonTapped(); });
    // Has to come after the header text and the cell are set, because reloadData() reads both.
    reloadData();
    // Matching by cell instead of row number keeps the tap right wherever the row stands in the
    // table.
    tableView()->setRowSelectedHandler([this](int row) {
        if (tableView()->cellAtRow(row) == glimmeraCell_) didSelectGlimmera();
    });
}

void ImagerConfigurationViewController::reloadData()
{
    tableView()->addSectionHeader(headerLabel()->text());
    tableView()->addCell(glimmeraCell_);
}

void ImagerConfigurationViewController::applyTheme()
{
    PresetPage::applyTheme();
    styleAccentCell(glimmeraCell_, kit::KVColor::pegasusBlue());
    // The tint is part of the pixmap, so a theme change needs a newly made picture.
    showGlimmeraImage();
}

void ImagerConfigurationViewController::showGlimmeraImage()
{
    // The row's picture (tinted in night vision) at 42 x 33.47 points.
    glimmeraCell_->imageView()->setPixmap(QPixmap::fromImage(connectionImage("Glimmera", 42, 33)));
}

void ImagerConfigurationViewController::viewWillAppear()
{
    // Only the "Cancel" action; no step title on this page.
    applyTheme();
    if (creatingNewSettings()) {
        if (auto* stack = navigationController()) stack->navigationBar()->addAction(cancel_);
    }
}

void ImagerConfigurationViewController::viewWillDisappear()
{
    // Needs no check of creatingNewSettings(), since removing an action that a widget does not
    // hold does nothing in Qt.
    if (auto* stack = navigationController()) stack->navigationBar()->removeAction(cancel_);
}

void ImagerConfigurationViewController::cancelButtonTapped()
{
    if (!equipmentSettings()) return;
    equipmentSettings()->revert();
    equipmentSettings()->setEditing(false);
    popBackToEquipmentSettingsListView();
}

void ImagerConfigurationViewController::didSelectGlimmera()
{
    // The preset becomes a Glimmera preset before the next page is constructed, as that page
    // receives the same object.
    equipmentSettings()->initForGlimmera();
    auto* next = new WiFiDeviceConfigurationViewController(equipmentSettings(), hooks_);
    next->setCreatingNewSettings(creatingNewSettings());
    next->setWizardStepNumberMax(3);
    // From the constructor's step 1 this gives step 2 of 3.
    next->setWizardStepNumber(wizardStepNumber() + 1);
    // The page was made without a parent, so if it is not pushed nothing else would free it.
    if (!pushPage(next)) delete next;
}

}  // namespace app
