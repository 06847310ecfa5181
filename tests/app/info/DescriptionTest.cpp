// Description files and pronunciations of the bundle, the engine's page for an object without a
// file, and what the page's links may do.
#include "InfoTestFixture.h"

#include "DocumentNesting.h"
#include "Utility.h"

#include <QImage>
#include <QPushButton>
#include <QTextBrowser>

using info::ObjectInfoViewController;
using infotest::InfoScreenTest;

namespace {

// Fixes the language folder and the extension, so a case gives only the object's name, its number
// and the folder. The result is the bare file name without its folder, or nullopt when no file
// matches.
std::optional<std::string> Find(const std::string& name, int number, const std::string& folder)
{
    return ObjectInfoViewController::findFilenameForObject_number_inDirectory_parentDirectory_extension(
        name, number, folder, "SkyInfo/EN/", "html");
}

// The caller owns the screen. It comes back before its description is laid out, so a test must
// wait with Shows before it reads the page's text or source.
std::unique_ptr<ObjectInfoViewController> Open(const info::InfoContext& context, const SkyObjectID& id)
{
    std::unique_ptr<ObjectInfoViewController> screen(ObjectInfoViewController::create(context));
    screen->setObjectID(id);
    return screen;
}

// The description is read and sanitised off the window's thread: runs the main loop until the
// page shows the text.
bool Shows(const ObjectInfoViewController& screen, const QString& text)
{
    // The match is a substring of the plain text, so markup does not count, and a short text such
    // as "p" is met by any page with that letter.
    return fnd::RunLoop::main().runUntil([&] { return screen.descriptionWebView()->toPlainText().contains(text); }, 60);
}

}  // namespace

TEST_F(InfoScreenTest, DescriptionFileSearch)
{
    // No contents are given because the search goes by file names alone. 00000.html is there so
    // that the row for number 0 finds nothing despite a file of that name.
    for (const char* file :
         {"Satellites/25544.html", "Satellites/00005.html", "Satellites/00000.html",
          "DeepSky/M 31, NGC 224 ,Andromeda Galaxy.html", "Stars/Sirius.html", "SolarSystem/D1993 F2 (Comet Nine).html",
          "SolarSystem/73PComet Three 3.html", "SolarSystem/1P.html"})
        bundleFile("SkyInfo/EN/" + std::string(file));
    struct Case {
        const char* name;
        int number;
        const char* folder;
        std::optional<std::string> file;
    };
    // Satellites go by number, padded to five digits: 5 gives 00005.html. Other names match a
    // whole comma-separated piece of a file name, with the spaces around it ignored and case
    // respected. Comets lose the slash and the fragment letter: "73P/Comet Three 3-B" becomes
    // "73PComet Three 3".
    const Case cases[] = {
        {"ISS (ZARYA)", 25544, "Satellites", "25544.html"},
        {"VANGUARD 1", 5, "Satellites", "00005.html"},
        {"", 0, "Satellites", std::nullopt},  // no number name for 0
        {"NGC 224", 0, "DeepSky", "M 31, NGC 224 ,Andromeda Galaxy.html"},
        {"Andromeda Galaxy", 0, "DeepSky", "M 31, NGC 224 ,Andromeda Galaxy.html"},
        {"NGC 22", 0, "DeepSky", std::nullopt},  // pieces match whole
        {"Sirius", 0, "Stars", "Sirius.html"},
        {"sirius", 0, "Stars", std::nullopt},
        {"Sirius", 0, "DeepSky", std::nullopt},
        {"D/1993 F2-A (Comet Nine)", 0, "SolarSystem", "D1993 F2 (Comet Nine).html"},
        {"D/1993 F2-W (Comet Nine)", 0, "SolarSystem", "D1993 F2 (Comet Nine).html"},
        {"73P/Comet Three 3-B", 0, "SolarSystem", "73PComet Three 3.html"},
        {"1/P", 0, "SolarSystem", "1P.html"},
        {"Vega", 0, "NoSuchFolder", std::nullopt},
    };
    for (const Case& c : cases) EXPECT_EQ(Find(c.name, c.number, c.folder), c.file) << c.name;
}

