// Local notifications: requests scheduled for a date, kept pending until their time, then shown
// through a presenter (the desktop's notification service). The application is the centre's
// delegate: it decides how a notification is shown while it is in the foreground and is told
// when the user opens one.
//
// The desktop's notification service shows notifications only when asked, so the centre keeps
// the schedule itself, on the main run loop's clock: a request whose time passes while the
// program runs is delivered then; one whose time passed while it was not running is dropped.
#pragma once

#include "Error.h"

#include <nlohmann/json.hpp>

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace fnd {
class RunLoop;
}

namespace dev {

struct NotificationRequest {
    std::string identifier;
    double fireDate = 0;  // seconds since 1970
    std::string title, body;
    std::string sound;  // a sound file's name, or empty for none
    std::string attachmentPath;  // a picture's path, or empty
    bool timeSensitive = false;
    double relevanceScore = 0;
    nlohmann::json userInfo = nlohmann::json::object();
};

// How a notification is shown while the application is in the foreground.
struct PresentationOptions {
    bool banner = false, list = false, sound = false;
};

// Shows one notification on the desktop and reports when the user opens it.
class NotificationPresenter {
public:
    virtual ~NotificationPresenter() = default;
    virtual void present(const NotificationRequest& request, const PresentationOptions& options) = 0;
    // Whether a notification service is there to show notifications now.
    virtual bool serviceAvailable() const { return true; }
    // Called with the request's identifier when the user opens a shown notification, or asks
    // for the application's notification settings from it.
    std::function<void(const std::string& identifier)> onOpened;
    std::function<void(const std::string& identifier)> onOpenSettings;
};

class UserNotificationCenter {
public:
    enum class Authorization { NotDetermined, Denied, Authorized };
    class Delegate {
    public:
        virtual ~Delegate() = default;
        virtual PresentationOptions willPresentNotification(const NotificationRequest& request) = 0;
        virtual void didReceiveNotificationResponse(const NotificationRequest& request) = 0;
        // The user asked for the application's own notification settings from a notification.
        virtual void openSettingsForNotification(const NotificationRequest& /*request*/) {}
    };

    // The centre keeps the presenter; the delegate is borrowed.
    UserNotificationCenter(std::unique_ptr<NotificationPresenter> presenter, fnd::RunLoop& loop);
    ~UserNotificationCenter();
    UserNotificationCenter(const UserNotificationCenter&) = delete;
    UserNotificationCenter& operator=(const UserNotificationCenter&) = delete;

    void setDelegate(Delegate* delegate) { delegate_ = delegate; }
    Delegate* delegate() const { return delegate_; }

    // The user's permission: asked once on the desktop (which has no prompt), granted unless the
    // user turned notifications off ("NotificationsDenied" in the user defaults).
    Authorization authorizationStatus() const;
    void requestAuthorization(const std::function<void(bool granted, const fnd::Error* error)>& completion);
    // Whether the presenter's notification service answers (the desktop has one only while a
    // notification daemon runs on the session bus).
    bool serviceAvailable() const { return presenter_ && presenter_->serviceAvailable(); }

    void addNotificationRequest(NotificationRequest request);
    std::vector<NotificationRequest> pendingNotificationRequests() const;
    void removePendingNotificationRequests(const std::vector<std::string>& identifiers);
    void removeAllPendingNotificationRequests();
    // Whether the application is in the foreground (the delegate decides how to show then).
    void setApplicationActive(bool active) { active_ = active; }

private:
    void schedule(const NotificationRequest& request);
    void fire(const std::string& identifier);

    std::unique_ptr<NotificationPresenter> presenter_;
    fnd::RunLoop& loop_;
    Delegate* delegate_ = nullptr;
    std::map<std::string, NotificationRequest> pending_;
    std::vector<std::string> order_;
    // Shown requests, kept until opened, so that the response carries the request.
    std::map<std::string, NotificationRequest> delivered_;
    bool active_ = true;
    bool asked_ = false;
};

}  // namespace dev
