/*
 * Builds the information screens and puts them on show, mostly through Present, which wraps a
 * screen in a navigation stack inside its own dialog. The Show functions configure a screen before
 * presenting it and return it while the dialog stays open; PushObjectInfo instead adds to the
 * stack the calling screen is already in. Screens find their stack or dialog again by climbing
 * their parent widgets. JoinScreens registers the openers under string keys, each holding a copy
 * of the context. The observation actions and the list picker's delegate live in static storage,
 * shared by all callers.
 */
#include "InfoScreens.h"

#include "ChartModel.h"
#include "ChartView.h"
#include "ChartViewController.h"
#include "CSkyChart.h"
#include "DSSViewerViewController.h"
#include "GalaxyViewViewController.h"
#include "KVNavigationController.h"
#include "ListMgr.h"
#include "ObjectInfoViewController.h"
#include "ObjectListViewController.h"
#include "ObservingList.h"
#include "ObservingListPickerViewController.h"
#include "ObservingListsViewController.h"
#include "ObservingListViewController.h"
#include "PlannerViewController.h"
#include "ScreenDirectory.h"
#include "SearchResultsViewController.h"
#include "SearchViewController.h"
#include "SkyObjectDictionary.h"
#include "UserProfile.h"
#include "ZenitharaAppDelegate.h"

#include <QAction>
#include <QBoxLayout>
#include <QDialog>
#include <QToolBar>

