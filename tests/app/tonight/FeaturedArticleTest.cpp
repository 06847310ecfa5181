// The featured story's page read for its meta tags, compared with what cheerio (bench/peers)
// reads from the same pages; the article's address and style sheet; the replies that count; and
// hostile pages (oversized, deeply nested, scripts, local and script links) read within bounds
// without anything they name being fetched.
#include "FeaturedArticle.h"
#include "MissingPeer.h"
#include "TemporaryPaths.h"

#include <httplib.h>
#include <nlohmann/json.hpp>

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

namespace {

namespace fs = std::filesystem;

// A page and the article date expected from it. The tag values are not listed, because they are
// compared with what cheerio reads from the same page.
struct MetaCase {
    const char* name;
    std::string html;
    const char* date;  // expected yyyy-MM-dd; empty: today
};

// Built once, on first use. The position in this list names the page file and also selects the
// entry in cheerio's output, so both loops must go through it in the same order.
const std::vector<MetaCase>& metaCases()
{
    // An empty date covers a missing publication time as well as an unreadable one: 2024-13-40 has
    // no such month or day, so the article counts as published today. The full timestamp is
    // reduced to its date, 2024-03-25.
    static const std::vector<MetaCase> cases = {
        {"all tags, plain date",
         R"(<!DOCTYPE html><html><head><title>Ignored</title>
<meta property="og:title" content="The Great Eclipse">
<meta property="og:description" content="Totality crosses Mexico, the US &amp; Canada">
<meta property="og:image" content="https://example.test/eclipse.jpg">
<meta property="article:published_time" content="2024-04-08"></head><body><p>Text</p></body></html>)",
         "2024-04-08"},
        {"full timestamp",
         R"(<html><head><meta property="article:published_time" content="2024-03-25T21:30:00+01:00">
<meta property="og:title" content="Penumbral eclipse"></head></html>)",
         "2024-03-25"},
        {"no tags", "<html><head><title>Plain</title><meta name=\"description\" content=\"x\"></head></html>", ""},
        {"first of each counts, others ignored",
         R"(<html><head><meta property="og:title" content="First"><meta property="og:title" content="Second">
<meta name="og:description" content="by name, not property"><meta property="OG:IMAGE" content="upper.jpg">
<meta property="og:description" content="  spaced  "></head><body>
<meta property="og:image" content="body.jpg"></body></html>)",
         ""},
        {"unquoted and entities",
         "<html><head><meta property=og:title content=Caf&eacute;&#x2605;><meta property=article:published_time "
         "content=2024-13-40></head></html>",
         ""},
    };
    return cases;
}

// Gives our result the shape of the script's output. A tag that was not found becomes null, not an
// empty string, so it cannot pass for a tag whose content is empty.
nlohmann::json ours(const tonight::ArticleMeta& meta)
{
    const auto value = [](const std::optional<std::string>& v) { return v ? nlohmann::json(*v) : nlohmann::json(); };
    return {{"og:title", value(meta.title)},
            {"og:description", value(meta.description)},
            {"og:image", value(meta.image)},
            {"article:published_time", value(meta.publishedTime)}};
}

