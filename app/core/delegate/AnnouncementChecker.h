// A one-time message to every user of a release: a small text file on the news host whose first
// line is the title, the second the message and the third (optional) a link. A text already
// shown (kept under "LastAnnouncement") is not shown again.
#pragma once

#include <memory>
#include <optional>
#include <string>

namespace fnd {
class UserDefaults;
}

namespace app {

class AnnouncementChecker {
public:
    class Delegate {
    public:
        virtual ~Delegate() = default;
        virtual void noAnnouncement() = 0;
        // The link is empty when the announcement has none.
        virtual void showAnnouncementWithTitle_text_url(const std::string& title, const std::string& text,
                                                        const std::string& url) = 0;
    };
    struct Announcement {
        std::string title, text, url;
        std::string whole;  // the file's text with its line ends made line feeds
    };

    static constexpr const char* kPath = "/announcements/zenithara7/iOS/announcement.txt";
    static constexpr const char* kLastAnnouncementKey = "LastAnnouncement";
    // The news host: a setting ("AnnouncementHost") with this default, a placeholder that serves
    // nothing: the application starts no check while the setting holds it (hostIsSet).
    static constexpr const char* kDefaultHost = "https://news.zenithara.example";
    static constexpr const char* kHostKey = "AnnouncementHost";
    static std::string host(const fnd::UserDefaults& defaults);
    static bool hostIsSet(const fnd::UserDefaults& defaults) { return host(defaults) != kDefaultHost; }
    static constexpr size_t kMaxBytes = 64 * 1024;

    // The last announcement shown is kept in defaults.
    AnnouncementChecker(Delegate& delegate, fnd::UserDefaults& defaults) : delegate_(delegate), defaults_(defaults) {}
    ~AnnouncementChecker() { *alive_ = false; }

    // Downloads the file; the delegate is called once, on the main loop.
    void checkForAnnouncement();
    // The file's text as an announcement; nothing for fewer than two lines or text that is not UTF-8.
    static std::optional<Announcement> parse(const std::string& body);
    // The text as the alerts show it: plain text, never read as markup.
    static std::string displayText(const std::string& text);

    const std::string& announcementTitle() const { return title_; }
    const std::string& announcementText() const { return text_; }
    const std::string& announcementURL() const { return url_; }

private:
    void finish(const std::optional<Announcement>& announcement);

    Delegate& delegate_;
    fnd::UserDefaults& defaults_;
    std::string title_, text_, url_;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace app
