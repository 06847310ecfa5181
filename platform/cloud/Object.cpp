#include "Object.h"

#include "Client.h"
#include "CloudDate.h"
#include "CloudError.h"

#include <DispatchQueue.h>
#include <OutsideJSON.h>

#include <algorithm>
#include <set>
#include <unordered_map>

namespace cloud {

namespace {

const nlohmann::json kDeleteOp = {{"__op", "Delete"}};
constexpr const char* kLocalPrefix = "local_";
constexpr size_t kFetchChunk = 500;

std::unordered_map<std::string, Object::Factory>& factories()
{
    static std::unordered_map<std::string, Object::Factory> map;
    return map;
}

// Records in memory by "Class/objectId" and by "local_" + local identifier.
std::unordered_map<std::string, std::weak_ptr<Object>>& identities()
{
    static std::unordered_map<std::string, std::weak_ptr<Object>> map;
    return map;
}

Object::Ptr lookup(const std::string& key)
{
    auto& map = identities();
    auto it = map.find(key);
    if (it == map.end()) return nullptr;
    Object::Ptr object = it->second.lock();
    if (!object) map.erase(it);
    return object;
}

bool isReservedKey(const std::string& key)
{
    return key == "objectId" || key == "createdAt" || key == "updatedAt" || key == "className" || key == "__type" ||
           key == "sessionToken";
}

// Runs block on the next pass of the main loop (results of local work arrive like those of
// network work, never inside the call that asked for them).
void later(std::function<void()> block) { fnd::DispatchQueue::main().async(std::move(block)); }

void completeResult(const Object::ResultBlock& block, bool success, std::optional<fnd::Error> error)
{
    if (!block) return;
    later([block, success, error] { block(success, error ? &*error : nullptr); });
}

// Records that a save is sending, with the saves that wait for it to end.
std::unordered_map<const Object*, std::vector<std::function<void()>>>& savesUnderWay()
{
    static std::unordered_map<const Object*, std::vector<std::function<void()>>> map;
    return map;
}

fnd::Error noDatastore() { return makeError(kCommandUnavailable, "The local datastore is not enabled."); }

fnd::Error aggregate(const std::vector<fnd::Error>& errors)
{
    if (errors.size() == 1) return errors.front();
    fnd::Error error;
    error.domain = kTaskDomain;
    error.code = kAggregate;
    error.message = "There were multiple errors.";
    error.userInfo["errors"] = nlohmann::json::array();
    for (const fnd::Error& e : errors)
        error.userInfo["errors"].push_back({{"domain", e.domain}, {"code", e.code}, {"message", e.message}});
    return error;
}

}  // namespace

Object::Object(std::string className) : className_(std::move(className)), localId_(makeUUID()) {}

Object::~Object() = default;

void Object::registerSubclass(const std::string& className, Factory factory)
{
    factories()[className] = std::move(factory);
}

bool Object::isRegisteredSubclass(const std::string& className) { return factories().count(className) != 0; }

Object::Ptr Object::create(const std::string& className)
{
    auto it = factories().find(className);
    Ptr object = it != factories().end() ? it->second() : Ptr(new Object(className));
    object->registerIdentity();
    return object;
}

Object::Ptr Object::objectWithoutData(const std::string& className, const std::string& objectId)
{
    if (Ptr existing = lookup(className + "/" + objectId)) return existing;
    Ptr object = create(className);
    object->objectId_ = objectId;
    object->dataAvailable_ = false;
    object->registerIdentity();
    return object;
}

void Object::forgetAllInstances() { identities().clear(); }

void Object::registerIdentity()
{
    identities()[kLocalPrefix + localId_] = weak_from_this();
    if (!objectId_.empty()) identities()[className_ + "/" + objectId_] = weak_from_this();
}

bool Object::isDirty() const { return objectId_.empty() || !dirty_.empty(); }

std::string Object::storeKey() const { return objectId_.empty() ? kLocalPrefix + localId_ : objectId_; }

nlohmann::json Object::objectForKey(const std::string& key) const
{
    if (auto it = dirty_.find(key); it != dirty_.end()) return it->second == kDeleteOp ? nlohmann::json() : it->second;
    auto it = serverData_.find(key);
    return it == serverData_.end() ? nlohmann::json() : *it;
}

void Object::setObject(const std::string& key, nlohmann::json value)
{
    if (isReservedKey(key)) return;
    if (value.is_null()) {
        removeObjectForKey(key);
        return;
    }
    dirty_[key] = std::move(value);
}

void Object::removeObjectForKey(const std::string& key)
{
    if (serverData_.contains(key))
        dirty_[key] = kDeleteOp;
    else
        dirty_.erase(key);
}

std::vector<std::string> Object::allKeys() const
{
    std::vector<std::string> keys;
    // The data must outlive the loop: items() only refers to it.
    const nlohmann::json data = estimatedData();
    for (auto& [key, value] : data.items()) keys.push_back(key);
    return keys;
}

nlohmann::json Object::estimatedData() const
{
    nlohmann::json data = serverData_;
    for (auto& [key, value] : dirty_) {
        if (value == kDeleteOp)
            data.erase(key);
        else
            data[key] = value;
    }
    return data;
}

nlohmann::json Object::pointer() const
{
    nlohmann::json p = {{"__type", "Pointer"}, {"className", className_}};
    if (objectId_.empty())
        p["localId"] = localId_;
    else
        p["objectId"] = objectId_;
    return p;
}

bool Object::isPointer(const nlohmann::json& value)
{
    return fnd::jsonMemberOr(value, "__type", "") == "Pointer" && value.contains("className");
}

Object::Ptr Object::objectFromPointer(const nlohmann::json& value)
{
    if (!isPointer(value) || !value["className"].is_string()) return nullptr;
    const std::string className = value["className"];
    if (value.contains("objectId") && value["objectId"].is_string()) {
        Ptr object = objectWithoutData(className, value["objectId"]);
        // An included pointer carries the record's fields.
        if (value.size() > 3) object->mergeFromServer(value, true);
        return object;
    }
    if (value.contains("localId") && value["localId"].is_string())
        return lookup(kLocalPrefix + value["localId"].get<std::string>());
    return nullptr;
}

Object::Ptr Object::fromServer(const std::string& className, const nlohmann::json& item)
{
    if (!item.is_object() || !item.contains("objectId") || !item["objectId"].is_string()) return nullptr;
    std::string cls =
        item.contains("className") && item["className"].is_string() ? item["className"].get<std::string>() : className;
    Ptr object = objectWithoutData(cls, item["objectId"]);
    object->mergeFromServer(item, true);
    return object;
}

Object::Ptr Object::pointerForKey(const std::string& key) const { return objectFromPointer(objectForKey(key)); }

void Object::setPointer(const std::string& key, const Ptr& object)
{
    if (object)
        setObject(key, object->pointer());
    else
        removeObjectForKey(key);
}

std::string Object::classPath() const { return className_ == "_User" ? std::string("users") : "classes/" + className_; }

std::string Object::objectPath() const { return classPath() + "/" + objectId_; }

nlohmann::json Object::saveBody() const
{
    nlohmann::json body = nlohmann::json::object();
    for (auto& [key, value] : dirty_) body[key] = value;
    return body;
}

void Object::applySaveReply(const nlohmann::json& reply, const std::map<std::string, nlohmann::json>& sent)
{
    bool wasNew = objectId_.empty();
    std::string oldKey = storeKey();
    if (reply.contains("objectId") && reply["objectId"].is_string()) objectId_ = reply["objectId"];
    if (auto t = reply.contains("createdAt") ? dateFromJSON(reply["createdAt"]) : std::nullopt) createdAt_ = t;
    if (auto t = reply.contains("updatedAt") ? dateFromJSON(reply["updatedAt"]) : std::nullopt)
        updatedAt_ = t;
    else if (wasNew && createdAt_)
        updatedAt_ = createdAt_;
    for (auto& [key, value] : sent) {
        if (value == kDeleteOp)
            serverData_.erase(key);
        else
            serverData_[key] = value;
        // A change made while the save was under way stays dirty.
        auto it = dirty_.find(key);
        if (it != dirty_.end() && it->second == value) dirty_.erase(it);
    }
    // Values the server set itself (an owner, an access list).
    for (auto& [key, value] : reply.items())
        if (!isReservedKey(key)) serverData_[key] = value;
    dataAvailable_ = true;
    if (wasNew && !objectId_.empty()) {
        registerIdentity();
        if (auto* store = Client::shared().localDatastore()) store->rekey(oldKey, storeKey());
    }
    refreshStoredCopy();
}

void Object::adoptStoredRecord(const nlohmann::json& stored)
{
    std::string oldKey = storeKey();
    mergeFromServer(stored, false);
    if (storeKey() != oldKey)
        if (auto* store = Client::shared().localDatastore()) store->rekey(oldKey, storeKey());
    refreshStoredCopy();
}

void Object::mergeFromServer(const nlohmann::json& server, bool complete)
{
    if (!server.is_object()) return;
    // One record is one object in memory, so a state older than the one it holds never replaces
    // it: a read the server answered before a change whose live-query event arrived first would
    // otherwise take the record back to what it was.
    if (updatedAt_ && server.contains("updatedAt"))
        if (auto t = dateFromJSON(server["updatedAt"]); t && *t < *updatedAt_) return;
    bool wasNew = objectId_.empty();
    if (server.contains("objectId") && server["objectId"].is_string()) objectId_ = server["objectId"];
    if (auto t = server.contains("createdAt") ? dateFromJSON(server["createdAt"]) : std::nullopt) createdAt_ = t;
    if (auto t = server.contains("updatedAt") ? dateFromJSON(server["updatedAt"]) : std::nullopt) updatedAt_ = t;
    if (complete) serverData_ = nlohmann::json::object();
    for (auto& [key, value] : server.items())
        if (!isReservedKey(key)) serverData_[key] = value;
    if (complete) dataAvailable_ = true;
    if (wasNew && !objectId_.empty()) registerIdentity();
}

nlohmann::json Object::encodeForStore() const
{
    nlohmann::json stored = {
        {"className", className_}, {"localId", localId_}, {"server", serverData_}, {"dataAvailable", dataAvailable_}};
    if (!objectId_.empty()) stored["objectId"] = objectId_;
    if (createdAt_) stored["createdAt"] = formatDate(*createdAt_);
    if (updatedAt_) stored["updatedAt"] = formatDate(*updatedAt_);
    stored["dirty"] = nlohmann::json::object();
    for (auto& [key, value] : dirty_) stored["dirty"][key] = value;
    return stored;
}

std::string Object::storeText() const
{
    // The members in the order the JSON writer puts them (by name), each written as it would.
    auto text = [](const std::string& value) { return nlohmann::json(value).dump(); };
    std::string out = "{\"className\":" + text(className_);
    if (createdAt_) out += ",\"createdAt\":" + text(formatDate(*createdAt_));
    out += dataAvailable_ ? ",\"dataAvailable\":true" : ",\"dataAvailable\":false";
    out += ",\"dirty\":{";
    bool first = true;
    for (auto& [key, value] : dirty_) {
        out += (first ? "" : ",") + text(key) + ":" + value.dump();
        first = false;
    }
    out += "},\"localId\":" + text(localId_);
    if (!objectId_.empty()) out += ",\"objectId\":" + text(objectId_);
    out += ",\"server\":" + serverData_.dump();
    if (updatedAt_) out += ",\"updatedAt\":" + text(formatDate(*updatedAt_));
    return out + "}";
}

void Object::applyStore(const nlohmann::json& stored)
{
    if (stored.contains("objectId") && stored["objectId"].is_string()) objectId_ = stored["objectId"];
    createdAt_ = stored.contains("createdAt") ? dateFromJSON(stored["createdAt"]) : std::nullopt;
    updatedAt_ = stored.contains("updatedAt") ? dateFromJSON(stored["updatedAt"]) : std::nullopt;
    serverData_ =
        stored.contains("server") && stored["server"].is_object() ? stored["server"] : nlohmann::json::object();
    dirty_.clear();
    if (stored.contains("dirty") && stored["dirty"].is_object())
        for (auto& [key, value] : stored["dirty"].items()) dirty_[key] = value;
    dataAvailable_ = fnd::jsonMemberOr(stored, "dataAvailable", true);
}

Object::Ptr Object::decodeFromStore(const nlohmann::json& stored)
{
    if (!stored.is_object() || !stored.contains("className") || !stored["className"].is_string()) return nullptr;
    const std::string className = stored["className"];
    Ptr existing;
    if (stored.contains("objectId") && stored["objectId"].is_string())
        existing = lookup(className + "/" + stored["objectId"].get<std::string>());
    if (!existing && stored.contains("localId") && stored["localId"].is_string())
        existing = lookup(kLocalPrefix + stored["localId"].get<std::string>());
    // The record in memory is newer than its stored copy unless it has no data yet.
    if (existing && existing->dataAvailable_) return existing;
    Ptr object = existing ? existing : create(className);
    if (!existing && stored.contains("localId") && stored["localId"].is_string()) {
        identities().erase(kLocalPrefix + object->localId_);
        object->localId_ = stored["localId"];
    }
    object->applyStore(stored);
    object->registerIdentity();
    return object;
}

void Object::refreshStoredCopy() const
{
    auto* store = Client::shared().localDatastore();
    if (store && store->contains(storeKey())) store->update({{storeKey(), className_, storeText()}});
}

void Object::saveInBackground(ResultBlock block) { saveAllInBackground({shared_from_this()}, std::move(block)); }

void Object::fetchInBackground(ObjectBlock block)
{
    Ptr self = shared_from_this();
    if (objectId_.empty()) {
        fnd::Error error = makeError(kMissingObjectId, "A record that was never saved cannot be fetched.");
        later([block, self, error] {
            if (block) block(nullptr, &error);
        });
        return;
    }
    Client::shared().request("GET", objectPath(), nullptr,
                             [self, block](const nlohmann::json& reply, const fnd::Error* error) {
                                 if (!error) {
                                     self->mergeFromServer(reply, true);
                                     self->refreshStoredCopy();
                                 }
                                 if (block) block(error ? nullptr : self, error);
                             });
}

void Object::fetchFromLocalDatastoreInBackground(ObjectBlock block)
{
    Ptr self = shared_from_this();
    auto* store = Client::shared().localDatastore();
    std::optional<nlohmann::json> stored = store ? store->object(storeKey()) : std::nullopt;
    std::optional<fnd::Error> error;
    if (!store)
        error = noDatastore();
    else if (!stored)
        error = makeError(kCacheMiss, "The record is not in the local datastore.");
    else
        applyStore(*stored);
    later([self, block, error] {
        if (block) block(error ? nullptr : self, error ? &*error : nullptr);
    });
}

void Object::pinInBackgroundWithName(const std::string& pinName, ResultBlock block)
{
    pinAllInBackground({shared_from_this()}, pinName, std::move(block));
}

void Object::unpinInBackgroundWithName(const std::string& pinName, ResultBlock block)
{
    unpinAllInBackground({shared_from_this()}, pinName, std::move(block));
}

void Object::deleteInBackground(ResultBlock block)
{
    Ptr self = shared_from_this();
    if (objectId_.empty()) {
        completeResult(block, true, std::nullopt);
        return;
    }
    Client::shared().request("DELETE", objectPath(), nullptr,
                             [self, block](const nlohmann::json&, const fnd::Error* error) {
                                 if (block) block(error == nullptr, error);
                             });
}

void Object::pinAllInBackground(const std::vector<Ptr>& objects, const std::string& pinName, ResultBlock block)
{
    auto* store = Client::shared().localDatastore();
    if (!store) {
        completeResult(block, false, noDatastore());
        return;
    }
    std::vector<LocalDatastore::Entry> entries;
    entries.reserve(objects.size());
    for (const Ptr& object : objects)
        if (object) entries.push_back({object->storeKey(), object->className_, object->storeText()});
    fnd::Error error;
    bool ok = store->pin(pinName, entries, &error);
    completeResult(block, ok, ok ? std::nullopt : std::optional<fnd::Error>(error));
}

void Object::unpinAllInBackground(const std::vector<Ptr>& objects, const std::string& pinName, ResultBlock block)
{
    auto* store = Client::shared().localDatastore();
    if (!store) {
        completeResult(block, false, noDatastore());
        return;
    }
    std::vector<std::string> keys;
    for (const Ptr& object : objects)
        if (object) keys.push_back(object->storeKey());
    fnd::Error error;
    bool ok = store->unpin(pinName, keys, &error);
    completeResult(block, ok, ok ? std::nullopt : std::optional<fnd::Error>(error));
}

// Saves the batches of a saveAll one after the other.
struct BatchSaver {
    std::vector<Object::Ptr> pending;
    size_t next = 0;
    std::vector<fnd::Error> errors;
    Object::ResultBlock block;
    // New records of the last batch refused as duplicates of their creation key, with the error.
    std::vector<std::pair<Object::Ptr, fnd::Error>> duplicates;
    // Records that already took a stored record's identifier (each does so once).
    std::set<const Object*> adopted;

