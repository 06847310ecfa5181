/*
 * Keeps track of optional data packages and fetches them on background threads. One registry,
 * behind one mutex, holds the package table, a cache of what is installed and the running
 * downloads by key. A download is registered first, then a detached thread fetches ranges into a
 * partial file, checks its SHA-256 and moves it into the documents folder; its end is unregistered
 * before it is reported. The partial file outlives a stopped download, so the next start resumes
 * from its size. Callbacks are posted to the main run loop.
 */
#include "OnDemandData.h"

#include "Files.h"
#include "Paths.h"
#include "RunLoop.h"
#include "URLSession.h"
#include "UserDefaults.h"

#include <nlohmann/json.hpp>
#include <QCryptographicHash>
#include <QFile>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <sys/xattr.h>
#include <thread>

namespace fs = std::filesystem;

namespace help {

namespace {

constexpr const char* kBackupAttribute = "user.xdg.robots.backup";
constexpr const char* kTableResource = "OnDemandData.json";
constexpr size_t kMaxTableBytes = 1 << 20;

// The mutex guards the three members below it. It is not recursive, so a function holding it must
// not call another that locks the registry.
struct Registry {
    std::mutex mutex;
    // Unset means the table has not been read yet; an empty vector means it was read or set and
    // has no packages.
    std::optional<std::vector<DataPackage>> packages;
    // Remembered answers of hasDataForKey, the negative ones too.
    std::map<std::string, bool> installed;
    // The running downloads. The pointer is shared with the worker thread, so a state stays valid
    // for its thread after it is erased here.
    std::map<std::string, std::shared_ptr<PackageDownloadState>> downloads;
};

Registry& TheRegistry()
{
    static Registry registry;
    return registry;
}

// The table: the one set, else the bundle's resource (read once). Called with the lock held.
const std::vector<DataPackage>& TableLocked(Registry& registry)
{
    if (!registry.packages) {
        const std::optional<std::string> text =
            fnd::Files::read(fnd::Paths::bundleFilePath(kTableResource), kMaxTableBytes);
        // A resource that cannot be read is stored as an empty table, so it is not tried again
        // until reset.
        registry.packages = text ? OnDemandDataRegistry::readTable(*text) : std::vector<DataPackage>();
    }
    return *registry.packages;
}

}  // namespace

// What one download shares between its worker thread and the pages. The package, address, range
// size and deadline are set before the thread starts and stay fixed; later only the cancel flag
// and the callbacks change, the first atomic and the second behind the mutex.
struct PackageDownloadState {
    DataPackage package;
    std::string url;  // where the package is fetched from
    int64_t rangeBytes = DataPackageDownload::kDefaultRangeBytes;
    std::chrono::steady_clock::time_point deadline;
    std::atomic<bool> cancelled{false};
    std::mutex mutex;  // guards callbacks
    DataPackageDownload::Callbacks callbacks;

