// The help pages and hub: the language folder, the style sheet by theme, a page with its anchor,
// a missing page, the hub's rows by the site's country, Quick Start, and pictures of the hub and
// a page by day and in night vision.
#include "AppTheme.h"
#include "ChartModel.h"
#include "DocumentNesting.h"
#include "HelpItemViewController.h"
#include "HelpListViewController.h"
#include "HelpPages.h"
#include "HelpPeers.h"
#include "HelpScreens.h"
#include "KVNavigationController.h"
#include "KVTableViewCell.h"
#include "KVThemeStyle.h"
#include "LocationDatabase.h"
#include "NightVisionPicture.h"
#include "Paths.h"
#include "QtTestApplication.h"
#include "ScreenContext.h"
#include "ScreenDirectory.h"
#include "ScreenPicture.h"
#include "SettingsViewController.h"
#include "UserDefaults.h"
#include "UserProfile.h"
#include "ZenitharaAppDelegate.h"

#include <gtest/gtest.h>
#include <QAction>
#include <QPointer>
#include <QScrollBar>
#include <QTextBrowser>

#include <cstdlib>
#include <filesystem>
#include <fstream>

namespace {

using help::HelpItemViewController;
using help::HelpListViewController;
using helptest::RunUntil;

// Several themes share a sheet: 0, 1 and 6 use Classic, 2, 4 and 5 use Onyx, and 3 has
// NightVision. A large screen puts "-iPad" before the extension, so theme 4 gives Onyx.css or
// Onyx-iPad.css.
TEST(HelpPages, StyleSheetFollowsTheTheme)
{
    struct Case {
        int theme;
        bool large;
        const char* sheet;
    } cases[] = {{0, false, "Classic.css"},     {1, false, "Classic.css"},     {2, false, "Onyx.css"},
                 {3, false, "NightVision.css"}, {4, false, "Onyx.css"},        {4, true, "Onyx-iPad.css"},
                 {5, false, "Onyx.css"},        {6, true, "Classic-iPad.css"}, {3, true, "NightVision-iPad.css"}};
    for (const Case& c : cases) EXPECT_EQ(help::HelpStyleSheetName(c.theme, c.large), c.sheet) << c.theme;
}

// First the mapping from a locale name to a folder name, which touches no files, then the choice
// of a folder that exists, made with a temporary bundle and the LANGUAGE variable.
TEST(HelpPages, LanguageFolders)
{
    // The region and encoding after "_", "-" or "." do not count, so "de_DE.UTF-8" and "de" both
    // give DE. The "C" locale and an empty name fall back to EN.
    for (const auto& [locale, folder] : std::vector<std::pair<std::string, std::string>>{{"de_DE.UTF-8", "DE"},
                                                                                         {"de", "DE"},
                                                                                         {"English", "EN"},
                                                                                         {"en_US", "EN"},
                                                                                         {"fr-CA", "FR"},
                                                                                         {"C", "EN"},
                                                                                         {"", "EN"}})
        EXPECT_EQ(help::HelpLanguageFolderFor(locale), folder) << locale;
    // A German system looks in "DE"; without such a folder it reads the English help.
    const std::string bundle = fnd::Paths::bundleDirectory();
    // The process id in the name keeps test runs at the same time from using each other's folder.
    const std::filesystem::path root =
        std::filesystem::temp_directory_path() / ("help-bundle-" + std::to_string(getpid()));
    std::filesystem::create_directories(root / "Help" / "EN");
    const char* language = std::getenv("LANGUAGE");
    // The text is copied because setenv may invalidate the pointer that getenv returned. After
    // that the pointer is only compared with null.
    const std::string kept = language ? language : "";
    setenv("LANGUAGE", "de", 1);
    fnd::Paths::setBundleDirectory(root.string());
    EXPECT_EQ(help::HelpFolder(), (root / "Help" / "EN").string());
    // The same call now gives another answer, so HelpFolder() must look at the disk each time and
    // not remember its first result.
    std::filesystem::create_directories(root / "Help" / "DE");
    EXPECT_EQ(help::HelpFolder(), (root / "Help" / "DE").string());
    fnd::Paths::setBundleDirectory(bundle);
    // A variable that was not set before is removed again, since one that is set but empty is a
    // different state for the code that reads it.
    if (language)
        setenv("LANGUAGE", kept.c_str(), 1);
    else
        unsetenv("LANGUAGE");
    std::filesystem::remove_all(root);
}

// Presents a help screen in a navigation stack and puts back what a test changes for the whole
// process: the theme and the "quickStart" opener.
class HelpScreens : public ::testing::Test {
protected:
    void SetUp() override
    {
        appfixture::QtTestApplication();
        fnd::RunLoop::main().useVirtualClock();
        // The theme outlives a single test, and the sheets expected below depend on it, so each
        // test starts from the default.
        kit::AppTheme::setAppTheme(kit::AppTheme::kDefault);
    }
    void TearDown() override
    {
        delete stack.data();
        kit::AppTheme::setAppTheme(kit::AppTheme::kDefault);
        // The opener set by a test holds references to that test's local variables, which are gone
        // by now, so it must not stay registered.
        app::ScreenDirectory::shared().setOpener("quickStart", nullptr);
    }
    void present(QWidget* screen, QSize size = QSize(520, 640))
    {
        stack = kit::KVNavigationController::presentModally(screen, nullptr, "help", {}, size);
        // The condition is never true, so this only lets events run for the given limit; the
        // result is of no interest. It gives the window time to appear before a test looks at it.
        RunUntil([] { return false; }, 5);
    }
    // Writes the whole stack as a picture below the build directory. The error text is shown only
    // when the writing fails.
    void picture(const char* name)
    {
        std::string error;
        EXPECT_TRUE(
            ui::ScreenPicture::write(*stack, std::string(ZENITHARA_BINARY_DIR "/pictures/help/") + name, &error))
            << error;
    }
    QPointer<QWidget> stack;
};

TEST_F(HelpScreens, APageOpensAtItsAnchorWithTheThemesSheet)
{
    auto* page = new HelpItemViewController;
    // The space and the anchor test how the address is built: the space becomes %20, the sheet
    // goes into the query, and the anchor has to come after the query, at the very end.
    page->setContentPathInit("Object Info.html#GalaxyView");
    page->setContentDirInit(help::HelpFolder());
    present(page);
    // The address is known as soon as the page is presented, while the sheet path below stays
    // empty until the content has arrived.
    ASSERT_FALSE(page->address().empty());
    EXPECT_NE(page->address().find("/Object%20Info.html?cssfile="), std::string::npos) << page->address();
    EXPECT_TRUE(page->address().ends_with("/Onyx.css#GalaxyView")) << page->address();
    // The page is read and sanitised off the window's thread; its sheet and anchor come with it.
    ASSERT_TRUE(RunUntil([&] { return !page->styleSheetPath().empty(); })) << "the page arrives";
    EXPECT_TRUE(page->styleSheetPath().ends_with("/html/Onyx.css")) << page->styleSheetPath();
    EXPECT_EQ(page->anchor(), "GalaxyView");
    // A position above 0 shows that the view has really moved, which the anchor's name alone would
    // not prove.
    EXPECT_GT(page->webView()->verticalScrollBar()->value(), 0) << "scrolled down to the anchor";
    EXPECT_TRUE(RunUntil([&] { return page->blackView() == nullptr; })) << "the cover goes";

    // A page missing from the help leaves the cover and what was shown.
    auto* missing = new HelpItemViewController;
    missing->setContentPathInit("No Such Page.html");
    // Pushed on the same stack, so it gets the same chance to load as the page before it.
    static_cast<kit::KVNavigationController*>(stack.data())->pushViewController(missing);
    helptest::Settle();
    // The cover remains and the address stays empty: the missing file is noticed before any
    // address is set.
    EXPECT_NE(missing->blackView(), nullptr);
    EXPECT_TRUE(missing->address().empty());
}

TEST_F(HelpScreens, AHostilePageOfTheHelpFolderIsSanitisedBeforeItIsLaidOut)
{
    // Tables six deep and lists forty deep, past the sanitiser's bounds (4 and 32), in a page of a
    // help folder and in the page its link opens: each shows its text with the nesting cut to the
    // bounds.
    const std::string bundle = fnd::Paths::bundleDirectory();
    const std::filesystem::path root =
        std::filesystem::temp_directory_path() / ("help-hostile-" + std::to_string(getpid()));
    const std::filesystem::path folder = root / "Help" / "EN";
    std::filesystem::create_directories(folder);
    fnd::Paths::setBundleDirectory(root.string());
    std::string hostile;
    // The six tables are properly closed, but the forty lists that follow never are, so the reader
    // must also cope with a page that ends inside them.
    for (int i = 0; i < 6; i++) hostile += "<table><tr><td>t" + std::to_string(i);
    for (int i = 0; i < 6; i++) hostile += "</td></tr></table>";
    for (int i = 0; i < 40; i++) hostile += "<ul><li>l" + std::to_string(i);
    // The stream is a temporary, so the file is flushed and closed at the end of the statement,
    // before the page reads it.
    std::ofstream(folder / "Hostile.html") << "<html><body><a href=\"Next.html\">next</a>" << hostile;
    std::ofstream(folder / "Next.html") << "<html><body>Next " << hostile;
    auto* page = new HelpItemViewController;
    page->setContentPathInit("Hostile.html");
    page->setContentDirInit(folder.string());
    present(page);
    // The words differ only in their first letter, and startsWith minds the case: "next" is the
    // link on the first page, "Next" the beginning of the second.
    for (const char* shown : {"next", "Next"}) {
        // The second round follows the link through the view's own navigation hook, so pages
        // reached by a link are tested as well as the one opened directly.
        if (std::string(shown) == "Next") ASSERT_TRUE(page->webView_decidePolicyForNavigationAction(QUrl("Next.html")));
        ASSERT_TRUE(RunUntil([&] { return page->webView()->toPlainText().startsWith(shown); })) << shown;
        const QTextDocument& document = *page->webView()->document();
        // The text of the innermost item is still there, so the nesting is cut without losing what
        // stood inside it.
        EXPECT_TRUE(document.toPlainText().contains("l39")) << shown;
        // Exactly 4 of the 6 levels remain: fewer would mean that tables within the bound were
        // lost too.
        EXPECT_EQ(nestingtest::TableNesting(document.rootFrame()), 4) << shown;
        EXPECT_GE(nestingtest::ListNesting(document), 1) << shown;
        EXPECT_LE(nestingtest::ListNesting(document), 32) << shown;
    }
    fnd::Paths::setBundleDirectory(bundle);
    std::filesystem::remove_all(root);
}

TEST_F(HelpScreens, TheHubListsClubEventsOnlyForSitesInTheUnitedStates)
{
    // The country of a site is looked up by its coordinates, so the database has to be loaded
    // before a hub is made.
    ASSERT_TRUE(InitLocationDatabase(true));
    // Longitude comes first and latitude second, here and in the constructor of the hub.
    EXPECT_EQ(HelpListViewController::siteCountry(-87.63, 41.88), "US");
    const HelpListViewController chicago(fnd::UserDefaults::standard(), -87.63, 41.88);
    ASSERT_EQ(chicago.sectionHeader(0), "General");
    // The extra row stands at index 4 and moves those after it: "Links" is row 4 for Paris but
    // comes later for Chicago. Code that selects rows by number has to allow for this.
    EXPECT_EQ(chicago.numberOfRowsInSection(0), 6);
    EXPECT_EQ(chicago.rowTitle(0, 4), "Local Astronomy Events");
    const HelpListViewController paris(fnd::UserDefaults::standard(), 2.35, 48.86);
    EXPECT_EQ(paris.numberOfRowsInSection(0), 5);
    EXPECT_EQ(paris.rowTitle(0, 4), "Links");
    EXPECT_EQ(paris.numberOfRowsInSection(1), 10);
    EXPECT_EQ(paris.sectionHeader(2), HelpListViewController::versionHeader());
}

// The choice of Quick Start must first close the help and only then call the opener, since the
// coach marks belong to the screen beneath.
TEST_F(HelpScreens, QuickStartClosesTheHelpBeforeTheCoachMarks)
{
    ASSERT_TRUE(InitLocationDatabase(true));
    auto* hub = new HelpListViewController(fnd::UserDefaults::standard(), 2.35, 48.86);
    present(hub);
    // Starts as true, so the last check passes only if the opener has really run and found the
    // help closed.
    bool helpOpenAtCoachMarks = true;
    int coachMarks = 0;
    app::ScreenDirectory::shared().setOpener("quickStart", [&](QWidget*) {
        // The QPointer is null if the window has been deleted, so both a deleted and a merely
        // hidden window count as closed.
        coachMarks++;
        helpOpenAtCoachMarks = !stack.isNull() && stack->isVisible();
    });
    // Row 2 comes before the row for club events, so it is the same one with or without it.
    hub->selectRow(0, 2);
    EXPECT_EQ(coachMarks, 0) << "not before the help has gone";
    ASSERT_TRUE(RunUntil([&] { return coachMarks == 1; }));
    EXPECT_FALSE(helpOpenAtCoachMarks);
}

// Takes the hub and one page through both themes, writes four pictures, and checks in night vision
// that both show nothing but red on black.
TEST_F(HelpScreens, PicturesOfTheHubAndAPageByDayAndNight)
{
    ASSERT_TRUE(InitLocationDatabase(true));
    // The program's own style, as the application installs it.
    kit::KVThemeStyle::install(*qApp);
    for (const int theme : {kit::AppTheme::kDefault, kit::AppTheme::kNightVision}) {
        kit::AppTheme::setAppTheme(theme);
        // Called after the theme is set and before the hub is built, so that the cells of the new
        // hub follow the new theme.
        kit::KVTableViewCell::appThemeChanged();
        const bool night = theme == kit::AppTheme::kNightVision;
        auto* hub = new HelpListViewController(fnd::UserDefaults::standard(), -87.63, 41.88);
        present(hub, QSize(520, 1000));
        picture(night ? "hub-night.png" : "hub-day.png");
        if (night) {
            EXPECT_TRUE(nighttest::ShowsOnlyRedOnBlack(ui::ScreenPicture::grab(*stack)));
        }
        hub->selectRow(1, 0);  // "Sky Chart Help"
        auto* page = dynamic_cast<HelpItemViewController*>(
            static_cast<kit::KVNavigationController*>(stack.data())->topViewController());
        ASSERT_NE(page, nullptr);
        // Until the cover has gone, a picture would show the cover and not the page.
        ASSERT_TRUE(RunUntil([&] { return page->blackView() == nullptr; }));
        helptest::Settle();
        EXPECT_TRUE(page->webView()->toPlainText().contains("chart"));
        picture(night ? "page-night.png" : "page-day.png");
        if (night) {
            EXPECT_TRUE(nighttest::ShowsOnlyRedOnBlack(ui::ScreenPicture::grab(*stack)));
        }
        // Each round presents a new window in the same pointer, so the old one must be deleted
        // first or it would stay open.
        delete stack.data();
    }
}

}  // namespace

