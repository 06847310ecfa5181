/*
 * Creates, reads and saves the record of a user's observing state. A new record is made through
 * the class registry and then given its owner and access list. Later changes stay local until a
 * save is asked for, and needsSaving decides whether that request reaches the server. A counter
 * spans each save together with its read back.
 */
#include "ObservingStatus.h"

#include "UserProfile.h"

#include <Client.h>
#include <OutsideJSON.h>
#include <RunLoop.h>

namespace app {

void ObservingStatus::registerClass()
{
    if (!ZNPFObjectClass::isRegistered(kClassName))
        ZNPFObjectClass::registerClass(
            std::make_shared<ZNPFObjectClass>(kClassName, [] { return std::make_shared<ObservingStatus>(); }));
}

ObservingStatus::Ptr ObservingStatus::createObservingStatusWithUser(const cloud::User::Ptr& user)
{
    if (!user) return nullptr;
    registerClass();
    // The class must be registered first, since the factory registered for this name is what makes
    // the object an ObservingStatus and lets the cast succeed.
    Ptr status = cast(ZNPFObject::object(kClassName));
    if (!status || !status->initWithUser(user)) return nullptr;
    return status;
}

bool ObservingStatus::initWithUser(const cloud::User::Ptr& user)
{
    if (!user) return false;
    setPointer("user", user);
    nlohmann::json acl = nlohmann::json::object();
    // The access list is keyed by user identifier, so a user without one gets no entry and only
    // public read is set.
    if (!user->objectId().empty()) acl[user->objectId()] = {{"read", true}, {"write", true}};
    acl["*"] = {{"read", true}};
    setObject("ACL", acl);
    setObject("installationId", cloud::Client::shared().installationId());
    setObject("client", kClient);
    return true;
}

void ObservingStatus::setPublicRead()
{
    nlohmann::json acl = objectForKey("ACL");
    if (!acl.is_object()) acl = nlohmann::json::object();
    if (acl.contains("*") && acl["*"].is_object() && fnd::jsonMemberOr(acl["*"], "read", false)) return;
    acl["*"]["read"] = true;
    setObject("ACL", acl);
}

std::optional<std::pair<double, double>> ObservingStatus::coordsRaDec() const
{
    const nlohmann::json point = objectForKey("coords");
    if (!point.is_object() || !point.contains("latitude") || !point.contains("longitude") ||
        !point["latitude"].is_number() || !point["longitude"].is_number())
        return std::nullopt;
    // Undoes the shift made by setCoordsRaDec: a longitude of -96 gives right ascension 84.
    return std::pair{point["longitude"].get<double>() + 180.0, point["latitude"].get<double>()};
}

// Right ascension must already lie within 0 to 360, as nothing is wrapped here: 84 is stored as
// -96, while 370 would become 190, outside the longitude range.
void ObservingStatus::setCoordsRaDec(double raDegrees, double decDegrees)
{
    setObject("coords", {{"__type", "GeoPoint"}, {"latitude", decDegrees}, {"longitude", raDegrees - 180.0}});
}

bool ObservingStatus::needsSaving() const
{
    // A changed position alone does not cause a save while the user is neither sharing nor
    // observing.
    return relayoing() || isDirtyForKey("observing") || (observing() && isDirty());
}

void ObservingStatus::saveInBackgroundIfNecessaryWithBlock(ResultBlock block)
{
    if (!needsSaving()) {
        if (block) block(true, nullptr);
        return;
    }
    // The callbacks hold this pointer, which keeps the record alive until they finish. The record
    // must be owned by a shared pointer.
    Ptr self = selfStatus();
    ++savesInFlight_;
    auto finish = [self, block](bool success, const fnd::Error* error) {
        // Counted down before the block runs, so the block sees saving() as false unless another
        // save is under way.
        --self->savesInFlight_;
        if (block) block(success, error);
    };
    saveInBackground([self, finish](bool success, const fnd::Error* error) {
        if (!success) {
            finish(false, error);
            return;
        }
        // Set before the read back, so it stands even if the fetch then fails and the call reports
        // failure.
        self->lastUpdateTime_ = fnd::RunLoop::main().date();
        if (!self->relayoing()) {
            finish(true, nullptr);
            return;
        }
        self->fetchInBackground([finish](const cloud::Object::Ptr&, const fnd::Error* fetchError) {
            finish(fetchError == nullptr, fetchError);
        });
    });
}

std::string ObservingStatus::shareURL(const UserProfile& profile) const
{
    // The record must have been saved once, because the link ends with its server identifier.
    return "https://" + profile.accountWebHost() + "/relayo/#observing-status/" + objectId();
}

}  // namespace app
