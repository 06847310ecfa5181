// Where the rest of the application opens the object information and search screens: each is
// shown over the parent in its own navigation stack, in a window-modal dialog that its Done
// button, Escape or the window's close button ends.
#pragma once

#include "SkyObjectID.h"

#include <functional>
#include <memory>
#include <vector>

class CSkyChart;
class QAction;
class QWidget;

namespace fnd {
class UserDefaults;
}

namespace app {
class ChartModel;
class ObservingList;
class ScreenDirectory;
class SkyObjectDictionary;
class UserProfile;
class ZNPFObject;
class ZenitharaAppDelegate;
}  // namespace app

namespace ui {
class NavigationController;
}

namespace info {

class DSSViewerViewController;
class GalaxyViewViewController;
class ObjectInfoViewController;
class ObservingListPickerViewController;
class ObservingListsViewController;
class PlannerViewController;
class SearchResultsViewController;
class SearchViewController;

// What the information screens work on, handed by whoever makes a screen and passed on to the
// screens it opens: the program's chart model, the user's profile (observing lists, images,
// sites), the settings store, and the application delegate (its activity indicator, connection
// state and sounds), null where a screen runs without the program.
struct InfoContext {
    app::ChartModel& model;
    app::UserProfile& profile;
    fnd::UserDefaults& defaults;
    app::ZenitharaAppDelegate* delegate = nullptr;
};

// The chart the model is attached to, for the screens' reads of objects, places and lists and
// for the chart screen's own operations (null before the model is attached).
CSkyChart* ChartOf(const app::ChartModel& model);

// Joins this folder's screens to the program: the directory's openers of the search, the
// selected object's information (the selection of chart()), the highlighted list's screens,
// the Milky Way views and the observing planner; and the application delegate's sounds find an object's pronunciation and
// audio tour by the information screen's file rules.
void JoinScreens(app::ScreenDirectory& screens, const InfoContext& context);
// Lets go of the delegate the screens were handed.
void LeaveScreens();

// Selects the object on the chart and opens its information screen.
ObjectInfoViewController* ShowObjectInfo(const InfoContext& context, QWidget* parent, const SkyObjectID& id);
// Opens the search screen.
SearchViewController* ShowSearch(const InfoContext& context, QWidget* parent);
// Lists the objects a spoken name found (the list is not copied); the row the user picks goes
// into entry 0 of ids and picked is called 1 s later.
SearchResultsViewController* ShowSpokenSearchResults(const InfoContext& context, QWidget* parent, SkyObjectID* ids,
                                                     int count, std::function<void()> picked);

// Opens the chart's highlighted list over the parent with a Done button: a user's observing list
// in its screen, at its position among the user's lists; a built-in list (or a user list that no
// longer exists, shown empty) in the object-list screen. Null when no list is highlighted.
QWidget* ShowCurrentList(const InfoContext& context, QWidget* parent);
// Opens the user's observing lists; with a required object only the lists holding it.
ObservingListsViewController* ShowObservingLists(const InfoContext& context, QWidget* parent,
                                                 std::shared_ptr<app::SkyObjectDictionary> requiredObject = nullptr);
// Lets the user pick one of the lists; the chart's selection is added to the picked list a
// second after the picker closes.
ObservingListPickerViewController* ShowListPickerForSelection(const InfoContext& context, QWidget* parent);
// Opens the Milky Way views, showing the chart's highlighted list or its selected object.
GalaxyViewViewController* ShowGalaxyView(const InfoContext& context, QWidget* parent, bool showHighlightedList);

// Opens the sky-survey photograph of the object (a star or deep-sky object).
DSSViewerViewController* ShowDSSViewer(const InfoContext& context, QWidget* parent, const SkyObjectID& id);
// Opens the observing planner.
PlannerViewController* ShowPlanner(const InfoContext& context, QWidget* parent);

// What the information screen's "Show Observations" and "Create New Observation" do with the
// shown object (the sessions screens set them); without them the entries say that observations
// are not available.
struct ObservationActions {
    std::function<void(QWidget* from, const SkyObjectID& object)> show;
    std::function<void(QWidget* from, const SkyObjectID& object)> create;
    // The observing list screen's: one observation's editor, several observations' list.
    std::function<void(QWidget* from, const std::shared_ptr<app::ZNPFObject>& observation)> open;
    std::function<void(QWidget* from, const std::vector<std::shared_ptr<app::ZNPFObject>>& observations)> showList;
    // The end of choosing a new observation's object: back down the screen's stack to the
    // observations screen that started the pick, which is handed the new observation (null when
    // none was made); false when no such screen is on the stack.
    std::function<bool(QWidget* from, const std::shared_ptr<app::ZNPFObject>& observation)> popBackTo;
};
void SetObservationActions(ObservationActions actions);
const ObservationActions& CurrentObservationActions();

// Shows the screen over the parent as the root of a navigation stack in a dialog of its own.
void Present(QWidget* parent, QWidget* screen);

// Adds a Done action (also Escape) to the screen that runs done.
QAction* AddDoneAction(QWidget* screen, std::function<void()> done);
// Puts the screen's action on its navigation stack's bar (while it shows), or takes it off.
void ShowBarAction(QWidget* screen, QAction* action, bool shown);

// Opens the information screen of the object from a screen of a navigation stack (pushed on it),
// handing on the picking modes; the object becomes the chart's selection.
ObjectInfoViewController* PushObjectInfo(const InfoContext& context, QWidget* from, const SkyObjectID& id,
                                         const std::shared_ptr<app::ObservingList>& observingListToEdit,
                                         bool choosingObjectForNewObservation);

// Within a screen's navigation stack: the stack holding the screen (null when it has none).
ui::NavigationController* NavigationControllerOf(QWidget* screen);
// Closes the screen: its dialog when it is the stack's root or stands alone, otherwise it leaves
// its navigation stack.
void DismissScreen(QWidget* screen);

}  // namespace info
