// URLs: the parts of RFC 3986's examples, percent-encoding per part, path components and
// query items, and text that is not a URL.

#include <gtest/gtest.h>
#include <URL.h>

namespace {

TEST(URL, SplitsIntoPartsAndComposesBack)
{
    // This address has every part, so one parse checks each accessor, and string() must give back
    // the same text unchanged.
    const auto url = fnd::URL::parse("foo://example.com:8042/over/there?name=ferret#nose");  // RFC 3986, 3
    ASSERT_TRUE(url);
    EXPECT_EQ(url->scheme(), "foo");
    EXPECT_EQ(url->host(), "example.com");
    EXPECT_EQ(url->port(), 8042);
    EXPECT_EQ(url->path(), "/over/there");
    EXPECT_EQ(url->query(), "name=ferret");
    EXPECT_EQ(url->fragment(), "nose");
    EXPECT_EQ(url->string(), "foo://example.com:8042/over/there?name=ferret#nose");

    // Without "//" after the scheme there is no authority. Only the first colon splits, so the
    // later ones stay in the path.
    const auto urn = fnd::URL::parse("urn:example:animal:ferret:nose");
    ASSERT_TRUE(urn);
    EXPECT_FALSE(urn->hasAuthority());
    EXPECT_EQ(urn->path(), "example:animal:ferret:nose");

    // The scheme is lowercased on parsing. "settings" stands where a host does, so only "display"
    // is left as a path component.
    const auto command = fnd::URL::parse("ZENITHARA://settings/display?tab=stars");
    ASSERT_TRUE(command);
    EXPECT_EQ(command->scheme(), "zenithara");
    EXPECT_EQ(command->host(), "settings");
    EXPECT_EQ(command->pathComponents(), std::vector<std::string>{"display"});

    // The colons inside the brackets belong to the host, which keeps its brackets. Only the colon
    // after "]" starts the port.
    const auto ipv6 = fnd::URL::parse("http://user@[::1]:8080/");
    ASSERT_TRUE(ipv6);
    EXPECT_EQ(ipv6->user(), "user");
    EXPECT_EQ(ipv6->host(), "[::1]");
    EXPECT_EQ(ipv6->port(), 8080);

    // Each text breaks a rule: no scheme, a raw space, an escape that is not hex, a port above
    // 65535 or with a letter in it, a scheme starting with a digit, unescaped non-ASCII bytes.
    for (const char* bad : {"no scheme here", "/relative/path", "http://host/a b", "http://host/%zz",
                            "http://host:99999/", "http://host:80x/", "1http://host/", "http://host/\xc3\xa9"}) {
        SCOPED_TRACE(bad);
        EXPECT_FALSE(fnd::URL::parse(bad));
    }
}

TEST(URL, PercentEncodingKeepsEachPartsOwnCharacters)
{
    const std::string text = "M31 & M32/a?b=c+d#e%é";
    // A raw "?" would start the query, so a path escapes it, while "&", "=", "+" and "/" may stay.
    EXPECT_EQ(fnd::URL::percentEncode(text, fnd::URL::Allowed::Path), "M31%20&%20M32/a%3Fb=c+d%23e%25%C3%A9");
    EXPECT_EQ(fnd::URL::percentEncode(text, fnd::URL::Allowed::Query), "M31%20&%20M32/a?b=c+d%23e%25%C3%A9");
    // Inside a value "&" and "=" would split the item, and many readers take "+" for a space, so
    // all three are escaped.
    EXPECT_EQ(fnd::URL::percentEncode(text, fnd::URL::Allowed::QueryValue), "M31%20%26%20M32/a?b%3Dc%2Bd%23e%25%C3%A9");
    EXPECT_EQ(fnd::URL::percentEncode(text, fnd::URL::Allowed::Component),
              "M31%20%26%20M32%2Fa%3Fb%3Dc%2Bd%23e%25%C3%A9");
    // Path leaves "+" raw, so this round trip also shows that decoding does not turn "+" into a
    // space.
    for (auto allowed : {fnd::URL::Allowed::Path, fnd::URL::Allowed::QueryValue, fnd::URL::Allowed::Component})
        EXPECT_EQ(fnd::URL::percentDecode(fnd::URL::percentEncode(text, allowed)), text);
    EXPECT_FALSE(fnd::URL::percentDecode("100%"));
    EXPECT_FALSE(fnd::URL::percentDecode("%4"));
    EXPECT_FALSE(fnd::URL::percentDecode("%g0"));
}

TEST(URL, PathComponentsAndQueryItems)
{
    // The doubled slash and the one before "?" enclose empty segments, which must not show up as
    // components.
    auto url = *fnd::URL::parse("skyset://host//Saved%20Settings/Orion%20Nebula.skyset/?r=1&user=a%40b.c&flag&r=2");
    EXPECT_EQ(url.pathComponents(), (std::vector<std::string>{"Saved Settings", "Orion Nebula.skyset"}));
    EXPECT_EQ(url.lastPathComponent(), "Orion Nebula.skyset");
    EXPECT_EQ(url.pathExtension(), "skyset");
    // An item without "=" has no value at all, which differs from an empty one, and repeated names
    // are all kept in order.
    EXPECT_EQ(url.queryItems(),
              (std::vector<fnd::URLQueryItem>{{"r", "1"}, {"user", "a@b.c"}, {"flag", std::nullopt}, {"r", "2"}}));

    // Rebuilt items keep their order; names and values cannot break out of their item.
    auto items = url.queryItems();
    std::erase_if(items, [](const auto& item) { return item.name == "r"; });
    items.push_back({"r", "VANTRO"});
    items.push_back({"q", "a&b=c+d e"});
    url.setQueryItems(items);
    // The "@" arrived as %40 but goes out raw, because rebuilding escapes only what a query value
    // may not contain.
    EXPECT_EQ(url.query(), "user=a@b.c&flag&r=VANTRO&q=a%26b%3Dc%2Bd%20e");
    EXPECT_EQ(url.queryItems().back(), (fnd::URLQueryItem{"q", "a&b=c+d e"}));
    url.setQueryItems({});
    EXPECT_FALSE(url.query());

    EXPECT_EQ(fnd::URL::fileURL("/home/me/Documents/M 31.skyset").string(), "file:///home/me/Documents/M%2031.skyset");
    EXPECT_EQ(fnd::URL::parse("http://host")->pathExtension(), "");
    EXPECT_EQ(fnd::URL::parse("http://host/.hidden")->pathExtension(), "");
}

}  // namespace
