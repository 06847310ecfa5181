// The HTTP mount driver against a scripted mount-control program on 127.0.0.1: the request of
// every operation, the key=value replies it reads, failed statuses, garbage, silence, a dropped
// connection, and the mount reported disconnected, which disconnects the telescope.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <cmath>
#include <functional>
#include <sys/socket.h>
#include <unistd.h>

#include "CTelescope.h"
#include "HttpMountDriver.h"
#include "ScriptedHttpPeer.h"
#include "SocketUtilities.h"
#include "TelescopeResults.h"

namespace {

constexpr double kHourHttpMountDriver = M_PI / 12;
constexpr double kDegreeHttpMountDriver = M_PI / 180;

// Enough of a reply for connecting and moving, which need only the mount connected. It says not
// slewing, so the same text makes a goto fail.
const std::string kConnected = "mount.is_connected=true\nmount.is_slewing=false\n";
const std::string kStatus =
    "mount.is_connected=true\nmount.is_slewing=false\nmount.ra_j2000_hours=12.5\nmount.dec_j2000_degs=-30.25\n";

// Marks the telescope connected by hand, so the driver's functions can be called without an open.
// A test of the open itself must clear the flag again afterwards.
void PointAtHttpMountDriver(CTelescope& t, uint16_t port)
{
    t.scopeId = 87;
    t.protocolId = 87;
    t.setHost("127.0.0.1", port);
    t.timeoutMs = 1000;
    t.commLogFlags = 0;
    t.connected = true;
}

// A loopback port with nothing listening on it.
uint16_t ClosedPort()
{
    const int s = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // The address was zeroed, so the port is 0 and the system picks a free one; getsockname below
    // is what reveals it.
    bind(s, reinterpret_cast<sockaddr*>(&a), sizeof a);
    socklen_t size = sizeof a;
    getsockname(s, reinterpret_cast<sockaddr*>(&a), &size);
    // The socket never listened and is closed before its number is handed out, so a connection to
    // that port is refused.
    close(s);
    return ntohs(a.sin_port);
}

}  // namespace

TEST(HttpMount, StatusRepliesAndFailures)
{
    struct Case {
        const char* name;
        HttpAnswer answer;
        int result;
        // A reply with status 200 that does not say the mount is connected drops the flag, even
        // plain garbage. A silent peer, a dropped connection or a 500 leaves it up, and so does a
        // connected mount whose coordinates are unusable.
        bool stillConnected;
        // Compared only after a success; the zeros in the failing cases are fillers.
        double hours, degrees;
    } cases[] = {
        {"status", {200, kStatus}, ScopeSuccess, true, 12.5, -30.25},
        {"blanks and 1",
         {200, "mount.is_connected = 1\nmount.ra_j2000_hours =  0.25\nmount.dec_j2000_degs=\t89.9\n"},
         ScopeSuccess,
         true,
         0.25,
         89.9},
        {"any case",
         {200, "mount.is_connected=TRUE\nmount.ra_j2000_hours=23.99\nmount.dec_j2000_degs=0\n"},
         ScopeSuccess,
         true,
         23.99,
         0},
        {"disconnected",
         {200, "mount.is_connected=false\nmount.ra_j2000_hours=12.5\nmount.dec_j2000_degs=1\n"},
         ScopeBadReply,
         false,
         0,
         0},
        {"garbage", {200, "<html>busy</html>"}, ScopeBadReply, false, 0, 0},
        {"no declination", {200, "mount.is_connected=true\nmount.ra_j2000_hours=12.5\n"}, ScopeBadReply, true, 0, 0},
        {"no number",
         {200, "mount.is_connected=true\nmount.ra_j2000_hours=\nmount.dec_j2000_degs=x\n"},
         ScopeBadReply,
         true,
         0,
         0},
        {"no equals",
         {200, "mount.is_connected=true\nmount.ra_j2000_hours 12\nmount.dec_j2000_degs 3\n"},
         ScopeBadReply,
         true,
         0,
         0},
        // A place off the sky is a damaged reply, not a position.
        {"declination beyond the pole",
         {200, "mount.is_connected=true\nmount.ra_j2000_hours=12.5\nmount.dec_j2000_degs=-150\n"},
         ScopeBadReply,
         true,
         0,
         0},
        {"right ascension beyond any day",
         {200, "mount.is_connected=true\nmount.ra_j2000_hours=1e300\nmount.dec_j2000_degs=10\n"},
         ScopeBadReply,
         true,
         0,
         0},
        {"server error", {500, kStatus}, ScopeBadReply, true, 0, 0},
        {"silent", HttpAnswer::Silence(), ScopeTimedOut, true, 0, 0},
        // A connection closed without a reply is no reply, not a time-out.
        {"dropped", HttpAnswer::Drop(), ScopeBadReply, true, 0, 0},
    };
    for (const Case& c : cases) {
        // A new peer for each case, so its request list starts empty. It gives the same answer
        // whatever is asked, which leaves the check of the list below to prove that the right path
        // was requested.
        ScriptedHttpPeer peer([&c](const std::string&) { return c.answer; });
        CTelescope t;
        PointAtHttpMountDriver(t, peer.port());
        // No successful case expects -1 radian in either coordinate, so a success that left the
        // outputs unwritten would be caught.
        double ra = -1, dec = -1;
        const double start = GetTimeMs();
        EXPECT_EQ(HttpMountGetRaDec(t, &ra, &dec), c.result) << c.name;
        // The silent case must use up its 1000 ms time-out; the other 1500 ms are margin.
        EXPECT_LT(GetTimeMs() - start, 2500) << c.name;
        EXPECT_EQ(t.connected, c.stillConnected) << c.name;
        // Exactly one request, also after a failure or a time-out: the read does not ask again by
        // itself.
        EXPECT_EQ(peer.requests(), std::vector<std::string>{"/status"});
        if (c.result != ScopeSuccess) continue;
        EXPECT_DOUBLE_EQ(ra, c.hours * kHourHttpMountDriver) << c.name;
        EXPECT_DOUBLE_EQ(dec, c.degrees * kDegreeHttpMountDriver) << c.name;
    }
    CTelescope t;
    // A refused connection has its own result, unlike the dropped case above, where the peer
    // accepted and then closed.
    PointAtHttpMountDriver(t, ClosedPort());
    double ra, dec;
    EXPECT_EQ(HttpMountGetRaDec(t, &ra, &dec), ScopeNoConnection);
}

