// The user's own observing list (cloud class "ObservingList"): entries beyond the 400th are paged
// into ObservingListAux records, and the list is shown sorted by one of the sky database's list
// sort types and filtered by what the user observed.
#pragma once

#include "ObservingListBase.h"

#include <functional>

namespace app {

class ObservingList : public ObservingListBase {
public:
    static constexpr const char* kClassName = "ObservingList";
    // Sorts IDs in place by a list sort type (1 to 14) at the chart's date, time and place.
    using Sorter = std::function<void(std::vector<SkyObjectID>& ids, int sortType)>;

    ObservingList() : ObservingListBase(kClassName) {}
    static std::shared_ptr<ObservingList> create();

    int sortType() const;
    void setSortType(int type) { setObject("sortType", type); }
    // 0 to 3, kept in the user defaults under the record's identifier; a list never saved to the
    // server answers 0 and keeps nothing.
    int filterType() const;
    void setFilterType(int type);

    Entries sortedObjects();
    Entries sortedAndFilteredObjects();

    // The chart's sort, installed by the chart screen.
    static void setSorter(Sorter sorter);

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