    DataPackageDownload::Callbacks currentCallbacks()
    {
        // The callbacks are copied out so that they are posted without the lock held, while attach
        // may replace them at any moment.
        std::lock_guard lock(mutex);
        return callbacks;
    }
    void reportProgress(int64_t received, int64_t total)
    {
        auto progress = currentCallbacks().progress;
        // The worker only queues the call; the page's function runs on the main run loop.
        if (progress) fnd::RunLoop::main().post([progress, received, total] { progress(received, total); });
    }
    void reportEnd(bool installed, std::string message)
    {
        // The registration goes before the report, so that the page sees the package's new state.
        OnDemandDataRegistry::unregisterDownload(package.key);
        if (!installed) std::fprintf(stderr, "On-demand data %s: %s\n", package.key.c_str(), message.c_str());
        // The callbacks are read now rather than at the start, so a page that attached during the
        // download gets the result.
        auto finished = currentCallbacks().finished;
        if (finished)
            fnd::RunLoop::main().post(
                [finished, installed, message = std::move(message)] { finished(installed, message); });
    }
};

// Walks the relative path one name at a time: "sky/stars.db" first extends documents by "sky",
// then that folder by "stars.db". Each name has to pass childPath, and a single refusal rejects
// the whole path. Empty paths and those with a slash at either end are refused before the walk.
std::optional<std::string> PackageFilePath(const std::string& documents, const std::string& relative)
{
    if (relative.empty() || relative.front() == '/' || relative.back() == '/') return std::nullopt;
    std::string path = documents;
    for (size_t start = 0; start <= relative.size();) {
        const size_t end = relative.find('/', start);
        const std::string name = relative.substr(start, end == std::string::npos ? std::string::npos : end - start);
        const std::optional<std::string> child = fnd::Paths::childPath(path, name);
        if (!child) return std::nullopt;
        path = *child;
        if (end == std::string::npos) break;
        start = end + 1;
    }
    return path;
}

bool MarkExcludedFromBackup(const std::string& path)
{
    // 5 is the length of "false" without its terminator. Flags of 0 create the attribute or
    // replace an existing one.
    return setxattr(path.c_str(), kBackupAttribute, "false", 5, 0) == 0;
}

bool IsExcludedFromBackup(const std::string& path)
{
    char value[8] = {};
    // At most 7 bytes are read, which leaves a terminator. A missing attribute or a longer value
    // makes getxattr return -1, and the file counts as not excluded.
    const ssize_t length = getxattr(path.c_str(), kBackupAttribute, value, sizeof value - 1);
    return length == 5 && std::string(value, 5) == "false";
}

std::string FileSHA256(const std::string& path)
{
    QFile file(QString::fromStdString(path));
    if (!file.open(QIODevice::ReadOnly)) return {};
    QCryptographicHash hash(QCryptographicHash::Sha256);
    // The file is read through the hash piece by piece, so a large package is not loaded into
    // memory. An empty result means it could not be opened or read; otherwise it is 64 lower-case
    // hex digits.
    if (!hash.addData(&file)) return {};
    return hash.result().toHex().toStdString();
}

std::vector<DataPackage> OnDemandDataRegistry::readTable(const std::string& json)
{
    std::vector<DataPackage> table;
    // With exceptions turned off, malformed JSON gives a discarded value, which is not an object
    // and ends in an empty table.
    const nlohmann::json document = nlohmann::json::parse(json, nullptr, false);
    if (!document.is_object() || !document.contains("packages") || !document["packages"].is_array()) return table;
    for (const nlohmann::json& entry : document["packages"]) {
        if (!entry.is_object()) continue;
        // A field that is missing or not a string reads as "", so one bad field does not lose the
        // entry.
        const auto text = [&entry](const char* name) {
            const auto found = entry.find(name);
            return found != entry.end() && found->is_string() ? found->get<std::string>() : std::string();
        };
        // The values are matched by position, so their order must follow the fields of
        // DataPackage.
        DataPackage package{text("key"),   text("title"), text("description"),
                            text("image"), text("path"),  text("sha256")};
        // The key identifies a package everywhere else, so an entry without one is dropped.
        if (!package.key.empty()) table.push_back(std::move(package));
    }
    return table;
}

std::vector<DataPackage> OnDemandDataRegistry::packages()
{
    Registry& registry = TheRegistry();
    std::lock_guard lock(registry.mutex);
    // The return value is a copy made under the lock, so callers can keep it while another thread
    // replaces the table.
    return TableLocked(registry);
}

void OnDemandDataRegistry::setPackages(std::vector<DataPackage> packages)
{
    Registry& registry = TheRegistry();
    std::lock_guard lock(registry.mutex);
    registry.packages = std::move(packages);
}

std::optional<DataPackage> OnDemandDataRegistry::package(const std::string& key)
{
    Registry& registry = TheRegistry();
    std::lock_guard lock(registry.mutex);
    for (const DataPackage& package : TableLocked(registry))
        if (package.key == key) return package;
    return std::nullopt;
}

std::optional<std::string> OnDemandDataRegistry::dataFilePathForKey(const std::string& key)
{
    const std::optional<DataPackage> found = package(key);
    if (!found || found->path.empty()) return std::nullopt;
    return PackageFilePath(fnd::Paths::documentsDirectory(), found->path);
}

bool OnDemandDataRegistry::hasDataForKey(const std::string& key)
{
    Registry& registry = TheRegistry();
    {
        // The lock ends with this block because dataFilePathForKey and setHasData_forKey take the
        // same mutex again; holding it across them would deadlock.
        std::lock_guard lock(registry.mutex);
        const auto cached = registry.installed.find(key);
        if (cached != registry.installed.end()) return cached->second;
    }
    const std::optional<std::string> path = dataFilePathForKey(key);
    if (!path) return false;
    std::error_code ignored;
    const bool exists = fs::is_regular_file(*path, ignored);
    // The answer is remembered even when it is false, so a file that appears or disappears later
    // goes unnoticed until setHasData_forKey or reset. A key without a usable path returns earlier
    // and is not remembered.
    setHasData_forKey(exists, key);
    return exists;
}

void OnDemandDataRegistry::setHasData_forKey(bool has, const std::string& key)
{
    Registry& registry = TheRegistry();
    std::lock_guard lock(registry.mutex);
    registry.installed[key] = has;
}

bool OnDemandDataRegistry::hasActiveDownloadTaskForKey(const std::string& key)
{
    return static_cast<bool>(activeDownload(key));
}

std::shared_ptr<PackageDownloadState> OnDemandDataRegistry::activeDownload(const std::string& key)
{
    Registry& registry = TheRegistry();
    std::lock_guard lock(registry.mutex);
    const auto found = registry.downloads.find(key);
    return found == registry.downloads.end() ? nullptr : found->second;
}

bool OnDemandDataRegistry::registerDownload(const std::string& key, std::shared_ptr<PackageDownloadState> state)
{
    Registry& registry = TheRegistry();
    std::lock_guard lock(registry.mutex);
    // emplace leaves an existing entry alone and then gives false, which limits each key to one
    // running download.
    return registry.downloads.emplace(key, std::move(state)).second;
}

void OnDemandDataRegistry::unregisterDownload(const std::string& key)
{
    Registry& registry = TheRegistry();
    std::lock_guard lock(registry.mutex);
    registry.downloads.erase(key);
}

void OnDemandDataRegistry::reset()
{
    Registry& registry = TheRegistry();
    std::lock_guard lock(registry.mutex);
    // The running downloads are left registered, since their threads carry on and unregister
    // themselves at the end.
    registry.packages.reset();
    registry.installed.clear();
}

std::string DataPackageDownload::host(const fnd::UserDefaults& defaults)
{
    const std::optional<std::string> set = defaults.stringForKey(kHostKey);
    // An empty setting counts as not set.
    return set && !set->empty() ? *set : kDefaultHost;
}

std::string DataPackageDownload::remoteURL(const DataPackage& package, const std::string& host)
{
    return host + kRemoteFolder + package.path;
}

std::string DataPackageDownload::partialPath(const DataPackage& package)
{
    const std::string folder = fnd::Paths::join(fnd::Paths::cachesDirectory(), "OnDemandData");
    // The name depends on the key alone, so a later start finds the bytes kept earlier. A key that
    // childPath refuses gives "", which start treats as a bad path.
    return fnd::Paths::childPath(folder, package.key + ".part").value_or(std::string());
}

namespace {

// "bytes first-last/total" of a Content-Range header.
bool ReadContentRange(const std::string& header, int64_t* first, int64_t* total)
{
    // "bytes 1000-1499/5000" gives first 1000 and total 5000. A total of "*" does not scan as a
    // number and is refused, as is a start at or past the total.
    long long a = 0, b = 0, t = 0;
    // The last byte is not relied on: some hosts repeat the end asked for past the file's end.
    if (std::sscanf(header.c_str(), "bytes %lld-%lld/%lld", &a, &b, &t) != 3 || a < 0 || b < a || t <= a) return false;
    *first = a;
    *total = t;
    return true;
}

int64_t FileSize(const std::string& path)
{
    std::error_code failed;
    const auto size = fs::file_size(path, failed);
    // A missing file counts as 0 bytes, so the download begins at the start.
    return failed ? 0 : static_cast<int64_t>(size);
}

bool Append(const std::string& path, const std::string& bytes, bool truncate)
{
    std::ofstream out(path, std::ios::binary | (truncate ? std::ios::trunc : std::ios::app));
    // The flush brings out a write error, such as a full disk, before the caller counts these
    // bytes as kept. Empty bytes with truncate set just empty the file.
    return static_cast<bool>(out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()))) &&
           static_cast<bool>(out.flush());
}

