/*
 * Fetches two months of club events as XML, groups them by start date and writes a chosen event as
 * an HTML page. ClubEventsLoader runs load() on a worker thread; load() requests the months in
 * turn and passes both to one ClubEventsFeed, whose parse() appends to what is already there.
 * FeedParser's expat handlers build one NSNEvent at a time and count it into a section at its end
 * tag. The feed is then delivered on the main run loop if the loader still exists. ClubEventPage()
 * escapes or filters the feed's text as it goes into the page.
 */
#include "ClubEvents.h"

#include "RunLoop.h"
#include "URLSession.h"
#include "UserDefaults.h"

#include <QUrl>
#include <QUrlQuery>

#include <expat.h>

#include <array>
#include <atomic>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <thread>

namespace help {

namespace {

// Lowers byte by byte and keeps the length, so a position found in the result is valid in the
// original text too; CleanEventDescription relies on that. The cast to unsigned char is needed
// because tolower is undefined for negative values.
std::string Lower(std::string_view text)
{
    std::string lower(text);
    for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return lower;
}

// The element whose text goes into each field.
using Field = std::string NSNEvent::*;
// Maps element names to members for FeedParser::End, which compares them with strcmp, so the case
// must match exactly. A new text field needs a row here and a larger array size in both places.
const std::array<std::pair<const char*, Field>, 15>& TextFields()
{
    static const std::array<std::pair<const char*, Field>, 15> fields = {{
        {"title", &NSNEvent::title},
        {"displaytitle", &NSNEvent::displayTitle},
        {"description", &NSNEvent::description},
        {"eventstate", &NSNEvent::eventState},
        {"eventurl", &NSNEvent::eventURL},
        {"clubname", &NSNEvent::clubName},
        {"clubshortname", &NSNEvent::clubShortName},
        {"clubphone", &NSNEvent::clubPhone},
        {"locationname", &NSNEvent::locationName},
        {"locationaddress", &NSNEvent::locationAddress},
        {"locationcity", &NSNEvent::locationCity},
        {"locationstate", &NSNEvent::locationState},
        {"locationzip", &NSNEvent::locationZip},
        {"locationphone", &NSNEvent::locationPhone},
        {"locationurl", &NSNEvent::locationURL},
    }};
    return fields;
}

// Expat passes attributes as name, value, name, value and a closing null, hence the step of two.
// The returned pointer belongs to expat and is good only during the handler call, so callers copy
// it through Bounded.
const char* Attribute(const XML_Char** attributes, const char* name)
{
    for (int i = 0; attributes[i]; i += 2)
        if (std::strcmp(attributes[i], name) == 0) return attributes[i + 1];
    return nullptr;
}

// Copies at most kMaxFieldBytes. A missing attribute arrives as null and becomes an empty string,
// so no caller has to test for it.
std::string Bounded(const char* text)
{
    if (!text) return {};
    return std::string(text, strnlen(text, ClubEventsFeed::kMaxFieldBytes));
}

bool IsWebURL(std::string_view url)
{
    const std::string lower = Lower(url.substr(0, 8));
    return lower.rfind("http://", 0) == 0 || lower.rfind("https://", 0) == 0;
}

}  // namespace

// The expat handlers over one feed.
struct FeedParser {
    ClubEventsFeed& feed;
    XML_Parser parser;
    // The event being read. It stays null outside an event and throughout a skipped one, which is
    // how the child elements of a skipped event come to be ignored.
    std::unique_ptr<NSNEvent> current;
    // Character data since the last start or end tag. Both handlers clear it, so a field receives
    // just the text directly before its own end tag.
    std::string text;
    bool textTooLong = false;

    // XML_FALSE makes the stop final rather than a pause. XML_Parse then fails with
    // XML_ERROR_ABORTED, which parse() tells apart from a broken document and does not log. Events
    // already stored stay in the feed.
    void stop() { XML_StopParser(parser, XML_FALSE); }

