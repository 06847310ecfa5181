// The Wi-Fi network name from a stand-in of NetworkManager on a private session bus (run by
// dbus-run-session): its devices, the Wi-Fi device's active access point and that point's SSID,
// as the service lays them out. Without the private bus the tests skip.
#include "MissingPeer.h"
#include <WiFiNetworkName.h>

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusVariant>
#include <QDBusVirtualObject>
#include <QThread>

#include <gtest/gtest.h>

#include <cstdlib>
#include <map>
#include <mutex>

namespace {

// Answers org.freedesktop.DBus.Properties.Get from a table of (path, interface, name) -> value;
// anything else gets an error reply.
class FakeNetworkManager : public QDBusVirtualObject {
public:
    using Key = std::tuple<QString, QString, QString>;
    QString introspect(const QString&) const override { return {}; }
    bool handleMessage(const QDBusMessage& message, const QDBusConnection& connection) override
    {
        std::lock_guard lock(mutex);
        const auto found = properties.find(
            {message.path(), message.arguments().value(0).toString(), message.arguments().value(1).toString()});
        if (message.member() != "Get" || found == properties.end()) {
            connection.send(message.createErrorReply(QDBusError::UnknownProperty, "no such property"));
            return true;
        }
        connection.send(message.createReply(QVariant::fromValue(QDBusVariant(found->second))));
        return true;
    }
    void set(const QString& path, const QString& interface, const QString& name, QVariant value)
    {
        std::lock_guard lock(mutex);
        properties[{path, "org.freedesktop.NetworkManager" + interface, name}] = std::move(value);
    }
    std::mutex mutex;
    std::map<Key, QVariant> properties;
};

QVariant Paths(std::initializer_list<const char*> paths)
{
    QList<QDBusObjectPath> list;
    for (const char* path : paths) list.append(QDBusObjectPath(path));
    return QVariant::fromValue(list);
}

class WiFiNetworkNameOnPrivateBus : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!std::getenv("ZENITHARA_PRIVATE_BUS"))
            SKIP_MISSING_PEER() << "runs only on the private bus of dbus-run-session";
        static int argc = 1;
        static char name[] = "test";
        static char* argv[] = {name, nullptr};
        if (!QCoreApplication::instance()) new QCoreApplication(argc, argv);
        // Registered while it is still of this thread: the bus makes objects of its own for it
        // there, which go to the service's thread with it (registered from another thread, they
        // were left without a parent and never freed).
        bus_ = std::make_unique<QDBusConnection>(QDBusConnection::connectToBus(QDBusConnection::SessionBus, "nm"));
        ASSERT_TRUE(
            bus_->registerVirtualObject("/org/freedesktop/NetworkManager", &service_, QDBusConnection::SubPath));
        thread_.start();
        service_.moveToThread(&thread_);
        ASSERT_TRUE(bus_->registerService("org.freedesktop.NetworkManager"));
    }
    void TearDown() override
    {
        if (bus_) {
            bus_->unregisterService("org.freedesktop.NetworkManager");
            bus_->unregisterObject("/org/freedesktop/NetworkManager", QDBusConnection::UnregisterTree);
            QDBusConnection::disconnectFromBus("nm");
        }
        thread_.quit();
        thread_.wait();
    }
    std::optional<std::string> ask() { return dev::WiFiNetworkName::query(QDBusConnection::sessionBus(), 5000); }

    QThread thread_;
    FakeNetworkManager service_;
    std::unique_ptr<QDBusConnection> bus_;
};

constexpr const char* kRoot = "/org/freedesktop/NetworkManager";
constexpr const char* kWired = "/org/freedesktop/NetworkManager/Devices/1";
constexpr const char* kWiFi = "/org/freedesktop/NetworkManager/Devices/2";
constexpr const char* kPoint = "/org/freedesktop/NetworkManager/AccessPoint/7";

TEST_F(WiFiNetworkNameOnPrivateBus, TheJoinedNetworkOfTheWiFiDeviceIsFoundPastOtherDevices)
{
    service_.set(kRoot, "", "Devices", Paths({kWired, kWiFi}));
    service_.set(kWired, ".Device", "DeviceType", 1u);
    service_.set(kWiFi, ".Device", "DeviceType", 2u);
    service_.set(kWiFi, ".Device.Wireless", "ActiveAccessPoint", QVariant::fromValue(QDBusObjectPath(kPoint)));
    service_.set(kPoint, ".AccessPoint", "Ssid", QByteArray("Observatory \xc3\xa9t\xc3\xa9"));
    EXPECT_EQ(ask(), "Observatory \xc3\xa9t\xc3\xa9");
}

TEST_F(WiFiNetworkNameOnPrivateBus, NotJoinedOrNoWiFiOrNoServiceGivesNone)
{
    service_.set(kRoot, "", "Devices", Paths({kWired, kWiFi}));
    service_.set(kWired, ".Device", "DeviceType", 1u);
    service_.set(kWiFi, ".Device", "DeviceType", 2u);
    // A Wi-Fi device that is not joined has "/" as its access point.
    service_.set(kWiFi, ".Device.Wireless", "ActiveAccessPoint", QVariant::fromValue(QDBusObjectPath("/")));
    EXPECT_EQ(ask(), std::nullopt);
    service_.set(kRoot, "", "Devices", Paths({kWired}));
    EXPECT_EQ(ask(), std::nullopt);
    bus_->unregisterService("org.freedesktop.NetworkManager");
    EXPECT_EQ(ask(), std::nullopt);
}

}  // namespace
