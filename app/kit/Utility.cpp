// The data-side operations of Utility: folders, files, the image cache, time, names and numbers.
#include "Utility.h"
#include "DSSCache.h"

#include "Files.h"
#include "Keychain.h"
#include "Locale.h"
#include "NumberFormatter.h"
#include "Paths.h"
#include "UserDefaults.h"

#include <arpa/inet.h>
#include <sys/time.h>

#include <algorithm>
#include <cmath>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <mutex>
#include <QDateTime>
#include <QUuid>
#include <regex>
#include <sstream>

namespace fs = std::filesystem;

namespace kit {

namespace {

// Julian days begin at noon, so midnight falls on a half: this is 2001-01-01 00:00 UTC, the same
// instant as kUnixTo2001.
constexpr double kJulianDate2001 = 2451910.5;
constexpr double kUnixTo2001 = 978307200.0;  // seconds from 1970-01-01 to 2001-01-01 UTC
// The dot is in the set, so a whole file name loses its extension mark: "M31.gif" becomes
// "M31_gif". Make the base name safe first and append the extension afterwards.
constexpr char kUnsafeCharacters[] = {'/', '\\', '?', '%', '*', ':', '|', '"', '<', '>', '.'};

double ModificationTime(const fs::path& path, std::error_code& error)
{
    const auto time = fs::last_write_time(path, error);
    if (error) return 0;
    // g++ 12 has no clock_cast: the two clocks are related through their present readings.
    const auto system = std::chrono::system_clock::now() + (time - fs::file_time_type::clock::now());
    return std::chrono::duration<double>(system.time_since_epoch()).count();
}

}  // namespace

std::string Utility::cachesDirectory() { return fnd::Paths::cachesDirectory(); }
std::string DSSCacheDirectory() { return fnd::Paths::join(Utility::cachesDirectory(), "DSS"); }
std::string Utility::documentsDirectoryForLocalStorage() { return fnd::Paths::documentsDirectory(); }
std::string Utility::documentsDirectory() { return documentsDirectoryForLocalStorage(); }

std::optional<std::string> Utility::localSkyDataDirectory()
{
    const std::string documents = documentsDirectory();
    if (documents.empty()) return std::nullopt;
    return documents + "/SkyData";
}

std::optional<std::string> Utility::localSkyImagesDirectory()
{
    const std::string documents = documentsDirectory();
    if (documents.empty()) return std::nullopt;
    return documents + "/SkyImages";
}

std::string Utility::documentResourcePath(const std::string& name)
{
    return fnd::Paths::join(documentsDirectory(), name);
}

// Only makes up a fresh name in the temporary folder; no file is created.
std::string Utility::temporaryFilePath()
{
    const std::string uuid = QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper().toStdString();
    return (fs::temp_directory_path() / uuid).string();
}

std::optional<std::string> Utility::readStringFromPath(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        std::cerr << "Error reading NSString from file: cannot open " << path << '\n';
        return std::nullopt;
    }
    std::ostringstream text;
    // For an empty file this insertion sets the fail bit of text, but str() still gives "", so an
    // empty file stays distinct from one that cannot be opened.
    text << in.rdbuf();
    return text.str();
}

bool Utility::writeString_toPath(const std::string& text, const std::string& path)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    if (out) out << text;
    // The stream buffers its output, so a full disk may show only at the flush; without it the
    // function could report success too early.
    if (!out || !out.flush()) {
        std::cerr << "Error writing NSString from file: cannot write " << path << '\n';
        return false;
    }
    return true;
}

std::optional<std::string> Utility::makePathUnique(const std::string& path)
{
    std::error_code error;
    // symlink_status looks at the link itself, so a dangling link also counts as a taken name.
    if (!fs::exists(fs::symlink_status(path, error))) return path;
    const fs::path original(path);
    // The extension without its dot; a path without one gives "base-1." as ever.
    const std::string extension = original.has_extension() ? original.extension().string().substr(1) : "";
    // Only the last extension is split off: "a/b.tar.gz" has the base "a/b.tar", and its first
    // candidate is "a/b.tar-1.gz".
    const std::string base = (original.parent_path() / original.stem()).string();
    for (int n = 1; n <= 999; ++n) {
        const std::string candidate = base + "-" + std::to_string(n) + "." + extension;
        if (!fs::exists(fs::symlink_status(candidate, error))) return candidate;
    }
    return std::nullopt;
}

std::string Utility::makeNameFileSystemSafe(const std::string& name)
{
    std::string safe = name;
    // One character replaces one, so the length stays the same, but different names can meet:
    // "a:b" and "a?b" both give "a_b".
    for (char c : kUnsafeCharacters) std::replace(safe.begin(), safe.end(), c, '_');
    return safe;
}

