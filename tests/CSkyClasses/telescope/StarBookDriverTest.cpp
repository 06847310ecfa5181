// The StarBook driver against a scripted controller on 127.0.0.1: the request of every operation,
// the replies and error words it understands, failed statuses, empty and garbled bodies, silence
// and a dropped connection, and the order of the start-up requests that set the site.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <erfa.h>
#include <fstream>
#include <map>
#include <sstream>

#include "CTelescope.h"
#include "ScriptedHttpPeer.h"
#include "SocketUtilities.h"
#include "StarBookDriver.h"
#include "TelescopeResults.h"

namespace {

constexpr double kHourStarBookDriver = M_PI / 12;
constexpr double kDegreeStarBookDriver = M_PI / 180;

using Answers = std::map<std::string, HttpAnswer>;

// Answers by the path before the query; paths not in the table get "OK".
ScriptedHttpPeer::Responder Controller(Answers answers)
{
    return [answers](const std::string& target) {
        auto found = answers.find(target.substr(0, target.find('?')));
        return found == answers.end() ? HttpAnswer{200, "OK"} : found->second;
    };
}

void PointAtStarBookDriver(CTelescope& t, const ScriptedHttpPeer& peer)
{
    t.scopeId = 75;
    t.protocolId = 75;
    t.setURL(("http://127.0.0.1:" + std::to_string(peer.port())).c_str());
    t.timeoutMs = 1000;
    t.commLogFlags = 0;
    t.setJulianDate(2460676.5);
}

double JulianDate(int year, int month, int day, int hour, int minute, double second)
{
    double d1, d2;
    eraDtf2d("UTC", year, month, day, hour, minute, second, &d1, &d2);
    return d1 + d2;
}

}  // namespace

TEST(StarBook, PositionRepliesAndFailures)
{
    struct Case {
        HttpAnswer answer;
        int result;
        double hours, degrees;  // of date
    } cases[] = {
        {{200, "RA=05+34.5&DEC=-12+30.0&STATE=SCOPE"}, ScopeSuccess, 5 + 34.5 / 60, -12.5},
        {{200, "STATE=GOTO&DEC=045+30.0&RA=23+59.9"}, ScopeSuccess, 23 + 59.9 / 60, 45.5},
        {{200, "RA=05+34.5&STATE=SCOPE"}, ScopeBadReply, 0, 0},
        {{200, "DEC=-12+30.0"}, ScopeBadReply, 0, 0},
        {{200, "RA=xx&DEC=-12+30.0"}, ScopeBadReply, 0, 0},
        {{500, "RA=05+34.5&DEC=-12+30.0"}, ScopeBadReply, 0, 0},
        {{200, ""}, ScopeBadReply, 0, 0},
        {HttpAnswer::Raw("HTTP/1.1 200 OK\r\nConnection: close\r\n\r\nRA=01+00.0&DEC=-00+30.0"), ScopeSuccess, 1, -0.5},
        {HttpAnswer::Raw("HTTP/1.1 20"), ScopeBadReply, 0, 0},
        {HttpAnswer::Silence(), ScopeBadReply, 0, 0},
        {HttpAnswer::Drop(), ScopeBadReply, 0, 0},
    };
    for (const Case& c : cases) {
        ScriptedHttpPeer peer(Controller({{"/GETSTATUS", c.answer}}));
        CTelescope t;
        PointAtStarBookDriver(t, peer);
        double ra = -1, dec = -1;
        const double start = GetTimeMs();
        EXPECT_EQ(StarBookGetRaDec(t, &ra, &dec), c.result) << c.answer.body << c.answer.raw;
        EXPECT_LT(GetTimeMs() - start, 2500);
        EXPECT_EQ(peer.requests(), std::vector<std::string>{"/GETSTATUS"});
        if (c.result != ScopeSuccess) continue;
        double dateRa, dateDec;
        t.j2000ToDate(ra, dec, &dateRa, &dateDec);
        EXPECT_LT(eraSeps(dateRa, dateDec, c.hours * kHourStarBookDriver, c.degrees * kDegreeStarBookDriver), 1e-11);
    }
}

