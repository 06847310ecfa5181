/*
 * Lists the ambient sounds as radio rows and stores the tapped one in the model's settings.
 * ambientSounds_ and ambientSoundCells_ run in parallel, so a row's position is the link between a
 * cell and its sound. The constructor fills the fixed rows once; loadCustomSounds replaces the
 * rows after them whenever the Documents folder changes, and reloadTable then rebuilds the cells.
 * A tap goes through didSelectRow to the settings and back to reloadTable, which reads the choice
 * from there again.
 */
#include "AmbientSoundSettingsViewController.h"

#include "ChartModel.h"
#include "KVTableView.h"
#include "Paths.h"
#include "RadioButtonTableViewCell.h"
#include "Settings.h"
#include "SettingsPages.h"
#include "Utility.h"

#include <QFileSystemWatcher>

namespace settings {

std::string AmbientSoundSettingsViewController::bundleSoundFolder()
{
    return fnd::Paths::bundleDirectory() + "/AmbientSounds";
}

AmbientSoundSettingsViewController::AmbientSoundSettingsViewController(app::ChartModel& model,
                                                                       app::ZenitharaAppDelegate* delegate,
                                                                       QWidget* parent)
    : SettingsSubviewController(parent), model_(model), delegate_(delegate)
{
    setWindowTitle(L("Ambient Sound"));
    setObjectName("AmbientSoundSettingsViewController");
    // Row 0 holds the empty string, which is also the value stored when "None" is chosen.
    ambientSounds_.push_back(std::string());
    for (const std::string& name : FileNamesWithExtensions(bundleSoundFolder(), {".mp3", ".caf"}))
        ambientSounds_.push_back(name);
    // The count includes "None": with three bundled files it is 4, and the user's files start at
    // row 4. It must be set before loadCustomSounds, which cuts the list back to this length; at 0
    // the fixed rows would be lost.
    stdSoundCount_ = static_cast<int>(ambientSounds_.size());
    loadCustomSounds();
    OnCellSelected(tableView(), [this](kit::KVTableViewCell* cell) {
        const auto found = std::find(ambientSoundCells_.begin(), ambientSoundCells_.end(), cell);
        if (found != ambientSoundCells_.end()) didSelectRow(static_cast<int>(found - ambientSoundCells_.begin()));
    });
    // The program's Documents folder presenter tells its listeners of changes; without one (a
    // page shown on its own) the page watches the folder itself.
    if (delegate_) {
        delegate_->addDirectoryListener(this);
        listening_ = true;
    } else {
        watcher_ = new QFileSystemWatcher(this);
        watcher_->addPath(QString::fromStdString(kit::Utility::documentsDirectory()));
        connect(watcher_, &QFileSystemWatcher::directoryChanged, this, [this] { documentDirectoryDidChange(); });
    }
}

AmbientSoundSettingsViewController::~AmbientSoundSettingsViewController()
{
    // listening_ is true only with a delegate, and viewWillDisappear clears it, so the listener is
    // not removed a second time here.
    if (listening_) {
        delegate_->removeDirectoryListener(this);
    }
}

kit::RadioButtonTableViewCell* AmbientSoundSettingsViewController::cellAt(int row) const
{
    return row >= 0 && row < static_cast<int>(ambientSoundCells_.size()) ? ambientSoundCells_[row] : nullptr;
}

void AmbientSoundSettingsViewController::loadCustomSounds()
{
    // Dropping the user's earlier rows first keeps repeated calls from listing a file twice or
    // keeping one that was deleted.
    ambientSounds_.resize(stdSoundCount_);
    for (const std::string& name : FileNamesWithExtensions(kit::Utility::documentsDirectory(), {".mp3", ".caf"}))
        ambientSounds_.push_back(kDocumentsPrefix + name);
    reloadTable();
}

void AmbientSoundSettingsViewController::documentDirectoryDidChange() { loadCustomSounds(); }

void AmbientSoundSettingsViewController::reloadTable()
{
    const app::Settings* settings = model_.settings();
    // Without a settings document the choice reads as empty, which turns the "None" row on.
    const std::string chosen = settings ? settings->ambientSound : std::string();
    kit::KVTableView* table = tableView();
    table->removeAllRows();
    ambientSoundCells_.clear();
    for (size_t row = 0; row < ambientSounds_.size(); ++row) {
        const std::string& sound = ambientSounds_[row];
        // The chosen sound's row is on; "None" when no sound is chosen. A chosen file that is
        // gone leaves every row off.
        const bool on = row == 0 ? chosen.empty() : sound == chosen;
        auto* cell =
            kit::RadioButtonTableViewCell::cellWithText_checked(row == 0 ? L("None") : DisplayFileName(sound), false);
        cell->colorize();
        cell->setChecked(on);
        ambientSoundCells_.push_back(cell);
        table->addCell(cell);
    }
    // Cells built while the page is already showing need the same second layout of their marks.
    if (isVisible()) viewWillAppear();
}

void AmbientSoundSettingsViewController::didSelectRow(int row)
{
    if (row < 0 || row >= static_cast<int>(ambientSounds_.size())) return;
    if (app::Settings* settings = model_.settings()) settings->setAmbientSound(ambientSounds_[row]);
    reloadTable();
}

void AmbientSoundSettingsViewController::viewWillAppear()
{
    // The rows lay their marks out again now that they are visible (a row laid out while hidden
    // places its text over its mark).
    for (kit::RadioButtonTableViewCell* cell : ambientSoundCells_) cell->setChecked(cell->checked());
}

void AmbientSoundSettingsViewController::viewWillDisappear()
{
    if (!listening_) return;
    delegate_->removeDirectoryListener(this);
    listening_ = false;
}

}  // namespace settings
