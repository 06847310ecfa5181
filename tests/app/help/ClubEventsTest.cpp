// The club events calendar against a service on 127.0.0.1 that answers the documented XML by
// month: the year's roll-over, repeats, past events, sections, a document cut off, an unreachable
// month, the two alerts, a large feed, refused document types, and the event page with hostile
// feed text.
#include "ClubEvents.h"
#include "HelpPeers.h"
#include "KVNavigationController.h"
#include "KVTableView.h"
#include "KVTableViewCellDelegate.h"
#include "NightSkyNetworkViewController.h"
#include "QtTestApplication.h"
#include "UserDefaults.h"
#include "VisibleAlert.h"
#include "WebBrowserViewController.h"

#include <gtest/gtest.h>
#include <QDate>
#include <QLabel>
#include <QLocale>
#include <QPointer>
#include <QTextBlock>
#include <QTextBrowser>
#include <QTextDocument>
#include <QTextList>

namespace {

using help::ClubEventsFeed;
using help::ClubEventsLoader;
using help::ClubEventsRequest;
using help::NSNEvent;
using helptest::HttpPeer;
using helptest::RunUntil;

// Builds one event that starts and ends on the same day, from 19:00 to 22:00. Nothing is escaped:
// the title and extra go in as raw XML, which lets a test pass an entity as the title or add child
// elements such as clubname after it.
std::string Event(const std::string& id, const std::string& start, const std::string& title,
                  const std::string& extra = {})
{
    return "<event id=\"" + id + "\" startdate=\"" + start + "\" enddate=\"" + start +
           "\" starttime=\"19:00\" endtime=\"22:00\"><title>" + title + "</title>" + extra + "</event>";
}

// An empty string gives a well-formed document without events, which is an answer from the service
// and not the same as a 404.
std::string Document(const std::string& events) { return "<?xml version=\"1.0\"?><events>" + events + "</events>"; }

// A service with one document per "Month/Year" ("" answers 404).
struct Service : HttpPeer {
    // The base class is built before months, and the handler reaches months through this. It is
    // read only when a request arrives, so nothing may ask the service before the constructor has
    // finished.
    explicit Service(std::map<std::string, std::string> documents)
        : HttpPeer([this](const httplib::Request& request, httplib::Response& response) {
              if (request.path != "/event-calendar-xml.cfm") return void(response.status = 404);
              // The key is made from the query as it was sent, so January must arrive as "1" and
              // not "01" to find "1/2027".
              const auto found = months.find(request.get_param_value("Month") + "/" + request.get_param_value("Year"));
              // A month that is not in the map and one with an empty document both answer 404, so
              // a test can write {"1/2027", ""} to show that the month is meant to fail.
              if (found == months.end() || found->second.empty()) return void(response.status = 404);
              response.set_content(found->second, "text/xml");
          }),
          months(std::move(documents))
    {}
    // Members are destroyed before the base class, so the server is stopped here first. Otherwise
    // a late request could run the handler on a map that no longer exists.
    ~Service() { stop(); }
    // The default day, 16 December 2026, makes the following month fall in the next year, and it
    // is the day against which events count as past.
    ClubEventsRequest request(int year = 2026, int month = 12, int day = 16) const
    {
        ClubEventsRequest asked;
        asked.host = base();
        asked.latitudeDegrees = 41.8781;
        asked.longitudeDegrees = -87.6298;
        asked.year = year;
        asked.month = month;
        asked.day = day;
        asked.timeout = 5;
        return asked;
    }
    std::map<std::string, std::string> months;
};

// Keeps the order of the feed, so comparing the result checks the order as well as the selection.
std::vector<std::string> Titles(const ClubEventsFeed& feed)
{
    std::vector<std::string> titles;
    for (const NSNEvent& event : feed.events()) titles.push_back(event.title);
    return titles;
}

// One load asks for the month of the request and the one after it, and joins both answers in a
// single feed. The events are checked first, then the queries the service saw.
TEST(ClubEventsFeed, ReadsTwoMonthsAcrossTheYearsEnd)
{
    // The dates run 20, 22, 20 on purpose: a feed sorted by date would put Solstice B before
    // Other. Event 6 stands in both documents with the same id, date and title.
    Service service(
        {{"12/2026",
          Document(Event("1", "2026-12-15", "Yesterday's star party") + Event("2", "2026-12-16", "Tonight's outreach") +
                   Event("3", "2026-12-20", "Solstice A") + Event("4", "2026-12-22", "Other") +
                   Event("5", "2026-12-20", "Solstice B") + Event("6", "2026-12-31", "New Year's Eve"))},
         {"1/2027", Document(Event("6", "2026-12-31", "New Year's Eve") + Event("7", "2027-01-05", "Quadrantids"))}});
    const std::shared_ptr<ClubEventsFeed> feed = ClubEventsLoader::load(service.request());
    // The past event goes, today's stays; the event in both months' documents is listed once.
    EXPECT_EQ(Titles(*feed), (std::vector<std::string>{"Tonight's outreach", "Solstice A", "Other", "Solstice B",
                                                       "New Year's Eve", "Quadrantids"}));
    // Equal dates that are not adjacent open two sections.
    EXPECT_EQ(feed->sectionCounts(), (std::vector<int>{1, 1, 1, 1, 1, 1}));
    // The first index is the section and the second the row in it. Section 2 holds just "Other",
    // so row 1 there is past its end and gives a null pointer, not a neighbour's event.
    EXPECT_EQ(feed->eventAt(3, 0)->title, "Solstice B");
    EXPECT_EQ(feed->eventAt(2, 1), nullptr);
    EXPECT_TRUE(feed->validDocument());

    const std::vector<helptest::Request> seen = service.seen();
    // Stops the test when there are not exactly two requests, since the lines below index both.
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(seen[0].query.at("Month"), "12");
    EXPECT_EQ(seen[0].query.at("Year"), "2026");
    // Month 12 is followed by 1 and the year goes up with it; a plain month + 1 would ask for
    // month 13 of 2026.
    EXPECT_EQ(seen[1].query.at("Month"), "1");
    EXPECT_EQ(seen[1].query.at("Year"), "2027");
    // Coordinates are sent in degrees with six decimals, so 41.8781 from the request becomes
    // "41.878100", and the sign of a western longitude stays.
    EXPECT_EQ(seen[0].query.at("Latitude"), "41.878100");
    EXPECT_EQ(seen[0].query.at("Longitude"), "-87.629800");
}

// The third event breaks off inside its title and never reaches its end tag, so it is not listed.
// The two complete ones share a date and stand next to each other, which makes one section of two.
TEST(ClubEventsFeed, KeepsTheCompleteEventsOfADocumentCutOff)
{
    // The date lies before those of all the events below, so none of them is dropped as past.
    ClubEventsFeed feed("2026-12-01");
    feed.parse("<?xml version=\"1.0\"?><events>" + Event("1", "2026-12-02", "One") + Event("2", "2026-12-02", "Two") +
               "<event id=\"3\" startdate=\"2026-12-03\"><title>Thr");
    EXPECT_EQ(Titles(feed), (std::vector<std::string>{"One", "Two"}));
    EXPECT_EQ(feed.sectionCounts(), std::vector<int>{2});
    EXPECT_TRUE(feed.validDocument());
}

TEST(ClubEventsFeed, RefusesDocumentTypesAndTheirEntities)
{
    // An entity that would grow a billion times is never declared: the document is refused.
    ClubEventsFeed feed("2026-12-01");
    // The entities here are small: b would expand to five times ten letters, 50 in all. The
    // refusal therefore has to come from the document type itself and not from the size of the
    // result.
    feed.parse(
        "<?xml version=\"1.0\"?><!DOCTYPE events [<!ENTITY a \"aaaaaaaaaa\"><!ENTITY b \"&a;&a;&a;&a;&a;\">]>"
        "<events>" +
        Event("1", "2026-12-02", "&b;") + "</events>");
    // The event in this document is complete, yet it is not kept: unlike a document that is cut
    // off, a refused one gives no events and is marked as not valid.
    EXPECT_TRUE(feed.events().empty());
    EXPECT_FALSE(feed.validDocument());
    // A feed of 600 dates: 600 sections.
    std::string many;
    // Day i is counted from 1 January 2027, so the last, i = 599, is 22 August 2028. No two dates
    // are equal, and each event therefore opens its own section.
    for (int i = 0; i < 600; i++)
        many += Event(std::to_string(i), QDate(2027, 1, 1).addDays(i).toString("yyyy-MM-dd").toStdString(), "E");
    // A separate feed, so that nothing left from the refused document can affect the counts.
    ClubEventsFeed large("2026-12-01");
    large.parse(Document(many));
    EXPECT_EQ(large.events().size(), 600u);
    EXPECT_EQ(large.sectionCounts().size(), 600u);
}

// Presents the events screen in a navigation stack against a local service. The stack is held by a
// QPointer, which turns null when the window is deleted, so a test may delete it early and
// TearDown then deletes a null pointer, which does nothing.
class ClubEventsScreen : public ::testing::Test {
protected:
    void SetUp() override
    {
        appfixture::QtTestApplication();
        fnd::RunLoop::main().useVirtualClock();
    }
    void TearDown() override { delete stack.data(); }
    // Gives the screen its request before it is presented, so that it asks the local service, and
    // returns when the screen reports that it has finished. The reference may be used only while
    // the stack exists.
    help::NightSkyNetworkViewController& open(const ClubEventsRequest& request)
    {
        auto* screen = new help::NightSkyNetworkViewController(fnd::UserDefaults::standard());
        screen->setRequest(request);
        stack = kit::KVNavigationController::presentModally(screen, nullptr, "clubEvents", {}, QSize(480, 640));
        // An EXPECT, because the fatal ASSERT macros return without a value and so cannot be used
        // in a function that returns one.
        EXPECT_TRUE(RunUntil([&] { return screen->finished(); }));
        return *screen;
    }
    QPointer<QWidget> stack;
};

// December answers and January gives a 404. One month with events is enough: the list is shown and
// the failure of the other raises no alert.
TEST_F(ClubEventsScreen, ListsTheCurrentMonthWhenTheNextIsUnreachable)
{
    Service service(
        {{"12/2026", Document(Event("2", "2026-12-16", "Outreach night") +
                              Event("3", "2026-12-20", "Solstice", "<clubname>Lake Astronomers</clubname>"))},
         {"1/2027", ""}});
    help::NightSkyNetworkViewController& screen = open(service.request());
    // Gives a late alert the chance to appear; without this the check below could pass simply
    // because it ran too early.
    helptest::Settle();
    EXPECT_TRUE(alerttest::TakeAlert().first.isEmpty()) << "no alert when events were found";
    EXPECT_EQ(screen.numSections(), 3) << "two dates and the credits";
    // The expected text is made with the same default locale, so the test does not depend on the
    // language of the machine.
    EXPECT_EQ(screen.headerOfSection(0), QLocale().toString(QDate(2026, 12, 16), QLocale::LongFormat));
    EXPECT_TRUE(screen.activityIndicator()->isHidden());

    // Rows: header, event, header, event, credits header, credits.
    QAbstractItemModel* rows = screen.mainTable()->model();
    // The table is one flat list in which each section header takes a row: three sections of one
    // row each make 3 + 3 = 6.
    ASSERT_EQ(rows->rowCount(), 6);
    // This event has no clubname element, and the detail line then shows this general text in its
    // place.
    EXPECT_EQ(rows->index(1, 0).data(kit::KVTableViewCellDelegate::kDetailRole).toString(), "Regional/National Event");
    EXPECT_EQ(rows->index(3, 0).data(kit::KVTableViewCellDelegate::kDetailRole).toString(), "Lake Astronomers");
    EXPECT_EQ(rows->index(5, 0).data().toString(), "Night Sky Network Credits");

    // A tap shows the event's page in the browser as text.
    screen.selectFlatRow(3);
    // Row 3 is the event of the second section, as the headers before it take rows 0 and 2. The
    // browser is looked for on the same stack, above the list.
    auto* browser = dynamic_cast<tonight::WebBrowserViewController*>(
        static_cast<kit::KVNavigationController*>(stack.data())->topViewController());
    ASSERT_NE(browser, nullptr);
    EXPECT_TRUE(browser->homeIsText());
    ASSERT_TRUE(RunUntil([&] { return browser->finishedLoads() > 0; }));
    EXPECT_TRUE(browser->webView()->toPlainText().contains("Lake Astronomers"));
}

TEST_F(ClubEventsScreen, EventPagesAreSanitisedBeforeTheyAreLaidOut)
{
    // An event's description of lists nested one deeper than the sanitiser's bound.
    std::string lists;
    // The loop makes 33 levels, i from 0 to 32. The opening brackets are escaped so that the XML
    // reader takes the lists as text of the description; the event page is where they become HTML.
    for (int i = 0; i < 33; ++i) lists += "&lt;ol>&lt;li>level";
    Service service(
        {{"12/2026", Document(Event("4", "2026-12-18", "Nested", "<description>" + lists + "</description>"))},
         {"1/2027", ""}});
    help::NightSkyNetworkViewController& screen = open(service.request());
    helptest::Settle();
    // Row 0 is the date header, so the only event is at row 1.
    screen.selectFlatRow(1);
    auto* browser = dynamic_cast<tonight::WebBrowserViewController*>(
        static_cast<kit::KVNavigationController*>(stack.data())->topViewController());
    ASSERT_NE(browser, nullptr);
    ASSERT_TRUE(RunUntil([&] { return browser->finishedLoads() > 0; }));
    int deepest = 0;
    // Walks all blocks of the laid-out document and keeps the largest list indent. Blocks outside
    // a list have no list object and are passed over, so deepest stays 0 if no list is left.
    for (QTextBlock b = browser->webView()->document()->begin(); b.isValid(); b = b.next())
        if (b.textList()) deepest = std::max(deepest, b.textList()->format().indent());
    // The lower bound matters too: without it, a page that had lost its lists altogether would
    // pass the check below.
    EXPECT_GE(deepest, 1);
    EXPECT_LE(deepest, 32);
}

// An empty result has two causes, and the alert must tell them apart: the service answered without
// a coming event, or it did not answer for either month.
TEST_F(ClubEventsScreen, SaysWhetherTheServiceAnsweredWhenThereAreNoEvents)
{
    {
        // Both months answer, but December is empty and January's document holds only an event
        // dated before the 16th, so nothing is left to list.
        Service service({{"12/2026", Document("")}, {"1/2027", Document(Event("9", "2026-12-01", "Past"))}});
        open(service.request());
        std::pair<QString, QString> alert;
        // The condition keeps the alert it takes, because the title and text are needed after the
        // wait has ended.
        ASSERT_TRUE(RunUntil([&] { return !(alert = alerttest::TakeAlert()).first.isEmpty(); }));
        EXPECT_EQ(alert.first, "Night Sky Network");
        EXPECT_EQ(alert.second, "No events were found for your location.");
        // Deleted by hand before the next open() overwrites the pointer; a QPointer does not own
        // its window, which would otherwise stay open.
        delete stack.data();
    }
    // No month is in the map, so both requests get a 404.
    Service service({});
    help::NightSkyNetworkViewController& screen = open(service.request());
    std::pair<QString, QString> alert;
    ASSERT_TRUE(RunUntil([&] { return !(alert = alerttest::TakeAlert()).first.isEmpty(); }));
    EXPECT_EQ(alert.second, "Unable to retrieve events.\n\nPlease check your internet access or try again later.");
    // Nothing is shown at all, not even the credits that stand below a list with events.
    EXPECT_EQ(screen.mainTable()->model()->rowCount(), 0);
}

// The fields are treated in two ways. Title, club and place are plain text, and their markup is
// escaped; the description is HTML, from which harmless tags are kept and the rest is removed.
TEST(ClubEventPage, LeavesNothingOfTheFeedLive)
{
    NSNEvent event;
    event.title = "<i>Star & party</i>";
    event.startDate = event.endDate = "2026-12-20";
    event.clubName = "Club \"Orion\"";
    event.eventURL = "javascript:alert(1)";
    // The second trap writes its "j" as the character reference &#106; after a space, so looking
    // for "javascript:" in the raw text would miss it. The last link mixes a good address with a
    // handler, and only the handler must go.
    event.description =
        "<p>Bring a <b>red</b> light.</p><script>alert('x')</script>"
        "<img src=x onerror=\"alert(1)\"><a href=\"javascript:alert(2)\">trap</a>"
        "<a href=\" &#106;avascript:alert(3)\">trap 2</a><a href='https://club.example/map' "
        "onclick='x()'>map</a> &amp; more";
    event.locationName = "Dark <site>";
    event.locationAddress = "123 Main St";
    event.locationCity = "Springfield";
    event.locationState = "IL";
    const std::string page = help::ClubEventPage(event, "./Onyx.css", "http://127.0.0.1:9");
    for (const char* live :
         {"<script", "onerror", "onclick", "javascript:", "&#106;avascript", "<img", "<i>", "<site>"})
        EXPECT_EQ(page.find(live), std::string::npos) << live;
    // The map link keeps its address, now in double quotes, but loses onclick. The "&amp;" of the
    // description stays as it is and is not escaped a second time.
    for (const char* kept :
         {"<h1>&lt;i&gt;Star &amp; party&lt;/i&gt;</h1>", "<p>Bring a <b>red</b> light.</p>",
          "<a href=\"https://club.example/map\">map</a>", "&amp; more", "Club &quot;Orion&quot;", "Dark &lt;site&gt;"})
        EXPECT_NE(page.find(kept), std::string::npos) << kept;
    EXPECT_EQ(page.find("Event Web Page"), std::string::npos) << "no button for an address that is no web page";
    // The map link: by street address, or by coordinates when the address has no house number.
    EXPECT_EQ(help::ClubEventMapLink(event, "https://maps.test"),
              "https://maps.test/maps?q=123%20Main%20St%20Springfield,%20IL");
    // Without a house number the link uses the name of the place and the coordinates in the form
    // name@latitude,longitude, with the spaces and angle brackets of the name percent-encoded.
    event.locationAddress = "Main St";
    event.locationLatitude = "41.5";
    event.locationLongitude = "-88.1";
    EXPECT_EQ(help::ClubEventMapLink(event, "https://maps.test"),
              "https://maps.test/maps?q=Dark%20%3Csite%3E@41.5,-88.1");
    // The longitude is still set, but one coordinate alone gives no point, so there is no link and
    // the result is empty.
    event.locationLatitude.clear();
    EXPECT_EQ(help::ClubEventMapLink(event, "https://maps.test"), "");
}

// The page shows what the feed gives and nothing in its place: no line of a lone comma for an
// event without a city, the time with its end, and the web page only when there is one.
TEST(ClubEventPage, ShowsOnlyTheFieldsTheEventHas)
{
    struct Case {
        const char* name;
        NSNEvent event;
        // Fragments that must and must not be found in the page from its table onwards.
        std::vector<std::string> shown, absent;
    };
    NSNEvent bare;
    bare.title = "Public night";
    bare.startDate = bare.endDate = "2026-12-20";
    // Copied from bare before the fields are added, so the cases differ only in what is set here
    // and below.
    NSNEvent full = bare;
    full.startTime = "19:00";
    full.endTime = "23:30";
    full.eventURL = "https://club.example/night";
    full.locationName = "Observatory";
    full.locationCity = "Springfield";
    full.locationState = "IL";
    full.locationZip = "62701";
    NSNEvent nameOnly = bare;
    nameOnly.locationName = "Observatory";
    // Equal start and end times are shown once, as "20:00", without " to ".
    nameOnly.startTime = nameOnly.endTime = "20:00";
    const Case cases[] = {
        {"bare", bare, {"<td>2026-12-20</td>"}, {"Location:", "Time:", "Event Web Page", "<br>,"}},
        {"full",
         full,
         {"<td>19:00 to 23:30</td>", "Observatory<br>Springfield, IL 62701",
          "<a href=\"https://club.example/night\">Event Web Page</a>"},
         {}},
        {"name only", nameOnly, {"<td>20:00</td>", "<td>Observatory</td>"}, {",", "Event Web Page", " to "}},
    };
    for (const Case& c : cases) {
        const std::string page = help::ClubEventPage(c.event, "./Onyx.css", "http://127.0.0.1:9");
        // Cuts off all that comes before the table, so that a comma there cannot upset the "name
        // only" case. If the page had no table, substr would throw and the test would fail.
        const std::string body = page.substr(page.find("<table"));
        for (const std::string& text : c.shown) EXPECT_NE(body.find(text), std::string::npos) << c.name << ": " << text;
        for (const std::string& text : c.absent)
            EXPECT_EQ(body.find(text), std::string::npos) << c.name << ": " << text;
    }
}

}  // namespace
