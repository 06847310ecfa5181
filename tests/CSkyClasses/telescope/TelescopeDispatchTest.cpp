// The dispatch matrix: every operation of every protocol identifier either reaches a driver or
// answers "not supported", and the capability queries follow the identifier and mount rules.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>

#include "CTelescope.h"
#include "TelescopeDispatch.h"
#include "TelescopeResults.h"

namespace {

struct OperationResults {
    int open, getRaDec, gotoRaDec, stop, sync, move, rate, tracking, timeAndLocation;
};

// A telescope whose link is not configured: drivers that reach for the wire get -1 from the link,
// anything else comes from the dispatch itself.
OperationResults RunAll(uint16_t id)
{
    CTelescope t;
    t.scopeId = id;
    t.protocolId = id;
    in_addr none{};
    t.setAddress(none, 65535);
    // The Wi-Fi AUX mount's module is known, so that its open probes no module address.
    t.wifiModuleType = 2;
    OperationResults r{};
    double ra, dec;
    r.open = t.open(nullptr, nullptr);
    r.getRaDec = t.getRaDec(&ra, &dec);
    r.gotoRaDec = t.gotoRaDec(1.0, 0.5);
    r.stop = t.stop();
    r.sync = t.syncRaDec(1.0, 0.5);
    r.move = t.move(CTelescope::North, true);
    r.rate = t.setSlewRate(2);
    r.tracking = t.setTracking(true);
    r.timeAndLocation = t.sendTimeAndLocation(false, 2451545.0, 0, 0.1, 0.8);
    t.close();
    return r;
}

}  // namespace

TEST(TelescopeDispatch, TableCoversEveryIdentifierInOrder)
{
    int count = 0;
    const ScopeFamily* rows = ScopeFamilies(&count);
    EXPECT_EQ(rows[0].firstId, 0);
    EXPECT_EQ(rows[count - 1].lastId, 65535);
    for (int i = 1; i < count; i++) EXPECT_EQ(rows[i].firstId, rows[i - 1].lastId + 1) << rows[i].name;
    EXPECT_STREQ(FindScopeFamily(96).name, "LX200");
    EXPECT_STREQ(FindScopeFamily(1001).name, "INDI");
    EXPECT_STREQ(FindScopeFamily(65535).name, "unknown");
}

TEST(TelescopeDispatch, EveryOperationGivesTheDriverResultOrNotSupported)
{
    constexpr int NS = ScopeCommandNotSupported, NC = ScopeLinkNotConfigured;
    struct Case {
        uint16_t id;
        OperationResults expected;
    };
    // LX200 ids reach the link (not configured: -1); tracking reaches the driver only for id 4.
    const Case cases[] = {
        {0, {NS, NS, NS, NS, NS, NS, NS, 0, 0}},
        {1, {NC, NC, NC, NC, NC, NC, NC, 0, NC}},
        {4, {NC, NC, NC, NC, NC, NC, NC, NC, NC}},
        {21, {NS, NS, NS, NS, NS, NS, NS, 0, 0}},
        {40, {NC, NC, NS, NS, NS, NS, NS, 0, 0}},
        {90, {NS, NS, NS, NS, NS, NS, 0, 0, 0}},
        {93, {0, 0, 0, 0, 0, 0, 0, 0, 0}},
        // The smart telescope: no WebSocket address; a position read without a socket reports
        // nothing; the GoTo target lies below the horizon; no sync.
        {92, {ScopeMissingAddress, 0, ScopeOutsideSlewLimits, NC, NS, NC, 0, 0, 0}},
        {96, {NC, NC, NC, NC, NC, NC, NC, 0, NC}},
        {100, {0, 0, 0, 0, 0, 0, 0, 0, 0}},
        // INDI: no server to reach, then no device known to the client.
        {1001, {-10, -14, -14, -14, -14, -14, -14, 0, -14}},
        // Setting circles: an encoder box syncs into its own model without the link; ServoCAT
        // motion needs firmware "62.P", which no open has read.
        {55, {NC, NC, NS, NS, 0, NS, NS, 0, 0}},
        {60, {NC, NC, NS, NS, NC, NS, NS, 0, 0}},
        {62, {NC, NC, NC, NC, NC, NS, 0, 0, 0}},
        {63, {NC, NC, NC, NC, NC, NC, NS, 0, 0}},
        // Hand controls: time and site need the firmware text that no open has read; the
        // model-driven variant starts its GoTo and takes references without the link.
        {22, {NC, NC, NC, NC, NC, NC, 0, 0, NS}},
        {29, {NC, NC, 0, NC, 0, NC, 0, 0, 0}},
        {80, {NC, NC, NC, NC, NC, NC, 0, NC, NC}},
        {777, {NS, NS, NS, NS, NS, NS, NS, 0, 0}},
        {65535, {NS, NS, NS, NS, NS, NS, NS, 0, 0}},
    };
    for (const Case& c : cases) {
        const OperationResults r = RunAll(c.id);
        const OperationResults& e = c.expected;
        EXPECT_EQ(r.open, e.open) << c.id;
        EXPECT_EQ(r.getRaDec, e.getRaDec) << c.id;
        EXPECT_EQ(r.gotoRaDec, e.gotoRaDec) << c.id;
        EXPECT_EQ(r.stop, e.stop) << c.id;
        EXPECT_EQ(r.sync, e.sync) << c.id;
        EXPECT_EQ(r.move, e.move) << c.id;
        EXPECT_EQ(r.rate, e.rate) << c.id;
        EXPECT_EQ(r.tracking, e.tracking) << c.id;
        EXPECT_EQ(r.timeAndLocation, e.timeAndLocation) << c.id;
    }
    // Across the whole identifier range nothing but success, "not supported" or the link's own
    // failure comes back.
    for (int id = 0; id <= 1100; id++) {
        const OperationResults r = RunAll(static_cast<uint16_t>(id));
        for (int v : {r.open, r.getRaDec, r.gotoRaDec, r.stop, r.sync, r.move, r.rate, r.tracking})
            if (id != 1001)
                EXPECT_TRUE(v == 0 || v == NS || v == NC ||
                            (id == 92 && (v == ScopeMissingAddress || v == ScopeOutsideSlewLimits)) ||
                            (id == 91 && (v == ScopeNoConnection || v == ScopeBadReply || v == ScopeOutOfReach)))
                    << id << " gave " << v;
        const int v = r.timeAndLocation;
        if (id != 1001) EXPECT_TRUE(v == 0 || v == NS || v == NC) << id << " gave " << v;
    }
}