TEST(HttpMount, RequestsAndVerdicts)
{
    struct Case {
        const char* name;
        // Holds the closures of goTo and move under one type, to be run once the loop has set up a
        // telescope.
        std::function<int(CTelescope&)> operation;
        std::string body;
        const char* request;
        int result;
        bool stillConnected;
    };
    // Captures by value, because the closure runs long after these arguments are gone. Hours and
    // degrees go to the driver as radians and must come back in the request with four decimals:
    // 0.12345 hours is expected as 0.1235.
    auto goTo = [](double hours, double degrees) {
        return [=](CTelescope& t) {
            return HttpMountGotoRaDec(t, hours * kHourHttpMountDriver, degrees * kDegreeHttpMountDriver);
        };
    };
    // The driver takes its speed from slewRate, so that is set before the call. Indexes 1 to 4
    // give 30, 480, 3600 and 12240 arcseconds per second, and 7, outside them, gives 0. North and
    // east are positive, south and west negative: south at 2 sends -480 on axis1, west at 3 sends
    // -3600 on axis0.
    auto move = [](int rate, int directions, bool start) {
        return [=](CTelescope& t) {
            t.slewRate = static_cast<uint16_t>(rate);
            return HttpMountMove(t, directions, start);
        };
    };
    // A goto counts as accepted only when the reply reports slewing; the capital T also checks
    // that the case of the value does not matter.
    const std::string slewing = "mount.is_connected=true\nmount.is_slewing=True\n";
    const std::string lost = "mount.is_connected=false\nmount.is_slewing=false\n";
    // Directions are bits. Releasing none or two of them stops both axes in one request, whereas
    // starting two at once sends no motion, only a request for the root path, and still succeeds.
    const Case cases[] = {
        {"goto", goTo(5.5, -20.25), slewing, "/mount/goto_ra_dec_j2000?ra_hours=5.5000&dec_degs=-20.2500", ScopeSuccess,
         true},
        {"goto not slewing", goTo(0.12345, 45), kConnected, "/mount/goto_ra_dec_j2000?ra_hours=0.1235&dec_degs=45.0000",
         ScopeBadReply, true},
        {"goto lost", goTo(1, 2), lost, "/mount/goto_ra_dec_j2000?ra_hours=1.0000&dec_degs=2.0000", ScopeBadReply,
         false},
        {"south at 2", move(2, CTelescope::South, true), kConnected, "/mount/offset?axis1_set_rate_arcsec_per_sec=-480",
         ScopeSuccess, true},
        {"south released", move(2, CTelescope::South, false), kConnected, "/mount/offset?axis1_stop_rate=0",
         ScopeSuccess, true},
        {"north at 4", move(4, CTelescope::North, true), kConnected,
         "/mount/offset?axis1_set_rate_arcsec_per_sec=12240", ScopeSuccess, true},
        {"east at 1", move(1, CTelescope::East, true), kConnected, "/mount/offset?axis0_set_rate_arcsec_per_sec=30",
         ScopeSuccess, true},
        {"west at 3", move(3, CTelescope::West, true), kConnected, "/mount/offset?axis0_set_rate_arcsec_per_sec=-3600",
         ScopeSuccess, true},
        {"west at 7", move(7, CTelescope::West, true), kConnected, "/mount/offset?axis0_set_rate_arcsec_per_sec=0",
         ScopeSuccess, true},
        {"west released", move(3, CTelescope::West, false), kConnected, "/mount/offset?axis0_stop_rate=0", ScopeSuccess,
         true},
        {"stop all", move(3, 0, false), kConnected, "/mount/offset?axis0_stop_rate=0&axis1_stop_rate=0", ScopeSuccess,
         true},
        {"stop two", move(3, CTelescope::North | CTelescope::West, false), kConnected,
         "/mount/offset?axis0_stop_rate=0&axis1_stop_rate=0", ScopeSuccess, true},
        {"start two", move(3, CTelescope::North | CTelescope::West, true), kConnected, "/", ScopeSuccess, true},
        {"move lost", move(3, CTelescope::North, true), lost, "/mount/offset?axis1_set_rate_arcsec_per_sec=3600",
         ScopeBadReply, false},
    };
    for (const Case& c : cases) {
        ScriptedHttpPeer peer([&c](const std::string&) { return HttpAnswer{200, c.body}; });
        CTelescope t;
        PointAtHttpMountDriver(t, peer.port());
        EXPECT_EQ(c.operation(t), c.result) << c.name;
        EXPECT_EQ(t.connected, c.stillConnected) << c.name;
        // Compares the whole target, so a changed parameter order, sign or number of decimals
        // fails the case.
        EXPECT_EQ(peer.requests(), std::vector<std::string>{c.request}) << c.name;
    }
}

