/*
 * Shows the user's saved settings records as a table and lets them be opened, created, deleted,
 * reordered and fetched again. The profile's list is the source of truth: a change goes to the
 * profile first, then reloadData() copies the list into the table model, so a row number is a
 * position in that list and holds only until the list changes. While the page is on view, a
 * listener on the settings-files key reloads the rows when fetched data arrives, except in edit
 * mode. Callbacks that may run after the page is gone hold it by QPointer and check it first.
 */
#include "SavedSettingsListViewController.h"

#include "AppTheme.h"
#include "KVAlertController.h"
#include "KVEditableRowDelegate.h"
#include "KVRoundedButton.h"
#include "KVTableView.h"
#include "KVTableViewCell.h"
#include "KVUtility.h"
#include "NavigationController.h"
#include "RunLoop.h"
#include "SavedSettingsEditViewController.h"
#include "SavedSettingsListEntry.h"
#include "SettingsPages.h"
#include "SettingsViewController.h"
#include "URL.h"
#include "UserDefaults.h"
#include "UserProfile.h"
#include "Utility.h"
#include "WebBrowserViewController.h"
#include "ZenitharaAppDelegate.h"

#include <QAbstractListModel>
#include <QAction>
#include <QPainter>
#include <QPointer>
#include <QProgressBar>
#include <QUrl>
#include <QVBoxLayout>

namespace settings {

namespace {

constexpr const char* kDefaultMakerWebServer = "https://www.zenithara.example";

// The in-app browser, inside the settings and without its toolbar: a settings document opened
// there is added to the user's saved settings; its Done closes the settings too.
SavedSettingsListViewController::RepositoryOpener InAppBrowserOpener()
{
    return [](const std::string& url, const QString& title, QWidget* parent) {
        auto* browser = new tonight::WebBrowserViewController;
        browser->setWindowTitle(title);
        browser->setHome(url);
        browser->setInSettings(true);
        browser->setHideToolbar(true);
        // The settings root is looked up when the closer runs, not when the browser opens. With no
        // settings on screen by then, the completion is still called directly, so whoever waits
        // for it is not left hanging.
        browser->setSettingsCloser([](std::function<void()> completion) {
            if (SettingsViewController* root = SettingsViewController::current())
                root->doneTouched_withCompletion(std::move(completion));
            else if (completion)
                completion();
        });
        tonight::WebBrowserViewController::present(browser, parent);
    };
}

// One opener shared by all pages, built on first use. It is returned by reference so that
// setRepositoryOpener() can replace it in place.
SavedSettingsListViewController::RepositoryOpener& Opener()
{
    static SavedSettingsListViewController::RepositoryOpener opener = InAppBrowserOpener();
    return opener;
}

// The rows' picture: the bundle's "SavedSettings.png" when there is one, else a sheet with three
// slider lines drawn in white, tinted like the bundle picture.
QPixmap RowImage()
{
    QImage image = kit::KVUtility::imageNamed_ofType("SavedSettings", "png");
    if (image.isNull()) {
        image = QImage(28, 28, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        // This painter ends with the block: an image takes one active painter at a time, and the
        // tinting below opens its own.
        QPainter painter(&image);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(QPen(Qt::white, 1.6));
        painter.drawRoundedRect(QRectF(5, 2, 18, 24), 2, 2);
        for (int line = 0; line < 3; ++line) {
            // The lines lie at y = 9, 14 and 19; the knob sits at x = 16 on the middle one and at
            // x = 12 on the other two.
            const double y = 9 + 5 * line;
            painter.drawLine(QPointF(9, y), QPointF(19, y));
            // The brush is set only after the sheet has been drawn; set earlier, it would fill the
            // sheet white and swallow the sliders.
            painter.setBrush(Qt::white);
            painter.drawEllipse(QPointF(line == 1 ? 16 : 12, y), 1.8, 1.8);
        }
    }
    const QColor tint = kit::AppTheme::isNightVision() ? QColor::fromRgbF(0.8, 0, 0) : QColor::fromRgbF(0.8, 0.8, 0.8);
    QPainter painter(&image);
    // SourceIn keeps the picture's alpha and replaces its colour, so the fill over the whole
    // rectangle tints only the drawn shape.
    painter.setCompositionMode(QPainter::CompositionMode_SourceIn);
    painter.fillRect(image.rect(), tint);
    painter.end();
    return QPixmap::fromImage(image);
}

// Falls back to the error's description when its message is empty. The error must not be null;
// both callers test it first.
QString ErrorText(const fnd::Error* error)
{
    return QString::fromStdString(error->message.empty() ? error->description() : error->message);
}

void ShowActivity(app::ZenitharaAppDelegate* delegate, bool show)
{
    if (delegate) delegate->showActivity(show);
}

}  // namespace

// The rows: one per record, its title or "Fetching…" while its contents are on their way, the
// rows' picture, a disclosure mark outside edit mode, and whether the record can be moved or
// deleted (its data at hand).
class SavedSettingsListViewController::Model : public QAbstractListModel {
public:
    using QAbstractListModel::QAbstractListModel;