bool Utility::isNameFileSystemSafe(const std::string& name)
{
    // The array has no terminating zero, so the string is built from its two ends and not from a
    // bare pointer.
    return name.find_first_of(std::string(std::begin(kUnsafeCharacters), std::end(kUnsafeCharacters))) ==
           std::string::npos;
}

bool Utility::flushDSSCache(const fnd::UserDefaults& defaults, bool oldestFirst)
{
    // The setting counts units of 1048576 bytes: a stored 2 allows 2097152 bytes. The wide factor
    // keeps the product out of int range trouble.
    const long long limit = defaults.integerForKey("DSSCacheSize") * (1LL << 20);
    std::vector<FileData> files;
    long long total = 0;
    std::error_code error;
    const fs::path caches(DSSCacheDirectory());
    for (const auto& entry : fs::directory_iterator(caches, error)) {
        const std::string name = entry.path().filename().string();
        std::error_code entryError;
        // The length test must come first: for a name under four characters size() - 4 would wrap
        // round and compare would throw. The suffix match is case-sensitive.
        if (name.size() < 4 || name.compare(name.size() - 4, 4, ".gif") != 0 || !entry.is_regular_file(entryError))
            continue;
        FileData file{name, ModificationTime(entry.path(), entryError),
                      static_cast<long long>(entry.file_size(entryError))};
        if (entryError) continue;
        total += file.fileSize;
        files.push_back(std::move(file));
    }
    // Being stable, the sort leaves files of equal time in the order the folder listing gave them.
    std::stable_sort(files.begin(), files.end(), [oldestFirst](const FileData& a, const FileData& b) {
        return oldestFirst ? a.compareOldest(b) : a.compareYoungest(b);
    });
    // Taken before the loop, because total shrinks with each deletion and would no longer tell
    // whether the folder had been too large.
    const bool overLimit = total > limit;
    // Stops as soon as the rest fits. With a limit of 100 and sizes 60, 50 and 30 in sorted order,
    // total starts at 140; removing the first leaves 80 and the other two stay.
    for (size_t i = 0; i < files.size() && total > limit; ++i) {
        fs::remove(caches / files[i].filename, error);  // a file that will not go still counts as gone
        std::cerr << files[i].filename << " deleted\n";
        total -= files[i].fileSize;
    }
    return overLimit;
}

double Utility::currentTimeInSeconds()
{
    timeval now{};
    gettimeofday(&now, nullptr);
    return static_cast<double>(now.tv_sec) + now.tv_usec / 1e6;
}

std::string Utility::timestamp()
{
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    char text[64];
    // Local time from year down to second. Zero padding keeps the fields after the year at a fixed
    // width, and the hyphens between them pass isNameFileSystemSafe.
    std::snprintf(text, sizeof text, "%d-%02d-%02d-%02d-%02d-%02d", local.tm_year + 1900, local.tm_mon + 1,
                  local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec);
    return text;
}

// Shifts to seconds since 2001, turns them into days and adds the Julian date of that epoch. Date
// 0 gives -978307200 / 86400 = -11323 days, hence 2440587.5. NSDateFromJulianDate undoes the same
// steps in reverse.
double Utility::JulianDateFromNSDate(double date) { return (date - kUnixTo2001) / 86400.0 + kJulianDate2001; }

std::optional<double> Utility::NSDateFromJulianDate(double julianDate)
{
    if (std::isinf(julianDate)) return std::nullopt;
    return kUnixTo2001 + (julianDate - kJulianDate2001) * 86400.0;
}

bool Utility::isDate_equalToDate_withinTolerance(double date1, double date2, double tolerance)
{
    // The bound is inclusive and in the unit of the dates: seconds for dates, days for Julian
    // dates.
    return std::fabs(date1 - date2) <= tolerance;
}

std::string Utility::formatTime(double date)
{
    // floor and not a plain cast, which rounds towards zero: -0.5 belongs to second -1, the last
    // one before 1970.
    const auto seconds = static_cast<std::time_t>(std::floor(date));
    std::tm local{};
    localtime_r(&seconds, &local);
    // Hours 0 and 12 both show as 12, told apart by AM and PM; 13 shows as 1.
    const int hour12 = local.tm_hour % 12 == 0 ? 12 : local.tm_hour % 12;
    char text[32];
    std::snprintf(text, sizeof text, "%d:%02d %s", hour12, local.tm_min, local.tm_hour < 12 ? "AM" : "PM");
    return text;
}