namespace info {

namespace {

constexpr QSize kDialogSize(520, 760);

}  // namespace

// A window-modal dialog holding the screen in a navigation stack of its own; it deletes itself
// when it closes.
namespace {

// Created on first use, so it can be set or read at any point of start-up; until something is set,
// its functions are empty and must be tested before they are called.
ObservationActions& StoredObservationActions()
{
    static ObservationActions actions;
    return actions;
}

}  // namespace

CSkyChart* ChartOf(const app::ChartModel& model)
{
    app::ChartViewController* controller = model.controller();
    return controller ? controller->pSkyChart() : nullptr;
}

void SetObservationActions(ObservationActions actions) { StoredObservationActions() = std::move(actions); }

// Returns a reference to the shared store, so a later SetObservationActions changes what a holder
// of the reference sees.
const ObservationActions& CurrentObservationActions() { return StoredObservationActions(); }

// The dialog takes its title from the screen at this moment, so a title set on the screen later
// does not reach the dialog by itself. open() returns at once instead of waiting for the dialog to
// end, which lets the callers hand back the screen; since the dialog deletes itself on closing,
// that pointer must not be kept past it.
void Present(QWidget* parent, QWidget* screen)
{
    auto* dialog = new QDialog(parent);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setWindowTitle(screen->windowTitle());
    auto* layout = new QVBoxLayout(dialog);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* stack = new kit::KVNavigationController(screen, dialog);
    layout->addWidget(stack);
    dialog->resize(kDialogSize);
    dialog->open();
}

ObjectInfoViewController* ShowObjectInfo(const InfoContext& context, QWidget* parent, const SkyObjectID& id)
{
    // Without a controller or a chart the selection is skipped, but the screen still opens on the
    // object.
    if (app::ChartViewController* controller = context.model.controller()) {
        if (CSkyChart* chart = controller->pSkyChart()) chart->setSelectedObject(&id);
    }
    ObjectInfoViewController* screen = ObjectInfoViewController::create(context);
    screen->setObjectID(id);
    Present(parent, screen);
    return screen;
}

SearchViewController* ShowSearch(const InfoContext& context, QWidget* parent)
{
    auto* screen = new SearchViewController(context);
    // Set ahead of Present, which copies it to the dialog.
    screen->setWindowTitle(QObject::tr("Search"));
    Present(parent, screen);
    return screen;
}

SearchResultsViewController* ShowSpokenSearchResults(const InfoContext& context, QWidget* parent, SkyObjectID* ids,
                                                     int count, std::function<void()> picked)
{
    auto* results = new SearchResultsViewController(context);
    // The results screen works on the caller's array, so ids must stay alive until picked has run,
    // a second after the user's choice, and not just until this function returns.
    results->setObjectIDs_count(ids, count);
    results->setSpeechDelegate(std::move(picked));
    results->setNeedsDone(true);
    Present(parent, results);
    return results;
}

QWidget* ShowCurrentList(const InfoContext& context, QWidget* parent)
{
    app::ChartViewController* controller = context.model.controller();
    const std::string name = controller ? controller->highlightedListName() : std::string();
    if (name.empty()) return nullptr;
    if (std::shared_ptr<app::ObservingList> list = controller->highlightedObservingList()) {
        auto* screen = new ObservingListViewController(context);
        // The row counts the lists before this one that are not deleted, to match a display
        // without the deleted ones: with A, a deleted B and the highlighted C, A makes it 1, B is
        // passed over, and C stops the loop at row 1.
        int row = 0;
        for (const app::ZNPFObject::Ptr& record : context.profile.collectionForKey("observingLists")) {
            if (record == list) break;
            if (!record->isDeleted()) ++row;
        }
        screen->setSearchRow(row);
        screen->setNeedsDone(true);
        screen->setObservingList(list);
        Present(parent, screen);
        return screen;
    }
    // A user list that no longer exists opens the object-list screen without a list.
    const bool userList = name.size() > 8 && name.compare(name.size() - 8, 8, ".skylist") == 0;
    // The ending has 8 characters and the name must be longer, so a bare ".skylist" counts as a
    // built-in name and is looked up in ListMgr.
    auto* screen = new ObjectListViewController(context, userList ? nullptr : ListMgr::getList(name));
    screen->setNeedsDone(true);
    // A negative index means the title was not found; the search row is then left unset, as it is
    // for a user list.
    if (const int row = ListMgr::indexOfTitle(name); !userList && row >= 0) screen->setSearchRow(row);
    Present(parent, screen);
    return screen;
}

ObservingListsViewController* ShowObservingLists(const InfoContext& context, QWidget* parent,
                                                 std::shared_ptr<app::SkyObjectDictionary> requiredObject)
{
    auto* screen = new ObservingListsViewController(context);
    if (requiredObject) screen->setRequiredObject(std::move(requiredObject));
    Present(parent, screen);
    // Must follow Present: only inside the dialog does window() give the dialog, whose title is
    // replaced here; before that it would be the screen itself.
    screen->window()->setWindowTitle(screen->windowName());
    return screen;
}

namespace {

// The chart screen's answer to a pick: its selection goes into the list.
class AddSelectionToPickedList : public ObservingListPickerDelegate {
public:
    explicit AddSelectionToPickedList(app::ChartModel& model) : model_(model) {}
    // Compares addresses, so two models are the same only if they are one object.
    bool adds(const app::ChartModel& model) const { return &model == &model_; }
    // Runs after the picker has closed, so the controller is fetched from the model at that time
    // and may be null by then; in that case, or with a null list, nothing is added.
    void observingListPicked(const std::shared_ptr<app::ObservingList>& list) override
    {
        if (app::ChartViewController* controller = model_.controller())
            if (list) controller->addCurrentSelectionToObservingList_silent(*list, false);
    }

private:
    // Held by reference from a static delegate, so the model has to outlive any pick still
    // waiting.
    app::ChartModel& model_;
};

}  // namespace

ObservingListPickerViewController* ShowListPickerForSelection(const InfoContext& context, QWidget* parent)
{
    // The picker holds its delegate weakly and calls it a second after it closes: the delegate
    // stays until a picker over another model replaces it.
    static std::shared_ptr<AddSelectionToPickedList> addSelection;
    // Opening the picker again on the same model reuses the delegate, which keeps an earlier pick
    // that is still waiting valid.
    if (!addSelection || !addSelection->adds(context.model))
        addSelection = std::make_shared<AddSelectionToPickedList>(context.model);
    auto* picker = new ObservingListPickerViewController(context.profile, addSelection, true, 1.0);
    Present(parent, picker);
    return picker;
}

GalaxyViewViewController* ShowGalaxyView(const InfoContext& context, QWidget* parent, bool showHighlightedList)
{
    auto* screen = new GalaxyViewViewController(context.model, context.defaults);
    // Set before Present shows the screen, so the maps know which objects to draw when they first
    // appear.
    screen->setShowHighlightedList(showHighlightedList);
    Present(parent, screen);
    return screen;
}

DSSViewerViewController* ShowDSSViewer(const InfoContext& context, QWidget* parent, const SkyObjectID& id)
{
    auto* screen = new DSSViewerViewController(context.model, context.defaults);
    screen->setObjectID(id);
    Present(parent, screen);
    return screen;
}

PlannerViewController* ShowPlanner(const InfoContext& context, QWidget* parent)
{
    auto* screen = new PlannerViewController(context);
    Present(parent, screen);
    return screen;
}

// The screen owns the action and is also the connection's context, so done is not called once the
// screen is destroyed. Adding the action to the screen makes Escape work even when no bar shows
// it.
QAction* AddDoneAction(QWidget* screen, std::function<void()> done)
{
    auto* action = new QAction(QObject::tr("Done"), screen);
    action->setShortcut(Qt::Key_Escape);
    QObject::connect(action, &QAction::triggered, screen, std::move(done));
    screen->addAction(action);
    return action;
}

// Does nothing for a screen outside a navigation stack. Adding an action that is already on the
// bar moves it to the end rather than doubling it, and removing it leaves the action itself alive
// with its owner.
void ShowBarAction(QWidget* screen, QAction* action, bool shown)
{
    ui::NavigationController* stack = NavigationControllerOf(screen);
    if (!stack || !action) return;
    if (shown)
        stack->navigationBar()->addAction(action);
    else
        stack->navigationBar()->removeAction(action);
}

ObjectInfoViewController* PushObjectInfo(const InfoContext& context, QWidget* from, const SkyObjectID& id,
                                         const std::shared_ptr<app::ObservingList>& observingListToEdit,
                                         bool choosingObjectForNewObservation)
{
    ObjectInfoViewController* screen = ObjectInfoViewController::create(context);
    // Both picking modes are set before the object, so they are in place when setObjectID
    // announces the new selection.
    screen->setObservingListToEdit(observingListToEdit);
    screen->setChoosingObjectForNewObservation(choosingObjectForNewObservation);
    // Selects the object on the chart; the chart screen hears the new selection (its pulse
    // restarts).
    screen->setObjectID(id);
    if (ui::NavigationController* stack = NavigationControllerOf(from)) {
        stack->pushViewController(screen);
    } else {
        // With no stack to push on, the screen becomes a window of its own and must delete itself
        // when closed.
        screen->setAttribute(Qt::WA_DeleteOnClose);
        screen->show();
    }
    return screen;
}

// The climb begins at the parent, so a navigation stack passed in finds only one that encloses it,
// not itself. The nearest stack wins, and a null screen gives null.
ui::NavigationController* NavigationControllerOf(QWidget* screen)
{
    for (QWidget* w = screen ? screen->parentWidget() : nullptr; w; w = w->parentWidget())
        if (auto* stack = dynamic_cast<ui::NavigationController*>(w)) return stack;
    return nullptr;
}

void DismissScreen(QWidget* screen)
{
    if (!screen) return;
    for (QWidget* w = screen->parentWidget(); w; w = w->parentWidget()) {
        if (auto* dialog = qobject_cast<QDialog*>(w)) {
            dialog->close();
            return;
        }
    }
    ui::NavigationController* stack = NavigationControllerOf(screen);
    // Reached only when no dialog encloses the screen. A pop takes the top screen, so it is tried
    // only if this one is on top; if nothing could be popped, the widget itself is closed.
    if (stack && stack->topViewController() == screen && stack->popViewController()) return;
    screen->close();
}

void JoinScreens(app::ScreenDirectory& screens, const InfoContext& context)
{
    app::ZenitharaAppDelegate::setSoundFileFinder(&ObjectInfoViewController::bundleFileForDesignation);
    // The openers keep the context's model and delegate, which outlive the directory's entries.
    const InfoContext kept = context;
    screens.setOpener("search", [kept](QWidget* parent) { ShowSearch(kept, parent); });
    screens.setOpener("objectInfo", [kept](QWidget* parent) {
        // The selection is read when the opener runs, not when it is registered; without an
        // attached chart there is none to show and the request is ignored.
        if (kept.model.isAttached()) ShowObjectInfo(kept, parent, kept.model.selection());
    });
    // The highlighted list's screens and the Milky Way views.
    screens.setOpener("observingList", [kept](QWidget* parent) { ShowCurrentList(kept, parent); });
    // Both keys lead to the same function, which picks the screen by the kind of list highlighted
    // at that moment.
    screens.setOpener("objectList", [kept](QWidget* parent) { ShowCurrentList(kept, parent); });
    screens.setOpener("observingLists", [kept](QWidget* parent) { ShowObservingLists(kept, parent); });
    screens.setOpener("observingListPicker", [kept](QWidget* parent) { ShowListPickerForSelection(kept, parent); });
    screens.setOpener("galaxyView", [kept](QWidget* parent) { ShowGalaxyView(kept, parent, false); });
    screens.setOpener("highlightedListGalaxyView", [kept](QWidget* parent) { ShowGalaxyView(kept, parent, true); });
    screens.setOpener("planner", [kept](QWidget* parent) { ShowPlanner(kept, parent); });
    // Lists are mailed while the delegate is connected.
    ObservingListViewController::setMailServices(ObservingListViewController::defaultMailServices(context.delegate));
}

// Replaces the mail services with ones built without a delegate, so mailing a list no longer
// reaches the delegate given to JoinScreens; call it while that delegate still exists.
void LeaveScreens()
{
    ObservingListViewController::setMailServices(ObservingListViewController::defaultMailServices());
}

}  // namespace info
