/*
 * Collects conditions, order, paging and includes through chained setters, then runs them against
 * the server or against a named pin of the local datastore. Conditions are kept as JSON in the
 * server's query form: the server route sends that JSON as text, while the pin route interprets it
 * here, so both read one description. Setting a pin name switches find and count to the pin route,
 * which makes no request. Either way the answer arrives later through the caller's block, with an
 * error pointer that is null on success.
 */
#include "Query.h"

#include "Client.h"
#include "CloudDate.h"
#include "CloudError.h"
#include "ReplyCheck.h"

#include <DispatchQueue.h>
#include <OutsideJSON.h>

#include <algorithm>

namespace cloud {

namespace {

// The value of a field as conditions see it: fields with unsaved changes, and the identifier
// and times of the record.
nlohmann::json fieldValue(const Object& object, const std::string& key)
{
    // An absent identifier or time becomes JSON null, as an absent field does. A record not yet
    // saved therefore passes a "not equal" condition on objectId with a real identifier.
    if (key == "objectId") return object.objectId().empty() ? nlohmann::json() : nlohmann::json(object.objectId());
    if (key == "createdAt") return object.createdAt() ? dateJSON(*object.createdAt()) : nlohmann::json();
    if (key == "updatedAt") return object.updatedAt() ? dateJSON(*object.updatedAt()) : nlohmann::json();
    return object.objectForKey(key);
}

// Pointers are equal when class, objectId and localId all agree; a missing member counts as "",
// and other members of the pointer are ignored.
bool sameValue(const nlohmann::json& a, const nlohmann::json& b)
{
    if (Object::isPointer(a) && Object::isPointer(b))
        return fnd::jsonMemberOr(a, "className", "") == fnd::jsonMemberOr(b, "className", "") &&
               fnd::jsonMemberOr(a, "objectId", "") == fnd::jsonMemberOr(b, "objectId", "") &&
               fnd::jsonMemberOr(a, "localId", "") == fnd::jsonMemberOr(b, "localId", "");
    auto da = dateFromJSON(a), db = dateFromJSON(b);
    // Dates compare by time once at least one side is a date object. Two plain strings are left to
    // the comparison below, so text that happens to read as a date must match character by
    // character.
    if (da && db && (a.is_object() || b.is_object())) return *da == *db;
    return a == b;
}

// -1, 0 or 1, or nothing for values that do not compare.
std::optional<int> compareValues(const nlohmann::json& a, const nlohmann::json& b)
{
    if (a.is_number() && b.is_number()) {
        double x = a.get<double>(), y = b.get<double>();
        return x < y ? -1 : x > y ? 1 : 0;
    }
    auto da = dateFromJSON(a), db = dateFromJSON(b);
    if (da && db) return *da < *db ? -1 : *da > *db ? 1 : 0;
    if (a.is_string() && b.is_string())
        return a.get<std::string>().compare(b.get<std::string>()) < 0 ? -1 : a == b ? 0 : 1;
    // Null, booleans and mixed types, such as a number against a string, have no order; a "$gt"
    // condition on them fails.
    return std::nullopt;
}

// Tells {"$gt": 5} from a value that happens to be an object. One key without a leading '$' makes
// it a plain value, so pointers and dates, which carry "__type", are compared for equality. An
// empty object is a value too.
bool isOperatorObject(const nlohmann::json& condition)
{
    if (!condition.is_object() || condition.empty()) return false;
    for (auto& [key, value] : condition.items())
        if (key.empty() || key[0] != '$') return false;
    return true;
}

}  // namespace

Query::Query(std::string className) : className_(std::move(className)) {}

Query& Query::whereKeyEqualTo(const std::string& key, nlohmann::json value)
{
    // Replaces whatever was set for the key before, operators included.
    where_[key] = std::move(value);
    return *this;
}

Query& Query::whereKeyNotEqualTo(const std::string& key, nlohmann::json value)
{
    // Operators on one key add up: "$gt" 5 followed by "$ne" 7 leaves {"$gt": 5, "$ne": 7}. An
    // earlier equality value, or the null that where_[key] creates for a new key, is first
    // replaced by an empty object.
    if (!isOperatorObject(where_[key])) where_[key] = nlohmann::json::object();
    where_[key]["$ne"] = std::move(value);
    return *this;
}

Query& Query::whereKeyGreaterThan(const std::string& key, nlohmann::json value)
{
    if (!isOperatorObject(where_[key])) where_[key] = nlohmann::json::object();
    where_[key]["$gt"] = std::move(value);
    return *this;
}

Query& Query::whereKeyContainedIn(const std::string& key, nlohmann::json values)
{
    if (!isOperatorObject(where_[key])) where_[key] = nlohmann::json::object();
    // Anything but an array becomes an empty list, which no record matches in matches().
    where_[key]["$in"] = values.is_array() ? std::move(values) : nlohmann::json::array();
    return *this;
}

Query& Query::includeKey(const std::string& key)
{
    if (std::find(include_.begin(), include_.end(), key) == include_.end()) include_.push_back(key);
    return *this;
}

Query& Query::orderByAscending(const std::string& key)
{
    // Drops the keys set so far; further sort keys must be added after this call.
    order_.assign(1, key);
    return *this;
}

Query& Query::orderByDescending(const std::string& key)
{
    // The server's form: the key with a leading minus.
    order_.assign(1, "-" + key);
    return *this;
}

Query& Query::addAscendingOrder(const std::string& key)
{
    order_.push_back(key);
    return *this;
}

Query& Query::fromPinWithName(const std::string& pinName)
{
    pin_ = pinName;
    return *this;
}

// Every condition has to hold, and unsaved changes count because fieldValue reads through them. An
// absent field is null: it passes "$ne" with a non-null operand and fails "$gt".
bool Query::matches(const Object& object) const
{
    if (object.parseClassName() != className_) return false;
    for (auto& [key, condition] : where_.items()) {
        nlohmann::json value = fieldValue(object, key);
        if (!isOperatorObject(condition)) {
            if (!sameValue(value, condition)) return false;
            continue;
        }
        for (auto& [op, operand] : condition.items()) {
            if (op == "$ne") {
                if (sameValue(value, operand)) return false;
            } else if (op == "$gt") {
                auto c = compareValues(value, operand);
                if (!c || *c <= 0) return false;
            } else if (op == "$in") {
                if (std::none_of(operand.begin(), operand.end(),
                                 [&value](const nlohmann::json& v) { return sameValue(value, v); }))
                    return false;
            } else {
                // An unknown operator rejects the record instead of being ignored, so a condition
                // that cannot be judged here does not widen the result.
                return false;
            }
        }
    }
    return true;
}

// Needs pin_ to be set, since it is dereferenced unchecked. The error is written only on failure,
// and callers recognise failure by its non-empty domain, so they must pass in a fresh one.
std::vector<Object::Ptr> Query::findLocal(fnd::Error* error, bool applyPaging) const
{
    std::vector<Object::Ptr> result;
    auto* store = Client::shared().localDatastore();
    if (!store) {
        *error = makeError(kCommandUnavailable, "The local datastore is not enabled.");
        return result;
    }
    for (const nlohmann::json& stored : store->pinnedObjects(*pin_, className_)) {
        Object::Ptr object = Object::decodeFromStore(stored);
        if (object && matches(*object)) result.push_back(object);
    }
    if (!order_.empty()) {
        const bool descending = order_.front().starts_with('-');
        const std::string key = descending ? order_.front().substr(1) : order_.front();
        std::stable_sort(result.begin(), result.end(), [&](const Object::Ptr& a, const Object::Ptr& b) {
            auto c = compareValues(fieldValue(*a, key), fieldValue(*b, key));
            return c && (descending ? *c > 0 : *c < 0);
        });
    }
    if (applyPaging) {
        // Paging comes after filtering and sorting. With 5 matches, skip 3 and limit 10 leave 2,
        // and skip 8 leaves none. A negative skip counts as 0, a negative limit means no limit,
        // and limit 0 returns nothing.
        size_t skip = std::min(result.size(), static_cast<size_t>(std::max(skip_, 0)));
        result.erase(result.begin(), result.begin() + static_cast<long>(skip));
        if (limit_ >= 0 && result.size() > static_cast<size_t>(limit_)) result.resize(static_cast<size_t>(limit_));
    }
    // Included records must be in the local datastore too.
    for (const Object::Ptr& object : result) {
        // Runs after paging, so records cut off above need no included targets. A field that holds
        // no pointer is passed over, but one missing target fails the whole find.
        for (const std::string& key : include_) {
            nlohmann::json p = object->objectForKey(key);
            if (!Object::isPointer(p)) continue;
            Object::Ptr target = Object::objectFromPointer(p);
            std::optional<nlohmann::json> stored = target ? store->object(target->storeKey()) : std::nullopt;
            if (!stored) {
                *error = makeError(kCacheMiss, "An included record is not in the local datastore.");
                return {};
            }
            // The returned object is not needed here; the decode is done for its effect on the
            // record in memory that the pointer names.
            Object::decodeFromStore(*stored);
        }
    }
    return result;
}

void Query::findObjectsInBackground(Object::ObjectsBlock block) const
{
    findObjectsInBackground(std::move(block), nullptr);
}

void Query::findObjectsInBackground(Object::ObjectsBlock block, ReplyBlock onReply) const
{
    if (pin_) {
        fnd::Error error;
        std::vector<Object::Ptr> found = findLocal(&error, true);
        bool failed = !error.domain.empty();
        // The lambda holds copies of the result and error, so the pointer given to the block is
        // valid only during that call. onReply is not called on this route.
        fnd::DispatchQueue::main().async([block, found, failed, error] {
            if (block) block(found, failed ? &error : nullptr);
        });
        return;
    }
    nlohmann::json params = {{"where", where_.dump()}};
    if (limit_ >= 0) params["limit"] = std::to_string(limit_);
    if (skip_ > 0) params["skip"] = std::to_string(skip_);
    std::string order;
    // Without an order the records are sorted by objectId, which keeps successive pages
    // consistent. Several keys are joined by commas: "-score" and "name" give "-score,name".
    for (const std::string& key : order_.empty() ? std::vector<std::string>{"objectId"} : order_)
        order += (order.empty() ? "" : ",") + key;
    params["order"] = order;
    if (!include_.empty()) {
        std::string keys;
        for (const std::string& key : include_) keys += (keys.empty() ? "" : ",") + key;
        params["include"] = keys;
    }
    std::string className = className_;
    std::string path = className_ == "_User" ? std::string("users") : "classes/" + className_;
    Client::shared().request(
        "GET", path, params,
        [className, block, onReply, unreadable = unreadable_](const nlohmann::json& reply, const fnd::Error* error) {
            const bool hasResults = !error && reply.contains("results") && reply["results"].is_array();
            // Reports the raw size of the page and its last identifier before unreadable records
            // are dropped. A page of 100 with 2 unreadable ones still reports 100, so a caller can
            // tell a full page from a short one. It runs before the block, and not at all on an
            // error.
            if (!error && onReply) {
                const nlohmann::json* last =
                    hasResults && !reply["results"].empty() ? &reply["results"].back() : nullptr;
                const std::string lastId = last ? fnd::jsonMemberOr(*last, "objectId", std::string()) : std::string();
                onReply(hasResults ? reply["results"].size() : 0, lastId);
            }
            std::vector<Object::Ptr> found;
            if (hasResults) {
                found.reserve(reply["results"].size());
                for (const nlohmann::json& item : reply["results"]) {
                    // An item marked unreadable goes to the handler, if one is set, and is left
                    // out of the result; the other records are still delivered.
                    if (item.is_object() && item.contains(kUnreadableRecordMember)) {
                        if (unreadable)
                            unreadable(fnd::jsonMemberOr(item, "objectId", ""),
                                       fnd::jsonMemberOr(item, kUnreadableRecordMember, ""));
                        continue;
                    }
                    if (Object::Ptr object = Object::fromServer(className, item)) found.push_back(object);
                }
            }
            if (block) block(found, error);
        });
}

void Query::countObjectsInBackground(CountBlock block) const
{
    if (pin_) {
        fnd::Error error;
        // Counts without paging, so skip and limit have no effect. Included records are still
        // checked, and a missing one makes the count fail.
        long count = static_cast<long>(findLocal(&error, false).size());
        bool failed = !error.domain.empty();
        fnd::DispatchQueue::main().async([block, count, failed, error] {
            if (block) block(failed ? -1 : count, failed ? &error : nullptr);
        });
        return;
    }
    // Limit 0 asks for the number without any records, and skip is not sent, so the count covers
    // all matches.
    nlohmann::json params = {{"where", where_.dump()}, {"count", "1"}, {"limit", "0"}};
    std::string path = className_ == "_User" ? std::string("users") : "classes/" + className_;
    Client::shared().request("GET", path, params, [block](const nlohmann::json& reply, const fnd::Error* error) {
        if (error) {
            if (block) block(-1, error);
            return;
        }
        // A count that is not a whole number of records fails the request.
        const auto count = fnd::jsonMember<long>(reply, "count");
        // A missing or negative count is reported as -1 with an error; 0 is a valid answer.
        if (!count || *count < 0) {
            const fnd::Error bad = unreadableReply("count");
            if (block) block(-1, &bad);
            return;
        }
        if (block) block(*count, nullptr);
    });
}

}  // namespace cloud
