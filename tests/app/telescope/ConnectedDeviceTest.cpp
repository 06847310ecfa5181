// Network devices of presets validated by an HTTP HEAD request to an HTTP server on 127.0.0.1:
// any answer counts, a closed port does not; connecting by each detection mode, automatic
// detection's steps in order (the stored address, the advertised services of a scripted browser,
// the multicast-DNS names of a scripted resolver) and the scans, with device kinds of the test
// supplying the detection hooks that every device of the program leaves empty.
#include <ConnectedDevice.h>
#include <GlimmeraCamera.h>
#include <LoopbackHTTPServer.h>
#include <LoopbackListener.h>
#include <NetworkDiscovery.h>
#include <RunLoop.h>
#include <SocketUtilities.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <map>
#include <thread>

using app::ConnectedDevice;
using app::EquipmentSettings;
using app::NetService;
using app::NetServiceBrowser;
using app::NetServiceBrowserDelegate;

namespace {

int ClosedPort() { return ntohs(FreeLoopbackAddress(SOCK_STREAM).sin_port); }

struct Report {
    bool done = false;
    std::optional<std::string> host;
    int port = -1;
    std::optional<fnd::Error> error;
};

// The handler shares the report, so a completion that comes after a failed wait writes into a
// report that still exists.
ConnectedDevice::ConnectionHandler Into(const std::shared_ptr<Report>& report)
{
    return [report](const ConnectedDevice::Text& host, int port, const ConnectedDevice::Text&,
                    const ConnectedDevice::Text&, const fnd::Error* error) {
        report->done = true;
        report->host = host;
        report->port = port;
        if (error) report->error = *error;
    };
}

// The records a scan found; shared with its handler like a report.
struct Scan {
    bool done = false;
    std::vector<CDeviceConfig> found{CDeviceConfig()};
};

ConnectedDevice::DeviceListHandler Into(const std::shared_ptr<Scan>& scan)
{
    return [scan](std::vector<CDeviceConfig> found) {
        scan->found = std::move(found);
        scan->done = true;
    };
}

// Long enough for the loopback exchanges under ThreadSanitizer on a loaded machine.
constexpr double kWaitSeconds = 60;

bool Wait(const bool& done)
{
    return fnd::RunLoop::main().runUntil([&] { return done; }, kWaitSeconds);
}

EquipmentSettings::Ptr Preset(int mode, const std::string& address, int port)
{
    EquipmentSettings::Ptr preset = EquipmentSettings::createDefaultEquipmentSettings();
    preset->initForAlpaca();
    preset->setDeviceAutoDetectType(mode);
    preset->setDeviceCommIPAddress(address);
    preset->setDeviceCommPortNum(port);
    return preset;
}

// A device kind with detection hooks of the test's choosing.
class HookedDevice : public ConnectedDevice {
public:
    using ConnectedDevice::ConnectedDevice;
    Text autoDetectAdHocIPAddress() const override { return adHoc; }
    Text autoDetectMDNSPrefix() const override { return prefix; }
    Text adHoc, prefix;
};

// A device kind whose multicast-DNS names are validated at loopback: an answering name at the
// test server, any other at a closed port.
class NamedDevice : public HookedDevice {
public:
    using HookedDevice::HookedDevice;
    void validateConnection_andPortNum_withCompletion(const std::string& host, int, ConnectionHandler handler) override
    {
        asked.push_back(host);
        const bool answers = std::find(answering.begin(), answering.end(), host) != answering.end();
        ConnectedDevice::validateConnection_andPortNum_withCompletion(
            "127.0.0.1", answers ? answeringPort : closedPort,
            [host, handler](const Text& answered, int port, const Text& id, const Text& name, const fnd::Error* e) {
                handler(answered ? Text(host) : std::nullopt, port, id, name, e);
            });
    }
    std::vector<std::string> asked, answering;
    int answeringPort = 0, closedPort = 0;
};

// What a scripted network advertises: services with host names and ports, found and resolved
// on the main run loop.
struct ScriptedService : NetService {
    ScriptedService(std::string host, int port, bool resolves) : resolves(resolves)
    {
        name_ = "service on " + host;
        hostName_ = std::move(host);
        port_ = port;
        ipv4Addresses_ = {"127.0.0.1"};
    }
    void resolveWithTimeout(double) override
    {
        fnd::RunLoop::main().post([this, self = shared()] {
            if (auto d = delegate_.lock()) {
                if (resolves)
                    d->netServiceDidResolveAddress(self);
                else
                    d->netService_didNotResolve(self, {"NetServices", -72003, "timed out"});
            }
        });
    }
    std::shared_ptr<NetService> shared() { return self.lock(); }
    std::weak_ptr<NetService> self;
    bool resolves;
};

struct ScriptedBrowser : NetServiceBrowser {
    explicit ScriptedBrowser(std::vector<std::shared_ptr<ScriptedService>> services) : services(std::move(services)) {}
    void searchForServicesOfType_inDomain(const std::string& type, const std::string& domain) override
    {
        searched = type + " " + domain;
        fnd::RunLoop::main().post([this] {
            auto d = delegate();
            if (!d) return;
            d->netServiceBrowserWillSearch(*this);
            for (size_t i = 0; i < services.size(); i++)
                d->netServiceBrowser_didFindService_moreComing(*this, services[i], i + 1 < services.size());
        });
    }
    void stop() override
    {
        if (stopped++) return;
        if (auto d = delegate()) d->netServiceBrowserDidStopSearch(*this);
    }
    std::vector<std::shared_ptr<ScriptedService>> services;
    std::string searched;
    int stopped = 0;
};

std::shared_ptr<ScriptedService> Service(std::string host, int port, bool resolves = true)
{
    auto service = std::make_shared<ScriptedService>(std::move(host), port, resolves);
    service->self = service;
    return service;
}

class ConnectedDevices : public ::testing::Test {
protected:
    void TearDown() override
    {
        NetServiceBrowser::setMaker(nullptr);
        GetDiscoverySettings() = DiscoverySettings{};
        ConnectedDevice::browseTimeout = 10;
    }
    void browse(std::vector<std::shared_ptr<ScriptedService>> services)
    {
        NetServiceBrowser::setMaker([this, services] {
            auto browser = std::make_unique<ScriptedBrowser>(services);
            browsers.push_back(browser.get());
            return browser;
        });
    }
    appfixture::LoopbackServer server;
    std::vector<ScriptedBrowser*> browsers;
};

TEST_F(ConnectedDevices, AnyHttpAnswerValidatesAndAClosedPortDoesNot)
{
    const struct {
        int status;
        bool closed;
        bool answers;
    } cases[] = {{200, false, true}, {404, false, true}, {500, false, true}, {200, true, false}};
    for (const auto& c : cases) {
        server.serve(c.status, "");
        const int port = c.closed ? ClosedPort() : server.port;
        auto device = ConnectedDevice::createConnectedDeviceFromEquipmentSettings(Preset(1, "127.0.0.1", port));
        auto report = std::make_shared<Report>();
        device->validateConnection_andPortNum_withCompletion("127.0.0.1", port, Into(report));
        ASSERT_TRUE(Wait(report->done));
        EXPECT_EQ(report->host.has_value(), c.answers) << c.status;
        EXPECT_EQ(report->port, c.answers ? port : 0);
        EXPECT_EQ(report->error.has_value(), !c.answers);
    }
    EXPECT_EQ(server.paths.size(), 3u);

    EXPECT_EQ(ConnectedDevice::buildUrlWithHostOrIPAddress_andPortNum("127.0.0.1", 0), "http://127.0.0.1");
    EXPECT_EQ(ConnectedDevice::buildUrlWithHostOrIPAddress_andPortNum("127.0.0.1", -5), "http://127.0.0.1");
    EXPECT_EQ(ConnectedDevice::buildUrlWithHostOrIPAddress_andPortNum("scope.local", 8080), "http://scope.local:8080");
    // A host that cannot make a URL (or would change its path) is refused, never requested.
    for (const char* bad : {"", "a/b", "a b", "h?q=1"})
        EXPECT_EQ(ConnectedDevice::buildUrlWithHostOrIPAddress_andPortNum(bad, 80), std::nullopt) << bad;
}

// Manual address, manual URL and an unknown mode; a second connect during the first reports
// nothing at once; a successful host and port are cached into the preset (in memory).
TEST_F(ConnectedDevices, ConnectFollowsTheDetectionMode)
{
    auto manual = Preset(1, "127.0.0.1", server.port);
    auto device = ConnectedDevice::createConnectedDeviceFromEquipmentSettings(manual);
    auto first = std::make_shared<Report>(), second = std::make_shared<Report>();
    device->connectWithCompletionHandler(Into(first));
    EXPECT_TRUE(device->isConnecting());
    device->connectWithCompletionHandler(Into(second));
    EXPECT_TRUE(second->done);
    EXPECT_FALSE(second->host);
    EXPECT_TRUE(device->isConnecting()) << "the running connect keeps its flags";
    ASSERT_TRUE(Wait(first->done));
    EXPECT_EQ(first->host, "127.0.0.1");
    EXPECT_TRUE(device->isConnected());
    EXPECT_FALSE(device->isConnecting());
    device->disconnect();
    EXPECT_FALSE(device->isConnected());

    auto byUrl = Preset(2, "127.0.0.9", server.port);
    byUrl->setDeviceCommURL("127.0.0.1");
    device = ConnectedDevice::createConnectedDeviceFromEquipmentSettings(byUrl);
    auto url = std::make_shared<Report>();
    device->connectWithCompletionHandler(Into(url));
    ASSERT_TRUE(Wait(url->done));
    EXPECT_EQ(url->host, "127.0.0.1");
    EXPECT_EQ(byUrl->deviceCommIPAddress(), "127.0.0.1") << "the answering host is cached";

    device = ConnectedDevice::createConnectedDeviceFromEquipmentSettings(Preset(3, "127.0.0.1", server.port));
    auto unknown = std::make_shared<Report>();
    device->connectWithCompletionHandler(Into(unknown));
    EXPECT_TRUE(unknown->done);
    EXPECT_FALSE(unknown->host);
    EXPECT_FALSE(unknown->error);
    EXPECT_FALSE(device->isConnecting());
    EXPECT_FALSE(device->isConnected());

    // Validation through the class method connects a device of that same preset and passes on
    // only the error.
    auto validation = std::make_shared<Report>();
    ConnectedDevice::validateConnectionForEquipmentSettings_withCompletionHandler(Preset(1, "127.0.0.1", ClosedPort()),
                                                                                  [validation](const fnd::Error* e) {
                                                                                      validation->done = true;
                                                                                      if (e) validation->error = *e;
                                                                                  });
    ASSERT_TRUE(Wait(validation->done));
    EXPECT_TRUE(validation->error);
}

// Automatic detection: the stored address first; then the ad-hoc address; then the advertised
// services (the one whose host name holds the prefix is validated and cached); then the
// multicast-DNS names. With the hooks of every device of the program, only the stored address
// can be found, and when it does not answer detection reports nothing.
TEST_F(ConnectedDevices, AutomaticDetectionTriesItsStepsInOrder)
{
    auto stored = Preset(0, "127.0.0.1", server.port);
    auto report = std::make_shared<Report>();
    ConnectedDevice::createConnectedDeviceFromEquipmentSettings(stored)->connectWithCompletionHandler(Into(report));
    ASSERT_TRUE(Wait(report->done));
    EXPECT_EQ(report->host, "127.0.0.1");

    auto nothing = std::make_shared<Report>();  // the program's own browser: no browsing service here
    auto device = ConnectedDevice::createConnectedDeviceFromEquipmentSettings(Preset(0, "127.0.0.1", ClosedPort()));
    device->connectWithCompletionHandler(Into(nothing));
    ASSERT_TRUE(Wait(nothing->done));
    EXPECT_FALSE(nothing->host);
    EXPECT_FALSE(nothing->error) << "finding nothing is no error";
    EXPECT_FALSE(device->isConnected());

    browse({Service("elsewhere.local", 80), Service("unresolved.local", 80, false), Service("127.0.0.1", server.port)});
    auto advertised = Preset(0, "127.0.0.1", ClosedPort());
    auto hooked = std::make_shared<HookedDevice>(advertised);
    hooked->prefix = "127.0.0";
    auto found = std::make_shared<Report>();
    hooked->connectWithCompletionHandler(Into(found));
    ASSERT_TRUE(Wait(found->done));
    ASSERT_EQ(browsers.size(), 1u);
    EXPECT_EQ(browsers[0]->searched, "_http._tcp. local.");
    EXPECT_EQ(found->host, "127.0.0.1");
    EXPECT_EQ(advertised->deviceCommPortNum(), server.port) << "the service's port is cached";

    // A browse that never finds a match ends at the program's bound.
    ConnectedDevice::browseTimeout = 0.05;
    browse({});
    auto silent = std::make_shared<HookedDevice>(Preset(0, "127.0.0.1", ClosedPort()));
    silent->prefix = "scope";
    GetDiscoverySettings().resolveHost = [](const char*, in_addr*, int) { return 0; };
    auto none = std::make_shared<Report>();
    silent->connectWithCompletionHandler(Into(none));
    // The bound is a delayed call on the main loop, whose clock an earlier test of this process
    // may have made virtual: once the browse has begun, the loop runs past the bound on whichever
    // clock it keeps.
    fnd::RunLoop& loop = fnd::RunLoop::main();
    ASSERT_TRUE(loop.runUntil([this] { return browsers.size() == 2; }, kWaitSeconds));
    loop.runFor(ConnectedDevice::browseTimeout);
    ASSERT_TRUE(Wait(none->done));
    EXPECT_FALSE(none->host);
    EXPECT_EQ(browsers.back()->stopped, 1);
}

// Scans: nothing for a manual preset or the program's devices; one record for an answering
// ad-hoc address; the multicast-DNS names validated in ascending name order, stopping at the
// first that answers when asked to.
TEST_F(ConnectedDevices, ScansFindOnlyWhatTheHooksPointAt)
{
    auto manual = std::make_shared<Scan>();
    ConnectedDevice::scanForMatchingDevicesWithDeviceProtocolType_andCompletionHandler(EquipmentSettings::kIndi,
                                                                                       Into(manual));
    EXPECT_TRUE(manual->done) << "a manual preset gives its empty list at once";
    EXPECT_TRUE(manual->found.empty());

    auto program = std::make_shared<Scan>();
    ConnectedDevice::scanForMatchingDevicesWithEquipmentSettings_andCompletionHandler(
        Preset(0, "127.0.0.1", server.port), Into(program));
    ASSERT_TRUE(Wait(program->done));
    EXPECT_TRUE(program->found.empty());

    auto adHoc = std::make_shared<HookedDevice>(Preset(0, "", server.port));
    adHoc->adHoc = "127.0.0.1";
    auto answered = std::make_shared<Scan>();
    adHoc->scanForMatchingDevicesWithCompletionHandler(Into(answered));
    ASSERT_TRUE(Wait(answered->done));
    const std::vector<CDeviceConfig>& found = answered->found;
    ASSERT_EQ(found.size(), 1u);
    EXPECT_EQ(found[0].host, "127.0.0.1");
    EXPECT_EQ(found[0].port, server.port);
    EXPECT_EQ(found[0].protocolId, EquipmentSettings::kAlpaca);

    // Names resolve through the discovery settings' scripted resolver. The device kind sends the
    // validation of each name to the loopback server (an answering name) or to a closed port, and
    // notes the order in which names were validated.
    struct Case {
        std::vector<std::string> resolving, answering;
        bool firstOnly;
        std::vector<std::string> asked, hosts;
    } cases[] = {
        {{"scope.local", "scope-2.local", "scope-3.local"},
         {"scope.local", "scope-2.local", "scope-3.local"},
         false,
         {"scope-2.local", "scope-3.local", "scope.local"},
         {"scope-2.local", "scope-3.local", "scope.local"}},
        {{"scope.local", "scope-2.local", "scope-3.local"},
         {"scope-3.local", "scope.local"},
         true,
         {"scope-2.local", "scope-3.local"},
         {"scope-3.local"}},
        {{"scope-2.local", "scope-3.local"}, {"scope-2.local"}, false, {}, {}},
    };
    const int closed = ClosedPort();
    for (const Case& c : cases) {
        GetDiscoverySettings().resolveHost = [&c](const char* name, in_addr* out, int maxCount) {
            const bool known = std::find(c.resolving.begin(), c.resolving.end(), name) != c.resolving.end();
            return known ? ResolveHostIPv4("127.0.0.1", out, maxCount) : 0;
        };
        auto named = std::make_shared<NamedDevice>(Preset(0, "", server.port));
        named->prefix = "scope";
        named->answering = c.answering;
        named->answeringPort = server.port;
        named->closedPort = closed;
        auto scan = std::make_shared<Scan>();
        named->scanForMDNSHostsReturningOnFirstValidMatch_withCompletionHandler(c.firstOnly, Into(scan));
        ASSERT_TRUE(Wait(scan->done));
        EXPECT_EQ(named->asked, c.asked);
        std::vector<std::string> hosts;
        for (const CDeviceConfig& record : scan->found) hosts.push_back(record.host);
        EXPECT_EQ(hosts, c.hosts);
    }
}

TEST(ConnectedDeviceFactories, ProtocolIdsSetUpTheirPresets)
{
    const struct {
        int id;
        bool (EquipmentSettings::*kind)() const;
    } cases[] = {{EquipmentSettings::kCorvantaAux, &EquipmentSettings::isCorvantaAuxSettings},
                 {EquipmentSettings::kHalcyon, &EquipmentSettings::isCorvantaHalcyonSettings},
                 {EquipmentSettings::kGlimmera, &EquipmentSettings::isGlimmeraCameraSettings}};
    for (const auto& c : cases) {
        auto device = ConnectedDevice::createConnectedDeviceFromDeviceProtocolType(c.id);
        EXPECT_TRUE(((*device->equipmentSettings()).*c.kind)()) << c.id;
    }
    EXPECT_EQ(ConnectedDevice::createConnectedDeviceFromDeviceProtocolType(EquipmentSettings::kIndi)
                  ->equipmentSettings()
                  ->deviceAutoDetectType(),
              1);
    EXPECT_EQ(
        ConnectedDevice::createConnectedDeviceFromDeviceProtocolType(7)->equipmentSettings()->deviceProtocolType(), 7);
    // Cameras: the Glimmera preset gets its camera, every other preset none.
    auto glimmera = EquipmentSettings::createDefaultEquipmentSettings();
    glimmera->initForGlimmera();
    EXPECT_NE(std::dynamic_pointer_cast<app::GlimmeraCamera>(
                  ConnectedDevice::createConnectedCameraFromEquipmentSettings(glimmera)),
              nullptr);
    auto halcyon = EquipmentSettings::createDefaultEquipmentSettings();
    halcyon->initForCorvantaHalcyon();
    EXPECT_EQ(ConnectedDevice::createConnectedCameraFromEquipmentSettings(halcyon), nullptr);
}

}  // namespace
