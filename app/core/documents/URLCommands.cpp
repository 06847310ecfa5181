/*
 * Works out from a URL's text what it asks for and carries that out through the Target.
 * actionForURL decides without side effects; applicationHandleOpenURL waits until the target is
 * ready, offers own-scheme URLs to the telescope hand-shake, sends universal links to
 * continueUserActivity and gives the rest to perform. Settings that arrive as text or by download
 * both end in showSettingsBytes, which passes them on as a temporary file. Work that finishes
 * later is either cancelled by the destructor or checks alive_ before it touches the object.
 */
#include "URLCommands.h"

#include "RunLoop.h"
#include "URL.h"
#include "URLSession.h"
#include "UserDefaults.h"
#include "Utility.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <filesystem>

namespace app {

namespace {

constexpr std::string_view kFileScheme = "file://";
constexpr std::string_view kObjectScheme = "skyobject://";
constexpr std::string_view kSettingsScheme = "skyset://";
constexpr std::string_view kSettingsDocumentStart = "ZenitharaSettingsVersion=";
constexpr double kRetryDelay = 0.5;
constexpr const char* kDefaultAccountWebHost = "https://orbitra.zenithara.example";

// substr cuts the count to the text's length, so a text shorter than the prefix simply compares
// unequal.
bool StartsWith(std::string_view text, std::string_view prefix) { return text.substr(0, prefix.size()) == prefix; }

bool EndsWith(std::string_view text, std::string_view suffix)
{
    // The size test guards the subtraction, which would wrap for a text shorter than the suffix
    // and make substr throw.
    return text.size() >= suffix.size() && text.substr(text.size() - suffix.size()) == suffix;
}

// The UTF-8 text as ISO Latin-1 bytes; nothing when it holds a character beyond U+00FF or is not
// valid UTF-8.
std::optional<std::string> Latin1FromUTF8(std::string_view text)
{
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        const auto c = static_cast<unsigned char>(text[i]);
        if (c < 0x80) {
            out.push_back(char(c));
        } else if ((c == 0xC2 || c == 0xC3) && i + 1 < text.size() &&
                   (static_cast<unsigned char>(text[i + 1]) & 0xC0) == 0x80) {
            // Lead bytes C2 and C3 cover exactly U+0080 to U+00FF. For C3 A9, the low bits 3
            // shifted by six give C0, and joined with 29 they make the single byte E9. The
            // increment inside the index consumes the second byte.
            out.push_back(char(((c & 0x1F) << 6) | (static_cast<unsigned char>(text[++i]) & 0x3F)));
        } else {
            // Reached by a stray continuation byte, a pair cut off at the end and any lead byte of
            // a higher character.
            return std::nullopt;
        }
    }
    return out;
}

// The command word and its argument after "scheme://", as the table of commands reads them.
URLAction CommandAction(std::string_view afterScheme)
{
    // Decoding comes before splitting, so an escaped slash separates components too:
    // "settings%2Fiap" reads as "settings/iap".
    const std::optional<std::string> decoded = fnd::URL::percentDecode(afterScheme);
    if (!decoded) return {};
    std::vector<std::string> components;
    size_t start = 0;
    // Empty parts are dropped: "settings//iap/" gives "settings" and "iap". Start may equal the
    // size after a trailing slash; that last round adds nothing and moves start past the end.
    while (start <= decoded->size()) {
        size_t end = decoded->find('/', start);
        if (end == std::string::npos) end = decoded->size();
        if (end > start) components.push_back(decoded->substr(start, end - start));
        start = end + 1;
    }
    if (components.empty()) return {};
    const std::string& word = components[0];
    const std::string argument = components.size() > 1 ? components[1] : std::string();
    using Kind = URLAction::Kind;
    URLAction action;
    // Set before the word is looked at, so an unknown command is still offered to the telescope
    // hand-shake although its kind stays Ignore.
    action.ownScheme = true;
    if (word == "settings") {
        // The exact count makes "settings/iap/x" an ignored command instead of a near match.
        if (components.size() == 2 && argument == "iap") action.kind = Kind::ShowOnDemandData;
        if (components.size() == 2 && argument == "orbitra") action.kind = Kind::ShowAccountSettings;
    } else if (word == "featuredevent") {
        action.kind = Kind::ShowFeaturedEvent;
        // Stays empty when the URL names no event; components after the second are dropped.
        action.argument = argument;
    } else if (word == "relayo") {
        // The own-scheme form of a live-sharing link: <scheme>://relayo/<status identifier>.
        if (components.size() == 2) {
            // Two components are required, and since empty ones were dropped the identifier can't
            // be empty here.
            action.kind = Kind::FollowObservingStatus;
            action.argument = argument;
        }
    } else if (word == "eclipse") {
        if (components.size() == 1) action.kind = Kind::ShowEclipse;
    } else if (word == "tonight") {
        // An argument that is absent or not listed here falls through to the tonight panel, so
        // "tonight/other" acts like "tonight".
        if (argument == "calendar")
            action.kind = Kind::ShowCalendar;
        else if (argument == "events" || argument == "event")
            action.kind = Kind::ShowEventsFinder;
        else
            action.kind = Kind::ShowTonight;
    }
    return action;
}

// A link and a reference address compared as the universal links are: both percent-decoded and
// lower-cased, the link beginning with the reference.
bool LinkBeginsWith(std::string_view link, const std::string& reference)
{
    auto fold = [](std::string_view text) {
        // Text that can't be decoded is compared as it stands. The unsigned char in the next line
        // matters because tolower is undefined for negative values.
        std::string out = fnd::URL::percentDecode(text).value_or(std::string(text));
        std::transform(out.begin(), out.end(), out.begin(), [](unsigned char c) { return char(std::tolower(c)); });
        return out;
    };
    const std::string base = fold(reference);
    return StartsWith(fold(link), base);
}

std::string ReferenceAddress(std::string_view webHost, std::string_view path, std::string_view fragment)
{
    std::string host(webHost);
    while (!host.empty() && host.back() == '/') host.pop_back();
    return host + std::string(path) + "#" + std::string(fragment);
}

// The last path component of a link's fragment ("" when it has none, or ends with "/").
std::string FragmentLastComponent(std::string_view link)
{
    // Works on the link as received, not on the lower-cased form used for matching, so the
    // identifier keeps its case: "#observing-status/Ab12" gives "Ab12". A fragment without a slash
    // is returned whole.
    const size_t hash = link.find('#');
    if (hash == std::string_view::npos) return {};
    // An undecodable fragment becomes empty, which continueUserActivity treats as a link without
    // an identifier.
    const std::string fragment = fnd::URL::percentDecode(link.substr(hash + 1)).value_or("");
    const size_t slash = fragment.rfind('/');
    return slash == std::string::npos ? fragment : fragment.substr(slash + 1);
}

}  // namespace

