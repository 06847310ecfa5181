/*
 * Walks NetworkManager's objects by blocking property reads, each answer giving the path or the
 * test for the next one. A failed read yields an invalid value, which becomes an empty list, a
 * zero or an empty path further on, so query() just moves to the next device. queryInBackground()
 * runs the same walk on a pool thread.
 */
#include "WiFiNetworkName.h"

#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusVariant>
#include <QThreadPool>

namespace dev {

namespace {

const QString kServiceWiFiNetworkName = QStringLiteral("org.freedesktop.NetworkManager");
constexpr uint kDeviceTypeWiFi = 2;

// One property of an object of the service; an invalid value when there is no answer.
QVariant property(const QDBusConnection& bus, const QString& path, const QString& interface, const QString& name,
                  int timeoutMs)
{
    QDBusMessage call = QDBusMessage::createMethodCall(kServiceWiFiNetworkName, path,
                                                       QStringLiteral("org.freedesktop.DBus.Properties"), "Get");
    call << interface << name;
    const QDBusMessage reply = bus.call(call, QDBus::Block, timeoutMs);
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty()) return {};
    // Get wraps the property's value in a variant, taken off here.
    return qvariant_cast<QDBusVariant>(reply.arguments().constFirst()).variant();
}

QList<QDBusObjectPath> objectPaths(const QVariant& value)
{
    // An array of paths can arrive still marshalled and is unpacked here; an invalid value gives
    // an empty list.
    if (value.canConvert<QDBusArgument>()) return qdbus_cast<QList<QDBusObjectPath>>(value);
    return value.value<QList<QDBusObjectPath>>();
}

}  // namespace

std::optional<std::string> WiFiNetworkName::query(const QDBusConnection& bus, int timeoutMs)
{
    if (!bus.isConnected()) return std::nullopt;
    const QVariant devices = property(bus, QStringLiteral("/org/freedesktop/NetworkManager"), kServiceWiFiNetworkName,
                                      QStringLiteral("Devices"), timeoutMs);
    // The timeout bounds each read, not the walk: two Wi-Fi devices take up to 1 + 2 x 3 = 7
    // reads, at worst about 14 seconds at 2000 ms.
    for (const QDBusObjectPath& device : objectPaths(devices)) {
        const QVariant type =
            property(bus, device.path(), kServiceWiFiNetworkName + ".Device", QStringLiteral("DeviceType"), timeoutMs);
        if (type.toUInt() != kDeviceTypeWiFi) continue;
        const QDBusObjectPath point = property(bus, device.path(), kServiceWiFiNetworkName + ".Device.Wireless",
                                               QStringLiteral("ActiveAccessPoint"), timeoutMs)
                                          .value<QDBusObjectPath>();
        // NetworkManager gives "/" when there is no access point; an empty path means the read
        // failed.
        if (point.path().isEmpty() || point.path() == "/") continue;
        const QByteArray ssid =
            property(bus, point.path(), kServiceWiFiNetworkName + ".AccessPoint", QStringLiteral("Ssid"), timeoutMs)
                .toByteArray();
        // The SSID's bytes are returned as they came, with no check that they are UTF-8.
        if (!ssid.isEmpty()) return ssid.toStdString();
    }
    return std::nullopt;
}

void WiFiNetworkName::queryInBackground(std::function<void(std::optional<std::string>)> completion)
{
    // The completion must not be empty: it is called for a missing name too.
    QThreadPool::globalInstance()->start(
        [completion = std::move(completion)] { completion(query(QDBusConnection::systemBus())); });
}

}  // namespace dev
