/*
 * Takes a cloud record through its life on the device and on the server. A change is pinned
 * locally before it is saved, so it survives a failed or skipped upload, and a deletion is saved
 * as a mark on the record, which is unpinned only once the server has accepted it. Whether the
 * server is contacted at all depends on the account and connection checks, while a cancellation
 * flag shared by all records holds back automatic synchronisation after serious errors. The
 * profile hooks wrap these steps with work on auxiliary records, and a separate path copies
 * records for another account.
 */
#include "ZNPFObject.h"

#include "CloudErrorClassification.h"
#include "CloudLog.h"
#include "CloudObjectDiagnostics.h"
#include "OrbitraUserAccount.h"
#include "ParseErrorHandlingController.h"
#include "UserProfile.h"

#include <Client.h>
#include <CloudError.h>
#include <DispatchQueue.h>
#include <OutsideJSON.h>
#include <User.h>

#include <algorithm>

namespace app {

namespace {

// Shared by all records. Once set, by a blocked synchronisation, a serious error or cancelSync, it
// stays set until clearCancellationState.
bool cancellationFlag = false;

std::function<void(const std::string&, const std::string&)>& alertPresenter()
{
    static std::function<void(const std::string&, const std::string&)> presenter;
    return presenter;
}

long codeOf(const fnd::Error* error) { return CloudErrorClassification::parseCode(error); }

// These two codes mean that the server looked at the deletion and turned it down, so the record is
// restored. With any other error the deletion mark is kept for a later attempt.
bool refusedDeletion(const fnd::Error* error)
{
    long code = codeOf(error);
    return code == cloud::kScriptFailed || code == cloud::kValidationFailed;
}

// An error pointer is good only during the completion that receives it. The copy lets a later
// completion report the same error after another asynchronous step.
std::optional<fnd::Error> copyOf(const fnd::Error* error)
{
    return error ? std::optional<fnd::Error>(*error) : std::nullopt;
}

// Turns a kept error back into the pointer that blocks expect, null for none. It points into the
// optional, which must outlive the call.
const fnd::Error* ptr(const std::optional<fnd::Error>& error) { return error ? &*error : nullptr; }

}  // namespace

// A new record gets a uuid at once, so it can be identified before the server gives it an object
// id. The result is null when the created object is not a ZNPFObject.
ZNPFObject::Ptr ZNPFObject::object(const std::string& className)
{
    Ptr record = cast(cloud::Object::create(className));
    if (!record) return nullptr;
    record->setObject("uuid", cloud::makeUUID());
    record->alreadyPinned_ = false;
    return record;
}

ZNPFObject::ZNPFObject(std::string className) : cloud::Object(std::move(className)) {}

const ZNPFObjectClass& ZNPFObject::recordClass() const { return ZNPFObjectClass::named(parseClassName()); }

// Prefers the object id, then the uuid, and writes a fresh uuid if there is neither, so asking can
// change the record. The answer also changes from uuid to object id once the record has been
// saved; matchesId accepts both.
std::string ZNPFObject::getUniqueId()
{
    if (!objectId().empty()) return objectId();
    nlohmann::json uuid = objectForKey("uuid");
    if (uuid.is_string() && !uuid.get<std::string>().empty()) return uuid;
    std::string fresh = cloud::makeUUID();
    setObject("uuid", fresh);
    return fresh;
}

bool ZNPFObject::matchesId(const std::string& identifier) const
{
    // An unsaved record has an empty object id, so without this test an empty identifier would
    // match it.
    if (identifier.empty()) return false;
    if (objectId() == identifier) return true;
    nlohmann::json uuid = objectForKey("uuid");
    return uuid.is_string() && !uuid.get<std::string>().empty() && uuid.get<std::string>() == identifier;
}

// Only sets the mark in memory. A following pin or save is what makes it last.
void ZNPFObject::prepareForDeletion() { setObject("deleted", true); }

std::string ZNPFObject::logName() const { return CloudObjectDiagnostics::logName(*this); }

// --- Switches and diagnostics

bool ZNPFObject::dontSynchronize()
{
    // Any one of these is enough to keep work on the device: backup switched off, no server
    // connection, an invalid token or an anonymous user.
    if (UserProfile::userProfile().pFUserNotBackingUp()) return true;
    if (!UserProfile::userProfile().parseServerConnected()) return true;
    if (OrbitraUserAccount::currentUserHasInvalidToken()) return true;
    cloud::User::Ptr user = cloud::User::currentUser();
    return OrbitraUserAccount::isAnonymous(user.get());
}

// Sets the flag as well as reading it. If the connection drops and comes back, dontSynchronize
// returns false again, but this still returns true until clearCancellationState is called.
bool ZNPFObject::dontAutoSynchronize()
{
    if (dontSynchronize()) {
        cancellationFlag = true;
        return true;
    }
    return cancellationFlag;
}

void ZNPFObject::cancelSync() { cancellationFlag = true; }

// Returns the state from before the reset, so the caller learns whether a cancellation had
// happened.
bool ZNPFObject::clearCancellationState()
{
    bool was = cancellationFlag;
    cancellationFlag = false;
    return was;
}

// The message holds one placeholder, filled with msgArg or, without it, the class name:
// "saveInBackground %@" with "X" logs "SUCCESS - saveInBackground X".
void ZNPFObject::logSuccessOrFailure_error_msg_msgArg(const std::string& className, bool success,
                                                      const fnd::Error* error, const std::string& msg,
                                                      std::optional<std::string> msgArg)
{
    if (success)
        CloudLog("SUCCESS - " + FormatCloudText(msg, {msgArg ? *msgArg : className}));
    else
        logFailure_error_msg_msgArg(className, false, error, msg, std::move(msgArg));
}

void ZNPFObject::logFailure_error_msg_msgArg(const std::string& className, bool success, const fnd::Error* error,
                                             const std::string& msg, std::optional<std::string> msgArg)
{
    if (success) return;
    // Errors of this kind would hit every following record too, so the flag stops further
    // automatic synchronisation. The error is dereferenced here, so the check must hold only for
    // one that is not null.
    if (CloudErrorClassification::shouldStopSynchronize(error)) {
        CloudLog(FormatCloudText("DATA SYNC - cancelling because %@ (%ld)",
                                 {CloudErrorClassification::parseError(*error), std::to_string(error->code)}));
        cancellationFlag = true;
    }
    // The arguments are filled in order and the message's own placeholder comes first, so msg must
    // contain exactly one. A null error appears as "(null)" with code 0.
    std::string line = FormatCloudText(
        "FAILURE - " + msg + " Error: %@ (%d)",
        {msgArg ? *msgArg : className, error ? CloudErrorClassification::parseError(*error) : std::string("(null)"),
         std::to_string(error ? error->code : 0)});
    ParseErrorHandlingController::handleParseError_logMessage(error, line);
}

// For callers that have only an error and no success flag: a null error logs nothing.
void ZNPFObject::logError_msg_msgArg(const std::string& className, const fnd::Error* error, const std::string& msg,
                                     std::optional<std::string> msgArg)
{
    if (error) logFailure_error_msg_msgArg(className, false, error, msg, std::move(msgArg));
}

// --- Single records

void ZNPFObject::pinAndMark(ResultBlock block)
{
    // The block holds a strong reference, which keeps the record alive until the pin has finished.
    Ptr record = self();
    pinInBackgroundWithName(pinName(), [record, block](bool success, const fnd::Error* error) {
        logSuccessOrFailure_error_msg_msgArg(record->parseClassName(), success, error, "pinInBackground %@",
                                             record->logName());
        // Follows the latest result, so a failed pin makes the next save pin again.
        record->alreadyPinned_ = success;
        if (block) block(success, error);
    });
}

// A pinned record skips the pin when a save to the server can follow. Without synchronisation the
// pin is the only place the change is stored, so it is always done.
void ZNPFObject::pinBeforeSaveIfNecessary(ResultBlock block)
{
    if (!alreadyPinned_ || dontSynchronize()) {
        pinAndMark(std::move(block));
        return;
    }
    // The answer is queued rather than given directly, so the block does not run inside this call
    // and callers see the same order as with a real pin.
    fnd::DispatchQueue::main().async([block] {
        if (block) block(true, nullptr);
    });
}

// Pins, then saves to the server. A failed pin does not stop the save, so with synchronisation on
// the block reports the server's result and not the pin's.
void ZNPFObject::pinAndSaveWithBlock(ResultBlock block)
{
    Ptr record = self();
    pinBeforeSaveIfNecessary([record, block](bool s, const fnd::Error* e) {
        // With synchronisation off, the local pin is the whole operation and its result is the
        // final one.
        if (dontSynchronize()) {
            if (block) block(s, e);
            return;
        }
        record->saveInBackground([record, block](bool ok, const fnd::Error* err) {
            logSuccessOrFailure_error_msg_msgArg(record->parseClassName(), ok, err, "saveInBackground %@",
                                                 record->logName());
            if (ok) {
                if (block) block(true, err);
                return;
            }
            // The change stays pinned (and dirty) for the next synchronisation, but it is not on
            // the server: the save reports failure whatever the error.
            std::optional<fnd::Error> kept = copyOf(err);
            record->pinAndMark([block, kept](bool, const fnd::Error*) {
                if (block) block(false, ptr(kept));
            });
        });
    });
}

// Removes only the pinned copy on this device; the server is not contacted.
void ZNPFObject::deleteLocally(ResultBlock block)
{
    Ptr record = self();
    unpinInBackgroundWithName(pinName(), [record, block](bool success, const fnd::Error* error) {
        logSuccessOrFailure_error_msg_msgArg("ZNPFObject", success, error, "unpinInBackground after deletion of %@",
                                             record->logName());
        if (block) block(success, error);
    });
}

// Reverses prepareForDeletion after the server has refused. The record is linked to the current
// user again and pinned, so that the restored state is also the stored one.
void ZNPFObject::undeleteLocally(ResultBlock block)
{
    Ptr record = self();
    setObject("deleted", false);
    if (cloud::User::Ptr user = cloud::User::currentUser()) setPointer("user", user);
    pinAndMark([record, block](bool success, const fnd::Error* error) {
        CloudLog(FormatCloudText("undeleteLocally %@", {record->logName()}));
        if (block) block(success, error);
    });
}

// Marks the record, then takes one of three ways: never saved, it is just unpinned; with
// synchronisation off, the mark is pinned for later; otherwise the mark is saved to the server and
// the answer decides.
void ZNPFObject::unpinAndDeleteWithBlock(ResultBlock block)
{
    Ptr record = self();
    if (!isDeleted()) prepareForDeletion();
    // Without an object id the server has never stored the record, so there is nothing to delete
    // there.
    if (objectId().empty()) {
        deleteLocally(std::move(block));
        return;
    }
    if (dontSynchronize()) {
        pinAndMark(std::move(block));
        return;
    }
    // The deletion travels as an ordinary save of the "deleted" field, not as a delete request, so
    // the record must stay pinned until this succeeds.
    saveInBackground([record, block](bool ok, const fnd::Error* err) {
        logSuccessOrFailure_error_msg_msgArg("ZNPFObject", ok, err, "saveInBackground of the deletion of %@",
                                             record->logName());
        std::optional<fnd::Error> kept = copyOf(err);
        if (ok) {
            record->deleteLocally(std::move(block));
        } else if (refusedDeletion(err)) {
            // The block gets the server's refusal, not the result of the restore.
            record->undeleteLocally([block, kept](bool, const fnd::Error*) {
                if (block) block(false, ptr(kept));
            });
        } else {
            // The tombstone stays pinned for the next synchronisation; the deletion did not happen.
            record->pinAndMark([block, kept](bool, const fnd::Error*) {
                if (block) block(false, ptr(kept));
            });
        }
    });
}

// Shows an alert only for a refusal, where the record comes back. Other failures keep the deletion
// pending and are only logged.
void ZNPFObject::unpinAndDelete()
{
    unpinAndDeleteWithBlock([](bool success, const fnd::Error* error) {
        if (!success && refusedDeletion(error) && alertPresenter())
            alertPresenter()("Could Not Delete Object", CloudErrorClassification::parseError(*error));
    });
}

// Compares class names first, then ids. If the pointer carries an object id, that alone decides: a
// pointer to "A1" does not match an unsaved record, even with equal local ids. Local ids count
// only for pointers without an object id.
bool ZNPFObject::pointsTo(const nlohmann::json& pointer, const cloud::Object& record)
{
    if (!cloud::Object::isPointer(pointer) || fnd::jsonMemberOr(pointer, "className", "") != record.parseClassName())
        return false;
    if (pointer.contains("objectId") && pointer["objectId"].is_string())
        return !record.objectId().empty() && pointer["objectId"] == record.objectId();
    return pointer.contains("localId") && pointer["localId"] == record.localId();
}

void ZNPFObject::showAlert(const std::string& title, const std::string& message)
{
    if (alertPresenter()) alertPresenter()(title, message);
}

void ZNPFObject::setAlertPresenter(std::function<void(const std::string&, const std::string&)> presenter)
{
    alertPresenter() = std::move(presenter);
}

// --- Copy for another account

std::optional<nlohmann::json> ZNPFObject::copyProperty_forKey_withReferencesFrom_to(
    const nlohmann::json& value, const std::string& key, const std::vector<cloud::Object::Ptr>& from,
    const std::vector<cloud::Object::Ptr>& to) const
{
    // An empty result tells the caller to leave the property out. Access rights are dropped
    // because they name users of the old account.
    if (key == "ACL") {
        CloudLog(FormatCloudText("    skipping: %@", {value.dump()}));
        return std::nullopt;
    }
    if (cloud::Object::isPointer(value)) {
        cloud::Object::Ptr target = cloud::Object::objectFromPointer(value);
        // References to a user are left out, so the copy is not tied to the account it came from.
        if (fnd::jsonMemberOr(value, "className", "") == cloud::User::kClassName) {
            cloud::User* user = dynamic_cast<cloud::User*>(target.get());
            CloudLog(FormatCloudText("    skipping: %@", {OrbitraUserAccount::logName(user)}));
            return std::nullopt;
        }
        std::string name = target ? CloudObjectDiagnostics::logName(*target) : value.dump();
        // Compares shared pointers, so a reference is redirected only if it resolves to the very
        // object listed in from. Any other target keeps its original pointer.
        auto it = std::find(from.begin(), from.end(), target);
        if (!target || it == from.end()) {
            CloudLog(FormatCloudText("    using %@ for %@", {name, key}));
            return value;
        }
        CloudLog(FormatCloudText("    using copy of %@ for %@", {name, key}));
        size_t index = static_cast<size_t>(it - from.begin());
        // The two lists run in parallel: to[i] is the copy of from[i]. If the target is from[2]
        // and to has only two entries, the reference is dropped rather than left on the old
        // record.
        if (index >= to.size() || !to[index]) return std::nullopt;
        return to[index]->pointer();
    }
    // Elements that are left out close up, so the copy can be shorter: three pointers with a user
    // among them give two entries.
    if (value.is_array()) {
        nlohmann::json list = nlohmann::json::array();
        for (const nlohmann::json& element : value)
            if (auto copy = copyProperty_forKey_withReferencesFrom_to(element, key, from, to)) list.push_back(*copy);
        CloudLog(FormatCloudText("    %@: array with %d entries", {key, std::to_string(list.size())}));
        return list;
    }
    // Objects with "__type" are typed values and are copied whole further down. Plain ones are
    // walked by their own keys, so a nested "ACL" is skipped as well.
    if (value.is_object() && !value.contains("__type")) {
        nlohmann::json dict = nlohmann::json::object();
        for (auto& [k, v] : value.items())
            if (auto copy = copyProperty_forKey_withReferencesFrom_to(v, k, from, to)) dict[k] = *copy;
        CloudLog(FormatCloudText("    %@: dict with %d keys", {key, std::to_string(value.size())}));
        return dict;
    }
    CloudLog(FormatCloudText("    %@: %@", {key, value.is_string() ? value.get<std::string>() : value.dump()}));
    return value;
}

ZNPFObject::Ptr ZNPFObject::makeTransferableCopyWithReferencesFrom_to(const std::vector<cloud::Object::Ptr>& from,
                                                                      const std::vector<cloud::Object::Ptr>& to) const
{
    Ptr copy = object(parseClassName());
    for (const std::string& key : allKeys()) {
        // object() has already given the copy its own uuid. Copying the old one would make both
        // records answer to the same identifier.
        if (key == "uuid") continue;
        if (auto value = copyProperty_forKey_withReferencesFrom_to(objectForKey(key), key, from, to))
            copy->setObject(key, *value);
    }
    return copy;
}

// --- Instance hooks of the user profile

bool ZNPFObject::belongsToUserProfile(UserProfile& profile)
{
    // Looks for this very object in the profile's collection for its class; another object with
    // the same ids does not count.
    const List& list = recordClass().arrayForUserProfile(profile);
    return std::find(list.begin(), list.end(), self()) != list.end();
}

void ZNPFObject::finalizeForUserProfile(UserProfile& profile) { finalizeAuxForUserProfile(profile); }

void ZNPFObject::finalizeAuxForUserProfile(UserProfile&) {}

void ZNPFObject::clearSkyObjectValidationForUserProfile(UserProfile&) {}

// The default hooks have no auxiliary records to handle and report success at once. A replacement
// must call its block as well, because the next step starts from there.
void ZNPFObject::prepareAuxToPersistForUserProfile_withBlock(UserProfile&, ResultBlock block)
{
    if (block) block(true, nullptr);
}

// Runs in order: prepare the auxiliary records, pin and save this one, then persist the auxiliary
// ones. The result of the preparation is not looked at, but a failed save ends the chain. The
// profile is held by plain pointer and must outlive it.
void ZNPFObject::persistForUserProfile_withBlock(UserProfile& profile, ResultBlock block)
{
    Ptr record = self();
    UserProfile* p = &profile;
    prepareAuxToPersistForUserProfile_withBlock(profile, [record, p, block](bool, const fnd::Error*) {
        record->pinAndSaveWithBlock([record, p, block](bool s, const fnd::Error* e) {
            if (s)
                record->persistAuxForUserProfile_withBlock(*p, block);
            else if (block)
                block(false, e);
        });
    });
}

void ZNPFObject::persistAuxForUserProfile_withBlock(UserProfile&, ResultBlock block)
{
    if (block) block(true, nullptr);
}

// Auxiliary records are deleted first, while the record they belong to still exists. Their result
// does not hold up the deletion, and the block reports the outcome for the record itself.
void ZNPFObject::deleteForUserProfile_withBlock(UserProfile& profile, ResultBlock block)
{
    Ptr record = self();
    deleteAuxForUserProfile_withBlock(
        profile, [record, block](bool, const fnd::Error*) { record->unpinAndDeleteWithBlock(block); });
}

void ZNPFObject::deleteAuxForUserProfile_withBlock(UserProfile&, ResultBlock block)
{
    if (block) block(true, nullptr);
}

}  // namespace app
