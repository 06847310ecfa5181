/*
 * Sends each notification request to the desktop's notification service and routes the user's
 * clicks back to the application's callbacks. A blocking Notify call returns the service's id,
 * which is stored with the request's identifier; the service's later signals carry only that id.
 * The entry goes away on the first handled click or when the notification closes, so a request is
 * reported as clicked at most once per delivery.
 */
#include "DBusNotificationPresenter.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusReply>
#include <QStringList>
#include <QVariantMap>

#include <cstdio>

namespace dev {

namespace {
const QString kService = QStringLiteral("org.freedesktop.Notifications");
const QString kPath = QStringLiteral("/org/freedesktop/Notifications");
const QString kInterface = QStringLiteral("org.freedesktop.Notifications");
constexpr int kCallTimeoutMs = 5000;
}  // namespace

DBusNotificationPresenter::DBusNotificationPresenter(std::string soundFolder) : soundFolder_(std::move(soundFolder))
{
    QDBusConnection bus = QDBusConnection::sessionBus();
    // The slots are matched by their text at run time, so a changed slot name or parameter list
    // still compiles but no longer connects.
    bus.connect(kService, kPath, kInterface, QStringLiteral("ActionInvoked"), this, SLOT(actionInvoked(uint, QString)));
    bus.connect(kService, kPath, kInterface, QStringLiteral("NotificationClosed"), this,
                SLOT(notificationClosed(uint, uint)));
}

DBusNotificationPresenter::~DBusNotificationPresenter() = default;

bool DBusNotificationPresenter::serviceAvailable() const
{
    QDBusConnection bus = QDBusConnection::sessionBus();
    // Without a bus connection there is no interface object to ask.
    if (!bus.isConnected() || !bus.interface()) return false;
    if (bus.interface()->isServiceRegistered(kService).value()) return true;
    // A service the bus starts on the first call answers too.
    const QDBusReply<QStringList> activatable = bus.interface()->call(QStringLiteral("ListActivatableNames"));
    return activatable.isValid() && activatable.value().contains(kService);
}

void DBusNotificationPresenter::present(const NotificationRequest& request, const PresentationOptions& options)
{
    // Each hint's D-Bus type follows from the type in its QVariant; the urgency has to travel as a
    // byte, hence the uchar.
    QVariantMap hints;
    // A notification kept in the list only (no banner) is delivered without interrupting.
    hints.insert(QStringLiteral("urgency"), QVariant::fromValue<uchar>(request.timeSensitive ? 2 : 1));
    // Without a sound folder the request's sound is used as the path itself. A request with no
    // sound, or one presented without it, asks the service to stay silent too.
    if (options.sound && !request.sound.empty()) {
        const std::string path = soundFolder_.empty() ? request.sound : soundFolder_ + "/" + request.sound;
        hints.insert(QStringLiteral("sound-file"), QString::fromStdString(path));
    } else {
        hints.insert(QStringLiteral("suppress-sound"), true);
    }
    if (!request.attachmentPath.empty())
        hints.insert(QStringLiteral("image-path"), QString::fromStdString(request.attachmentPath));
    QDBusMessage call = QDBusMessage::createMethodCall(kService, kPath, kInterface, QStringLiteral("Notify"));
    // The arguments follow the order of the Notify method. The 0 replaces no earlier notification,
    // the actions alternate key and label, and the -1 leaves the expiry time to the service.
    call << QStringLiteral("Zenithara") << uint(0) << QStringLiteral("zenithara")
         << QString::fromStdString(request.title) << QString::fromStdString(request.body)
         << QStringList{QStringLiteral("default"), QStringLiteral("Open"), QStringLiteral("settings"),
                        QStringLiteral("Notification Settings")}
         << hints << int(-1);
    // Blocks the calling thread for up to five seconds. No event loop runs meanwhile, so a click
    // slot on this thread cannot run before the id is stored below.
    const QDBusReply<uint> reply = QDBusConnection::sessionBus().call(call, QDBus::Block, kCallTimeoutMs);
    lastDelivered_ = reply.isValid();
    if (!lastDelivered_) {
        std::fprintf(stderr, "Notification not shown: %s\n", reply.error().message().toStdString().c_str());
        return;
    }
    shown_[reply.value()] = request.identifier;
}

void DBusNotificationPresenter::actionInvoked(uint id, const QString& actionKey)
{
    // The service's signals can concern other programs' notifications; ids not stored here are
    // ignored.
    const auto found = shown_.find(id);
    if (found == shown_.end()) return;
    // Copied because erasing the entry destroys its string. The entry is erased before the
    // callback runs, so the callback may present a new notification and change the map.
    const std::string identifier = found->second;
    if (actionKey == QStringLiteral("default")) {
        shown_.erase(found);
        if (onOpened) onOpened(identifier);
    } else if (actionKey == QStringLiteral("settings")) {
        shown_.erase(found);
        if (onOpenSettings) onOpenSettings(identifier);
    }
}

// Erasing an id that a click already removed does nothing.
void DBusNotificationPresenter::notificationClosed(uint id, uint /*reason*/) { shown_.erase(id); }

}  // namespace dev
