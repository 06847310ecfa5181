/*
 * Fetches a public calendar's entries as SkyEvent values, and turns settings documents linked from
 * an entry into offers to the user. A calendar download builds its request from user defaults,
 * sends it and parses the reply with a copy of the chart's calendar. A settings link goes through
 * extraction, the extension test, the fetch, a temporary file and validation before the offer is
 * called. The offer hook and the log sink are process-wide and guarded by one mutex, while an
 * atomic counter follows temporary files from offer to answer.
 */
#include "CalendarFeed.h"

#include "AppTheme.h"
#include "CSkyTime.h"
#include "KVAlertController.h"
#include "Localized.h"
#include "SettingsDocumentImport.h"
#include "Utility.h"
#include "ZenitharaAppDelegate.h"

#include <Files.h>
#include <OutsideJSON.h>
#include <RunLoop.h>
#include <URL.h>
#include <URLError.h>
#include <URLSession.h>
#include <UserDefaults.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cstdio>
#include <filesystem>
#include <mutex>
#include <string_view>
#include <utility>

namespace tonightscreen {

namespace {

// Guards gOffer and gLogSink. Both are copied under the lock and called after its release, so a
// hook may itself log or set a hook without locking this non-recursive mutex twice.
std::mutex gHooksMutex;
CalendarFeed::Offer gOffer;
std::function<void(const std::string&)> gLogSink;
// Raised just before an offer is called and lowered by its finished callback; a document still
// being fetched or refused by validation is not counted.
std::atomic<int> gPending{0};

// An empty stored value counts as unset, so clearing a setting brings its fallback back.
std::string Setting(const fnd::UserDefaults& defaults, const char* key, const char* fallback)
{
    const std::optional<std::string> value = defaults.stringForKey(key);
    return value && !value->empty() ? *value : std::string(fallback);
}

// Every occurrence of secret in text replaced by a mark.
std::string Masked(std::string text, const std::string& secret)
{
    // An empty secret would be found at each position again and the loop below would not end.
    if (secret.empty()) return text;
    for (size_t at = text.find(secret); at != std::string::npos; at = text.find(secret, at))
        text.replace(at, secret.size(), "(hidden)");
    return text;
}

// The Julian date of a "start" or "end" object: "dateTime" when present and not null, else
// "date"; fallback when it has neither.
double DateOf(const CSkyTime& chart, const nlohmann::json& when, double fallback)
{
    // A null "dateTime" falls through to "date". The fallback stands only for the absence of both:
    // a value that cannot be had as a string is parsed as empty text.
    const auto dateTime = when.find("dateTime");
    if (dateTime != when.end() && !dateTime->is_null()) {
        const std::string text = fnd::jsonAs<std::string>(*dateTime).value_or(std::string());
        return chart.parseDateTime(text.c_str(), CalendarFeed::kDateFormat);
    }
    // All-day entries of the Calendar API carry a plain date, so this format has no time of day.
    const auto date = when.find("date");
    if (date != when.end()) {
        const std::string text = fnd::jsonAs<std::string>(*date).value_or(std::string());
        return chart.parseDateTime(text.c_str(), "%Y-%m-%d");
    }
    return fallback;
}

// A missing member and one that is not usable as text both give an empty string, so an item
// without a description still makes an entry.
std::string StringMember(const nlohmann::json& item, const char* key)
{
    const auto it = item.find(key);
    return it == item.end() ? std::string() : fnd::jsonAs<std::string>(*it).value_or(std::string());
}

// Passes the temporary file at path on to the offer. The offer must call finished exactly once:
// the first call removes the file, and a second would lower gPending again.
void OfferDocument(const std::string& path, const std::string& title)
{
    CalendarFeed::Offer offer;
    {
        std::lock_guard<std::mutex> lock(gHooksMutex);
        offer = gOffer;
    }
    // Counted before the offer is called, since an offer may answer at once and the count would
    // otherwise pass through -1.
    ++gPending;
    auto finished = [path] {
        // A file that is already gone is no reason to stop: the count has to drop in either case.
        std::error_code ignored;
        std::filesystem::remove(path, ignored);
        --gPending;
    };
    if (!offer) offer = CalendarFeed::alertOffer(nullptr);
    offer(path, title, finished);
}

// Completes one link's fetch. Each failing step logs its reason and returns, so the offer is
// reached only by a document that was fetched, written and validated.
void DocumentArrived(const std::string& link, const std::string& title, const net::HTTPResponse& response,
                     const fnd::Error* error, const std::function<void()>& unreachable)
{
    // An error of the HTTP domain is logged below without calling unreachable; errors of other
    // domains do both.
    if (error && error->domain != net::URLError::kHTTPDomain && unreachable) unreachable();
    // Narrower than the calendar reply's range: a 304 passes there but is refused here.
    if (error || response.statusCode < 200 || response.statusCode > 299) {
        CalendarFeed::log("Settings document " + link + " not fetched: " +
                          (error ? error->description() : "status " + std::to_string(response.statusCode)));
        return;
    }
    const std::string path = kit::Utility::temporaryFilePath() + ".skyset";
    fnd::Error failure;
    if (!fnd::Files::writeAtomically(path, response.body, &failure)) {
        CalendarFeed::log("Settings document " + link + " not written: " + failure.description());
        return;
    }
    // Validated before the offer, so the user is not asked about a file that is no settings
    // document. A refused file is removed here because no finished callback will exist to do it.
    if (!app::SettingsDocumentImport::validateDocument(path, &failure)) {
        CalendarFeed::log("Settings document " + link + " refused: " + failure.description());
        std::error_code ignored;
        std::filesystem::remove(path, ignored);
        return;
    }
    OfferDocument(path, title);
}

}  // namespace

// Both URLs share one head and one tail and differ in the key's value alone, so the masked one
// still shows the range and the calendar in a log line.
CalendarFeed::Request CalendarFeed::requestForRange(const fnd::UserDefaults& defaults, const CSkyTime& chart,
                                                    double minJD, double maxJD)
{
    const std::string identifier = Setting(defaults, kCalendarIdentifierKey, "");
    const std::string key = Setting(defaults, kAPIKeyKey, "");
    if (identifier.empty() || key.empty()) return {};
    char minText[64] = "", maxText[64] = "";
    // The range is written in UTC to match timeZone=UTC in the query: Julian date 2451545.25
    // becomes "2000-01-01T18:00:00Z".
    chart.formatUTDateTime(minText, sizeof minText, kDateFormat, minJD);
    chart.formatUTDateTime(maxText, sizeof maxText, kDateFormat, maxJD);
    using Allowed = fnd::URL::Allowed;
    std::string calendar = fnd::URL::percentEncode(identifier, Allowed::Path);
    // A slash left by the path encoding would split the identifier into two path segments, so
    // "a/b" is made "a%2Fb". The replacement holds no slash, which lets the search resume at the
    // same place.
    for (size_t at = calendar.find('/'); at != std::string::npos; at = calendar.find('/', at))
        calendar.replace(at, 1, "%2F");
    auto value = [](const std::string& text) { return fnd::URL::percentEncode(text, Allowed::QueryValue); };
    // Trailing slashes go because the path appended below starts with its own.
    std::string host = Setting(defaults, kHostKey, kDefaultHost);
    while (!host.empty() && host.back() == '/') host.pop_back();
    const std::string head = host + "/calendar/v3/calendars/" + calendar + "/events?key=";
    const std::string tail =
        "&futureevents=true&alt=json&orderBy=startTime&singleEvents=true&timeZone=UTC&timeMin=" + value(minText) +
        "&timeMax=" + value(maxText);
    return {head + value(key) + tail, head + "(hidden)" + tail};
}

std::vector<SkyEvent> CalendarFeed::parseReply(const CSkyTime& chart, const std::string& body)
{
    std::vector<SkyEvent> entries;
    const nlohmann::json reply = fnd::parseOutsideJSON(body);
    if (!reply.is_object()) return entries;
    const auto items = reply.find("items");
    if (items == reply.end() || !items->is_array()) return entries;
    for (const nlohmann::json& item : *items) {
        if (!item.is_object()) continue;
        const auto start = item.find("start");
        // An item without a start object cannot be placed in time and is skipped; the items after
        // it are still read.
        if (start == item.end() || !start->is_object()) continue;
        SkyEvent entry;
        // A start object with neither date field gives plus infinity, and a missing end gives
        // minus infinity. The entry is kept, and the non-finite value marks the unknown date.
        entry.jdStart = DateOf(chart, *start, kInfinity);
        const auto end = item.find("end");
        entry.jdEnd = end != item.end() && end->is_object() ? DateOf(chart, *end, -kInfinity) : -kInfinity;
        entry.title = StringMember(item, "summary");
        entry.description = StringMember(item, "description");
        entries.push_back(std::move(entry));
    }
    return entries;
}

void CalendarFeed::downloadCalendarForMinJD_maxJD_withBlock(const fnd::UserDefaults& defaults, const CSkyTime* chart,
                                                            double minJD, double maxJD, Block block)
{
    // A missing chart gives an empty request and so takes the same way out as a missing setting.
    const Request request = chart ? requestForRange(defaults, *chart, minJD, maxJD) : Request();
    if (request.url.empty()) {
        // Posted instead of called, so the caller's block does not run inside this call.
        fnd::RunLoop::main().post([block] {
            if (block) block(false, {});
        });
        return;
    }
    net::HTTPRequest get("GET", request.url);
    get.maxResponseBytes = kMaxReplyBytes;
    // Kept for the reply, because an error's description may quote the full URL with the key in
    // it.
    const std::string key = Setting(defaults, kAPIKeyKey, "");
    const std::string masked = request.maskedURL;
    // The reply comes later, when the chart may have moved to another date or be gone, so the
    // callback owns a copy and does not touch the caller's pointer.
    auto calendar = std::make_shared<const CSkyTime>(*chart);
    net::URLSession::shared().dataTask(
        std::move(get), [block, key, masked, calendar](const net::HTTPResponse& response, const fnd::Error* error) {
            if (error) {
                log(Masked("Calendar request " + masked + " failed: " + error->description(), key));
                if (block) block(false, {});
                return;
            }
            // Statuses up to 399 count as success; a body without usable items then reports true
            // with an empty list.
            if (response.statusCode < 200 || response.statusCode > 399) {
                if (block) block(false, {});
                return;
            }
            if (block) block(true, parseReply(*calendar, response.body));
        });
}

std::string CalendarFeed::calendarURLString(const fnd::UserDefaults& defaults)
{
    std::string language = kit::Utility::resourceDirForLocale();
    // Lower case is needed because the comparison with "en" is exact.
    std::transform(language.begin(), language.end(), language.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return calendarURLString(defaults, kit::AppTheme::isNightVision(), language);
}

std::string CalendarFeed::calendarURLString(const fnd::UserDefaults& defaults, bool nightVision,
                                            const std::string& language)
{
    std::string host = Setting(defaults, kWebHostKey, kDefaultWebHost);
    while (!host.empty() && host.back() == '/') host.pop_back();
    std::string url = host + "/calendar/prod/calendar.html?";
    if (nightVision) url += "cssfile=NightVision.css";
    // The fragment has to come last, after the query: night vision with "de" ends in
    // "?cssfile=NightVision.css#googtrans/de".
    if (!language.empty() && language != "en") url += "#googtrans/" + language;
    return url;
}

std::vector<std::string> CalendarFeed::linksInText(const std::string& text)
{
    // A link is "http://" or "https://" (any case) and the characters after it up to white space,
    // a quote or an angle bracket. One pass over the text: a reply's description may be megabytes.
    const auto startsLink = [&text](size_t at) -> size_t {
        static constexpr std::string_view kSchemes[] = {"https://", "http://"};
        for (std::string_view scheme : kSchemes) {
            // The subtraction cannot wrap, since the scan calls this with at below the text's
            // size.
            if (text.size() - at < scheme.size()) continue;
            bool same = true;
            for (size_t k = 0; k < scheme.size() && same; ++k)
                same = std::tolower(static_cast<unsigned char>(text[at + k])) == scheme[k];
            // The scheme's length, 8 or 7, tells the scan where the rest of the link starts; 0
            // means that no link starts here.
            if (same) return scheme.size();
        }
        return 0;
    };
    const auto endsLink = [](char c) {
        return c == ' ' || (c >= '\t' && c <= '\r') || c == '"' || c == '\'' || c == '<' || c == '>';
    };
    std::vector<std::string> links;
    for (size_t at = 0; at < text.size(); ++at) {
        const size_t scheme = startsLink(at);
        if (scheme == 0) continue;
        size_t end = at + scheme;
        while (end < text.size() && !endsLink(text[end])) ++end;
        // A bare scheme with nothing after it is not a link.
        if (end == at + scheme) continue;
        std::string link = text.substr(at, end - at);
        // The loop's increment then lands on the character that ended the link, so a URL inside
        // this link's query is not reported as a second one.
        at = end - 1;
        // HTML text writes "&" as "&amp;". Searching on from found + 1 steps over the "&" just
        // written, so "&amp;amp;" is decoded once, to "&amp;". Closing punctuation is cut next, so
        // a link at the end of a sentence in brackets loses its ").".
        for (size_t found = link.find("&amp;"); found != std::string::npos; found = link.find("&amp;", found + 1))
            link.replace(found, 5, "&");
        while (!link.empty() && std::string(".,;:!?)]").find(link.back()) != std::string::npos) link.pop_back();
        if (!fnd::URL::parse(link)) continue;
        // Compared after the cleaning, so two spellings that clean to the same link count once, at
        // the first one's place.
        if (std::find(links.begin(), links.end(), link) == links.end()) links.push_back(link);
    }
    return links;
}

bool CalendarFeed::isSettingsDocumentLink(const std::string& link)
{
    const std::optional<fnd::URL> url = fnd::URL::parse(link);
    if (!url) return false;
    std::string path = url->path();
    std::transform(path.begin(), path.end(), path.begin(), [](unsigned char c) { return char(std::tolower(c)); });
    constexpr std::string_view kExtension = ".skyset";
    // The size test comes first and keeps the subtraction from wrapping on a path shorter than the
    // extension.
    return path.size() > kExtension.size() &&
           path.compare(path.size() - kExtension.size(), kExtension.size(), kExtension) == 0;
}

// The delegate is held as a bare pointer until the alert is answered, so it has to live that long.
CalendarFeed::Offer CalendarFeed::alertOffer(app::ZenitharaAppDelegate* delegate)
{
    return [delegate](const std::string& path, const std::string&, std::function<void()> finished) {
        // The application's own question: import into the saved settings, or view in a chart.
        kit::KVAlertController* alert = kit::Utility::makeAlertWithTitle_message(
            app::Localized("Import or View?"),
            app::Localized("Would you like to view this settings file, or import and save a copy?"));
        for (const char* action : {"Import", "View", "Cancel"}) {
            // The untranslated word is kept for the comparisons below; the button itself shows its
            // translation.
            const std::string chosen = action;
            kit::Utility::addAlertAction_toAlert_handler(
                app::Localized(action), alert, [delegate, path, finished, chosen] {
                    // finished comes after the import or the view because it removes the file that
                    // both are given. Cancel goes straight to it.
                    if (delegate && chosen == "Import") delegate->settingsDocumentImport().importSavedSettings(path);
                    if (delegate && chosen == "View") delegate->showSettingsAtFileURL(path);
                    finished();
                });
        }
        kit::Utility::showAlert(alert);
    };
}

// An empty function brings the alert back for documents offered from then on.
void CalendarFeed::setSettingsDocumentOffer(Offer offer)
{
    std::lock_guard<std::mutex> lock(gHooksMutex);
    gOffer = std::move(offer);
}

// An empty function sends the lines to standard error again.
void CalendarFeed::setLogSink(std::function<void(const std::string&)> sink)
{
    std::lock_guard<std::mutex> lock(gHooksMutex);
    gLogSink = std::move(sink);
}

void CalendarFeed::log(const std::string& line)
{
    std::function<void(const std::string&)> sink;
    {
        std::lock_guard<std::mutex> lock(gHooksMutex);
        sink = gLogSink;
    }
    if (sink)
        sink(line);
    else
        std::fprintf(stderr, "%s\n", line.c_str());
}

int CalendarFeed::openSettingsLinks(const std::string& title, const std::string& description,
                                    std::function<void()> unreachable)
{
    // The entry's links share one call of unreachable.
    auto once = std::make_shared<std::function<void()>>(std::move(unreachable));
    // The shared function is emptied before it is called, so a second failing link finds nothing
    // to call. A null callback from the caller is passed over by the same test.
    auto whenUnreachable = [once] {
        if (*once) std::exchange(*once, nullptr)();
    };
    int started = 0;
    for (const std::string& link : linksInText(description)) {
        if (!isSettingsDocumentLink(link)) continue;
        // Counted after the extension test, so ordinary links in the description do not use up the
        // limit: with 20 web links and 8 documents, the 8 are fetched.
        if (started == kMaxLinkedDocuments) break;
        net::HTTPRequest get("GET", link);
        get.timeout = kLinkTimeout;
        get.maxResponseBytes = kMaxLinkedDocumentBytes;
        // Asks caches on the way for a fresh copy, so an edited document is not read in its old
        // state.
        get.header("Cache-Control", "no-cache");
        net::URLSession::shared().dataTask(
            std::move(get), [link, title, whenUnreachable](const net::HTTPResponse& response, const fnd::Error* error) {
                DocumentArrived(link, title, response, error, whenUnreachable);
            });
        ++started;
    }
    return started;
}

int CalendarFeed::pendingDocuments() { return gPending.load(); }

}  // namespace tonightscreen