    static void XMLCALL Start(void* data, const XML_Char* name, const XML_Char** attributes)
    {
        auto& self = *static_cast<FeedParser*>(data);
        // One start tag of any name is enough to set this, so a document that breaks off later
        // still counts as valid.
        self.feed.validDocument_ = true;
        self.text.clear();
        self.textTooLong = false;
        if (std::strcmp(name, "event") == 0) {
            self.current.reset();
            // The dates are compared as text, which gives calendar order because today_ is written
            // as year, month and day with zero padding: "2031-03-05" sorts before "2031-03-10". An
            // event without a start date compares as earlier than today and is skipped.
            const std::string start = Bounded(Attribute(attributes, "startdate"));
            const std::string id = Bounded(Attribute(attributes, "id"));
            // An event that began before today, or the event just kept once more (the end of this
            // month's feed and the start of the next), is skipped.
            if (self.feed.today_ > start || id == self.feed.lastEventID_) return;
            // The limit covers both months together, since events_ is not emptied between them.
            // Because current was reset above, an end tag reported after the stop stores nothing.
            if (self.feed.events_.size() >= ClubEventsFeed::kMaxEvents) return self.stop();
            auto event = std::make_unique<NSNEvent>();
            event->eventID = id;
            event->startDate = start;
            event->endDate = Bounded(Attribute(attributes, "enddate"));
            event->startTime = Bounded(Attribute(attributes, "starttime"));
            event->endTime = Bounded(Attribute(attributes, "endtime"));
            self.current = std::move(event);
        } else if (std::strcmp(name, "eventlocation") == 0 && self.current) {
            // The coordinates come as attributes of this element, not as text, so they are taken
            // here and have no row in TextFields().
            self.current->locationLatitude = Bounded(Attribute(attributes, "latitude"));
            self.current->locationLongitude = Bounded(Attribute(attributes, "longitude"));
        }
    }

    static void XMLCALL Characters(void* data, const XML_Char* characters, int length)
    {
        auto& self = *static_cast<FeedParser*>(data);
        if (self.textTooLong) return;
        // Expat may deliver one run of text in several calls, so the pieces are added up here. The
        // piece that would pass the limit is dropped whole, along with those after it; the field
        // keeps the pieces before it.
        if (self.text.size() + static_cast<size_t>(length) > ClubEventsFeed::kMaxFieldBytes) {
            self.textTooLong = true;
            return;
        }
        self.text.append(characters, static_cast<size_t>(length));
    }

    static void XMLCALL End(void* data, const XML_Char* name)
    {
        auto& self = *static_cast<FeedParser*>(data);
        if (self.current) {
            if (std::strcmp(name, "event") == 0) {
                // The section is decided when the event is complete, so that an event cut off by
                // the end of a document opens no empty section.
                ClubEventsFeed& feed = self.feed;
                // Relies on events arriving in date order: the start date is compared with that of
                // the last stored event only. Dates 5, 5, 7 give the counts {2, 1}. As
                // lastStartDate_ outlives a parse, a second document can continue the last section
                // of the first.
                if (!feed.sectionCounts_.empty() && self.current->startDate == feed.lastStartDate_) {
                    feed.sectionCounts_.back()++;
                } else {
                    feed.sectionCounts_.push_back(1);
                    feed.lastStartDate_ = self.current->startDate;
                }
                // Set for stored events only, so the check in Start compares a new id with the
                // last event kept, not with one that was skipped.
                feed.lastEventID_ = self.current->eventID;
                feed.events_.push_back(std::move(*self.current));
                self.current.reset();
            } else {
                // Elements that are not in the table fall through without effect. If an element
                // occurs twice in an event, the later text replaces the earlier.
                for (const auto& [element, field] : TextFields())
                    if (std::strcmp(name, element) == 0) (*self.current).*field = self.text;
            }
        }
        self.text.clear();
        self.textTooLong = false;
    }

