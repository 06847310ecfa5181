// Selection on the chart screen: the follow-up of every change of the selection, centring with
// or without animation, the selection's label, the long press, and the commands of the radial
// selection menu and the toolbar's selection menu.
#include "ChartViewController.h"

#include "ChartHost.h"
#include "ChartView.h"
#include "CSkyChart.h"
#include "HalcyonCachedValues.h"
#include "ListMgr.h"
#include "Settings.h"
#include "UserDefaults.h"
#include "Utility.h"

namespace app {

namespace {
constexpr const char* kCenter = "Selection-Center";
constexpr const char* kOrbit = "Selection-Orbit";
constexpr const char* kInfo = "Selection-Info";
constexpr const char* kGalaxy = "Selection-Galaxy";
// Handled in handleSelectedObjectMenuAction, but not among the actions that
// selectedObjectMenuActionsWithTitles builds.
constexpr const char* kGraph = "Selection-Graph";
constexpr const char* kPronounce = "Selection-Pronounce";
constexpr const char* kAudioTour = "Selection-AudioTour";
// The smart telescope's task state while it centres an object.
constexpr int32_t kCenteringTaskState = 3;
}  // namespace

// The common follow-up after setSelectedObject, which callers make first. The order matters at the
// end: the delegate looks up the sound files, the menu is rebuilt from the result, and only then
// is the screen told.
void ChartViewController::updateSelectedObject()
{
    CSkyChart* chart = pSkyChart();
    if (!chart) return;
    const SkyObjectID id = chart->selectedObjectID();
    if (chartView_) chartView_->updateSelectedObject();
    if (lumisightModeActive_ && defaults_.boolForKey("Unused_AutoZoom")) chart->screen().autoZoom = true;
    // Only a real selection made in normal use enters the history; an empty one, or one made in
    // live adjust or view settings mode, is left out.
    if (!doingLiveAdjust_ && !viewSettingsMode_ && !IsSkyObjectIDEmpty(&id)) ListMgr::addSkyObjectIDToHistory(&id);
    // The pronunciation and tour actions reflect the new selection.
    if (delegate_) delegate_->getSoundFilesForSelectedObject();
    rebuildSelectedObjectMenu();
    if (screen_) screen_->selectionChanged();
}

// Selects the object and runs the full selection follow-up before any movement, so the selection
// changes even when the device controls the view and no pan takes place.
void ChartViewController::centerObject_withAnimation(const SkyObjectID& id, bool animated)
{
    CSkyChart* chart = pSkyChart();
    if (!chart || !chartView_) return;
    // Copied before the selection changes, so the target holds even if the caller's reference is
    // tied to state that setSelectedObject updates.
    const SkyObjectID target = id;
    chart->setSelectedObject(&target);
    updateSelectedObject();
    if (lumisightModeActive_ || compassOrGyroOn()) {
        // The device decides where the chart looks: an arrow points to the object instead.
        chart->screen().showSelectionPointer = true;
        requestFrame();
        return;
    }
    // The present home object is passed, so the call names no new viewpoint;
    // enterOrbitAroundSelectedObject uses the same function with the body to visit.
    const SkyObjectID home = chart->mechanics().homeObjectID();
    // Animation needs both the user's setting and the caller's consent; either one can turn it
    // off.
    chartView_->startPanToSelectedObject_withAnimation(&home, settings_->showAnimation && animated);
    chartView_->drawImmediately();
}

void ChartViewController::centerSelectedObject()
{
    if (CSkyChart* chart = pSkyChart()) centerObject_withAnimation(chart->selectedObjectID(), true);
}

void ChartViewController::centerSelectedObjectAndShowMenu()
{
    centerSelectedObject();
    showOnScreenSelectionMenu(true);
}

// Gives "name - summary" for the status label, or a fixed sentence when nothing is selected, so
// the result is not empty.
std::string ChartViewController::selectedObjectLabelText() const
{
    CSkyChart* chart = pSkyChart();
    if (!chart || !chart->selectedObject()) return "No object selected";
    char name[256] = "", summary[256] = "";
    CObjectInfo info = chart->objectInfo();
    info.getObjectLabel(chart->selectedObject(), name, sizeof name, 0);
    const SkyObjectID id = chart->selectedObjectID();
    // The fifth argument is true on a narrow layout, and also when there is no screen to ask.
    info.getObjectSummaryForID(&id, summary, sizeof summary, true, !(screen_ && screen_->isWideLayout()), false);
    return std::string(name) + " - " + summary;
}

void ChartViewController::showStatusObjectInfo()
{
    if (lumisightModeActive_ || !screen_) return;
    screen_->showSelectionLabel(selectedObjectLabelText());
}

// Acts once per press, when a one-finger press begins; later stages of the same gesture are
// ignored. A press on the selection opens its menu, and elsewhere it centres the selection if the
// user's setting allows.
void ChartViewController::handleLongPress(ui::Point point, int touches, bool began)
{
    CSkyChart* chart = pSkyChart();
    if (touches != 1 || !began || !chart || !chartView_) return;
    // The touch comes in view points while the chart tests in scaled coordinates: with a factor of
    // 2, a touch at (100, 50) is tested at (200, 100).
    const double s = chartView_->scaleFactor();
    if (chart->selectedObjectContainsPoint(float(point.x * s), float(point.y * s)))
        showOnScreenSelectionMenu(true);
    else if (defaults_.boolForKey("CenterSelectionOnLongPress"))
        centerSelectedObject();
}

// Starts from five fixed actions and adds pronunciation and audio tour when the delegate has them,
// so the result holds five to seven entries.
std::vector<ChartViewController::SelectionAction> ChartViewController::selectedObjectMenuActionsWithTitles(
    bool titles) const
{
    std::vector<SelectionAction> actions = {
        {kCenter, "Center", "v7-Center"},
        {kOrbit, "Orbit", "v7-Orbit"},
        {kInfo, "Info", "v7-Info"},
        {kGalaxy, "Galaxy View", "v7-Galaxy"},
        {kShowObservationsAction, "Show Observations", "v7-Observations"},
    };
    ChartHost* delegate = delegate_;
    // Asked before the two availability checks below, so that they answer for the present
    // selection.
    if (delegate) delegate->getSoundFilesForSelectedObject();
    if (hasPronunciationForCurrentObject()) actions.push_back({kPronounce, "Pronounce Object", "v7-Pronounce"});
    if (hasAudioTourForCurrentObject()) {
        // The delegate needs no null check here, because hasAudioTourForCurrentObject is true only
        // when there is one.
        if (delegate->isPlayingAudioTour())
            actions.push_back({kAudioTour, "Stop Audio Tour", "v7-Sound-mute"});
        else
            actions.push_back({kAudioTour, "Audio Tour", "v7-Sound"});
    }
    // Only the titles are emptied; identifiers and images remain, so
    // handleSelectedObjectMenuAction can still match each action.
    if (!titles)
        for (SelectionAction& a : actions) a.title.clear();
    return actions;
}

// Builds the menu on first use. The reference is to the member list, whose contents
// rebuildSelectedObjectMenu replaces, so callers should not keep its elements across a change of
// selection.
const std::vector<ChartViewController::SelectionAction>& ChartViewController::selectedObjectMenuActions()
{
    if (!selectionMenuBuilt_) rebuildSelectedObjectMenu();
    return selectedObjectMenuActions_;
}

void ChartViewController::rebuildSelectedObjectMenu()
{
    selectedObjectMenuActions_ = selectedObjectMenuActionsWithTitles(false);
    selectionMenuBuilt_ = true;
}

// Each action after the first takes 40 degrees off the full circle: five actions end at 360 - 160
// = 200, seven at 120. Before the menu is built a temporary list is counted, as a const method
// cannot store one.
double ChartViewController::selectionMenuEndAngle() const
{
    const size_t n =
        selectionMenuBuilt_ ? selectedObjectMenuActions_.size() : selectedObjectMenuActionsWithTitles(false).size();
    // The count becomes a double before the subtraction, so a count of 0 would give -1 and not
    // wrap round as an unsigned value.
    return 360.0 - 40.0 * (double(n) - 1);
}

// Matches the identifiers defined at the top, which the action list also uses, so both ends must
// change together. An unknown identifier is ignored.
void ChartViewController::handleSelectedObjectMenuAction(const std::string& identifier)
{
    if (identifier == kCenter) {
        centerSelectedObject();
    } else if (identifier == kOrbit) {
        orbitModeTapped();
    } else if (identifier == kInfo) {
        if (doingLiveAdjust_) return;
        // Counted before the screen is checked, so the request is recorded even with no screen to
        // show it.
        ++infoRequests_;
        if (screen_) screen_->openScreen("objectInfo");
    } else if (identifier == kGalaxy) {
        if (screen_) screen_->openScreen("galaxyView");
    } else if (identifier == kGraph) {
        showGraphView();
    } else if (identifier == kPronounce) {
        playPronunciation();
    } else if (identifier == kAudioTour) {
        playAudioTour();
    } else if (identifier == kShowObservationsAction) {
        showObservations();
    }
}

void ChartViewController::showObservations()
{
    CSkyChart* chart = pSkyChart();
    if (!chart || !screen_) return;
    const SkyObjectID id = chart->selectedObjectID();
    if (!IsSkyObjectIDEmpty(&id)) screen_->openScreen(kSelectionObservationsScreen);
}

void ChartViewController::showGraphView()
{
    if (screen_) screen_->openScreen("graphView");
}

bool ChartViewController::hasPronunciationForCurrentObject() const
{
    return delegate_ && delegate_->hasPronunciationForCurrentObject();
}

bool ChartViewController::hasAudioTourForCurrentObject() const
{
    return delegate_ && delegate_->hasAudioTourForCurrentObject();
}

void ChartViewController::playPronunciation()
{
    if (delegate_ && delegate_->hasPronunciationForCurrentObject()) delegate_->playPronunciationForCurrentObject();
}

// One command for play, pause and resume. If the current audio belongs to the selection, playing
// becomes paused and paused resumes; otherwise the selection's tour is started.
void ChartViewController::playAudioTour()
{
    ChartHost* delegate = delegate_;
    CSkyChart* chart = pSkyChart();
    if (!delegate || !chart) return;
    const SkyObjectID selected = chart->selectedObjectID();
    const bool current = delegate->isCurrentAudioForObject(&selected);
    if (delegate->isPlayingAudioTour() && current) {
        delegate->pauseAudioTour();
    } else if (delegate->isAudioTourPaused() && current) {
        delegate->resumePlayingAudioTour();
    } else {
        // Another object's tour (playing or paused) stops; stopping finds the selection's files.
        if (delegate->isPlayingAudioTour() || delegate->isAudioTourPaused()) delegate->stopAudioTour();
        delegate->playAudioTour();
    }
    // The audio tour's image depends on whether a tour is playing, so the stored menu must be
    // rebuilt after the switch and before the screen is told.
    rebuildSelectedObjectMenu();
    if (screen_) screen_->selectionChanged();
}

void ChartViewController::showOnScreenSelectionMenu(bool /*animated*/)
{
    // A second request while the menu is open is dropped, so the screen gets one notice per
    // opening.
    if (selectionMenuShowing_) return;
    selectionMenuShowing_ = true;
    // The menu is placed before the screen is told to show it, so it does not first appear at an
    // old position.
    positionOnScreenSelectionMenu();
    if (screen_) screen_->selectionMenuShowingChanged(true);
}

void ChartViewController::hideOnScreenSelectionMenu(bool /*animated*/)
{
    if (!selectionMenuShowing_) return;
    selectionMenuShowing_ = false;
    if (screen_) screen_->selectionMenuShowingChanged(false);
}

void ChartViewController::positionOnScreenSelectionMenu()
{
    // Counts requests to place the menu, including those that stop at the check below.
    ++menuPlacements_;
    CSkyChart* chart = pSkyChart();
    if (!chart || !chartView_ || !screen_) return;
    const double s = chartView_->scaleFactor();
    // The reverse of the conversion in handleLongPress: chart coordinates are divided by the scale
    // factor, so 200 at a factor of 2 becomes 100.
    screen_->placeSelectionMenu(chart->selectedScreenX() / s, chart->selectedScreenY() / s);
}

std::string ChartViewController::selectedObjectName() const
{
    CSkyChart* chart = pSkyChart();
    if (!chart) return {};
    const SkyObjectID id = chart->selectedObjectID();
    if (IsSkyObjectIDEmpty(&id)) return {};
    return kit::Utility::nameForObject_style(id, 2);
}

// Replaces all three handlers together. An empty one is allowed, since each is tested before it is
// called.
void ChartViewController::setScopeSlewHandlers(std::function<void()> slew, std::function<void()> cancel,
                                               std::function<void()> align)
{
    slewScope_ = std::move(slew);
    cancelScopeSlew_ = std::move(cancel);
    alignScope_ = std::move(align);
}

void ChartViewController::slewScope()
{
    if (slewScope_) slewScope_();
}

void ChartViewController::alignScopeWithConfirm()
{
    if (alignScope_) alignScope_();
}

// The same button starts and cancels. Either sign of movement, the chart's slewing flag or the
// centring task state, turns the request into a cancel.
void ChartViewController::slewScopeOrCancelInProgress()
{
    if (!telescopeConnected()) return;
    // pSkyChart() cannot be null here, because telescopeConnected has just returned true.
    if (pSkyChart()->telescopeIsSlewing() || HalcyonCachedTaskState() == kCenteringTaskState) {
        if (cancelScopeSlew_) cancelScopeSlew_();
    } else {
        slewScope();
    }
}

ChartViewController::CenterObjectButtonState ChartViewController::centerObjectButtonState() const
{
    CenterObjectButtonState state;
    // Without a telescope the state keeps its default values.
    if (!telescopeConnected()) return state;
    const int32_t task = HalcyonCachedTaskState();
    // A task state of -1 disables the button and supplies the reason. The title is decided
    // separately, so slewing changes it even when the button is disabled.
    state.enabled = task != -1;
    state.disabledReason = state.enabled ? std::string() : "The telescope cannot center an object now.";
    if (task == kCenteringTaskState) state.title = "Cancel Centering";
    if (pSkyChart()->telescopeIsSlewing()) state.title = "Cancel Centering";
    return state;
}

}  // namespace app
