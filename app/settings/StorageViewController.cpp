/*
 * Shows how much of the user's observing data is backed up, starts backups, and sets the size of
 * the sky survey image cache. The constructor builds the table and registers one listener with the
 * user profile, whose events then refresh the button and, when a fetch ends, the counts. A backup
 * asked for while a load is being cancelled waits in waitingForBackup_ until that load's end is
 * reported. The cache size is stored as the slider moves, but the cache itself is trimmed only
 * when the page disappears.
 */
#include "StorageViewController.h"

#include "AccountScreens.h"
#include "AppTheme.h"
#include "CubeRootSlider.h"
#include "DateFormatter.h"
#include "DispatchQueue.h"
#include "KVAlertController.h"
#include "KVButton.h"
#include "KVColor.h"
#include "KVSwitch.h"
#include "KVTableView.h"
#include "KVTableViewCell.h"
#include "OrbitraUserAccount.h"
#include "PFObjectUpdateListener.h"
#include "RunLoop.h"
#include "SettingsPages.h"
#include "SwitchedTableViewCell.h"
#include "User.h"
#include "UserDefaults.h"
#include "UserProfile.h"
#include "Utility.h"
#include "ZNPFObject.h"

#include <QLabel>
#include <QPointer>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace settings {

namespace {

using app::UserProfile;

// The record kinds in the order the page lists them (by the name the user profile shows).
const char* const kKindOrder[] = {"Equipment",       "Scope Display",   "Saved Settings",     "Scope Presets",
                                  "Observing Lists", "Observing Sites", "Observing Sessions", "Imaging Schedules",
                                  "Images",          "Observations"};

// The collection keys the page listens to besides those of its kinds.
const char* const kFurtherKeys[] = {"observingListsComplete"};

// The profile is given this shared object and not the page itself; once the page is destroyed the
// guarded pointer is null and later events are dropped.
class Listener : public app::PFObjectUpdateListener {
public:
    explicit Listener(StorageViewController* page) : page_(page) {}
    void dataUpdatedWithEventKey(const std::string& key) override
    {
        if (page_) page_->dataUpdatedWithEventKey(key);
    }

private:
    QPointer<StorageViewController> page_;
};

// A class without a display name is listed under its raw class name, so its row is not left
// untitled.
QString KindName(const app::ZNPFObjectClass& recordClass)
{
    const std::string name = UserProfile::displayNameForClass(recordClass.parseClassName());
    return L(name.empty() ? recordClass.parseClassName().c_str() : name.c_str());
}

// A footer under a section: small text in the rows' colour.
QLabel* FooterLabel(const QString& text)
{
    auto* label = CellLabel(text, nullptr);
    label->setWordWrap(true);
    QFont small = label->font();
    small.setPixelSize(12);
    label->setFont(small);
    return label;
}

}  // namespace

