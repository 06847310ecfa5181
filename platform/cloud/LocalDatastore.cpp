#include "LocalDatastore.h"

#include "CloudError.h"

#include <sqlite3.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace cloud {

namespace {

constexpr long kStoreFailed = 1;

fnd::Error storeError(sqlite3* db, const std::string& what)
{
    fnd::Error error;
    error.domain = kSystemDomain;
    error.code = kStoreFailed;
    error.message = what + ": " + (db ? sqlite3_errmsg(db) : "no local datastore");
    return error;
}

std::optional<nlohmann::json> parseBody(const std::string& text)
{
    nlohmann::json body = nlohmann::json::parse(text, nullptr, false);
    if (body.is_discarded() || !body.is_object()) return std::nullopt;
    return body;
}

}  // namespace

// A kept statement in use: bound, stepped, and reset with its bindings cleared when it goes.
class LocalDatastore::Statement {
public:
    Statement(const LocalDatastore& store, const char* sql) : stmt_(store.prepared(sql)) {}
    ~Statement()
    {
        if (!stmt_) return;
        sqlite3_reset(stmt_);
        sqlite3_clear_bindings(stmt_);
    }
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;
    explicit operator bool() const { return stmt_ != nullptr; }
    Statement& bind(int index, const std::string& text)
    {
        sqlite3_bind_text(stmt_, index, text.data(), static_cast<int>(text.size()), SQLITE_TRANSIENT);
        return *this;
    }
    int step() { return sqlite3_step(stmt_); }
    bool run()
    {
        int rc = step();
        sqlite3_reset(stmt_);
        return rc == SQLITE_DONE || rc == SQLITE_ROW;
    }
    std::string text(int column) const
    {
        const unsigned char* p = sqlite3_column_text(stmt_, column);
        return p ? std::string(reinterpret_cast<const char*>(p), sqlite3_column_bytes(stmt_, column)) : std::string();
    }

private:
    sqlite3_stmt* stmt_ = nullptr;
};

LocalDatastore::WriteGroup::WriteGroup(LocalDatastore* store)
{
    if (!store || !store->db_) return;
    if (store->groupDepth_ == 0 && !store->exec("BEGIN IMMEDIATE")) return;
    store_ = store;
    ++store_->groupDepth_;
}

LocalDatastore::WriteGroup::~WriteGroup()
{
    if (!store_ || --store_->groupDepth_ > 0) return;
    if (!store_->exec("COMMIT")) store_->exec("ROLLBACK");
}

sqlite3_stmt* LocalDatastore::prepared(const char* sql) const
{
    if (!db_) return nullptr;
    auto it = statements_.find(sql);
    if (it != statements_.end()) return it->second;
    sqlite3_stmt* stmt = nullptr;
    if (sqlite3_prepare_v3(db_, sql, -1, SQLITE_PREPARE_PERSISTENT, &stmt, nullptr) != SQLITE_OK) {
        sqlite3_finalize(stmt);
        return nullptr;
    }
    statements_.emplace(sql, stmt);
    return stmt;
}

void LocalDatastore::close()
{
    for (auto& [sql, stmt] : statements_) sqlite3_finalize(stmt);
    statements_.clear();
    if (db_) sqlite3_close(db_);
    db_ = nullptr;
    groupDepth_ = 0;
}

bool LocalDatastore::open(const std::string& path, fnd::Error* error)
{
    close();
    // Made private before SQLite writes anything into it.
    int fd = ::open(path.c_str(), O_CREAT | O_RDWR | O_CLOEXEC, 0600);
    if (fd >= 0) {
        ::fchmod(fd, 0600);
        ::close(fd);
    }
    if (sqlite3_open_v2(path.c_str(), &db_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_FULLMUTEX,
                        nullptr) != SQLITE_OK) {
        if (error) *error = storeError(db_, "The local datastore cannot be opened");
        sqlite3_close(db_);
        db_ = nullptr;
        return false;
    }
    sqlite3_busy_timeout(db_, 5000);
    // The log is copied back into the file (a checkpoint, which waits for the disk) once it holds
    // 8,000 pages (32 MB) rather than SQLite's 1,000: a synchronisation of thousands of records
    // then does not wait for the disk on the main thread, and the file is brought up to date at
    // a later write or when it is closed.
    if (!exec("PRAGMA journal_mode=WAL; PRAGMA synchronous=NORMAL; PRAGMA foreign_keys=OFF;"
              "PRAGMA wal_autocheckpoint=8000;"
              "CREATE TABLE IF NOT EXISTS objects (key TEXT PRIMARY KEY, class TEXT NOT NULL, body TEXT NOT NULL);"
              "CREATE TABLE IF NOT EXISTS pins (pin TEXT NOT NULL, key TEXT NOT NULL, seq INTEGER PRIMARY KEY,"
              " UNIQUE (pin, key));"
              "CREATE INDEX IF NOT EXISTS pins_by_key ON pins (key);"
              "CREATE TABLE IF NOT EXISTS meta (name TEXT PRIMARY KEY, value TEXT NOT NULL);",
              error)) {
        sqlite3_close(db_);
        db_ = nullptr;
        return false;
    }
    return true;
}

LocalDatastore::~LocalDatastore() { close(); }

bool LocalDatastore::exec(const char* sql, fnd::Error* error) const
{
    if (!db_ || sqlite3_exec(db_, sql, nullptr, nullptr, nullptr) != SQLITE_OK) {
        if (error) *error = storeError(db_, "The local datastore failed");
        return false;
    }
    return true;
}