constexpr double kDeadlineMargin = 0.05;
constexpr const char* kTooLong = "The download took too long; it stopped and will resume where it left off.";

// Fetches the rest of the package into partial; "" when complete, else why not.
std::string Fetch(PackageDownloadState& state, const std::string& partial)
{
    const std::string& url = state.url;
    // From here on offset equals the number of bytes in the partial file; each append moves both.
    // The total stays -1, unknown, until the host's first partial answer.
    int64_t offset = FileSize(partial), total = -1;
    if (offset > 0) state.reportProgress(offset, total);
    bool restarted = false;
    for (;;) {
        // The flag is looked at between requests, so a request already under way finishes before
        // the download stops.
        if (state.cancelled) return "The download was stopped.";
        const double left = std::chrono::duration<double>(state.deadline - std::chrono::steady_clock::now()).count();
        if (left <= 0) return kTooLong;
        net::HTTPRequest request("GET", url);
        request.timeout = std::min(DataPackageDownload::kRequestTimeout, left);
        // The idle time-out is looked at only as often as curl reports progress (about once a
        // second while nothing moves) and a host that trickles bytes restarts it: the request as a
        // whole ends at the download's deadline too, a moment after it so that it has passed.
        request.resourceTimeout = left + kDeadlineMargin;
        request.maxResponseBytes = static_cast<size_t>(state.rangeBytes);
        // Both ends of a range are inclusive, hence the minus one: offset 1000 with ranges of 500
        // bytes asks for "bytes=1000-1499".
        request.header("Range",
                       "bytes=" + std::to_string(offset) + "-" + std::to_string(offset + state.rangeBytes - 1));
        const net::URLSession::Result result = net::URLSession::perform(std::move(request));
        const long status = result.response.statusCode;
        if (status == 416 && offset > 0) {
            // Nothing lies past what is kept: it is the whole file, or a different one.
            long long size = 0;
            if (std::sscanf(result.response.header("Content-Range").c_str(), "bytes */%lld", &size) == 1 &&
                size == offset)
                return {};
            // Started again from the beginning once; a host that refuses that resumption too
            // cannot be downloaded from.
            if (restarted) return "The data host refuses to resume the download (status 416).";
            restarted = true;
            offset = 0;
            if (!Append(partial, {}, true)) return "The download cannot be written.";
            continue;
        }
        // Past the deadline an error most likely comes from the shortened time-out, so the user is
        // told about the deadline and the resumption instead.
        if (result.error && std::chrono::steady_clock::now() >= state.deadline) return kTooLong;
        if (result.error) return "The download stopped (" + result.error->message + ").";
        if (status == 200) {
            // The host sent the whole file: it takes the place of what was kept.
            if (!Append(partial, result.response.body, true)) return "The download cannot be written.";
            state.reportProgress(static_cast<int64_t>(result.response.body.size()),
                                 static_cast<int64_t>(result.response.body.size()));
            return {};
        }
        int64_t first = 0;
        // The piece must begin exactly at offset, or appending it would leave a gap or repeat
        // bytes. An empty body is refused because offset would not move and the loop would ask for
        // the same range again.
        if (status != 206 || !ReadContentRange(result.response.header("Content-Range"), &first, &total) ||
            first != offset || result.response.body.empty())
            return "The data host sent an answer that cannot be used (status " + std::to_string(status) + ").";
        // With offset 900, a body of 200 bytes and a total of 1000, the end would be 1100, so the
        // answer is refused before anything is written.
        if (first + static_cast<int64_t>(result.response.body.size()) > total)
            return "The data host sent more than the file holds.";
        if (total > DataPackageDownload::kMaxPackageBytes)
            return "The data host announces a file of " + std::to_string(total) +
                   " bytes, more than a package can be; nothing was installed.";
        if (!Append(partial, result.response.body, false)) return "The download cannot be written.";
        offset += static_cast<int64_t>(result.response.body.size());
        state.reportProgress(offset, total);
        if (offset >= total) return {};
    }
}

