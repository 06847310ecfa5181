/*
 * Ties page records to the lists they continue. Finalizing a page raises a rebuild mark on the
 * list it points to, and the class's refresh later turns the marks into rebuilt entries and one
 * notification. Because the mark sits on the list, several pages of one list cost a single
 * rebuild.
 */
#include "ObservingListAux.h"

#include "ObservingList.h"
#include "ProfileCollections.h"

namespace app {

ObservingListAuxClass::ObservingListAuxClass()
    : ZNPFObjectClass(ObservingListAux::kClassName, [] { return std::make_shared<ObservingListAux>(); })
{}

ZNPFObjectClass::List& ObservingListAuxClass::arrayForUserProfile(UserProfile& profile) const
{
    return profile.collectionForKey(keyForUserProfile());
}

void ObservingListAuxClass::refreshLoadedObjectsForUserProfile(UserProfile& profile) const
{
    bool rebuilt = false;
    // A copy, so a change to the profile's collection during a rebuild or persist cannot disturb
    // the loop.
    ZNPFObjectClass::List lists = profile.collectionForKey("observingLists");
    for (const auto& record : lists) {
        auto list = std::dynamic_pointer_cast<ObservingListBase>(record);
        if (!list) continue;
        if (list->shouldRebuildSkyObjectsFromAux()) {
            list->buildSkyObjectArrayFromDictionaries();
            rebuilt = true;
        }
        // Comes after the rebuild, so a list with both marks is persisted from its rebuilt
        // entries.
        if (list->shouldRedistributeSkyObjectsToAux()) list->persistForUserProfile_withBlock(profile, nullptr);
    }
    if (rebuilt) profile.callFetchedDataListenersForKey("observingListsComplete");
}

void ObservingListAux::prepareForDeletion()
{
    ZNPFObject::prepareForDeletion();
    removeObjectForKey("observingList");
}

void ObservingListAux::finalizeForUserProfile(UserProfile& profile)
{
    ZNPFObject::finalizeForUserProfile(profile);
    nlohmann::json pointer = objectForKey("observingList");
    for (const auto& record : profile.collectionForKey("observingLists"))
        if (records::PointsTo(pointer, *record))
            if (auto list = std::dynamic_pointer_cast<ObservingListBase>(record))
                list->setShouldRebuildSkyObjectsFromAux(true);
}

}  // namespace app