bool LocalDatastore::transaction(const std::function<bool()>& body, fnd::Error* error)
{
    // Inside a write group: a savepoint, so that a failed write leaves nothing half done.
    if (groupDepth_ > 0) {
        if (!exec("SAVEPOINT write", error)) return false;
        if (!body()) {
            if (error) *error = storeError(db_, "The local datastore failed");
            exec("ROLLBACK TO write");
            exec("RELEASE write");
            return false;
        }
        return exec("RELEASE write", error);
    }
    if (!exec("BEGIN IMMEDIATE", error)) return false;
    if (!body()) {
        if (error) *error = storeError(db_, "The local datastore failed");
        exec("ROLLBACK");
        return false;
    }
    return exec("COMMIT", error);
}

bool LocalDatastore::pin(const std::string& pinName, const std::vector<Entry>& entries, fnd::Error* error)
{
    return transaction(
        [&] {
            Statement put(*this,
                          "INSERT INTO objects (key, class, body) VALUES (?1, ?2, ?3)"
                          " ON CONFLICT (key) DO UPDATE SET class = ?2, body = ?3");
            Statement add(*this, "INSERT OR IGNORE INTO pins (pin, key) VALUES (?1, ?2)");
            if (!put || !add) return false;
            for (const Entry& e : entries) {
                if (!put.bind(1, e.key).bind(2, e.className).bind(3, e.body).run()) return false;
                if (!add.bind(1, pinName).bind(2, e.key).run()) return false;
            }
            return true;
        },
        error);
}

bool LocalDatastore::unpin(const std::string& pinName, const std::vector<std::string>& keys, fnd::Error* error)
{
    return transaction(
        [&] {
            Statement remove(*this, "DELETE FROM pins WHERE pin = ?1 AND key = ?2");
            Statement forget(*this,
                             "DELETE FROM objects WHERE key = ?1 AND NOT EXISTS"
                             " (SELECT 1 FROM pins WHERE pins.key = ?1)");
            if (!remove || !forget) return false;
            for (const std::string& key : keys)
                if (!remove.bind(1, pinName).bind(2, key).run() || !forget.bind(1, key).run()) return false;
            return true;
        },
        error);
}

bool LocalDatastore::unpinAll(fnd::Error* error)
{
    return transaction([&] { return exec("DELETE FROM pins; DELETE FROM objects;", error); }, error);
}

bool LocalDatastore::update(const std::vector<Entry>& entries, fnd::Error* error)
{
    return transaction(
        [&] {
            Statement put(*this, "UPDATE objects SET class = ?2, body = ?3 WHERE key = ?1");
            if (!put) return false;
            for (const Entry& e : entries)
                if (!put.bind(1, e.key).bind(2, e.className).bind(3, e.body).run()) return false;
            return true;
        },
        error);
}

bool LocalDatastore::rekey(const std::string& oldKey, const std::string& newKey)
{
    if (oldKey == newKey) return true;
    return transaction(
        [&] {
            Statement moveObject(*this, "UPDATE OR REPLACE objects SET key = ?2 WHERE key = ?1");
            Statement movePins(*this, "UPDATE OR IGNORE pins SET key = ?2 WHERE key = ?1");
            Statement dropLeft(*this, "DELETE FROM pins WHERE key = ?1");
            return moveObject && movePins && dropLeft && moveObject.bind(1, oldKey).bind(2, newKey).run() &&
                   movePins.bind(1, oldKey).bind(2, newKey).run() && dropLeft.bind(1, oldKey).run();
        },
        nullptr);
}

bool LocalDatastore::contains(const std::string& key) const
{
    Statement find(*this, "SELECT 1 FROM objects WHERE key = ?1");
    return find && find.bind(1, key).step() == SQLITE_ROW;
}

std::optional<nlohmann::json> LocalDatastore::object(const std::string& key) const
{
    Statement find(*this, "SELECT body FROM objects WHERE key = ?1");
    if (!find || find.bind(1, key).step() != SQLITE_ROW) return std::nullopt;
    return parseBody(find.text(0));
}

std::vector<nlohmann::json> LocalDatastore::pinnedObjects(const std::string& pinName,
                                                          const std::string& className) const
{
    std::vector<nlohmann::json> result;
    Statement find(*this,
                   "SELECT objects.body FROM pins JOIN objects ON objects.key = pins.key"
                   " WHERE pins.pin = ?1 AND objects.class = ?2 ORDER BY pins.seq");
    if (!find) return result;
    find.bind(1, pinName).bind(2, className);
    while (find.step() == SQLITE_ROW)
        if (auto body = parseBody(find.text(0))) result.push_back(std::move(*body));
    return result;
}

std::optional<std::string> LocalDatastore::value(const std::string& name) const
{
    Statement find(*this, "SELECT value FROM meta WHERE name = ?1");
    if (!find || find.bind(1, name).step() != SQLITE_ROW) return std::nullopt;
    return find.text(0);
}

void LocalDatastore::setValue(const std::string& name, const std::optional<std::string>& value)
{
    if (value) {
        Statement put(*this,
                      "INSERT INTO meta (name, value) VALUES (?1, ?2) ON CONFLICT (name) DO UPDATE SET value = ?2");
        if (put) put.bind(1, name).bind(2, *value).run();
    } else {
        Statement remove(*this, "DELETE FROM meta WHERE name = ?1");
        if (remove) remove.bind(1, name).run();
    }
}

}  // namespace cloud
