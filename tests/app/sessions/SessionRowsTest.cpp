// The rules behind the sessions and observations lists, over records placed straight in the
// profile's collections: which rows are gathered, what the filters and searches keep, the sorts,
// the bracketed names of a session row, the start and end rule and the condition fields' texts.
#include "RecordsFixture.h"

#include <ObservingSession.h>
#include <SessionRows.h>
#include <SkyObjectObservation.h>

using namespace recordstest;
using app::UserProfile;
using app::ZNPFObject;

namespace {

// Checks the list rules as plain functions, without a screen: sessions and observations are put
// into the shared profile, gathered, filtered, searched and sorted, and the result is compared by
// name or by record identity. The fixture empties the sessions before and after a test, since the
// profile outlives it. The helpers add records at the end of the profile's collections, and that
// order is what gathering returns and what an unknown sort keeps. The last two tests need no
// records and run without the fixture, on the rules for a time span and for numeric fields.
class SessionRowsTest : public RecordsTestBase {
protected:
    void SetUp() override
    {
        RecordsTestBase::SetUp();
        profile().collectionForKey("observingSessions").clear();
    }
    void TearDown() override
    {
        profile().collectionForKey("observingSessions").clear();
        RecordsTestBase::TearDown();
    }
    static UserProfile& profile() { return UserProfile::userProfile(); }

