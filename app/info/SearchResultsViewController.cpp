/*
 * Shows a list of object IDs as rows and acts on the one chosen. The list is held as a pointer and
 * a length, either into the caller's buffer or into a vector the screen owns, and the title, the
 * row model and the range check on a chosen row rest on that pair. A chosen row normally leads to
 * the object information screen. With a speech delegate set, its ID goes to entry 0 instead and
 * the screen closes.
 */
#include "SearchResultsViewController.h"

#include "ChartView.h"
#include "ChartViewController.h"
#include "InfoScreens.h"
#include "KVTableView.h"
#include "NavigationController.h"
#include "ObjectInfoViewController.h"
#include "RunLoop.h"
#include "SkyObjectResultDelegate.h"
#include "SkyObjectResultsModel.h"

#include <QBoxLayout>
#include <QKeyEvent>
#include <QListView>
#include <QToolBar>

namespace info {

namespace {

// The voice command handler acts this long after the choice.
constexpr double kSpeechDelay = 1.0;

}  // namespace

SearchResultsViewController::SearchResultsViewController(const InfoContext& context, QWidget* parent)
    : KVViewController(parent),
      context_(context),
      resultsTableView_(new QListView(this)),
      model_(new SkyObjectResultsModel(context.model, this))
{
    setObjectName("SearchResultsViewController");
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    resultsTableView_->setObjectName("resultsTableView");
    SkyObjectResultDelegate::setUpListView(resultsTableView_, model_);
    connect(resultsTableView_, &QListView::activated, this,
            [this](const QModelIndex& index) { tableView_didSelectRowAtIndexPath(index.row()); });
    connect(resultsTableView_, &QListView::clicked, this,
            [this](const QModelIndex& index) { tableView_didSelectRowAtIndexPath(index.row()); });
    layout->addWidget(resultsTableView_);
    setWindowTitle(tr("%1 Objects Found").arg(0));
}

// Replaces the window title with the count, so setListTitle has to be called after this to have
// its effect.
void SearchResultsViewController::setObjectIDs_count(SkyObjectID* ids, int count)
{
    objectIDs_ = ids;
    // A null list counts as empty whatever the count says, and a negative count such as -3 becomes
    // 0, so a positive numObjects_ implies a list.
    numObjects_ = ids ? std::max(0, count) : 0;
    setWindowTitle(tr("%1 Objects Found").arg(numObjects_));
    model_->setObjectIDs(objectIDs_, numObjects_);
}

void SearchResultsViewController::setObjectIDs(std::vector<SkyObjectID> ids)
{
    // The move comes first because the pointer passed on must point into the member, which lives
    // as long as the screen, and not into the parameter.
    ownedIDs_ = std::move(ids);
    setObjectIDs_count(ownedIDs_.data(), static_cast<int>(ownedIDs_.size()));
}

void SearchResultsViewController::setListTitle(const QString& title) { setWindowTitle(title); }

void SearchResultsViewController::setNeedsDone(bool on)
{
    needsDone_ = on;
    // Testing doneAction_ keeps a repeated call from adding a second action.
    if (on && !doneAction_) doneAction_ = AddDoneAction(this, [this] { doneTouched(); });
}

void SearchResultsViewController::showEvent(QShowEvent* event)
{
    KVViewController::showEvent(event);
    // The chart's time may have moved: rows are computed again as they are drawn.
    model_->refresh();
}

void SearchResultsViewController::tableView_didSelectRowAtIndexPath(int row)
{
    if (row < 0 || row >= numObjects_ || !objectIDs_) return;
    if (speechDelegate_) {
        // The handler reads its choice from entry 0 of the shared list.
        objectIDs_[0] = objectIDs_[row];
        // A copy of the handler goes to the run loop, so the delayed call does not depend on the
        // member of a screen that is being closed.
        auto handler = speechDelegate_;
        fnd::RunLoop::main().performAfter(kSpeechDelay, nullptr, "handleSingleSkyObjectID", handler);
        doneTouched();
        return;
    }
    showObjectInfo(objectIDs_[row]);
}

void SearchResultsViewController::showObjectInfo(const SkyObjectID& id)
{
    // The observing list is held weakly: lock() gives an empty pointer if none was set or it has
    // since been released.
    PushObjectInfo(context_, this, id, observingListToEdit_.lock(), choosingObjectForNewObservation_);
}

void SearchResultsViewController::doneTouched() { DismissScreen(this); }

}  // namespace info
