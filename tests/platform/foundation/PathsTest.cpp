// Folder roots from ZENITHARA_HOME and XDG, the outside-name check, atomic writes and bounded reads.

#include <Files.h>
#include <gtest/gtest.h>
#include <Paths.h>

#include <cstdlib>
#include <filesystem>
#include <sys/stat.h>

#include "TemporaryFolder.h"

namespace {

// Sets environment variables for one test and restores them afterwards.
class Environment {
public:
    // A null value unsets the variable. The old value is copied before the change, because
    // setenv() may invalidate the pointer that getenv() returned.
    void set(const char* name, const char* value)
    {
        const char* old = std::getenv(name);
        saved_.emplace_back(name, old ? std::optional<std::string>(old) : std::nullopt);
        if (value)
            setenv(name, value, 1);
        else
            unsetenv(name);
    }
    ~Environment()
    {
        // Restores newest first, since a variable may be set more than once. ZENITHARA_HOME is
        // saved first with its original value and then with the test folder; going backwards, the
        // original is written last.
        for (auto it = saved_.rbegin(); it != saved_.rend(); ++it) {
            if (it->second)
                setenv(it->first.c_str(), it->second->c_str(), 1);
            else
                unsetenv(it->first.c_str());
        }
    }

private:
    // An empty optional means the variable did not exist, which differs from being set to an empty
    // text.
    std::vector<std::pair<std::string, std::optional<std::string>>> saved_;
};

TEST(Paths, RootsComeFromZenitharaHomeOrElseFromXdg)
{
    // The folders are declared before the environment, so the variables are restored before the
    // folders they point to are deleted.
    TemporaryFolder home, xdg;
    Environment environment;
    environment.set("ZENITHARA_HOME", home.path.c_str());
    EXPECT_EQ(fnd::Paths::documentsDirectory(), home.path + "/Documents");
    EXPECT_EQ(fnd::Paths::cachesDirectory(), home.path + "/Caches");
    EXPECT_EQ(fnd::Paths::preferencesDirectory(), home.path + "/Preferences");
    // Asking for the path also creates the folder.
    EXPECT_TRUE(std::filesystem::is_directory(home.path + "/Documents"));

    // ZENITHARA_HOME wins over the XDG variables, so it has to be unset before they can be tested.
    environment.set("ZENITHARA_HOME", nullptr);
    environment.set("XDG_DATA_HOME", (xdg.path + "/data").c_str());
    environment.set("XDG_CACHE_HOME", (xdg.path + "/cache").c_str());
    environment.set("XDG_CONFIG_HOME", "relative/config");  // ignored: must be absolute
    // Used for the preferences, whose own XDG value is relative: they fall back to .config under
    // HOME.
    environment.set("HOME", (xdg.path + "/home").c_str());
    EXPECT_EQ(fnd::Paths::documentsDirectory(), xdg.path + "/data/zenithara/Documents");
    EXPECT_EQ(fnd::Paths::cachesDirectory(), xdg.path + "/cache/zenithara");
    EXPECT_EQ(fnd::Paths::preferencesDirectory(), xdg.path + "/home/.config/zenithara");
}

TEST(Paths, OutsideNamesWithSeparatorsOrDotsAreRefused)
{
    // Dots are refused only when they are the whole name, so "a..b" passes. The length limit is
    // 255 bytes. The name with an embedded zero byte is given its length of 3, as it would
    // otherwise end after "a".
    const std::pair<std::string, bool> names[] = {
        {"Messier.skyset", true},
        {"..hidden", true},
        {"a..b", true},
        {"Ünïcødé ☾.skylist", true},
        {std::string(255, 'n'), true},
        {"", false},
        {".", false},
        {"..", false},
        {"../Preferences", false},
        {"a/b", false},
        {"/etc/passwd", false},
        {"a\\b", false},
        {std::string("a\0b", 3), false},
        {std::string(256, 'n'), false},
    };
    for (const auto& [name, safe] : names) {
        SCOPED_TRACE(name);
        EXPECT_EQ(fnd::Paths::isSafeFileName(name), safe);
        // childPath() must agree with the check for each name and give no path for a refused one.
        const auto child = fnd::Paths::childPath("/docs", name);
        EXPECT_EQ(child.has_value(), safe);
        if (child) {
            EXPECT_EQ(*child, "/docs/" + name);
        }
    }
}

TEST(Files, AtomicWriteReplacesContentsAndLeavesNoTemporaryFile)
{
    TemporaryFolder folder;
    const std::string path = folder.file("secret");
    ASSERT_TRUE(fnd::Files::writeAtomically(path, "old"));
    // The second write goes over an existing file with other permissions, so the 0600 checked
    // below must come from this call.
    ASSERT_TRUE(fnd::Files::writeAtomically(path, "new", nullptr, 0600));
    EXPECT_EQ(TemporaryFolder::contents(path), "new");
    struct stat info;
    ASSERT_EQ(stat(path.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600u);
    // Counts the entries of the folder: a leftover temporary file would make it 2.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder.path), {}), 1);

    fnd::Error error;
    // The parent folder does not exist, and the write reports that as a failure without creating
    // it.
    EXPECT_FALSE(fnd::Files::writeAtomically(folder.file("missing/x"), "data", &error));
    EXPECT_EQ(error.code, fnd::FileError::kWriteFailed);
}

TEST(Files, ReadIsBoundedBySize)
{
    TemporaryFolder folder;
    const std::string path = folder.file("f");
    TemporaryFolder::write(path, std::string(1000, 'a'));
    // The limit is inclusive: 1000 bytes pass a limit of 1000, and a limit of 999 fails without
    // returning a shortened text.
    EXPECT_EQ(fnd::Files::read(path, 1000)->size(), 1000u);
    fnd::Error error;
    EXPECT_FALSE(fnd::Files::read(path, 999, &error));
    EXPECT_EQ(error.code, fnd::FileError::kTooLarge);
    EXPECT_FALSE(fnd::Files::read(folder.file("absent"), 10, &error));
    EXPECT_EQ(error.code, fnd::FileError::kNotFound);
}

}  // namespace
