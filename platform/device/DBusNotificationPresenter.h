// Shows notifications through the desktop's notification service (org.freedesktop.Notifications
// on the session bus) with a second action, "Notification Settings", and reports the user's click
// on one ("default" action) or on that action ("settings").
#pragma once

#include "UserNotificationCenter.h"

#include <QObject>

#include <map>

namespace dev {

class DBusNotificationPresenter : public QObject, public NotificationPresenter {
    Q_OBJECT
public:
    // The sound files named by requests are looked up in soundFolder.
    explicit DBusNotificationPresenter(std::string soundFolder = {});
    ~DBusNotificationPresenter() override;

    void present(const NotificationRequest& request, const PresentationOptions& options) override;
    // A notification service is registered, or can be started, on the session bus.
    bool serviceAvailable() const override;
    // Whether the service answered the last request.
    bool lastDelivered() const { return lastDelivered_; }

private slots:
    void actionInvoked(uint id, const QString& actionKey);
    void notificationClosed(uint id, uint reason);

private:
    std::string soundFolder_;
    std::map<uint, std::string> shown_;  // the service's id -> the request's identifier
    bool lastDelivered_ = false;
};

}  // namespace dev
