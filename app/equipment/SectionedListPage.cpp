/*
 * Joins a table of ListRow rows to the user's profile: the subclass builds the rows, one model
 * holds them and one delegate draws them. The profile's notices, the edit action and the page's
 * appearing lead to reloadTable, which replaces all the rows at once. A click on a control drawn
 * in a row goes to controlPressed, and another click becomes a pick. Bar actions and the listener
 * are attached when the page appears and detached when it disappears, so a hidden page catches up
 * at its next appearance.
 */
#include "SectionedListPage.h"

#include "DialogPlacement.h"
#include "EquipmentEditViewController.h"

#include <KVTableView.h>
#include <KVWidgetStampDelegate.h>
#include <NavigationController.h>
#include <PFObjectUpdateListener.h>
#include <UserProfile.h>

#include <QAction>
#include <QCoreApplication>
#include <QToolBar>

namespace equipment {

// Forwards the profile's notices while the screen lives (the profile holds listeners weakly).
class SectionedListPage::Listener : public app::PFObjectUpdateListener {
public:
    explicit Listener(SectionedListPage* page) : page_(page) {}
    void dataUpdatedWithEventKey(const std::string& key) override
    {
        // page_ is null once the page is destroyed, so a notice that still reaches the listener
        // then does nothing.
        if (page_) page_->dataUpdatedWithEventKey(key);
    }
    SectionedListPage* page_;
};

SectionedListPage::SectionedListPage(app::ChartModel& chartModel, app::UserProfile& profile,
                                     std::vector<std::string> listenedKeys, QWidget* parent)
    : settings::SettingsSubviewController(parent),
      chartModel_(&chartModel),
      profile_(profile),
      keys_(std::move(listenedKeys)),
      listener_(std::make_shared<Listener>(this))
{
    model_ = new SectionedRowsModel(this);
    delegate_ = new SectionedRowDelegate(model_, this);
    tableView()->setItemDelegate(delegate_);
    tableView()->setModel(model_);
    editAction_ = new QAction(QCoreApplication::translate("Equipment", "Edit"), this);
    editAction_->setObjectName("editButton");
    QObject::connect(editAction_, &QAction::triggered, this, [this] { setEditing(!editing_); });
    barActions_.push_back(editAction_);
    QObject::connect(tableView(), &QAbstractItemView::clicked, this, [this](const QModelIndex& index) {
        // The view hands the mouse release to the delegate before it emits clicked, so the mark of
        // a control click is already set here. Asking also clears it for the next click.
        if (!delegate_->takeControlClick()) pickRow(index.row());
    });
    QObject::connect(tableView(), &QAbstractItemView::activated, this,
                     [this](const QModelIndex& index) { pickRow(index.row()); });
    // A control acts once the view is done with the click (the rows may be made anew).
    delegate_->setControlHandler([this](int flat, SectionedRowDelegate::Control control) {
        QMetaObject::invokeMethod(
            this,
            [this, flat, control] {
                // The row is looked up when the queued call runs, and a number past the end is
                // dropped. The handler gets a copy, since a reload inside it would free the row
                // pointed to.
                if (const ListRow* row = model_->rowAt(flat)) controlPressed(ListRow(*row), control);
            },
            Qt::QueuedConnection);
    });
}

SectionedListPage::~SectionedListPage()
{
    listener_->page_ = nullptr;
    // Covers a page destroyed while it is still on screen, before viewWillDisappear took the
    // listener off.
    profile_.removeFetchedDataListener_forKeys(listener_.get(), keys_);
}

void SectionedListPage::doneClicked_withCompletion(std::function<void()> completion)
{
    if (!handlesDone_) {
        settings::SettingsSubviewController::doneClicked_withCompletion(std::move(completion));
        return;
    }
    if (QWidget* stack = navigationStack())
        stack->window()->close();
    else
        window()->close();
    if (completion) completion();
}

void SectionedListPage::setEditing(bool editing)
{
    editing_ = editing;
    editAction_->setText(QCoreApplication::translate("Equipment", editing ? "End Edit" : "Edit"));
    delegate_->setEditing(editing);
    // Ending the edit also brings in the changes whose notices were ignored meanwhile.
    reloadTable();
}

void SectionedListPage::reloadTable()
{
    model_->setRows(buildRows());
    // After a reload a flat row may hold another kind of row, so each height is set again.
    for (int i = 0; i < model_->rowCount(); ++i)
        tableView()->setRowHeight(i, delegate_->sizeHint(QStyleOptionViewItem(), model_->index(i)).height());
    // Comes last, so that a subclass can look up flat rows among the new ones.
    rowsRebuilt();
}

void SectionedListPage::stampRow(int flat, QWidget* stamp)
{
    // The old row gets the shared delegate back first; no row then uses the stamp delegate when it
    // is deleted below.
    if (stampedRow_ >= 0) tableView()->setItemDelegateForRow(stampedRow_, nullptr);
    stampedRow_ = -1;
    if (!stamp || flat < 0) return;
    if (!stampDelegate_ || stampDelegate_->stamp() != stamp) {
        delete stampDelegate_;
        stampDelegate_ = new kit::KVWidgetStampDelegate(stamp, delegate_, this);
    }
    tableView()->setItemDelegateForRow(flat, stampDelegate_);
    stampedRow_ = flat;
}

void SectionedListPage::dataUpdatedWithEventKey(const std::string& /*key*/)
{
    // Rows stay put during an edit; the notice is dropped, not queued.
    if (!editing_) reloadTable();
}

void SectionedListPage::pickRow(int flat)
{
    tableView()->clearSelection();
    const ListRow* row = model_->rowAt(flat);
    if (!row) return;
    // A copy, because the pick may reload the table and so replace the rows.
    const ListRow copy = *row;
    if (copy.kind == ListRow::Kind::Record)
        rowPicked(copy);
    else if (copy.kind == ListRow::Kind::Header)
        headerPicked(copy);
}

void SectionedListPage::showPage(QWidget* page)
{
    if (!page || pushPage(page)) return;
    page->setAttribute(Qt::WA_DeleteOnClose);
    kit::DialogPlacement::makeSecondaryWindow(*page, this);
    page->show();
}

void SectionedListPage::addNewItemOfType(const std::string& type)
{
    if (!app::Equipment::isValidEquipmentType(type)) return;
    showPage(EquipmentEditViewController::viewControllerForObject(*chartModel_, profile_,
                                                                  app::Equipment::createUserEquipmentForType(type)));
}

// The action reaches the bar only at the next viewWillAppear, so add it before the page appears.
void SectionedListPage::addBarAction(QAction* action) { barActions_.push_back(action); }

void SectionedListPage::addRefreshAction()
{
    auto* refresh = new QAction(QCoreApplication::translate("Equipment", "Refresh"), this);
    refresh->setShortcut(QKeySequence::Refresh);
    addAction(refresh);
    QObject::connect(refresh, &QAction::triggered, this, [this] { refreshData(); });
}

void SectionedListPage::refreshData()
{
    if (!app::UserProfile::loadCurrentUserDataForcingFullRefresh(true)) reloadTable();
}

void SectionedListPage::viewWillAppear()
{
    if (auto* stack = dynamic_cast<ui::NavigationController*>(navigationStack());
        stack && stack->topViewController() == this)
        for (QAction* action : barActions_) stack->navigationBar()->addAction(action);
    profile_.addFetchedDataListener_forKeys(listener_, keys_);
    reloadTable();
}

void SectionedListPage::viewWillDisappear()
{
    // Unlike the adding, this does not ask whether the page is on top, as it may already be
    // covered; removing an absent action does nothing.
    if (auto* stack = dynamic_cast<ui::NavigationController*>(navigationStack()))
        for (QAction* action : barActions_) stack->navigationBar()->removeAction(action);
    profile_.removeFetchedDataListener_forKeys(listener_.get(), keys_);
}

}  // namespace equipment