    // Resets the whole model instead of reporting single row changes, so callers need not work out
    // what differs; the view drops its selection and current row with each call.
    void setRecords(std::vector<std::shared_ptr<app::SavedSettingsListEntry>> records, QPixmap image, bool editing)
    {
        beginResetModel();
        records_ = std::move(records);
        image_ = std::move(image);
        editing_ = editing;
        endResetModel();
    }

    int rowCount(const QModelIndex& parent = QModelIndex()) const override
    {
        // Rows have no children, which keeps the model a flat list.
        return parent.isValid() ? 0 : static_cast<int>(records_.size());
    }

    QVariant data(const QModelIndex& index, int role) const override
    {
        if (!index.isValid() || index.parent().isValid() || index.row() >= rowCount()) return {};
        const auto& record = records_[static_cast<size_t>(index.row())];
        // A null record, which recordAt() gives for an entry of another type, counts as not
        // available: it reads "Fetching…" and offers no controls.
        const bool available = record && record->isDataAvailable();
        switch (role) {
        case Qt::DisplayRole: return available ? QString::fromStdString(record->title()) : L("Fetching…");
        case Qt::DecorationRole: return image_;
        case kit::KVTableViewCellDelegate::kAccessoryRole:
            return int(editing_ ? kit::KVTableViewCell::kAccessoryNone : kit::KVTableViewCell::kDisclosureIndicator);
        case kit::KVEditableRowDelegate::kEditableRole: return available;
        default: return {};
        }
    }