const std::vector<std::string>& URLCommands::schemes()
{
    static const std::vector<std::string> kSchemes{"zenithara",  "zenitharabasic",  "zenitharaplus",  "zenitharapro",
                                                   "zenithara7", "zenitharabasic7", "zenitharaplus7", "zenitharapro7"};
    return kSchemes;
}

// The type is the key that performActionForShortcutItem looks up, so it has to match what the
// desktop sends back.
const std::vector<URLCommands::QuickAction>& URLCommands::quickActions()
{
    using Kind = URLAction::Kind;
    static const std::vector<QuickAction> kActions{
        {"Calendar", "Calendar", "v7-Calendar", Kind::ShowCalendar},
        {"Events", "Events", "v7-Events", Kind::ShowEventsFinder},
        {"Tonight", "Tonight", "v7-Tonight", Kind::ShowTonight},
        {"Search", "Search", "v7-Search", Kind::ShowSearch},
    };
    return kActions;
}

URLAction URLCommands::actionForURL(std::string_view text)
{
    using Kind = URLAction::Kind;
    if (StartsWith(text, kFileScheme)) {
        const std::optional<fnd::URL> url = fnd::URL::parse(text);
        if (!url) return {};
        const std::string path = url->decodedPath();
        // Only plain absolute paths: no NUL bytes, no escapes that hide a folder change.
        if (path.empty() || path[0] != '/' || path.find('\0') != std::string::npos) return {};
        // The kind of document is chosen by the extension alone; the content is not opened here.
        const std::string name = url->lastPathComponent();
        if (EndsWith(name, ".skyset")) return {Kind::ImportOrViewSettingsFile, path, false};
        if (EndsWith(name, ".skylist")) return {Kind::ImportObservingList, path, false};
        return {};
    }
    if (StartsWith(text, kObjectScheme)) {
        const std::optional<std::string> name = fnd::URL::percentDecode(text.substr(kObjectScheme.size()));
        if (!name || name->empty()) return {};
        return {Kind::FindObject, *name, false};
    }
    if (StartsWith(text, kSettingsScheme)) {
        const std::optional<std::string> payload = fnd::URL::percentDecode(text.substr(kSettingsScheme.size()));
        if (!payload || payload->empty()) return {};
        if (StartsWith(*payload, kSettingsDocumentStart)) {
            // ViewSettingsText carries ISO Latin-1 bytes, so a document with a character outside
            // that set, such as the euro sign, is ignored as a whole.
            std::optional<std::string> bytes = Latin1FromUTF8(*payload);
            if (!bytes) return {};
            return {Kind::ViewSettingsText, std::move(*bytes), false};
        }
        // A document by address: fetched over the web only, never from a local file or another
        // program's scheme.
        const std::optional<fnd::URL> address = fnd::URL::parse(*payload);
        if (!address || (address->scheme() != "http" && address->scheme() != "https") || address->host().empty())
            return {};
        return {Kind::FetchSettings, *payload, false};
    }
    for (const std::string& scheme : schemes()) {
        const std::string prefix = scheme + "://";
        if (StartsWith(text, prefix)) return CommandAction(text.substr(prefix.size()));
    }
    return {};
}

