// The network flags follow a scripted path monitor whose updates come from another thread; each
// change reaches the main run loop once; a second start does nothing and a stop keeps the flags.
#include "NetworkPathMonitor.h"
#include "RunLoop.h"
#include "UserDefaults.h"
#include "UserProfile.h"
#include "ZenitharaAppDelegate.h"

#include <gtest/gtest.h>

#include <thread>

namespace {

struct ScriptedMonitor : dev::NetworkPathMonitor {
    static inline ScriptedMonitor* last = nullptr;
    static inline int made = 0;
    UpdateHandler handler;
    bool cancelled = false;
    void start(UpdateHandler h) override { handler = std::move(h); }
    void cancel() override { cancelled = true; }
    // Reports the path from a thread of its own, as the system's monitor may.
    void report(dev::NetworkPath path)
    {
        std::thread([this, path] { handler(path); }).join();
    }
};

TEST(NetworkMonitoring, FlagsFollowThePath)
{
    fnd::RunLoop::main().useVirtualClock();
    dev::NetworkPathMonitor::setFactory([] {
        auto monitor = std::make_unique<ScriptedMonitor>();
        ScriptedMonitor::last = monitor.get();
        ScriptedMonitor::made++;
        return monitor;
    });
    {
        app::ZenitharaAppDelegate delegate{app::UserProfile::userProfile(), fnd::UserDefaults::standard()};
        EXPECT_TRUE(delegate.isOffline());
        delegate.startNetworkConnectionMonitoring();
        delegate.startNetworkConnectionMonitoring();
        EXPECT_EQ(ScriptedMonitor::made, 1);
        ScriptedMonitor& monitor = *ScriptedMonitor::last;

        struct Case {
            dev::NetworkPath path;
            bool connected, cellularOnly;
        };
        const Case cases[] = {
            {{true, true, true}, true, false},  // Wi-Fi and cellular at once count as Wi-Fi
            {{true, false, true}, true, true},
            {{true, false, false}, true, false},
            {{false, true, false}, false, false},
        };
        int changes = 0;
        for (const Case& c : cases) {
            monitor.report(c.path);
            EXPECT_EQ(delegate.internetConnected(), c.connected);
            EXPECT_EQ(delegate.internetConnectedCellularOnly(), c.cellularOnly);
            EXPECT_EQ(delegate.networkReachabilityChanges(), changes);  // not before the main loop runs
            fnd::RunLoop::main().runUntilIdle();
            EXPECT_EQ(delegate.networkReachabilityChanges(), ++changes);
        }
        monitor.report({true, false, true});
        delegate.stopNetworkConnectionMonitoring();
        EXPECT_FALSE(delegate.isMonitoringNetwork());
        EXPECT_TRUE(delegate.internetConnectedCellularOnly());
        EXPECT_FALSE(delegate.isOffline());
    }
    // A change queued for a delegate that has gone does nothing.
    fnd::RunLoop::main().runUntilIdle();
    dev::NetworkPathMonitor::setFactory(nullptr);
}

}  // namespace
