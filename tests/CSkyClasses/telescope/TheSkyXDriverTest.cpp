// The TheSkyX script driver against a scripted peer on 127.0.0.1 that takes each script whole and
// answers "value|status": the exact script texts, the answers it reads, TheSkyX's "Not connected",
// garbage, silence and a dropped connection.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <unistd.h>

#include "CTelescope.h"
#include "FramedMount.h"
#include "TelescopeResults.h"
#include "TheSkyXDriver.h"

namespace {

// The test tables give right ascension in hours and declination in degrees, while the telescope
// functions take radians. For example 5.5 hours is 5.5 x 15 = 82.5 degrees, about 1.44 rad.
constexpr double kHourTheSkyXDriver = M_PI / 12;
constexpr double kDegreeTheSkyXDriver = M_PI / 180;

// The scripts as TheSkyX expects them, written out in full.
const std::string kConnectionTest =
    "/* Java Script */var Out;sky6RASCOMTele.Connect();if (sky6RASCOMTele.IsConnected==0) {Out = \"Not "
    "connected\";} else {Out = \"OK\";}";
// Both coordinates come from one GetRaDec call and return in one answer joined by a comma, the
// "5.5,-20.25" form that the position test feeds back.
const std::string kPosition =
    "/* Java Script */var Out;sky6RASCOMTele.Connect();if (sky6RASCOMTele.IsConnected==0) {Out = \"Not "
    "connected\";} else {sky6RASCOMTele.GetRaDec();Out = String(sky6RASCOMTele.dRa) + \",\" + "
    "String(sky6RASCOMTele.dDec);}";
// The property is turned into text, so the value read is "0" while the mount moves and "1" once it
// has arrived.
const std::string kSlewFinished =
    "/* Java Script */var Out;sky6RASCOMTele.Connect();if (sky6RASCOMTele.IsConnected==0) {Out = \"Not "
    "connected\";} else {Out = String(sky6RASCOMTele.IsSlewComplete);}";
// There is no semicolon after either Out assignment here, unlike in the connection test. Scripts
// are compared character by character, so the difference has to stay.
const std::string kAbort =
    "/* Java Script */var Out;sky6RASCOMTele.Connect();if (sky6RASCOMTele.IsConnected==0) {Out = \"Not "
    "connected\"} else {sky6RASCOMTele.Abort();Out = \"OK\"}";

// The coordinates arrive as finished text, which lets a case state the exact number format, such
// as "5.500000". Asynchronous is set before the slew so that the script can answer at once; the
// end of the slew is then found with kSlewFinished.
std::string GotoScript(const std::string& ra, const std::string& dec)
{
    return "/* Java Script */var TargetRA = \"" + ra + "\";var TargetDec = \"" + dec +
           "\";var Out;sky6RASCOMTele.Connect();if (sky6RASCOMTele.IsConnected==0) {Out = \"Not connected\"} else "
           "{sky6RASCOMTele.Asynchronous = true;sky6RASCOMTele.SlewToRaDec(TargetRA, TargetDec,\"\");Out = \"OK\";}";
}

std::string SyncScript(const std::string& ra, const std::string& dec)
{
    return "/* Java Script */var TargetRA = \"" + ra + "\";var TargetDec = \"" + dec +
           "\";var Out;sky6RASCOMTele.Connect();if (sky6RASCOMTele.IsConnected==0) {Out = \"Not connected\"} else "
           "{sky6RASCOMTele.Sync(TargetRA, TargetDec,\"\");Out = \"OK\";}";
}

// Direction and rate reach DoCommand as one text joined by a bar: direction 3 at rate 6 becomes
// "3|6". That bar is inside the script and has nothing to do with the one that separates value and
// status in an answer.
std::string MotionScript(int cmd, int direction, int rate)
{
    return "/* Java Script */var Out;var Cmd = " + std::to_string(cmd) +
           ";var Direction = " + std::to_string(direction) + ";var Rate = " + std::to_string(rate) +
           ";sky6RASCOMTele.Connect();if (sky6RASCOMTele.IsConnected==0) {Out = \"Not connected\"} else {var param = "
           "String(Direction) + \"|\"+String(Rate);sky6RASCOMTele.DoCommand(Cmd,param);Out = \"OK\"}";
}

// A TheSkyX that answers every script with the next answer of its list (then nothing). Scripts
// carry no terminator: a script ends when the line falls quiet.
struct SkyXPeer {
    std::vector<MountAnswer> answers;
    size_t next = 0;
    // Declared last because its callback reads answers and next: members are built in order of
    // declaration and destroyed in reverse, so both exist for as long as the mount does.
    FramedMount mount;

