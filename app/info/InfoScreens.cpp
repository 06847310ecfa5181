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

ObservationActions& StoredObservationActions()
{
    static ObservationActions actions;
    return actions;
}

}  // namespace

void SetObservationActions(ObservationActions actions) { StoredObservationActions() = std::move(actions); }

const ObservationActions& CurrentObservationActions() { return StoredObservationActions(); }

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

ObjectInfoViewController* ShowObjectInfo(QWidget* parent, const SkyObjectID& id)
{
    if (app::ChartViewController* controller = app::ChartViewController::currentController()) {
        if (CSkyChart* chart = controller->pSkyChart()) chart->setSelectedObject(&id);
        if (app::ChartView* view = controller->chartView()) view->updateSelectedObject();
    }
    ObjectInfoViewController* screen = ObjectInfoViewController::create();
    screen->setObjectID(id);
    Present(parent, screen);
    return screen;
}

SearchViewController* ShowSearch(QWidget* parent)
{
    auto* screen = new SearchViewController;
    screen->setWindowTitle(QObject::tr("Search"));
    Present(parent, screen);
    return screen;
}

SearchResultsViewController* ShowSpokenSearchResults(QWidget* parent, SkyObjectID* ids, int count,
                                                     std::function<void()> picked)
{
    auto* results = new SearchResultsViewController;
    results->setObjectIDs_count(ids, count);
    results->setSpeechDelegate(std::move(picked));
    results->setNeedsDone(true);
    Present(parent, results);
    return results;
}

QWidget* ShowCurrentList(QWidget* parent)
{
    app::ChartViewController* controller = app::ChartViewController::currentController();
    const std::string name = controller ? controller->highlightedListName() : std::string();
    if (name.empty()) return nullptr;
    if (std::shared_ptr<app::ObservingList> list = controller->highlightedObservingList()) {
        auto* screen = new ObservingListViewController;
        int row = 0;
        for (const app::ZNPFObject::Ptr& record : app::UserProfile::userProfile().collectionForKey("observingLists")) {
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
    auto* screen = new ObjectListViewController(userList ? nullptr : ListMgr::getList(name));
    screen->setNeedsDone(true);
    if (const int row = ListMgr::indexOfTitle(name); !userList && row >= 0) screen->setSearchRow(row);
    Present(parent, screen);
    return screen;
}

ObservingListsViewController* ShowObservingLists(QWidget* parent,
                                                 std::shared_ptr<app::SkyObjectDictionary> requiredObject)
{
    auto* screen = new ObservingListsViewController;
    if (requiredObject) screen->setRequiredObject(std::move(requiredObject));
    Present(parent, screen);
    screen->window()->setWindowTitle(screen->windowName());
    return screen;
}

namespace {

// The chart screen's answer to a pick: its selection goes into the list.
class AddSelectionToPickedList : public ObservingListPickerDelegate {
public:
    void observingListPicked(const std::shared_ptr<app::ObservingList>& list) override
    {
        if (app::ChartViewController* controller = app::ChartViewController::currentController())
            if (list) controller->addCurrentSelectionToObservingList_silent(*list, false);
    }
};

}  // namespace

ObservingListPickerViewController* ShowListPickerForSelection(QWidget* parent)
{
    static const std::shared_ptr<ObservingListPickerDelegate> addSelection =
        std::make_shared<AddSelectionToPickedList>();
    auto* picker = new ObservingListPickerViewController(addSelection, true, 1.0);
    Present(parent, picker);
    return picker;
}

GalaxyViewViewController* ShowGalaxyView(QWidget* parent, bool showHighlightedList)
{
    auto* screen = new GalaxyViewViewController;
    screen->setShowHighlightedList(showHighlightedList);
    Present(parent, screen);
    return screen;
}

DSSViewerViewController* ShowDSSViewer(QWidget* parent, const SkyObjectID& id)
{
    auto* screen = new DSSViewerViewController;
    screen->setObjectID(id);
    Present(parent, screen);
    return screen;
}

PlannerViewController* ShowPlanner(QWidget* parent, const app::ChartModel& model)
{
    auto* screen = new PlannerViewController(model);
    Present(parent, screen);
    return screen;
}

QAction* AddDoneAction(QWidget* screen, std::function<void()> done)
{
    auto* action = new QAction(QObject::tr("Done"), screen);
    action->setShortcut(Qt::Key_Escape);
    QObject::connect(action, &QAction::triggered, screen, std::move(done));
    screen->addAction(action);
    return action;
}

void ShowBarAction(QWidget* screen, QAction* action, bool shown)
{
    ui::NavigationController* stack = NavigationControllerOf(screen);
    if (!stack || !action) return;
    if (shown)
        stack->navigationBar()->addAction(action);
    else
        stack->navigationBar()->removeAction(action);
}

ObjectInfoViewController* PushObjectInfo(QWidget* from, const SkyObjectID& id,
                                         const std::shared_ptr<app::ObservingList>& observingListToEdit,
                                         bool choosingObjectForNewObservation)
{
    ObjectInfoViewController* screen = ObjectInfoViewController::create();
    screen->setObservingListToEdit(observingListToEdit);
    screen->setChoosingObjectForNewObservation(choosingObjectForNewObservation);
    // Selects the object on the chart, which restarts its selection pulse.
    screen->setObjectID(id);
    if (app::ChartViewController* controller = app::ChartViewController::currentController())
        if (controller->chartView()) controller->chartView()->updateSelectedObject();
    if (ui::NavigationController* stack = NavigationControllerOf(from)) {
        stack->pushViewController(screen);
    } else {
        screen->setAttribute(Qt::WA_DeleteOnClose);
        screen->show();
    }
    return screen;
}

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
    if (stack && stack->topViewController() == screen && stack->popViewController()) return;
    screen->close();
}

void JoinScreens(app::ScreenDirectory& screens, const app::ChartModel& model)
{
    app::ZenitharaAppDelegate::setSoundFileFinder(&ObjectInfoViewController::bundleFileForDesignation);
    screens.setOpener("search", [](QWidget* parent) { ShowSearch(parent); });
    screens.setOpener("objectInfo", [&model](QWidget* parent) {
        if (model.isAttached()) ShowObjectInfo(parent, model.selection());
    });
    // The highlighted list's screens and the Milky Way views.
    screens.setOpener("observingList", [](QWidget* parent) { ShowCurrentList(parent); });
    screens.setOpener("objectList", [](QWidget* parent) { ShowCurrentList(parent); });
    screens.setOpener("observingLists", [](QWidget* parent) { ShowObservingLists(parent); });
    screens.setOpener("observingListPicker", [](QWidget* parent) { ShowListPickerForSelection(parent); });
    screens.setOpener("galaxyView", [](QWidget* parent) { ShowGalaxyView(parent, false); });
    screens.setOpener("highlightedListGalaxyView", [](QWidget* parent) { ShowGalaxyView(parent, true); });
    screens.setOpener("planner", [&model](QWidget* parent) { ShowPlanner(parent, model); });
}

}  // namespace info
