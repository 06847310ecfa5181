// Astronomy club events near the observer, from the club events service's XML calendar: the
// record of one event, the reader that gathers this month's and next month's documents into date
// sections, the loader that fetches both on a worker thread, and the HTML page of one event.
//
// The reader uses expat with document type declarations refused (so no entity is ever defined
// or expanded) and bounds what it keeps: the document's size, the number of events and the
// length of each field. A document that breaks off keeps the events it completed.
#pragma once

#include <QString>

#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace fnd {
class UserDefaults;
}

namespace help {

struct NSNEvent {
    std::string eventID, startDate, endDate, startTime, endTime;
    std::string title, displayTitle, description, eventState, eventURL;
    std::string clubName, clubShortName, clubPhone;
    std::string locationName, locationAddress, locationCity, locationState, locationZip, locationPhone, locationURL;
    std::string locationLatitude, locationLongitude;
};

// The kept events of one or more documents, in feed order, grouped by start date: a new section
// opens whenever an event's start date differs from the last kept event's (equal dates that are
// not adjacent so open two sections). Events that began before today and an event repeating the
// id of the event just kept are left out.
class ClubEventsFeed {
public:
    static constexpr size_t kMaxDocumentBytes = 8u << 20;
    static constexpr size_t kMaxEvents = 20000;
    static constexpr size_t kMaxFieldBytes = 64u << 10;

    // today: "yyyy-mm-dd".
    explicit ClubEventsFeed(std::string today) : today_(std::move(today)) {}

    // Reads one document; afterwards validDocument() tells whether it began a document (a root
    // element was read). Events completed before an error or the cut-off stay.
    void parse(std::string_view xml);

    bool validDocument() const { return validDocument_; }
    const std::vector<NSNEvent>& events() const { return events_; }
    // The number of events of each date section.
    const std::vector<int>& sectionCounts() const { return sectionCounts_; }
    // The event of a row of a date section; null outside them.
    const NSNEvent* eventAt(int section, int row) const;

private:
    friend struct FeedParser;
    std::string today_;
    bool validDocument_ = false;
    std::vector<NSNEvent> events_;
    std::vector<int> sectionCounts_;
    std::string lastStartDate_, lastEventID_;
};

// The service's address for one month at a place (degrees), percent-encoded.
std::string ClubEventsURL(const std::string& host, double latitudeDegrees, double longitudeDegrees, int month,
                          int year);

// The two months read from the calendar date given (today): this month, then the next
// (December rolls into January of the next year).
struct ClubEventsRequest {
    std::string host;
    double latitudeDegrees = 0, longitudeDegrees = 0;
    int year = 2000, month = 1, day = 1;
    // Seconds a request may stand still.
    double timeout = 30;
};

// Fetches and reads both months on a thread of its own and hands the whole feed to the main
// run loop; a loader destroyed before then delivers nothing (its thread finishes on its own).
class ClubEventsLoader {
public:
    using Completion = std::function<void(std::shared_ptr<const ClubEventsFeed> feed)>;
    ClubEventsLoader(ClubEventsRequest request, Completion completion);
    ~ClubEventsLoader();
    ClubEventsLoader(const ClubEventsLoader&) = delete;
    ClubEventsLoader& operator=(const ClubEventsLoader&) = delete;

    // Both months read on the calling thread.
    static std::shared_ptr<ClubEventsFeed> load(const ClubEventsRequest& request);

private:
    struct State;
    std::shared_ptr<State> state_;
};

// The club events service's host and the map search host, read from the settings store: settings
// with placeholders that serve nothing.
struct ClubEventsHosts {
    static constexpr const char* kServiceHostKey = "ClubEventsHost";
    static constexpr const char* kDefaultServiceHost = "https://clubevents.zenithara.example";
    static constexpr const char* kMapHostKey = "MapSearchHost";
    static constexpr const char* kDefaultMapHost = "https://maps.zenithara.example";
    static std::string serviceHost(const fnd::UserDefaults& defaults);
    static std::string mapHost(const fnd::UserDefaults& defaults);
};

// The event's page: every field of the feed escaped; the description keeps only simple text
// markup and links to web pages. sheet is the style sheet file the page links ("Onyx.css").
std::string ClubEventPage(const NSNEvent& event, const std::string& sheet, const std::string& mapHost);

// The "Map It" address of an event, or "" when it has neither a street address with a house
// number, city and state, nor coordinates.
std::string ClubEventMapLink(const NSNEvent& event, const std::string& mapHost);

// A description cut to b, i, u, em, strong, p, br, ul, ol, li and a (with an http or https href
// only); scripts and styles go with their content, other tags go and keep their text, and text
// is escaped (entities already written are kept).
std::string CleanEventDescription(std::string_view html);

// Text escaped for HTML (& < > " ').
std::string EscapeHTML(std::string_view text);

}  // namespace help
