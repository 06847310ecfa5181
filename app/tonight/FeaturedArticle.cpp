/*
 * Extracts meta tags and plain text from HTML, and builds or checks the addresses that go with an
 * article. Both readers pass their input to parse, which returns a libxml2 tree owned by Doc, and
 * then walk it by child, sibling and parent pointers instead of recursion. ArticleDate works on
 * the ArticleMeta that ReadArticleMeta fills. The address functions are plain string work and
 * fetch nothing.
 */
#include "FeaturedArticle.h"

#include <libxml/encoding.h>
#include <libxml/HTMLparser.h>
#include <libxml/tree.h>

#include <QRegularExpression>
#include <QString>

#include <algorithm>
#include <array>
#include <cctype>
#include <cstring>
#include <memory>

namespace tonight {
namespace {

struct DocFree {
    void operator()(xmlDoc* doc) const { xmlFreeDoc(doc); }
};
using Doc = std::unique_ptr<xmlDoc, DocFree>;

std::string lower(std::string_view text)
{
    std::string out(text);
    std::transform(out.begin(), out.end(), out.begin(), [](unsigned char c) { return char(std::tolower(c)); });
    return out;
}

// The "charset" parameter of a content type, when the parser knows the encoding.
std::string charsetOf(std::string_view contentType)
{
    const std::string type = lower(contentType);
    const size_t at = type.find("charset=");
    if (at == std::string::npos) return {};
    // Skips the eight characters of "charset=". For text/html; charset="UTF-8" the lowercased
    // remainder loses its quotes and leaves utf-8.
    std::string name = type.substr(at + 8);
    name = name.substr(0, name.find_first_of("; \t"));
    name.erase(std::remove(name.begin(), name.end(), '"'), name.end());
    if (name.empty() || name.size() > 40) return {};
    // The handler is looked up just to learn whether the encoding is known, and is closed again at
    // once because the parser is given the name, not the handler.
    xmlCharEncodingHandler* handler = xmlFindCharEncodingHandler(name.c_str());
    if (!handler) return {};
    xmlCharEncCloseFunc(handler);
    return name;
}

Doc parse(std::string_view html, const std::string& encoding)
{
    // No network, no error output, recovery from broken markup, and none of the options that
    // lift the parser's own depth and size limits.
    const int options = HTML_PARSE_NONET | HTML_PARSE_NOERROR | HTML_PARSE_NOWARNING | HTML_PARSE_RECOVER |
                        HTML_PARSE_NOBLANKS | HTML_PARSE_NOIMPLIED;
    // An empty encoding becomes null, which leaves detection to the parser. The cast to int holds
    // because both callers limit the input to kMaxArticleBytes.
    return Doc(
        htmlReadMemory(html.data(), int(html.size()), nullptr, encoding.empty() ? nullptr : encoding.c_str(), options));
}

std::string propOf(xmlNode* node, const char* name)
{
    // xmlGetProp returns a copy that the caller owns, so it is copied into the string and released
    // with xmlFree. A missing attribute gives an empty string, which is why hasProp exists to tell
    // the two apart.
    xmlChar* value = xmlGetProp(node, reinterpret_cast<const xmlChar*>(name));
    if (!value) return {};
    std::string out(reinterpret_cast<const char*>(value));
    xmlFree(value);
    return out;
}

bool hasProp(xmlNode* node, const char* name)
{
    return xmlHasProp(node, reinterpret_cast<const xmlChar*>(name)) != nullptr;
}

bool named(xmlNode* node, const char* name)
{
    // The comparison is case-sensitive, which suits the HTML parser because it stores element
    // names in lower case.
    return node->type == XML_ELEMENT_NODE && node->name &&
           std::strcmp(reinterpret_cast<const char*>(node->name), name) == 0;
}

}  // namespace

std::optional<ArticleMeta> ReadArticleMeta(std::string_view page, std::string_view contentType)
{
    if (page.empty() || contentType.empty() || page.size() > kMaxArticleBytes) return std::nullopt;
    Doc doc = parse(page, charsetOf(contentType));
    ArticleMeta meta;
    // A page that was accepted but gave no tree yields an empty ArticleMeta, while refused input
    // yields nullopt.
    if (!doc) return meta;
    struct Wanted {
        const char* property;
        std::optional<std::string> ArticleMeta::*field;
    };
    // Pairs each property with the member it fills, so one loop serves them all.
    static constexpr std::array<Wanted, 4> kWanted = {{{"og:title", &ArticleMeta::title},
                                                       {"og:description", &ArticleMeta::description},
                                                       {"og:image", &ArticleMeta::image},
                                                       {"article:published_time", &ArticleMeta::publishedTime}}};
    xmlNode* node = doc->children;
    // Iterative pre-order walk over the whole tree.
    while (node) {
        if (named(node, "meta") && hasProp(node, "property")) {
            const std::string property = propOf(node, "property");
            // The first element wins even when it has no "content": the field is then set to an
            // empty string, and later elements no longer replace it.
            for (const Wanted& wanted : kWanted)
                if (property == wanted.property && !(meta.*wanted.field)) meta.*wanted.field = propOf(node, "content");
        }
        if (node->children) {
            node = node->children;
            continue;
        }
        while (node && !node->next) node = node->parent;
        // The climb above stops at the nearest ancestor with a next sibling. Past the document
        // node there is no parent, so node becomes null and the walk ends.
        if (node) node = node->next;
    }
    return meta;
}

QDate ArticleDate(const ArticleMeta& meta, const QDate& today)
{
    if (!meta.publishedTime) return today;
    // The day must be followed by the end, a "T" or a space. "2024-03-05T22:10:00Z" gives 5 March
    // 2024 with no time zone conversion.
    static const QRegularExpression kDate(QStringLiteral("^(\\d{4})-(\\d{2})-(\\d{2})(?:$|[T ])"));
    const QRegularExpressionMatch match = kDate.match(QString::fromStdString(*meta.publishedTime).trimmed());
    if (!match.hasMatch()) return today;
    const QDate date(match.captured(1).toInt(), match.captured(2).toInt(), match.captured(3).toInt());
    // The pattern checks digits only, so a date such as 2024-02-31 gets this far and falls back to
    // today.
    return date.isValid() ? date : today;
}

std::string HTMLToPlainText(std::string_view html)
{
    if (html.empty()) return {};
    // Longer input is cut at the bound rather than refused as in ReadArticleMeta; the parser's
    // recovery mode copes with a tag split by the cut.
    const std::string_view bounded = html.substr(0, kMaxArticleBytes);
    Doc doc = parse(bounded, "UTF-8");
    if (!doc) return {};
    static constexpr std::array<const char*, 12> kBlocks = {"p",  "div", "br", "li", "tr", "h1",
                                                            "h2", "h3",  "h4", "h5", "h6", "blockquote"};
    std::string text;
    // Adds no break at the start or after another one, so nested blocks give a single line break:
    // "<div><p>a</p></div><p>b</p>" becomes "a", a break, then "b".
    const auto breakLine = [&text] {
        if (!text.empty() && text.back() != '\n') text += '\n';
    };
    xmlNode* node = doc->children;
    while (node) {
        // A skipped element is not descended into; the walk goes straight on to its next sibling.
        bool skip = named(node, "script") || named(node, "style") || named(node, "head");
        if (node->type == XML_TEXT_NODE && node->content) text += reinterpret_cast<const char*>(node->content);
        if (node->type == XML_ELEMENT_NODE)
            for (const char* block : kBlocks)
                if (named(node, block)) breakLine();
        if (!skip && node->children) {
            node = node->children;
            continue;
        }
        while (node && !node->next) node = node->parent;
        if (node) node = node->next;
    }
    while (!text.empty() && std::isspace(static_cast<unsigned char>(text.back()))) text.pop_back();
    size_t first = 0;
    while (first < text.size() && std::isspace(static_cast<unsigned char>(text[first]))) first++;
    return text.substr(first);
}

bool PageLinkAllowed(std::string_view url)
{
    const std::string text = lower(url.substr(0, 8));
    return text.rfind("http://", 0) == 0 || text.rfind("https://", 0) == 0;
}

std::string FeaturedArticleURL(std::string_view host, std::string_view preferredLocale)
{
    std::string locale(preferredLocale);
    std::transform(locale.begin(), locale.end(), locale.begin(), [](unsigned char c) { return char(std::toupper(c)); });
    std::string url(host);
    while (!url.empty() && url.back() == '/') url.pop_back();
    // Trailing slashes were removed above, so exactly one separates host and path. The locale "de"
    // becomes the folder "DE".
    return url + "/zenithara-feature-articles/" + locale + "/featured.html";
}

std::string ArticleBrowserURL(std::string_view articleURL, bool nightVision, bool largeScreen)
{
    std::string theme = nightVision ? "NightVision" : "Onyx";
    if (largeScreen) theme += "-iPad";
    // The query is appended as it stands, so articleURL is expected to have none. Night vision on
    // a large screen gives "?cssfile=NightVision-iPad.css".
    return std::string(articleURL) + "?cssfile=" + theme + ".css";
}

}  // namespace tonight
