// The featured story of the tonight screen: an article page of the maker's site, read for its
// Open Graph and article meta tags. Pages are outside input: a page larger than kMaxArticleBytes
// is refused, the parser never loads anything the page names (no network, no external entities,
// no DTD), scripts are never run, and only the first meta element of each wanted property is
// read. The tree is walked without recursion, so a deeply nested page costs no stack.
#pragma once

#include <QDate>

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace tonight {

struct ArticleMeta {
    // The "content" attributes of the first meta element with each property; absent when the
    // page has no such element.
    std::optional<std::string> title;  // og:title
    std::optional<std::string> description;  // og:description
    std::optional<std::string> image;  // og:image
    std::optional<std::string> publishedTime;  // article:published_time
};

constexpr size_t kMaxArticleBytes = 2 * 1024 * 1024;

// The page's meta tags; none when the bytes or the content type are missing or the page is
// larger than the bound. The content type's "charset" parameter names the text encoding (an
// encoding the parser does not know is left to the page's own declaration).
std::optional<ArticleMeta> ReadArticleMeta(std::string_view page, std::string_view contentType);

// The article's date: "article:published_time" as yyyy-MM-dd; a full ISO 8601 timestamp gives
// the date written at its start. Absent or unreadable: today.
QDate ArticleDate(const ArticleMeta& meta, const QDate& today);

// The plain text of an HTML fragment (a picture's description): text nodes in document order,
// block elements and <br> as line breaks, scripts and styles dropped, nothing loaded.
std::string HTMLToPlainText(std::string_view html);

// The featured article's address: host + "/zenithara-feature-articles/<LOCALE>/featured.html".
std::string FeaturedArticleURL(std::string_view host, std::string_view preferredLocale);
// The address the in-app browser opens: the article with its theme's style sheet, "NightVision"
// or "Onyx", followed by "-iPad" on a large screen.
std::string ArticleBrowserURL(std::string_view articleURL, bool nightVision, bool largeScreen);
// Whether a picture address named by a page may be downloaded: only http and https (never
// "javascript:", "file:" or "data:" addresses).
bool PageLinkAllowed(std::string_view url);
// Whether a reply's status carries the page (200 to 399).
constexpr bool ArticleReplyAccepted(int status) { return status >= 200 && status <= 399; }

}  // namespace tonight