bool URLCommands::isRelayoLink(std::string_view url, std::string_view webHost)
{
    return LinkBeginsWith(url, ReferenceAddress(webHost, "/relayo/", "observing-status/"));
}

bool URLCommands::isSharedSettingsLink(std::string_view url, std::string_view webHost)
{
    // Two fragment forms are accepted, "#/saved-settings/" and "#SavedSettings"; the second needs
    // no slash after it.
    return LinkBeginsWith(url, ReferenceAddress(webHost, "/shared.html", "/saved-settings/")) ||
           LinkBeginsWith(url, ReferenceAddress(webHost, "/shared.html", "SavedSettings"));
}

// Read from the store at each use, so a changed setting applies to the next link. The default
// serves when no value is stored.
std::string URLCommands::accountWebHost(const fnd::UserDefaults& defaults)
{
    return defaults.stringForKey("AccountWebHost").value_or(kDefaultAccountWebHost);
}

URLCommands::URLCommands(Target& target, const fnd::UserDefaults& defaults)
    : URLCommands(target, defaults, fnd::RunLoop::main())
{}

// Target, store and loop are held by reference and must outlive this object.
URLCommands::URLCommands(Target& target, const fnd::UserDefaults& defaults, fnd::RunLoop& loop)
    : target_(target), defaults_(defaults), loop_(loop)
{}

URLCommands::~URLCommands()
{
    *alive_ = false;
    // The delayed calls capture this without testing alive_, so they must be cancelled here by
    // their key. Posted blocks and fetches can't be recalled this way and test the flag instead.
    loop_.cancelPreviousPerformRequests(this);
}

// May run several times for one URL: nothing before the readiness test has a side effect, so each
// retry starts again from the text.
void URLCommands::applicationHandleOpenURL(const std::string& text)
{
    const URLAction action = actionForURL(text);
    const bool document = StartsWith(text, kFileScheme);
    // File URLs need the user's data as well as a finished launch; all others need just the
    // launch.
    if (!target_.initialized() || (document && !target_.userDataLoaded())) {
        // The lambda copies the text, since the caller's string may be gone when the delay is
        // over.
        loop_.performAfter(kRetryDelay, this, "applicationHandleOpenURL",
                           [this, text] { applicationHandleOpenURL(text); });
        return;
    }
    // The hand-shake goes first, and when it takes the URL no command is run for it.
    if (action.ownScheme && target_.handleSynScanAppConnectionReturn(text)) return;
    // A live-sharing or shared-settings web link handed to the program is taken as the desktop
    // would hand it on; other web addresses are not the program's.
    const std::string host = accountWebHost(defaults_);
    if (isRelayoLink(text, host) || isSharedSettingsLink(text, host)) {
        // One of the two link tests has just succeeded, so this call won't reach the branch that
        // hands an address back to the desktop.
        continueUserActivity(text);
        return;
    }
    perform(action);
}

