/*
 * Lists the user's telescope presets, or the camera and imager presets in the other mode, and lets
 * the user pick, edit, reorder, delete or add one. The profile's records are filtered into
 * filteredSettings_, which rebuildRows hands to the table model together with a last row that
 * holds the add button. Taps open an action sheet, and its choices first ask to disconnect
 * equipment where a live connection stands in the way. Change notices filter the rows again at
 * once while the screen shows and is not being edited; otherwise they set rowsStale_, which the
 * next showing acts on. Answers that may come after the screen is gone check the shared alive_
 * flag before touching it.
 */
#include "EquipmentSettingsListViewController.h"

#include "DialogPlacement.h"
#include "EquipmentPresets.h"
#include "ImagerConfigurationViewController.h"
#include "LumisightExplorerSettingsViewController.h"
#include "PresetCellDelegate.h"
#include "PresetListModel.h"
#include "PresetPage.h"
#include "WiFiDeviceConfigurationViewController.h"

#include <AppTheme.h>
#include <KVRoundedButton.h>
#include <KVTableView.h>
#include <KVTableViewCell.h>
#include <KVWidgetStampDelegate.h>
#include <NavigationController.h>
#include <UserProfile.h>

#include <QAction>
#include <QCoreApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QToolBar>

#include <algorithm>