TEST_F(InfoScreenTest, DescriptionPageAndPronunciation)
{
    bundleFile("SkyInfo/EN/Stars/Sirius.html", "<html><body><p>The Dog Star.</p></body></html>");
    bundleFile("SkyInfo/Onyx.css", "p { color: #aaaaaa; }");
    bundleFile("SkyInfo/NightVision.css", "p { color: #aa0000; }");
    // Each row guards one rule: the first would win if case were ignored, the quotes of the second
    // keep its comma inside the first column, and the third would win if an exact name were
    // preferred to an earlier row that contains it.
    bundleFile("Pronunciations/Pronunciations.csv",
               "sirius,lower case\n\"Alpha, Sirius (the Dog Star)\",SEER-ee-us\nSirius,second row\n");
    for (int theme : {kit::AppTheme::kDefault, kit::AppTheme::kNightVision}) {
        setTheme(theme);
        auto screen = Open(context(), find("Sirius"));
        EXPECT_EQ(screen->descriptionPage(), 0);
        // The address carries the style sheet after "?cssfile=", so its ending tells which theme
        // the page was built for.
        const QString sheet = theme == kit::AppTheme::kNightVision ? "/NightVision.css" : "/Onyx.css";
        EXPECT_TRUE(screen->descriptionAddress().endsWith(sheet)) << screen->descriptionAddress().toStdString();
        EXPECT_TRUE(screen->descriptionAddress().contains("Sirius.html?cssfile="));
        EXPECT_TRUE(Shows(*screen, "The Dog Star."));
        // The first row whose first column holds the name, case-sensitively.
        EXPECT_EQ(screen->pronunciationText(), "SEER-ee-us");
        EXPECT_EQ(screen->pronunciationBtn()->text(), "( SEER-ee-us )");
    }
    // Without a file the engine's page is the description; its names are escaped.
    auto vega = Open(context(), find("Vega"));
    EXPECT_EQ(vega->descriptionPage(), 0);
    // Page 0 is current with or without a file; the empty address is what tells the engine's page
    // from a bundled one.
    EXPECT_TRUE(vega->descriptionAddress().isEmpty());
    EXPECT_TRUE(Shows(*vega, "Vega"));
    EXPECT_TRUE(vega->pronunciationText().isEmpty());
}

