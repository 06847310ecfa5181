/*
 * Keeps preferences in memory and merges them with a file that other processes may also write.
 * Reads look in stored_ first and registered_ second, and the typed getters convert a copy of what
 * they find. A change goes into stored_, marks its key in dirty_ and queues one save on the main
 * run loop; synchronize then reads the file again, lays the dirty keys over it and writes the
 * result. mutex_ guards the tables between threads and FileLock guards the file between processes,
 * with mutex_ taken first wherever both are used.
 */
#include "UserDefaults.h"

#include "Files.h"
#include "NotificationCenter.h"
#include "Paths.h"
#include "RunLoop.h"

#include <cctype>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <fcntl.h>
#include <filesystem>
#include <limits>
#include <map>
#include <memory>
#include <sys/file.h>
#include <unistd.h>

namespace fnd {

namespace {

// An exclusive lock on a companion file, held while a process reads, merges and replaces the
// preferences file (the file itself is replaced by rename, so it cannot carry the lock).
class FileLock {
public:
    // O_CLOEXEC keeps the descriptor out of programs started with exec; an inherited copy would
    // hold the lock after the destructor has closed this one.
    explicit FileLock(const std::string& path) : fd_(open((path + ".lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600))
    {
        // A signal can interrupt the wait before the lock is granted, so EINTR means wait again.
        if (fd_ >= 0)
            while (flock(fd_, LOCK_EX) != 0 && errno == EINTR) {}
    }
    ~FileLock()
    {
        if (fd_ >= 0) close(fd_);  // closing releases the lock
    }

private:
    int fd_;
};

// Skips blanks and returns the rest of the text.
std::string_view TrimLeft(std::string_view text)
{
    while (!text.empty() && std::isspace(static_cast<unsigned char>(text.front()))) text.remove_prefix(1);
    return text;
}

// The first character left after blanks, one sign and zeros decides: "-007" leaves "7" and is
// true, "000" leaves nothing and is false, "no" is false.
bool TextToBool(std::string_view text)
{
    text = TrimLeft(text);
    if (!text.empty() && (text.front() == '+' || text.front() == '-')) text.remove_prefix(1);
    while (!text.empty() && text.front() == '0') text.remove_prefix(1);
    if (text.empty()) return false;
    const char c = text.front();
    return c == 'Y' || c == 'y' || c == 'T' || c == 't' || (c >= '1' && c <= '9');
}

double TextToDouble(std::string_view text)
{
    text = TrimLeft(text);
    // from_chars does not accept a leading plus, so it is dropped here. It reads the longest
    // leading number without regard to the locale: "12.5px" gives 12.5.
    if (!text.empty() && text.front() == '+') text.remove_prefix(1);
    double value = 0;
    const auto result = std::from_chars(text.data(), text.data() + text.size(), value);
    return result.ec == std::errc() ? value : 0.0;
}

long long TextToInteger(std::string_view text)
{
    text = TrimLeft(text);
    if (!text.empty() && text.front() == '+') text.remove_prefix(1);
    long long value = 0;
    const auto result = std::from_chars(text.data(), text.data() + text.size(), value);
    // On overflow from_chars leaves value untouched, so the sign in the text picks the limit:
    // "-99999999999999999999" gives the smallest long long.
    if (result.ec == std::errc::result_out_of_range)
        return !text.empty() && text.front() == '-' ? std::numeric_limits<long long>::min()
                                                    : std::numeric_limits<long long>::max();
    return result.ec == std::errc() ? value : 0;
}

// Casting NaN or a number outside the range of long long is undefined behaviour, so both are dealt
// with before the cast. The bound 9.2e18 lies a little below 2^63 (about 9.223e18), so values
// between the two also come back as the limit.
long long DoubleToInteger(double value)
{
    if (std::isnan(value)) return 0;
    if (value >= 9.2e18) return std::numeric_limits<long long>::max();
    if (value <= -9.2e18) return std::numeric_limits<long long>::min();
    return static_cast<long long>(value);
}

UserDefaults* Shared(const std::string& fileName)
{
    // The main loop is made before the table so that it is destroyed after it: the shared
    // defaults save their changes (and cancel their pending save) as the process ends.
    RunLoop::main();
    static std::mutex mutex;
    static std::map<std::string, std::unique_ptr<UserDefaults>> suites;
    // Held while the object is constructed too, so two threads asking for one file name get the
    // same object. Entries are not erased, which keeps the returned pointer valid until the table
    // is destroyed at exit.
    std::lock_guard lock(mutex);
    auto& defaults = suites[fileName];
    if (!defaults) defaults = std::make_unique<UserDefaults>(Paths::join(Paths::preferencesDirectory(), fileName));
    return defaults.get();
}

}  // namespace

UserDefaults& UserDefaults::standard() { return *Shared("UserDefaults.json"); }

UserDefaults* UserDefaults::suite(const std::string& name)
{
    if (!Paths::isSafeFileName(name) || !Paths::isSafeFileName(name + ".json")) return nullptr;
    return Shared(name + ".json");
}

UserDefaults::UserDefaults(std::string path) : path_(std::move(path))
{
    std::lock_guard lock(mutex_);
    // With no file yet there is nothing to read, and no lock file is left by a program that never
    // writes its defaults (a snapshot).
    std::error_code missing;
    if (!std::filesystem::exists(path_, missing)) {
        stored_ = nlohmann::json::object();
        return;
    }
    // Needed even for a read, because readFileLocked deletes leftover temporary files and may
    // rename a damaged file.
    FileLock fileLock(path_);
    stored_ = readFileLocked().value_or(nlohmann::json::object());
}

UserDefaults::~UserDefaults()
{
    // The queued save captures this and must not run once the object is gone; the synchronize
    // below does its work instead.
    RunLoop::main().cancelPreviousPerformRequests(this);
    Error error;
    if (!synchronize(&error))
        std::fprintf(stderr, "UserDefaults: changes not saved: %s\n", error.description().c_str());
}

std::optional<nlohmann::json> UserDefaults::readFileLocked()
{
    // Writers make their temporary files only while holding the lock, so any found now belongs
    // to a writer that died.
    const std::filesystem::path file(path_);
    const std::string stalePrefix = file.filename().string() + ".tmp-";
    std::error_code ignored;
    for (const auto& entry : std::filesystem::directory_iterator(file.parent_path(), ignored))
        if (entry.path().filename().string().rfind(stalePrefix, 0) == 0) std::filesystem::remove(entry.path(), ignored);

    Error error;
    auto text = Files::read(path_, kMaxFileSize, &error);
    if (!text) {
        if (error.code != FileError::kNotFound) std::fprintf(stderr, "UserDefaults: %s\n", error.description().c_str());
        return nlohmann::json::object();
    }
    // With exceptions turned off, bad text gives a discarded value. Valid JSON that is not an
    // object, such as [1], counts as damaged too, since it has no keys to look up.
    auto parsed = nlohmann::json::parse(*text, nullptr, false);
    if (!parsed.is_discarded() && parsed.is_object()) return parsed;

    // Keep the damaged file for inspection and start from the registered values alone.
    char suffix[64];
    std::snprintf(suffix, sizeof suffix, ".damaged-%lld", static_cast<long long>(RunLoop::main().date()));
    const std::string aside = path_ + suffix;
    const bool moved = std::rename(path_.c_str(), aside.c_str()) == 0;
    loadError_ = Error{
        FileError::kDomain,
        FileError::kDamaged,
        moved ? "preferences file damaged; kept as " + aside : "preferences file damaged and could not be moved aside",
        {{"path", path_}, {"keptAs", moved ? aside : std::string()}}};
    std::fprintf(stderr, "UserDefaults: %s\n", loadError_->message.c_str());
    // Nothing, rather than an empty object, lets each caller choose its fallback: the constructor
    // starts empty, synchronize keeps stored_.
    return std::nullopt;
}

void UserDefaults::registerDefaults(const nlohmann::json& values)
{
    if (!values.is_object()) return;
    std::lock_guard lock(mutex_);
    // Replaces whole top-level values: registering {"a": {"y": 2}} over {"a": {"x": 1}} leaves
    // only y under a.
    for (const auto& [key, value] : values.items()) registered_[key] = value;
}

// The result is a copy made under the lock, so the getters can convert it after the lock is
// released.
nlohmann::json UserDefaults::objectForKey(const std::string& key) const
{
    std::lock_guard lock(mutex_);
    if (auto it = stored_.find(key); it != stored_.end()) return *it;
    if (auto it = registered_.find(key); it != registered_.end()) return *it;
    return nullptr;
}

std::optional<std::string> UserDefaults::stringForKey(const std::string& key) const
{
    const auto value = objectForKey(key);
    if (value.is_string()) return value.get<std::string>();
    if (value.is_number()) return value.dump();
    if (value.is_boolean()) return value.get<bool>() ? "1" : "0";
    return std::nullopt;
}

bool UserDefaults::boolForKey(const std::string& key) const
{
    const auto value = objectForKey(key);
    if (value.is_boolean()) return value.get<bool>();
    if (value.is_number()) return value.get<double>() != 0.0;
    if (value.is_string()) return TextToBool(value.get_ref<const std::string&>());
    return false;
}

long long UserDefaults::integerForKey(const std::string& key) const
{
    const auto value = objectForKey(key);
    // Tested before the general number case because a double holds integers exactly only up to
    // 2^53; 9007199254740993 would come back changed.
    if (value.is_number_integer()) return value.get<long long>();
    if (value.is_number()) return DoubleToInteger(value.get<double>());
    if (value.is_boolean()) return value.get<bool>() ? 1 : 0;
    if (value.is_string()) return TextToInteger(value.get_ref<const std::string&>());
    return 0;
}

double UserDefaults::doubleForKey(const std::string& key) const
{
    const auto value = objectForKey(key);
    if (value.is_number()) return value.get<double>();
    if (value.is_boolean()) return value.get<bool>() ? 1.0 : 0.0;
    if (value.is_string()) return TextToDouble(value.get_ref<const std::string&>());
    return 0.0;
}

std::optional<nlohmann::json> UserDefaults::arrayForKey(const std::string& key) const
{
    auto value = objectForKey(key);
    if (!value.is_array()) return std::nullopt;
    return value;
}

std::optional<nlohmann::json> UserDefaults::dictionaryForKey(const std::string& key) const
{
    auto value = objectForKey(key);
    if (!value.is_object()) return std::nullopt;
    return value;
}

nlohmann::json UserDefaults::dictionaryRepresentation() const
{
    std::lock_guard lock(mutex_);
    nlohmann::json all = registered_;
    for (const auto& [key, value] : stored_.items()) all[key] = value;
    return all;
}

void UserDefaults::setObject(const std::string& key, const nlohmann::json& value)
{
    {
        std::lock_guard lock(mutex_);
        const auto it = stored_.find(key);
        if (value.is_null()) {
            if (it == stored_.end()) return;
            stored_.erase(it);
        } else {
            // Setting an equal value ends here: no key is marked, no save is queued and no
            // notification is posted.
            if (it != stored_.end() && *it == value) return;
            stored_[key] = value;
        }
        // A removed key is marked as well; synchronize finds it in dirty_ but not in stored_ and
        // so erases it from the file's values.
        dirty_.insert(key);
        scheduleSave();
    }
    // Posted after the lock is released, so an observer on this thread can read or change these
    // defaults; mutex_ is not recursive.
    NotificationCenter::defaultCenter().post(kDidChangeNotification, this, {{"key", key}});
}

// The caller holds mutex_. The queued call takes that mutex itself, so it has to run later, not
// inline. The flag makes a burst of changes share one save, until synchronize clears it.
void UserDefaults::scheduleSave()
{
    if (saveScheduled_) return;
    saveScheduled_ = true;
    RunLoop::main().performAfter(0, this, "synchronize", [this] { synchronize(); });
}

void UserDefaults::keepChangesInMemory()
{
    std::lock_guard lock(mutex_);
    inMemoryOnly_ = true;
}

bool UserDefaults::synchronize(Error* error)
{
    std::lock_guard lock(mutex_);
    saveScheduled_ = false;
    if (inMemoryOnly_) return true;
    FileLock fileLock(path_);
    // A file damaged since the last read was moved aside; this process's copy is then the best there is.
    nlohmann::json merged = readFileLocked().value_or(stored_);
    // Only this process's changes are laid over the fresh read. If the file holds {"a": 1, "b": 3}
    // and only a was set here, to 5, the result is {"a": 5, "b": 3}, whatever older b stored_ had.
    for (const auto& key : dirty_) {
        if (auto it = stored_.find(key); it != stored_.end())
            merged[key] = *it;
        else
            merged.erase(key);
    }
    if (!dirty_.empty()) {
        Error writeError;
        if (!Files::writeAtomically(path_, merged.dump(2) + "\n", &writeError, 0600)) {
            std::fprintf(stderr, "UserDefaults: %s\n", writeError.description().c_str());
            if (error) *error = writeError;
            return false;
        }
        // Cleared only after a successful write. The failure return above leaves dirty_ and
        // stored_ as they were, so the next synchronize tries the same keys again.
        dirty_.clear();
    }
    // Reached without dirty keys too, which is how values written by other processes come in; no
    // notification is posted for them.
    stored_ = std::move(merged);
    return true;
}

std::optional<Error> UserDefaults::loadError() const
{
    std::lock_guard lock(mutex_);
    return loadError_;
}

}  // namespace fnd
