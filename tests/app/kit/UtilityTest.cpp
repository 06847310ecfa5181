// The data-side utilities: Julian dates against ERFA, unique and safe file names, the image
// cache flush, names and numbers, and where the pictures of catalogue objects are found.
#include "DSSCache.h"
#include "Keychain.h"
#include "KitTestSupport.h"
#include "Paths.h"
#include "UserDefaults.h"
#include "Utility.h"

#include <erfa.h>

#include <chrono>
#include <cmath>
#include <filesystem>
#include <limits>
#include <sys/stat.h>

namespace {

namespace fs = std::filesystem;
using kit::Utility;

// Both directions are checked against ERFA's own calendar arithmetic, so two conversions that are
// wrong in the same way cannot confirm each other.
TEST(Utility, JulianDatesAndDatesAgreeWithErfa)
{
    // 2001-01-01 00:00:00 UTC is the epoch of the conversion; the others are checked with ERFA's
    // calendar conversion (JD = djm0 + djm).
    EXPECT_DOUBLE_EQ(Utility::JulianDateFromNSDate(978307200.0), 2451910.5);
    EXPECT_DOUBLE_EQ(*Utility::NSDateFromJulianDate(2451910.5), 978307200.0);
    // The seconds are whole days times 86400, negative before 1970: 1858-11-17 lies 40587 days
    // before it, hence -3506716800, and its Julian date is 2440587.5 - 40587 = 2400000.5.
    const struct {
        int year, month, day;
        double seconds;  // since 1970, UTC midnight of that day
    } days[] = {{1970, 1, 1, 0}, {2000, 1, 1, 946684800}, {2026, 12, 14, 1797206400}, {1858, 11, 17, -3506716800}};
    for (const auto& d : days) {
        double djm0 = 0, djm = 0;
        // ERFA returns 0 for a valid calendar date. The assertion stops the test otherwise, as the
        // sums below would have nothing to compare with.
        ASSERT_EQ(eraCal2jd(d.year, d.month, d.day, &djm0, &djm), 0);
        EXPECT_NEAR(Utility::JulianDateFromNSDate(d.seconds), djm0 + djm, 1e-9) << d.year;
        // A double near 2.45 million days has steps of about 4.7e-10 days, or 4e-5 seconds, so the
        // way back to seconds can only be held to 1e-4.
        EXPECT_NEAR(*Utility::NSDateFromJulianDate(djm0 + djm), d.seconds, 1e-4) << d.year;
    }
    // An infinite Julian date of either sign has no date, which the empty optional reports. Finite
    // input gives a value, so the checks above dereference it directly.
    EXPECT_EQ(Utility::NSDateFromJulianDate(std::numeric_limits<double>::infinity()), std::nullopt);
    EXPECT_EQ(Utility::NSDateFromJulianDate(-std::numeric_limits<double>::infinity()), std::nullopt);
    // The tolerance is inclusive: a difference of exactly 1 still counts as equal.
    EXPECT_TRUE(Utility::isDate_equalToDate_withinTolerance(100, 101, 1));
    EXPECT_FALSE(Utility::isDate_equalToDate_withinTolerance(100, 101.5, 1));
}

TEST(Utility, TwelveHourClock)
{
    // The expected strings hold for UTC, so the process's zone is set rather than taken from the
    // machine. The C library reads TZ again at tzset(), and the setting stays for the rest of the
    // process.
    setenv("TZ", "UTC", 1);
    tzset();
    // The hour after midnight reads 12 AM, not 0, and the hour after noon stays 12 with PM.
    EXPECT_EQ(Utility::formatTime(5 * 60), "12:05 AM");
    EXPECT_EQ(Utility::formatTime(12 * 3600 + 30 * 60), "12:30 PM");
    EXPECT_EQ(Utility::formatTime(23 * 3600 + 59 * 60), "11:59 PM");
}

TEST(Utility, UniqueAndSafeFileNames)
{
    kittest::TempFolder folder("names");
    const std::string free = (folder.path() / "log.txt").string();
    // Nothing of that name exists yet, so the path comes back unchanged.
    EXPECT_EQ(Utility::makePathUnique(free), free);
    folder.file("log.txt");
    folder.file("log-1.txt");
    // The number goes before the extension and counts up past taken names: log.txt and log-1.txt
    // exist, so log-2.txt is the first free one.
    EXPECT_EQ(Utility::makePathUnique(free), (folder.path() / "log-2.txt").string());
    const std::string bare = folder.file("notes");
    EXPECT_EQ(Utility::makePathUnique(bare), bare + "-1.");  // no extension: a full stop with nothing after it

    // Each unsafe character becomes one underscore and runs are not merged: the seven characters
    // from > to the full stop give seven. Spaces stay, but the full stop goes too, so the
    // extension is lost.
    EXPECT_EQ(Utility::makeNameFileSystemSafe("M 31/Andromeda: \"big\" <galaxy>?*%|\\.jpg"),
              "M 31_Andromeda_ _big_ _galaxy_______jpg");
    EXPECT_FALSE(Utility::isNameFileSystemSafe("list.kml"));
    EXPECT_TRUE(Utility::isNameFileSystemSafe("list_kml"));
}

TEST(Utility, CacheFlushRemovesTheOldestImagesUntilTheRestFits)
{
    const fs::path caches = kit::DSSCacheDirectory();
    fs::create_directories(caches);
    const fs::path otherGif = fs::path(Utility::cachesDirectory()) / "other.gif";  // not the survey cache's
    kittest::TempFolder::Touch(otherGif);
    // Read once, so that the files' ages differ by exact hours whatever time their creation takes.
    const auto now = fs::file_time_type::clock::now();
    // Makes a file of the given size and age. The write time must be set last, because resizing
    // the file would renew it. The shift by 20 turns megabytes into bytes.
    const auto makeFile = [&](const char* name, int megabytes, int hoursAgo) {
        const fs::path path = caches / name;
        fs::resize_file(kittest::TempFolder::Touch(path), static_cast<uintmax_t>(megabytes) << 20);
        fs::last_write_time(path, now - std::chrono::hours(hoursAgo));
    };
    auto& defaults = fnd::UserDefaults::standard();
    // The limit is in megabytes. The three GIFs take 6 + 5 + 4 = 15, and dropping the oldest
    // leaves 9, which fits. Were the 20 MB keep.jpg counted, the other two would have to go as
    // well.
    defaults.setInteger("DSSCacheSize", 10);
    makeFile("old.gif", 6, 3);
    makeFile("middle.gif", 5, 2);
    makeFile("young.gif", 4, 1);
    makeFile("keep.jpg", 20, 5);  // not a survey image
    // The flag chooses the order, true for oldest first. The result tells whether anything was
    // removed, so the repeated call below returns false.
    EXPECT_TRUE(Utility::flushDSSCache(defaults, true));
    EXPECT_FALSE(fs::exists(caches / "old.gif"));
    EXPECT_TRUE(fs::exists(caches / "middle.gif"));
    EXPECT_TRUE(fs::exists(caches / "young.gif"));
    EXPECT_TRUE(fs::exists(caches / "keep.jpg"));
    EXPECT_FALSE(Utility::flushDSSCache(defaults, true)) << "9 MB fit in 10 MB";

    // The remaining 5 + 4 = 9 MB exceed 6. Removing the youngest leaves 5, so middle.gif survives
    // although it is the older one.
    defaults.setInteger("DSSCacheSize", 6);
    EXPECT_TRUE(Utility::flushDSSCache(defaults, false));  // youngest first
    EXPECT_FALSE(fs::exists(caches / "young.gif"));
    EXPECT_TRUE(fs::exists(caches / "middle.gif"));

    defaults.removeObjectForKey("DSSCacheSize");  // no limit set: everything goes
    EXPECT_TRUE(Utility::flushDSSCache(defaults, true));
    EXPECT_FALSE(fs::exists(caches / "middle.gif"));
    EXPECT_TRUE(fs::exists(otherGif));
    // These files lie in the real caches directory rather than in a temporary folder, so the test
    // has to remove them itself.
    fs::remove(caches / "keep.jpg");
    fs::remove(otherGif);
}

TEST(Utility, MergeMovesFilesIntoTheTargetTree)
{
    kittest::TempFolder folder("merge");
    folder.file("source/a.txt", "new a");
    folder.file("source/sub/deep/b.txt", "b");
    folder.file("target/a.txt", "old a");
    folder.file("target/other.txt", "kept");
    const std::string source = (folder.path() / "source").string();
    const std::string target = (folder.path() / "target").string();
    std::string error;
    Utility::mergeContentsOfPath_intoPath_setPreventBackupFlag(source, target, true, &error);
    EXPECT_EQ(error, "");
    // The source's file wins over one of the same name, missing subfolders are made, and files
    // found only in the target stay. The source's copy is gone afterwards: files are moved, not
    // copied.
    EXPECT_EQ(Utility::readStringFromPath(target + "/a.txt"), "new a");
    EXPECT_EQ(Utility::readStringFromPath(target + "/sub/deep/b.txt"), "b");
    EXPECT_EQ(Utility::readStringFromPath(target + "/other.txt"), "kept");
    EXPECT_FALSE(fs::exists(source + "/a.txt"));

    // A file that cannot replace a folder of the same name stops the merge and is reported.
    folder.file("source2/a.txt", "x");
    // Here a.txt is a folder with something in it, so the source's file a.txt cannot take its
    // place.
    folder.file("target2/a.txt/inside", "y");
    Utility::mergeContentsOfPath_intoPath_setPreventBackupFlag((folder.path() / "source2").string(),
                                                               (folder.path() / "target2").string(), false, &error);
    EXPECT_NE(error, "");
    // The file that could not be moved must still be in the source, or a failed merge would lose
    // it.
    EXPECT_TRUE(fs::exists(folder.path() / "source2/a.txt"));
}

TEST(Utility, CachedEntriesMoveToTheLocalSkyData)
{
    const fs::path caches = Utility::cachesDirectory();
    const fs::path local = *Utility::localSkyDataDirectory();
    kittest::TempFolder::Touch(caches / "Tiles" / "t1.bin");
    // A file found only in the local folder tells replacing from merging: a merge would have kept
    // it.
    kittest::TempFolder::Touch(local / "Tiles" / "stale.bin");
    EXPECT_TRUE(Utility::moveFromCachesToLocalSkyDataIfNeeded("Tiles"));
    EXPECT_FALSE(fs::exists(caches / "Tiles"));
    EXPECT_TRUE(fs::exists(local / "Tiles" / "t1.bin"));
    EXPECT_FALSE(fs::exists(local / "Tiles" / "stale.bin")) << "the cached folder replaces the local one";
    EXPECT_TRUE(Utility::moveFromCachesToLocalSkyDataIfNeeded("Tiles")) << "nothing cached: nothing to do";
    EXPECT_FALSE(Utility::moveFromCachesToLocalSkyDataIfNeeded("../escape")) << "names stay inside the caches";
    fs::remove_all(local / "Tiles");
}

TEST(Utility, SecretsGoToTheSecretStoreNeverToTheDefaults)
{
    kittest::TempFolder folder("keychain");
    const std::string path = (folder.path() / "prefs" / "keychain.json").string();
    // Secrets go to a file in the temporary folder, so the test leaves the desktop's secret store
    // alone. The prefs folder does not exist yet; the backend has to make it.
    kit::Keychain::setBackend(kit::Keychain::makeFileBackend(path));

    // A passphrase without a network name, or the reverse, is refused and stores nothing.
    EXPECT_FALSE(Utility::savePassphrase_forSSID(std::nullopt, "Dome"));
    EXPECT_FALSE(Utility::savePassphrase_forSSID("secret", std::nullopt));
    EXPECT_EQ(Utility::passphraseForSSID("Dome"), std::nullopt);
    EXPECT_TRUE(Utility::savePassphrase_forSSID("first pass", "Dome"));
    EXPECT_TRUE(Utility::savePassphrase_forSSID("sécond pass", "Dome")) << "a second save updates the item";
    EXPECT_TRUE(Utility::savePassphrase_forSSID("other", "Observatory"));
    EXPECT_EQ(Utility::passphraseForSSID("Dome"), "sécond pass");
    Utility::deletePassphraseForSSID("Dome");
    Utility::deletePassphraseForSSID("Dome");  // a missing item is no error
    EXPECT_EQ(Utility::passphraseForSSID("Dome"), std::nullopt);
    EXPECT_EQ(Utility::passphraseForSSID("Observatory"), "other");

    auto& defaults = fnd::UserDefaults::standard();
    // Planted so that the check below proves that storing the credentials also clears a password
    // already in the defaults.
    defaults.setString("Password", "left by an older version");
    Utility::storeUsername_password(defaults, "astro", "hunter2");
    EXPECT_EQ(defaults.stringForKey("UserName"), "astro");
    EXPECT_EQ(defaults.stringForKey("Password"), std::nullopt);
    EXPECT_EQ(Utility::storedPassword(), "hunter2");

    // The file is private to the user and holds no secret in clear.
    struct stat info {};
    ASSERT_EQ(stat(path.c_str(), &info), 0);
    // The mask drops the file type bits of st_mode and leaves the permissions: read and write for
    // the owner, nothing for others.
    EXPECT_EQ(info.st_mode & 0777, 0600u);
    const std::string stored = *Utility::readStringFromPath(path);
    // Both secrets are still stored at this point, the account's password and Observatory's
    // passphrase, so finding neither text means they are not written as they are.
    EXPECT_EQ(stored.find("hunter2"), std::string::npos);
    EXPECT_EQ(stored.find("other"), std::string::npos);
    kit::Keychain::setBackend(nullptr);
}

TEST(Utility, NetworkNameComesFromTheLastCompletedQuery)
{
    std::function<void(std::optional<std::string>)> pending;
    // The stub keeps the completion instead of calling it, so the test decides when the query
    // answers. Until then the name is unknown, and asking for it does not wait.
    Utility::setNetworkSSIDQuery([&](auto completion) { pending = std::move(completion); });
    EXPECT_EQ(Utility::currentNetworkSSID(), std::nullopt) << "the first call knows nothing yet";
    pending("Observatory");
    EXPECT_EQ(Utility::currentNetworkSSID(), "Observatory");
    pending(std::nullopt);  // left the network
    EXPECT_EQ(Utility::currentNetworkSSID(), std::nullopt);
    // The stub refers to the local variable pending, so it must be taken out before this test
    // returns.
    Utility::setNetworkSSIDQuery(nullptr);

    const std::string uuid = Utility::deviceInstallUUID();
    // The text form of a UUID has 32 hexadecimal digits and 4 hyphens.
    EXPECT_EQ(uuid.size(), 36u);
    EXPECT_EQ(Utility::deviceInstallUUID(), uuid) << "the identifier lasts";
    Utility::setDeviceInstallUUIDProvider([] { return std::string("00000000-0000-0000-0000-000000000001"); });
    EXPECT_EQ(Utility::deviceInstallUUID(), "00000000-0000-0000-0000-000000000001");
    Utility::setDeviceInstallUUIDProvider(nullptr);
}

TEST(Utility, NamesNumbersAndAddresses)
{
    const int array[] = {1, 3, 5, 7};
    EXPECT_EQ(Utility::findIndexFor_inArray_ofLength(5, array, 4), 2);
    // A value not in the sorted array gives an index all the same: 4 lies between 3 and 5 and
    // yields the index of 5. A value above the last gives the last index, and only an empty array
    // gives -1.
    EXPECT_EQ(Utility::findIndexFor_inArray_ofLength(4, array, 4), 2);
    EXPECT_EQ(Utility::findIndexFor_inArray_ofLength(9, array, 4), 3);
    EXPECT_EQ(Utility::findIndexFor_inArray_ofLength(5, array, 0), -1);

    // A dollar sign and a letter become the Greek letter's name, and a digit behind them stays
    // attached. A lone dollar sign or a letter without a Greek counterpart is left as it is.
    EXPECT_EQ(Utility::decodeBayerString("$a Ori"), "Alpha Ori");
    EXPECT_EQ(Utility::decodeBayerString("$w1 $w Sco"), "Omega1 Omega Sco");
    EXPECT_EQ(Utility::decodeBayerString("$"), "$");
    EXPECT_EQ(Utility::decodeBayerString("$j Cen"), "$j Cen");

    EXPECT_TRUE(Utility::validateEmail("first.last+sky@example.org"));
    EXPECT_FALSE(Utility::validateEmail("first.last@example"));
    EXPECT_FALSE(Utility::validateEmail("observer@example.museum"));  // at most four letters at the end

    EXPECT_TRUE(Utility::isValidIPAddress("127.0.0.1"));
    EXPECT_TRUE(Utility::isValidIPAddress("::1"));
    EXPECT_FALSE(Utility::isValidIPv4Address("127.0.0.256"));
    // A null pointer is answered with false, so callers need not test for it first.
    EXPECT_FALSE(Utility::isValidIPAddress(nullptr));
}

TEST(Utility, ObjectPicturesByNameThenPhaseThenGenericPicture)
{
    kittest::TempFolder bundle("bundle");
    // The bundle directory is shared by the whole process, so it is kept here and put back at the
    // end.
    const std::string previous = fnd::Paths::bundleDirectory();
    fnd::Paths::setBundleDirectory(bundle.path().string());
    const std::string root = bundle.path().string() + "/Icons";
    bundle.file("Icons/DeepSky/M 31.jpg");
    bundle.file("Icons/DeepSky/Sh 2-155.jpg");
    bundle.file("Icons/SolarSystem/D1993 F2 (Shoemaker-Levy 9.jpg");
    bundle.file("Icons/SolarSystem/Waxing Crescent.jpg");
    bundle.file("Icons/Generic/generic_star.png");
    bundle.file("Icons/Generic/generic_moon.png");
    bundle.file("Icons/Generic/generic_galaxy.png");
    // Names are tried in their catalogue short forms, so Messier 31 finds M 31.jpg after NGC 224
    // found nothing. The comet's name loses its slash, the fragment's -A and the closing bracket
    // to match its file.
    const struct {
        std::vector<std::string> names;
        int type;
        bool isMoon;
        bool allowGeneric;
        std::optional<std::string> expected;
    } cases[] = {
        {{"NGC 224", "Messier 31"}, 17, false, true, root + "/DeepSky/M 31.jpg"},
        {{"Sharpless 2-155"}, 13, false, true, root + "/DeepSky/Sh 2-155.jpg"},
        {{"D/1993 F2-A (Shoemaker-Levy 9)"}, 34, false, true, root + "/SolarSystem/D1993 F2 (Shoemaker-Levy 9.jpg"},
        {{"Moon"}, 31, true, true, root + "/SolarSystem/Waxing Crescent.jpg"},
        {{"Moon"}, 31, false, true, root + "/Generic/generic_moon.png"},
        {{"NGC 7000"}, 10, false, true, root + "/Generic/generic_star.png"},
        {{"NGC 7000"}, 10, false, false, std::nullopt},
        {{"Abell 2151"}, 24, false, true, std::nullopt},  // type 24 has no generic picture
    };
    // Every case passes the same phase name, so only isMoon decides whether the phase picture is
    // used: the same name and type without it fall back to the generic moon.
    for (const auto& c : cases) {
        EXPECT_EQ(Utility::imagePathForNames(c.names, c.type, c.isMoon, "Waxing Crescent", "Icons", c.allowGeneric),
                  c.expected)
            << c.names.front();
    }
    // The loop's checks do not end the test when they fail, so this line is reached in that case
    // too.
    fnd::Paths::setBundleDirectory(previous);
}

}  // namespace
