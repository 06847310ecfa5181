// The list of the user's connection presets: the telescope presets, or in camera mode the camera
// and imager presets, in the profile's order, with a checkmark on the one in use. The rows are a
// model (PresetListModel) painted by a delegate (PresetCellDelegate), so a long list makes no
// widget per row. Tapping a row
// offers to use, edit or delete the preset (and, for a Wi-Fi adapter, to open its own settings
// page); "Add Device" starts the wizard. In editing mode ("Edit" / "End Edit") rows move up and
// down (the profile's order follows) and can be deleted.
//
// Switching, editing or deleting a preset while its device is connected asks to disconnect
// first. Every delete is confirmed (deleting the preset in use while connected is confirmed by
// the disconnect question), disconnects the device of the preset in use first, and rebuilds the
// list when done.
#pragma once

#include "PresetScreenHooks.h"

#include <PFObjectUpdateListener.h>
#include <SettingsSubviewTableController.h>

#include <functional>
#include <memory>
#include <vector>

class QAction;

namespace kit {
class KVRoundedButton;
class KVWidgetStampDelegate;
}  // namespace kit

namespace app {

class PresetCellDelegate;
class PresetListModel;

class EquipmentSettingsListViewController : public kit::SettingsSubviewTableController {
public:
    using Preset = EquipmentSettings::Ptr;

    explicit EquipmentSettingsListViewController(PresetScreenHooks hooks, QWidget* parent = nullptr);
    ~EquipmentSettingsListViewController() override;

    bool cameraAndImagerSettings() const { return cameraAndImagerSettings_; }
    void setCameraAndImagerSettings(bool camera);
    const std::vector<Preset>& filteredSettings() const { return *filteredSettings_; }
    kit::KVRoundedButton* createConfigurationButton() const { return createButton_; }
    QAction* editButton() const { return editAction_; }
    // The rows: filteredSettings()[n] is row n, then the button's row.
    PresetListModel* model() const { return model_; }
    PresetCellDelegate* rowDelegate() const { return delegate_; }
    // Whether the row's preset is the one in use (its checkmark).
    bool presetIsInUse(const Preset& preset) const;

    // Asks the profile for a full reload (pull to refresh, F5).
    void refreshData();
    void loadAndFilterSettings();
    void dataUpdatedWithEventKey(const std::string& key);
    bool isEditing() const { return editing_; }
    void setEditing(bool editing);

    // The preset's action sheet, and what its actions do.
    void tappedRowWithSettings(const Preset& preset);
    void useSettings(const Preset& preset);
    void editSettingsAfterDisconnecting(const Preset& preset);
    void editSettings(const Preset& preset);
    void deleteSettingsAfterConfirming(const Preset& preset);
    void deleteSettings_withCallback(const Preset& preset, std::function<void(bool)> callback);
    // Moves the row's preset to the target row's place (both rows of this list).
    bool moveRow(int from, int to);
    void createButtonTapped();

    void viewWillAppear();
    void viewWillDisappear();
    void applyTheme() override;

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    class Listener;
    bool telescopeOpen() const;
    bool cameraConnected() const;
    bool isSelectedCamera(const Preset& preset) const;
    bool isSelectedScope(const Preset& preset) const;
    void select(const Preset& preset);
    void showDisconnectAlert(const QString& title, const QString& message, std::function<void()> disconnect);
    void deleteNow(const Preset& preset);
    // On this screen's navigation stack, else in a window of its own.
    void showPage(QWidget* page);
    void rebuildRows();
    void pickRow(int row);

    PresetScreenHooks hooks_;
    bool cameraAndImagerSettings_ = false;
    bool editing_ = false;
    bool onScreen_ = false;
    // Whether the profile's presets may differ from the rows (see viewWillAppear).
    bool rowsStale_ = false;
    // Made anew by each filter and never changed after, so the model shares it.
    std::shared_ptr<const std::vector<Preset>> filteredSettings_ = std::make_shared<const std::vector<Preset>>();
    PresetListModel* model_;
    PresetCellDelegate* delegate_;
    kit::KVRoundedButton* createButton_;
    // The last row's picture: a cell holding the button, and the delegate that draws it.
    QWidget* buttonCell_ = nullptr;
    kit::KVWidgetStampDelegate* buttonStamp_ = nullptr;
    int stampedRow_ = -1;
    QAction* editAction_;
    QAction* doneAction_;
    QAction* refreshAction_;
    std::shared_ptr<Listener> listener_;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace app
