// The cloud client's local datastore: records kept in an SQLite file so that the user's data is
// there without a connection and across restarts. A record is stored once under its key (the
// server's object identifier, or "local_" and its local identifier before the first save) and
// belongs to any number of pins; unpinning a record from its last pin removes it. A small table
// of named values keeps the current user and the installation identifier.
//
// The file is made with mode 0600 (it holds the session of the signed-in user). Writes are
// transactions in write-ahead-log mode, so a crash keeps either the old or the new state.
#pragma once

#include <Error.h>

#include <nlohmann/json.hpp>

#include <functional>
#include <optional>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

struct sqlite3;
struct sqlite3_stmt;

namespace cloud {

class LocalDatastore {
public:
    struct Entry {
        std::string key;
        std::string className;
        std::string body;  // the record as JSON text
    };

    // Opens (or makes) the file; false with the reason when it cannot be used.
    // Writes made while one lives share one transaction: a batch of saved records is stored with
    // one commit, not one per record. Each write stays atomic on its own (a savepoint in the
    // group); the group commits when the last one open ends. A store that is not open is ignored.
    class WriteGroup {
    public:
        explicit WriteGroup(LocalDatastore* store);
        ~WriteGroup();
        WriteGroup(const WriteGroup&) = delete;
        WriteGroup& operator=(const WriteGroup&) = delete;

    private:
        LocalDatastore* store_ = nullptr;
    };

    bool open(const std::string& path, fnd::Error* error = nullptr);
    LocalDatastore() = default;
    ~LocalDatastore();
    LocalDatastore(const LocalDatastore&) = delete;
    LocalDatastore& operator=(const LocalDatastore&) = delete;
    bool isOpen() const { return db_ != nullptr; }

    // Stores the entries and adds them to the pin, in one transaction.
    bool pin(const std::string& pinName, const std::vector<Entry>& entries, fnd::Error* error = nullptr);
    // Removes the keys from the pin and forgets records that no pin holds any more.
    bool unpin(const std::string& pinName, const std::vector<std::string>& keys, fnd::Error* error = nullptr);
    // Empties every pin and forgets every record (the named values stay).
    bool unpinAll(fnd::Error* error = nullptr);
    // Rewrites stored records (those not stored are left out); true when all went well.
    bool update(const std::vector<Entry>& entries, fnd::Error* error = nullptr);
    // A record stored under a local key takes its server key.
    bool rekey(const std::string& oldKey, const std::string& newKey);

    bool contains(const std::string& key) const;
    std::optional<nlohmann::json> object(const std::string& key) const;
    // Records of one class held by the pin, in the order they were first pinned.
    std::vector<nlohmann::json> pinnedObjects(const std::string& pinName, const std::string& className) const;

    std::optional<std::string> value(const std::string& name) const;
    void setValue(const std::string& name, const std::optional<std::string>& value);

private:
    class Statement;
    bool exec(const char* sql, fnd::Error* error = nullptr) const;
    bool transaction(const std::function<bool()>& body, fnd::Error* error);
    // The statement of sql, compiled once per open file and kept (statements are ready for new
    // bindings when handed out).
    sqlite3_stmt* prepared(const char* sql) const;
    void close();

    sqlite3* db_ = nullptr;
    mutable std::unordered_map<std::string, sqlite3_stmt*> statements_;
    int groupDepth_ = 0;
};

}  // namespace cloud