namespace {

// JoinScreens() connects the help action of any screen with the help view. The screen here is a
// plain KVViewController with just a help file name, so what is tested is the common action and
// not that of one special screen.
TEST_F(HelpScreens, AScreensHelpActionOpensItsPageInTheHelpView)
{
    app::ChartModel model;
    app::ZenitharaAppDelegate delegate{app::UserProfile::userProfile(), fnd::UserDefaults::standard()};
    const app::ScreenContext context{model, delegate, app::UserProfile::userProfile(), fnd::UserDefaults::standard()};
    help::JoinScreens(app::ScreenDirectory::shared(), context);
    auto* screen = new kit::KVViewController;
    // Only the name is given, without a folder, so the opener has to find the help folder itself.
    screen->setHelpFilename("Search.html");
    present(screen);
    screen->helpAction()->trigger();
    auto* page = dynamic_cast<HelpItemViewController*>(
        static_cast<kit::KVNavigationController*>(stack.data())->topViewController());
    ASSERT_NE(page, nullptr);
    ASSERT_TRUE(RunUntil([&] { return page->blackView() == nullptr; }));
    EXPECT_TRUE(page->webView()->toPlainText().startsWith("Search"));
    // These three registrations belong to the process and would outlast the model, delegate and
    // context of this test, so they are taken back before those go out of scope.
    kit::KVViewController::setHelpOpener(nullptr);
    settings::SettingsViewController::setPageFactory("On-Demand Data", nullptr);
    app::ScreenDirectory::shared().setOpener("help", nullptr);
}

}  // namespace
