/*
 * Shows the user's observing lists in a tree view, flat or split into two sections, and hands the
 * one picked to a weakly held delegate after a delay. refreshObservingLists sorts the profile's
 * records into two vectors; Rows reads them through the picker and keeps no copy, and
 * listForIndexPath turns a section and row back into a list. Both must agree on which vector a
 * section means. A pick schedules the delegate call and closes the screen through doneTouched;
 * dismissedTold_ keeps the closing from being reported twice, since hideEvent reports it too.
 */
#include "ObservingListPickerViewController.h"

#include "InfoScreens.h"
#include "KVTableView.h"
#include "KVTableViewCell.h"
#include "KVTableViewCellDelegate.h"
#include "ListRows.h"
#include "ObservingList.h"
#include "SkyObjectDictionary.h"

#include <Locale.h>
#include <PluralFormatter.h>
#include <RunLoop.h>
#include <UserProfile.h>

#include <QAbstractItemModel>
#include <QBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLocale>
#include <QTreeView>

namespace info {

namespace {

// Gives null for a null record and for one that is not an observing list, so the result must be
// checked.
std::shared_ptr<app::ObservingList> AsList(const app::ZNPFObject::Ptr& record)
{
    return std::dynamic_pointer_cast<app::ObservingList>(record);
}

// The internal id of a section row. A list row carries its section number, 0 or 1, as its id, so a
// value with all bits set cannot collide with it.
constexpr quintptr kSectionRow = ~quintptr(0);

// Section rows in the section header's colours; list rows as the kit's cells.
class PickerDelegate : public kit::KVTableViewCellDelegate {
public:
    using KVTableViewCellDelegate::KVTableViewCellDelegate;
    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        // Section rows go past the kit's drawing to Qt's plain delegate, which takes the colours
        // from the ForegroundRole and BackgroundRole that data gives.
        if (index.internalId() == kSectionRow) {
            QStyledItemDelegate::paint(painter, option, index);
            return;
        }
        KVTableViewCellDelegate::paint(painter, option, index);
    }
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        if (index.internalId() == kSectionRow) return {option.rect.width(), kit::KVTableView::kSectionHeaderHeight};
        return KVTableViewCellDelegate::sizeHint(option, index);
    }
};

}  // namespace