TEST(FeaturedArticle, MetaTagsAgreeWithCheerio)
{
    const std::string peers = std::string(ZENITHARA_SOURCE_DIR) + "/bench/peers";
    // Node and cheerio are optional tools, so their absence skips the test instead of failing it.
    if (std::system("command -v node >/dev/null 2>&1") != 0 || !fs::exists(peers + "/node_modules/cheerio"))
        SKIP_MISSING_PEER() << "node or bench/peers' cheerio is missing";
    const std::string folder = testpaths::MakeTemporaryFolder("zenithara-article");
    ASSERT_FALSE(folder.empty());
    const std::string dir = folder;
    // One run of the script reads the pages in argument order and returns an array in that order.
    // The quotes keep paths with spaces in one piece.
    std::string command = "node '" + peers + "/article-meta.mjs'";
    for (size_t i = 0; i < metaCases().size(); ++i) {
        const std::string path = dir + "/page" + std::to_string(i) + ".html";
        // The temporary stream is closed at the end of the statement, so the page is completely
        // written before the script opens it.
        std::ofstream(path) << metaCases()[i].html;
        command += " '" + path + "'";
    }
    command += " > '" + dir + "/peer.json'";
    const int status = std::system(command.c_str());
    // The output is parsed only after a successful run. The folder is removed before the status is
    // asserted, so a failed run does not leave it behind.
    const nlohmann::json peer = status == 0 ? nlohmann::json::parse(std::ifstream(dir + "/peer.json")) : nullptr;
    fs::remove_all(dir);
    ASSERT_EQ(status, 0);
    ASSERT_EQ(peer.size(), metaCases().size());

    // A fixed day makes the fallback date predictable.
    const QDate today(2026, 12, 16);
    for (size_t i = 0; i < metaCases().size(); ++i) {
        const MetaCase& c = metaCases()[i];
        const std::optional<tonight::ArticleMeta> meta = tonight::ReadArticleMeta(c.html, "text/html; charset=utf-8");
        ASSERT_TRUE(meta) << c.name;
        EXPECT_EQ(ours(*meta), peer[i]) << c.name;
        const QDate expected = *c.date ? QDate::fromString(c.date, Qt::ISODate) : today;
        EXPECT_EQ(tonight::ArticleDate(*meta, today), expected) << c.name;
    }
}

// The byte E9 on its own is not valid UTF-8, so the title comes out right only if the charset in
// the content type is used; the result is UTF-8, C3 A9. The same readable page with an empty
// content type gives no result at all.
TEST(FeaturedArticle, EncodingComesFromTheContentTypeAndMissingInputReadsNothing)
{
    // "Café" in ISO 8859-1.
    const std::string latin1 = "<html><head><meta property=\"og:title\" content=\"Caf\xe9\"></head></html>";
    const std::optional<tonight::ArticleMeta> meta = tonight::ReadArticleMeta(latin1, "text/html; charset=ISO-8859-1");
    ASSERT_TRUE(meta);
    EXPECT_EQ(meta->title, "Caf\xc3\xa9");
    EXPECT_FALSE(tonight::ReadArticleMeta("", "text/html"));
    EXPECT_FALSE(tonight::ReadArticleMeta(latin1, ""));
}

TEST(FeaturedArticle, AddressByLocaleStyleSheetAndRepliesThatCount)
{
    // The slash at the end of the host is not doubled, and the language is upper-cased in the
    // path.
    EXPECT_EQ(tonight::FeaturedArticleURL("https://articles.example.test/", "de"),
              "https://articles.example.test/zenithara-feature-articles/DE/featured.html");
    const std::string article = tonight::FeaturedArticleURL("http://127.0.0.1:8080", "en");
    EXPECT_EQ(tonight::ArticleBrowserURL(article, true, true), article + "?cssfile=NightVision-iPad.css");
    EXPECT_EQ(tonight::ArticleBrowserURL(article, false, false), article + "?cssfile=Onyx.css");
    // The values lie on both sides of the limits: 200 to 399 counts, 199 and 400 do not. A 304 is
    // therefore accepted although it carries no page, and 0 is refused.
    for (int status : {199, 400, 404, 500, 0}) EXPECT_FALSE(tonight::ArticleReplyAccepted(status)) << status;
    for (int status : {200, 204, 304, 399}) EXPECT_TRUE(tonight::ArticleReplyAccepted(status)) << status;
}

// A loopback host counting the requests that a page's references would make.
struct CountingHost {
    httplib::Server server;
    std::thread thread;
    // Counted on the server's threads and read by the test's thread, hence atomic.
    std::atomic<int> hits{0};
    int port = 0;
    CountingHost()
    {
        // The pattern matches every path, so a reference is counted whichever file it names.
        server.Get(".*", [this](const httplib::Request&, httplib::Response& res) {
            hits++;
            res.set_content("<!ENTITY x \"fetched\">", "text/plain");
        });
        // Binding happens before the thread starts, so the port is known when the constructor
        // returns and the test can build addresses from it.
        port = server.bind_to_any_port("127.0.0.1");
        thread = std::thread([this] { server.listen_after_bind(); });
    }
    ~CountingHost()
    {
        // Stopping makes the listening call return, and only then can the join finish. Destroying
        // a thread that has not been joined would end the process.
        server.stop();
        thread.join();
    }
};

