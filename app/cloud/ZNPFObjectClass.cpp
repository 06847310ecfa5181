/*
 * Moves whole lists of one record class between the user profile, the local datastore and the
 * server. Class objects enter a registry by name, and code that needs one looks it up there. Bulk
 * saves, deletions and fetches first try one batch call; when the batch fails because of single
 * records, an indexed chain of callbacks handles them one by one. A synchronisation uploads new
 * and changed records, then pulls pages from the server and merges them into the list it was
 * given, while deletions travel by a separate call. The callbacks hold the class object by plain
 * pointer, so it has to stay registered while an operation runs.
 */
#include "ZNPFObjectClass.h"

#include "CloudErrorClassification.h"
#include "CloudLog.h"
#include "CloudObjectDiagnostics.h"
#include "PagedQuery.h"
#include "UserProfile.h"
#include "ZNPFObject.h"

#include <Client.h>
#include <CloudDate.h>
#include <CloudError.h>
#include <DispatchQueue.h>
#include <User.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <set>
#include <stdexcept>

namespace app {

namespace {

// The map is a local static, created on the first call, so classes can be registered during static
// initialisation, whatever the order in which source files are initialised.
std::map<std::string, std::shared_ptr<ZNPFObjectClass>>& registry()
{
    static std::map<std::string, std::shared_ptr<ZNPFObjectClass>> map;
    return map;
}

// Completions receive their error as a plain pointer. A callback that has to report the error
// after a further asynchronous step keeps this copy instead.
std::optional<fnd::Error> copyOfZNPFObjectClass(const fnd::Error* error)
{
    return error ? std::optional<fnd::Error>(*error) : std::nullopt;
}

// The result points into the optional passed in, so that optional must live as long as the pointer
// is used. The callbacks below capture it by value for this reason.
const fnd::Error* ptrZNPFObjectClass(const std::optional<fnd::Error>& error) { return error ? &*error : nullptr; }

// Backend records as records of the user cloud.
ZNPFObjectClass::List records(const std::vector<cloud::Object::Ptr>& objects)
{
    ZNPFObjectClass::List list;
    list.reserve(objects.size());
    // Objects that are not ZNPFObject, null ones included, are dropped, so the result can be
    // shorter than the input.
    for (const cloud::Object::Ptr& object : objects)
        if (auto record = ZNPFObject::cast(object)) list.push_back(record);
    return list;
}

std::vector<cloud::Object::Ptr> objects(const ZNPFObjectClass::List& list) { return {list.begin(), list.end()}; }

// Runs the block on a later turn of the main queue. The early exits use it so that a completion
// does not run before the call that was given it has returned.
void laterZNPFObjectClass(std::function<void()> block) { fnd::DispatchQueue::main().async(std::move(block)); }

// Tells whether a failed batch is worth repeating record by record: the error is an aggregate of
// single errors, or concerns a record the server does not find. For deletions a script or
// validation failure counts too. No error gives false.
bool isBatchFallback(const fnd::Error* error, bool forDeletion)
{
    if (!error) return false;
    if (CloudErrorClassification::taskCode(error) == cloud::kAggregate) return true;
    long code = CloudErrorClassification::parseCode(error);
    return code == cloud::kObjectNotFound ||
           (forDeletion && (code == cloud::kScriptFailed || code == cloud::kValidationFailed));
}

// Without a signed-in user this is a JSON null, and the queries then compare the user field with
// null.
nlohmann::json currentUserPointer()
{
    cloud::User::Ptr user = cloud::User::currentUser();
    return user ? user->pointer() : nlohmann::json();
}

// Records of the list that the server refused in their last save and that still wait to be sent.
ZNPFObjectClass::List refusedRecords(const ZNPFObjectClass::List& list)
{
    ZNPFObjectClass::List refused;
    // Both conditions matter: a record that was never refused has no save error, and one that is
    // no longer dirty has nothing left to send.
    for (const ZNPFObjectClass::Ptr& record : list)
        if (record->saveError() && record->isDirty()) refused.push_back(record);
    return refused;
}

// One error for the records the server refused: the first refusal's code, a message that names
// every record with its reason, and the records (uuid, identifier, code, reason) in
// userInfo["records"].
fnd::Error refusalError(const std::string& className, const ZNPFObjectClass::List& refused)
{
    // The list must not be empty, as the first refusal is copied as the base of the result. Its
    // code is kept, while the message is replaced below.
    fnd::Error error = *refused.front()->saveError();
    std::string names;
    nlohmann::json records = nlohmann::json::array();
    for (const ZNPFObjectClass::Ptr& record : refused) {
        const fnd::Error& e = *record->saveError();
        // The separator comes before each record but the first: two records A and B with reasons x
        // and y give "A: x; B: y".
        names += (names.empty() ? "" : "; ") + record->logName() + ": " + e.message;
        nlohmann::json uuid = record->objectForKey("uuid");
        records.push_back({{"uuid", uuid.is_string() ? uuid : nlohmann::json("")},
                           {"objectId", record->objectId()},
                           {"code", e.code},
                           {"message", e.message}});
    }
    error.message =
        FormatCloudText("The server refused %d %@ records (%@)", {std::to_string(refused.size()), className, names});
    error.userInfo["records"] = records;
    return error;
}

// The pull reads again the records changed this long before the newest time it saw: a record
// that was stamped earlier but stored later (the rows of one upload are stored in parallel) is
// still found. Records held unchanged are skipped.
constexpr double kPullOverlapSeconds = 60;
// A pull of every record of the class, at least this often: it finds anything the incremental
// pulls left out.
constexpr double kReconcileIntervalSeconds = 24 * 3600;

// Seconds since the Unix epoch. This is the system clock, which can be set back, so
// reconciliationDue also checks for stored times that lie in the future.
double wallClockNow()
{
    return std::chrono::duration<double>(std::chrono::system_clock::now().time_since_epoch()).count();
}

// The user's identifier is part of the key, so each account on the device has its own
// reconciliation time for the class.
std::string reconcileKey(const std::string& className)
{
    cloud::User::Ptr user = cloud::User::currentUser();
    return "fullPull/" + (user ? user->objectId() : std::string()) + "/" + className;
}

// Decides whether the next pull must read every record. With a last full pull at 1000, a clock of
// 87399 gives false (86399 seconds passed) and 87400 gives true (86400 passed).
bool reconciliationDue(const std::string& className)
{
    auto* store = cloud::Client::shared().localDatastore();
    // Without a datastore the time of a full pull could not be kept, so every pull would come out
    // as due; the answer is false instead.
    if (!store) return false;
    std::optional<std::string> last = store->value(reconcileKey(className));
    if (!last) return true;
    char* end = nullptr;
    const double t = std::strtod(last->c_str(), &end);
    // Text that is not a number leaves end at the start and counts as due. So does a time later
    // than now; otherwise a clock set back would hold off the full pull until it caught up again.
    return end == last->c_str() || wallClockNow() - t >= kReconcileIntervalSeconds || t > wallClockNow();
}

void markReconciled(const std::string& className)
{
    if (auto* store = cloud::Client::shared().localDatastore())
        store->setValue(reconcileKey(className), std::to_string(wallClockNow()));
}

}  // namespace

ZNPFObjectClass::ZNPFObjectClass(std::string className, Factory factory)
    : className_(std::move(className)), factory_(std::move(factory))
{}

ZNPFObjectClass::~ZNPFObjectClass() = default;

// Makes the class known to the backend client, which builds records through the factory, and to
// the registry, which owns the class object. Registering a name again replaces the earlier object,
// so references obtained from named must not be in use then.
void ZNPFObjectClass::registerClass(std::shared_ptr<ZNPFObjectClass> recordClass)
{
    // The lambda gets its own copy of the factory and so does not depend on the lifetime of the
    // class object.
    Factory factory = recordClass->factory_;
    cloud::Object::registerSubclass(recordClass->className_, [factory] { return factory(); });
    registry()[recordClass->className_] = std::move(recordClass);
}

// Throws std::logic_error for an unknown name; isRegistered answers the same question without
// throwing. The reference stays valid as long as the registry keeps the object.
const ZNPFObjectClass& ZNPFObjectClass::named(const std::string& className)
{
    auto it = registry().find(className);
    if (it == registry().end())
        throw std::logic_error("Record class " + className + " is not registered with the cloud backend client");
    return *it->second;
}

bool ZNPFObjectClass::isRegistered(const std::string& className) { return registry().count(className) != 0; }

ZNPFObjectClass::Ptr ZNPFObjectClass::makeRecord() const { return ZNPFObject::object(className_); }

// --- Diagnostics

void ZNPFObjectClass::logSuccessOrFailure(bool success, const fnd::Error* error, const std::string& msg,
                                          std::optional<std::string> msgArg) const
{
    // The class name goes along as the default argument of the message, so callers can write %@
    // and leave msgArg out.
    ZNPFObject::logSuccessOrFailure_error_msg_msgArg(className_, success, error, msg, std::move(msgArg));
}

void ZNPFObjectClass::logFailure(bool success, const fnd::Error* error, const std::string& msg,
                                 std::optional<std::string> msgArg) const
{
    ZNPFObject::logFailure_error_msg_msgArg(className_, success, error, msg, std::move(msgArg));
}

void ZNPFObjectClass::logError(const fnd::Error* error, const std::string& msg, std::optional<std::string> msgArg) const
{
    ZNPFObject::logError_msg_msgArg(className_, error, msg, std::move(msgArg));
}

// --- Hooks of the user profile

std::string ZNPFObjectClass::keyForUserProfile() const
{
    CloudLog("keyForUserProfile should be overriden");
    return "";
}

ZNPFObjectClass::List& ZNPFObjectClass::arrayForUserProfile(UserProfile&) const
{
    CloudLog("arrayForUserProfile should be overriden");
    // A list that belongs to nobody: what is put into it does not stay.
    static thread_local List orphan;
    // Every call on a thread returns the same list and empties it first, so a reference obtained
    // earlier on that thread loses its contents too.
    orphan.clear();
    return orphan;
}

// Replaces the profile's collection of this class, sorts it, lets each record finish its setup and
// only then tells the listeners, so that they see a complete and ordered list.
void ZNPFObjectClass::installObjects_intoUserProfile(const List& given, UserProfile& profile) const
{
    List& collection = arrayForUserProfile(profile);
    // The caller may pass the profile's own collection to have it sorted and finalised again in
    // place; there is nothing to copy then.
    if (&given != &collection) {
        List copy = given;
        collection = std::move(copy);
    }
    // The first record stands for the whole list in the question whether there is a sort order.
    // The check for an empty list must come first, because front needs an element.
    if (!collection.empty() && UserProfile::hasSortOrder(collection.front().get()))
        profile.sortArrayToMatchObjectsOrder(&collection);
    for (const Ptr& record : collection) record->finalizeForUserProfile(profile);
    profile.callFetchedDataListenersForKey(keyForUserProfile());
}

void ZNPFObjectClass::refreshLoadedObjectsForUserProfile(UserProfile&) const {}

void ZNPFObjectClass::removeObjectsFromUserProfile(UserProfile& profile) const
{
    arrayForUserProfile(profile).clear();
    profile.callFetchedDataListenersForKey(keyForUserProfile());
}

void ZNPFObjectClass::clearSkyObjectValidationsForUserProfile(UserProfile& profile) const
{
    // Works on a copy, so the loop stays valid even if a record's hook changes the profile's
    // collection.
    List list = arrayForUserProfile(profile);
    for (const Ptr& record : list) record->clearSkyObjectValidationForUserProfile(profile);
}

// Shared by loading and counting, so that both see the same records: those of the current user,
// where the class has a user field, and none that are marked deleted.
cloud::Query& ZNPFObjectClass::addSearchKeysToQuery(cloud::Query& query) const
{
    if (hasUserField()) query.whereKeyEqualTo("user", currentUserPointer());
    return query.whereKeyNotEqualTo("deleted", true);
}

cloud::Query& ZNPFObjectClass::addIncludeKeysToQuery(cloud::Query& query) const { return query; }

void ZNPFObjectClass::loadForUserProfile_withBlock(UserProfile& profile, RecordsBlock block) const
{
    loadForUserProfile_fetchSeparately_withBlock(profile, false, std::move(block));
}

// Answers from memory once the profile is loaded, otherwise from the pin. The first attempt reads
// records together with their included references. If one of those is not in the cache, the query
// is repeated without includes and the records are fetched singly.
void ZNPFObjectClass::loadForUserProfile_fetchSeparately_withBlock(UserProfile& profile, bool fetchSeparately,
                                                                   RecordsBlock block) const
{
    if (profile.isLoadedForCurrentUser()) {
        // A copy is handed over, because the block runs later and the profile's collection may
        // have changed by then.
        List collection = arrayForUserProfile(profile);
        laterZNPFObjectClass([collection, block] {
            if (block) block(collection, nullptr);
        });
        return;
    }
    auto query = std::make_shared<cloud::Query>(className_);
    addSearchKeysToQuery(*query);
    if (!fetchSeparately) addIncludeKeysToQuery(*query);
    query->fromPinWithName(pinName()).ignoreACLs();
    // The profile is captured by address and must outlive the query, since the retry below uses it
    // again.
    UserProfile* p = &profile;
    PagedQuery::findPagedObjectsInBackgroundWithBlock(
        query, [this, p, fetchSeparately, block](const std::vector<cloud::Object::Ptr>& found, const fnd::Error* e) {
            List list = records(found);
            // These records came out of the pin, so they are marked as pinned without being pinned
            // again.
            if (!e)
                for (const Ptr& record : list) record->setAlreadyPinned(true);
            // The retry passes true for fetchSeparately, which makes this condition false the
            // second time, so there is at most one retry.
            if (e && CloudErrorClassification::parseCode(e) == cloud::kCacheMiss && !fetchSeparately) {
                loadForUserProfile_fetchSeparately_withBlock(*p, true, block);
                return;
            }
            if (e) {
                if (block) block(list, e);
                return;
            }
            if (fetchSeparately && !list.empty()) {
                logSuccessOrFailure(true, nullptr, "%@ findPagedObjectsInBackgroundWithBlock (no includeKeys)",
                                    className_);
                fetchAllZNPFFromLocalDatastoreInBackground_block(list, block);
                return;
            }
            if (block) block(list, nullptr);
        });
}

void ZNPFObjectClass::persistObjects_forUserProfile_includingAux_withBlock(const List& list, UserProfile& profile,
                                                                           bool includingAux, ResultBlock block) const
{
    // The auxiliary records are persisted without a completion: nothing waits for them, and the
    // block reports only on the records of the list.
    if (includingAux)
        for (const Ptr& record : list) record->persistAuxForUserProfile_withBlock(profile, nullptr);
    pinAndSaveAll_block(list, std::move(block));
}

void ZNPFObjectClass::countZNPFInBackground(CountBlock block) const
{
    cloud::Query query(className_);
    addSearchKeysToQuery(query);
    query.fromPinWithName(pinName()).ignoreACLs();
    query.countObjectsInBackground([this, block](long count, const fnd::Error* error) {
        logError(error, "countObjectsInBackground of %@");
        if (block) block(count, error);
    });
}

// --- Bulk operations

void ZNPFObjectClass::pinAndMarkAll_block(const List& list, ResultBlock block) const
{
    // The records are marked as pinned only after the whole call succeeded. The lambda captures
    // the list, which keeps the records alive until then.
    cloud::Object::pinAllInBackground(objects(list), pinName(), [this, list, block](bool ok, const fnd::Error* error) {
        logFailure(ok, error, "pinAllInBackground of all %@");
        if (ok)
            for (const Ptr& record : list) record->setAlreadyPinned(true);
        if (block) block(ok, error);
    });
}

// Pins first, so that changes are held locally before anything is sent. A failed pin has been
// logged by then and does not hold back the save.
void ZNPFObjectClass::pinAndSaveAll_block(const List& list, ResultBlock block) const
{
    pinAndMarkAll_block(list,
                        [this, list, block](bool, const fnd::Error*) { saveAllZNPFInBackground_block(list, block); });
}

// Saves the list in one batch and falls back to single saves. An empty list, or synchronisation
// being switched off, completes with success although nothing was sent; the records keep their
// unsent changes.
void ZNPFObjectClass::saveAllZNPFInBackground_block(const List& list, ResultBlock block) const
{
    if (list.empty() || ZNPFObject::dontAutoSynchronize()) {
        laterZNPFObjectClass([block] {
            if (block) block(true, nullptr);
        });
        return;
    }
    // Every record's own result: the records the server refused stay dirty (and pinned) with
    // their refusal, and the save fails naming them, unless the connection or session failed.
    auto finish = [this, list, block](bool ok, const fnd::Error* err) {
        // The records themselves are examined, because the single saves pass on only the result of
        // the last one. If record 2 of 5 is refused and record 5 is saved, the chain reports
        // success, and this scan still finds the refusal.
        List refused = refusedRecords(list);
        if (!refused.empty() && !CloudErrorClassification::shouldStopSynchronize(err)) {
            // The error lives only for the duration of the block call, so a receiver that needs it
            // longer has to copy it, as the synchronisation does.
            fnd::Error refusal = refusalError(className_, refused);
            logError(&refusal, "saveAllInBackground of all %@");
            if (block) block(false, &refusal);
            return;
        }
        if (block) block(ok, err);
    };
    cloud::Object::saveAllInBackground(objects(list), [this, list, finish](bool ok, const fnd::Error* err) {
        logFailure(ok, err, "saveAllInBackground of all %@");
        if (ok) {
            finish(true, nullptr);
            return;
        }
        if (isBatchFallback(err, false)) {
            // The failed batch may have saved some of the records. Only those with unsent changes
            // or without a server copy are tried again; if none is left, the chain ends at once
            // with success.
            List pending;
            for (const Ptr& record : list)
                if (record->isDirty() || CloudObjectDiagnostics::onlyExistsLocally(*record)) pending.push_back(record);
            saveIndexedZNPFInBackground_fromObjects_block(0, pending, finish);
            return;
        }
        finish(false, err);
    });
}

// Saves one record and calls itself for the next from the completion, so that only one save of the
// chain runs at a time. An ordinary failure does not end the chain, but an error that should stop
// synchronisation does, and it is passed on.
void ZNPFObjectClass::saveIndexedZNPFInBackground_fromObjects_block(long index, const List& list,
                                                                    ResultBlock block) const
{
    // The switch is read again before each record. If synchronisation is turned off halfway, the
    // chain ends with success and the remaining records are not touched.
    if (index < 0 || static_cast<size_t>(index) >= list.size() || ZNPFObject::dontAutoSynchronize()) {
        laterZNPFObjectClass([block] {
            if (block) block(true, nullptr);
        });
        return;
    }
    list[static_cast<size_t>(index)]->pinAndSaveWithBlock([this, index, list, block](bool s, const fnd::Error* e) {
        if (static_cast<size_t>(index) + 1 >= list.size() || CloudErrorClassification::shouldStopSynchronize(e)) {
            if (block) block(s, e);
            return;
        }
        saveIndexedZNPFInBackground_fromObjects_block(index + 1, list, block);
    });
}

// Deletes softly: marks the records, saves the mark to the server, then removes them from the pin.
// After a failed save they stay pinned, where synchronizeDeletionsToServer looks for them later.
void ZNPFObjectClass::deleteAllZNPFInBackground_block(const List& list, ResultBlock block) const
{
    if (ZNPFObject::dontAutoSynchronize()) {
        laterZNPFObjectClass([block] {
            if (block) block(true, nullptr);
        });
        return;
    }
    // Records already marked are not prepared again; those coming from
    // synchronizeDeletionsToServer are all of this kind.
    for (const Ptr& record : list)
        if (!record->isDeleted()) record->prepareForDeletion();
    cloud::Object::saveAllInBackground(objects(list), [this, list, block](bool ok, const fnd::Error* err) {
        logError(err, "saveAllInBackground of all deleted %@");
        if (isBatchFallback(err, true)) {
            deleteIndexedZNPFInBackground_fromObjects_block(0, list, block);
            return;
        }
        if (ok) {
            std::optional<fnd::Error> kept = copyOfZNPFObjectClass(err);
            // The server has accepted the deletions by now, so a failure to unpin is only logged
            // and the block still receives true.
            cloud::Object::unpinAllInBackground(
                objects(list), pinName(), [block, kept](bool unpinned, const fnd::Error* e) {
                    ZNPFObject::logFailure_error_msg_msgArg("ZNPFObject", unpinned, e, "unpinAllInBackground of all %@",
                                                            std::nullopt);
                    if (block) block(true, ptrZNPFObjectClass(kept));
                });
            return;
        }
        if (block) block(false, err);
    });
}

void ZNPFObjectClass::deleteIndexedZNPFInBackground_fromObjects_block(long index, const List& list,
                                                                      ResultBlock block) const
{
    if (index < 0 || static_cast<size_t>(index) >= list.size() || ZNPFObject::dontAutoSynchronize()) {
        laterZNPFObjectClass([block] {
            if (block) block(true, nullptr);
        });
        return;
    }
    // The result of a single deletion is not passed on: the chain goes on to the next record after
    // a failure too, and reports success when it reaches the end.
    list[static_cast<size_t>(index)]->unpinAndDeleteWithBlock([this, index, list, block](bool, const fnd::Error*) {
        deleteIndexedZNPFInBackground_fromObjects_block(index + 1, list, block);
    });
}

// Refreshes the records from the server. With synchronisation switched off the block receives the
// given list as it is, without an error.
void ZNPFObjectClass::fetchAllZNPFInBackground_block(const List& list, RecordsBlock block) const
{
    if (ZNPFObject::dontAutoSynchronize()) {
        laterZNPFObjectClass([list, block] {
            if (block) block(list, nullptr);
        });
        return;
    }
    cloud::Object::fetchAllInBackground(
        objects(list), [this, list, block](const std::vector<cloud::Object::Ptr>& found, const fnd::Error* e) {
            if (isBatchFallback(e, false)) {
                // The block gets the records of the single fetches together with the error of the
                // batch, so a list and an error can arrive at the same time.
                std::optional<fnd::Error> kept = copyOfZNPFObjectClass(e);
                fetchIndexedZNPFInBackground_fromObjects_toObjects_block(
                    0, list, std::make_shared<List>(), [block, kept](const List& result, const fnd::Error*) {
                        if (block) block(result, ptrZNPFObjectClass(kept));
                    });
                return;
            }
            logError(e, "fetchAllInBackground of all %@");
            if (block) block(records(found), e);
        });
}

// Collects into one shared list that is handed from callback to callback. The records keep the
// order of the source.
void ZNPFObjectClass::fetchIndexedZNPFInBackground_fromObjects_toObjects_block(size_t index, const List& source,
                                                                               std::shared_ptr<List> result,
                                                                               RecordsBlock block) const
{
    if (index >= source.size()) {
        laterZNPFObjectClass([result, block] {
            if (block) block(*result, nullptr);
        });
        return;
    }
    if (ZNPFObject::dontAutoSynchronize()) {
        // With synchronisation off, the record is kept as it is held, so switching it off midway
        // does not shorten the list.
        result->push_back(source[index]);
        fetchIndexedZNPFInBackground_fromObjects_toObjects_block(index + 1, source, result, block);
        return;
    }
    Ptr record = source[index];
    record->fetchInBackground(
        [this, index, source, result, block, record](const cloud::Object::Ptr& fetched, const fnd::Error* e) {
            logError(e, "fetchInBackground %@", record->logName());
            if (CloudErrorClassification::shouldStopSynchronize(e)) {
                // The current record and all after it are added unfetched. With five records and a
                // stop at index 2, records 2, 3 and 4 are appended, so the caller does not lose
                // them.
                result->insert(result->end(), source.begin() + static_cast<long>(index), source.end());
                if (block) block(*result, e);
                return;
            }
            // After any other error the chain goes on; a fetch that yields no record leaves that
            // one out of the result.
            if (auto r = ZNPFObject::cast(fetched)) {
                result->push_back(r);
                CloudLog(FormatCloudText("SUCCESS - fetchIndexedZNPFInBackground: refetched %@", {r->logName()}));
            }
            fetchIndexedZNPFInBackground_fromObjects_toObjects_block(index + 1, source, result, block);
        });
}

void ZNPFObjectClass::fetchAllZNPFFromLocalDatastoreInBackground_block(const List& list, RecordsBlock block) const
{
    fetchIndexedZNPFFromLocalDatastoreInBackground_fromObjects_toObjects_block(0, list, std::make_shared<List>(),
                                                                               std::move(block));
}

// The same chain against the local datastore. It does not consult the synchronisation switch, as
// nothing goes to the server. Errors are logged only, and the block always receives a null error.
void ZNPFObjectClass::fetchIndexedZNPFFromLocalDatastoreInBackground_fromObjects_toObjects_block(
    size_t index, const List& source, std::shared_ptr<List> result, RecordsBlock block) const
{
    if (index >= source.size()) {
        laterZNPFObjectClass([result, block] {
            if (block) block(*result, nullptr);
        });
        return;
    }
    Ptr record = source[index];
    record->fetchFromLocalDatastoreInBackground([this, index, source, result, block, record](
                                                    const cloud::Object::Ptr& fetched, const fnd::Error* e) {
        logFailure(e == nullptr, e, "fetchFromLocalDatastoreInBackground %@", record->logName());
        if (auto r = ZNPFObject::cast(fetched)) result->push_back(r);
        fetchIndexedZNPFFromLocalDatastoreInBackground_fromObjects_toObjects_block(index + 1, source, result, block);
    });
}

// --- Two-way synchronisation

void ZNPFObjectClass::synchronizeObjects_since_pullFromServer_toAndFromServer(const List& local,
                                                                              std::optional<double> since, bool pull,
                                                                              SyncBlock block) const
{
    // The block gets the list unchanged, zero counts and the same time, so a caller can store the
    // result as after any synchronisation.
    if (ZNPFObject::dontAutoSynchronize()) {
        laterZNPFObjectClass([local, since, block] {
            if (block) block(local, 0, 0, since, nullptr);
        });
        return;
    }
    List upload;
    long modified = 0;
    // Picks what to upload: records without a server identifier and records with unsent changes.
    // Deleted ones are passed over here, since synchronizeDeletionsToServer sends them.
    for (const Ptr& record : local) {
        if (record->isDeleted()) continue;
        if (record->objectId().empty() || record->isDirty()) {
            // A record being edited is held back, so a half-finished state is not sent. It still
            // qualifies in a later synchronisation, once editing has ended.
            if (record->editing()) continue;
            upload.push_back(record);
            // Counts only records the server already knows. With three uploads of which one has an
            // identifier, the log line says 2 new and 1 modified.
            if (!record->objectId().empty()) ++modified;
        }
    }
    auto afterUpload = [this, local, since, pull, block, upload, modified](bool ok, const fnd::Error* e) {
        if (!upload.empty())
            CloudLog(FormatCloudText(
                "DATA SYNC - synchronizeObjects %d new, %d modified %@ objects uploaded",
                {std::to_string(static_cast<long>(upload.size()) - modified), std::to_string(modified), className_}));
        // A refused upload fails the synchronisation even when the pull that follows succeeds.
        std::optional<fnd::Error> uploadError = ok ? std::nullopt : copyOfZNPFObjectClass(e);
        // A lost connection or session would fail the pull as well, so it is skipped. A refusal of
        // single records is no reason to skip it.
        if (!CloudErrorClassification::shouldStopSynchronize(e) && pull) {
            // The records held, with the update time of the copy held (uploads included).
            std::map<std::string, double> known;
            // Must be built after the upload, when the saved records carry their new update times.
            // With the earlier times, the records just sent would come back from the pull as
            // changed.
            for (const Ptr& record : local)
                if (!record->objectId().empty() && record->updatedAt())
                    known[record->objectId()] = *record->updatedAt();
            synchronizeObjectsFromServerAfter_ignoring_toObjects_withBlock(
                since, known, local,
                [block, uploadError](const List& records, long added, long changed, std::optional<double> newest,
                                     const fnd::Error* pullError) {
                    // The pulled records, counts and newest time are handed over even if the
                    // upload failed. Refused records are found again by their unsent changes, not
                    // by that time.
                    if (block)
                        block(records, added, changed, newest,
                              uploadError ? ptrZNPFObjectClass(uploadError) : pullError);
                });
            return;
        }
        if (block) block(local, 0, 0, since, uploadError ? ptrZNPFObjectClass(uploadError) : e);
    };
    if (upload.empty()) {
        // Nothing to upload counts as a successful upload, so the pull still takes place.
        laterZNPFObjectClass([afterUpload] { afterUpload(true, nullptr); });
        return;
    }
    pinAndSaveAll_block(upload, afterUpload);
}

// Pulls the user's records, sorts each page into tombstones, changes and records held unchanged,
// and merges the outcome into the local list. The map known gives the update time of each record
// held, by identifier.
void ZNPFObjectClass::synchronizeObjectsFromServerAfter_ignoring_toObjects_withBlock(
    std::optional<double> since, std::map<std::string, double> known, const List& local, SyncBlock block) const
{
    if (ZNPFObject::dontAutoSynchronize()) {
        laterZNPFObjectClass([local, since, block] {
            if (block) block(local, 0, 0, since, nullptr);
        });
        return;
    }
    // Every record when none was pulled yet or a reconciliation is due; else those changed since
    // a little before the newest time seen.
    const bool full = !since || reconciliationDue(className_);
    auto query = std::make_shared<cloud::Query>(className_);
    // Unlike addSearchKeysToQuery, this does not filter out deleted records: their tombstones tell
    // which local records have to go.
    query->whereKeyEqualTo("user", currentUserPointer());
    // With a newest time of 1000 the query asks for records changed after 940.
    if (!full) query->whereKeyGreaterThan("updatedAt", cloud::dateJSON(*since - kPullOverlapSeconds));
    query->includeKey("deleted");
    // Each page is sorted out and its new and changed records pinned while the next page is read.
    struct Pulled {
        // Shared by the page handler, which fills it, and the completion, which reads it. The time
        // starts at since and is only ever raised.
        std::optional<double> newest;
        long added = 0, modified = 0;
        List tombstones, changes;
    };
    auto pulled = std::make_shared<Pulled>();
    pulled->newest = since;
    auto takePage = [this, known, pulled](const std::vector<cloud::Object::Ptr>& page) {
        // The page results carry whole records: nothing is fetched again.
        List changes;
        for (const Ptr& s : records(page)) {
            // A tombstone is set aside before the newest time is updated. One stamped later than
            // every live record therefore comes again with the next pull.
            if (s->isDeleted()) {
                pulled->tombstones.push_back(s);
                continue;
            }
            if (s->updatedAt() && (!pulled->newest || *pulled->newest < *s->updatedAt()))
                pulled->newest = s->updatedAt();
            // With a held time of 1000, a pulled 1000 is skipped and 1005 counts as modified. The
            // test is for a different time, not a later one. Identifiers not in the map count as
            // added.
            auto it = known.find(s->objectId());
            if (it == known.end()) {
                changes.push_back(s);
                ++pulled->added;
            } else if (!s->updatedAt() || *s->updatedAt() != it->second) {
                changes.push_back(s);
                ++pulled->modified;
            }
        }
        // Nobody waits for this pin. A failure is logged, and the records still reach the result
        // through pulled->changes.
        pinAndMarkAll_block(changes, nullptr);
        pulled->changes.insert(pulled->changes.end(), changes.begin(), changes.end());
    };
    PagedQuery::findPagedObjectsInBackgroundWithBlock(
        query,
        [this, since, full, local, block, pulled](const std::vector<cloud::Object::Ptr>& found, const fnd::Error* e) {
            // A partial pull fails: the time seen stays, so the next pull reads the same again.
            if (e) {
                if (block) block(local, 0, 0, since, e);
                return;
            }
            // Marked only after every page arrived without an error, so a full pull that broke off
            // is due again. One that found no records counts as done.
            if (full) markReconciled(className_);
            if (found.empty()) {
                if (block) block(local, 0, 0, since, nullptr);
                return;
            }
            cloud::Object::unpinAllInBackground(
                objects(pulled->tombstones), pinName(), [local, pulled, block](bool ok, const fnd::Error* e) {
                    ZNPFObject::logFailure_error_msg_msgArg("ZNPFObject", ok, e, "unpinAllInBackground of all %@",
                                                            std::nullopt);
                    // Records are compared by address, not by identifier, so the merge relies on a
                    // pulled record being the same object as the one held.
                    std::set<const ZNPFObject*> removed;
                    for (const Ptr& t : pulled->tombstones) removed.insert(t.get());
                    List result;
                    std::set<const ZNPFObject*> present;
                    // Local records come first in their old order, then the changes not yet
                    // present. Local A, B, C with a tombstone for B and changes C, D gives A, C,
                    // D.
                    for (const Ptr& record : local)
                        if (!removed.count(record.get()) && present.insert(record.get()).second)
                            result.push_back(record);
                    // The deleted mark is checked again, because a record may have been deleted on
                    // the device while later pages were being read.
                    for (const Ptr& c : pulled->changes)
                        if (!c->isDeleted() && present.insert(c.get()).second) result.push_back(c);
                    if (block) block(result, pulled->added, pulled->modified, pulled->newest, nullptr);
                });
        },
        takePage);
}

// Finishes deletions made earlier: finds the pinned records marked deleted, unpins those the
// server already knows about and sends the rest. With synchronisation switched off it reports
// success and leaves them pinned.
void ZNPFObjectClass::synchronizeDeletionsToServer(ResultBlock block) const
{
    if (ZNPFObject::dontAutoSynchronize()) {
        laterZNPFObjectClass([block] {
            if (block) block(true, nullptr);
        });
        return;
    }
    auto query = std::make_shared<cloud::Query>(className_);
    query->fromPinWithName(pinName()).ignoreACLs();
    query->whereKeyEqualTo("user", currentUserPointer());
    query->whereKeyEqualTo("deleted", true);
    PagedQuery::findPagedObjectsInBackgroundWithBlock(query, [this, block](const std::vector<cloud::Object::Ptr>& found,
                                                                           const fnd::Error*) {
        // Makes sure the records have their data before the deleted and dirty states are read from
        // them.
        cloud::Object::fetchAllIfNeededInBackground(
            found, [this, block](const std::vector<cloud::Object::Ptr>& fetched, const fnd::Error* e) {
                List unsent, onServer;
                // A dirty record still carries a deletion that was not sent. A clean one has been
                // accepted by the server and only has to leave the local cache.
                for (const Ptr& record : records(fetched)) {
                    if (!record->isDeleted()) continue;
                    (record->isDirty() ? unsent : onServer).push_back(record);
                }
                if (unsent.empty() && onServer.empty()) {
                    // With nothing to do, the result is that of the fetch, so a failed fetch is
                    // not reported as success.
                    if (block) block(e == nullptr, e);
                    return;
                }
                // A failure to unpin here is logged and does not hold back the unsent deletions,
                // whose result alone reaches the block.
                cloud::Object::unpinAllInBackground(
                    objects(onServer), pinName(), [this, unsent, onServer, block](bool ok, const fnd::Error* err) {
                        if (!onServer.empty())
                            logSuccessOrFailure(
                                ok, err,
                                FormatCloudText("synchronizeDeletionsToServer %d %@ objects removed from cache",
                                                {std::to_string(onServer.size())}));
                        deleteAllZNPFInBackground_block(unsent, [this, unsent, block](bool s, const fnd::Error* e3) {
                            if (!unsent.empty())
                                logSuccessOrFailure(
                                    s, e3,
                                    FormatCloudText("synchronizeDeletionsToServer %d %@ deletions synchronized",
                                                    {std::to_string(unsent.size())}));
                            if (block) block(s, e3);
                        });
                    });
            });
    });
}

}  // namespace app