// Checks and moves the complete file into place; "" when installed.
std::string Install(PackageDownloadState& state, const std::string& partial, const std::string& destination)
{
    // The sum covers the whole partial file, including bytes kept from earlier runs that may
    // belong to another edition of the package.
    const std::string sum = FileSHA256(partial);
    std::string expected = state.package.sha256;
    // The computed sum is in lower case, so the table's is lowered to match. The cast matters
    // because tolower is undefined for negative char values.
    for (char& c : expected) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    // A package without a checksum in the table is never installed. The partial file is deleted
    // here, because resuming from wrong bytes would fail the same way each time.
    if (expected.empty() || sum != expected) {
        std::error_code ignored;
        fs::remove(partial, ignored);
        return "The downloaded file of \"" + state.package.title +
               "\" does not match its checksum; nothing was installed. Please try again later.";
    }
    std::error_code failed;
    fs::create_directories(fs::path(destination).parent_path(), failed);
    // This failure, like a failed copy below, leaves the verified partial file in place for
    // another try.
    if (failed) return "The folder of \"" + state.package.title + "\" cannot be made: " + failed.message();
    // Within one file system the rename replaces an older file in a single step, so a reader sees
    // either the old or the new one.
    fs::rename(partial, destination, failed);
    if (failed) {
        // Another file system: copied to a new file beside the installed one and renamed over it,
        // so that the program, which may have the installed file open, never sees it rewritten.
        const std::string incoming = destination + ".incoming";
        std::error_code copyFailed;
        fs::copy_file(partial, incoming, fs::copy_options::overwrite_existing, copyFailed);
        if (!copyFailed) fs::rename(incoming, destination, copyFailed);
        if (copyFailed) {
            std::error_code ignored;
            fs::remove(incoming, ignored);
            return "\"" + state.package.title + "\" cannot be installed: " + copyFailed.message();
        }
        fs::remove(partial, copyFailed);
    }
    // A file system without extended attributes does not undo the installation; it is just logged.
    if (!MarkExcludedFromBackup(destination))
        std::fprintf(stderr, "On-demand data %s: the file system keeps no backup flag\n", state.package.key.c_str());
    // Needed because start has usually stored a false answer in the cache through hasDataForKey,
    // and that would go on hiding the new file.
    OnDemandDataRegistry::setHasData_forKey(true, state.package.key);
    return {};
}

}  // namespace

