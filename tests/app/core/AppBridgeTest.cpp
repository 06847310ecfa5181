// The engine bridge's bundle folder, cut from the executable path, the command line's time, and
// the program's answers to its command line.
#include "AppBridge.h"
#include "EngineBridge.h"
#include "EngineTranslation.h"
#include "LaunchOptions.h"
#include "MissingPeer.h"
#include "Paths.h"

#include <erfa.h>
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace {

std::string Bundle(const std::string& executable, size_t size = 256)
{
    app::SetExecutablePath(executable.c_str());
    char buffer[256];
    GetAppBundleDirectory(buffer, size);
    return buffer;
}

TEST(AppBridge, BundleIsTheExecutablesFolder)
{
    EXPECT_EQ(Bundle("/opt/zenithara/zenithara"), "/opt/zenithara");
    EXPECT_EQ(Bundle("/zenithara"), "/zenithara");  // a "/" at index 0 is never cut
    EXPECT_EQ(Bundle("build/app/zenithara"), "build/app");
    EXPECT_EQ(Bundle("zenithara"), ".");  // no folder given: the current one
    EXPECT_EQ(Bundle("/a/b/zenithara", 1), "");
    EXPECT_EQ(Bundle("/opt/zenithara/zenithara", 12), "/opt");  // the cut copy "/opt/zenith"

    // A 300-character path is kept as its first 255 characters, then cut at its last "/".
    const std::string longPath = "/" + std::string(250, 'a') + "/" + std::string(48, 'b');
    EXPECT_EQ(Bundle(longPath), longPath.substr(0, 251));
}

// Installed, the program lies in <prefix>/bin and its data in <prefix>/share/zenithara, which
// then serves as the bundle of the sky data and of the interface's resources alike. A bin folder
// without that data folder, or with sky data of its own, is a bundle as any other folder.
TEST(AppBridge, InstalledProgramFindsItsDataInTheSharedFolder)
{
    namespace fs = std::filesystem;
    const fs::path prefix = fs::path(testing::TempDir()) / "app-bridge-prefix";
    fs::remove_all(prefix);
    fs::create_directories(prefix / "bin");
    const std::string program = (prefix / "bin" / "zenithara").string();
    EXPECT_EQ(Bundle(program), (prefix / "bin").string());

    fs::create_directories(prefix / "share" / "zenithara" / "SkyData");
    const std::string data = (prefix / "share" / "zenithara").string();
    EXPECT_EQ(Bundle(program), data);
    EXPECT_EQ(fnd::Paths::bundleDirectory(), data);
    EXPECT_EQ(Bundle((prefix / "bin" / ".." / "bin" / "zenithara").string()), data);

    fs::create_directories(prefix / "bin" / "SkyData");
    EXPECT_EQ(Bundle(program), (prefix / "bin").string());

    fnd::Paths::setBundleDirectory("");
    kit::SetStringTablesFolder(ZENITHARA_SOURCE_DIR "/resources");
    fs::remove_all(prefix);
}

TEST(LaunchOptions, TimeMatchesErfa)
{
    double d1, d2;
    ASSERT_EQ(eraDtf2d("UTC", 2026, 12, 14, 22, 30, 15.5, &d1, &d2), 0);
    const auto jd = app::JulianDateFromISO8601("2026-12-14T22:30:15.5Z");
    ASSERT_TRUE(jd);
    EXPECT_NEAR(*jd, d1 + d2, 1e-8);
    ASSERT_EQ(eraDtf2d("UTC", 2000, 1, 1, 12, 0, 0, &d1, &d2), 0);
    EXPECT_NEAR(*app::JulianDateFromISO8601("2000-01-01T12:00"), d1 + d2, 1e-9);
    for (const char* bad : {"2026-13-01T00:00Z", "2026-12-14", "2026-12-14T22:61Z", "2026-12-14T22:00+01"})
        EXPECT_FALSE(app::JulianDateFromISO8601(bad)) << bad;
}

TEST(LaunchOptions, ParsesTheSnapshotCommandAndRefusesBadValues)
{
    const char* argv[] = {"zenithara", "--snapshot", "sky.png", "--lat",    "48.85",       "--lon",
                          "2.35",      "--fov",      "90",      "--center", "101.25,-16.7"};
    app::LaunchOptions o;
    std::string error;
    ASSERT_TRUE(app::LaunchOptions::Parse(11, argv, &o, &error)) << error;
    EXPECT_EQ(o.snapshotPath, "sky.png");
    EXPECT_EQ(*o.latitude, 48.85);
    EXPECT_EQ(*o.longitude, 2.35);
    EXPECT_EQ(*o.fovDegrees, 90);
    EXPECT_EQ(*o.centerRA, 101.25);
    EXPECT_EQ(*o.centerDec, -16.7);
    for (std::pair<const char*, const char*> bad :
         {std::pair{"--lat", "91"}, {"--fov", "0"}, {"--center", "10"}, {"--time", "noon"}, {"--bogus", "1"}}) {
        const char* args[] = {"zenithara", bad.first, bad.second};
        app::LaunchOptions ignored;
        EXPECT_FALSE(app::LaunchOptions::Parse(3, args, &ignored, &error)) << bad.first;
    }
}

// Runs the built program with arguments (and variables of its environment, "NAME=value ..."); its
// standard output and exit status.
std::pair<std::string, int> RunProgram(const std::string& arguments, const std::string& environment = "")
{
    const std::string command = (environment.empty() ? std::string() : "env " + environment + " ") +
                                ZENITHARA_BINARY_DIR "/zenithara " + arguments + " 2>/dev/null";
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe) return {"", -1};
    std::string out;
    char chunk[256];
    while (size_t n = std::fread(chunk, 1, sizeof chunk, pipe)) out.append(chunk, n);
    const int status = pclose(pipe);
    return {out, WIFEXITED(status) ? WEXITSTATUS(status) : -1};
}

