// One page of a long observing list: the entries at positions 400 and beyond, 400 a page, keyed
// by their positions in the whole list, with a pointer to the list.
#pragma once

#include <ZNPFObject.h>

namespace app {

class ObservingListBase;

class ObservingListAux : public ZNPFObject {
public:
    static constexpr const char* kClassName = "ObservingListAux";
    ObservingListAux() : ZNPFObject(kClassName) {}

    void emptySkyObjectsDict() { setObject("skyObjects", nlohmann::json::object()); }
    void prepareForDeletion() override;
    void finalizeForUserProfile(UserProfile& profile) override;
};

class ObservingListAuxClass : public ZNPFObjectClass {
public:
    ObservingListAuxClass();
    std::string keyForUserProfile() const override { return "observingListAuxLists"; }
    List& arrayForUserProfile(UserProfile& profile) const override;
    // Rebuilds the lists whose pages arrived, persists those that must be paged again, and tells
    // "observingListsComplete" when a list was rebuilt.
    void refreshLoadedObjectsForUserProfile(UserProfile& profile) const override;
};

}  // namespace app