    Qt::ItemFlags flags(const QModelIndex& index) const override
    {
        // Rows still being fetched stay enabled too; editSavedSettings() is what refuses to open
        // them.
        return index.isValid() ? Qt::ItemIsEnabled | Qt::ItemIsSelectable : Qt::NoItemFlags;
    }

private:
    // Shared ownership keeps the records shown alive until the next reload, even if the profile
    // has dropped them meanwhile.
    std::vector<std::shared_ptr<app::SavedSettingsListEntry>> records_;
    QPixmap image_;
    bool editing_ = false;
};

// Stands between the profile and the page, because the profile is handed a shared pointer while
// the page is a widget with its own lifetime. A call arriving after the page is destroyed finds
// the QPointer null and does nothing.
struct SavedSettingsListViewController::Listener : app::PFObjectUpdateListener {
    explicit Listener(SavedSettingsListViewController* page) : page(page) {}
    void dataUpdatedWithEventKey(const std::string& key) override
    {
        if (page) page->dataUpdatedWithEventKey(key);
    }
    QPointer<SavedSettingsListViewController> page;
};

// Builds the page and fills the rows once, but does not yet listen to the profile;
// viewWillAppear() registers the listener.
SavedSettingsListViewController::SavedSettingsListViewController(app::ChartModel& model, app::UserProfile& profile,
                                                                 fnd::UserDefaults& defaults,
                                                                 app::ZenitharaAppDelegate* delegate, QWidget* parent)
    : SettingsSubviewController(parent),
      chartModel_(model),
      profile_(profile),
      defaults_(defaults),
      appDelegate_(delegate),
      listener_(std::make_shared<Listener>(this))
{
    setObjectName("SavedSettingsListView");
    setWindowTitle(L("Saved Settings"));
    setHelpFilename("Settings Files.html");

    edit_ = new QAction(L("Edit"), this);
    edit_->setObjectName("editButton");
    connect(edit_, &QAction::triggered, this, [this] { setEditing_animated(!editing_, true); });
    addAction(edit_);
    refresh_ = new QAction(L("Refresh"), this);
    refresh_->setObjectName("refreshAction");
    refresh_->setShortcut(QKeySequence::Refresh);
    connect(refresh_, &QAction::triggered, this, [this] { refreshData(); });
    addAction(refresh_);

    // The bar above the rows: the edit button on the left, the create button on the right.
    create_ = new kit::KVRoundedButton(L("Create Settings"));
    create_->setObjectName("createButton");
    create_->styleAsAddButton();
    create_->setFixedHeight(36);
    connect(create_, &QAbstractButton::clicked, this, [this] { createSettingsTouched(); });
    QWidget* bar = PageBar(this, edit_, create_);

    // The refresh control: a busy bar on black between the bar and the rows while refreshing.
    refreshControl_ = new QProgressBar(this);
    refreshControl_->setObjectName("refreshControl");
    // An equal minimum and maximum of 0 make the progress bar show a busy animation instead of a
    // percentage.
    refreshControl_->setRange(0, 0);
    refreshControl_->setTextVisible(false);
    refreshControl_->setFixedHeight(6);
    refreshControl_->hide();
    colorRefreshControl();

    // The cast relies on the base page having installed a QVBoxLayout. Inserting at 0 and 1 puts
    // the bar and the refresh control above what the base page already laid out.
    auto* layout = static_cast<QVBoxLayout*>(this->layout());
    layout->insertWidget(0, bar);
    layout->insertWidget(1, refreshControl_);

    // The rows are a model painted by the kit's editable-row delegate: no widget per row.
    model_ = new Model(this);
    delegate_ = new kit::KVEditableRowDelegate(this);
    delegate_->setDeleteTitle(L("Delete"));
    tableView()->setItemDelegate(delegate_);
    tableView()->setModel(model_);
    const auto pick = [this](const QModelIndex& index) {
        // A click the delegate claims for one of its row controls does not open the row, and in
        // edit mode no click does.
        if (!delegate_->takeControlClick() && !editing_) editSavedSettings(index.row());
    };
    connect(tableView(), &QAbstractItemView::clicked, this, pick);
    connect(tableView(), &QAbstractItemView::activated, this, pick);
    // A control acts once the view is done with the click (a move or a deletion makes the rows anew).
    delegate_->setControlHandler([this](int row, kit::KVEditableRowDelegate::Control control) {
        // With the page as context, the queued call is dropped if the page is destroyed first.
        QMetaObject::invokeMethod(
            this,
            [this, row, control] {
                // The target row is not checked here: moving row 0 up asks for row -1, which the
                // move method refuses because recordAt() returns null for it.
                switch (control) {
                case kit::KVEditableRowDelegate::kMoveUp: tableView_moveRowAtIndexPath_toIndexPath(row, row - 1); break;
                case kit::KVEditableRowDelegate::kMoveDown:
                    tableView_moveRowAtIndexPath_toIndexPath(row, row + 1);
                    break;
                case kit::KVEditableRowDelegate::kDelete: tableView_commitDeleteForRowAtIndexPath(row); break;
                }
            },
            Qt::QueuedConnection);
    });
    reloadData();
}

SavedSettingsListViewController::~SavedSettingsListViewController()
{
    // Cancels the delayed opening that saveCurrentSettings() may have scheduled for this page.
    fnd::RunLoop::main().cancelPreviousPerformRequests(this);
    // Needed for a page destroyed while still on view, without viewWillDisappear() having run.
    profile_.removeFetchedDataListener_forKeys(listener_.get(), {app::UserProfile::kSettingsFilesKey});
}

// Returns null for a row out of range and for an entry that is not a saved settings record, so
// callers must test the result.
std::shared_ptr<app::SavedSettingsListEntry> SavedSettingsListViewController::recordAt(int row) const
{
    const app::UserProfile::List& records = profile_.settingsFiles();
    if (row < 0 || row >= static_cast<int>(records.size())) return nullptr;
    return std::dynamic_pointer_cast<app::SavedSettingsListEntry>(records[static_cast<size_t>(row)]);
}

int SavedSettingsListViewController::numberOfRows() const { return static_cast<int>(profile_.settingsFiles().size()); }

QAbstractItemModel* SavedSettingsListViewController::model() const { return model_; }

void SavedSettingsListViewController::reloadData()
{
    std::vector<std::shared_ptr<app::SavedSettingsListEntry>> records;
    // Null records are kept rather than skipped, so that table row and profile index stay the same
    // number.
    for (int row = 0; row < numberOfRows(); ++row) records.push_back(recordAt(row));
    // Delegate and model each hold a copy of the edit mode, and both are updated only here; a
    // change to editing_ must therefore be followed by reloadData().
    delegate_->setEditing(editing_);
    model_->setRecords(std::move(records), RowImage(), editing_);
}

void SavedSettingsListViewController::viewWillAppear()
{
    profile_.addFetchedDataListener_forKeys(listener_, {app::UserProfile::kSettingsFilesKey});
    // Rows are read afresh on each appearance, since records may have changed while the page was
    // not listening.
    reloadData();
}

void SavedSettingsListViewController::viewWillDisappear()
{
    profile_.removeFetchedDataListener_forKeys(listener_.get(), {app::UserProfile::kSettingsFilesKey});
}

// The reload also brings in whatever dataUpdatedWithEventKey() held back during edit mode. The
// animation flag is ignored.
void SavedSettingsListViewController::setEditing_animated(bool editing, bool /*animated*/)
{
    editing_ = editing;
    edit_->setText(editing ? L("End Edit") : L("Edit"));
    reloadData();
}

bool SavedSettingsListViewController::tableView_canEditRowAtIndexPath(int row) const
{
    const std::shared_ptr<app::SavedSettingsListEntry> record = recordAt(row);
    return record && record->isDataAvailable();
}

void SavedSettingsListViewController::tableView_commitDeleteForRowAtIndexPath(int row)
{
    if (!tableView_canEditRowAtIndexPath(row)) return;
    const std::shared_ptr<app::SavedSettingsListEntry> record = recordAt(row);
    if (record->isDeleted()) return;
    // Copied before the removal starts, so the failure alert can name the record whatever has
    // become of it or the page.
    const QString title = record->isDataAvailable() ? QString::fromStdString(record->title()) : L("Saved Settings");
    QPointer<SavedSettingsListViewController> self(this);
    // The row disappears only once the profile reports success. A failure is reported even if the
    // page is gone, but one without an error object passes silently.
    profile_.removeSettingsFile_withBlock(record, [self, title](bool success, const fnd::Error* error) {
        if (success) {
            if (self) self->reloadData();
        } else if (error) {
            kit::Utility::showAlertWithTitle_message(QString(L("Could Not Delete %1")).arg(title), ErrorText(error));
        }
    });
}

// Both ends must be rows with their data at hand. With three records, moving row 2 down asks for
// row 3, which does not exist, so nothing changes and the result is false.
bool SavedSettingsListViewController::tableView_moveRowAtIndexPath_toIndexPath(int from, int to)
{
    if (from == to || !tableView_canEditRowAtIndexPath(from) || !tableView_canEditRowAtIndexPath(to)) return false;
    app::UserProfile& profile = profile_;
    // The profile's own list is reordered in place, so the reload that follows already reads the
    // new order.
    profile.moveOrderedObjectFromIndex_toIndex_inArray(from, to, &profile.settingsFiles());
    reloadData();
    return true;
}

bool SavedSettingsListViewController::editSavedSettings(int row)
{
    const std::shared_ptr<app::SavedSettingsListEntry> record = recordAt(row);
    if (!record || !record->isDataAvailable()) return false;
    auto* editor = new SavedSettingsEditViewController(chartModel_, profile_);
    editor->setSavedSettingsListEntry(record);
    editor->setSavedSettingsListViewController(this);
    // The editor has no parent yet; if the push is refused it still belongs to this method and
    // must be deleted here.
    if (!pushPage(editor)) {
        delete editor;
        return false;
    }
    return true;
}

// Opens a newly created record. Unlike editSavedSettings() it does not require the data to be
// available, only that the record exists.
void SavedSettingsListViewController::editEditModeSavedSettingsAtIndexPath(int row)
{
    const std::shared_ptr<app::SavedSettingsListEntry> record = recordAt(row);
    if (!record) return;
    auto* editor = new SavedSettingsEditViewController(chartModel_, profile_);
    editor->setSavedSettingsListEntry(record);
    editor->setSavedSettingsListViewController(this);
    // Set before the push, so the editor already knows its mode when it first appears.
    editor->setInitialEditMode(true);
    if (!pushPage(editor)) delete editor;
}

void SavedSettingsListViewController::refreshData()
{
    // The refreshing state is set before the load starts, so a load that reports back at once can
    // still clear it. If the call returns false the bar goes away immediately; otherwise
    // dataUpdatedWithEventKey() takes it down.
    refreshing_ = true;
    refreshControl_->show();
    if (!app::UserProfile::loadCurrentUserDataForcingFullRefresh(true)) stopRefreshing();
}

void SavedSettingsListViewController::stopRefreshing()
{
    refreshing_ = false;
    refreshControl_->hide();
}

void SavedSettingsListViewController::dataUpdatedWithEventKey(const std::string& /*key*/)
{
    // In edit mode the shown rows are left alone so they do not shift under the user; the refresh
    // bar is taken down in either mode.
    if (!editing_) reloadData();
    stopRefreshing();
}

void SavedSettingsListViewController::colorRefreshControl()
{
    // The night-vision red matches the rows' picture: 0.8 of 255 is 204, or cc in hex.
    const QString tint = kit::AppTheme::isNightVision() ? "#cc0000" : "white";
    refreshControl_->setStyleSheet(
        QString("QProgressBar { background: black; border: none; } QProgressBar::chunk { background: %1; }").arg(tint));
}

void SavedSettingsListViewController::createSettingsTouched()
{
    kit::KVAlertController* sheet = kit::Utility::makeActionSheetWithTitle_message(L("Create Settings File"), {});
    kit::Utility::addCancelAlertAction_toAlert_handler(L("Cancel"), sheet, nullptr);
    QPointer<SavedSettingsListViewController> self(this);
    kit::Utility::addAlertAction_toAlert_handler(L("Save Current Settings"), sheet, [self] {
        if (self) self->saveCurrentSettings();
    });
    kit::Utility::addAlertAction_toAlert_handler(L("Import From Online Repository"), sheet, [self] {
        if (self) self->browseSavedSettingsRepository();
    });
    kit::Utility::showAlert(sheet);
}

void SavedSettingsListViewController::saveCurrentSettings()
{
    // Copied out of the page so the callback can switch the activity display off even when the
    // page no longer exists.
    app::ZenitharaAppDelegate* delegate = appDelegate_;
    ShowActivity(delegate, true);
    QPointer<SavedSettingsListViewController> self(this);
    profile_.addSettingsFile_withBlock(
        app::ZenitharaAppDelegate::createSavedSettings(profile_, chartModel_.settings()),
        [self, delegate](bool success, const fnd::Error* error) {
            ShowActivity(delegate, false);
            if (success) {
                if (!self) return;
                self->reloadData();
                // The new record is taken to be the last in the list: with five records after the
                // addition, row 4 is opened.
                const int last = self->numberOfRows() - 1;
                // The editor is pushed from a later run-loop turn, not from inside the profile's
                // callback. Naming the page as target lets the destructor cancel it.
                fnd::RunLoop::main().performAfter(0, self.data(), "openNewSettings", [self, last] {
                    if (self) self->editEditModeSavedSettingsAtIndexPath(last);
                });
            } else if (error) {
                kit::Utility::showAlertWithTitle_message(L("Could Not Create Settings File"), ErrorText(error));
            }
        });
}

std::string SavedSettingsListViewController::repositoryURL(const fnd::UserDefaults& defaults, bool nightVision)
{
    // The stored server wins over the built-in one. All trailing slashes are cut, so a value
    // ending in "//" still gives a single slash before "repositories".
    std::string server = defaults.stringForKey("MakerWebServerURL").value_or(kDefaultMakerWebServer);
    while (!server.empty() && server.back() == '/') server.pop_back();
    return server + "/repositories/?dir=skyset&theme=" + (nightVision ? "nightvision" : "onyx");
}

void SavedSettingsListViewController::setRepositoryOpener(RepositoryOpener opener)
{
    // An empty opener restores the in-app browser, and the replacement applies to every page, not
    // just one.
    Opener() = opener ? std::move(opener) : InAppBrowserOpener();
}

// The address is built at each call, so it follows the stored server and the night-vision theme in
// force at that moment.
void SavedSettingsListViewController::browseSavedSettingsRepository()
{
    if (Opener())
        Opener()(repositoryURL(defaults_, kit::AppTheme::isNightVision()), L("Saved Settings Repository"), this);
}

}  // namespace settings