TEST(LaunchOptions, HelpPrintsTheUsageAndStartsNothing)
{
    for (const char* option : {"--help", "-h", "--fov 30 --help"}) {
        SCOPED_TRACE(option);
        const auto [out, status] = RunProgram(option);
        EXPECT_EQ(status, 0);
        EXPECT_EQ(out.rfind("usage: zenithara", 0), 0u) << out;
        for (const char* listed : {"--snapshot", "--time", "--center", "--headless", "--help"})
            EXPECT_NE(out.find(listed), std::string::npos) << listed;
    }
    // A bad command line still fails, with the usage on the error stream.
    EXPECT_EQ(RunProgram("--fov").second, 2);
}

TEST(LaunchOptions, AnUnknownOptionIsNamedAsSuch)
{
    for (const std::vector<std::string>& arguments :
         {std::vector<std::string>{"--bogus"}, {"--bogus", "1"}, {"--lat", "48", "--bogus"}}) {
        app::LaunchOptions ignored;
        std::string error;
        EXPECT_FALSE(app::LaunchOptions::Parse(arguments, &ignored, &error));
        EXPECT_EQ(error, "unknown option --bogus");
    }
    app::LaunchOptions ignored;
    std::string error;
    EXPECT_FALSE(app::LaunchOptions::Parse(std::vector<std::string>{"--fov"}, &ignored, &error));
    EXPECT_EQ(error, "missing value after --fov");
}

// A snapshot is a picture asked for: on a clean home it writes the picture and nothing else (no
// settings document, no preferences).
TEST(LaunchOptions, ASnapshotOnACleanHomeChangesNothing)
{
    if (!std::filesystem::exists(ZENITHARA_BINARY_DIR "/SkyData/Stars.skydat"))
        SKIP_MISSING_PEER() << "no built catalogues";
    const char* own = std::getenv("ZENITHARA_HOME");
    const std::filesystem::path base = own ? own : ZENITHARA_BINARY_DIR "/test-home/snapshot";
    const std::filesystem::path home = base / "clean-home", picture = base / "sky.png";
    std::filesystem::remove_all(home);
    std::filesystem::create_directories(home);
    const int status = RunProgram("--snapshot '" + picture.string() +
                                      "' --time 2026-12-14T21:00Z --lat 48.85 --lon 2.35 --size 160x100",
                                  "ZENITHARA_HOME='" + home.string() + "'")
                           .second;
    EXPECT_EQ(status, 0);
    EXPECT_TRUE(std::filesystem::exists(picture));
    std::vector<std::string> written;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(home))
        if (entry.is_regular_file()) written.push_back(entry.path().lexically_relative(home).string());
    EXPECT_TRUE(written.empty()) << written.front();
    std::filesystem::remove_all(home);
    std::filesystem::remove(picture);
}

}  // namespace