    bool released = false;

    BatchSaver() = default;
    BatchSaver(const BatchSaver&) = delete;
    BatchSaver& operator=(const BatchSaver&) = delete;
    // A save whose answer never comes (the client was reset) still lets the waiting saves go on.
    ~BatchSaver() { release(); }

    // Marks the records as being saved.
    void claim();
    // Ends the save of the records; the saves that waited for one of them start over on the next
    // pass of the main loop.
    void release();

    static void saveNextBatch(const std::shared_ptr<BatchSaver>& state);
    static void adoptDuplicates(const std::shared_ptr<BatchSaver>& state);
};

void BatchSaver::claim()
{
    for (const Object::Ptr& object : pending) savesUnderWay()[object.get()];
}

void BatchSaver::release()
{
    if (released) return;
    released = true;
    auto& busy = savesUnderWay();
    std::vector<std::function<void()>> waiting;
    for (const Object::Ptr& object : pending) {
        auto it = busy.find(object.get());
        if (it == busy.end()) continue;
        for (auto& retry : it->second) waiting.push_back(std::move(retry));
        busy.erase(it);
    }
    for (auto& retry : waiting) later(std::move(retry));
}

void Object::saveAllInBackground(const std::vector<Ptr>& objects, ResultBlock block)
{
    // One save of a record at a time. Two saves of a new record at once would both create it (the
    // server keeps the first and refuses the second); a save that meets a record another save is
    // sending waits for that save to end and then sends what is still unsaved, an update once the
    // record has its identifier.
    auto& busy = savesUnderWay();
    for (const Ptr& object : objects) {
        if (!object) continue;
        if (auto it = busy.find(object.get()); it != busy.end()) {
            it->second.push_back([objects, block = std::move(block)] { saveAllInBackground(objects, block); });
            return;
        }
    }
    auto state = std::make_shared<BatchSaver>();
    std::set<const Object*> seen;
    for (const Ptr& object : objects)
        if (object && object->isDirty() && seen.insert(object.get()).second) state->pending.push_back(object);
    state->block = std::move(block);
    if (state->pending.empty()) {
        completeResult(state->block, true, std::nullopt);
        return;
    }
    state->claim();
    BatchSaver::saveNextBatch(state);
}

void BatchSaver::saveNextBatch(const std::shared_ptr<BatchSaver>& state)
{
    if (state->next >= state->pending.size()) {
        state->release();
        if (state->block) {
            if (state->errors.empty()) {
                state->block(true, nullptr);
            } else {
                fnd::Error error = aggregate(state->errors);
                state->block(false, &error);
            }
        }
        return;
    }
    Client& client = Client::shared();
    size_t begin = state->next;
    size_t end = std::min(state->pending.size(), begin + Object::kBatchSize);
    state->next = end;
    nlohmann::json requests = nlohmann::json::array();
    auto sent = std::make_shared<std::vector<std::map<std::string, nlohmann::json>>>();
    for (size_t i = begin; i < end; ++i) {
        const Object& object = *state->pending[i];
        nlohmann::json body = object.saveBody();
        std::map<std::string, nlohmann::json> fields;
        for (auto& [key, value] : body.items()) fields[key] = value;
        sent->push_back(std::move(fields));
        bool isNew = object.objectId().empty();
        requests.push_back({{"method", isNew ? "POST" : "PUT"},
                            {"path", client.mountPath() + (isNew ? object.classPath() : object.objectPath())},
                            {"body", body}});
    }
    client.request("POST", "batch", {{"requests", requests}},
                   [state, begin, end, sent](const nlohmann::json& reply, const fnd::Error* error) {
                       if (error) {
                           // The whole batch failed (no connection, a refused session): so do the rest.
                           state->errors.assign(1, *error);
                           state->next = state->pending.size();
                           saveNextBatch(state);
                           return;
                       }
                       {
                           // The batch's records are stored again with one commit.
                           LocalDatastore::WriteGroup writes(Client::shared().localDatastore());
                           for (size_t i = begin; i < end; ++i) {
                               const nlohmann::json& item =
                                   reply.is_array() && i - begin < reply.size() ? reply[i - begin] : nlohmann::json();
                               const Object::Ptr& object = state->pending[i];
                               if (item.is_object() && item.contains("success")) {
                                   object->saveError_.reset();
                                   object->applySaveReply(item["success"], (*sent)[i - begin]);
                                   continue;
                               }
                               const nlohmann::json& e =
                                   item.is_object() && item.contains("error") ? item["error"] : item;
                               fnd::Error failure = errorFromReply(
                                   400, e.is_object() ? e : nlohmann::json{{"code", kInvalidJSON}}, nullptr);
                               std::string key = object->creationKey();
                               if (failure.is(kDomain, kDuplicateValue) && object->objectId().empty() && !key.empty() &&
                                   object->objectForKey(key).is_string() && !state->adopted.count(object.get())) {
                                   state->duplicates.emplace_back(object, failure);
                               } else {
                                   object->saveError_ = failure;
                                   state->errors.push_back(failure);
                               }
                           }
                       }
                       if (state->duplicates.empty())
                           saveNextBatch(state);
                       else
                           adoptDuplicates(state);
                   });
}

// Looks up the stored records of the refused creates, one query per class; those found are
// saved again in a later batch as updates, the others keep their error.
void BatchSaver::adoptDuplicates(const std::shared_ptr<BatchSaver>& state)
{
    if (state->duplicates.empty()) {
        saveNextBatch(state);
        return;
    }
    const std::string className = state->duplicates.front().first->parseClassName();
    const std::string key = state->duplicates.front().first->creationKey();
    std::vector<std::pair<Object::Ptr, fnd::Error>> ofClass, others;
    for (auto& entry : state->duplicates)
        (entry.first->parseClassName() == className && entry.first->creationKey() == key ? ofClass : others)
            .push_back(entry);
    state->duplicates = std::move(others);
    nlohmann::json values = nlohmann::json::array();
    for (auto& [object, error] : ofClass) values.push_back(object->objectForKey(key));
    // The key is unique per user: only the signed-in user's own records are the stored copies
    // (others may be readable, and may carry the same key).
    nlohmann::json where = {{key, {{"$in", values}}}};
    if (auto user = Client::shared().currentUser()) where["user"] = user->pointer();
    nlohmann::json params = {{"where", where.dump()}, {"limit", std::to_string(values.size())}};
    Client::shared().request("GET", ofClass.front().first->classPath(), params,
                             [state, key, ofClass](const nlohmann::json& reply, const fnd::Error* error) {
                                 if (error) {
                                     // Like a failed batch: the rest fails with it.
                                     state->errors.assign(1, *error);
                                     state->duplicates.clear();
                                     state->next = state->pending.size();
                                     saveNextBatch(state);
                                     return;
                                 }
                                 std::map<std::string, nlohmann::json> found;
                                 if (reply.contains("results") && reply["results"].is_array())
                                     for (const nlohmann::json& item : reply["results"])
                                         if (item.is_object() && item.contains(key) && item[key].is_string() &&
                                             item.contains("objectId") && item["objectId"].is_string())
                                             found[item[key].get<std::string>()] = item;
                                 for (auto& [object, refusal] : ofClass) {
                                     auto it = found.find(object->objectForKey(key).get<std::string>());
                                     if (it == found.end()) {
                                         object->saveError_ = refusal;
                                         state->errors.push_back(refusal);
                                         continue;
                                     }
                                     object->adoptStoredRecord(it->second);
                                     state->adopted.insert(object.get());
                                     state->pending.push_back(object);
                                 }
                                 adoptDuplicates(state);
                             });
}

void Object::fetchAllIfNeededInBackground(const std::vector<Ptr>& objects, ObjectsBlock block)
{
    std::vector<Ptr> needed;
    for (const Ptr& object : objects)
        if (object && !object->isDataAvailable()) needed.push_back(object);
    if (needed.empty()) {
        later([objects, block] {
            if (block) block(objects, nullptr);
        });
        return;
    }
    fetchAllInBackground(needed, [objects, block](const std::vector<Ptr>&, const fnd::Error* error) {
        if (block) block(objects, error);
    });
}

void Object::fetchAllInBackground(const std::vector<Ptr>& objects, ObjectsBlock block)
{
    struct Chunk {
        std::string className;
        std::vector<Ptr> objects;
    };
    auto chunks = std::make_shared<std::vector<Chunk>>();
    std::vector<Ptr> unsaved;
    for (const Ptr& object : objects) {
        if (!object) continue;
        if (object->objectId().empty()) {
            unsaved.push_back(object);
            continue;
        }
        auto it = std::find_if(chunks->begin(), chunks->end(), [&](const Chunk& c) {
            return c.className == object->parseClassName() && c.objects.size() < kFetchChunk;
        });
        if (it == chunks->end()) it = chunks->insert(chunks->end(), Chunk{object->parseClassName(), {}});
        it->objects.push_back(object);
    }
    struct State {
        std::vector<Ptr> all;
        std::set<const Object*> found;
        std::optional<fnd::Error> failure;
        size_t next = 0;
        ObjectsBlock block;
    };
    auto state = std::make_shared<State>();
    state->all = objects;
    state->block = std::move(block);
    auto step = std::make_shared<std::function<void()>>();
    *step = [state, chunks, step] {
        if (state->next >= chunks->size() || state->failure) {
            std::vector<Ptr> result;
            bool missing = false;
            for (const Ptr& object : state->all) {
                if (object && state->found.count(object.get()))
                    result.push_back(object);
                else
                    missing = true;
            }
            std::optional<fnd::Error> error = state->failure;
            if (!error && missing) error = makeError(kObjectNotFound, "Object not found.");
            auto block = std::move(state->block);
            *step = nullptr;
            if (block) block(result, error ? &*error : nullptr);
            return;
        }
        const Chunk& chunk = (*chunks)[state->next++];
        nlohmann::json ids = nlohmann::json::array();
        for (const Ptr& object : chunk.objects) ids.push_back(object->objectId());
        nlohmann::json params = {{"where", nlohmann::json{{"objectId", {{"$in", ids}}}}.dump()},
                                 {"limit", std::to_string(chunk.objects.size())}};
        std::string path = chunk.objects.front()->classPath();
        std::string className = chunk.className;
        Client::shared().request("GET", path, params,
                                 [state, className, step](const nlohmann::json& reply, const fnd::Error* error) {
                                     if (error) {
                                         state->failure = *error;
                                     } else if (reply.contains("results") && reply["results"].is_array()) {
                                         LocalDatastore::WriteGroup writes(Client::shared().localDatastore());
                                         for (const nlohmann::json& item : reply["results"]) {
                                             Ptr object = fromServer(className, item);
                                             if (!object) continue;
                                             object->refreshStoredCopy();
                                             state->found.insert(object.get());
                                         }
                                     }
                                     (*step)();
                                 });
    };
    (*step)();
}

}  // namespace cloud
