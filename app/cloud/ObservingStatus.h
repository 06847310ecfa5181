// The user's live observing status: one small cloud record per user and installation that tells
// the server whether the user observes now, with what (telescope, compass or gyroscope, or the
// chart alone), which object is the target and where in the sky the user looks. The server turns
// the records of all users into statistics, and a user who shares lets others follow the record.
//
// Sky positions travel in a geo point: latitude = J2000 declination, longitude = J2000 right
// ascension - 180 (degrees), so that right ascension 0 to 360 maps to longitude -180 to 180.
// The owner's side (finding or making the record, deciding what it says, when to save) is the
// user profile's (UserProfile::observingStatus...). Main thread only.
#pragma once

#include "ZNPFObject.h"

#include <User.h>

#include <optional>
#include <utility>

namespace app {

class ObservingStatus : public ZNPFObject {
public:
    using Ptr = std::shared_ptr<ObservingStatus>;

    static constexpr const char* kClassName = "ObservingStatus";
    static constexpr const char* kClient = "Zenithara 7";
    // The backend's code for an object that does not exist.
    static constexpr long kObjectNotFound = 101;

    // Registers the record class with the backend client (once).
    static void registerClass();
    // A new, unsaved record of the user for this installation: owner read and write, public
    // read; none for no user.
    static Ptr createObservingStatusWithUser(const cloud::User::Ptr& user);
    static Ptr cast(const cloud::Object::Ptr& object) { return std::dynamic_pointer_cast<ObservingStatus>(object); }

    ObservingStatus() : ZNPFObject(kClassName) {}
    // Sets the owner, the access list, the installation and the client; false for no user.
    bool initWithUser(const cloud::User::Ptr& user);
    // Gives the access list public read, keeping what is there.
    void setPublicRead();

    bool relayoing() const { return objectForKey("relayoing") == true; }
    bool observing() const { return objectForKey("observing") == true; }
    // The sky position of "coords" (J2000 degrees: right ascension 0 to 360, declination); none
    // when the record holds no readable geo point.
    std::optional<std::pair<double, double>> coordsRaDec() const;
    // Stores a sky position (J2000 degrees) as the geo point "coords".
    void setCoordsRaDec(double raDegrees, double decDegrees);

    // The record needs a save: it is shared, its observing flag changed, or it is observing and
    // anything changed.
    bool needsSaving() const;
    // Saves when needed; a successful save sets lastUpdateTime, and a shared record is fetched
    // back afterwards (it brings the server's follower count), whose outcome completes the call.
    void saveInBackgroundIfNecessaryWithBlock(ResultBlock block);

    // The link that lets others follow this record: "https://<account web host of the profile>/
    // relayo/#observing-status/<identifier>", and the subject that goes with it when it is passed
    // on.
    std::string shareURL(const UserProfile& profile) const;
    static constexpr const char* kShareSubject = "Follow my Relayo by clicking this link.";

    // Wall-clock time (seconds since 1970) of this device's last successful save.
    std::optional<double> lastUpdateTime() const { return lastUpdateTime_; }
    // Whether a save begun here (with the read back of a shared record) has not finished yet.
    bool saving() const { return savesInFlight_ > 0; }
    void setLastUpdateTime(std::optional<double> time) { lastUpdateTime_ = time; }

private:
    Ptr selfStatus() { return std::static_pointer_cast<ObservingStatus>(shared_from_this()); }

    std::optional<double> lastUpdateTime_;
    int savesInFlight_ = 0;
};

}  // namespace app
