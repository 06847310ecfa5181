// Where the rest of the application opens the sessions and observations screens.
#pragma once

#include <SkyObjectID.h>
#include <ZNPFObject.h>

class QWidget;

namespace app {
class ChartModel;
class ScreenDirectory;
class UserProfile;
}  // namespace app

namespace info {
struct InfoContext;
}

namespace sessions {

// The Observe menu's "Observing Sessions" and "Observations" (every observation of the user), the
// chart's "Show Observations" of its selection, and the observation actions of the information
// and observing list screens.
// The screens are handed the context's model and delegate and the user's profile, all of which
// outlive the directory's entries.
void JoinScreens(app::ScreenDirectory& screens, const info::InfoContext& context, app::UserProfile& profile);
void LeaveScreens(app::ScreenDirectory& screens);

// The session and observation editors, pushed on the stack of the screen they come from (or
// presented over it), with their Done.
QWidget* OpenSessionEditor(app::ChartModel& model, app::UserProfile& profile, QWidget* from,
                           const app::ZNPFObject::Ptr& session);
QWidget* OpenObservationEditor(const info::InfoContext& context, app::UserProfile& profile, QWidget* from,
                               const app::ZNPFObject::Ptr& observation);
// The observations of one object, over the screen (the information screen's and the chart's
// selection menus' "Show Observations").
QWidget* ShowObservationsOf(const info::InfoContext& context, app::UserProfile& profile, QWidget* from,
                            const SkyObjectID& object);
// Pops the stack of the screen down to the nearest observations screen, which is handed the
// observation (null: none); false when the stack holds no observations screen.
bool PopBackToObservations(QWidget* from, const app::ZNPFObject::Ptr& observation);

}  // namespace sessions