TEST(TelescopeDispatch, CommonStateChangesOnlyOnSuccess)
{
    CTelescope t;
    t.scopeId = 93;  // the phone dock needs no device
    ASSERT_EQ(t.open(nullptr, nullptr), 0);
    EXPECT_TRUE(std::isinf(t.lastRA));
    EXPECT_EQ(t.open(nullptr, nullptr), 0);  // already open: nothing happens

    ASSERT_EQ(t.gotoRaDec(1.25, -0.5), 0);
    EXPECT_TRUE(t.isSlewing);
    EXPECT_EQ(t.targetRA, 1.25);

    ASSERT_EQ(t.syncRaDec(2.0, std::numeric_limits<double>::infinity()), 0);
    EXPECT_EQ(t.syncRA, 2.0);
    EXPECT_EQ(t.syncDec, 0.0);

    EXPECT_EQ(t.move(CTelescope::North | CTelescope::East, true), 0);
    EXPECT_FALSE(t.isSlewing);  // a button press ends the GoTo
    EXPECT_EQ(t.motionFlags, CTelescope::North | CTelescope::East);
    EXPECT_EQ(t.move(CTelescope::North, false), 0);
    EXPECT_EQ(t.motionFlags, CTelescope::East);
    EXPECT_EQ(t.move(0, false), 0);
    EXPECT_EQ(t.motionFlags, CTelescope::East);

    t.scopeId = 90;
    EXPECT_EQ(t.gotoRaDec(0.3, 0.3), ScopeCommandNotSupported);
    EXPECT_EQ(t.targetRA, 1.25);
    EXPECT_EQ(t.setSlewRate(3), 0);
    EXPECT_EQ(t.slewRate, 3);
}

TEST(TelescopeDispatch, CapabilitiesFollowIdentifierMountTypeAndDeviceBits)
{
    CTelescope t;
    struct Case {
        uint16_t id;
        bool go, sync, moveAxes, timeAndLocation;
    };
    const Case cases[] = {
        {1, true, true, true, true},    {40, false, true, false, false},  {55, false, true, false, false},
        {62, true, true, false, false}, {63, true, true, true, false},    {85, true, true, true, false},
        {87, true, false, true, false}, {92, true, false, true, false},   {93, false, false, false, false},
        {100, true, true, true, true},  {1000, false, false, true, true}, {2000, false, false, false, false},
    };
    for (const Case& c : cases) {
        t.scopeId = c.id;
        t.mountType = 2;
        EXPECT_EQ(t.canGoto(), c.go) << c.id;
        EXPECT_EQ(t.canSync(), c.sync) << c.id;
        EXPECT_EQ(t.canMoveAxes(), c.moveAxes) << c.id;
        EXPECT_EQ(t.canSetTimeAndLocation(), c.timeAndLocation) << c.id;
        for (uint16_t pushTo : {0, 3, 4}) {
            t.mountType = pushTo;
            EXPECT_FALSE(t.canGoto()) << c.id;
            EXPECT_FALSE(t.canMoveAxes()) << c.id;
        }
    }
    // Device bits decide for the networked protocols.
    t.scopeId = 1000;
    t.mountType = 2;
    EXPECT_FALSE(t.canSetAxisRate());
    t.capabilities = CDevice::CanSlewHorizon | CDevice::CanSyncEquatorial | CDevice::CanSetAxisRates;
    EXPECT_TRUE(t.canGoto());
    EXPECT_TRUE(t.canSync());
    EXPECT_TRUE(t.canSetAxisRate());
    // ServoCAT moves its axes from firmware "62.P" on; older firmware asks the device bits.
    t.scopeId = 62;
    t.capabilities = 0;
    strcpy(t.firmwareVersion, "62.O");
    EXPECT_FALSE(t.canMoveAxes());
    strcpy(t.firmwareVersion, "62.P");
    EXPECT_TRUE(t.canMoveAxes());
    strcpy(t.firmwareVersion, "62.Q1");
    EXPECT_TRUE(t.canMoveAxes());
}
