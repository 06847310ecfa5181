// Preferences as key -> JSON value, kept in a JSON file in the preferences folder.
//
// Registered defaults (registerDefaults) are what reads return while nothing is stored under a
// key; they live in memory only and are never written. Stored values win over registered ones.
// Changes are written on the next pass of the main run loop, at synchronize(), and when the
// object goes away. A write re-reads the file under an exclusive lock and applies only this
// process's changed keys, so two processes sharing a suite (the application and the widget)
// keep each other's values; the file is replaced atomically. A file that cannot be parsed is
// moved aside (kept, never overwritten) and reported through loadError().
// Dates are stored as numbers: seconds since 1970.
#pragma once

#include "Error.h"

#include <nlohmann/json.hpp>

#include <mutex>
#include <optional>
#include <set>
#include <string>

namespace fnd {

class UserDefaults {
public:
    // Posted (on the changing thread, object = the defaults) after a value changed;
    // userInfo {"key": key}.
    static constexpr const char* kDidChangeNotification = "UserDefaultsDidChangeNotification";
    // The largest preferences file read.
    static constexpr size_t kMaxFileSize = 32u << 20;

    // The application's own defaults: <preferences>/UserDefaults.json.
    static UserDefaults& standard();
    // A named suite shared between processes (the widget's app group): <preferences>/<name>.json.
    // A name that is not a plain file name yields nothing.
    static UserDefaults* suite(const std::string& name);

    // Defaults kept in the file at path (read now).
    explicit UserDefaults(std::string path);
    ~UserDefaults();
    UserDefaults(const UserDefaults&) = delete;
    UserDefaults& operator=(const UserDefaults&) = delete;

    // Adds (or replaces) registered values from a JSON object.
    void registerDefaults(const nlohmann::json& values);

    // The stored value, else the registered one, else null.
    nlohmann::json objectForKey(const std::string& key) const;
    // Text as it is, numbers as their decimal text; nothing for other kinds or absent keys.
    std::optional<std::string> stringForKey(const std::string& key) const;
    // true for true, a non-zero number, or text that starts (after blanks, a sign and zeros)
    // with Y, y, T, t or a digit 1-9; false otherwise and for absent keys.
    bool boolForKey(const std::string& key) const;
    // Numbers truncated toward zero, booleans as 0 or 1, text by its leading integer; else 0.
    long long integerForKey(const std::string& key) const;
    // Numbers, booleans as 0 or 1, text by its leading number; else 0.
    double doubleForKey(const std::string& key) const;
    float floatForKey(const std::string& key) const { return static_cast<float>(doubleForKey(key)); }
    std::optional<nlohmann::json> arrayForKey(const std::string& key) const;
    std::optional<nlohmann::json> dictionaryForKey(const std::string& key) const;
    // Registered values overlaid with stored ones.
    nlohmann::json dictionaryRepresentation() const;

    // A null value removes the key.
    void setObject(const std::string& key, const nlohmann::json& value);
    void setString(const std::string& key, const std::string& value) { setObject(key, value); }
    void setBool(const std::string& key, bool value) { setObject(key, value); }
    void setInteger(const std::string& key, long long value) { setObject(key, value); }
    void setDouble(const std::string& key, double value) { setObject(key, value); }
    void removeObjectForKey(const std::string& key) { setObject(key, nullptr); }

    // Writes this process's pending changes and takes in other processes' changes. False (with
    // error) when the file could not be written; the changes stay pending.
    bool synchronize(Error* error = nullptr);

    // From now on this process's changes stay in memory: nothing is written to the file (for a
    // run that must change nothing on disk, such as a snapshot).
    void keepChangesInMemory();

    // Set when the file was damaged at the last read: where the damaged copy was moved.
    std::optional<Error> loadError() const;
    const std::string& path() const { return path_; }

private:
    // The file's values; empty when there is none; nothing when it was damaged (moved aside).
    std::optional<nlohmann::json> readFileLocked();
    void scheduleSave();

    std::string path_;
    mutable std::mutex mutex_;
    nlohmann::json registered_ = nlohmann::json::object();
    nlohmann::json stored_ = nlohmann::json::object();
    std::set<std::string> dirty_;
    bool saveScheduled_ = false;
    bool inMemoryOnly_ = false;
    std::optional<Error> loadError_;
};

}  // namespace fnd
