/*
 * Brings a catalogue item's data into memory in steps, each started from the callback of the one
 * before: local datastore, then server, then pinning. Every path ends in the caller's block, if
 * there is one.
 */
#include "StaticEquipment.h"

#include <UserProfile.h>

namespace app {

std::string StaticEquipment::logName() const
{
    // Type and name are read only when the data is available; until then the identifier alone
    // names the item.
    std::string id = objectId().empty() ? storedText("uuid") : objectId();
    std::string n = isDataAvailable() ? name() : std::string();
    return std::string(kClassName) + " " + (isDataAvailable() ? type() : std::string()) + " " +
           (n.empty() ? id : "'" + n + "' (" + id + ")");
}

void StaticEquipment::fetchAndPin(
    const UserProfile& profile,
    std::function<void(const std::shared_ptr<StaticEquipment>& item, const fnd::Error* error)> block)
{
    // The callbacks hold this pointer, which keeps the item alive until the last step. The item
    // must already be owned by a shared_ptr.
    auto self = std::static_pointer_cast<StaticEquipment>(shared_from_this());
    auto finish = [block](const std::shared_ptr<StaticEquipment>& item, const fnd::Error* error) {
        if (block) block(item, error);
    };
    // The profile is captured by reference, so it must outlive the local fetch.
    fetchFromLocalDatastoreInBackground(
        [self, finish, &profile](const cloud::Object::Ptr&, const fnd::Error* localError) {
            logError_msg_msgArg(kClassName, localError, "fetchFromLocalDatastore %@", self->logName());
            if (self->isDataAvailable() || !profile.parseServerConnected()) {
                self->setAlreadyPinned(self->isDataAvailable());
                finish(self, localError);
                return;
            }
            self->fetchInBackground([self, finish](const cloud::Object::Ptr&, const fnd::Error* error) {
                logError_msg_msgArg(kClassName, error, "fetchInBackground %@", self->logName());
                if (error || !self->isDataAvailable()) {
                    finish(self, error);
                    return;
                }
                // The item is reported whatever the pin's result (a failed pin is logged).
                self->pinAndMark([self, finish](bool, const fnd::Error*) { finish(self, nullptr); });
            });
        });
}

}  // namespace app