TEST_F(InfoScreenTest, LinksOfTheDescription)
{
    bundleFile("SkyInfo/EN/Stars/Sirius.html", "<html><body><a href=\"../../images/sirius.jpg\">p</a></body></html>");
    bundleFile("SkyInfo/EN/Stars/Other.html", "<html><body>Another page</body></html>");
    // QImage::save does not create missing folders, so the picture's folder has to exist first.
    // From Stars, "../../" leads to SkyInfo, which makes the link resolve to this folder.
    std::filesystem::create_directories(bundle / "SkyInfo/images");
    QImage picture(8, 4, QImage::Format_RGB32);
    picture.fill(Qt::red);
    ASSERT_TRUE(picture.save(QString::fromStdString((bundle / "SkyInfo/images/sirius.jpg").string())));
    // This file really exists, three levels above Stars, so "../../../secret.html" is refused for
    // where it lies and not because it is missing.
    bundleFile("secret.html", "<html><body>outside</body></html>");
    std::vector<QUrl> opened;
    std::vector<QSize> shown;
    // The hook records each address instead of starting a browser, and returns true as if the
    // address had been opened.
    ObjectInfoViewController::setURLOpener([&](const QUrl& url) {
        opened.push_back(url);
        return true;
    });
    ObjectInfoViewController::setImageViewer([&](const QImage& image) { shown.push_back(image.size()); });
    auto screen = Open(context(), find("Sirius"));
    // The source is read only once the link's text is showing, because the page loads in the
    // background.
    ASSERT_TRUE(Shows(*screen, "p"));
    QTextBrowser* page = screen->descriptionWebView();
    const QUrl source = screen->descriptionSource();
    EXPECT_TRUE(source.toLocalFile().endsWith("/Stars/Sirius.html")) << source.toString().toStdString();

    // A picture shows in the viewer and the page stays.
    EXPECT_FALSE(screen->webView_decidePolicyForNavigationAction(QUrl("../../images/sirius.jpg")));
    // The picture's uneven 8 by 4 size identifies it, and comparing the whole list also proves
    // that it was shown just once.
    EXPECT_EQ(shown, std::vector<QSize>({QSize(8, 4)}));
    EXPECT_EQ(screen->descriptionSource(), source);
    // Web pages go to the desktop's browser; nothing else leaves the program.
    EXPECT_FALSE(screen->webView_decidePolicyForNavigationAction(QUrl("https://example.org/sirius")));
    for (const char* refused : {"mailto:someone@example.org", "javascript:alert(1)", "ftp://example.org/x",
                                "file:///etc/passwd", "../../../secret.html", "smb://host/share"})
        EXPECT_FALSE(screen->webView_decidePolicyForNavigationAction(QUrl(refused))) << refused;
    // Checked after the refused links, so a single entry shows that none of them reached the
    // opener. The return value could not tell, as it is false for the web link too.
    EXPECT_EQ(opened, std::vector<QUrl>({QUrl("https://example.org/sirius")}));
    EXPECT_EQ(screen->descriptionSource(), source);
    // Pages of the description folder open in place.
    EXPECT_TRUE(screen->webView_decidePolicyForNavigationAction(QUrl("Other.html")));
    // Nothing else here navigates, so the policy call itself must have started loading the new
    // page.
    EXPECT_TRUE(Shows(*screen, "Another page"));
}

TEST_F(InfoScreenTest, AHostileDescriptionIsSanitisedBeforeItIsLaidOut)
{
    // Tables six deep and lists forty deep, past the sanitiser's bounds (4 and 32): the page shows
    // its text with the nesting cut to the bounds, for the first page and for a page a link opens.
    std::string hostile = "<html><body>";
    // The first loop leaves its tables open so that each holds the next, and the second closes all
    // six. The lists after them are never closed, which leaves that to the parser.
    for (int i = 0; i < 6; i++) hostile += "<table><tr><td>t" + std::to_string(i);
    for (int i = 0; i < 6; i++) hostile += "</td></tr></table>";
    for (int i = 0; i < 40; i++) hostile += "<ul><li>l" + std::to_string(i);
    bundleFile("SkyInfo/EN/Stars/Sirius.html", hostile + "</body></html>");
    // substr(12) drops the leading "<html><body>", which is 12 characters, so that "Other" can
    // stand before the same nested content.
    bundleFile("SkyInfo/EN/Stars/Other.html", "<html><body>Other " + hostile.substr(12));
    auto screen = Open(context(), find("Sirius"));
    // "t5" is the text of the innermost table. "Other" does not occur on the first page, so the
    // second wait cannot be met by the page still showing.
    for (const char* shown : {"t5", "Other"}) {
        if (std::string(shown) == "Other")
            ASSERT_TRUE(screen->webView_decidePolicyForNavigationAction(QUrl("Other.html")));
        ASSERT_TRUE(Shows(*screen, shown));
        const QTextDocument& document = *screen->descriptionWebView()->document();
        // l39 sits in the innermost of the forty lists, so finding it shows that cutting the
        // nesting does not drop the text inside.
        EXPECT_TRUE(document.toPlainText().contains("l39")) << shown;
        EXPECT_EQ(nestingtest::TableNesting(document.rootFrame()), 4) << shown;
        const int lists = nestingtest::ListNesting(document);
        // The lower bound makes sure that lists survive at all; without it, a page stripped of
        // every list would pass.
        EXPECT_GE(lists, 1) << shown;
        EXPECT_LE(lists, 32) << shown;
    }
}
