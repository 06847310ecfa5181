// The links screen: the links file read two lines at a time, the built-in list with the
// announcement first when the file cannot be read, and a news host that never answers.
#include "AnnouncementChecker.h"
#include "HelpPeers.h"
#include "KVTableView.h"
#include "Links.h"
#include "LoopbackListener.h"
#include "QtTestApplication.h"
#include "UserDefaults.h"

#include <gtest/gtest.h>

namespace {

using help::LinkEntry;
using help::LinksViewController;
using helptest::RunUntil;

TEST(LinksFile, TakesTitleAndAddressTwoLinesAtATime)
{
    const std::vector<LinkEntry> two = {{"Sky", "https://sky.example/"}, {"Moon", "http://moon.example/"}};
    struct Case {
        const char* text;
        std::vector<LinkEntry> entries;
    } cases[] = {
        {"Sky\nhttps://sky.example/\nMoon\nhttp://moon.example/\nOrphan", two},  // five lines: two entries
        {"Sky\nhttps://sky.example/\nMoon\nhttp://moon.example/\n", two},  // a trailing line break changes nothing
        {"Sky\nhttps://sky.example/\nMoon\nhttp://moon.example/", two},
        {"Bad\njavascript:alert(1)\nFile\nfile:///etc/passwd\nSky\nhttps://sky.example/", {two[0]}},
        {" Sky\nhttps://sky.example/", {{" Sky", "https://sky.example/"}}},  // lines as they stand
        {"", {}},
    };
    for (const Case& c : cases) EXPECT_EQ(help::ParseLinksFile(c.text), c.entries) << c.text;
    EXPECT_EQ(help::DecodeLinksFile("Caf\xe9\nhttps://x.example/"), "Caf\xc3\xa9\nhttps://x.example/");
}

class LinksScreen : public ::testing::Test {
protected:
    void SetUp() override
    {
        appfixture::QtTestApplication();
        fnd::RunLoop::main().useVirtualClock();
        LinksViewController::setAnnouncementSource([] {
            return std::optional<LinkEntry>(LinkEntry{"Comet tonight", "https://news.example/comet"});
        });
    }
    void TearDown() override
    {
        LinksViewController::setAnnouncementSource(nullptr);
        fnd::UserDefaults::standard().removeObjectForKey(app::AnnouncementChecker::kHostKey);
    }
    static std::vector<std::string> Titles(const LinksViewController& screen)
    {
        std::vector<std::string> titles;
        for (const LinkEntry& entry : screen.entries()) titles.push_back(entry.title);
        return titles;
    }
};

TEST_F(LinksScreen, ReadsTheNewsHostsFileAndFallsBackToItsOwnList)
{
    helptest::HttpPeer host([](const httplib::Request& request, httplib::Response& response) {
        if (request.path != "/help/zenithara4lite/ios/links.txt") return void(response.status = 404);
        response.set_content("Sky\nhttps://sky.example/\nMoon\nhttps://moon.example/\nOrphan", "text/plain");
    });
    fnd::UserDefaults::standard().setString(app::AnnouncementChecker::kHostKey, host.base());
    {
        LinksViewController screen(fnd::UserDefaults::standard());
        ASSERT_TRUE(RunUntil([&] { return screen.fileAnswered(); }));
        EXPECT_EQ(Titles(screen), (std::vector<std::string>{"Comet tonight", "Sky", "Moon"}));
        EXPECT_EQ(screen.mainTable()->model()->rowCount(), 3);
    }
    // An unreadable file: the announcement, then the twelve sites of the built-in list.
    host.setHandler([](const httplib::Request&, httplib::Response& response) { response.status = 404; });
    LinksViewController screen(fnd::UserDefaults::standard());
    ASSERT_TRUE(RunUntil([&] { return screen.fileAnswered(); }));
    ASSERT_EQ(screen.entries().size(), 13u);
    EXPECT_EQ(screen.entries()[0].title, "Comet tonight");
    EXPECT_EQ(screen.entries()[1].title, "Sky and Telescope");
    EXPECT_EQ(screen.entries()[12].title, "Planewave Instruments");
}

TEST_F(LinksScreen, AHostThatNeverAnswersKeepsNothingWaiting)
{
    // A listening socket that never accepts: the request hangs until its time-out.
    uint16_t port = 0;
    const int silent = ListenOnLoopback(&port);
    ASSERT_GE(silent, 0);
    fnd::UserDefaults::standard().setString(app::AnnouncementChecker::kHostKey,
                                            "http://127.0.0.1:" + std::to_string(port));
    {
        LinksViewController screen(fnd::UserDefaults::standard());
        // The screen is there at once with the built-in list, and the loop keeps turning.
        EXPECT_EQ(screen.entries().size(), 13u);
        helptest::Settle(50);
        EXPECT_FALSE(screen.fileAnswered());
        EXPECT_EQ(screen.mainTable()->model()->rowCount(), 13);
    }
    close(silent);
}

}  // namespace