StorageViewController::StorageViewController(app::UserProfile& profile, fnd::UserDefaults& defaults, QWidget* parent)
    : SettingsSubviewController(parent), profile_(profile), defaults_(defaults)
{
    setObjectName("StorageViewController");
    setHelpFilename("Storage.html");
    setWindowTitle(L("Storage"));
    kit::KVTableView* table = tableView();

    table->addSectionHeader(L("Cloud Storage"));
    // The profile's flag says that the user is not backing up, so it is inverted for the switch.
    backupDataCell_ = kit::SwitchedTableViewCell::cellWithText_state(L("Backup My Data To Cloud Storage"),
                                                                     !profile.pFUserNotBackingUp());
    backupDataCell_->setObjectName("backupDataCell");
    backupDataCell_->colorize();
    table->addCell(backupDataCell_);
    // A button emits clicked for the user's click but not for setChecked, so setting the switch
    // from code does not bring up the question in backupDataChanged.
    connect(backupDataCell_->onOffSwitch(), &QAbstractButton::clicked, this, [this] { backupDataChanged(); });
    storageIDCell_ = addValueRow(L("Cloud Storage ID"), {});
    storageIDCell_->setObjectName("DataStorageIDCell");
    lastBackupCell_ = addValueRow(L("Last Backup"), L("Date / Time"));
    lastBackupCell_->setObjectName("LastDataBackupCell");
    backupFooterLabel_ = FooterLabel(L("Backing data up to Orbitra Cloud Storage is always free"));
    backupDataNowButton_ = new kit::KVButton(L("Backup Observing Data to Orbitra..."));
    backupDataNowButton_->setObjectName("backupDataNowButton");
    backupDataNowButton_->colors()->setThemeTitleColor(kit::AppTheme::themeHighlightColor());
    backupDataNowButton_->setMinimumHeight(32);
    AccountWidgetRow(table, {backupFooterLabel_, backupDataNowButton_}, 80)->setObjectName("backupFooterView");
    connect(backupDataNowButton_, &QAbstractButton::clicked, this, [this] { backupDataNowButtonTapped(); });

    table->addSectionHeader(L("Local Observing Data"));
    addValueRow(L("Data Type").toUpper(), L("Backed Up/Total").toUpper());
    // Must run before the rows are made: the loop below adds one cell for each class found here.
    initializeAvailableParseTypes();
    for (const app::ZNPFObjectClass* recordClass : availableParseTypes_) {
        kit::KVTableViewCell* cell = addValueRow(KindName(*recordClass), QStringLiteral("X / X"));
        cell->setObjectName("LocalDataCell");
        // Cells and classes stay in step, because reloadData uses one index for both lists.
        kindCells_.push_back(cell);
    }
    AccountWidgetRow(
        table, {FooterLabel(L("Records count as backed up once the cloud storage holds their latest changes."))}, 44)
        ->setObjectName("observingDataFooterView");

    table->addSectionHeader(L("DSS Cache Storage"));
    const long stored = static_cast<long>(defaults_.integerForKey(kCacheSizeKey));
    dssCacheSizeLabel_ = CellLabel({}, nullptr);
    dssCacheSizeLabel_->setObjectName("dssCacheSizeLabel");
    dssCacheSlider_ =
        new kit::CubeRootSlider(kMinimumCacheSize, kMaximumCacheSize, static_cast<float>(stored), nullptr);
    dssCacheSlider_->setObjectName("dssCacheSlider");
    if (kit::AppTheme::isNightVision()) {
        dssCacheSlider_->setStyleSheet(QStringLiteral(
            "QSlider::handle:horizontal { background: #bf0000; width: 18px; margin: -7px 0; border-radius: 9px; }"
            "QSlider::groove:horizontal { background: #bf0000; height: 4px; }"));
    }
    // Shows the stored size as it is; it is rounded to a step only once the slider moves.
    setDSSCacheSizeText(stored);
    AccountWidgetRow(table, {dssCacheSizeLabel_, dssCacheSlider_}, 72)->setObjectName("dssCacheCell");
    // Connected after the slider has its stored value, so opening the page neither rewrites the
    // setting nor marks the cache size as changed.
    connect(dssCacheSlider_, &QSlider::valueChanged, this, [this] { cacheSlideChanged(); });
    AccountWidgetRow(table,
                     {FooterLabel(L("Sky survey images viewed are kept on this device up to this size; the oldest go "
                                    "first."))},
                     44)
        ->setObjectName("dssCacheFooterView");

    // The profile tells of changes to the listed kinds and of every fetch.
    listener_ = std::make_shared<Listener>(this);
    // The keys are kept in a member so that the destructor can unregister the listener from
    // exactly the ones it was registered for.
    for (const app::ZNPFObjectClass* recordClass : availableParseTypes_)
        listenedKeys_.push_back(recordClass->keyForUserProfile());
    for (const char* key : kFurtherKeys) listenedKeys_.emplace_back(key);
    profile.addFetchedDataListener_forKeys(listener_, listenedKeys_);
    // Needs the cells and classes in place; it replaces the placeholder texts the rows were made
    // with.
    reloadData();
    updateBackupButton();
}

StorageViewController::~StorageViewController()
{
    *alive_ = false;
    profile_.removeFetchedDataListener_forKeys(listener_.get(), listenedKeys_);
}