    // The null first argument stands where other tests pass a function that gives command lengths,
    // since a script has no length to tell from its text. The callback holds this, so a peer must
    // stay where it was built and not be copied or moved.
    explicit SkyXPeer(std::vector<MountAnswer> list)
        : answers(std::move(list)),
          mount(nullptr, [this](const std::string&) { return next < answers.size() ? answers[next++] : MountAnswer{}; })
    {}
    // Waits first because a script counts as complete once the line is quiet; reading the list
    // earlier could miss the last one.
    std::vector<std::string> scripts()
    {
        mount.waitUntilQuiet();
        return mount.commands();
    }
};

// Links the telescope to the peer as type 85 with a time-out of 600 ms. The fixed date, 2025
// January 1 at 0h UT, makes the conversions between J2000 and coordinates of date repeatable.
void PointAtTheSkyXDriver(CTelescope& t, const FramedMount& mount)
{
    ConnectTo(t, mount, 85, 600);
    t.setJulianDate(2460676.5);
}

}  // namespace

TEST(TheSkyX, ScriptsAndAnswers)
{
    struct Case {
        const char* name;
        std::function<int(CTelescope&)> operation;
        // An empty list keeps the peer silent, which must end in a time-out; an entry of {"",
        // true} drops the connection instead.
        std::vector<MountAnswer> answers;
        std::vector<std::string> scripts;
        int result;
    };
    // The driver takes J2000 radians and writes coordinates of date into the script. Starting from
    // round values of date and converting them back to J2000 means that the script must show them
    // again: 5.5 hours as "5.500000".
    auto target = [](bool sync, double hours, double degrees) {
        // Captures by copy, because the returned function runs long after the parameters of the
        // outer call are gone.
        return [=](CTelescope& t) {
            double ra, dec;
            t.dateToJ2000(hours * kHourTheSkyXDriver, degrees * kDegreeTheSkyXDriver, &ra, &dec);
            return sync ? SkyXSyncRaDec(t, ra, dec) : SkyXGotoRaDec(t, ra, dec);
        };
    };
    // The rates expected in the table follow slewRate: 1 gives 2, 2 gives 6, 3 gives 9 and 4 gives
    // 10. A release sends command 10 with rate 0, whatever slewRate holds.
    auto move = [](int rate, int directions, bool start) {
        return [=](CTelescope& t) {
            t.slewRate = static_cast<uint16_t>(rate);
            return SkyXMove(t, directions, start);
        };
    };
    auto stop = [](bool slewing) {
        return [=](CTelescope& t) {
            t.isSlewing = slewing;
            const int result = SkyXStop(t);
            // A successful stop must also clear isSlewing. If it does not, -999 is returned, which
            // matches no expected result and so fails the case.
            return result == ScopeSuccess && t.isSlewing ? -999 : result;
        };
    };
    // The answers "OK|" and "OK|No error. Error = 0." both succeed, so the text after the bar may
    // be empty. With no slew under way, stop must succeed without sending a script.
    const Case cases[] = {
        {"open", SkyXOpen, {{"OK|No error. Error = 0."}}, {kConnectionTest}, ScopeSuccess},
        {"open refused", SkyXOpen, {{"Not connected|No error. Error = 0."}}, {kConnectionTest}, ScopeBadReply},
        {"open silent", SkyXOpen, {}, {kConnectionTest}, ScopeTimedOut},
        {"open dropped", SkyXOpen, {{"", true}}, {kConnectionTest}, ScopeReadFailed},
        {"goto",
         target(false, 5.5, -20.25),
         {{"OK|No error. Error = 0."}},
         {GotoScript("5.500000", "-20.250000")},
         ScopeSuccess},
        {"goto refused",
         target(false, 5.5, -20.25),
         {{"Not connected|"}},
         {GotoScript("5.500000", "-20.250000")},
         ScopeBadReply},
        {"sync", target(true, 23.75, 89.5), {{"OK|"}}, {SyncScript("23.750000", "89.500000")}, ScopeSuccess},
        {"north fast", move(4, CTelescope::North, true), {{"OK|"}}, {MotionScript(9, 0, 10)}, ScopeSuccess},
        {"south slow", move(1, CTelescope::South, true), {{"OK|"}}, {MotionScript(9, 1, 2)}, ScopeSuccess},
        {"east", move(2, CTelescope::East, true), {{"OK|"}}, {MotionScript(9, 3, 6)}, ScopeSuccess},
        {"west at rate 3", move(3, CTelescope::West, true), {{"OK|"}}, {MotionScript(9, 2, 9)}, ScopeSuccess},
        {"west released", move(3, CTelescope::West, false), {{"OK|"}}, {MotionScript(10, 2, 0)}, ScopeSuccess},
        {"stop all", move(3, 0, false), {{"garbage|"}}, {MotionScript(10, 0, 0)}, ScopeBadReply},
        {"abort", stop(true), {{"OK|"}}, {kAbort}, ScopeSuccess},
        {"abort refused", stop(true), {{"Not connected|"}}, {kAbort}, ScopeBadReply},
        {"stop while idle", stop(false), {}, {}, ScopeSuccess},
    };
    for (const Case& c : cases) {
        // A new peer for each case starts again at the first answer. It is declared before the
        // telescope and therefore outlives it.
        SkyXPeer peer(c.answers);
        CTelescope t;
        PointAtTheSkyXDriver(t, peer.mount);
        EXPECT_EQ(c.operation(t), c.result) << c.name;
        // Compared for failures too: after a refusal, a time-out or a dropped link the script must
        // have been sent once, with no second attempt.
        EXPECT_EQ(peer.scripts(), c.scripts) << c.name;
    }
}

