// Local notifications of the sky: the Sun, Moon and planets rising, satellites rising, flares of
// Iridium satellites, single sky events (object notifications), and two notifications with
// audio for each contact of one solar eclipse (eclipse notifications). Every fire time passes
// the user's quiet hours. While the application is in the foreground a notification is shown
// or kept quiet as its own flag says, and opening one selects and centres its object.
//
// The two families are replaced independently: scheduling object notifications removes only
// pending object notifications, and an eclipse removes only pending eclipse notifications.
#pragma once

#include "CObjectInfo.h"
#include "EventsFinder.h"
#include "SkyObjectID.h"
#include "UserNotificationCenter.h"

#include <functional>
#include <optional>
#include <string>
#include <vector>

class CSkyChart;

namespace fnd {
class UserDefaults;
}

namespace app {

class LocalNotifications : public dev::UserNotificationCenter::Delegate {
public:
    // What the notifications need of the rest of the application.
    struct Hooks {
        // Fills rows for the day that starts at the Julian date (planets: the Sun, Moon and
        // planets; otherwise satellite passes) and returns how many; the chart's own date is
        // left as it was and no frame is drawn with the other date.
        std::function<int(bool planets, double julianDate, BasicObjectInfo* rows, int capacity)> fillRows;
        // Sets the chart's time to now, selects the object and centres it without animation.
        std::function<void(const SkyObjectID& object)> selectAndCenterObject;
        std::function<void(const std::string& path, float volume, bool force)> playSoundAtPath;
        // An interface sound (played only when sound effects are on).
        std::function<void(const std::string& name, float volume)> playInterfaceSound;
        // The picture of an object ("" for none).
        std::function<std::string(const SkyObjectID& object)> iconPathFor;
        // A notification's link to the application's notification settings.
        std::function<void()> openSettingsForNotification;
        // The folder of the sound and picture files; the bundle's top folder by default.
        std::string resourceFolder;
    };

    // The notifications page's settings are read from defaults, borrowed for the scheduler's life.
    LocalNotifications(dev::UserNotificationCenter& center, fnd::UserDefaults& defaults, Hooks hooks);
    ~LocalNotifications() override;

    // The settings of the notifications page, with their defaults, registered in defaults.
    static void registerDefaults(fnd::UserDefaults& defaults);
    // The rows of the Sun, the Moon and the planets (planets) or of the satellite passes for the
    // day from the Julian date, seen by the chart's observer and computed in a sky of their own:
    // the chart's time and place never move. The number written, at most capacity.
    static int FillRowsFromChart(CSkyChart& chart, bool planets, double julianDate, BasicObjectInfo* rows,
                                 int capacity);

    // Becomes the centre's delegate unless denied; asks for permission from the second launch on.
    void registerForUserNotifications(long long launchCount);
    void setUpLocalNotifications();
    void setUpLocalNotificationsFor(const BasicObjectInfo* rows, int count);
    void setUpLocalNotificationsForEvents(const std::vector<SkyEvent>* events);
    void setUpLocalNotificationsForEvent(const SkyEvent& event, bool test = false);
    // The identifiers added, or nothing when none was.
    std::optional<std::vector<std::string>> setUpLocalNotificationForSolarEclipseEvent(const SkyEvent& event,
                                                                                       bool test);
    void setUpLocalNotificationForSimpleObjectEvent(const SkyEvent& event);
    void setUpLocalNotificationForObject(const SkyObjectID* object, std::optional<double> fireDate,
                                         const std::string& title, const std::string& body, bool showEvenIfAppIsActive);
    // Refuses a missing or past date and one inside the quiet hours (seconds since 1970).
    bool fireDateIsOk(std::optional<double> fireDate) const;

    // Eclipse texts, sounds and pictures by stage (0..4) and type (0 soon, 1 now); empty when
    // there is none.
    static bool isSolarEclipse(const SkyEvent& event);
    static std::string notificationTitleForEvent(const SkyEvent& event, int stage, int type);
    static std::string notificationBodyForEvent(const SkyEvent& event, int stage, int type);
    static std::string descriptionSoundFileNameForEvent(const SkyEvent& event, int stage, int type);
    static std::string notificationSoundFileNameForEvent(const SkyEvent& event, int stage, int type);
    static std::string notificationIconForEvent(const SkyEvent& event, int stage, int type);

    bool hasPendingLocalNotificationsForSolarEclipses() const;
    void cancelLocalNotificationsForSolarEclipses();

    // The centre's delegate.
    dev::PresentationOptions willPresentNotification(const dev::NotificationRequest& request) override;
    void didReceiveNotificationResponse(const dev::NotificationRequest& request) override
    {
        executeLocalNotification(request);
    }
    void openSettingsForNotification(const dev::NotificationRequest& /*request*/) override
    {
        if (hooks_.openSettingsForNotification) hooks_.openSettingsForNotification();
    }
    void executeLocalNotification(const dev::NotificationRequest& request);

    // The user-info keys of an object (decimal texts) and back.
    static nlohmann::json userInfoForObject(const SkyObjectID& object);
    static std::optional<SkyObjectID> objectFromUserInfo(const nlohmann::json& userInfo);

private:
    std::vector<std::string> pendingEclipseIdentifiers() const;
    void playCustomAudio(const nlohmann::json& userInfo);
    double now() const;

    dev::UserNotificationCenter& center_;
    fnd::UserDefaults& defaults_;
    Hooks hooks_;
    // The resources are the bundle's (no folder was given).
    bool ownResources_ = false;
};

}  // namespace app