kit::KVTableViewCell* StorageViewController::addValueRow(const QString& title, const QString& detail)
{
    auto* cell = new kit::KVTableViewCell(kit::KVTableViewCell::CellStyle::Value1);
    cell->textLabel()->setText(title);
    cell->detailTextLabel()->setText(detail);
    cell->setSelectionStyle(kit::KVTableViewCell::SelectionStyle::None);
    tableView()->addCell(cell);
    return cell;
}

// The index follows the order of availableParseTypes_; one past the end gives null.
kit::KVTableViewCell* StorageViewController::kindCell(size_t kind) const
{
    return kind < kindCells_.size() ? kindCells_[kind] : nullptr;
}

std::vector<const app::ZNPFObjectClass*> StorageViewController::parseTypesToSummarize()
{
    std::vector<const app::ZNPFObjectClass*> classes = UserProfile::arrayOfClasses();
    const auto rank = [](const app::ZNPFObjectClass* recordClass) {
        const std::string name = UserProfile::displayNameForClass(recordClass->parseClassName());
        const auto* end = std::end(kKindOrder);
        // The rank is the position in kKindOrder: Equipment is 0 and Observations 9. A name not
        // found gives 10, behind them all, and the stable sort keeps such kinds in the order the
        // profile gave them.
        return static_cast<int>(std::find_if(std::begin(kKindOrder), end, [&](const char* k) { return name == k; }) -
                                std::begin(kKindOrder));
    };
    // Every synchronised kind is counted: the listed ones in their order, the others after them.
    std::stable_sort(classes.begin(), classes.end(), [&](auto* a, auto* b) { return rank(a) < rank(b); });
    return classes;
}

void StorageViewController::initializeAvailableParseTypes() { availableParseTypes_ = parseTypesToSummarize(); }

std::pair<long, long> StorageViewController::backedUpCount(const app::ZNPFObjectClass::List& records)
{
    // A record counts once it has an object id and no unsaved changes. Of three records, one
    // stored and unchanged, one stored but edited since and one without an id, the result is 1 of
    // 3. A null entry adds to the total only.
    long backedUp = 0;
    for (const auto& record : records)
        if (record && !record->objectId().empty() && !record->isDirty()) ++backedUp;
    return {backedUp, static_cast<long>(records.size())};
}

QColor StorageViewController::lastBackupColor(bool loadedForCurrentUser, long dirtyRecords,
                                              std::optional<double> lastBackup, double now)
{
    // The red needs all four: the user's data loaded, at least one unsaved record, a known last
    // backup, and more than kStaleBackupSeconds since then. A user who has never backed up
    // therefore sees the normal colour.
    if (loadedForCurrentUser && dirtyRecords >= 1 && lastBackup && now - *lastBackup > kStaleBackupSeconds)
        return QColor::fromRgbF(0.6f, 0, 0, 1);
    return kit::KVTableViewCell::detailTextColor();
}

void StorageViewController::reloadData()
{
    UserProfile& profile = profile_;
    const cloud::User::Ptr user = cloud::User::currentUser();
    storageIDCell_->detailTextLabel()->setText(user ? QString::fromStdString(user->objectId()) : QString());
    for (size_t i = 0; i < availableParseTypes_.size(); ++i) {
        const app::ZNPFObjectClass::List* records =
            profile.existingCollectionForKey(availableParseTypes_[i]->keyForUserProfile());
        // Stays when the profile holds no collection for the kind; an empty collection reads "0 /
        // 0" instead.
        QString detail = QStringLiteral(" 0 ");
        if (records) {
            const auto [backedUp, total] = backedUpCount(*records);
            detail = QStringLiteral("%1 / %2").arg(backedUp).arg(total);
        }
        kindCells_[i]->detailTextLabel()->setText(detail);
    }
    const std::optional<double> last = profile.getDataLastSynchronized();
    QString when;
    if (last) {
        fnd::DateFormatter formatter;
        formatter.setDateStyle(fnd::DateFormatter::Style::Short);
        formatter.setTimeStyle(fnd::DateFormatter::Style::Short);
        when = QString::fromStdString(formatter.stringFromDate(*last));
    }
    QLabel* detail = lastBackupCell_->detailTextLabel();
    detail->setText(when);
    const bool loaded = profile.isLoadedForCurrentUser();
    // Unsaved records are counted only when the profile is loaded for the current user; otherwise
    // 0 is passed.
    const QColor color =
        lastBackupColor(loaded, loaded ? profile.countDirtyObjects() : 0, last, fnd::RunLoop::main().date());
    // A style sheet, since the rows' own style sheets override a palette.
    detail->setStyleSheet(QStringLiteral("color: %1; background: transparent;").arg(color.name()));
}