    // A document type declaration is refused: the feed needs none, and without one no entity
    // can be declared.
    static void XMLCALL Doctype(void* data, const XML_Char*, const XML_Char*, const XML_Char*, int)
    {
        static_cast<FeedParser*>(data)->stop();
    }
};

// Adds the document's events to those already held, while validDocument_ is reset and so describes
// the latest call alone. Whatever was completed before an error or a stop is kept.
void ClubEventsFeed::parse(std::string_view xml)
{
    validDocument_ = false;
    // Naming the encoding here overrides the one the document declares.
    XML_Parser parser = XML_ParserCreate("UTF-8");
    if (!parser) return;
    // The handlers receive the address of this local through XML_SetUserData, so it has to live
    // until XML_Parse returns. The initializers follow the order of the struct's members.
    FeedParser reader{*this, parser, nullptr, {}, false};
    XML_SetUserData(parser, &reader);
    XML_SetElementHandler(parser, &FeedParser::Start, &FeedParser::End);
    XML_SetCharacterDataHandler(parser, &FeedParser::Characters);
    XML_SetStartDoctypeDeclHandler(parser, &FeedParser::Doctype);
    XML_SetParamEntityParsing(parser, XML_PARAM_ENTITY_PARSING_NEVER);
    // A longer document is cut here and will usually end inside an element, which expat reports as
    // an error; the events completed before the cut remain. The bound is applied before the size
    // is narrowed to int for XML_Parse.
    const std::string_view bounded = xml.substr(0, kMaxDocumentBytes);
    if (XML_Parse(parser, bounded.data(), static_cast<int>(bounded.size()), XML_TRUE) == XML_STATUS_ERROR &&
        XML_GetErrorCode(parser) != XML_ERROR_ABORTED)
        std::fprintf(stderr, "club events: the document breaks off at line %lu: %s\n",
                     static_cast<unsigned long>(XML_GetCurrentLineNumber(parser)),
                     XML_ErrorString(XML_GetErrorCode(parser)));
    XML_ParserFree(parser);
}

// Rows are counted within a section, while events_ is one flat list. With the counts {2, 1},
// section 1 row 0 is index 2. Positions out of range give null. The pointer refers into events_,
// so a later parse() may invalidate it.
const NSNEvent* ClubEventsFeed::eventAt(int section, int row) const
{
    if (section < 0 || section >= static_cast<int>(sectionCounts_.size()) || row < 0 ||
        row >= sectionCounts_[static_cast<size_t>(section)])
        return nullptr;
    size_t index = static_cast<size_t>(row);
    for (int s = 0; s < section; ++s) index += static_cast<size_t>(sectionCounts_[static_cast<size_t>(s)]);
    return index < events_.size() ? &events_[index] : nullptr;
}

// The query holds digits, signs, points and plain names, so Latin-1 is enough. Latitude 51.5 and
// longitude -0.125 in month 3 give "Latitude=51.500000&Longitude=-0.125000&Month=3" followed by
// the year; the month is not padded.
std::string ClubEventsURL(const std::string& host, double latitudeDegrees, double longitudeDegrees, int month, int year)
{
    char query[160];
    std::snprintf(query, sizeof query, "Latitude=%f&Longitude=%f&Month=%d&Year=%d", latitudeDegrees, longitudeDegrees,
                  month, year);
    QUrl url(QString::fromStdString(host + "/event-calendar-xml.cfm"));
    url.setQuery(QString::fromLatin1(query));
    return url.toString(QUrl::FullyEncoded).toStdString();
}

// Blocks until both requests have finished or failed, so it belongs on a worker thread. The feed
// is returned even when both months fail, and is then empty.
std::shared_ptr<ClubEventsFeed> ClubEventsLoader::load(const ClubEventsRequest& request)
{
    char today[16];
    // Must keep the zero padding, because FeedParser::Start compares this text with the start
    // dates character by character.
    std::snprintf(today, sizeof today, "%d-%02d-%02d", request.year, request.month, request.day);
    auto feed = std::make_shared<ClubEventsFeed>(today);
    int year = request.year, month = request.month;
    for (int pass = 0; pass < 2; ++pass) {
        net::HTTPRequest get(
            "GET", ClubEventsURL(request.host, request.latitudeDegrees, request.longitudeDegrees, month, year));
        get.timeout = request.timeout;
        get.maxResponseBytes = ClubEventsFeed::kMaxDocumentBytes;
        const net::URLSession::Result result = net::URLSession::perform(std::move(get));
        if (!result.error && result.response.statusCode >= 200 && result.response.statusCode <= 299)
            feed->parse(result.response.body);
        else
            feed->parse({});
        // The second pass asks for the following month: December of one year is followed by month
        // 1 of the next.
        if (++month > 12) {
            month = 1;
            ++year;
        }
    }
    return feed;
}

// Owned by the loader; the worker and the posted block hold weak references, so a running request
// does not keep it alive. The mutex guards alive, and the thread member is touched only by the
// loader.
struct ClubEventsLoader::State {
    std::mutex mutex;
    bool alive = true;
    std::thread thread;
};

ClubEventsLoader::ClubEventsLoader(ClubEventsRequest request, Completion completion) : state_(std::make_shared<State>())
{
    std::weak_ptr<State> weak = state_;
    state_->thread = std::thread([weak, request = std::move(request), completion = std::move(completion)] {
        // Nothing here refers to the loader itself, since it may be destroyed during this call.
        // The request and the completion were moved into the thread's own closure for the same
        // reason.
        std::shared_ptr<const ClubEventsFeed> feed = load(request);
        fnd::RunLoop::main().post([weak, feed, completion] {
            // The screen may have gone while the months were read.
            const std::shared_ptr<State> state = weak.lock();
            if (!state) return;
            {
                // The lock is released before the completion runs. The completion may destroy the
                // loader, and the destructor takes this same mutex, so holding it would deadlock.
                // The local state pointer keeps the mutex alive meanwhile.
                std::lock_guard lock(state->mutex);
                if (!state->alive) return;
            }
            if (completion) completion(feed);
        });
    });
}

ClubEventsLoader::~ClubEventsLoader()
{
    // The worker is not waited for (a stalled service must not hold the window): it finishes on
    // its own and delivers nothing.
    {
        std::lock_guard lock(state_->mutex);
        state_->alive = false;
    }
    // Destroying a std::thread that is still joinable terminates the program, so it has to be
    // detached before state_ is released.
    if (state_->thread.joinable()) state_->thread.detach();
}

// A stored but empty value counts as not set and gives the default host.
std::string ClubEventsHosts::serviceHost(const fnd::UserDefaults& defaults)
{
    const std::optional<std::string> set = defaults.stringForKey(kServiceHostKey);
    return set && !set->empty() ? *set : kDefaultServiceHost;
}

std::string ClubEventsHosts::mapHost(const fnd::UserDefaults& defaults)
{
    const std::optional<std::string> set = defaults.stringForKey(kMapHostKey);
    return set && !set->empty() ? *set : kDefaultMapHost;
}

// Both kinds of quote are replaced, so the result fits into an attribute value as well as into
// text. Bytes of multi-byte UTF-8 characters match none of the cases and pass through unchanged.
std::string EscapeHTML(std::string_view text)
{
    std::string out;
    out.reserve(text.size());
    for (char c : text) {
        switch (c) {
        case '&': out += "&amp;"; break;
        case '<': out += "&lt;"; break;
        case '>': out += "&gt;"; break;
        case '"': out += "&quot;"; break;
        case '\'': out += "&#39;"; break;
        default: out += c;
        }
    }
    return out;
}

namespace {

// Text of a description escaped, keeping entities it already writes ("&amp;", "&#8217;").
std::string EscapeKeepingEntities(std::string_view text)
{
    std::string out;
    for (size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '&') {
            // An entity is an ampersand, an optional '#', at least one letter or digit, and a
            // semicolon within a dozen characters. "&amp;" is copied as it stands, while the
            // ampersand in "AT&T" finds no semicolon and is escaped.
            size_t end = i + 1;
            if (end < text.size() && text[end] == '#') ++end;
            const size_t first = end;
            while (end < text.size() && end - i < 12 && std::isalnum(static_cast<unsigned char>(text[end]))) ++end;
            if (end > first && end < text.size() && text[end] == ';') {
                out.append(text.substr(i, end - i + 1));
                // Leaves i on the semicolon; the loop's own increment steps past it.
                i = end;
                continue;
            }
        }
        out += EscapeHTML(std::string_view(&c, 1));
    }
    return out;
}

// The value of attribute name in a tag's attribute text, entities of it left as written.
std::string TagAttribute(std::string_view attributes, std::string_view name)
{
    size_t i = 0;
    while (i < attributes.size()) {
        while (i < attributes.size() &&
               (std::isspace(static_cast<unsigned char>(attributes[i])) || attributes[i] == '/'))
            ++i;
        const size_t nameStart = i;
        while (i < attributes.size() && attributes[i] != '=' &&
               !std::isspace(static_cast<unsigned char>(attributes[i])))
            ++i;
        // Attribute names are compared in lower case, so the caller must pass name in lower case.
        // HREF matches "href".
        const std::string found = Lower(attributes.substr(nameStart, i - nameStart));
        while (i < attributes.size() && std::isspace(static_cast<unsigned char>(attributes[i]))) ++i;
        std::string value;
        if (i < attributes.size() && attributes[i] == '=') {
            ++i;
            while (i < attributes.size() && std::isspace(static_cast<unsigned char>(attributes[i]))) ++i;
            if (i < attributes.size() && (attributes[i] == '"' || attributes[i] == '\'')) {
                const char quote = attributes[i++];
                // A value whose closing quote is missing takes the rest of the text, and the scan
                // ends there.
                const size_t end = attributes.find(quote, i);
                value = std::string(attributes.substr(i, end == std::string_view::npos ? end : end - i));
                i = end == std::string_view::npos ? attributes.size() : end + 1;
            } else {
                const size_t start = i;
                while (i < attributes.size() && !std::isspace(static_cast<unsigned char>(attributes[i]))) ++i;
                value = std::string(attributes.substr(start, i - start));
            }
        }
        if (found == name) return value;
        if (found.empty() && i == nameStart) ++i;
    }
    return {};
}

// An href's scheme with entities and control characters taken out, as a browser reads it.
std::string DecodedScheme(std::string_view href)
{
    std::string plain;
    for (size_t i = 0; i < href.size() && plain.size() < 16; ++i) {
        const unsigned char c = static_cast<unsigned char>(href[i]);
        if (c <= ' ') continue;
        // This answer matches neither web scheme, so the caller drops the link's target. It
        // applies only to an ampersand met before sixteen characters are collected; one further
        // along in a query is not reached.
        if (c == '&') return "entity";  // "&#106;avascript:" and the like are not taken
        plain += static_cast<char>(std::tolower(c));
    }
    return plain;
}

}  // namespace

