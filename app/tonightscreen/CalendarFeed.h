// The calendar section's feed: the day's entries of a public calendar, read from the Calendar
// API v3 events list (GET <host>/calendar/v3/calendars/<identifier>/events with the query below),
// and the calendar's web page. Host, calendar identifier and API key are user-defaults settings;
// while the identifier or the key is empty no request is made and the section stays empty. The
// key travels in the request alone: log lines name the request with the key masked.
//
// A calendar entry's description may link to settings documents (".skyset"): each is fetched
// (a success reply only, size-capped), checked as a whole settings document and offered to the
// user (import or view); its temporary file is removed once the offer is answered.
#pragma once

#include "EventsFinder.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

class CSkyTime;

namespace fnd {
class UserDefaults;
}

namespace app {
class ZenitharaAppDelegate;
}

namespace tonightscreen {

class CalendarFeed {
public:
    static constexpr const char* kHostKey = "CalendarAPIHost";
    static constexpr const char* kCalendarIdentifierKey = "CalendarIdentifier";
    static constexpr const char* kAPIKeyKey = "CalendarAPIKey";
    static constexpr const char* kDefaultHost = "https://www.googleapis.com";
    // The calendar web page's host, and its placeholder default that serves nothing.
    static constexpr const char* kWebHostKey = "CalendarWebHost";
    static constexpr const char* kDefaultWebHost = "https://data.zenithara.example";
    static constexpr const char* kDateFormat = "%Y-%m-%dT%H:%M:%SZ";
    static constexpr size_t kMaxReplyBytes = 4u << 20;
    static constexpr size_t kMaxLinkedDocumentBytes = 4u << 20;
    static constexpr double kLinkTimeout = 30;
    // The most settings documents one entry fetches (its first links).
    static constexpr int kMaxLinkedDocuments = 8;

    struct Request {
        std::string url;
        std::string maskedURL;  // the same with the key's value replaced, for log lines
    };
    // The request for the range (UT Julian dates, written with the chart's UTC formatting); none
    // (empty url) when the identifier or the key is not set in the store.
    static Request requestForRange(const fnd::UserDefaults& defaults, const CSkyTime& chart, double minJD,
                                   double maxJD);

    // The entries of a reply (body of a success reply): one per item whose "start" is an object,
    // in reply order. A body that is not JSON, or has no "items" array, gives none.
    // Dates are read as UTC in the chart's calendar.
    static std::vector<SkyEvent> parseReply(const CSkyTime& chart, const std::string& body);

    using Block = std::function<void(bool success, std::vector<SkyEvent> entries)>;
    // Fetches the entries of the range; the block runs once, on the main loop (with false and no
    // entries without a chart, without the settings, or when the request fails). The reply is
    // read with a copy of the chart's calendar taken now.
    static void downloadCalendarForMinJD_maxJD_withBlock(const fnd::UserDefaults& defaults, const CSkyTime* chart,
                                                         double minJD, double maxJD, Block block);

    // The calendar web page: <web host>/calendar/prod/calendar.html?, with the night-vision style
    // sheet and "#googtrans/<language>" for a language other than English; the web host is the
    // store's.
    static std::string calendarURLString(const fnd::UserDefaults& defaults);
    static std::string calendarURLString(const fnd::UserDefaults& defaults, bool nightVision,
                                         const std::string& language);

    // The http and https links of a description (plain text or HTML), in order, without repeats.
    static std::vector<std::string> linksInText(const std::string& text);
    // Whether a link's path ends in ".skyset" (case ignored).
    static bool isSettingsDocumentLink(const std::string& link);

    // Where checked settings documents go: offered to the user under the entry's title; the
    // offer calls finished once the user answered (the file may go then).
    using Offer =
        std::function<void(const std::string& path, const std::string& title, std::function<void()> finished)>;
    static void setSettingsDocumentOffer(Offer offer);
    // The offer in an alert: Import into the saved settings or View in a chart of its own, both
    // through the delegate (null: neither does anything), or Cancel. Used when no offer is set.
    static Offer alertOffer(app::ZenitharaAppDelegate* delegate);
    // Log lines (standard error unless set).
    static void setLogSink(std::function<void(const std::string& line)> sink);
    static void log(const std::string& line);

    // Fetches the ".skyset" links of the description (the first kMaxLinkedDocuments); each success
    // reply that is a whole settings document is offered. A link whose server cannot be reached
    // calls unreachable (once for the whole entry); a refused or unsuccessful reply is only
    // logged. The count of fetches started.
    static int openSettingsLinks(const std::string& title, const std::string& description,
                                 std::function<void()> unreachable = nullptr);
    // Temporary documents fetched and not yet answered.
    static int pendingDocuments();
};

}  // namespace tonightscreen
