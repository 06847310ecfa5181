// User defaults: registered against stored values, the platform's type conversions, a damaged
// file kept aside, two writers sharing a file, and a writer killed in the middle of writing.

#include <gtest/gtest.h>
#include <NotificationCenter.h>
#include <RunLoop.h>
#include <UserDefaults.h>

#include <csignal>
#include <filesystem>
#include <random>
#include <sys/wait.h>
#include <unistd.h>

#include "TemporaryFolder.h"

namespace {

using nlohmann::json;

TEST(UserDefaults, RegisteredValuesAreReadButNeverWrittenAndStoredValuesWin)
{
    TemporaryFolder folder;
    const std::string path = folder.file("defaults.json");
    {
        fnd::UserDefaults defaults(path);
        defaults.registerDefaults({{"ShowCalendarSection", true}, {"AppTheme2", 2}, {"DSSCacheSize", 100}});
        EXPECT_TRUE(defaults.boolForKey("ShowCalendarSection"));
        EXPECT_EQ(defaults.integerForKey("AppTheme2"), 2);
        defaults.setInteger("AppTheme2", 3);
        EXPECT_EQ(defaults.integerForKey("AppTheme2"), 3);
        ASSERT_TRUE(defaults.synchronize());
    }
    // Only the value that was set reaches the disk; the three registered ones stay out of the
    // file.
    EXPECT_EQ(json::parse(TemporaryFolder::contents(path)), (json{{"AppTheme2", 3}}));

    // The first instance is gone by now, so this one can know the 3 only from the file.
    fnd::UserDefaults reopened(path);
    reopened.registerDefaults({{"AppTheme2", 2}});
    EXPECT_EQ(reopened.integerForKey("AppTheme2"), 3);  // stored beats registered after a restart
    EXPECT_TRUE(reopened.objectForKey("ShowCalendarSection").is_null());  // registrations are per process
    reopened.removeObjectForKey("AppTheme2");
    EXPECT_EQ(reopened.integerForKey("AppTheme2"), 2);  // removal uncovers the registered value
    // The representation merges registered values with stored ones, so the key still appears after
    // its stored value is removed.
    EXPECT_EQ(reopened.dictionaryRepresentation(), (json{{"AppTheme2", 2}}));
}

TEST(UserDefaults, ChangesAreSavedOnTheNextPassOfTheMainLoop)
{
    TemporaryFolder folder;
    const std::string path = folder.file("d.json");
    fnd::UserDefaults defaults(path);
    defaults.setBool("VoiceControlEnabled", true);
    defaults.setInteger("DSSCacheSize", 50);
    // Setters change memory only. The file appears once the main loop runs, and one pass saves
    // both changes.
    EXPECT_FALSE(std::filesystem::exists(path));
    fnd::RunLoop::main().runUntilIdle();
    EXPECT_EQ(json::parse(TemporaryFolder::contents(path)),
              (json{{"VoiceControlEnabled", true}, {"DSSCacheSize", 50}}));
}

TEST(UserDefaults, SharedSuitesLiveInThePreferencesFolderUnderPlainNames)
{
    TemporaryFolder home;
    // The folder of a suite is derived from this variable, so it must be set before the first call
    // to suite().
    setenv("ZENITHARA_HOME", home.path.c_str(), 1);
    fnd::UserDefaults* group = fnd::UserDefaults::suite("group.zenithara.widget");
    ASSERT_TRUE(group);
    // Asking again for a name gives the same instance, so all users of a suite in this process
    // share one set of values.
    EXPECT_EQ(group, fnd::UserDefaults::suite("group.zenithara.widget"));
    EXPECT_EQ(group->path(), home.path + "/Preferences/group.zenithara.widget.json");
    // The name becomes part of a file name, so one that would climb out of the Preferences folder
    // is refused, as is an empty one.
    EXPECT_FALSE(fnd::UserDefaults::suite("../escape"));
    EXPECT_FALSE(fnd::UserDefaults::suite(""));
    unsetenv("ZENITHARA_HOME");
}

TEST(UserDefaults, TypedGettersConvertLikeThePlatform)
{
    TemporaryFolder folder;
    fnd::UserDefaults defaults(folder.file("d.json"));
    struct Case {
        json value;
        bool asBool;
        long long asInteger;
        double asDouble;
        std::optional<std::string> asString;
    };
    // Numbers are cut towards zero, so -2.75 reads as -2. Text gives the number it starts with
    // after any spaces, so "  42abc" is 42 and "YES" is 0. As a bool, text is true for words such
    // as "YES" or for a nonzero number, so "0007" is true and "000" false. Arrays, objects and
    // null read as false, zero and no string.
    const Case cases[] = {
        {true, true, 1, 1.0, "1"},
        {false, false, 0, 0.0, "0"},
        {0, false, 0, 0.0, "0"},
        {-3, true, -3, -3.0, "-3"},
        {2.75, true, 2, 2.75, "2.75"},
        {-2.75, true, -2, -2.75, "-2.75"},
        {"YES", true, 0, 0.0, "YES"},
        {"no", false, 0, 0.0, "no"},
        {"true", true, 0, 0.0, "true"},
        {"  42abc", true, 42, 42.0, "  42abc"},
        {"3.9", true, 3, 3.9, "3.9"},
        {"0007", true, 7, 7.0, "0007"},
        {"000", false, 0, 0.0, "000"},
        {"-1", true, -1, -1.0, "-1"},
        {"", false, 0, 0.0, ""},
        {json::array({1, 2}), false, 0, 0.0, std::nullopt},
        {json::object({{"a", 1}}), false, 0, 0.0, std::nullopt},
        {nullptr, false, 0, 0.0, std::nullopt},
    };
    // Every case reuses one key, so each value also has to replace a predecessor that is often of
    // another type.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.value.dump());
        defaults.setObject("K", c.value);
        EXPECT_EQ(defaults.boolForKey("K"), c.asBool);
        EXPECT_EQ(defaults.integerForKey("K"), c.asInteger);
        EXPECT_DOUBLE_EQ(defaults.doubleForKey("K"), c.asDouble);
        EXPECT_EQ(defaults.stringForKey("K"), c.asString);
    }
    defaults.setObject("L", json::array({"a"}));
    EXPECT_EQ(defaults.arrayForKey("L"), json::array({"a"}));
    // The container getters do not convert: an array asked for as a dictionary gives nothing.
    EXPECT_FALSE(defaults.dictionaryForKey("L"));
}