// Through the telescope: open asks the program to connect the mount; a status that reports the
// mount gone disconnects the telescope; sync is not offered.
TEST(HttpMount, OpenAndDisconnect)
{
    std::string statusBody = kStatus;
    // Captures statusBody by reference, so assigning to it later in the test changes what the same
    // peer answers.
    ScriptedHttpPeer peer([&statusBody](const std::string& target) {
        return HttpAnswer{200, target == "/mount/connect" ? kConnected : statusBody};
    });
    CTelescope t;
    PointAtHttpMountDriver(t, peer.port());
    // Cleared so that the check after the open proves the open set it.
    t.connected = false;
    ASSERT_EQ(t.open(nullptr, nullptr), ScopeSuccess);
    EXPECT_TRUE(t.connected);
    double ra, dec;
    // Sets up a goto in progress with its target 0.001 radian, about 3.4 arcminutes, from the
    // place the status reports. The next read finds the mount near it and not slewing, and must
    // lower the flag.
    t.isSlewing = true;
    t.setGotoTarget(12.5 * kHourHttpMountDriver + 0.001, -30.25 * kDegreeHttpMountDriver);
    EXPECT_EQ(t.getRaDec(&ra, &dec), ScopeSuccess);
    EXPECT_FALSE(t.isSlewing);
    EXPECT_EQ(t.syncRaDec(ra, dec), ScopeCommandNotSupported);
    EXPECT_EQ(t.stop(), ScopeSuccess);
    // From here the status reports the mount gone, and one read must both fail and disconnect the
    // telescope.
    statusBody = "mount.is_connected=false\n";
    EXPECT_EQ(t.getRaDec(&ra, &dec), ScopeBadReply);
    EXPECT_FALSE(t.connected);
    // The full list in order also shows what was not sent: the open makes one request, and the
    // refused sync none.
    EXPECT_EQ(peer.requests(),
              (std::vector<std::string>{"/mount/connect", "/status",
                                        "/mount/offset?axis0_stop_rate=0&axis1_stop_rate=0", "/status"}));

    // A program that cannot connect the mount fails the open.
    ScriptedHttpPeer refuses([](const std::string&) { return HttpAnswer{200, "mount.is_connected=false\n"}; });
    CTelescope other;
    PointAtHttpMountDriver(other, refuses.port());
    other.connected = false;
    // The refusal comes with status 200, so the verdict must rest on the key in the body.
    EXPECT_EQ(other.open(nullptr, nullptr), ScopeBadReply);
    EXPECT_FALSE(other.connected);
}