// With a required object: two section rows, each holding its lists; without: the lists alone.
class ObservingListPickerViewController::Rows : public QAbstractItemModel {
public:
    explicit Rows(ObservingListPickerViewController* picker) : QAbstractItemModel(picker), picker_(picker) {}
    // Two sections exist exactly when a required object was given, even if one of them is empty.
    bool sectioned() const { return picker_->numberOfSectionsInTableView() == 2; }
    const app::ZNPFObjectClass::List& section(int s) const
    {
        // Without sections s does not matter: with no required object refreshObservingLists puts
        // the lists into observingLists_ alone.
        return sectioned() && s == 0 ? picker_->observingListsWithObject() : picker_->observingLists();
    }
    QModelIndex index(int row, int column, const QModelIndex& parent = QModelIndex()) const override
    {
        if (column != 0 || row < 0) return {};
        if (sectioned() && !parent.isValid()) return row < 2 ? createIndex(row, 0, kSectionRow) : QModelIndex();
        // Under a header s is the header's row, so row 3 under header 1 gets id 1 and stands for
        // the fourth list without the object. In the flat table the id is 0.
        const int s = parent.isValid() ? parent.row() : 0;
        if (row >= int(section(s).size())) return {};
        return createIndex(row, 0, quintptr(s));
    }
    QModelIndex parent(const QModelIndex& child) const override
    {
        // A list row finds its header from its id alone: id 1 means the header at row 1. Flat rows
        // carry id 0 as well but have no header, hence the test for sections.
        if (!child.isValid() || child.internalId() == kSectionRow || !sectioned()) return {};
        return createIndex(int(child.internalId()), 0, kSectionRow);
    }
    int rowCount(const QModelIndex& parent = QModelIndex()) const override
    {
        if (!parent.isValid()) return sectioned() ? 2 : int(section(0).size());
        if (parent.internalId() == kSectionRow) return int(section(parent.row()).size());
        // List rows have no children, which ends the tree at its second level.
        return 0;
    }
    int columnCount(const QModelIndex& = QModelIndex()) const override { return 1; }
    Qt::ItemFlags flags(const QModelIndex& index) const override
    {
        if (!index.isValid() || index.internalId() == kSectionRow) return Qt::ItemIsEnabled;
        return Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    }
    QVariant data(const QModelIndex& index, int role) const override
    {
        if (!index.isValid()) return {};
        if (index.internalId() == kSectionRow) {
            switch (role) {
            case Qt::DisplayRole:
                return (index.row() == 0 ? tr("Lists Containing Object") : tr("Lists Without Object")).toUpper();
            case Qt::ForegroundRole: return kit::KVTableView::sectionHeaderTextColor();
            case Qt::BackgroundRole: return kit::KVTableView::sectionHeaderBackgroundColor();
            default: return {};
            }
        }
        // For a list row the id is the section, so this is the same pair that a tap passes to
        // tableView_didSelectRowAtIndexPath.
        const std::shared_ptr<app::ObservingList> list =
            picker_->listForIndexPath(int(index.internalId()), index.row());
        if (!list) return {};
        switch (role) {
        case Qt::DisplayRole: return QString::fromStdString(list->title());
        case kit::KVTableViewCellDelegate::kDetailRole: {
            const fnd::Locale locale(QLocale().name().toStdString());
            return QString::fromStdString(fnd::PluralFormatter::format(
                locale, list->count(), tr("%@ Object").toStdString(), tr("%@ Objects").toStdString()));
        }
        case Qt::DecorationRole: return ListIcons::list(false);
        default: return {};
        }
    }

private:
    ObservingListPickerViewController* picker_;
};

ObservingListPickerViewController::ObservingListPickerViewController(
    app::UserProfile& profile, std::weak_ptr<ObservingListPickerDelegate> delegate, bool needsDone,
    double notificationDelay, std::shared_ptr<app::SkyObjectDictionary> requiredSkyObjectDict, QWidget* parent)
    : KVViewController(parent),
      profile_(profile),
      delegate_(std::move(delegate)),
      needsDone_(needsDone),
      notificationDelay_(notificationDelay),
      requiredSkyObjectDict_(std::move(requiredSkyObjectDict)),
      mainTable_(new QTreeView(this)),
      noListsLabel_(new QLabel(tr("No Lists Contain This Object"), this)),
      rows_(nullptr)
{
    setObjectName("ObservingListPickerViewController");
    setWindowTitle(tr("Choose Observing List"));
    // The lists are read before the model is attached, because the view asks for row counts as
    // soon as it has one.
    refreshObservingLists();
    rows_ = new Rows(this);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    mainTable_->setObjectName("mainTable");
    mainTable_->setModel(rows_);
    mainTable_->setItemDelegate(new PickerDelegate(mainTable_));
    mainTable_->setHeaderHidden(true);
    mainTable_->setRootIsDecorated(false);
    mainTable_->setItemsExpandable(false);
    mainTable_->setIndentation(0);
    // The user cannot expand items here, so the sections are opened by code, once the model is
    // set. Without this the lists under the headers would stay hidden.
    mainTable_->expandAll();
    SetUpRowList(mainTable_, [this](const QModelIndex& index) {
        if (!index.isValid() || index.internalId() == kSectionRow) return;
        tableView_didSelectRowAtIndexPath(int(index.internalId()), index.row());
    });
    layout->addWidget(mainTable_, 1);
    noListsLabel_->setObjectName("noListsLabel");
    noListsLabel_->setAlignment(Qt::AlignCenter);
    noListsLabel_->setMargin(16);
    QPalette labelPalette = noListsLabel_->palette();
    labelPalette.setColor(QPalette::WindowText, kit::KVTableViewCell::textColor());
    noListsLabel_->setPalette(labelPalette);
    // The footer only when a required object is in no list.
    noListsLabel_->setVisible(requiredSkyObjectDict_ && observingListsWithObject_.empty());
    layout->addWidget(noListsLabel_);
    doneAction_ = AddDoneAction(this, [this] { doneTouched(); });
    if (needsDone_) {
        // Shown on the bar once the screen is in a navigation stack.
        QMetaObject::invokeMethod(
            this, [this] { ShowBarAction(this, doneAction_, true); }, Qt::QueuedConnection);
    }
}

