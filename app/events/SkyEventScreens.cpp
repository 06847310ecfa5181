/*
 * Routes sky events to the screens that show them. The Join functions install openers, a device
 * locator and data sources that other screens call later; the Show functions open a screen for one
 * event. That event comes from the caller, from the remote configuration's featured record or from
 * a query by identifier, and ShowEventScreen picks its screen by whether it has a map. Through the
 * background reads the chart and the parent widget travel as QPointers, the profile as a plain
 * reference.
 */
#include "SkyEventScreens.h"

#include "ChartModel.h"
#include "CSkyChart.h"
#include "DeviceLocator.h"
#include "EclipseViewController.h"
#include "EventDetailViewController.h"
#include "EventScreens.h"
#include "RemoteConfig.h"
#include "SavedSkyEventViewController.h"
#include "ScreenDirectory.h"
#include "StaticSavedSkyEventsViewController.h"
#include "ZenitharaAppDelegate.h"

#include <Query.h>
#include <UserProfile.h>

#include <QPointer>

namespace events {

namespace {

// A null result means there is no event to show: the record is not a JSON object, has no objectId,
// or does not cast to a SavedSkyEvent. The callers choose the fallback.
std::shared_ptr<app::SavedSkyEvent> EventFromRecord(const nlohmann::json& record)
{
    if (!record.is_object() || !record.contains("objectId")) return nullptr;
    app::StaticSavedSkyEvent::load();
    return app::SavedSkyEvent::cast(cloud::Object::fromServer(app::StaticSavedSkyEvent::kClassName, record));
}

// The featured event's record (the answers come on the main loop) (none without a configuration or a server).
void FeaturedEvent(const app::UserProfile& profile, std::function<void(std::shared_ptr<app::SavedSkyEvent>)> block)
{
    app::RemoteConfig::getFeaturedSkyEventWithBlock(
        profile, [block](const nlohmann::json& record, const fnd::Error*) { block(EventFromRecord(record)); });
}

// The event must not be null, since its map path is read at once. ShowSavedSkyEvent tests it
// first, and ShowFeaturedEventInItsOwnView puts the built-in eclipse in its place.
void ShowEventScreen(app::ChartModel* mainChart, QWidget* from, const std::shared_ptr<app::SavedSkyEvent>& event)
{
    if (!event->kmlFilePath().empty())
        SavedSkyEventViewController::showSavedSkyEvent(mainChart, event, from);
    else
        PushOrPresent(EventDetailViewController::initWithSavedSkyEvent(mainChart, event), from, "eventDetailStack");
}

}  // namespace

void JoinSkyEventScreens(app::ScreenDirectory& screens, app::UserProfile& profile, app::ChartModel* mainChart)
{
    // The openers keep a reference to the profile and a plain pointer to the chart model, so both
    // must stay alive as long as the directory can call them.
    screens.setOpener("specialEvents", [&profile, mainChart](QWidget* from) {
        StaticSavedSkyEventsViewController::showSpecialEvents(profile, mainChart, from);
    });
    screens.setOpener("featuredEvent", [&profile, mainChart](QWidget* from) {
        ShowFeaturedEventInItsOwnView(profile, mainChart, from);
    });
    screens.setOpener("eclipse", [&profile, mainChart](QWidget* from) {
        EclipseViewController::showEclipse(profile, mainChart, from);
    });
}

void JoinDeviceLocation(app::DeviceLocator* locator)
{
    if (!locator) {
        SavedSkyEventViewController::setDeviceLocator(nullptr);
        return;
    }
    // The locator is captured as a plain pointer and its reason is read once, here. Join again
    // when the reason changes, and join null before the locator is destroyed.
    SavedSkyEventViewController::setDeviceLocator(
        [locator](std::function<void(double latitude, double longitude)> found) {
            locator->locate([found](const dev::DeviceLocation& fix) { found(fix.latitude, fix.longitude); });
        },
        locator->unavailableReason());
}

void JoinEventSources(std::function<CSkyChart*()> chart, app::ZenitharaAppDelegate* delegate)
{
    // The chart function is called at each request, so the observer comes from the chart of that
    // moment; a null chart gives no observer.
    SavedSkyEventViewController::setObserverSource(
        chart ? SavedSkyEventViewController::ObserverSource([chart]() -> std::optional<ObserverState> {
            if (CSkyChart* sky = chart()) return ObserverState(sky->mechanics());
            return std::nullopt;
        })
              : nullptr);
    if (!delegate) {
        SavedSkyEventViewController::setAudioNotificationsSource(nullptr);
        return;
    }
    SavedSkyEventViewController::setAudioNotificationsSource(
        [delegate]() -> SavedSkyEventViewController::AudioNotifications {
            return {delegate->notificationCenter(), delegate->localNotifications()};
        });
}

void ShowSavedSkyEvent(app::UserProfile& profile, app::ChartModel* mainChart, QWidget* from,
                       std::shared_ptr<app::SavedSkyEvent> event)
{
    if (!event) {
        StaticSavedSkyEventsViewController::showSpecialEvents(profile, mainChart, from);
        return;
    }
    ShowEventScreen(mainChart, from, event);
}

void ShowFeaturedEvent(app::UserProfile& profile, app::ChartModel* mainChart, QWidget* from,
                       const std::string& identifier)
{
    // The screen that asked may be gone when the answer comes: the event then opens over nothing.
    QPointer<QWidget> parent(from);
    QPointer<app::ChartModel> chart(mainChart);
    // The profile is captured by reference, without a guard like the one the two pointers have, so
    // it must outlive the read.
    auto show = [&profile, parent, chart](std::shared_ptr<app::SavedSkyEvent> event) {
        ShowSavedSkyEvent(profile, chart.data(), parent.data(), event);
    };
    if (identifier.empty()) {
        FeaturedEvent(profile, show);
        return;
    }
    app::StaticSavedSkyEvent::load();
    cloud::Query query(app::StaticSavedSkyEvent::kClassName);
    query.whereKeyEqualTo("objectId", identifier);
    query.setLimit(1);
    query.findObjectsInBackground([show](const std::vector<cloud::Object::Ptr>& objects, const fnd::Error* error) {
        // An error, an empty answer and a record that does not cast all become null here, which
        // ShowSavedSkyEvent turns into the list.
        show(error || objects.empty() ? nullptr : app::SavedSkyEvent::cast(objects.front()));
    });
}

void ShowFeaturedEventInItsOwnView(app::UserProfile& profile, app::ChartModel* mainChart, QWidget* from)
{
    QPointer<QWidget> parent(from);
    QPointer<app::ChartModel> chart(mainChart);
    FeaturedEvent(profile, [&profile, parent, chart](std::shared_ptr<app::SavedSkyEvent> event) {
        ShowEventScreen(
            chart.data(), parent.data(),
            event ? event : EclipseViewController::createMostRecentEclipseSavedSkyEvent(profile.defaults()));
    });
}

}  // namespace events