// A body longer than the 64-byte buffer is cut, never written past the buffer.
TEST(StarBook, LongBodiesAreCut)
{
    const std::string body = "RA=05+34.5&DEC=-12+30.0&" + std::string(500, 'x');
    ScriptedHttpPeer peer(Controller({{"/GETSTATUS", {200, body}}}));
    CTelescope t;
    PointAtStarBookDriver(t, peer);
    char buffer[80];
    memset(buffer, '#', sizeof buffer);
    long length = 64;
    EXPECT_EQ(StarBookRequest(t, "/GETSTATUS", buffer, &length), 200);
    EXPECT_EQ(length, 63);
    EXPECT_EQ(std::string(buffer), body.substr(0, 63));
    EXPECT_EQ(buffer[64], '#');
    double ra, dec;
    EXPECT_EQ(StarBookGetRaDec(t, &ra, &dec), ScopeSuccess);
}

TEST(StarBook, CommandsAndVerdicts)
{
    struct Case {
        std::function<int(CTelescope&)> operation;
        HttpAnswer answer;
        const char* request;
        int result;
    };
    auto goTo = [](double hours, double degrees) {
        return [=](CTelescope& t) {
            double ra, dec;
            t.dateToJ2000(hours * kHourStarBookDriver, degrees * kDegreeStarBookDriver, &ra, &dec);
            return StarBookGotoRaDec(t, ra, dec);
        };
    };
    auto align = [](double hours, double degrees) {
        return [=](CTelescope& t) {
            double ra, dec;
            t.dateToJ2000(hours * kHourStarBookDriver, degrees * kDegreeStarBookDriver, &ra, &dec);
            return StarBookAlign(t, ra, dec);
        };
    };
    auto move = [](int directions, bool start) {
        return [=](CTelescope& t) { return StarBookMove(t, directions, start); };
    };
    auto speed = [](int rate) { return [=](CTelescope& t) { return StarBookSetSpeed(t, rate); }; };
    const Case cases[] = {
        {goTo(5.5, 45.5), {200, "OK"}, "/GOTORADEC?RA=05+30.0&DEC=045+30", ScopeSuccess},
        {goTo(5.5, -45.5), {200, "ERROR:BELOW"}, "/GOTORADEC?RA=05+30.0&DEC=-45+30", ScopeBelowHorizon},
        {goTo(23 + 59.97 / 60, 89 + 59.7 / 60), {200, "OK"}, "/GOTORADEC?RA=00+00.0&DEC=090+00", ScopeSuccess},
        {goTo(12, 0.2), {200, "ERROR:FORMAT"}, "/GOTORADEC?RA=12+00.0&DEC=000+12", ScopeBadReply},
        {goTo(12, 0.2), {404, "OK"}, "/GOTORADEC?RA=12+00.0&DEC=000+12", ScopeBadReply},
        {goTo(12, 0.2), HttpAnswer::Drop(), "/GOTORADEC?RA=12+00.0&DEC=000+12", ScopeBadReply},
        {align(3.25, -7.75), {200, "OK"}, "/ALIGN?RA=03+15.0&DEC=-07+45", ScopeSuccess},
        {align(3.25, -7.75), {200, "ERROR:BELOW"}, "/ALIGN?RA=03+15.0&DEC=-07+45", ScopeBelowHorizon},
        {move(CTelescope::North, true), {200, "OK"}, "/MOVE?NORTH=1&SOUTH=0&EAST=0&WEST=0", ScopeSuccess},
        {move(CTelescope::South, true), {200, "OK"}, "/MOVE?NORTH=0&SOUTH=1&EAST=0&WEST=0", ScopeSuccess},
        {move(CTelescope::East, true), {200, "OK"}, "/MOVE?NORTH=0&SOUTH=0&EAST=1&WEST=0", ScopeSuccess},
        {move(CTelescope::West, true), {200, "NG"}, "/MOVE?NORTH=0&SOUTH=0&EAST=0&WEST=1", ScopeBadReply},
        {move(CTelescope::East, false), {200, "OK"}, "/MOVE?NORTH=0&SOUTH=0&EAST=0&WEST=0", ScopeSuccess},
        {move(0, false), {200, "OK"}, "/STOP", ScopeSuccess},
        {move(CTelescope::North | CTelescope::East, false), {200, "OK"}, "/STOP", ScopeSuccess},
        {speed(1), {200, "OK"}, "/SETSPEED?speed=1", ScopeSuccess},
        {speed(3), {200, "OK"}, "/SETSPEED?speed=5", ScopeSuccess},
        {speed(4), {200, "OK"}, "/SETSPEED?speed=7", ScopeSuccess},
    };
    for (const Case& c : cases) {
        ScriptedHttpPeer peer([&c](const std::string&) { return c.answer; });
        CTelescope t;
        PointAtStarBookDriver(t, peer);
        EXPECT_EQ(c.operation(t), c.result) << c.request;
        EXPECT_EQ(peer.requests(), std::vector<std::string>{c.request});
    }
}