// Makes the Target call at once, except for an object search, which is delayed, and a fetch, which
// ends in a callback. The switch has no default, so a compiler can warn when a new Kind is left
// out.
void URLCommands::perform(const URLAction& action)
{
    using Kind = URLAction::Kind;
    switch (action.kind) {
    case Kind::Ignore: break;
    case Kind::ImportOrViewSettingsFile: target_.askImportOrViewSettingsFile(action.argument); break;
    case Kind::ImportObservingList: target_.importOldStyleObservingList(action.argument); break;
    case Kind::FindObject: {
        // Copied because the action is borrowed and may no longer exist when the timer fires.
        const std::string name = action.argument;
        loop_.performAfter(0.1, this, "findAndCenterObject", [this, name] { target_.findAndCenterObject(name); });
        break;
    }
    case Kind::ViewSettingsText: showSettingsBytes(action.argument); break;
    case Kind::FetchSettings: {
        net::HTTPRequest request;
        request.url = action.argument;
        request.timeout = 30;
        // Caps the download at 1048576 bytes.
        request.maxResponseBytes = kMaxSettingsBytes;
        // The request belongs to the shared session and can outlast this object, so the callback
        // holds the flag weakly and does not prolong its life.
        std::weak_ptr<bool> alive = alive_;
        net::URLSession::shared().dataTask(std::move(request),
                                           [this, alive](const net::HTTPResponse& response, const fnd::Error* error) {
                                               const auto stillAlive = alive.lock();
                                               // Must stay ahead of any use of this: the lock fails
                                               // once the object is destroyed, and the flag is
                                               // already false while it is being destroyed.
                                               if (!stillAlive || !*stillAlive) return;
                                               // The error is tested before the status code. A
                                               // failed fetch ends quietly, without a call to the
                                               // target.
                                               if (error || response.statusCode < 200 || response.statusCode > 299)
                                                   return;
                                               showSettingsBytes(response.body);
                                           });
        break;
    }
    case Kind::ShowOnDemandData: target_.showOnDemandData(); break;
    case Kind::ShowAccountSettings: target_.showAccountSettings(); break;
    case Kind::ShowFeaturedEvent: target_.showFeaturedEvent(action.argument); break;
    case Kind::ShowCalendar: target_.showCalendar(); break;
    case Kind::ShowEventsFinder: target_.showEventsFinder(); break;
    case Kind::ShowEclipse: target_.showEclipsePage(); break;
    case Kind::ShowTonight: target_.showTonightAtAGlancePanel(); break;
    case Kind::ShowSearch: target_.showSearch(); break;
    case Kind::FollowObservingStatus: target_.askToBeginFollowingObservingStatus(action.argument); break;
    }
}

// The viewer takes a path, so the bytes are written to a temporary file first. Nothing is shown
// when that fails.
void URLCommands::showSettingsBytes(const std::string& bytes)
{
    const std::string path = kit::Utility::temporaryFilePath();
    if (!kit::Utility::writeString_toPath(bytes, path)) return;
    // The target has to read the file during this call, because it is removed right afterwards.
    target_.showSettingsAtPath(path, "");
    std::error_code ignored;
    std::filesystem::remove(path, ignored);
}

// Recognised links are consumed here even when they lack an identifier; the rest go back to the
// desktop.
bool URLCommands::continueUserActivity(const std::string& webURL)
{
    const std::string host = accountWebHost(defaults_);
    if (isRelayoLink(webURL, host)) {
        const std::string user = FragmentLastComponent(webURL);
        if (!user.empty())
            loop_.post([this, user, alive = std::weak_ptr<bool>(alive_)] {
                if (auto a = alive.lock(); a && *a) target_.askToBeginFollowingObservingStatus(user);
            });
        // True also for an empty identifier, so that a damaged link is not opened in the browser
        // instead.
        return true;
    }
    if (isSharedSettingsLink(webURL, host)) {
        const std::string record = FragmentLastComponent(webURL);
        // Unlike the follow request above, this reaches the target before the method returns.
        if (!record.empty()) target_.showSharedSettingsRecord(record);
        return true;
    }
    target_.openURL(webURL);
    return false;
}

void URLCommands::performActionForShortcutItem(const std::string& type, const std::function<void(bool)>& completion)
{
    for (const QuickAction& quick : quickActions()) {
        if (quick.type != type) continue;
        // Goes straight to perform, without the readiness wait of applicationHandleOpenURL.
        perform({quick.action, {}, false});
        break;
    }
    // Runs for an unknown type too. The test is needed because calling an empty std::function
    // throws.
    if (completion) completion(true);
}

}  // namespace app