std::string Utility::getPreferredSupportedLocale()
{
    const auto languages = fnd::Locale::preferredLanguages();
    std::string first = languages.empty() ? "en" : languages.front();
    std::string lower = first;
    // tolower is undefined for negative values other than EOF, so the lambda takes each byte as
    // unsigned char. The lowered copy serves the comparisons only; the result keeps its own case.
    std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return std::tolower(c); });
    // "C" and "POSIX" are the names of the neutral system locale and name no language, so they
    // fall back to English, as does an empty entry.
    if (lower == "english" || lower == "c" || lower == "posix" || first.empty()) return "en";
    return first;
}

std::string Utility::getPreferredSupportedLanguageCode()
{
    const std::string locale = getPreferredSupportedLocale();
    // Cuts at the first separator: "pt-BR" gives "pt". Without one, find_first_of returns npos and
    // substr keeps the whole text.
    return locale.substr(0, locale.find_first_of("_-"));
}

std::string Utility::resourceDirForLocale()
{
    std::string dir = getPreferredSupportedLocale();
    std::transform(dir.begin(), dir.end(), dir.begin(), [](unsigned char c) { return std::toupper(c); });
    return dir;
}

std::string Utility::decodeBayerString(const std::string& text)
{
    static const std::pair<char, const char*> kLetters[] = {
        {'a', "Alpha"}, {'b', "Beta"},    {'g', "Gamma"},   {'d', "Delta"}, {'e', "Epsilon"}, {'z', "Zeta"},
        {'h', "Eta"},   {'q', "Theta"},   {'i', "Iota"},    {'k', "Kappa"}, {'l', "Lambda"},  {'m', "Mu"},
        {'n', "Nu"},    {'x', "Xi"},      {'o', "Omicron"}, {'p', "Pi"},    {'r', "Rho"},     {'s', "Sigma"},
        {'t', "Tau"},   {'u', "Upsilon"}, {'f', "Phi"},     {'c', "Chi"},   {'y', "Psi"},     {'w', "Omega"}};
    if (text.size() < 2 || text[0] != '$') return text;
    for (const auto& [code, name] : kLetters) {
        if (text[1] != code) continue;
        // The first two characters decide which code is replaced throughout; other codes further
        // on stay as they are. In "$a1-$a2" the key is "$a": the loop finds it at 0 and at 4, the
        // tail "2" is added below, and the result is "Alpha1-Alpha2".
        const std::string key = text.substr(0, 2);
        std::string result;
        size_t from = 0;
        for (size_t at; (at = text.find(key, from)) != std::string::npos; from = at + key.size()) {
            result.append(text, from, at - from).append(name);
        }
        return result.append(text, from, std::string::npos);
    }
    return text;
}

std::string Utility::stringValueWithoutTrailingZeros_maxFractionalDigits(double value, int digits)
{
    static std::mutex mutex;
    // Built once, at the first call, and never deleted, so it can still be used while other static
    // objects are being destroyed.
    static fnd::NumberFormatter* formatter = [] {
        auto* made = new fnd::NumberFormatter(fnd::Locale::current(), fnd::NumberFormatter::Style::None);
        made->setMinimumIntegerDigits(1);
        made->setUsesGroupingSeparator(false);
        return made;
    }();
    // The digit limit is state of the one shared formatter, so the lock has to cover both setting
    // it and formatting; otherwise another thread's limit could slip in between.
    std::lock_guard lock(mutex);
    formatter->setMaximumFractionDigits(digits);
    return formatter->stringFromNumber(value);
}

// Finds the first element not below value. In {10, 20, 30}, 15 gives 1 and 20 also gives 1; 99
// exceeds them all and gets the last index, 2. A length of 0 gives -1, so callers must check
// before indexing.
int Utility::findIndexFor_inArray_ofLength(int value, const int* array, int length)
{
    for (int i = 0; i < length; ++i) {
        if (array[i] >= value) return i;
    }
    return length - 1;
}

bool Utility::validateEmail(const std::string& text)
{
    // regex_match has to cover the whole text, so surrounding spaces fail, and the part after the
    // last dot must be two to four letters. The expression is static because compiling it is
    // costly.
    static const std::regex kEmail("[A-Z0-9a-z._%+-]+@[A-Za-z0-9.-]+\\.[A-Za-z]{2,4}");
    return std::regex_match(text, kEmail);
}

bool Utility::isValidIPv4Address(const char* text)
{
    in_addr address{};
    // The null test guards inet_pton, which returns 1 for a well-formed address and 0 for other
    // text. A host name is not looked up.
    return text && inet_pton(AF_INET, text, &address) == 1;
}

bool Utility::isValidIPv6Address(const char* text)
{
    in6_addr address{};
    return text && inet_pton(AF_INET6, text, &address) == 1;
}