TEST(UserDefaults, ChangeIsAnnouncedOnceWithItsKey)
{
    TemporaryFolder folder;
    fnd::UserDefaults defaults(folder.file("d.json"));
    std::vector<std::string> keys;
    int owner = 0;
    // Passing &defaults limits the observer to this instance, and the address of owner is the
    // token that removes it later.
    fnd::NotificationCenter::defaultCenter().addObserver(
        &owner, fnd::UserDefaults::kDidChangeNotification, &defaults,
        [&](const fnd::Notification& n) { keys.push_back(n.userInfo["key"]); });
    defaults.setBool("NightVision", true);
    defaults.setBool("NightVision", true);  // unchanged: no notification
    defaults.removeObjectForKey("Absent");  // nothing to remove: none either
    defaults.removeObjectForKey("NightVision");
    // The callback holds keys by reference, so it must be unregistered before this function
    // returns.
    fnd::NotificationCenter::defaultCenter().removeObserver(&owner);
    // Four calls give two entries: the first set and the removal of the stored value.
    EXPECT_EQ(keys, (std::vector<std::string>{"NightVision", "NightVision"}));
}

TEST(UserDefaults, DamagedFileIsKeptAsideAndReportedNotEmptied)
{
    TemporaryFolder folder;
    const std::string path = folder.file("d.json");
    // The text stops inside a string, as a file cut short would, so it cannot be parsed as JSON.
    const std::string damaged = R"({"AppTheme2": 3, "HighlightedListName": "Mess)";
    TemporaryFolder::write(path, damaged);
    fnd::UserDefaults defaults(path);
    defaults.registerDefaults({{"AppTheme2", 2}});
    ASSERT_TRUE(defaults.loadError());
    EXPECT_EQ(defaults.loadError()->code, fnd::FileError::kDamaged);
    const std::string aside = defaults.loadError()->userInfo["keptAs"];
    EXPECT_EQ(TemporaryFolder::contents(aside), damaged);
    // Nothing is salvaged from the damaged text: the answer is the registered 2, not the 3 that
    // can still be read in it.
    EXPECT_EQ(defaults.integerForKey("AppTheme2"), 2);

    defaults.setString("HighlightedListName", "Messier");
    ASSERT_TRUE(defaults.synchronize());
    // Saving starts a fresh file at the old path, holding only what was set since, and leaves the
    // copy kept aside alone.
    EXPECT_EQ(json::parse(TemporaryFolder::contents(path)), (json{{"HighlightedListName", "Messier"}}));
    EXPECT_EQ(TemporaryFolder::contents(aside), damaged);
}

