/*
 * Keeps a schedule's entries in the record itself: finalizing flags the sky objects for rebuilding
 * from the stored form, and preparing a save writes the first kPageSize entries under
 * "skyObjects".
 */
#include "ImagingSchedule.h"

#include <User.h>
#include <UserProfile.h>

namespace app {

ImagingScheduleClass::ImagingScheduleClass()
    : ZNPFObjectClass(ImagingSchedule::kClassName, [] { return std::make_shared<ImagingSchedule>(); })
{}

ZNPFObjectClass::List& ImagingScheduleClass::arrayForUserProfile(UserProfile& profile) const
{
    return profile.collectionForKey(keyForUserProfile());
}

void ImagingScheduleClass::refreshLoadedObjectsForUserProfile(UserProfile& profile) const
{
    profile.callFetchedDataListenersForKey("imagingSchedulesComplete");
}

void ImagingSchedule::finalizeForUserProfile(UserProfile& profile)
{
    ZNPFObject::finalizeForUserProfile(profile);
    setShouldRebuildSkyObjectsFromAux(true);
}

void ImagingSchedule::prepareAuxToPersistForUserProfile_withBlock(UserProfile&, ResultBlock block)
{
    // Without a current user the "user" pointer keeps its former value.
    if (cloud::User::Ptr user = cloud::User::currentUser()) setPointer("user", user);
    // A schedule has no pages: entries past the 400th are not stored.
    nlohmann::json page = nlohmann::json::object();
    addObjectsFromRange_toDictionary(0, kPageSize, page);
    setObject("skyObjects", page);
    // Nothing above is asynchronous, so the block, if given, runs before this method returns.
    if (block) block(true, nullptr);
}

}  // namespace app
