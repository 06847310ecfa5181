// The user's own observing list (cloud class "ObservingList"): entries beyond the 400th are paged
// into ObservingListAux records, and the list is shown sorted by one of the sky database's list
// sort types and filtered by what the user observed.
#pragma once

#include "ObservingListBase.h"

namespace fnd {
class UserDefaults;
}

namespace app {

class ObservingList : public ObservingListBase {
public:
    static constexpr const char* kClassName = "ObservingList";

    ObservingList() : ObservingListBase(kClassName) {}
    static std::shared_ptr<ObservingList> create();

    int sortType() const;
    void setSortType(int type) { setObject("sortType", type); }
    // 0 to 3, kept in the given settings store under the record's identifier; a list never saved
    // to the server answers 0 and keeps nothing.
    int filterType(const fnd::UserDefaults& defaults) const;
    void setFilterType(fnd::UserDefaults& defaults, int type);

    // Sort type 0: the list's own order; 1 to 14: the catalogue's sort at the chart's date, time
    // and place (SkyObjectCatalogue::sort). Either way the entries are renumbered in the new order.
    Entries sortedObjects();
    // The same under the filter kept in the profile's store, against the profile's observations.
    Entries sortedAndFilteredObjects(UserProfile& profile);

    void finalizeForUserProfile(UserProfile& profile) override;
    void prepareAuxToPersistForUserProfile_withBlock(UserProfile& profile, ResultBlock block) override;
    void persistAuxForUserProfile_withBlock(UserProfile& profile, ResultBlock block) override;
    void deleteAuxForUserProfile_withBlock(UserProfile& profile, ResultBlock block) override;

protected:
    void appendPageEntries(Entries& entries) override;
};

class ObservingListClass : public ZNPFObjectClass {
public:
    ObservingListClass();
    std::string keyForUserProfile() const override { return "observingLists"; }
    List& arrayForUserProfile(UserProfile& profile) const override;
    void refreshLoadedObjectsForUserProfile(UserProfile& profile) const override;
};

}  // namespace app