namespace app {

namespace {

// Looks the text up in the translation context "EquipmentSettings"; a text without a translation
// comes back as it was given.
QString TrEquipmentSettingsListViewController(const char* text)
{
    return QCoreApplication::translate("EquipmentSettings", text);
}

// Whether the preset is the selected camera preset: a record loaded again is another object with
// the same identifier.
bool IsSameCamera(const EquipmentSettings::Ptr& preset, const EquipmentSettings::Ptr& selected)
{
    // With no camera selected, or no preset given, nothing matches, so two null pointers do not
    // count as the same camera.
    if (!preset || !selected) return false;
    // An empty identifier proves nothing: two different presets that both have "" as their
    // identifier stay different, and match only if they are the same object.
    return selected == preset || (!preset->objectId().empty() && preset->objectId() == selected->objectId());
}

}  // namespace

// Forwards the profile's change notices to the screen while it lives (the profile holds its
// listeners weakly).
class EquipmentSettingsListViewController::Listener : public PFObjectUpdateListener {
public:
    explicit Listener(EquipmentSettingsListViewController* screen) : screen_(screen) {}
    void dataUpdatedWithEventKey(const std::string& key) override
    {
        // The profile may still hold the listener while the screen goes away; the destructor sets
        // the pointer to null, and a notice after that ends here.
        if (screen_) screen_->dataUpdatedWithEventKey(key);
    }
    // Not owned. It is cleared by the screen's destructor, which is why the listener can be a
    // separate shared object that outlives the screen for a moment.
    EquipmentSettingsListViewController* screen_;
};

// The button, the actions, the model and the delegate must exist before the loadAndFilterSettings
// call at the end, because that call goes straight on to rebuildRows, which uses them.
EquipmentSettingsListViewController::EquipmentSettingsListViewController(PresetScreenHooks hooks, QWidget* parent)
    : kit::SettingsSubviewTableController(parent), hooks_(std::move(hooks)), listener_(std::make_shared<Listener>(this))
{
    setHelpFilename("Scope Presets.html");
    setWindowTitle(TrEquipmentSettingsListViewController("Presets"));
    // The name the wizard's screens look for when they return to the list.
    setObjectName(EquipmentSettingsEditViewController::kEquipmentSettingsListName);
    createButton_ = new kit::KVRoundedButton(TrEquipmentSettingsListViewController("Add Device"), this);
    createButton_->styleAsAddButton();
    createButton_->setMinimumHeight(36);
    QObject::connect(createButton_, &QAbstractButton::clicked, this, [this] { createButtonTapped(); });
    editAction_ = new QAction(TrEquipmentSettingsListViewController("Edit"), this);
    QObject::connect(editAction_, &QAction::triggered, this, [this] { setEditing(!editing_); });
    doneAction_ = new QAction(TrEquipmentSettingsListViewController("Done"), this);
    QObject::connect(doneAction_, &QAction::triggered, this, [this] { doneClicked(); });
    refreshAction_ = new QAction(TrEquipmentSettingsListViewController("Refresh"), this);
    refreshAction_->setShortcut(QKeySequence::Refresh);
    // A shortcut works only for an action that belongs to a widget; this one is put on no toolbar
    // here, so the screen itself has to own it.
    addAction(refreshAction_);
    QObject::connect(refreshAction_, &QAction::triggered, this, [this] { refreshData(); });
    model_ = new PresetListModel(this);
    delegate_ = new PresetCellDelegate(this);
    tableView()->setItemDelegate(delegate_);
    tableView()->setModel(model_);
    QObject::connect(tableView(), &QAbstractItemView::clicked, this, [this](const QModelIndex& index) {
        // A click on a row's move or delete control also arrives here as a click on the row;
        // takeControlClick keeps it from opening the action sheet as well.
        if (!delegate_->takeControlClick()) pickRow(index.row());
    });
    QObject::connect(tableView(), &QAbstractItemView::activated, this,
                     [this](const QModelIndex& index) { pickRow(index.row()); });
    // A control acts once the view is done with the click (moving a row makes the rows anew).
    delegate_->setControlHandler([this](int row, PresetCellDelegate::Control control) {
        // The call is queued with the screen as its context object, so Qt drops it if the screen
        // is deleted before the event loop gets to it.
        QMetaObject::invokeMethod(
            this,
            [this, row, control] {
                // The row number was taken at the click, and the list may have been filtered again
                // before this queued call runs, so it is checked against the present size.
                if (row < 0 || row >= static_cast<int>(filteredSettings_->size())) return;
                switch (control) {
                // The ends need no check here: up from row 0 asks for row -1, and down from the
                // last of three presets asks for row 3; moveRow refuses both.
                case PresetCellDelegate::kMoveUp: moveRow(row, row - 1); break;
                case PresetCellDelegate::kMoveDown: moveRow(row, row + 1); break;
                case PresetCellDelegate::kDelete: deleteSettingsAfterConfirming((*filteredSettings_)[row]); break;
                }
            },
            Qt::QueuedConnection);
    });
    // The screen hears of the presets' changes for its whole life: those that come while it is
    // hidden mark the rows stale, so showing it filters the profile's records again only when they
    // may differ from the rows (with many presets the filter is most of the time to open it).
    hooks_.userProfile().addFetchedDataListener_forKeys(listener_, {"equipmentSettings"});
    loadAndFilterSettings();
}

EquipmentSettingsListViewController::~EquipmentSettingsListViewController()
{
    *alive_ = false;
    // Cut off before the listener is removed, so that a notice arriving in between cannot reach a
    // half-destroyed screen.
    listener_->screen_ = nullptr;
    hooks_.userProfile().removeFetchedDataListener_forKeys(listener_.get(), {"equipmentSettings"});
}

void EquipmentSettingsListViewController::setCameraAndImagerSettings(bool camera)
{
    // The mode decides which presets pass the filter, which selection counts as in use and which
    // connection is asked about, so the rows are filtered again at once.
    cameraAndImagerSettings_ = camera;
    loadAndFilterSettings();
}

void EquipmentSettingsListViewController::pickRow(int row)
{
    // The row is not left marked: the action sheet is the answer to the tap.
    tableView()->clearSelection();
    // The row of the add button lies past the last preset and is ignored here: with three presets,
    // rows 0 to 2 open the sheet and row 3 does nothing.
    if (row >= 0 && row < static_cast<int>(filteredSettings_->size())) tappedRowWithSettings((*filteredSettings_)[row]);
}

bool EquipmentSettingsListViewController::telescopeOpen() const
{
    // A hook the program left empty counts as no open telescope, so no question about
    // disconnecting is asked.
    return hooks_.telescopeOpen && hooks_.telescopeOpen();
}

bool EquipmentSettingsListViewController::cameraConnected() const
{
    return hooks_.cameraConnected && hooks_.cameraConnected();
}

bool EquipmentSettingsListViewController::isSelectedScope(const Preset& preset) const
{
    // Compares the objects themselves, unlike the camera check, which also accepts an equal
    // identifier. The test for null keeps "no preset" from matching "no selection".
    return preset && presets::SelectedScopeSettings(hooks_.userProfile()) == preset;
}

bool EquipmentSettingsListViewController::isSelectedCamera(const Preset& preset) const
{
    return IsSameCamera(preset, presets::SelectedCameraSettings(hooks_.userProfile()));
}

bool EquipmentSettingsListViewController::presetIsInUse(const Preset& preset) const
{
    // The selected camera counts only in camera mode, while the selected telescope preset counts
    // in both modes.
    return (cameraAndImagerSettings_ && isSelectedCamera(preset)) || isSelectedScope(preset);
}

void EquipmentSettingsListViewController::refreshData()
{
    // With no load started (no account, no server) nothing will call back: the list stays as it is.
    if (!UserProfile::loadCurrentUserDataForcingFullRefresh(true)) loadAndFilterSettings();
}

void EquipmentSettingsListViewController::loadAndFilterSettings()
{
    // Cleared before the filter runs, so a notice that comes in during the work can mark the rows
    // stale again.
    rowsStale_ = false;
    const auto& records = presets::EquipmentSettingsList(hooks_.userProfile());
    auto filtered = std::make_shared<std::vector<Preset>>();
    filtered->reserve(records.size());
    for (const auto& record : records) {
        // A pointer is shared only for the presets kept (with many presets, copying each record's
        // pointer is a good part of the filter's time).
        auto* preset = dynamic_cast<EquipmentSettings*>(record.get());
        // Records of other types give a null pointer and are skipped, as are deleted presets and
        // those of the other mode. The pointer kept shares ownership with the record but points to
        // it as EquipmentSettings, so no second owner is made.
        if (preset && !preset->isDeleted() && preset->isImagerSettings() == cameraAndImagerSettings_)
            filtered->emplace_back(record, preset);
    }
    // A new vector replaces the old one instead of changing it, so code that still holds the old
    // list, as moveRow does, keeps valid rows.
    filteredSettings_ = std::move(filtered);
    // While editing, the table keeps its rows, so a caller that must show the new list in that
    // mode calls rebuildRows itself.
    if (!editing_) rebuildRows();
}

void EquipmentSettingsListViewController::applyTheme()
{
    kit::SettingsSubviewTableController::applyTheme();
    // The icons follow night vision.
    model_->themeChanged();
}

void EquipmentSettingsListViewController::rebuildRows()
{
    // The button is drawn into the last row from a cell of the moment's colours; it is kept
    // aside while the old cell goes.
    createButton_->setParent(this);
    createButton_->hide();
    // The button's delegate is taken off its old row first, since that row may now belong to a
    // preset. With three presets the button is in row 3; after one is added, row 3 shows a preset
    // and the button moves to row 4. A negative number means no row has the delegate yet.
    if (stampedRow_ >= 0) tableView()->setItemDelegateForRow(stampedRow_, nullptr);
    delete buttonCell_;
    delegate_->setEditing(editing_);
    // The presets in use are looked up once for all the rows.
    const Preset scope = presets::SelectedScopeSettings(hooks_.userProfile());
    // In telescope mode this is null, and IsSameCamera then answers false for every row.
    const Preset camera = cameraAndImagerSettings_ ? presets::SelectedCameraSettings(hooks_.userProfile()) : nullptr;
    // The model gets the same list that pickRow and the row controls index, which is what ties a
    // row number to its preset.
    model_->setPresets(filteredSettings_, [scope, camera](const Preset& preset) {
        return (scope && preset == scope) || IsSameCamera(preset, camera);
    });
    kit::KVTableViewCell* cell = EquipmentSettingsEditViewController::makeFixedCell(64);
    cell->setParent(this);
    buttonCell_ = cell;
    auto* line = new QHBoxLayout(cell->contentView());
    line->setContentsMargins(60, 12, 60, 12);
    createButton_->setParent(cell->contentView());
    createButton_->show();
    // Adding is off while editing; createButtonTapped checks the same flag again.
    createButton_->setEnabled(!editing_);
    line->addWidget(createButton_);
    // The delegate is made once and given the new cell at each rebuild, because the cell it drew
    // before has just been deleted.
    if (!buttonStamp_) buttonStamp_ = new kit::KVWidgetStampDelegate(nullptr, delegate_, this);
    buttonStamp_->setStamp(buttonCell_);
    stampedRow_ = model_->buttonRow();
    tableView()->setRowHeight(stampedRow_, 64);
    tableView()->setItemDelegateForRow(stampedRow_, buttonStamp_);
}

void EquipmentSettingsListViewController::dataUpdatedWithEventKey(const std::string& key)
{
    if (key != "equipmentSettings") return;
    // During editing the rows must not shift under the user's controls, so the notice only marks
    // them stale, as it does while the screen is hidden.
    if (onScreen_ && !editing_)
        loadAndFilterSettings();
    else
        rowsStale_ = true;
}

void EquipmentSettingsListViewController::setEditing(bool editing)
{
    editing_ = editing;
    editAction_->setText(editing ? TrEquipmentSettingsListViewController("End Edit")
                                 : TrEquipmentSettingsListViewController("Edit"));
    // Redraws the rows already filtered, now with or without their controls; the profile's records
    // are not filtered again here.
    rebuildRows();
}

void EquipmentSettingsListViewController::viewWillAppear()
{
    // The stack is looked for two parents up, and the bar gets the actions only when this screen
    // is on top; otherwise they would appear over another screen's page.
    if (auto* stack =
            dynamic_cast<ui::NavigationController*>(parentWidget() ? parentWidget()->parentWidget() : nullptr);
        stack && stack->topViewController() == this) {
        stack->navigationBar()->addAction(editAction_);
        stack->navigationBar()->addAction(doneAction_);
    }
    if (rowsStale_) loadAndFilterSettings();
}

void EquipmentSettingsListViewController::viewWillDisappear()
{
    // What the screens over it do to a preset in place (its kind, a deletion) comes without a
    // notice: the rows are filtered again when it shows.
    rowsStale_ = true;
    // Here the screen need not be on top, since another may just have been pushed over it; being
    // somewhere on the stack is enough to take its actions off the bar.
    if (auto* stack = EquipmentSettingsEditViewController::navigationControllerOf(this)) {
        stack->navigationBar()->removeAction(editAction_);
        stack->navigationBar()->removeAction(doneAction_);
    }
    // Ends editing with a rebuild but leaves rowsStale_ set, so the next showing still filters the
    // records and starts outside edit mode.
    if (editing_) setEditing(false);
}

void EquipmentSettingsListViewController::showEvent(QShowEvent* event)
{
    kit::SettingsSubviewTableController::showEvent(event);
    // Qt can send a show event again without a hide event that counted here; the flag makes
    // viewWillAppear run once for each time the screen comes up.
    if (onScreen_) return;
    onScreen_ = true;
    viewWillAppear();
}

void EquipmentSettingsListViewController::hideEvent(QHideEvent* event)
{
    kit::SettingsSubviewTableController::hideEvent(event);
    if (!onScreen_) return;
    onScreen_ = false;
    viewWillDisappear();
}

void EquipmentSettingsListViewController::showDisconnectAlert(const QString& title, const QString& message,
                                                              std::function<void()> disconnect)
{
    // The disconnect functions passed in capture the bare screen pointer and do no check of their
    // own; the test of this flag in the button's action is what protects them.
    auto alive = alive_;
    SessionAlert a{title.toStdString(), message.toStdString(), {}};
    a.actions.push_back({TrEquipmentSettingsListViewController("Disconnect").toStdString(),
                         SessionAlert::Style::Default, [alive, disconnect] {
                             if (*alive) disconnect();
                         }});
    a.actions.push_back(
        {TrEquipmentSettingsListViewController("Cancel").toStdString(), SessionAlert::Style::Cancel, [this, alive] {
             if (*alive) rebuildRows();
         }});
    hooks_.alert(std::move(a));
}

void EquipmentSettingsListViewController::tappedRowWithSettings(const Preset& preset)
{
    if (!preset) return;
    auto alive = alive_;
    // Wraps a method of the screen as a button action. The action holds the preset itself and not
    // its row number, so it still acts on the tapped preset if the list is filtered again while
    // the sheet is open.
    auto guarded = [this, alive, preset](void (EquipmentSettingsListViewController::*action)(const Preset&)) {
        return [this, alive, preset, action] {
            if (*alive) (this->*action)(preset);
        };
    };
    SessionAlert sheet{preset->titleString(), preset->commDescriptionString(), {}};
    sheet.actions.push_back(
        {TrEquipmentSettingsListViewController("Cancel").toStdString(), SessionAlert::Style::Cancel, nullptr});
    sheet.actions.push_back({TrEquipmentSettingsListViewController("Use This Preset").toStdString(),
                             SessionAlert::Style::Default, guarded(&EquipmentSettingsListViewController::useSettings)});
    sheet.actions.push_back({TrEquipmentSettingsListViewController("Edit").toStdString(), SessionAlert::Style::Default,
                             guarded(&EquipmentSettingsListViewController::editSettingsAfterDisconnecting)});
    if (preset->isWirloSettings()) {
        sheet.actions.push_back({TrEquipmentSettingsListViewController("Open Settings Web Page").toStdString(),
                                 SessionAlert::Style::Default, [this, alive, preset] {
                                     // The one stored address is passed twice, as the automatic
                                     // and as the manual address; the detection type given first
                                     // tells the page opener which to use.
                                     if (*alive && hooks_.showWirloSettingsWebPage)
                                         hooks_.showWirloSettingsWebPage(preset->deviceAutoDetectType(),
                                                                         preset->deviceCommIPAddress(),
                                                                         preset->deviceCommIPAddress(), this);
                                 }});
    }
    sheet.actions.push_back({TrEquipmentSettingsListViewController("Delete").toStdString(),
                             SessionAlert::Style::Destructive,
                             guarded(&EquipmentSettingsListViewController::deleteSettingsAfterConfirming)});
    hooks_.alert(std::move(sheet));
}

void EquipmentSettingsListViewController::select(const Preset& preset)
{
    // A hook set by the program replaces the direct change to the profile, so it has to do the
    // selecting itself. The rows are rebuilt afterwards to move the in-use mark.
    if (cameraAndImagerSettings_) {
        if (hooks_.setSelectedCameraSettings)
            hooks_.setSelectedCameraSettings(preset);
        else
            presets::SetSelectedCameraSettings(hooks_.userProfile(), preset);
    } else {
        if (hooks_.setSelectedScopeSettings)
            hooks_.setSelectedScopeSettings(preset);
        else
            presets::SetSelectedScopeSettings(hooks_.userProfile(), preset);
    }
    rebuildRows();
}

void EquipmentSettingsListViewController::useSettings(const Preset& preset)
{
    if (cameraAndImagerSettings_) {
        // Picking the preset already in use changes nothing and, above all, does not break a live
        // connection.
        if (isSelectedCamera(preset)) return;
        if (cameraConnected()) {
            showDisconnectAlert(
                TrEquipmentSettingsListViewController("Disconnect Camera?"),
                TrEquipmentSettingsListViewController("The camera must disconnect before switching presets."),
                [this, preset] {
                    if (hooks_.disconnectCamera) hooks_.disconnectCamera();
                    select(preset);
                });
            return;
        }
        // The hook is called even though no camera is connected, before the selection changes; the
        // telescope branch below calls its own only when a telescope is open.
        if (hooks_.disconnectCamera) hooks_.disconnectCamera();
        select(preset);
        return;
    }
    if (isSelectedScope(preset)) return;
    if (telescopeOpen()) {
        showDisconnectAlert(
            TrEquipmentSettingsListViewController("Disconnect the Telescope?"),
            TrEquipmentSettingsListViewController("The telescope must disconnect before switching presets."),
            [this, preset] {
                if (hooks_.disconnectScope) hooks_.disconnectScope();
                select(preset);
            });
        return;
    }
    select(preset);
}

void EquipmentSettingsListViewController::editSettingsAfterDisconnecting(const Preset& preset)
{
    // Any open telescope stops the edit, even when the preset tapped is not the selected one. In
    // camera mode only the selected preset is held back; another camera preset opens at once.
    if (!cameraAndImagerSettings_ && telescopeOpen()) {
        showDisconnectAlert(
            TrEquipmentSettingsListViewController("Disconnect the Telescope?"),
            TrEquipmentSettingsListViewController("The telescope must disconnect before editing a preset."),
            [this, preset] {
                if (hooks_.disconnectScope) hooks_.disconnectScope();
                editSettings(preset);
            });
        return;
    }
    if (cameraAndImagerSettings_ && isSelectedCamera(preset)) {
        if (cameraConnected()) {
            showDisconnectAlert(
                TrEquipmentSettingsListViewController("Disconnect Camera?"),
                TrEquipmentSettingsListViewController("The camera must disconnect before editing its preset."),
                [this, preset] {
                    if (hooks_.disconnectCamera) hooks_.disconnectCamera();
                    if (hooks_.dropCameraConnection) hooks_.dropCameraConnection();
                    editSettings(preset);
                });
            return;
        }
        // Nothing is connected, so the user is not asked, but the connection kept for the selected
        // camera is still dropped before its preset can change.
        if (hooks_.dropCameraConnection) hooks_.dropCameraConnection();
    }
    editSettings(preset);
}

void EquipmentSettingsListViewController::editSettings(const Preset& preset)
{
    QWidget* page = nullptr;
    if (preset->isAlpacaSettings() || preset->isINDISettings() || preset->isGlimmeraCameraSettings()) {
        page = new WiFiDeviceConfigurationViewController(preset, hooks_);
    } else if (preset->isLumisightExplorerSettings()) {
        // The phone dock's page takes the preset without the editing mark.
        showPage(new LumisightExplorerSettingsViewController(preset, hooks_));
        return;
    } else if (preset->isCorvantaHalcyonSettings()) {
        // The smart telescope has no page to edit.
        return;
    } else if (hooks_.makeScopeTypeAndMountPage) {
        page = hooks_.makeScopeTypeAndMountPage(preset, false);
    }
    if (!page) return;
    // Marked only once a page exists, so a preset without a page is not left with an editing mark
    // that no screen would clear.
    preset->setEditing(true);
    // Pages of other classes do not have the creating flag and pass this cast untouched.
    if (auto* wizardPage = dynamic_cast<EquipmentSettingsEditViewController*>(page))
        wizardPage->setCreatingNewSettings(false);
    showPage(page);
}

void EquipmentSettingsListViewController::deleteSettingsAfterConfirming(const Preset& preset)
{
    if (!preset) return;
    // Deleting asks about the telescope only for the selected preset, where editing asks for any
    // preset while the telescope is open.
    const bool inUseScope = !cameraAndImagerSettings_ && isSelectedScope(preset);
    if (inUseScope && telescopeOpen()) {
        showDisconnectAlert(
            TrEquipmentSettingsListViewController("Disconnect the Telescope?"),
            TrEquipmentSettingsListViewController("The telescope must disconnect before deleting the current preset."),
            [this, preset] {
                if (hooks_.disconnectScope) hooks_.disconnectScope();
                // Agreeing to disconnect is also the consent to delete: no second question follows
                // on this path or on the camera path below.
                deleteNow(preset);
            });
        return;
    }
    const bool inUseCamera = cameraAndImagerSettings_ && isSelectedCamera(preset);
    if (inUseCamera && cameraConnected()) {
        showDisconnectAlert(
            TrEquipmentSettingsListViewController("Disconnect Camera?"),
            TrEquipmentSettingsListViewController("The camera must disconnect before deleting its preset."),
            [this, preset] {
                if (hooks_.disconnectCamera) hooks_.disconnectCamera();
                deleteNow(preset);
            });
        return;
    }
    auto alive = alive_;
    // A preset whose data has not been loaded has no title to show, so the question then reads
    // "Delete Telescope Preset?".
    const QString title = QString::fromStdString(
        preset->isDataAvailable() ? preset->titleString()
                                  : TrEquipmentSettingsListViewController("Telescope Preset").toStdString());
    SessionAlert confirm{
        TrEquipmentSettingsListViewController("Delete %1?").arg(title).toStdString(),
        TrEquipmentSettingsListViewController("The preset will be removed from your presets.").toStdString(),
        {}};
    confirm.actions.push_back({TrEquipmentSettingsListViewController("Delete").toStdString(),
                               SessionAlert::Style::Destructive, [this, alive, preset] {
                                   if (!*alive) return;
                                   // The selection is looked up when the button is pressed, not
                                   // when the question is asked, since it may change while the
                                   // alert is open.
                                   if (cameraAndImagerSettings_ && isSelectedCamera(preset) &&
                                       hooks_.dropCameraConnection)
                                       hooks_.dropCameraConnection();
                                   deleteNow(preset);
                               }});
    confirm.actions.push_back(
        {TrEquipmentSettingsListViewController("Cancel").toStdString(), SessionAlert::Style::Cancel, nullptr});
    hooks_.alert(std::move(confirm));
}

void EquipmentSettingsListViewController::deleteNow(const Preset& preset)
{
    auto alive = alive_;
    // The outcome is ignored on purpose of the reload: the rows are filtered from the profile
    // after a reported failure as well as after a success, and the program is told last, when the
    // list is up to date.
    deleteSettings_withCallback(preset, [this, alive](bool) {
        if (!*alive) return;
        loadAndFilterSettings();
        // While editing, the list is not made anew by a load; after a delete it must be, so that
        // every row's controls act on the preset the row shows.
        if (editing_) rebuildRows();
        if (hooks_.equipmentSettingsChanged) hooks_.equipmentSettingsChanged();
    });
}

void EquipmentSettingsListViewController::deleteSettings_withCallback(const Preset& preset,
                                                                      std::function<void(bool)> callback)
{
    if (!preset) {
        if (callback) callback(false);
        return;
    }
    // The title is read before the removal starts, because the failure alert that needs it may
    // come much later.
    const QString title = QString::fromStdString(
        preset->isDataAvailable() ? preset->titleString()
                                  : TrEquipmentSettingsListViewController("Telescope Preset").toStdString());
    auto alive = alive_;
    presets::RemoveEquipmentSettings(
        hooks_.userProfile(), preset, [this, alive, title, callback](bool ok, const fnd::Error* error) {
            // Once the screen is gone there is neither an alert nor a callback, so a caller must
            // not count on being answered.
            if (!*alive) return;
            if (ok) {
                if (callback) callback(true);
                return;
            }
            if (!error) return;
            hooks_.alert({TrEquipmentSettingsListViewController("Could Not Delete %1").arg(title).toStdString(),
                          error->message,
                          {}});
            if (callback) callback(false);
        });
}

// Returns true only if the profile took the new order. Rows out of range, a move onto itself and
// presets whose data is not loaded are refused with nothing changed.
bool EquipmentSettingsListViewController::moveRow(int from, int to)
{
    // Held here: a change notice during the move may filter the rows anew.
    const auto held = filteredSettings_;
    const std::vector<Preset>& rows = *held;
    const int count = static_cast<int>(rows.size());
    if (from < 0 || to < 0 || from >= count || to >= count || from == to) return false;
    if (!rows[from]->isDataAvailable() || !rows[to]->isDataAvailable()) return false;
    // The presets are passed, not the row numbers, because the rows are a filtered part of the
    // profile's records. If a camera preset comes first there, telescope rows 0 and 1 are records
    // 1 and 2.
    if (!presets::MoveEquipmentSettings(hooks_.userProfile(), rows[from], rows[to])) return false;
    // Rebuilt from the profile's new order, so that every row acts on the preset it shows.
    const bool editing = editing_;
    // Switched off for the load, which would otherwise leave the table's rows alone; then put
    // back, and the last rebuild draws the controls again so the user can go on moving rows.
    editing_ = false;
    loadAndFilterSettings();
    editing_ = editing;
    rebuildRows();
    return true;
}

void EquipmentSettingsListViewController::showPage(QWidget* page)
{
    // On a navigation stack the page is pushed over the list; without one it opens as a separate
    // window placed relative to this screen.
    if (auto* stack = EquipmentSettingsEditViewController::navigationControllerOf(this)) {
        stack->pushViewController(page);
        return;
    }
    kit::DialogPlacement::makeSecondaryWindow(*page, this);
    page->show();
}

void EquipmentSettingsListViewController::createButtonTapped()
{
    if (editing_) return;
    // The new preset is not put in the profile here. It travels with the wizard's pages and is
    // added when one of them saves it, so the list does not change yet.
    Preset preset = EquipmentSettings::createDefaultEquipmentSettings();
    preset->setEditing(true);
    QWidget* page = nullptr;
    if (cameraAndImagerSettings_) {
        auto* imager = new ImagerConfigurationViewController(preset, hooks_);
        page = imager;
    } else if (hooks_.makeScopeConfigurationPage) {
        page = hooks_.makeScopeConfigurationPage(preset, true);
    }
    // In telescope mode the first page comes from a hook; if that is empty or makes no page, the
    // tap has no effect and the new preset is let go.
    if (!page) return;
    showPage(page);
}

}  // namespace app