TEST(TheSkyX, PositionAndTheEndOfASlew)
{
    struct Case {
        std::vector<MountAnswer> answers;
        bool slewing;
        int result;
        // Of the answers to the second script, "1" clears the flag; "0" and a refusal both leave
        // it set.
        bool slewingAfter;
        // The second script is expected only when the telescope was slewing beforehand. The last
        // case has no bar in its answer, so the driver keeps waiting for the rest until the
        // time-out.
        size_t scripts;
    } cases[] = {
        {{{"5.5,-20.25|No error. Error = 0."}}, false, ScopeSuccess, false, 1},
        {{{"5.5,-20.25|"}, {"0|"}}, true, ScopeSuccess, true, 2},
        {{{"5.5,-20.25|"}, {"1|"}}, true, ScopeSuccess, false, 2},
        {{{"5.5,-20.25|"}, {"Not connected|"}}, true, ScopeBadReply, true, 2},
        {{{"Not connected|"}}, false, ScopeBadReply, false, 1},
        {{{"5.5|"}}, false, ScopeBadReply, false, 1},
        {{{"5.5,-20"}}, false, ScopeTimedOut, false, 1},
    };
    for (const Case& c : cases) {
        SkyXPeer peer(c.answers);
        CTelescope t;
        PointAtTheSkyXDriver(t, peer.mount);
        t.isSlewing = c.slewing;
        double ra = -1, dec = -1;
        EXPECT_EQ(SkyXGetRaDec(t, &ra, &dec), c.result) << c.answers[0].reply;
        EXPECT_EQ(t.isSlewing, c.slewingAfter) << c.answers[0].reply;
        const std::vector<std::string> scripts = peer.scripts();
        // Must stop the test on a mismatch, since the lines below index into the list.
        ASSERT_EQ(scripts.size(), c.scripts);
        EXPECT_EQ(scripts[0], kPosition);
        if (c.scripts > 1) {
            EXPECT_EQ(scripts[1], kSlewFinished);
        }
        if (c.result != ScopeSuccess) continue;
        double dateRa, dateDec;
        // The answer is in coordinates of date and the driver returns J2000, so the result is
        // converted back before it is compared with 5.5 hours and -20.25 degrees.
        t.j2000ToDate(ra, dec, &dateRa, &dateDec);
        EXPECT_NEAR(dateRa, 5.5 * kHourTheSkyXDriver, 1e-12);
        EXPECT_NEAR(dateDec, -20.25 * kDegreeTheSkyXDriver, 1e-12);
    }
}