void StorageViewController::viewWillAppear()
{
    // Events other than the end of a fetch refresh only the button, so the counts may have gone
    // stale while the page was hidden.
    reloadData();
    updateBackupButton();
}

// The queued work captures the settings store and not the page, so the page may be destroyed while
// it runs, but the store must outlive it.
void StorageViewController::viewWillDisappear()
{
    // The oldest survey images go until the cache fits the new size, away from the window's thread.
    if (cacheSizeChanged_)
        fnd::DispatchQueue::global().async([&defaults = defaults_] { kit::Utility::flushDSSCache(defaults, true); });
}

void StorageViewController::setBackupOff(bool off)
{
    // The stored flag is negative: true means no backup.
    defaults_.setBool(UserProfile::kNoBackupKey, off);
    defaults_.synchronize();
}

void StorageViewController::backupDataChanged()
{
    // The switch has already flipped when the click arrives, so this is the new state. Turning it
    // on is stored at once, before the login; turning it off is stored only after the alert is
    // confirmed.
    if (backupDataCell_->checked()) {
        setBackupOff(false);
        app::OrbitraUserAccount::autoLogin(profile_);
        return;
    }
    kit::KVAlertController* alert = kit::Utility::makeAlertWithTitle_message(
        L("Are You Sure?"), L("Data will no longer backup to the cloud storage server."));
    // The alert may be answered after the page is gone, so its handlers check this pointer first.
    QPointer<StorageViewController> self(this);
    kit::Utility::addAlertAction_toAlert_handler(L("Turn Backup Off"), alert, [self] {
        if (self) self->setBackupOff(true);
    });
    kit::Utility::addCancelAlertAction_toAlert_handler(L("Keep Backup On"), alert, [self] {
        if (!self) return;
        // The switch has shown off while the question was open, so it has to be put back.
        self->backupDataCell_->setChecked(true);
        self->setBackupOff(false);
    });
    kit::Utility::showAlert(alert);
}

void StorageViewController::backupDataNowButtonTapped()
{
    // Set before the button is updated, so that it is disabled at once and a second tap cannot ask
    // for another backup.
    waitingForBackup_ = true;
    updateBackupButton();
    const UserProfile& profile = profile_;
    // A load being cancelled ends first; its end starts the backup.
    if (profile.isLoading() && profile.isLoadingCancelling()) return;
    backup();
}

void StorageViewController::backup()
{
    // Cleared before the load starts; otherwise the event that ends this load would start yet
    // another backup.
    waitingForBackup_ = false;
    ShowAccountActivity(true);
    // Asking for a backup by hand also turns backup on again, in the settings and on the switch.
    setBackupOff(false);
    backupDataCell_->setChecked(true);
    std::weak_ptr<bool> alive = alive_;
    QPointer<StorageViewController> self(this);
    profile_.loadAndSynchronize_block(true, [alive, self](bool success, const fnd::Error* error) {
        // The message is copied here because the error pointer may not be valid any more when the
        // queued block runs.
        const std::string reason = error ? error->message : std::string();
        const bool failed = !success;
        // The widgets belong to the main thread, so the rest is queued there whichever thread
        // reports the end.
        fnd::DispatchQueue::main().async([alive, self, failed, reason] {
            // The activity display and the alerts do not depend on the page, so the user learns
            // the outcome even after leaving it.
            ShowAccountActivity(false);
            if (alive.lock() && self) {
                self->updateBackupButton();
                self->reloadData();
            }
            if (!failed) {
                kit::Utility::showAlertWithTitle_message_handler({}, L("Backup Successful"), nullptr);
                return;
            }
            // A failure can come without an error, and the alert then needs a reason of its own.
            const QString why = reason.empty() ? L("the backup did not start") : QString::fromStdString(reason);
            kit::Utility::showAlertWithTitle_message_handler(
                L("Could Not Backup"), L("Could not backup data with error: %1").arg(why), nullptr);
        });
    });
}

