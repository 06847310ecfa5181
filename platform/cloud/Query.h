// A query of one record class, on the server or limited to one pin of the local datastore:
// equality, inequality, greater-than and one-of conditions, included pointer fields, limit, skip and
// order. Results are the records in memory (Object's identity), updated with what was found.
//
// Pages of a server query are ordered by object identifier unless an order is given, so that
// reading page after page with a growing skip neither repeats nor misses records.
#pragma once

#include "Object.h"

#include <optional>
#include <string>
#include <vector>

namespace cloud {

class Query {
public:
    using CountBlock = std::function<void(long count, const fnd::Error* error)>;

    explicit Query(std::string className);

    const std::string& parseClassName() const { return className_; }
    // Values are JSON; a record is compared as its pointer, a date as Object's date form.
    Query& whereKeyEqualTo(const std::string& key, nlohmann::json value);
    Query& whereKeyNotEqualTo(const std::string& key, nlohmann::json value);
    Query& whereKeyGreaterThan(const std::string& key, nlohmann::json value);
    // The key's value is one of the values (a JSON array).
    Query& whereKeyContainedIn(const std::string& key, nlohmann::json values);
    Query& includeKey(const std::string& key);
    Query& orderByAscending(const std::string& key);
    Query& orderByDescending(const std::string& key);
    // A further key that orders records equal in the keys before it.
    Query& addAscendingOrder(const std::string& key);
    Query& fromPinWithName(const std::string& pinName);
    // Local queries read every pinned record; access lists are not applied there in any case.
    Query& ignoreACLs() { return *this; }
    void setLimit(int limit) { limit_ = limit; }
    int limit() const { return limit_; }
    void setSkip(int skip) { skip_ = skip; }
    int skip() const { return skip_; }
    const nlohmann::json& where() const { return where_; }
    bool isLocal() const { return pin_.has_value(); }

    void findObjectsInBackground(Object::ObjectsBlock block) const;
    // The reply of a server query as soon as it is read, before its records are made: how many
    // results it holds and the identifier of the last (empty when that one has none). A caller
    // that reads page after page asks for the next one here, so that the server works on it
    // while this one's records are made and handed over. Not called for a failed request.
    using ReplyBlock = std::function<void(size_t results, const std::string& lastObjectId)>;
    void findObjectsInBackground(Object::ObjectsBlock block, ReplyBlock onReply) const;
    // Each record of a server reply that the client cannot read (it nests too deep): left out of
    // the records found, and named here with the reason, before the block runs.
    using UnreadableRecordBlock = std::function<void(const std::string& objectId, const std::string& reason)>;
    void setUnreadableRecordBlock(UnreadableRecordBlock block) { unreadable_ = std::move(block); }
    void countObjectsInBackground(CountBlock block) const;

    // Whether a record meets the conditions (the local datastore's test).
    bool matches(const Object& object) const;

private:
    std::vector<Object::Ptr> findLocal(fnd::Error* error, bool applyPaging) const;

    std::string className_;
    nlohmann::json where_ = nlohmann::json::object();
    std::vector<std::string> include_;
    std::vector<std::string> order_;
    std::optional<std::string> pin_;
    UnreadableRecordBlock unreadable_;
    int limit_ = -1;  // -1: the server's default
    int skip_ = 0;
};

}  // namespace cloud
