/*
 * Fetches a small text file, splits it into a title, a message and an optional link, and tells a
 * delegate whether there is something new to show. The reply's body goes through parse to finish,
 * which compares the whole text with the one stored in the defaults. Failed requests, unusable
 * bodies and repeats end in noAnnouncement.
 */
#include "AnnouncementChecker.h"

#include "URLSession.h"
#include "UserDefaults.h"

#include <QString>

#include <cstdio>
#include <vector>

namespace app {

namespace {

// Searching backwards from position 0 can match only at the start, so the rest of the text is not
// scanned.
bool StartsWith(const std::string& text, const char* prefix) { return text.rfind(prefix, 0) == 0; }

// Decoding puts replacement characters in place of invalid bytes, so such text no longer equals
// its input once encoded again.
bool IsUTF8(const std::string& text)
{
    return QString::fromUtf8(text.data(), qsizetype(text.size())).toUtf8() == QByteArray(text.data(), text.size());
}

}  // namespace

std::optional<AnnouncementChecker::Announcement> AnnouncementChecker::parse(const std::string& body)
{
    if (!IsUTF8(body)) return std::nullopt;
    Announcement announcement;
    for (size_t i = 0; i < body.size(); i++) {
        // Drops a carriage return only before a line feed: "a\r\nb" becomes "a\nb", while a lone
        // one stays.
        if (body[i] == '\r' && i + 1 < body.size() && body[i + 1] == '\n') continue;
        announcement.whole.push_back(body[i]);
    }
    std::vector<std::string> lines;
    size_t start = 0;
    // What follows the last line feed is a line too, even when empty: "Title\n" gives "Title" and
    // "", which is enough for the check below.
    for (;;) {
        const size_t end = announcement.whole.find('\n', start);
        lines.push_back(announcement.whole.substr(start, end == std::string::npos ? std::string::npos : end - start));
        if (end == std::string::npos) break;
        start = end + 1;
    }
    if (lines.size() < 2) return std::nullopt;
    announcement.title = lines[0];
    announcement.text = lines[1];
    // A third line with another start leaves url empty but remains part of whole.
    if (lines.size() > 2 &&
        (StartsWith(lines[2], "http://") || StartsWith(lines[2], "https://") || StartsWith(lines[2], "zenithara")))
        announcement.url = lines[2];
    return announcement;
}

std::string AnnouncementChecker::displayText(const std::string& text)
{
    // Rich text with every character escaped: the alert shows exactly the characters sent.
    QString escaped = QString::fromStdString(text).toHtmlEscaped();
    // Must follow the escaping, which would otherwise turn the break tags into visible text.
    escaped.replace('\n', QStringLiteral("<br>"));
    return "<qt>" + escaped.toStdString() + "</qt>";
}

std::string AnnouncementChecker::host(const fnd::UserDefaults& defaults)
{
    const std::optional<std::string> set = defaults.stringForKey(kHostKey);
    return set && !set->empty() ? *set : kDefaultHost;
}

void AnnouncementChecker::checkForAnnouncement()
{
    net::HTTPRequest request;
    request.url = host(defaults_) + kPath;
    request.timeout = 30;
    request.maxResponseBytes = kMaxBytes;
    request.headers.emplace_back("Cache-Control", "no-cache");
    std::weak_ptr<bool> alive = alive_;
    net::URLSession::shared().dataTask(
        std::move(request), [this, alive](const net::HTTPResponse& response, const fnd::Error* error) {
            // Tested before any member is touched, since the reply may arrive after the checker is
            // destroyed.
            const auto stillAlive = alive.lock();
            if (!stillAlive || !*stillAlive) return;
            if (error) {
                std::fprintf(stderr, "Request for announcement data failed: %s\n", error->description().c_str());
                finish(std::nullopt);
                return;
            }
            if (response.statusCode < 200 || response.statusCode > 399) {
                finish(std::nullopt);
                return;
            }
            finish(parse(response.body));
        });
}

void AnnouncementChecker::finish(const std::optional<Announcement>& announcement)
{
    fnd::UserDefaults& defaults = defaults_;
    // With nothing stored the optional differs from every text, so a first announcement passes. A
    // change in any line, even past the third, makes it new.
    if (!announcement || defaults.stringForKey(kLastAnnouncementKey) == announcement->whole) {
        delegate_.noAnnouncement();
        return;
    }
    title_ = announcement->title;
    text_ = announcement->text;
    url_ = announcement->url;
    // Stored before the delegate is called, so the text counts as shown from here on.
    defaults.setString(kLastAnnouncementKey, announcement->whole);
    defaults.synchronize();
    delegate_.showAnnouncementWithTitle_text_url(title_, text_, url_);
}

}  // namespace app