// Copies the text between tags with escaping and writes the tags in kKept anew from their names,
// so the attributes of the original are lost, apart from an anchor's web address. Other tags
// vanish but their text stays: "<span>Hi</span>" gives "Hi". Tags are not balanced: an end tag is
// written whether or not it was opened.
std::string CleanEventDescription(std::string_view html)
{
    static const char* const kKept[] = {"b", "i", "u", "em", "strong", "p", "br", "ul", "ol", "li", "a"};
    std::string out;
    size_t i = 0;
    while (i < html.size()) {
        const size_t open = html.find('<', i);
        out += EscapeKeepingEntities(html.substr(i, open == std::string_view::npos ? open : open - i));
        if (open == std::string_view::npos) break;
        if (html.compare(open, 4, "<!--") == 0) {
            const size_t end = html.find("-->", open + 4);
            i = end == std::string_view::npos ? html.size() : end + 3;
            continue;
        }
        const size_t close = html.find('>', open + 1);
        if (close == std::string_view::npos) {
            // A '<' with no '>' after it is not a tag, so the rest is shown as text: "5 < 6"
            // becomes "5 &lt; 6".
            out += EscapeHTML(html.substr(open));
            break;
        }
        std::string_view tag = html.substr(open + 1, close - open - 1);
        const bool closing = !tag.empty() && tag[0] == '/';
        if (closing) tag.remove_prefix(1);
        // The name ends at the first character that is not a letter or digit, so "br/" and "br /"
        // both read as "br".
        size_t nameEnd = 0;
        while (nameEnd < tag.size() && std::isalnum(static_cast<unsigned char>(tag[nameEnd]))) ++nameEnd;
        const std::string name = Lower(tag.substr(0, nameEnd));
        i = close + 1;
        if (!closing && (name == "script" || name == "style")) {
            // The content goes too, up to the matching end tag (or the end of the text).
            const std::string lower = Lower(html.substr(i));
            // Found in the lowered copy, which starts at i, so i is added to turn the position
            // into one in html.
            const size_t end = lower.find("</" + name);
            if (end == std::string::npos) break;
            const size_t endClose = html.find('>', i + end);
            i = endClose == std::string_view::npos ? html.size() : endClose + 1;
            continue;
        }
        bool kept = false;
        for (const char* k : kKept) kept = kept || name == k;
        if (!kept) continue;
        if (closing) {
            out += "</" + name + ">";
        } else if (name == "a") {
            const std::string href = TagAttribute(tag.substr(nameEnd), "href");
            const std::string scheme = DecodedScheme(href);
            if (scheme.rfind("http://", 0) == 0 || scheme.rfind("https://", 0) == 0)
                out += "<a href=\"" + EscapeHTML(href) + "\">";
            else
                out += "<a>";
        } else {
            out += "<" + name + ">";
        }
    }
    return out;
}

