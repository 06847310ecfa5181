// The base of every cloud record of the user: an identity made on the device (uuid) before the
// first save, a soft delete that travels to other devices as a tombstone, one pin per record
// class in the local datastore so that everything works offline, saves and deletions that keep
// working without a connection (the change stays pinned and the next synchronisation carries
// it), the switches that decide whether anything may be sent to the server, and uniform
// diagnostic lines.
//
// The class side of a record class (its pin, its collection in the user profile, the bulk
// operations and the synchronisation) is ZNPFObjectClass: C++ has no class methods that a
// subclass overrides, so each record class has one class object.
#pragma once

#include "ZNPFObjectClass.h"

#include <Object.h>

#include <optional>
#include <string>
#include <vector>

namespace app {

class UserProfile;

class ZNPFObject : public cloud::Object {
public:
    using Ptr = std::shared_ptr<ZNPFObject>;
    using List = std::vector<Ptr>;

    // A new record of the class, with a fresh uuid and not pinned (ZNPFObject::object).
    static Ptr object(const std::string& className);
    static Ptr cast(const cloud::Object::Ptr& object) { return std::dynamic_pointer_cast<ZNPFObject>(object); }

    explicit ZNPFObject(std::string className);

    const ZNPFObjectClass& recordClass() const;
    std::string getUniqueId();
    bool matchesId(const std::string& identifier) const;
    std::string pinName() const { return parseClassName(); }
    bool isDeleted() const { return objectForKey("deleted") == true; }
    // Marks the record deleted; subclasses also clear their references to records that stay.
    virtual void prepareForDeletion();
    bool alreadyPinned() const { return alreadyPinned_; }
    void setAlreadyPinned(bool pinned) { alreadyPinned_ = pinned; }
    bool editing() const { return editing_; }
    void setEditing(bool editing) { editing_ = editing; }
    virtual std::string logName() const;
    // The uuid, made on the device, names a new record to the server until it has an identifier.
    std::string creationKey() const override { return "uuid"; }

    // Single records (each completion once, on the main loop).
    void pinAndMark(ResultBlock block);
    void pinBeforeSaveIfNecessary(ResultBlock block);
    // Pins locally, then saves to the server when synchronisation is allowed. A save the server
    // did not take reports failure with its error; the record stays pinned with its changes, and
    // when the error is one the next synchronisation overcomes (canSynchronizeLater) that
    // synchronisation carries them.
    void pinAndSaveWithBlock(ResultBlock block);
    void deleteLocally(ResultBlock block);
    void undeleteLocally(ResultBlock block);
    void unpinAndDeleteWithBlock(ResultBlock block);
    // The same, showing "Could Not Delete Object" when the server refuses the deletion.
    void unpinAndDelete();

    // Synchronisation switches and the process-wide cancellation flag.
    static bool dontSynchronize();
    static bool dontAutoSynchronize();
    static void cancelSync();
    static bool clearCancellationState();

    // Diagnostic lines; className names the class the operation was called on (the default
    // message argument).
    static void logSuccessOrFailure_error_msg_msgArg(const std::string& className, bool success,
                                                     const fnd::Error* error, const std::string& msg,
                                                     std::optional<std::string> msgArg);
    static void logFailure_error_msg_msgArg(const std::string& className, bool success, const fnd::Error* error,
                                            const std::string& msg, std::optional<std::string> msgArg);
    static void logError_msg_msgArg(const std::string& className, const fnd::Error* error, const std::string& msg,
                                    std::optional<std::string> msgArg);

    // A copy for another account: every field copied, references to records of `from` rewired to
    // their copies in `to`, the owner and access list left out.
    Ptr makeTransferableCopyWithReferencesFrom_to(const std::vector<cloud::Object::Ptr>& from,
                                                  const std::vector<cloud::Object::Ptr>& to) const;
    virtual std::optional<nlohmann::json> copyProperty_forKey_withReferencesFrom_to(
        const nlohmann::json& value, const std::string& key, const std::vector<cloud::Object::Ptr>& from,
        const std::vector<cloud::Object::Ptr>& to) const;

    // Instance hooks of the user profile.
    virtual bool belongsToUserProfile(UserProfile& profile);
    virtual void finalizeForUserProfile(UserProfile& profile);
    virtual void finalizeAuxForUserProfile(UserProfile& profile);
    virtual void clearSkyObjectValidationForUserProfile(UserProfile& profile);
    virtual void prepareAuxToPersistForUserProfile_withBlock(UserProfile& profile, ResultBlock block);
    void persistForUserProfile_withBlock(UserProfile& profile, ResultBlock block);
    virtual void persistAuxForUserProfile_withBlock(UserProfile& profile, ResultBlock block);
    void deleteForUserProfile_withBlock(UserProfile& profile, ResultBlock block);
    virtual void deleteAuxForUserProfile_withBlock(UserProfile& profile, ResultBlock block);

    // True when the pointer value names the record (by its server identifier, or by its local
    // identifier before the first save).
    static bool pointsTo(const nlohmann::json& pointer, const cloud::Object& record);
    // Shows a one-button alert through the installed presenter (nothing without one).
    static void showAlert(const std::string& title, const std::string& message);

    // The alert seam of unpinAndDelete (the interface kit's alert where one is installed).
    static void setAlertPresenter(std::function<void(const std::string& title, const std::string& message)> presenter);

private:
    Ptr self() { return std::static_pointer_cast<ZNPFObject>(shared_from_this()); }

    bool alreadyPinned_ = false;
    bool editing_ = false;
};

}  // namespace app
