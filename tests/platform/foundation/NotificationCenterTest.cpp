// Observers by name and sender, removal (also during a delivery), and delivery on the posting
// thread versus the main queue.

#include <DispatchQueue.h>
#include <gtest/gtest.h>
#include <NotificationCenter.h>
#include <RunLoop.h>

#include <vector>

namespace {

TEST(NotificationCenter, FiltersByNameAndSenderAndStopsAfterRemoval)
{
    fnd::NotificationCenter center;
    // Only the addresses of these variables matter, as identities for observer and sender; their
    // values are never read.
    int me = 0, sender = 0, otherSender = 0;
    std::vector<std::string> seen;
    center.addObserver(&me, "ThemeChanged", nullptr,
                       [&](const fnd::Notification& n) { seen.push_back("any:" + n.name); });
    // value() falls back to an empty text when a post carries no theme.
    center.addObserver(&me, "ThemeChanged", &sender, [&](const fnd::Notification& n) {
        seen.push_back("sender:" + n.userInfo.value("theme", std::string()));
    });
    // With no observer pointer to name it, this registration can be removed only through the
    // returned token.
    const auto all =
        center.addObserver(nullptr, "", nullptr, [&](const fnd::Notification& n) { seen.push_back("all:" + n.name); });

    center.post("ThemeChanged", &sender, {{"theme", "night"}});
    center.post("ThemeChanged", &otherSender);
    center.post("Other");
    // Within one post the observers run in the order they were added. The sender-bound one misses
    // the post from otherSender, and "Other" reaches just the last.
    EXPECT_EQ(seen, (std::vector<std::string>{"any:ThemeChanged", "sender:night", "all:ThemeChanged",
                                              "any:ThemeChanged", "all:ThemeChanged", "all:Other"}));

    seen.clear();
    // Takes away the registration with this exact sender; the same observer's registration for any
    // sender stays.
    center.removeObserver(&me, "ThemeChanged", &sender);
    center.post("ThemeChanged", &sender);
    EXPECT_EQ(seen, (std::vector<std::string>{"any:ThemeChanged", "all:ThemeChanged"}));
    seen.clear();
    // Given the observer alone, removal covers what it still has registered.
    center.removeObserver(&me);
    center.removeObserver(all);
    center.post("ThemeChanged", &sender);
    EXPECT_TRUE(seen.empty());
}

TEST(NotificationCenter, ObserverRemovedByAnEarlierOneIsNotCalled)
{
    fnd::NotificationCenter center;
    int first = 0, second = 0;
    int secondCalls = 0;
    // The removal happens in the middle of a delivery, so the post must check that a later
    // observer is still registered before calling it.
    center.addObserver(&first, "X", nullptr, [&](const fnd::Notification&) { center.removeObserver(&second); });
    center.addObserver(&second, "X", nullptr, [&](const fnd::Notification&) { ++secondCalls; });
    center.post("X");
    EXPECT_EQ(secondCalls, 0);
}

TEST(NotificationCenter, MainQueueObserversRunWhenTheMainLoopRunsUnlessRemovedFirst)
{
    fnd::NotificationCenter center;
    int owner = 0, removed = 0;
    int direct = 0, queued = 0, dropped = 0;
    center.addObserver(&owner, "Done", nullptr, [&](const fnd::Notification&) { ++direct; });
    center.addObserver(
        &owner, "Done", nullptr, [&](const fnd::Notification&) { ++queued; }, &fnd::DispatchQueue::main());
    center.addObserver(
        &removed, "Done", nullptr, [&](const fnd::Notification&) { ++dropped; }, &fnd::DispatchQueue::main());
    // The direct observer has run by the time post() returns, while the two on the main queue are
    // merely waiting.
    center.post("Done");
    EXPECT_EQ(direct, 1);
    EXPECT_EQ(queued, 0);
    // Removal must also cancel a delivery that is already queued, since the owner of the callback
    // may be gone when the loop gets to it.
    center.removeObserver(&removed);
    fnd::RunLoop::main().runUntilIdle();
    EXPECT_EQ(queued, 1);
    EXPECT_EQ(dropped, 0);
}

}  // namespace