// Values enter a script only as numbers: whatever the target, the script is the fixed text with
// two decimal numbers in its quotes; targets that are no numbers are refused before anything is
// sent; an unconfigured link is refused at open.
TEST(TheSkyX, TargetsEnterScriptsOnlyAsNumbers)
{
    // Written without an exponent, 1e300 has 301 digits before the point, so the largest pair
    // alone takes over 600 characters.
    char script[1024];
    const double values[][2] = {{0, -90}, {23.999999, 90}, {1e300, -1e300}, {-0.0, 1e-300}};
    for (const auto& v : values) {
        ASSERT_GT(SkyXTargetScript(false, v[0], v[1], script, sizeof script), 0u);
        const std::string text = script;
        // The 12 and 13 are the lengths of the searched texts including the opening quote, so each
        // start falls on the first character of the number.
        const size_t raStart = text.find("TargetRA = \"") + 12, raEnd = text.find('"', raStart);
        const size_t decStart = text.find("TargetDec = \"") + 13, decEnd = text.find('"', decStart);
        const std::string ra = text.substr(raStart, raEnd - raStart), dec = text.substr(decStart, decEnd - decStart);
        // The letter e is not in the allowed set, so a number printed with an exponent would fail
        // here, as would "nan" or "inf".
        EXPECT_EQ(ra.find_first_not_of("-0123456789."), std::string::npos) << ra;
        EXPECT_EQ(dec.find_first_not_of("-0123456789."), std::string::npos) << dec;
        // Rebuilding the script from the two extracted numbers shows that nothing outside the
        // quotes changed with the target.
        EXPECT_EQ(text, GotoScript(ra, dec));
    }
    // Forty bytes cannot hold the script; the result is 0 rather than the length of a shortened
    // text.
    EXPECT_EQ(SkyXTargetScript(true, 1, 2, script, 40), 0u);

    // An "OK" is ready, so the errors below can only come from the driver's own check of the
    // target.
    SkyXPeer peer({{"OK|"}});
    CTelescope t;
    PointAtTheSkyXDriver(t, peer.mount);
    EXPECT_EQ(SkyXGotoRaDec(t, NAN, 0), ScopeInvalidRa);
    EXPECT_EQ(SkyXSyncRaDec(t, 1, INFINITY), ScopeInvalidDec);
    EXPECT_TRUE(peer.scripts().empty());

    CTelescope unconfigured;
    // The type is set but no address is given, because PointAtTheSkyXDriver is not called for this
    // telescope.
    unconfigured.scopeId = unconfigured.protocolId = 85;
    EXPECT_EQ(unconfigured.open(nullptr, nullptr), ScopeLinkNotConfigured);
    EXPECT_FALSE(unconfigured.connected);
}
