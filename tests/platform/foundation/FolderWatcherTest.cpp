// Changes in a watched folder arrive on the run loop; nothing arrives while the watcher is stopped.

#include <FolderWatcher.h>
#include <gtest/gtest.h>
#include <RunLoop.h>

#include <cstdio>
#include <filesystem>
#include <vector>

#include "TemporaryFolder.h"

namespace {

using Change = fnd::FolderWatcher::Change;

// One delivered event cut down to bare file names, so that expected lists need not contain the
// random path of the temporary folder.
struct Seen {
    Change change;
    std::string name;
    std::string from;
    bool operator==(const Seen&) const = default;
};

// Lets a failed comparison print readable entries, such as "a.skyset->b.skyset" after the number
// of the change.
std::ostream& operator<<(std::ostream& out, const Seen& seen)
{
    return out << static_cast<int>(seen.change) << ":" << seen.from << "->" << seen.name;
}

class FolderWatcherTest : public ::testing::Test {
protected:
    // Members are built in declaration order, so the folder and the loop exist before the watcher
    // takes them. The watcher, declared last, is also destroyed first, while the loop and the list
    // its callback writes to are still there.
    FolderWatcherTest()
        : watcher(
              folder.path,
              [this](const fnd::FolderWatcher::Event& event) {
                  seen.push_back(
                      {event.change, std::filesystem::path(event.path).filename().string(),
                       event.fromPath.empty() ? "" : std::filesystem::path(event.fromPath).filename().string()});
              },
              loop)
    {}

    // Returns as soon as at least count events have arrived in total, or false after 5 seconds.
    // The count includes events from earlier steps, so the calls in a test use rising numbers.
    bool waitFor(size_t count)
    {
        return loop.runUntil([&] { return seen.size() >= count; }, 5);
    }

    // The second folder is not watched. It serves as the far end of renames into and out of the
    // watched one.
    TemporaryFolder folder, elsewhere;
    fnd::RunLoop loop;
    std::vector<Seen> seen;
    fnd::FolderWatcher watcher;
};

TEST_F(FolderWatcherTest, ReportsWritesRenamesAndDeletionsInTheFolder)
{
    ASSERT_TRUE(watcher.start());
    TemporaryFolder::write(folder.file("a.skyset"), "x");  // created, then written and closed
    // Waiting after each step fixes the order of events before the next change is made.
    ASSERT_TRUE(waitFor(2));
    std::rename(folder.file("a.skyset").c_str(), folder.file("b.skyset").c_str());
    ASSERT_TRUE(waitFor(3));
    TemporaryFolder::write(elsewhere.file("c.skylist"), "y");
    std::rename(elsewhere.file("c.skylist").c_str(), folder.file("c.skylist").c_str());  // moved in
    ASSERT_TRUE(waitFor(4));
    std::filesystem::remove(folder.file("b.skyset"));
    std::rename(folder.file("c.skylist").c_str(), elsewhere.file("c.skylist").c_str());  // moved out
    ASSERT_TRUE(waitFor(6));
    // A file moved in from outside counts as Changed with no old name, not as Moved, since only a
    // rename inside the folder has both ends. Moving out and deleting both give Removed.
    EXPECT_EQ(seen, (std::vector<Seen>{{Change::Appeared, "a.skyset", ""},
                                       {Change::Changed, "a.skyset", ""},
                                       {Change::Moved, "b.skyset", "a.skyset"},
                                       {Change::Changed, "c.skylist", ""},
                                       {Change::Removed, "b.skyset", ""},
                                       {Change::Removed, "c.skylist", ""}}));
}

TEST_F(FolderWatcherTest, NothingIsReportedWhileStoppedAndWatchingResumesAfterwards)
{
    ASSERT_TRUE(watcher.start());
    TemporaryFolder::write(folder.file("before.skyset"), "x");
    // Stopped before the loop delivered: the changes already read are dropped too.
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    watcher.stop();
    TemporaryFolder::write(folder.file("own.skyset"), "x");
    // The condition is never true, so the loop runs for the full 0.2 seconds and a late event
    // would have time to show up.
    loop.runUntil([] { return false; }, 0.2);
    EXPECT_TRUE(seen.empty());

    ASSERT_TRUE(watcher.start());
    // The file already exists from the write made while stopped, so the first event is Changed
    // rather than Appeared.
    TemporaryFolder::write(folder.file("own.skyset"), "again");
    ASSERT_TRUE(waitFor(1));
    EXPECT_EQ(seen.front(), (Seen{Change::Changed, "own.skyset", ""}));
}

TEST(FolderWatcher, MissingFolderFailsToStart)
{
    fnd::RunLoop loop;
    fnd::FolderWatcher watcher(
        "/nonexistent/folder", [](const fnd::FolderWatcher::Event&) {}, loop);
    fnd::Error error;
    EXPECT_FALSE(watcher.start(&error));
    EXPECT_FALSE(watcher.isRunning());
    EXPECT_EQ(error.domain, fnd::FileError::kDomain);
}

}  // namespace
