// The storage page: the cloud backup switch (turning it off asks first), a button that backs the
// data up now, the cloud storage identifier and the time of the last backup (dark red when it is
// more than a week old while records wait to be saved), how many records of each synchronised
// kind are backed up out of how many the device holds, and the size of the sky-survey image
// cache, which snaps to round sizes and is stored as "DSSCacheSize" (megabytes).
#pragma once

#include "SettingsSubviewController.h"

#include "PFObjectUpdateListener.h"
#include "ZNPFObjectClass.h"

#include <QColor>
#include <QString>

#include <memory>
#include <optional>
#include <vector>

class QLabel;

namespace kit {
class CubeRootSlider;
class KVButton;
class KVTableViewCell;
class SwitchedTableViewCell;
}  // namespace kit

namespace app {
class UserProfile;
}

namespace fnd {
class UserDefaults;
}

namespace settings {

class StorageViewController : public SettingsSubviewController {
public:
    static constexpr const char* kCacheSizeKey = "DSSCacheSize";
    // The slider's range in megabytes.
    static constexpr float kMinimumCacheSize = 0;
    static constexpr float kMaximumCacheSize = 20000;
    // A week: an older last backup with records waiting to be saved shows in dark red.
    static constexpr double kStaleBackupSeconds = 604800;

    // The page summarises the profile's records and keeps the backup switch and the cache size in
    // the settings store.
    StorageViewController(app::UserProfile& profile, fnd::UserDefaults& defaults, QWidget* parent = nullptr);
    ~StorageViewController() override;

    // The synchronised record classes, the listed kinds first in their order.
    static std::vector<const app::ZNPFObjectClass*> parseTypesToSummarize();
    void initializeAvailableParseTypes();
    const std::vector<const app::ZNPFObjectClass*>& availableParseTypes() const { return availableParseTypes_; }

    void backupDataChanged();
    void backupDataNowButtonTapped();
    void backup();
    void updateBackupButton();
    void cacheSlideChanged();
    void setDSSCacheSizeText(long megabytes);
    void dataUpdatedWithEventKey(const std::string& key);
    void reloadData();

    // A cache size (whole megabytes) snapped to steps of 10 up to 999, 100 up to 10,000 and
    // 1,000 above; a half step and more goes up.
    static long snappedCacheSize(long megabytes);
    // "Cache Size: 999 MB", "Cache Size: 2.5 GB".
    static QString cacheSizeText(long megabytes);
    // Backed up (saved and unchanged) and all records of a collection.
    static std::pair<long, long> backedUpCount(const app::ZNPFObjectClass::List& records);
    // Dark red when the profile is the current user's, holds unsaved records and the last backup
    // is more than a week before now; else the detail colour.
    static QColor lastBackupColor(bool loadedForCurrentUser, long dirtyRecords, std::optional<double> lastBackup,
                                  double now);

    kit::SwitchedTableViewCell* backupDataCell() const { return backupDataCell_; }
    kit::KVButton* backupDataNowButton() const { return backupDataNowButton_; }
    kit::CubeRootSlider* dssCacheSlider() const { return dssCacheSlider_; }
    QLabel* dssCacheSizeLabel() const { return dssCacheSizeLabel_; }
    kit::KVTableViewCell* storageIDCell() const { return storageIDCell_; }
    kit::KVTableViewCell* lastBackupCell() const { return lastBackupCell_; }
    // The row of the record kind (from 0), null past the kinds.
    kit::KVTableViewCell* kindCell(size_t kind) const;
    bool waitingForBackup() const { return waitingForBackup_; }
    bool cacheSizeChanged() const { return cacheSizeChanged_; }

protected:
    void viewWillAppear() override;
    void viewWillDisappear() override;

private:
    app::UserProfile& profile_;
    fnd::UserDefaults& defaults_;
    kit::KVTableViewCell* addValueRow(const QString& title, const QString& detail);
    void setBackupOff(bool off);

    std::vector<const app::ZNPFObjectClass*> availableParseTypes_;
    std::vector<kit::KVTableViewCell*> kindCells_;
    kit::SwitchedTableViewCell* backupDataCell_ = nullptr;
    kit::KVTableViewCell* storageIDCell_ = nullptr;
    kit::KVTableViewCell* lastBackupCell_ = nullptr;
    QLabel* backupFooterLabel_ = nullptr;
    kit::KVButton* backupDataNowButton_ = nullptr;
    kit::CubeRootSlider* dssCacheSlider_ = nullptr;
    QLabel* dssCacheSizeLabel_ = nullptr;
    bool waitingForBackup_ = false;
    bool cacheSizeChanged_ = false;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
    std::shared_ptr<app::PFObjectUpdateListener> listener_;
    std::vector<std::string> listenedKeys_;
};

}  // namespace settings
