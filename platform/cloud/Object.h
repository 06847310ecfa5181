// A record of the cloud backend: a class name, the server's object identifier and times, and
// fields by key (JSON values; other records appear as pointers). Changes are kept as dirty keys
// until a save sends them, so a save carries only what changed and two devices that change
// different fields of one record both keep their change.
//
// One object identifier has one object in memory: queries, fetches and the local datastore hand
// back the object the program already holds, updated with the server's fields (unsaved changes
// stay on top). Record classes register a factory for their class name so that records read
// from the server or the local datastore come back as instances of the right class.
//
// All of it is used on the main thread; every background operation completes once, on the main
// run loop.
#pragma once

#include <Error.h>

#include <nlohmann/json.hpp>

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace cloud {

class Object : public std::enable_shared_from_this<Object> {
public:
    using Ptr = std::shared_ptr<Object>;
    using ResultBlock = std::function<void(bool success, const fnd::Error* error)>;
    using ObjectBlock = std::function<void(const Ptr& object, const fnd::Error* error)>;
    using ObjectsBlock = std::function<void(const std::vector<Ptr>& objects, const fnd::Error* error)>;
    using Factory = std::function<Ptr()>;

    // Largest number of records in one batch request.
    static constexpr size_t kBatchSize = 50;

    virtual ~Object();

    static void registerSubclass(const std::string& className, Factory factory);
    static bool isRegisteredSubclass(const std::string& className);
    // A new record of the class (made by its registered factory).
    static Ptr create(const std::string& className);
    // The record in memory with that identifier, or a new one whose data is not available.
    static Ptr objectWithoutData(const std::string& className, const std::string& objectId);
    // Forgets every record of the identity map (a restarted program; tests).
    static void forgetAllInstances();

    const std::string& parseClassName() const { return className_; }
    const std::string& objectId() const { return objectId_; }
    std::optional<double> createdAt() const { return createdAt_; }
    std::optional<double> updatedAt() const { return updatedAt_; }
    bool isDataAvailable() const { return dataAvailable_; }
    // Unsaved changes, or never saved.
    virtual bool isDirty() const;
    bool isDirtyForKey(const std::string& key) const { return dirty_.count(key) != 0; }
    // Drops the changes not yet saved.
    void revert() { dirty_.clear(); }
    // The server's refusal of this record in the last save that sent it (a batch answers for each
    // record); none once a save of it succeeded.
    const std::optional<fnd::Error>& saveError() const { return saveError_; }
    // Identifies the record in memory and in the local datastore before it has an identifier.
    const std::string& localId() const { return localId_; }
    // The key of the record in the local datastore.
    std::string storeKey() const;

    // The value of a field (with unsaved changes), null when absent.
    nlohmann::json objectForKey(const std::string& key) const;
    void setObject(const std::string& key, nlohmann::json value);
    void removeObjectForKey(const std::string& key);
    std::vector<std::string> allKeys() const;
    // Fields as the record holds them now (unsaved changes applied).
    nlohmann::json estimatedData() const;

    // Pointers to other records.
    nlohmann::json pointer() const;
    static bool isPointer(const nlohmann::json& value);
    Ptr pointerForKey(const std::string& key) const;
    void setPointer(const std::string& key, const Ptr& object);
    static Ptr objectFromPointer(const nlohmann::json& value);
    // The record in memory (or a new one) for a record as the server sends it, updated with its
    // fields; a typed {"__type": "Object"} value names its own class.
    static Ptr fromServer(const std::string& className, const nlohmann::json& item);

    // One save of a record at a time: a save asked while another save of the record is under way
    // waits for it and then sends what is still unsaved; each caller gets its own completion.
    void saveInBackground(ResultBlock block);
    void fetchInBackground(ObjectBlock block);
    void fetchFromLocalDatastoreInBackground(ObjectBlock block);
    void pinInBackgroundWithName(const std::string& pinName, ResultBlock block);
    void unpinInBackgroundWithName(const std::string& pinName, ResultBlock block);
    // Removes the record from the server (not a soft delete).
    void deleteInBackground(ResultBlock block);

    // One request per batch of kBatchSize records. When some records fail, the error is that of
    // the one record, or kAggregate (kTaskDomain) with the single errors in userInfo["errors"].
    // A new record whose create the server refuses as a duplicate of its creation key (an
    // earlier upload was stored but its answer never arrived) takes the stored record's
    // identifier and is saved again as an update of it: repeating a save stores nothing twice.
    static void saveAllInBackground(const std::vector<Ptr>& objects, ResultBlock block);
    // Refreshes the records from the server, one query per class and 500 records; a record the
    // server does not have fails the call with kObjectNotFound after the others were refreshed.
    static void fetchAllInBackground(const std::vector<Ptr>& objects, ObjectsBlock block);
    // The same for records whose data is not available; the others are handed back as they are.
    static void fetchAllIfNeededInBackground(const std::vector<Ptr>& objects, ObjectsBlock block);
    static void pinAllInBackground(const std::vector<Ptr>& objects, const std::string& pinName, ResultBlock block);
    static void unpinAllInBackground(const std::vector<Ptr>& objects, const std::string& pinName, ResultBlock block);

    // The record's whole state as the local datastore keeps it, and back.
    virtual nlohmann::json encodeForStore() const;
    // encodeForStore() as text, written without copying the record's fields first (a pull stores
    // thousands of records at once).
    virtual std::string storeText() const;
    static Ptr decodeFromStore(const nlohmann::json& stored);
    // Takes the server's fields of the record (a query result or a fetch): all of them when
    // complete, else only those given. Unsaved changes stay.
    void mergeFromServer(const nlohmann::json& server, bool complete);
    // The field that names a new record to the server before it has an identifier (a key made on
    // the device that the server keeps unique per user); empty when the class has none.
    virtual std::string creationKey() const { return {}; }
    // The path of the record's class ("classes/X", "users" for users), and of the record.
    std::string classPath() const;
    std::string objectPath() const;

protected:
    explicit Object(std::string className);
    virtual void applyStore(const nlohmann::json& stored);
    // The body of a save: the changed fields, and deletions as {"__op": "Delete"}.
    nlohmann::json saveBody() const;
    // Takes a successful save's reply for the changes that were sent.
    virtual void applySaveReply(const nlohmann::json& reply, const std::map<std::string, nlohmann::json>& sent);
    // Writes the record's state into the local datastore when it is stored there.
    void refreshStoredCopy() const;
    // Becomes the stored record that the server found for this new record's creation key: its
    // identifier and times (and its fields under the unsaved changes, which stay to be sent).
    void adoptStoredRecord(const nlohmann::json& stored);

private:
    friend class Query;
    friend struct BatchSaver;
    void registerIdentity();

    std::string className_;
    std::string objectId_;
    std::string localId_;
    std::optional<double> createdAt_;
    std::optional<double> updatedAt_;
    nlohmann::json serverData_ = nlohmann::json::object();
    std::map<std::string, nlohmann::json> dirty_;
    bool dataAvailable_ = true;
    std::optional<fnd::Error> saveError_;
};

}  // namespace cloud
