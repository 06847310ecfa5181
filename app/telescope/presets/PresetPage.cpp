/*
 * Holds what the wizard pages derived from it share: the status rows, the label colours, alerts
 * through the hooks, and the course of a check. One button both starts and cancels a check, and
 * checking_ decides which a click does. runCheck() enters the busy state and hands the work to the
 * base; the work's returned function, the deadline or cancelCheck() leaves it again.
 */
#include "PresetPage.h"

#include <KVButton.h>
#include <KVLabel.h>
#include <KVTableView.h>
#include <KVTableViewCell.h>
#include <KVTextField.h>
#include <NavigationController.h>
#include <UserProfile.h>

#include <QAction>
#include <QCoreApplication>
#include <QProgressBar>
#include <QToolBar>

namespace app {

namespace {

QString TrPresetPage(const char* text) { return QCoreApplication::translate("EquipmentSettings", text); }

}  // namespace

UserProfile& PresetScreenHooks::userProfile() const { return *profile; }

void PresetScreenHooks::alert(SessionAlert a) const
{
    if (presentAlert)
        presentAlert(a);
    else
        TelescopeSession::showKitAlert(std::move(a));
}

PresetPage::PresetPage(EquipmentSettings::Ptr preset, PresetScreenHooks hooks, QWidget* parent)
    : EquipmentSettingsEditViewController(parent), hooks_(std::move(hooks))
{
    setEquipmentSettings(std::move(preset));
    setHelpFilename("Scope Presets.html");
    QObject::connect(checkNowButton(), &QAbstractButton::clicked, this, [this] {
        if (checking_)
            cancelCheck();
        else
            checkNowTapped();
    });
    // The label only carries the text: addStatusRows() reads it and shows it as a section title.
    headerLabel()->hide();
}

void PresetPage::addStatusRows()
{
    if (!headerLabel()->text().isEmpty()) addHeader(0, headerLabel()->text());
    addRow(0, 0, deviceStatusCell(), 128);
    addRow(0, 1, checkNowCell(), 74);
    styleAccentCell(deviceStatusCell(), gradientColor());
}

void PresetPage::setDeviceValues(const QString& type, const QString& mount)
{
    scopeTypeValue()->setText(type);
    scopeMountValue()->setText(mount);
}

void PresetPage::viewWillAppear()
{
    EquipmentSettingsEditViewController::viewWillAppear();
    showHeaderValues();
    applyTheme();
}

void PresetPage::paintLabel(QLabel* label)
{
    // The rows' text colour: light grey by day, dim red in night vision.
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, kit::KVTableViewCell::textColor());
    label->setPalette(palette);
    label->setStyleSheet(
        QStringLiteral("color: %1; background: transparent;").arg(kit::KVTableViewCell::textColor().name()));
}

void PresetPage::applyTheme()
{
    // The base goes first, so the colours set below are the last ones applied.
    EquipmentSettingsEditViewController::applyTheme();
    // The page's own labels; those of the device and check-now rows keep the base's colours.
    for (QLabel* label : findChildren<QLabel*>()) {
        // The search also finds plain QLabels at any depth; only the kit's labels are repainted.
        if (!dynamic_cast<kit::KVLabel*>(label)) continue;
        if (deviceStatusCell()->isAncestorOf(label) || checkNowCell()->isAncestorOf(label)) continue;
        paintLabel(label);
    }
    checkNowButton()->colorize();
    styleAccentCell(deviceStatusCell(), gradientColor());
}

void PresetPage::showAlert(const QString& title, const QString& message) const
{
    hooks_.alert({title.toStdString(), message.toStdString(), {}});
}

void PresetPage::savePresetAndReturnToList()
{
    // The lambda holds its own copy of the hook and not this page, so it stays valid even if the
    // page is destroyed on the way back to the list.
    std::function<void()> changed = hooks_.equipmentSettingsChanged;
    saveEquipmentAndPopBackToListView(true, [changed](bool) {
        if (changed) changed();
    });
}

// On false the page was not taken over, so the caller still has to delete it or show it in another
// way.
bool PresetPage::pushPage(QWidget* page)
{
    if (!page || !navigationController()) return false;
    pushViewController(page);
    return true;
}

kit::KVTableViewCell* PresetPage::makeTFCell(const QString& label, int width, kit::KVTextField** field)
{
    kit::KVTableViewCell* cell = makeTFCellWithKeyboardType_andWidth(0, width);
    cell->textLabel()->setText(label);
    *field = static_cast<kit::KVTextField*>(cell->accessoryView());
    return cell;
}

void PresetPage::setChecking(bool checking)
{
    checking_ = checking;
    // A page that is on no navigation stack skips this part and changes only its own widgets.
    if (auto* stack = navigationController()) {
        stack->backAction()->setVisible(!checking);
        stack->navigationBar()->setEnabled(!checking);
    }
    activityView()->setVisible(checking);
    checkNowButton()->setText(checking ? TrPresetPage("Cancel") : checkNowButtonTitle());
}

void PresetPage::runCheck(std::function<std::function<void()>()> work)
{
    setChecking(true);
    // The function given here is the time-out's path. It leaves the busy state first, so
    // checkTimedOut() runs on an idle page.
    startCheck(std::move(work), [this] {
        setChecking(false);
        checkTimedOut();
    });
}

void PresetPage::checkTimedOut()
{
    // An override of checkCancelled() may write its own text into the same label, so the
    // time-out's text has to be set after it.
    checkCancelled();
    descriptiveTextLabel()->setText(
        TrPresetPage("No answer in time. Check that the device is on and reachable, then try again."));
}

void PresetPage::cancelCheck()
{
    // Once a check has ended there is nothing left to cancel, and its result text must not be
    // replaced by the cancel text.
    if (!checking_) return;
    cancelConnectionCheck();
    setChecking(false);
    checkCancelled();
}

}  // namespace app
