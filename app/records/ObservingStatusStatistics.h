// What the community observes now (cloud class "ObservingStatusStatistics"): records the server
// writes from the live observing status of all users, with the number of users observing now
// ("totalActiveObservers") and three lists of observed objects (now, the server's hourly and its
// daily list). Each entry is a stored sky-object dictionary with one more key, "observerCount",
// the number of users observing that object as decimal text. The client only reads them: while
// Coview is on, the user's profile follows the newest record (read once when following begins).
#pragma once

#include "SkyObjectDictionary.h"

#include <UserProfile.h>
#include <ZNPFObject.h>

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace app {

class ObservingStatusStatistics : public ZNPFObject {
public:
    using Ptr = std::shared_ptr<ObservingStatusStatistics>;
    using Entries = std::vector<SkyObjectDictionary::Ptr>;
    using EntriesPtr = std::shared_ptr<const Entries>;
    static constexpr const char* kClassName = "ObservingStatusStatistics";
    // Registers the record class with the cloud record layer (once).
    static void registerRecordClass();

    ObservingStatusStatistics() : ZNPFObject(kClassName) {}

    // Rebuilds the three lists and their smallest and largest counts from the keys.
    void rebuildFromParseObject();

    double totalActiveObservers() const;
    // The entry's number of observers: the integer value of its "observerCount" (a text is read
    // as a decimal integer); 0 for no entry, no value, or a negative one.
    static int64_t userCountForDictionary(const SkyObjectDictionary* entry);
    // The "observerCount" value as stored (a number as its decimal text).
    static std::string userCountStringForDictionary(const SkyObjectDictionary* entry);
    // The entry's circle scale within one of this record's lists: 1.0 for the least observed
    // entry, 2.5 for the most observed, the others in proportion; 1.0 for any other list.
    float userCountScalingForDictionary_fromArray(const SkyObjectDictionary* entry, const EntriesPtr& list) const;

    EntriesPtr activeSkyObjects() const;
    EntriesPtr hourlySkyObjects() const;
    EntriesPtr dailySkyObjects() const;
    void setActiveSkyObjects(EntriesPtr list);
    void setHourlySkyObjects(EntriesPtr list);
    void setDailySkyObjects(EntriesPtr list);

    // The bounds of a list (minimum -1 and maximum 0 while it has no entries).
    struct Bounds {
        int64_t minimum = -1, maximum = 0;
    };
    Bounds activeBounds() const;

    // ---- The record the user's profile follows (the profile reads and holds it, main loop).
    // Takes a new version: rebuilds its lists and hands it to the profile, which shows it.
    static void updateObservingStatusStatistics(UserProfile& profile, const Ptr& record);
    // The profile's record with its lists built; none when it holds none.
    static Ptr observingStatusStatistics(UserProfile& profile);
    // True while the server is reachable and a record is held.
    static bool hasObservingStatusStatistics(UserProfile& profile);

private:
    mutable std::mutex lock_;
    EntriesPtr lists_[3];
    Bounds bounds_[3];
};

}  // namespace app