void StorageViewController::updateBackupButton()
{
    const UserProfile& profile = profile_;
    // The waiting flag counts as busy too, since it covers the time between the cancelled load and
    // the backup that follows.
    const bool busy = waitingForBackup_ || profile.isLoading() || profile.isLoadingCancelling();
    backupDataNowButton_->setEnabled(!busy);
    const char* title = "Backup Observing Data to Orbitra...";
    // The first match decides the title: a profile not loaded for this user reads "Loading..."
    // even while busy, and the account is looked at only when the button is idle.
    if (!profile.isLoadedForCurrentUser()) {
        title = "Loading...";
    } else if (busy) {
        title = "Backing up...";
    } else if (app::OrbitraUserAccount::isOpaque(cloud::User::currentUser().get())) {
        title = "Backup Observing Data...";
    }
    backupDataNowButton_->setText(L(title));
}

void StorageViewController::dataUpdatedWithEventKey(const std::string& key)
{
    // A load that was being cancelled ends with a cancellation, not a finish: either end starts
    // the backup that waits for it.
    if (key == UserProfile::kDataFetchFinished || key == UserProfile::kDataFetchCancelled) {
        if (waitingForBackup_) {
            waitingForBackup_ = false;
            backup();
        }
        reloadData();
    }
    // Runs for any key, and after a waiting backup may have started, so that the button shows the
    // state that results.
    updateBackupButton();
}

// Rounds to the nearest step by adding half a step before the integer division: 994 gives 990 and
// 996 gives 1000; 1449 gives 1400 and 1450 gives 1500; 10499 gives 10000 and 10500 gives 11000.
// The step is chosen from the size before rounding.
long StorageViewController::snappedCacheSize(long megabytes)
{
    const long step = megabytes <= 999 ? 10 : megabytes <= 10000 ? 100 : 1000;
    return (megabytes + step / 2) / step * step;
}

QString StorageViewController::cacheSizeText(long megabytes)
{
    char text[64];
    // A gigabyte is 1000 MB here, so 990 reads "990 MB" and 2500 reads "2.5 GB". The format itself
    // is translated, so a translation must keep the same conversion: %ld takes the long, %.1f the
    // double.
    if (megabytes <= 999) {
        std::snprintf(text, sizeof text, L("Cache Size: %ld MB").toUtf8().constData(), megabytes);
    } else {
        std::snprintf(text, sizeof text, L("Cache Size: %.1f GB").toUtf8().constData(), megabytes / 1000.0);
    }
    return QString::fromUtf8(text);
}

void StorageViewController::setDSSCacheSizeText(long megabytes)
{
    dssCacheSizeLabel_->setText(cacheSizeText(megabytes));
}

void StorageViewController::cacheSlideChanged()
{
    // Tells viewWillDisappear that the cache has to be trimmed to the new size.
    cacheSizeChanged_ = true;
    const long snapped = snappedCacheSize(static_cast<long>(std::trunc(dssCacheSlider_->sliderValue())));
    {
        // Moving the slider to the rounded size would emit valueChanged and enter this method
        // again, so its signals are held back within this block.
        const QSignalBlocker quiet(dssCacheSlider_);
        dssCacheSlider_->setSliderValue(static_cast<float>(snapped));
    }
    setDSSCacheSizeText(snapped);
    defaults_.setInteger(kCacheSizeKey, snapped);
    defaults_.synchronize();
}

}  // namespace settings
