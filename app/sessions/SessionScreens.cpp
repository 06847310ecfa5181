#include "SessionScreens.h"

#include "ChartViewController.h"
#include "InfoScreens.h"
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

QWidget* OpenSessionEditor(QWidget* from, const app::ZNPFObject::Ptr& session)
{
    auto* editor = new ObservingSessionViewController(session);
    editor->setNeedsDone(true);
    PushOrPresent(from, editor);
    return editor;
}

QWidget* OpenObservationEditor(QWidget* from, const app::ZNPFObject::Ptr& observation)
{
    auto record = std::dynamic_pointer_cast<app::SkyObjectObservation>(observation);
    if (!record) return nullptr;
    auto* editor = new ObservationViewController(record);
    editor->setNeedsDone(true);
    PushOrPresent(from, editor);
    return editor;
}

QWidget* ShowObservationsOf(QWidget* from, const SkyObjectID& object)
{
    auto* screen = new ObservationsViewController;
    screen->setConfiguration({std::nullopt, app::SkyObjectDictionary::initWithSkyObjectID(object), nullptr, false});
    screen->setNeedsDone(true);
    info::Present(from, screen);
    return screen;
}

void JoinScreens(app::ScreenDirectory& screens)
{
    screens.setOpener("observingSessions",
                      [](QWidget* parent) { info::Present(parent, new ObservingSessionsViewController); });
    screens.setOpener("observations", [](QWidget* parent) {
        auto* screen = new ObservationsViewController;
        screen->setConfiguration({std::nullopt, nullptr, nullptr, true});
        screen->setNeedsDone(true);
        info::Present(parent, screen);
    });
    ObservingSessionsViewController::setSessionEditorOpener(&OpenSessionEditor);
    ObservationsViewController::setObservationOpener(&OpenObservationEditor);
    // The chart's new observation opens its editor on its own.
    app::SetObservationEditorOpener([](QWidget* over, const std::shared_ptr<app::SkyObjectObservation>& observation) {
        auto* editor = new ObservationViewController(observation);
        editor->setNeedsDone(true);
        info::Present(over ? over : kit::Utility::activeWindow(), editor);
    });
    info::SetObservationActions(
        {[](QWidget* from, const SkyObjectID& object) { ShowObservationsOf(from, object); },
         [](QWidget*, const SkyObjectID&) {
             if (app::ChartViewController* chart = app::ChartViewController::currentController())
                 chart->createNewObservation();
         },
         [](QWidget* from, const app::ZNPFObject::Ptr& observation) { OpenObservationEditor(from, observation); },
         [](QWidget* from, const app::ZNPFObject::List& observations) {
             auto* screen = new ObservationsViewController;
             screen->setConfiguration({observations, nullptr, nullptr, false});
             PushOrPresent(from, screen);
         }});
}

void LeaveScreens(app::ScreenDirectory& screens)
{
    screens.setOpener("observingSessions", nullptr);
    screens.setOpener("observations", nullptr);
    ObservingSessionsViewController::setSessionEditorOpener(nullptr);
    ObservationsViewController::setObservationOpener(nullptr);
    app::SetObservationEditorOpener(nullptr);
    info::SetObservationActions({});
}

}  // namespace sessions
