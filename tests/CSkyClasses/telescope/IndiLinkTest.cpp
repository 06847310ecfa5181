// The INDI side of the device link against a real indiserver running the simulator telescope on
// 127.0.0.1 (skipped when indiserver is not installed), and against a closed and a silent port.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include <libindi/basedevice.h>

#include "CDevice.h"
#include "CINDIClient.h"
#include "IndiServerPeer.h"
#include "MissingPeer.h"
#include "ScriptedMount.h"
#include "SocketUtilities.h"
#include "TelescopeResults.h"

namespace {

constexpr const char* kSimulatorIndiLink = IndiServerPeer::kSimulator;

// Waits up to 5 s for a condition the server's replies make true.
template <typename Condition>
bool WaitForIndiLink(Condition condition)
{
    for (int i = 0; i < 250; i++) {
        if (condition()) return true;
        SleepMs(20);
    }
    return condition();
}

}  // namespace

TEST(IndiLink, FindsConnectsAndSetsSiteAndTimeOnARealServer)
{
    IndiServerPeer server;
    if (!server.running) SKIP_MISSING_PEER() << "indiserver with indi_simulator_telescope is not available";

    CDeviceConnection link(1001, "127.0.0.1", server.port);
    EXPECT_EQ(link.openLink(0, 'N', 8, 1), ScopeSuccess);
    std::vector<CDeviceConfig> found;
    EXPECT_TRUE(WaitForIndiLink([&] {
        found.clear();
        return link.findIndiTelescopes(found) == ScopeSuccess && !found.empty();
    }));
    ASSERT_EQ(found.size(), 1u);
    EXPECT_EQ(found[0].deviceName, kSimulatorIndiLink);
    EXPECT_EQ(found[0].uniqueId, kSimulatorIndiLink);
    EXPECT_EQ(found[0].protocolId, 1001);
    EXPECT_EQ(found[0].port, server.port);
    EXPECT_EQ(found[0].deviceType, "telescope");

    // A device of the same server shares the link's client and connects once its position came.
    CDevice mount("telescope");
    mount.protocolId = 1001;
    mount.setHost("127.0.0.1", server.port);
    mount.deviceName = kSimulatorIndiLink;
    mount.timeoutMs = 5000;
    EXPECT_EQ(mount.indiClient(), link.indiClient());
    EXPECT_EQ(mount.connectDevice(), ScopeSuccess);
    EXPECT_TRUE(mount.connected);
    auto record = mount.indiClient()->deviceState(kSimulatorIndiLink);
    ASSERT_TRUE(record);
    EXPECT_TRUE(record->present);
    EXPECT_TRUE(record->coordinatesValid);
    EXPECT_TRUE(std::isfinite(record->rightAscension.load()));

    // 2025 January 1, 18:00 UT, zone +1 h, 13.4 degrees east, 52.5 degrees north: the server
    // takes the values and sends them back.
    EXPECT_EQ(mount.setSiteAndTime(2460677.25, 1.0 / 24, 13.4 * M_PI / 180, 52.5 * M_PI / 180), ScopeSuccess);
    INDI::BaseDevice device = mount.indiClient()->getDevice(kSimulatorIndiLink);
    EXPECT_TRUE(WaitForIndiLink([&] {
        INDI::PropertyNumber site = device.getNumber("GEOGRAPHIC_COORD");
        return site.isValid() && std::abs(site.findWidgetByName("LAT")->getValue() - 52.5) < 1e-6 &&
               std::abs(site.findWidgetByName("LONG")->getValue() - 13.4) < 1e-6;
    }));
    EXPECT_TRUE(WaitForIndiLink([&] {
        INDI::PropertyText time = device.getText("TIME_UTC");
        return time.isValid() && std::string(time.findWidgetByName("UTC")->getText()) == "2025-01-01T18:00:00Z" &&
               std::string(time.findWidgetByName("OFFSET")->getText()) == "1.0";
    }));

    // A device the server does not have: -1 after one more look a second later.
    CDevice missing("telescope");
    missing.protocolId = 1001;
    missing.setHost("127.0.0.1", server.port);
    missing.deviceName = "No Such Mount";
    missing.timeoutMs = 1000;
    const double start = GetTimeMs();
    EXPECT_EQ(missing.connectDevice(), ScopeLinkNotConfigured);
    EXPECT_LT(GetTimeMs() - start, 4000);

    // The shared server connection stays while a link still holds it: neither the failed device
    // nor the discovery link closing takes it from the connected mount; the mount's close does.
    EXPECT_TRUE(mount.indiClient()->isServerConnected());
    EXPECT_TRUE(mount.indiClient()->deviceState(kSimulatorIndiLink)->present);
    EXPECT_EQ(link.closeLink(), ScopeSuccess);
    EXPECT_TRUE(mount.indiClient()->isServerConnected());
    EXPECT_EQ(mount.closeLink(), ScopeSuccess);
    EXPECT_FALSE(mount.indiClient()->isServerConnected());
}

TEST(IndiLink, ClosedAndSilentServersFailWithinTheTimeout)
{
    uint16_t closedPort = 0;
    close(ListenOnLoopback(&closedPort));
    CDeviceConnection closed(1001, "127.0.0.1", closedPort);
    closed.timeoutMs = 1000;
    EXPECT_EQ(closed.openLink(0, 'N', 8, 1), ScopeNoConnection);
    std::vector<CDeviceConfig> found;
    EXPECT_EQ(closed.findIndiTelescopes(found), ScopeNoConnection);

    // A port that accepts the connection and never says anything: no device is announced.
    uint16_t silentPort = 0;
    const int silent = ListenOnLoopback(&silentPort);
    CDevice mount("telescope");
    mount.protocolId = 1001;
    mount.setHost("127.0.0.1", silentPort);
    mount.deviceName = kSimulatorIndiLink;
    mount.timeoutMs = 1000;
    const double start = GetTimeMs();
    EXPECT_EQ(mount.connectDevice(), ScopeBadReply);
    EXPECT_LT(GetTimeMs() - start, 3000);
    EXPECT_FALSE(mount.connected);
    EXPECT_FALSE(mount.indiClient()->isServerConnected());  // a failed connect closes the link
    close(silent);
}