// Time and site: the local date and time (half-second carry), then "/RESET", a two-second pause,
// "/SETPLACE" and "/START"; a failed "/START" fails the whole operation.
TEST(StarBook, TimeAndSiteStartUpOrder)
{
    struct Case {
        double jd;
        HttpAnswer start;
        std::vector<std::string> requests;
        int result;
    } cases[] = {
        {JulianDate(2024, 3, 10, 21, 15, 30),
         {200, "OK"},
         {"/SETTIME?TIME=2024+03+10+16+15+30", "/RESET", "/SETPLACE?LONGITUDE=W106+00&LATITUDE=N40+30&TIMEZONE=-5",
          "/START"},
         ScopeSuccess},
        {JulianDate(2024, 12, 31, 4, 59, 59.7),
         {200, "ERROR"},
         {"/SETTIME?TIME=2024+12+31+00+00+00", "/RESET", "/SETPLACE?LONGITUDE=W106+00&LATITUDE=N40+30&TIMEZONE=-5",
          "/START"},
         ScopeBadReply},
    };
    for (const Case& c : cases) {
        ScriptedHttpPeer peer(Controller({{"/START", c.start}}));
        CTelescope t;
        PointAtStarBookDriver(t, peer);
        const double start = GetTimeMs();
        EXPECT_EQ(t.sendTimeAndLocation(true, c.jd, -6 / 24.0, -(105 + 59.6 / 60) * kDegreeStarBookDriver,
                                        (40 + 30.2 / 60) * kDegreeStarBookDriver),
                  c.result);
        EXPECT_GE(GetTimeMs() - start, 2000);
        EXPECT_EQ(peer.requests(), c.requests);
    }
    // A refused time stops before the site is touched.
    ScriptedHttpPeer refuses(Controller({{"/SETTIME", {200, "ERROR"}}}));
    CTelescope t;
    PointAtStarBookDriver(t, refuses);
    EXPECT_EQ(t.sendTimeAndLocation(false, 2460676.5, 0, 0, 0), ScopeBadReply);
    EXPECT_EQ(refuses.requests().size(), 1u);
    // Southern, eastern site: letters and minute carries.
    ScriptedHttpPeer place(Controller({}));
    PointAtStarBookDriver(t, place);
    EXPECT_EQ(StarBookSetPlace(t, (151 + 12.7 / 60) * kDegreeStarBookDriver, -(33 + 59.7 / 60) * kDegreeStarBookDriver,
                               10 / 24.0),
              ScopeSuccess);
    EXPECT_EQ(place.requests()[1], "/SETPLACE?LONGITUDE=E151+13&LATITUDE=S34+00&TIMEZONE=10");
}

// Through the telescope: open asks nothing, each request is written to the communication log.
TEST(StarBook, OpenAndLog)
{
    ScriptedHttpPeer peer(Controller({{"/GETSTATUS", {200, "RA=05+34.5&DEC=-12+30.0"}}}));
    CTelescope t;
    PointAtStarBookDriver(t, peer);
    t.scopeId = 76;
    const std::string log = ::testing::TempDir() + "starbook-log.txt";
    ASSERT_EQ(t.open(log.c_str(), nullptr), ScopeSuccess);
    EXPECT_TRUE(peer.requests().empty());
    double ra, dec;
    EXPECT_EQ(t.getRaDec(&ra, &dec), ScopeSuccess);
    t.close();
    std::ifstream in(log);
    std::stringstream text;
    text << in.rdbuf();
    EXPECT_NE(text.str().find("Sent ASCII at "), std::string::npos) << text.str();
    EXPECT_NE(text.str().find("http://127.0.0.1:" + std::to_string(peer.port()) + "/GETSTATUS\n"), std::string::npos);
    EXPECT_NE(text.str().find("Received ASCII at "), std::string::npos);
    EXPECT_NE(text.str().find("RA=05+34.5&DEC=-12+30.0\n"), std::string::npos);
    std::remove(log.c_str());
}