ObservingListPickerViewController::~ObservingListPickerViewController() = default;

// Rebuilds both vectors in the profile's order, leaving out deleted lists and records of other
// kinds. One matching entry is enough to count a list as holding the object, and each list lands
// in exactly one vector.
void ObservingListPickerViewController::refreshObservingLists()
{
    observingLists_.clear();
    observingListsWithObject_.clear();
    for (const app::ZNPFObject::Ptr& record : profile_.collectionForKey("observingLists")) {
        const std::shared_ptr<app::ObservingList> list = AsList(record);
        if (!list || list->isDeleted()) continue;
        bool holds = false;
        if (requiredSkyObjectDict_)
            for (const app::SkyObjectDictionary::Ptr& entry : list->skyObjectsList())
                holds = holds || (entry && entry->isEqualToSkyObject(requiredSkyObjectDict_.get()));
        (holds ? observingListsWithObject_ : observingLists_).push_back(record);
    }
}

std::shared_ptr<app::ObservingList> ObservingListPickerViewController::listForIndexPath(int section, int row) const
{
    const app::ZNPFObjectClass::List& lists =
        requiredSkyObjectDict_ && section == 0 ? observingListsWithObject_ : observingLists_;
    // Section and row are both checked before the vector is read, so an index outside the lists
    // gives null.
    if (section < 0 || section >= numberOfSectionsInTableView() || row < 0 || row >= int(lists.size())) return nullptr;
    return AsList(lists[size_t(row)]);
}

void ObservingListPickerViewController::tableView_didSelectRowAtIndexPath(int section, int row)
{
    const std::shared_ptr<app::ObservingList> list = listForIndexPath(section, row);
    if (!list) return;
    // The delayed call holds the delegate weakly and the list strongly, and nothing of the picker,
    // which may be gone when the delay ends.
    std::weak_ptr<ObservingListPickerDelegate> delegate = delegate_;
    fnd::RunLoop::main().performAfter(notificationDelay_, nullptr, "observingListPicked", [delegate, list] {
        if (std::shared_ptr<ObservingListPickerDelegate> d = delegate.lock()) d->observingListPicked(list);
    });
    // Closes without waiting for the delay, so pickerDismissed is not held back until the pick is
    // delivered.
    doneTouched();
}

void ObservingListPickerViewController::doneTouched()
{
    // The flag is set before the delegate is called, so a delegate that closes the picker from
    // within pickerDismissed is not told again by hideEvent. The hiding that follows DismissScreen
    // finds it set too.
    if (!dismissedTold_) {
        dismissedTold_ = true;
        if (std::shared_ptr<ObservingListPickerDelegate> d = delegate_.lock()) d->pickerDismissed();
    }
    DismissScreen(this);
}

// Covers closings that do not pass through doneTouched, such as the screen being taken off by its
// navigation stack.
void ObservingListPickerViewController::hideEvent(QHideEvent* event)
{
    // Every way out tells the delegate once.
    if (!dismissedTold_) {
        dismissedTold_ = true;
        if (std::shared_ptr<ObservingListPickerDelegate> d = delegate_.lock()) d->pickerDismissed();
    }
    KVViewController::hideEvent(event);
}

}  // namespace info
