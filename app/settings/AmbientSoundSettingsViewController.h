// The settings page of the ambient sound the program loops while the chart is shown: none, one
// of the sounds of the program's "AmbientSounds" folder, or an ".mp3" or ".caf" file the user put
// in the Documents folder (stored as "${Documents}/" and the file name). The user's files are
// listed again whenever the Documents folder changes while the page is shown.
#pragma once

#include "SettingsSubviewController.h"
#include "ZenitharaAppDelegate.h"

#include <string>
#include <vector>

class QFileSystemWatcher;

namespace kit {
class KVTableViewCell;
class RadioButtonTableViewCell;
}  // namespace kit

namespace app {
class ChartModel;
class ZenitharaAppDelegate;
}  // namespace app

namespace settings {

class AmbientSoundSettingsViewController : public SettingsSubviewController, public app::DirectoryListener {
public:
    static constexpr const char* kDocumentsPrefix = "${Documents}/";

    // The page works on the model's settings document.
    // The delegate's Documents folder presenter tells the page of changes to the folder; without a
    // delegate the page watches the folder itself.
    explicit AmbientSoundSettingsViewController(app::ChartModel& model, app::ZenitharaAppDelegate* delegate = nullptr,
                                                QWidget* parent = nullptr);
    ~AmbientSoundSettingsViewController() override;

    // The sound of each row: "" for "None" (row 0), then the bundle's files, then the user's.
    const std::vector<std::string>& ambientSounds() const { return ambientSounds_; }
    int stdSoundCount() const { return stdSoundCount_; }
    kit::RadioButtonTableViewCell* cellAt(int row) const;
    // The program's folder of ambient sounds.
    static std::string bundleSoundFolder();
    // Lists the user's sounds anew (the rows after stdSoundCount()).
    void loadCustomSounds();
    void documentDirectoryDidChange() override;
    void didSelectRow(int row);

protected:
    void viewWillAppear() override;
    void viewWillDisappear() override;

private:
    app::ChartModel& model_;
    app::ZenitharaAppDelegate* delegate_;
    void reloadTable();

    std::vector<std::string> ambientSounds_;
    std::vector<kit::RadioButtonTableViewCell*> ambientSoundCells_;
    int stdSoundCount_ = 0;
    QFileSystemWatcher* watcher_ = nullptr;
    bool listening_ = false;
};

}  // namespace settings
