// Data packages fetched on demand: the package table (a bundle resource, empty in this edition),
// the registry that says whether a package is installed and where its file lives, and the
// download that fetches a package from the data host in ranges on a worker thread, resumes a
// download cut off earlier (even by a restart of the program) where it stopped, checks the
// file's SHA-256 against the table and only then moves it into the Documents folder.
//
// A package's path is relative to the Documents folder (and to the data host's package folder);
// it may name subfolders but never leaves its folder: "..", ".", empty names, absolute paths and
// backslashes are refused.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace fnd {
class UserDefaults;
}

namespace help {

struct DataPackage {
    std::string key, title, description, image, path;
    // Lower-case hex SHA-256 of the package file.
    std::string sha256;
};

struct PackageDownloadState;

// Documents + "/" + relative when relative is a safe path inside it, else nothing.
std::optional<std::string> PackageFilePath(const std::string& documents, const std::string& relative);

// Marks a file as one that backups leave out (the extended attribute "user.xdg.robots.backup" =
// "false"); false when the file system keeps no such attribute.
bool MarkExcludedFromBackup(const std::string& path);
bool IsExcludedFromBackup(const std::string& path);

// The lower-case hex SHA-256 of a file, or "" when it cannot be read.
std::string FileSHA256(const std::string& path);

// The class-wide state: the package table, the installed cache and the active downloads. Every
// operation takes one lock, so the page, the download workers and the application core may use
// it from any thread.
class OnDemandDataRegistry {
public:
    // The package table: the bundle's "OnDemandData.json" until one is set (tests set their own).
    static std::vector<DataPackage> packages();
    static void setPackages(std::vector<DataPackage> packages);
    static std::optional<DataPackage> package(const std::string& key);
    // Reads a table: {"packages": [{"key", "title", "description", "image", "path", "sha256"}]}.
    static std::vector<DataPackage> readTable(const std::string& json);

    static bool hasDataForKey(const std::string& key);
    static void setHasData_forKey(bool has, const std::string& key);
    static std::optional<std::string> dataFilePathForKey(const std::string& key);

    static bool hasActiveDownloadTaskForKey(const std::string& key);
    // Forgets the installed cache and the table set (tests).
    static void reset();

    // The running download of a package (null when none), and its registration.
    static std::shared_ptr<PackageDownloadState> activeDownload(const std::string& key);
    static bool registerDownload(const std::string& key, std::shared_ptr<PackageDownloadState> state);
    static void unregisterDownload(const std::string& key);
};

// Package downloads, at most one per package; each runs on a worker thread of its own and
// reports on the main run loop. A download outlives the page that started it: a page shown again
// attaches its own callbacks to the running download.
class DataPackageDownload {
public:
    // Bytes asked for in one request.
    static constexpr int64_t kDefaultRangeBytes = 1 << 20;
    static constexpr double kRequestTimeout = 30;
    // The largest package accepted, and the longest a whole download may take.
    static constexpr int64_t kMaxPackageBytes = int64_t(4) << 30;
    static constexpr double kDownloadDeadline = 4 * 3600;
    // The data host (a setting with a placeholder that serves nothing) and its package folder.
    static constexpr const char* kHostKey = "OnDemandDataHost";
    static constexpr const char* kDefaultHost = "https://data.zenithara.example";
    static constexpr const char* kRemoteFolder = "/SkyDataV7/dynamic/";
    static std::string host(const fnd::UserDefaults& defaults);
    static std::string remoteURL(const DataPackage& package, const std::string& host);
    // Where an unfinished download is kept between runs of the program ("" for a key that is not
    // a plain file name).
    static std::string partialPath(const DataPackage& package);

    struct Callbacks {
        // Bytes so far and in all (-1 while not known).
        std::function<void(int64_t received, int64_t total)> progress;
        // Installed, or a message saying why the package was not installed.
        std::function<void(bool installed, const std::string& message)> finished;
    };

    // Starts the download of the package from the host the settings name; false (and nothing
    // happens) when it is installed or already downloading.
    static bool start(const DataPackage& package, const fnd::UserDefaults& defaults, Callbacks callbacks,
                      int64_t rangeBytes = kDefaultRangeBytes, double deadlineSeconds = kDownloadDeadline);
    // Gives a running download new callbacks; false when the package is not downloading.
    static bool attach(const std::string& key, Callbacks callbacks);
    // Stops the download after its current request; what was fetched stays for a later resume.
    static void cancel(const std::string& key);
};

}  // namespace help