// Prefers the street address and falls back on the coordinates. "12 Main St" starts with a number
// and is used; "Main St 12" reads as 0 and goes on to name@latitude,longitude. With neither, the
// result is empty and ClubEventPage leaves out the link.
std::string ClubEventMapLink(const NSNEvent& event, const std::string& mapHost)
{
    std::string query;
    // An address that starts with a house number is taken with its city and state.
    if (std::atoi(event.locationAddress.c_str()) != 0 && !event.locationCity.empty() && !event.locationState.empty())
        query = event.locationAddress + " " + event.locationCity + ", " + event.locationState;
    else if (!event.locationLatitude.empty() && !event.locationLongitude.empty())
        query = event.locationName + "@" + event.locationLatitude + "," + event.locationLongitude;
    else
        return {};
    QUrl url(QString::fromStdString(mapHost + "/maps"));
    QUrlQuery items;
    items.addQueryItem("q", QString::fromStdString(query));
    url.setQuery(items);
    return url.toString(QUrl::FullyEncoded).toStdString();
}

std::string ClubEventPage(const NSNEvent& event, const std::string& sheet, const std::string& mapHost)
{
    const auto e = [](const std::string& text) { return EscapeHTML(text); };
    // The place in lines, each made of the parts the feed gives (an event without a city and
    // state has no line of a lone comma).
    std::string location;
    {
        // The separators appear only between parts that exist: "Springfield", "IL" and "62701"
        // give "Springfield, IL 62701", and a zip code alone gives just "62701".
        const std::string region = event.locationCity +
                                   (!event.locationCity.empty() && !event.locationState.empty() ? ", " : "") +
                                   event.locationState;
        const std::string cityLine =
            region + (!region.empty() && !event.locationZip.empty() ? " " : "") + event.locationZip;
        std::vector<std::string> lines;
        for (const std::string* part : {&event.locationName, &event.locationAddress, &cityLine})
            if (!part->empty()) lines.push_back(e(*part));
        // The map link is added only below at least one line of text, so an event with nothing but
        // coordinates gets no location row.
        if (!lines.empty()) {
            const std::string map = ClubEventMapLink(event, mapHost);
            if (!map.empty()) lines.push_back("<a href=\"" + e(map) + "\">Map It</a>");
            for (size_t i = 0; i < lines.size(); i++) location += (i ? "<br>" : "") + lines[i];
        }
    }
    // A range is written only when there is an end date that differs from the start.
    const std::string date = event.startDate == event.endDate || event.endDate.empty()
                                 ? event.startDate
                                 : event.startDate + " to " + event.endDate;
    // Without a start time the result is empty even if an end time is given, and the row is then
    // left out below.
    const std::string time = event.endTime.empty() || event.endTime == event.startTime || event.startTime.empty()
                                 ? event.startTime
                                 : event.startTime + " to " + event.endTime;
    // Label and value go in as they are, so callers escape the value first. The location is passed
    // unescaped here because its lines were escaped one by one and already contain markup.
    const auto row = [](const char* label, const std::string& value, bool top = false) {
        return std::string("<tr><td align=\"right\"") + (top ? " valign=\"top\"" : "") + ">" + label + "</td><td>" +
               value + "</td></tr>";
    };
    std::string page = "<html><head>";
    page += "<link rel=\"stylesheet\" type=\"text/css\" href=\"" + e(sheet) + "\"/>";
    page += "<meta name=\"viewport\" content=\"initial-scale = 1.0\" /></head>";
    page += "<div align=\"center\"><b><h1>" + e(event.title) + "</h1></b></div><hr>";
    page += "<table border=\"0\" cellpadding=\"4\">";
    page += row("Date:", e(date));
    if (!time.empty()) page += row("Time:", e(time));
    if (!event.clubName.empty()) page += row("Club:", e(event.clubName));
    if (!location.empty()) page += row("Location:", location, true);
    if (!event.clubPhone.empty()) page += row("Phone:", e(event.clubPhone));
    page += "</table><hr>";
    // The event's own page is offered only when it is a web page.
    if (IsWebURL(event.eventURL)) page += "<p><a href=\"" + e(event.eventURL) + "\">Event Web Page</a></p>";
    // The description may carry markup of its own, so it goes through the tag filter instead of
    // being escaped whole like the other fields.
    page += CleanEventDescription(event.description);
    page += "</html>";
    return page;
}

}  // namespace help
