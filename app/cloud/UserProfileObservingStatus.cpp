// The owner's side of the observing status: finding or making the record of this user and
// installation, deciding what it says (observing or not, with what, which target, where), and
// saving it only when that matters; telescope moves are throttled.
#include "UserProfile.h"

#include "CloudErrorClassification.h"
#include "ObservingStatus.h"
#include "OrbitraUserAccount.h"
#include "SkyConstants.h"

#include <Client.h>
#include <Query.h>
#include <RunLoop.h>
#include <SkyMath.h>

#include <cmath>

namespace app {

namespace {

// A selected object farther than this from the telescope is not the telescope user's target.
constexpr double kPointingTolerance = 0.5 * kDegToRadFull;
// A chart or compass user's target must stand strictly higher than 6 degrees: an object at
// exactly 6 degrees does not count.
constexpr double kMinimumTargetAltitude = 6 * kDegToRadFull;
// A chart or compass user observes while the Sun is strictly lower, unless the target is a
// daylight object.
constexpr double kNightLimit = -6 * kDegToRadFull;
// Telescope moves smaller than this since the shared position are not sent while sharing.
constexpr double kMovementThreshold = 0.1 * kDegToRadFull;
// Minimum time between telescope-driven saves while sharing when the remote interval is 0.
constexpr double kDefaultShareInterval = 5;

void completeUserProfileObservingStatus(const UserProfile::ResultBlock& block, bool success, const fnd::Error* error)
{
    if (block) block(success, error);
}

// Right ascension in degrees from 0 to 360, so that the geo point's longitude stays in range.
double RaDegrees(double ra)
{
    double degrees = std::fmod(ra / kDegToRadFull, 360.0);
    if (degrees < 0) degrees += 360.0;
    return degrees;
}

fnd::Error storageOffError()
{
    fnd::Error error;
    error.domain = "ZenitharaParse";
    error.code = -1;
    error.message = "Relayoing is not available unless you store data on the Orbitra server.";
    error.userInfo["NSLocalizedFailureReason"] = error.message;
    return error;
}

}  // namespace

bool UserProfile::isRelayoing() const { return observingStatus_ && observingStatus_->relayoing(); }

void UserProfile::observingStatusInitializeWithBlock(ResultBlock block)
{
    if (pFUserNotBackingUp()) {
        const fnd::Error error = storageOffError();
        completeUserProfileObservingStatus(block, false, &error);
        return;
    }
    if (!parseServerConnected()) {
        const fnd::Error error = noServerConnectionError();
        completeUserProfileObservingStatus(block, false, &error);
        return;
    }
    cloud::User::Ptr user = loadedUser_ ? loadedUser_ : loadingUser_;
    // Anonymous users never get a record.
    if (OrbitraUserAccount::isAnonymous(user.get())) {
        completeUserProfileObservingStatus(block, false, nullptr);
        return;
    }
    observingStatusInitializeForUser(user, std::move(block));
}

void UserProfile::observingStatusInitializeForUser(const cloud::User::Ptr& user, ResultBlock block)
{
    ObservingStatus::registerClass();
    if (std::shared_ptr<ObservingStatus> held = observingStatus_) {
        if (!held->isDataAvailable()) {
            held->fetchInBackground([this, held, block](const cloud::Object::Ptr&, const fnd::Error* error) {
                if (observingStatus_ == held && (error || !held->isDataAvailable())) observingStatus_.reset();
                observingStatusInitializeWithBlock(block);
            });
            return;
        }
        if (ZNPFObject::pointsTo(held->objectForKey("user"), *user)) {
            completeUserProfileObservingStatus(block, true, nullptr);
            return;
        }
        // Another user's record (the signed-in user changed): it goes.
        held->deleteInBackground([](bool, const fnd::Error*) {});
        observingStatus_.reset();
    }
    cloud::User::Ptr current = cloud::Client::shared().currentUser();
    cloud::Query query(ObservingStatus::kClassName);
    query.whereKeyEqualTo("user", (current ? current : user)->pointer())
        .whereKeyEqualTo("installationId", cloud::Client::shared().installationId())
        .orderByAscending("updatedAt");
    query.findObjectsInBackground([this, block](const std::vector<cloud::Object::Ptr>& found, const fnd::Error* error) {
        if (error && CloudErrorClassification::shouldStopSynchronize(error)) {
            completeUserProfileObservingStatus(block, false, error);
            return;
        }
        std::vector<std::shared_ptr<ObservingStatus>> records;
        if (!error)
            for (const auto& object : found)
                if (auto status = ObservingStatus::cast(object)) records.push_back(status);
        if (!records.empty()) {
            if (!observingStatus_) {
                observingStatus_ = records.back();
                observingStatus_->setObject("client", ObservingStatus::kClient);
                observingStatus_->setPublicRead();
            }
            // One record per user and installation: the superseded ones go (results ignored).
            for (size_t i = 0; i + 1 < records.size(); ++i)
                if (records[i] != observingStatus_) records[i]->deleteInBackground([](bool, const fnd::Error*) {});
            completeUserProfileObservingStatus(block, true, nullptr);
            return;
        }
        if (!observingStatus_) {
            cloud::User::Ptr owner = loadedUser_ ? loadedUser_ : loadingUser_;
            observingStatus_ = ObservingStatus::createObservingStatusWithUser(owner);
            if (!observingStatus_) {
                completeUserProfileObservingStatus(block, false, nullptr);
                return;
            }
        }
        completeUserProfileObservingStatus(block, true, nullptr);
    });
}

void UserProfile::observingStatusUpdate()
{
    observingStatusInitializeWithBlock([this](bool success, const fnd::Error*) {
        if (success) observingStatusUpdateInternal_withBlock(true, nullptr);
    });
}

void UserProfile::observingStatusUpdateInternal_withBlock(bool force, ResultBlock block)
{
    if (pFUserNotBackingUp()) {
        completeUserProfileObservingStatus(block, false, nullptr);
        return;
    }
    if (!parseServerConnected()) {
        const fnd::Error error = noServerConnectionError();
        completeUserProfileObservingStatus(block, false, &error);
        return;
    }
    std::shared_ptr<ObservingStatus> status = observingStatus_;
    std::shared_ptr<ObservingStatusSource> source = statusSource_;
    if (!status || !source) {
        completeUserProfileObservingStatus(block, false, nullptr);
        return;
    }

    const ObservingStatusSource::Target target = source->selectedTarget();
    bool hasTarget = target.present;
    const int type = source->telescopeOpen() ? 1 : source->compassOrGyroOn() ? 2 : 3;
    if (status->objectForKey("observingType") != nlohmann::json(type)) status->setObject("observingType", type);
    bool observing = source->observingStatusLevel() >= type;
    const bool computed = hasTarget && target.computed;
    double ra = computed ? target.ra : 0, dec = computed ? target.dec : 0;
    const auto [telescopeRa, telescopeDec] = source->telescopePosition();

    if (isRelayoing()) {
        // While sharing, the selection is the target wherever it stands. Updates are not forced
        // here: a change of selection forces its own, and a telescope move is forced only when
        // it is due, so that polls do not save (and fetch back) the shared record each time.
        observing = true;
    } else if (type == 1) {
        if (computed && AngularSeparationLonLat(ra, dec, telescopeRa, telescopeDec) > kPointingTolerance)
            hasTarget = false;
        observing = true;
    } else {
        const double altitude = computed ? target.altitude : kMinimumTargetAltitude;
        const bool night = source->sunAltitude() < kNightLimit;
        if (!(altitude > kMinimumTargetAltitude && source->realTime() && (night || target.daylightObject))) {
            hasTarget = false;
            observing = false;
            ra = dec = 0;
        }
    }

    const nlohmann::json stored = status->objectForKey("observedSkyObject");
    const bool hasStored = stored.is_object();
    const bool unchanged = hasTarget ? hasStored && source->isSelectedTarget(stored) : !hasStored;
    if (!unchanged) {
        if (hasTarget)
            status->setObject("observedSkyObject", target.dictionary);
        else
            status->removeObjectForKey("observedSkyObject");
        if (type != 1) status->setCoordsRaDec(RaDegrees(ra), dec / kDegToRadFull);
        force = true;
    }
    if (status->objectForKey("observing") != nlohmann::json(observing))
        status->setObject("observing", observing);
    else if (!force) {
        completeUserProfileObservingStatus(block, true, nullptr);
        return;
    }
    if (type == 1 && std::isfinite(telescopeRa) && std::isfinite(telescopeDec))
        status->setCoordsRaDec(RaDegrees(telescopeRa), telescopeDec / kDegToRadFull);
    observingStatusSaveWithBlock([this, source, block](bool success, const fnd::Error* error) {
        if (isRelayoing()) source->updateUIForRelayoState(!success);
        completeUserProfileObservingStatus(block, success, error);
    });
}

void UserProfile::observingStatusSaveWithBlock(ResultBlock block)
{
    if (!parseServerConnected()) {
        const fnd::Error error = noServerConnectionError();
        completeUserProfileObservingStatus(block, false, &error);
        return;
    }
    std::shared_ptr<ObservingStatus> status = observingStatus_;
    if (!status) {
        completeUserProfileObservingStatus(block, true, nullptr);
        return;
    }
    status->saveInBackgroundIfNecessaryWithBlock([this, status, block](bool success, const fnd::Error* error) {
        // The server no longer has the record: the next initialisation adopts or makes another.
        if (CloudErrorClassification::parseCode(error) == ObservingStatus::kObjectNotFound &&
            observingStatus_ == status)
            observingStatus_.reset();
        completeUserProfileObservingStatus(block, success, error);
    });
}

void UserProfile::observingStatusSetRaDecToTelescopeRaDec()
{
    std::shared_ptr<ObservingStatusSource> source = statusSource_;
    if (!source) return;
    double interval = source->observingStatusInterval();
    if (interval == 0) {
        // Without a remote interval only a shared record follows the telescope.
        if (!isRelayoing()) return;
        interval = kDefaultShareInterval;
    }
    observingStatusInitializeWithBlock([this, source, interval](bool success, const fnd::Error*) {
        std::shared_ptr<ObservingStatus> status = observingStatus_;
        if (!success || !status || !source->hasChart()) return;
        double distance = INFINITY;
        if (const auto shared = status->coordsRaDec()) {
            const auto [telescopeRa, telescopeDec] = source->telescopePosition();
            distance = AngularSeparationLonLat(shared->first * kDegToRadFull, shared->second * kDegToRadFull,
                                               telescopeRa, telescopeDec);
        }
        // A telescope polled at 10 Hz would otherwise send a save each poll while the last one
        // (with the read back of the shared record) is still on its way: none is sent then, and
        // the interval counts from the end of the last.
        const std::optional<double> last = status->lastUpdateTime();
        const bool due = !status->saving() && (!last || std::fabs(fnd::RunLoop::main().date() - *last) >= interval);
        observingStatusUpdateInternal_withBlock(isRelayoing() && distance > kMovementThreshold && due, nullptr);
    });
}

}  // namespace app