bool DataPackageDownload::start(const DataPackage& package, const fnd::UserDefaults& defaults, Callbacks callbacks,
                                int64_t rangeBytes, double deadlineSeconds)
{
    // False means nothing was started: the data is already there or, further down, a download of
    // the same key is running. After true, the outcome arrives through the finished callback.
    if (OnDemandDataRegistry::hasDataForKey(package.key)) return false;
    auto state = std::make_shared<PackageDownloadState>();
    state->package = package;
    state->url = remoteURL(package, host(defaults));
    state->rangeBytes = rangeBytes > 0 ? rangeBytes : kDefaultRangeBytes;
    state->deadline =
        std::chrono::steady_clock::now() +
        std::chrono::duration_cast<std::chrono::steady_clock::duration>(std::chrono::duration<double>(deadlineSeconds));
    state->callbacks = std::move(callbacks);
    // Registering settles which of two simultaneous starts goes ahead. It comes before the path
    // check because reportEnd removes the registration again.
    if (!OnDemandDataRegistry::registerDownload(package.key, state)) return false;
    // The paths are checked before anything is fetched.
    const std::optional<std::string> destination = PackageFilePath(fnd::Paths::documentsDirectory(), package.path);
    const std::string partial = partialPath(package);
    if (!destination || partial.empty()) {
        state->reportEnd(false, "The package \"" + package.title + "\" names a place outside its folder (\"" +
                                    package.path + "\"); nothing was installed.");
        return true;
    }
    // The thread is detached and owns copies of both paths and a share of the state, so it needs
    // nothing from this call after it returns.
    std::thread([state, partial, destination = *destination] {
        std::error_code ignored;
        fs::create_directories(fs::path(partial).parent_path(), ignored);
        std::string message = Fetch(*state, partial);
        // An empty message stands for success at each stage, so installation is tried only after a
        // complete fetch.
        if (message.empty()) message = Install(*state, partial, destination);
        state->reportEnd(message.empty(), message);
    }).detach();
    return true;
}

bool DataPackageDownload::attach(const std::string& key, Callbacks callbacks)
{
    const std::shared_ptr<PackageDownloadState> state = OnDemandDataRegistry::activeDownload(key);
    if (!state) return false;
    std::lock_guard lock(state->mutex);
    // The new callbacks replace the earlier ones, so a download reports to one page at a time.
    state->callbacks = std::move(callbacks);
    return true;
}

void DataPackageDownload::cancel(const std::string& key)
{
    // This only asks the worker to stop. The end is still reported through finished, and the
    // partial file stays for a later start to resume.
    if (const std::shared_ptr<PackageDownloadState> state = OnDemandDataRegistry::activeDownload(key))
        state->cancelled = true;
}

}  // namespace help