TEST(UserDefaults, TwoWritersOfOneSuiteKeepEachOthersKeys)
{
    TemporaryFolder folder;
    const std::string path = folder.file("group.json");
    // Both instances open before the file exists, so neither starts out knowing the other's key.
    fnd::UserDefaults application(path), widget(path);
    application.setString("WidgetData", "{}");
    widget.setInteger("WidgetReloads", 1);
    ASSERT_TRUE(application.synchronize());
    // The file already holds WidgetData, so this save must merge its own change into it rather
    // than replace the whole file.
    ASSERT_TRUE(widget.synchronize());
    ASSERT_TRUE(application.synchronize());  // takes in the widget's key
    EXPECT_EQ(application.integerForKey("WidgetReloads"), 1);
    EXPECT_EQ(json::parse(TemporaryFolder::contents(path)), (json{{"WidgetData", "{}"}, {"WidgetReloads", 1}}));
    // The removal has to travel too: the widget must drop the key when it synchronizes instead of
    // writing it back.
    application.removeObjectForKey("WidgetData");
    ASSERT_TRUE(application.synchronize());
    ASSERT_TRUE(widget.synchronize());
    EXPECT_TRUE(widget.objectForKey("WidgetData").is_null());
}

TEST(UserDefaults, WriterKilledAtAnyMomentLeavesTheOldOrTheNewFile)
{
    TemporaryFolder folder;
    const std::string path = folder.file("d.json");
    const std::string padding(512 * 1024, 'x');  // big enough that a write takes a while
    // The fixed seed makes the sequence of delays the same in every run.
    std::mt19937 random(7);
    {
        fnd::UserDefaults first(path);
        first.setObject("Generation", -1);
        // The padding ends in the generation number, so a file mixing two generations shows up as
        // a mismatch.
        first.setObject("Padding", padding + "-1");
        ASSERT_TRUE(first.synchronize());
    }
    for (int round = 0; round < 6; ++round) {
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        // The child never leaves this loop, so it cannot return into the test framework; only the
        // signal ends it.
        if (child == 0) {
            fnd::UserDefaults defaults(path);
            for (long i = 0;; ++i) {
                defaults.setObject("Generation", i);
                defaults.setObject("Padding", padding + std::to_string(i));
                defaults.synchronize();
            }
        }
        // The delay is 20000 to 99999 microseconds, so the kill falls at a different point of the
        // writing each round.
        usleep(20000 + random() % 80000);
        // SIGKILL cannot be caught, so no destructor or cleanup runs in the child. Waiting for it
        // ensures that nobody is writing when the file is read.
        kill(child, SIGKILL);
        int status = 0;
        waitpid(child, &status, 0);
        ASSERT_TRUE(WIFSIGNALED(status));

        // Whatever moment the writer died at, the file is one complete generation.
        const auto text = TemporaryFolder::contents(path);
        // With false as the third argument a parse error gives a discarded value instead of an
        // exception, so the failure can be reported with its round and size.
        const auto parsed = json::parse(text, nullptr, false);
        ASSERT_FALSE(parsed.is_discarded()) << "round " << round << ": " << text.size() << " bytes";
        EXPECT_EQ(parsed["Padding"], padding + std::to_string(parsed["Generation"].get<long>()));
        fnd::UserDefaults reader(path);
        EXPECT_FALSE(reader.loadError());
    }
    // A killed writer's temporary file is swept up by the next reader that takes the lock.
    fnd::UserDefaults(path).synchronize();
    for (const auto& entry : std::filesystem::directory_iterator(folder.path))
        EXPECT_EQ(entry.path().filename().string().find(".tmp-"), std::string::npos) << entry.path();
}

}  // namespace