bool Utility::isValidIPAddress(const char* text) { return isValidIPv4Address(text) || isValidIPv6Address(text); }

}  // namespace kit

namespace kit {

namespace {

// Reverse-DNS service names of the application's secret-store items.
constexpr char kPassphraseService[] = "org.zenithara.ssidPassphrase";
constexpr char kPasswordService[] = "org.zenithara.password";
// A fixed account name, so there is one password item whatever the user name is.
constexpr char kPasswordAccount[] = "user";

// Guards the three variables below, the device UUID provider included. It is not recursive: code
// that runs while it is held must not lock it again.
std::mutex gNetworkMutex;
std::optional<std::string> gRememberedSSID;
Utility::SSIDQuery gSSIDQuery;
std::function<std::string()> gDeviceUUIDProvider;

// Renames from over to; across file systems (caches and documents may lie on two) it copies and
// then removes the original.
void MoveEntry(const fs::path& from, const fs::path& to, std::error_code& error)
{
    fs::rename(from, to, error);
    // Success and every other failure return here, with error telling the caller which it was.
    if (error != std::errc::cross_device_link) return;
    error.clear();
    fs::copy(from, to, fs::copy_options::recursive | fs::copy_options::copy_symlinks, error);
    // The original goes only after a complete copy, so a failed copy leaves the source in place.
    if (!error) fs::remove_all(from, error);
}

}  // namespace

// A desktop keeps no device backup, so the flag that keeps files out of one has nothing to set.
void Utility::mergeContentsOfPath_intoPath_setPreventBackupFlag(const std::string& source, const std::string& target,
                                                                bool /*preventBackup*/, std::string* error)
{
    std::error_code failure;
    fs::recursive_directory_iterator entries(source, failure);
    // Answers true only for a failure with an error slot to report it in; a null slot turns each
    // check below into "carry on".
    const auto stopAt = [&](const std::error_code& code) {
        if (!code || !error) return false;
        *error = code.message();
        std::cerr << "ERROR: " << *error << '\n';
        return true;
    };
    if (stopAt(failure)) return;
    for (; entries != fs::recursive_directory_iterator(); entries.increment(failure)) {
        const fs::path relative = fs::relative(entries->path(), source, failure);
        const fs::path destination = fs::path(target) / relative;
        if (entries->is_directory(failure)) {
            // The iterator gives a folder before its contents, so the destination folder is made
            // before any file moves into it. Source folders themselves are not moved and stay
            // behind.
            fs::create_directories(destination, failure);
        } else {
            // Clears the place for the incoming file. An absent destination is no error here, but
            // a folder with contents is, as remove does not take those.
            fs::remove(destination, failure);
            if (stopAt(failure)) return;
            MoveEntry(entries->path(), destination, failure);
        }
        if (stopAt(failure)) return;
        failure.clear();
    }
}

bool Utility::moveFromCachesToLocalSkyDataIfNeeded(const std::string& name)
{
    const auto cached = fnd::Paths::childPath(cachesDirectory(), name);
    const auto local = localSkyDataDirectory();
    std::error_code error;
    if (!cached || !local) return false;  // a name with separators or ".." moves nothing
    // Nothing cached means nothing to move, which counts as success. The test also comes before
    // the removal below, so an existing local copy is not deleted when there is no replacement for
    // it.
    if (!fs::exists(fs::symlink_status(*cached, error))) return true;
    fs::create_directories(*local, error);
    const std::string destination = fnd::Paths::join(*local, name);
    // A rename cannot replace a folder that has contents, so the old copy is removed with all it
    // holds.
    fs::remove_all(destination, error);
    MoveEntry(*cached, destination, error);
    if (error) {
        std::cerr << "Error copying from caches to docs: " << error.message() << '\n';
        return false;
    }
    return true;
}

void Utility::listDir_recursively(const std::string& folder, bool recursively)
{
    std::error_code error;
    for (fs::directory_iterator entries(folder, error); !error && entries != fs::directory_iterator();
         entries.increment(error)) {
        // Kept apart from error, which steers the loop: an entry whose details cannot be read is
        // still listed and does not end the listing.
        std::error_code ignored;
        const std::string path = entries->path().string();
        const bool isFolder = entries->is_directory(ignored);
        const long long size = isFolder ? 0 : static_cast<long long>(entries->file_size(ignored));
        // A file without a readable date is shown with the start of 1970.
        const QDateTime date =
            QDateTime::fromSecsSinceEpoch(static_cast<qint64>(fnd::Files::modificationDate(path).value_or(0)));
        std::cerr << date.toString(Qt::ISODate).toStdString() << ' ' << size << ' ' << path << '\n';
        if (recursively && isFolder) listDir_recursively(path, true);
    }
}

void Utility::listCachesDir() { listDir_recursively(cachesDirectory(), true); }
void Utility::listDocumentsDir() { listDir_recursively(documentsDirectory(), false); }

std::optional<std::string> Utility::currentNetworkSSID()
{
    SSIDQuery query;
    std::optional<std::string> remembered;
    {
        // Copies the query and the name, then lets go of the lock before the query runs. A query
        // may call its completion at once on this thread, and the completion takes the same mutex;
        // holding it here would deadlock.
        std::lock_guard lock(gNetworkMutex);
        query = gSSIDQuery;
        remembered = gRememberedSSID;
    }
    if (query) {
        query([](std::optional<std::string> ssid) {
            std::lock_guard lock(gNetworkMutex);
            gRememberedSSID = std::move(ssid);
        });
    }
    // This is the name as it stood before the query above started, so even an immediate answer is
    // seen only by the next call.
    return remembered;
}

void Utility::setNetworkSSIDQuery(SSIDQuery query)
{
    std::lock_guard lock(gNetworkMutex);
    gSSIDQuery = std::move(query);
    // A name learned through the former query must not be returned as an answer of the new one.
    gRememberedSSID.reset();
}

std::string Utility::deviceInstallUUID()
{
    {
        std::lock_guard lock(gNetworkMutex);
        // The provider runs with gNetworkMutex held, so it must not call back into the functions
        // here that lock it, such as currentNetworkSSID.
        if (gDeviceUUIDProvider) return gDeviceUUIDProvider();
    }
    // Made on first use and kept beside the defaults, so it lasts as long as the installation.
    const std::string path = fnd::Paths::join(fnd::Paths::preferencesDirectory(), "device-uuid");
    if (const auto stored = fnd::Files::read(path, 64)) {
        // Parsing doubles as the validity check: text that is no UUID gives a null one, and the
        // code goes on to make a new identifier and write it over the file. A valid one is
        // returned in upper case without braces, the same form as a new one.
        const QUuid uuid(QString::fromStdString(*stored).trimmed());
        if (!uuid.isNull()) return uuid.toString(QUuid::WithoutBraces).toUpper().toStdString();
    }
    const std::string made = QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper().toStdString();
    std::error_code ignored;
    fs::create_directories(fnd::Paths::preferencesDirectory(), ignored);
    fnd::Files::writeAtomically(path, made);
    return made;
}

void Utility::setDeviceInstallUUIDProvider(std::function<std::string()> provider)
{
    std::lock_guard lock(gNetworkMutex);
    // An empty function takes the provider away, and deviceInstallUUID goes back to the stored
    // file.
    gDeviceUUIDProvider = std::move(provider);
}

void Utility::storeUsername_password(fnd::UserDefaults& defaults, const std::string& username,
                                     const std::string& password)
{
    defaults.setString("UserName", username);
    // A password left in the defaults by an older version goes; the secret store keeps it now.
    defaults.removeObjectForKey("Password");
    const auto store = Keychain::backend();
    // add refuses an item that already exists, so a changed password needs the update.
    // savePassphrase_forSSID works the same way.
    if (store->add(kPasswordService, kPasswordAccount, password) == Keychain::kDuplicateItem)
        store->update(kPasswordService, kPasswordAccount, password);
}

std::optional<std::string> Utility::storedPassword()
{
    return Keychain::backend()->find(kPasswordService, kPasswordAccount);
}

bool Utility::savePassphrase_forSSID(const std::optional<std::string>& passphrase,
                                     const std::optional<std::string>& ssid)
{
    // Both values are needed, as the network name is the account the item is filed under; with
    // either absent the store is not touched.
    if (!passphrase || !ssid) return false;
    const auto store = Keychain::backend();
    int status = store->add(kPassphraseService, *ssid, *passphrase);
    // The update's status replaces the duplicate one, so overwriting an existing passphrase also
    // returns true.
    if (status == Keychain::kDuplicateItem) status = store->update(kPassphraseService, *ssid, *passphrase);
    return status == Keychain::kSuccess;
}

std::optional<std::string> Utility::passphraseForSSID(const std::string& ssid)
{
    // Looks under the same service and account pair that savePassphrase_forSSID writes, so the
    // name must match exactly what was given there.
    return Keychain::backend()->find(kPassphraseService, ssid);
}

void Utility::deletePassphraseForSSID(const std::string& ssid)
{
    Keychain::backend()->remove(kPassphraseService, ssid);
}

}  // namespace kit
