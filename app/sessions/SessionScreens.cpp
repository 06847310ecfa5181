/*
 * Connects the rest of the application to the session and observation screens by registering
 * openers, and builds those screens when an opener is called. JoinScreens installs the callbacks,
 * each with its own copy of the context and a reference to the profile, and LeaveScreens clears
 * them again. The editors go on the caller's navigation stack where there is one, while the lists
 * opened from menus are presented over the caller. What an observations list shows is decided by
 * the configuration it gets before it appears.
 */
#include "SessionScreens.h"

#include "ChartModel.h"
#include "ChartViewController.h"
#include "InfoScreens.h"
#include "NavigationController.h"
#include "ObservationEditorOpener.h"
#include "ObservationsViewController.h"
#include "ObservationViewController.h"
#include "ObservingSessionsViewController.h"
#include "ObservingSessionViewController.h"
#include "SearchableRows.h"
#include "Utility.h"

#include <ScreenDirectory.h>
#include <SkyObjectDictionary.h>

namespace sessions {

QWidget* OpenSessionEditor(app::ChartModel& model, app::UserProfile& profile, QWidget* from,
                           const app::ZNPFObject::Ptr& session)
{
    auto* editor = new ObservingSessionViewController(model, profile, session);
    editor->setNeedsDone(true);
    PushOrPresent(from, editor);
    return editor;
}

// Null, or a record that is not an observation, opens nothing and returns null, so callers must be
// ready for a null result.
QWidget* OpenObservationEditor(const info::InfoContext& context, app::UserProfile& profile, QWidget* from,
                               const app::ZNPFObject::Ptr& observation)
{
    auto record = std::dynamic_pointer_cast<app::SkyObjectObservation>(observation);
    if (!record) return nullptr;
    auto* editor = new ObservationViewController(context, profile, record);
    editor->setNeedsDone(true);
    PushOrPresent(from, editor);
    return editor;
}

QWidget* ShowObservationsOf(const info::InfoContext& context, app::UserProfile& profile, QWidget* from,
                            const SkyObjectID& object)
{
    auto* screen = new ObservationsViewController(context, profile);
    // The values follow the field order of ObservationsConfiguration: preset list, object,
    // session, showAll. Here only the object is set, so the list holds that object's observations.
    screen->setConfiguration({std::nullopt, app::SkyObjectDictionary::initWithSkyObjectID(object), nullptr, false});
    screen->setNeedsDone(true);
    info::Present(from, screen);
    return screen;
}

bool PopBackToObservations(QWidget* from, const app::ZNPFObject::Ptr& observation)
{
    ui::NavigationController* stack = info::NavigationControllerOf(from);
    if (!stack) return false;
    // Runs from the top of the stack down to its root, so the nearest observations screen wins
    // when there are several.
    for (int level = stack->depth() - 1; level >= 0; --level) {
        auto* list = dynamic_cast<ObservationsViewController*>(stack->viewControllerAt(level));
        if (!list) continue;
        list->setObservationOfInterest(observation);
        // Stops at the list, or as soon as a pop is refused, which keeps the loop from running
        // forever. If the list is already on top, nothing is popped.
        while (stack->topViewController() != list && stack->popViewController()) {}
        return true;
    }
    return false;
}

// Every opener holds the profile by reference, so LeaveScreens has to run before the profile is
// destroyed. An opener added here needs its counterpart there.
void JoinScreens(app::ScreenDirectory& screens, const info::InfoContext& context, app::UserProfile& profile)
{
    // The openers keep the context's model and delegate, which outlive the directory's entries.
    const info::InfoContext kept = context;
    screens.setOpener("observingSessions", [kept, &profile](QWidget* parent) {
        info::Present(parent, new ObservingSessionsViewController(profile, kept.defaults, kept.delegate));
    });
    screens.setOpener("observations", [kept, &profile](QWidget* parent) {
        auto* screen = new ObservationsViewController(kept, profile);
        // With showAll set, every observation is taken, whatever its object or session.
        screen->setConfiguration({std::nullopt, nullptr, nullptr, true});
        screen->setNeedsDone(true);
        info::Present(parent, screen);
    });
    screens.setOpener(app::ChartViewController::kSelectionObservationsScreen, [kept, &profile](QWidget* from) {
        // The selection is read when the screen is asked for, not when the opener is registered. A
        // detached chart or an empty selection opens nothing.
        const SkyObjectID selected = kept.model.selection();
        if (kept.model.isAttached() && !IsSkyObjectIDEmpty(&selected))
            ShowObservationsOf(kept, profile, from, selected);
    });
    // This opener and the next are set on the class and not on one screen, so they need no list to
    // exist yet.
    ObservingSessionsViewController::setSessionEditorOpener(
        [kept, &profile](QWidget* from, const app::ZNPFObject::Ptr& session) {
            return OpenSessionEditor(kept.model, profile, from, session);
        });
    ObservationsViewController::setObservationOpener(
        [kept, &profile](QWidget* from, const app::ZNPFObject::Ptr& observation) {
            return OpenObservationEditor(kept, profile, from, observation);
        });
    // The chart's new observation opens its editor on its own.
    app::SetObservationEditorOpener(
        [kept, &profile](QWidget* over, const std::shared_ptr<app::SkyObjectObservation>& observation) {
            auto* editor = new ObservationViewController(kept, profile, observation);
            editor->setNeedsDone(true);
            // Without a widget to open over, the active window takes its place.
            info::Present(over ? over : kit::Utility::activeWindow(), editor);
        });
    // The actions are matched by position, so their order must follow the fields of the structure:
    // show an object's observations, create one, open one, list a given set, and go back to the
    // list.
    info::SetObservationActions({[kept, &profile](QWidget* from, const SkyObjectID& object) {
                                     ShowObservationsOf(kept, profile, from, object);
                                 },
                                 [kept](QWidget*, const SkyObjectID&) {
                                     // The object passed in is not used: the chart creates the
                                     // observation itself, and without a chart nothing happens.
                                     if (app::ChartViewController* chart = kept.model.controller())
                                         chart->createNewObservation();
                                 },
                                 [kept, &profile](QWidget* from, const app::ZNPFObject::Ptr& observation) {
                                     OpenObservationEditor(kept, profile, from, observation);
                                 },
                                 [kept, &profile](QWidget* from, const app::ZNPFObject::List& observations) {
                                     auto* screen = new ObservationsViewController(kept, profile);
                                     // The given observations become the preset list, which
                                     // GatherObservations returns without consulting the profile.
                                     // This screen goes on the caller's stack when there is one,
                                     // so PopBackToObservations can find it later.
                                     screen->setConfiguration({observations, nullptr, nullptr, false});
                                     PushOrPresent(from, screen);
                                 },
                                 &PopBackToObservations});
}

// Clears each callback that JoinScreens installed, so none is left holding a reference to the
// profile.
void LeaveScreens(app::ScreenDirectory& screens)
{
    screens.setOpener("observingSessions", nullptr);
    screens.setOpener("observations", nullptr);
    screens.setOpener(app::ChartViewController::kSelectionObservationsScreen, nullptr);
    ObservingSessionsViewController::setSessionEditorOpener(nullptr);
    ObservationsViewController::setObservationOpener(nullptr);
    app::SetObservationEditorOpener(nullptr);
    info::SetObservationActions({});
}

}  // namespace sessions