    // Start and end are the same moment. With inProfile false the session is missing from the
    // profile's collection and can be reached only through an observation that points to it.
    static ZNPFObject::Ptr session(const std::string& name, double startJD, bool inProfile = true)
    {
        auto session = ZNPFObject::object(app::ObservingSession::kClassName);
        session->setObject("name", name);
        session->setObject("startJD", startJD);
        session->setObject("endJD", startJD);
        if (inProfile) profile().collectionForKey("observingSessions").push_back(session);
        return session;
    }
    // An observation of star i whose common names are given (joined by "%%").
    static app::SkyObjectObservation::Ptr observation(const ZNPFObject::Ptr& session, uint16_t star,
                                                      const std::string& commonNames = "", double beginJD = 0)
    {
        auto observation = std::make_shared<app::SkyObjectObservation>();
        nlohmann::json dict = entry(star)->parseDict();
        // Without given names the entry's own common names stay in the dictionary.
        if (!commonNames.empty()) dict["commonNames"] = commonNames;
        observation->setSkyObjectDictionary(app::SkyObjectDictionary::initWithParseDict(dict));
        if (session) observation->setPointer("session", session);
        observation->setBeginJD(beginJD);
        // The end equals the start until a test sets another, so a sort by end differs from one by
        // start only where a test asks for it.
        observation->setEndJD(beginJD);
        app::records::Observations(profile()).push_back(observation);
        return observation;
    }
    // Needs records that have a name: reading a missing one as a string throws. The search test,
    // which lists a session without data, therefore collects its names itself.
    static std::vector<std::string> names(const ZNPFObject::List& records)
    {
        std::vector<std::string> out;
        for (const auto& r : records) out.push_back(r->objectForKey("name").get<std::string>());
        return out;
    }
    // For records without a name of their own, such as observations; two observations of the same
    // star remain distinct here.
    static std::vector<const ZNPFObject*> identities(const ZNPFObject::List& records)
    {
        std::vector<const ZNPFObject*> out;
        for (const auto& r : records) out.push_back(r.get());
        return out;
    }
};

TEST_F(SessionRowsTest, SessionsAreGatheredWithCountsAndUnknownSessionsOfObservations)
{
    EXPECT_TRUE(sessions::BuildSessionRows(profile(), 0, 0, "").sessions.empty());

    ZNPFObject::Ptr night = session("Night", 2460000.5);
    ZNPFObject::Ptr empty = session("Empty", 2460001.5);
    // A session the profile does not hold (another device's, not loaded): its observation brings it.
    ZNPFObject::Ptr elsewhere = session("Elsewhere", 2459999.5, false);
    observation(night, 1, "Vega");
    observation(night, 2, "Deneb%%Arided");
    observation(elsewhere, 3, "Altair");
    observation(nullptr, 4, "Mizar");

    // The profile's own sessions come first, in their order, and then the one found only through
    // its observation. The observation of Mizar has no session and adds no row.
    sessions::SessionRows rows = sessions::GatherSessions(profile());
    EXPECT_EQ(names(rows.sessions), (std::vector<std::string>{"Night", "Empty", "Elsewhere"}));
    EXPECT_EQ(rows.countFor(night.get()), 2);
    EXPECT_EQ(rows.countFor(empty.get()), 0);
    EXPECT_EQ(rows.countFor(elsewhere.get()), 1);
    // One string for an observation, still joined by "%%"; the names are split only when a row
    // title is made.
    EXPECT_EQ(rows.names[night.get()], (std::vector<std::string>{"Vega", "Deneb%%Arided"}));

    // "Empty" has the latest start but a count of 0, so the filter removes it. The other two are
    // sorted by start, 2460000.5 before 2459999.5.
    rows =
        sessions::BuildSessionRows(profile(), sessions::kSessionsByDate, sessions::kOnlySessionsWithObservations, "");
    EXPECT_EQ(names(rows.sessions), (std::vector<std::string>{"Night", "Elsewhere"}));

    // A session marked deleted is not listed.
    empty->setObject("deleted", true);
    EXPECT_EQ(names(sessions::BuildSessionRows(profile(), 0, 0, "").sessions),
              (std::vector<std::string>{"Night", "Elsewhere"}));
}

TEST_F(SessionRowsTest, SortByCountFallsBackToTheLatestStart)
{
    ZNPFObject::Ptr two = session("Two", 2460010.5);
    ZNPFObject::Ptr five = session("Five", 2460001.5);
    ZNPFObject::Ptr twoLater = session("Two later", 2460020.5);
    session("None", 2460030.5);
    // Counts become Five 5, Two 2, Two later 2 and None 0. The stars repeat between sessions,
    // which does not matter, as observations are counted and not objects.
    for (int i = 0; i < 5; ++i) observation(five, uint16_t(i + 1));
    for (int i = 0; i < 2; ++i) {
        observation(two, uint16_t(i + 1));
        observation(twoLater, uint16_t(i + 1));
    }
    // The two sessions with 2 observations are ordered by start, 2460020.5 before 2460010.5,
    // although "Two" was added first.
    EXPECT_EQ(names(sessions::BuildSessionRows(profile(), sessions::kSessionsByObservationCount, 0, "").sessions),
              (std::vector<std::string>{"Five", "Two later", "Two", "None"}));
    EXPECT_EQ(names(sessions::BuildSessionRows(profile(), sessions::kSessionsByDate, 0, "").sessions),
              (std::vector<std::string>{"None", "Two later", "Two", "Five"}));
    // A stored sort the screen does not know keeps the gathering order.
    EXPECT_EQ(names(sessions::BuildSessionRows(profile(), 7, 0, "").sessions),
              (std::vector<std::string>{"Two", "Five", "Two later", "None"}));
}

TEST_F(SessionRowsTest, SessionSearchMatchesNameOrObservedCommonNames)
{
    ZNPFObject::Ptr night = session("Dark Night", 2460000.5);
    ZNPFObject::Ptr moon = session("Moonlit", 2460001.5);
    // "Andromeda Galaxy" occurs in two observations, so that the row title below has a duplicate
    // to drop.
    observation(moon, 1, "Andromeda Galaxy%%Great Andromeda Nebula");
    observation(moon, 2, "Andromeda Galaxy");
    observation(moon, 3, "Triangulum Galaxy%%Pinwheel");
    // A session whose data has not arrived is never a search match.
    profile()
        .collectionForKey("observingSessions")
        .push_back(ZNPFObject::cast(cloud::Object::objectWithoutData(app::ObservingSession::kClassName, "notYet")));

    // The search text is passed as typed: BuildSessionRows trims it and ignores case, so "
    // NIGHT\n" finds "Dark Night". A match may lie inside a word, as "wheel" does in "Pinwheel".
    // Blank text searches for nothing and keeps all rows, including the session without data,
    // shown here as an empty name.
    struct Case {
        std::string search;
        std::vector<std::string> listed;
    } cases[] = {
        {"   ", {"Moonlit", "Dark Night", ""}},
        {" NIGHT\n", {"Dark Night"}},
        {"galaxy", {"Moonlit"}},
        {"wheel", {"Moonlit"}},
        {"comet", {}},
    };
    for (const Case& c : cases) {
        sessions::SessionRows rows = sessions::BuildSessionRows(profile(), 0, 0, c.search);
        std::vector<std::string> listed;
        // Whether the data is there is asked first, because the session that has not arrived has
        // no name to read.
        for (const auto& s : rows.sessions)
            listed.push_back(s->isDataAvailable() ? s->objectForKey("name").get<std::string>() : "");
        EXPECT_EQ(listed, c.listed) << "search \"" << c.search << "\"";
    }

    // The row names the matching common names, each once, in the order found.
    sessions::SessionRows rows = sessions::GatherSessions(profile());
    const auto& list = rows.names[moon.get()];
    // The names are split at "%%" and tested one by one. "galaxy" finds Andromeda Galaxy, the same
    // name again, which is dropped, and Triangulum Galaxy; Great Andromeda Nebula and Pinwheel do
    // not contain it.
    EXPECT_EQ(sessions::SessionRowTitle("Moonlit", "", list, "galaxy"),
              "Moonlit [Andromeda Galaxy, Triangulum Galaxy]");
    EXPECT_EQ(sessions::SessionRowTitle("Moonlit", "", list, "nebula"), "Moonlit [Great Andromeda Nebula]");
    // "moon" is found in "Moonlit" without regard to case, so no brackets are needed to explain
    // why the row is listed.
    EXPECT_EQ(sessions::SessionRowTitle("Moonlit", "", list, "moon"), "Moonlit") << "the name itself matches";
    EXPECT_EQ(sessions::SessionRowTitle("Moonlit", "", list, ""), "Moonlit");
}

TEST_F(SessionRowsTest, ObservationsOfEachConfigurationAndTheirFilters)
{
    ZNPFObject::Ptr night = session("Night", 2460000.5);
    auto inSession = observation(night, 1, "Vega", 2460000.6);
    auto loose = observation(nullptr, 2, "Deneb", 2460000.7);
    // The same star as the first record but outside the session, so that choosing by object and
    // choosing by session give different lists.
    auto sameStar = observation(nullptr, 1, "Vega", 2460000.8);

    using Config = sessions::ObservationsConfiguration;
    // The configuration's fields are, in order, a preset list, an object, a session and the flag
    // for all. Choosing one object lists its observations with and without a session; only the
    // empty configuration leaves out those that have one.
    struct Case {
        const char* what;
        Config config;
        std::vector<const ZNPFObject*> listed;
    } cases[] = {
        {"nothing configured: those without a session", {}, {loose.get(), sameStar.get()}},
        {"all", Config{std::nullopt, nullptr, nullptr, true}, {inSession.get(), loose.get(), sameStar.get()}},
        {"one object", Config{std::nullopt, entry(1), nullptr, false}, {inSession.get(), sameStar.get()}},
        {"one session", Config{std::nullopt, nullptr, night, false}, {inSession.get()}},
        {"preset", Config{ZNPFObject::List{sameStar}, nullptr, nullptr, false}, {sameStar.get()}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(identities(sessions::GatherObservations(profile(), c.config)), c.listed) << c.what;

    // A screen with no configuration and "Only Show Observations With a Session" lists nothing.
    ZNPFObject::List listed = sessions::GatherObservations(profile(), {});
    // Gathering without a configuration has already left out the records with a session, and the
    // filter removes those without one, so nothing can remain.
    sessions::FilterObservations(profile(), listed, sessions::kOnlyObservationsWithSession, "");
    EXPECT_TRUE(listed.empty());
}

TEST_F(SessionRowsTest, ObservationSearchIsCaseBlindOverNamesAndStartDate)
{
    auto andromeda = observation(nullptr, 1, "Andromeda Galaxy", 2451545.0);
    observation(nullptr, 2, "Vega", 2460000.5);
    // An object that no longer resolves never matches.
    auto lost = observation(nullptr, 3, "Andromeda Galaxy", 2451545.0);
    // Its names matched "Andromeda" until now. The new dictionary points into the missing file, so
    // the object can no longer be resolved and the search passes over it.
    lost->setSkyObjectDictionary(app::SkyObjectDictionary::initWithSkyObjectID(place(3, kMissingFile)));
    const ZNPFObject::List all = sessions::GatherObservations(profile(), {});
    // FilterObservations changes the list it is given, so each search works on a copy. It is
    // handed text already trimmed and lowered, which is done here in place of the screen.
    const auto search = [&](const std::string& text) {
        ZNPFObject::List listed = all;
        sessions::FilterObservations(profile(), listed, 0, sessions::Lowered(sessions::TrimmedSearchText(text)));
        return identities(listed);
    };
    // Blank text trims to an empty search, which filters nothing: even the unresolved object stays
    // listed.
    EXPECT_EQ(search(" \t\n"), identities(all));
    EXPECT_EQ(search("ANDROMEDA"), (std::vector<const ZNPFObject*>{andromeda.get()}));
}

TEST_F(SessionRowsTest, ObservationSorts)
{
    auto early = observation(nullptr, 1, "", 2460000.1);
    auto late = observation(nullptr, 2, "", 2460000.9);
    auto middle = observation(nullptr, 3, "", 2460000.5);
    // The earliest start now has the latest end, 2460001.0 against .9 and .5 of the day before, so
    // the sorts by start and by end must give different orders.
    early->setEndJD(2460001.0);
    const std::map<const ZNPFObject*, std::string> name{
        {early.get(), "alpha"}, {late.get(), "Zeta"}, {middle.get(), "Beta"}};
    // The sort takes its names from this function, so the test can choose them freely. at() throws
    // for a record that is not in the map.
    const sessions::NameOf nameOf = [&](app::SkyObjectObservation& o) { return name.at(&o); };
    // By name, "Beta" and "Zeta" come before "alpha", as capital letters have lower character
    // codes than small ones. Sort 7 is unknown and leaves the order in which the records were
    // added.
    struct Case {
        int64_t sort;
        std::vector<const ZNPFObject*> order;
    } cases[] = {
        {sessions::kObservationsByStart, {late.get(), middle.get(), early.get()}},
        {sessions::kObservationsByEnd, {early.get(), late.get(), middle.get()}},
        // Plain comparison: capitals come before small letters.
        {sessions::kObservationsByName, {middle.get(), late.get(), early.get()}},
        {7, {early.get(), late.get(), middle.get()}},
    };
    for (const Case& c : cases) {
        // Gathered afresh for each case, because sorting works in place and the unknown sort is
        // judged by the order it starts from.
        ZNPFObject::List listed = sessions::GatherObservations(profile(), {});
        sessions::SortObservations(listed, c.sort, nameOf);
        EXPECT_EQ(identities(listed), c.order) << "sort " << c.sort;
    }
}

TEST(SessionRules, AStartAfterTheEndMovesTheEndAndTheReverse)
{
    // Each case starts from the span 10 to 20. Picking the start 25 passes the end, so both become
    // 25; picking the end 5 likewise pulls the start down to 5. A start of 12 leaves the end at
    // 20. An end of 10 may equal the start and counts as a change, while picking the start 10
    // again changes nothing and gives false.
    struct Case {
        bool pickedStart;
        double jd;
        double start, end;
        bool changed;
    } cases[] = {
        {true, 25.0, 25.0, 25.0, true},  // start after the end
        {false, 5.0, 5.0, 5.0, true},  // end before the start
        {true, 12.0, 12.0, 20.0, true}, {false, 10.0, 10.0, 10.0, true}, {true, 10.0, 10.0, 20.0, false},
    };
    for (const Case& c : cases) {
        // PickSpanTime writes to both variables, so they are set anew for each case.
        double start = 10, end = 20;
        EXPECT_EQ(sessions::PickSpanTime(start, end, c.pickedStart, c.jd), c.changed);
        EXPECT_EQ(start, c.start);
        EXPECT_EQ(end, c.end);
    }
}

TEST(SessionRules, ConditionFieldsTakeNumbersOnly)
{
    // Blank text counts as 0, and spaces around a number are ignored. "nan" and "inf" are refused
    // although common number parsers accept them, and "6.5x" is refused because the whole text has
    // to be a number.
    struct Case {
        const char* text;
        std::optional<float> value;
    } cases[] = {{"", 0.0f},
                 {"  ", 0.0f},
                 {"6.5", 6.5f},
                 {" 21.456 ", 21.456f},
                 {"nan", std::nullopt},
                 {"inf", std::nullopt},
                 {"abc", std::nullopt},
                 {"6.5x", std::nullopt}};
    // An empty optional differs from one holding 0, so refused text is not mistaken for a blank
    // field.
    for (const Case& c : cases) EXPECT_EQ(sessions::ConditionFieldValue(c.text), c.value) << c.text;
}

}  // namespace