TEST(FeaturedArticle, HostilePagesAreReadWithinBoundsAndNothingInThemIsFollowed)
{
    CountingHost host;
    const std::string base = "http://127.0.0.1:" + std::to_string(host.port);
    // Oversized: refused without being parsed.
    std::string huge = "<html><head><meta property=\"og:title\" content=\"big\"></head><body>";
    // The title stands at the front of the page and is well formed, so the refusal comes from the
    // 20 MiB of size and not from missing tags.
    huge.resize(20 * 1024 * 1024, 'x');
    EXPECT_FALSE(tonight::ReadArticleMeta(huge, "text/html"));

    // Deeply nested, with scripts writing tags, external DTD, style sheets, frames and pictures
    // on the loopback host, and script and local-file links.
    std::string page = "<!DOCTYPE html SYSTEM \"" + base + "/page.dtd\"><html><head>" +
                       "<link rel=\"stylesheet\" href=\"" + base + "/style.css\">" + "<script src=\"" + base +
                       "/evil.js\"></script>" +
                       "<script>document.write('<meta property=\"og:title\" content=\"written\">')</script>" +
                       "<meta property=\"og:image\" content=\"javascript:alert(1)\">" +
                       "<meta property=\"og:description\" content=\"file:///etc/passwd\"></head><body>" +
                       "<iframe src=\"" + base + "/frame.html\"></iframe><img src=\"" + base + "/pic.png\">";
    // A parser that recurses for each level could exhaust its stack here. The opening and closing
    // tags add 1.1 million bytes, which keeps the page under the size limit; the ASSERT below
    // makes sure that this test reaches the parser.
    for (int i = 0; i < 100000; ++i) page += "<div>";
    page += "<meta property=\"og:title\" content=\"deep\">";
    for (int i = 0; i < 100000; ++i) page += "</div>";
    page += "</body></html>";
    ASSERT_LT(page.size(), tonight::kMaxArticleBytes);
    const std::optional<tonight::ArticleMeta> meta = tonight::ReadArticleMeta(page, "text/html");
    ASSERT_TRUE(meta);
    EXPECT_NE(meta->title, "written") << "a script was run";
    // The reader hands out addresses as the page gives them, so callers have to put each one
    // through PageLinkAllowed before using it. A leading space is enough for a refusal, while the
    // scheme's letter case does not matter.
    EXPECT_FALSE(tonight::PageLinkAllowed(meta->image.value_or("")));
    EXPECT_FALSE(tonight::PageLinkAllowed(meta->description.value_or("")));
    EXPECT_FALSE(tonight::PageLinkAllowed(" https://example.test/a.jpg"));
    EXPECT_TRUE(tonight::PageLinkAllowed("HTTPS://example.test/a.jpg"));
    EXPECT_EQ(tonight::HTMLToPlainText(page).find("written"), std::string::npos);
    // Checked last, after both the tag reader and the plain-text conversion have gone through the
    // page with its DTD, style sheet, script, frame and picture on this host.
    EXPECT_EQ(host.hits.load(), 0);
}

// Paragraphs and line breaks become single newlines, with none left at the end. Inline tags vanish
// without adding a space, and the contents of script and style are dropped together with their
// tags.
TEST(FeaturedArticle, DescriptionsBecomePlainText)
{
    EXPECT_EQ(tonight::HTMLToPlainText("<p>M42 &amp; M43</p><p>Taken with <b>80 mm</b><br>refractor</p>"
                                       "<script>x()</script><style>p{}</style>"),
              "M42 & M43\nTaken with 80 mm\nrefractor");
    EXPECT_EQ(tonight::HTMLToPlainText(""), "");
}

}  // namespace
