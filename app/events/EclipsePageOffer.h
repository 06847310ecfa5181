// The eclipse page offered from the event lists: a solar eclipse's row in the events finder and
// in the special events list has "Eclipse Page…" in its context menu (the right button, or the
// menu key on the selected row), which opens the page counting down to that eclipse.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>

class QAbstractItemView;
class QWidget;
struct SkyEvent;

namespace app {
class ChartModel;
class SavedSkyEvent;
class StaticSavedSkyEvent;
class UserProfile;
}  // namespace app

namespace events {

class EclipseViewController;

// A solar eclipse: the eclipse kind with a partial, total, annular or hybrid solar kind.
bool IsSolarEclipseKind(uint64_t type, uint64_t subType);
// An unsaved record of a found event for the eclipse page: its name, kind and contact times.
std::shared_ptr<app::StaticSavedSkyEvent> SavedSkyEventForFoundEvent(const SkyEvent& event);
// The eclipse page for the record (the page's own record when null) over from, on the user's
// profile and the main chart's model.
EclipseViewController* ShowEclipsePage(app::UserProfile& profile, app::ChartModel* mainChart, QWidget* from,
                                       std::shared_ptr<app::SavedSkyEvent> event);
// Gives the list the context menu; eclipseAt answers the record of a row that is a solar eclipse,
// null for any other row. The page opens over from, on the profile (borrowed: it outlives the
// list) and on the main chart's model that mainChart gives when the page opens.
void OfferEclipsePage(QAbstractItemView* list, QWidget* from, app::UserProfile& profile,
                      std::function<app::ChartModel*()> mainChart,
                      std::function<std::shared_ptr<app::SavedSkyEvent>(int row)> eclipseAt);

}  // namespace events
