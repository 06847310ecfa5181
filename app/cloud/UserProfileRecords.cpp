// The user profile's typed collections: observing lists and their pages, observations, sessions
// and sites with the checks of references between them, field-of-view indicators, images,
// settings documents (with their share link) and imaging schedules.
#include "UserProfile.h"

#include "CloudLog.h"
#include "ZNPFObject.h"

#include <CloudError.h>
#include <CloudFunction.h>
#include <DispatchQueue.h>
#include <OutsideJSON.h>
#include <User.h>
#include <UserDefaults.h>

#include <algorithm>

namespace app {

namespace {

// Used when the defaults hold no AccountWebHost. It is a bare host name because the share link
// puts the scheme in front itself.
constexpr const char* kDefaultAccountWebHost = "orbitra.zenithara.example";

// An empty block is allowed here, so callers can report a result without testing for one first.
void completeUserProfileRecords(const UserProfile::ResultBlock& block, bool success, const fnd::Error* error)
{
    if (block) block(success, error);
}

// Errors raised on this device carry code -1 and a domain of their own, which tells them apart
// from errors handed on from the server.
fnd::Error profileError(const std::string& message)
{
    fnd::Error error = cloud::makeError(-1, message);
    error.domain = "ZenitharaParse";
    return error;
}

// A missing field or one that is not a string reads as empty. The type test is needed because
// get<std::string>() throws on any other JSON type.
std::string text(const ZNPFObject& record, const char* key)
{
    nlohmann::json value = record.objectForKey(key);
    return value.is_string() ? value.get<std::string>() : std::string();
}

// One describer is shared by all profiles. As a function-local static it is constructed on first
// use, so it can be installed at any point of start-up.
UserProfile::ObservationDescriber& describer()
{
    static UserProfile::ObservationDescriber installed;
    return installed;
}

// Scans from the front, so the earliest of several matches wins. A null list, meaning the
// collection does not exist yet, gives null, and null entries are skipped so that the test can
// take a reference.
UserProfile::Ptr firstMatching(UserProfile::List* list, const std::function<bool(const ZNPFObject&)>& test)
{
    if (!list) return nullptr;
    for (const auto& record : *list)
        if (record && test(*record)) return record;
    return nullptr;
}

}  // namespace

// --- Observing lists and their pages

void UserProfile::addObservingList_withBlock(const Ptr& list, ResultBlock block)
{
    addUserObject_toArray_withBlock(list, &collectionForKey(kObservingListsKey), std::move(block));
}

// Lists whose data is not available are passed over before their title is read. The comparison is
// exact, and a title that is missing or not a string equals no std::string.
UserProfile::Ptr UserProfile::findListWithTitle(const std::string& title)
{
    return firstMatching(existingCollectionForKey(kObservingListsKey), [&](const ZNPFObject& list) {
        return list.isDataAvailable() && list.objectForKey("title") == title;
    });
}

// The identifier may be the server's object id or the record's uuid, as matchesId accepts both.
UserProfile::Ptr UserProfile::findListWithIdentifier(const std::string& identifier)
{
    if (identifier.empty()) return nullptr;
    return firstMatching(existingCollectionForKey(kObservingListsKey),
                         [&](const ZNPFObject& list) { return list.matchesId(identifier); });
}

void UserProfile::addObservingListAuxList_withBlock(const Ptr& page, ResultBlock block)
{
    addUserObject_toArray_withBlock(page, &collectionForKey(kObservingListAuxListsKey), std::move(block));
}

void UserProfile::removeObservingListAuxList_withBlock(const Ptr& page, ResultBlock block)
{
    removeUserObject_fromArray_withBlock(page, &collectionForKey(kObservingListAuxListsKey), std::move(block));
}

// Returns the loaded pages whose "observingList" pointer names the list, in collection order. The
// result is a separate vector of shared records: reordering it leaves the collection alone, but
// changing a page changes the profile's own page.
UserProfile::List UserProfile::auxListsForList(const ZNPFObject& list)
{
    List pages;
    if (List* all = existingCollectionForKey(kObservingListAuxListsKey))
        for (const auto& page : *all)
            if (page && page->isDataAvailable() && ZNPFObject::pointsTo(page->objectForKey("observingList"), list))
                pages.push_back(page);
    return pages;
}

// --- Observations, sessions and sites

void UserProfile::addSkyObjectObservation_withBlock(const Ptr& observation, ResultBlock block)
{
    addUserObject_toArray_withBlock(observation, &collectionForKey(kObservationsKey), std::move(block));
}

void UserProfile::addSkyObjectObservations_withBlock(const List& observations, ResultBlock block)
{
    List& collection = collectionForKey(kObservationsKey);
    // Room for the whole batch is made at once, so the appends that follow need not reallocate one
    // by one. If this grows the collection, iterators and references into it are no longer valid.
    collection.reserve(collection.size() + observations.size());
    addUserObjects_toArray_withBlock(observations, &collection, std::move(block));
}

void UserProfile::removeSkyObjectObservation_withBlock(const Ptr& observation, ResultBlock block)
{
    removeUserObject_fromArray_withBlock(observation, &collectionForKey(kObservationsKey), std::move(block));
}

void UserProfile::addObservingSession_withBlock(const Ptr& session, ResultBlock block)
{
    addUserObject_toArray_withBlock(session, &collectionForKey(kObservingSessionsKey), std::move(block));
}

void UserProfile::addObservingSite_withBlock(const Ptr& site, ResultBlock block)
{
    addUserObject_toArray_withBlock(site, &collectionForKey(kObservingSitesKey), std::move(block));
}

// Replaces the describer for every profile. Installing an empty function removes it, and
// describeObservation then returns two empty strings.
void UserProfile::setObservationDescriber(ObservationDescriber installed) { describer() = std::move(installed); }

// The pair is the observed object first and the date second, the order in which
// removeObservingSession_withBlock puts them into its message.
std::pair<std::string, std::string> UserProfile::describeObservation(ZNPFObject& observation)
{
    if (describer()) return describer()(observation);
    return {};
}

// Finds the live records of a collection whose pointer field names the given record. Records
// marked as deleted do not count, so a tombstone still waiting for the server cannot block the
// removal of what it pointed to. Only records already loaded are looked at.
UserProfile::List UserProfile::recordsReferencing(const std::string& collectionKey, const std::string& field,
                                                  const ZNPFObject& record)
{
    List found;
    if (List* all = existingCollectionForKey(collectionKey))
        for (const auto& other : *all)
            if (other && other->isDataAvailable() && !other->isDeleted() &&
                ZNPFObject::pointsTo(other->objectForKey(field), record))
                found.push_back(other);
    return found;
}

// A session goes only when no observation refers to it; otherwise the block gets an error and
// nothing changes. One reference is described by object and date, several by their number: three
// observations end in "still referenced by 3 Observations".
void UserProfile::removeObservingSession_withBlock(const Ptr& session, ResultBlock block)
{
    // The reference check dereferences the session, so a null one is passed straight to the
    // general removal.
    if (!session) return removeUserObject_fromArray_withBlock(session, &collectionForKey(kObservingSessionsKey), block);
    List observations = recordsReferencing(kObservationsKey, "session", *session);
    if (observations.empty())
        return removeUserObject_fromArray_withBlock(session, &collectionForKey(kObservingSessionsKey),
                                                    std::move(block));
    // With no block there is nobody to tell, so the message is not built. The session stays either
    // way.
    if (!block) return;
    std::string message;
    if (observations.size() == 1) {
        auto [object, date] = describeObservation(*observations.back());
        message = FormatCloudText("Cannot Delete \u201c%@\u201d. It is still referenced by an Observation of %@ on %@",
                                  {text(*session, "name"), object, date});
    } else {
        message = FormatCloudText("Cannot Delete \u201c%@\u201d. It is still referenced by %li Observations",
                                  {text(*session, "name"), std::to_string(observations.size())});
    }
    // The error is a local, so the pointer is valid only during the call. A block that needs the
    // error later must copy it.
    fnd::Error error = profileError(message);
    block(false, &error);
}

// The same rule one level up: sessions hold a site as observations hold a session. To remove a
// whole chain, take the observations first, then their session, then the site.
void UserProfile::removeObservingSite_withBlock(const Ptr& site, ResultBlock block)
{
    if (!site) return removeUserObject_fromArray_withBlock(site, &collectionForKey(kObservingSitesKey), block);
    List sessions = recordsReferencing(kObservingSessionsKey, "site", *site);
    if (sessions.empty())
        return removeUserObject_fromArray_withBlock(site, &collectionForKey(kObservingSitesKey), std::move(block));
    if (!block) return;
    std::string message =
        sessions.size() == 1 ? FormatCloudText(
                                   "Cannot Delete \u201c%@\u201d. It is still referenced by an Observing Session named "
                                   "\u201c%@\u201d",
                                   {text(*site, "name"), text(*sessions.back(), "name")})
                             : FormatCloudText("Cannot Delete %@. It is still referenced by %li Observing Sessions",
                                               {text(*site, "name"), std::to_string(sessions.size())});
    fnd::Error error = profileError(message);
    block(false, &error);
}

// Searches from the back, so the site added last wins when names repeat: with "Home", "Hill",
// "Home" the third is returned. The other lookups by title or identifier take the first match.
UserProfile::Ptr UserProfile::siteWithName(const std::string& name)
{
    List* sites = existingCollectionForKey(kObservingSitesKey);
    if (name.empty() || !sites) return nullptr;
    for (auto it = sites->rbegin(); it != sites->rend(); ++it)
        if (*it && (*it)->objectForKey("name") == name) return *it;
    return nullptr;
}

// --- Field-of-view indicators

void UserProfile::addFOVIndicator_withBlock(const Ptr& indicator, ResultBlock block)
{
    addUserObject_toArray_withBlock(indicator, &collectionForKey(kFOVIndicatorsKey), std::move(block));
}

void UserProfile::removeFOVIndicator_withBlock(const Ptr& indicator, ResultBlock block)
{
    removeUserObject_fromArray_withBlock(indicator, &collectionForKey(kFOVIndicatorsKey), std::move(block));
}

// An index past the end gives null. That covers the -1 of indexForFOVIndicator too, since it turns
// into the largest size_t when passed here.
UserProfile::Ptr UserProfile::fovIndicatorAtIndex(size_t index)
{
    List* indicators = existingCollectionForKey(kFOVIndicatorsKey);
    return indicators && index < indicators->size() ? (*indicators)[index] : nullptr;
}

// Compares addresses, not ids, so another object standing for the same record is not found. The
// result is -1 for a null indicator, a collection that does not exist, or no match.
long UserProfile::indexForFOVIndicator(const ZNPFObject* indicator)
{
    List* indicators = existingCollectionForKey(kFOVIndicatorsKey);
    if (!indicator || !indicators) return -1;
    for (size_t i = 0; i < indicators->size(); ++i)
        if ((*indicators)[i].get() == indicator) return static_cast<long>(i);
    return -1;
}

// --- Images

UserProfile::Ptr UserProfile::skyObjectImageWithUUID(const std::string& uuid)
{
    // Without this test an empty uuid would match an image whose stored uuid is an empty string.
    if (uuid.empty()) return nullptr;
    return firstMatching(existingCollectionForKey(kImagesKey),
                         [&](const ZNPFObject& image) { return image.objectForKey("uuid") == uuid; });
}

UserProfile::Ptr UserProfile::skyObjectImageAtIndex(size_t index)
{
    List* images = existingCollectionForKey(kImagesKey);
    return images && index < images->size() ? (*images)[index] : nullptr;
}

void UserProfile::addSkyObjectImage_withBlock(const Ptr& image, ResultBlock block)
{
    addUserObject_toArray_withBlock(image, &collectionForKey(kImagesKey), std::move(block));
}

void UserProfile::addSkyObjectImages_withBlock(const List& images, ResultBlock block)
{
    List& collection = collectionForKey(kImagesKey);
    collection.reserve(collection.size() + images.size());
    addUserObjects_toArray_withBlock(images, &collection, std::move(block));
}

// Goes through the batch version so that a single image follows the same order, photo first and
// record second.
void UserProfile::removeSkyObjectImage_withBlock(const Ptr& image, ResultBlock block)
{
    removeSkyObjectImages_withBlock(List{image}, std::move(block));
}

// Splits the images by whether they name a photo. Those with one wait for the library's answer,
// while the others are removed at once whatever the library says. The block is passed along with
// each record's removal, so a batch can report more than once.
void UserProfile::removeSkyObjectImages_withBlock(const List& images, ResultBlock block)
{
    // The photos go first, in one request to the library; only once it has deleted them are their
    // records removed. A library that refuses or fails leaves every image with a photo as it was,
    // record and photo, and the completion hears of it once.
    List withPhoto, withoutPhoto;
    // Filled in step with withPhoto: assets[i] is the photo of withPhoto[i].
    std::vector<std::string> assets;
    for (const auto& image : images) {
        if (!image) continue;
        const std::string asset = text(*image, "appleAssetID");
        (asset.empty() ? withoutPhoto : withPhoto).push_back(image);
        if (!asset.empty()) assets.push_back(asset);
    }
    List* collection = &collectionForKey(kImagesKey);
    // The lambda holds this and a plain pointer to the collection, and may run long after the
    // method has returned. The profile and its collection must therefore outlive the library's
    // answer.
    const auto removeEach = [this, collection, block](const List& records) {
        for (const auto& image : records) {
            // Drops the reference to the photo before the record is removed, so that whatever is
            // stored of the record no longer names a photo that is gone.
            image->setObject("appleAssetID", "");
            removeUserObject_fromArray_withBlock(image, collection, block);
        }
    };
    if (!withPhoto.empty()) {
        if (photoDeleter_) {
            photoDeleter_(assets, [withPhoto, removeEach, block](bool deleted, const fnd::Error* error) {
                if (deleted)
                    removeEach(withPhoto);
                else
                    completeUserProfileRecords(block, false, error);
            });
        } else {
            // Without a photo library nothing can delete the photos: the images stay.
            const fnd::Error error = profileError("The photo library is not available.");
            completeUserProfileRecords(block, false, &error);
        }
    }
    removeEach(withoutPhoto);
}

// --- Settings documents

UserProfile::Ptr UserProfile::settingsFileWithTitle(const std::string& title)
{
    return firstMatching(existingCollectionForKey(kSettingsFilesKey),
                         [&](const ZNPFObject& entry) { return entry.objectForKey("title") == title; });
}

// Only a string title is checked against the names in use. A null entry or an entry without such a
// title counts as not in use.
bool UserProfile::settingsNameInUse(const ZNPFObject* entry)
{
    if (!entry) return false;
    nlohmann::json title = entry->objectForKey("title");
    return title.is_string() && settingsNameStrInUse(title.get<std::string>());
}

// Asks whether this very object is in the collection, by address. An entry with the same title or
// id does not count.
bool UserProfile::hasSettingsFile(const ZNPFObject* entry)
{
    List* entries = existingCollectionForKey(kSettingsFilesKey);
    return entry && entries &&
           std::any_of(entries->begin(), entries->end(), [&](const Ptr& e) { return e.get() == entry; });
}

std::string UserProfile::accountWebHost() const
{
    std::string host = defaults_.stringForKey("AccountWebHost").value_or(kDefaultAccountWebHost);
    // rfind with position 0 looks only at the start of the string, so a scheme further inside is
    // left alone.
    for (const char* scheme : {"https://", "http://"})
        if (host.rfind(scheme, 0) == 0) host.erase(0, std::string(scheme).size());
    while (!host.empty() && host.back() == '/') host.pop_back();
    return host;
}

// Makes the entry publicly readable, saves it, then asks the server to share it and builds the
// link from the answer. Each step starts only after the one before has succeeded, and a null entry
// or a missing connection ends it before anything is changed.
void UserProfile::shareSettingsFile_withBlock(const Ptr& entry, LinkBlock block)
{
    if (!entry) return;
    if (hooks_.isOffline && hooks_.isOffline()) {
        ZNPFObject::showAlert("No Internet", "This feature requires internet access");
        return;
    }
    nlohmann::json acl = entry->objectForKey("ACL");
    // A record without an access list gets an empty object here, so that entries can be added by
    // key.
    if (!acl.is_object()) acl = nlohmann::json::object();
    // "*" stands for everyone. The contains test comes first because operator[] on a mutable JSON
    // object would insert the missing key. An entry of {"write": true} under "*" keeps its write
    // right and gains "read": true.
    if (!acl.contains("*") || !acl["*"].is_object() || !fnd::jsonMemberOr(acl["*"], "read", false)) {
        acl["*"]["read"] = true;
        // Keeps the owner's own rights on a record that had no access list yet.
        if (cloud::User::Ptr user = cloud::User::currentUser(); user && !user->objectId().empty())
            if (!acl.contains(user->objectId())) acl[user->objectId()] = {{"read", true}, {"write", true}};
        // The list was edited in a local value, so it has to be set back. This happens only when
        // public reading was missing, so an entry that is already readable is not marked as
        // changed.
        entry->setObject("ACL", acl);
    }
    // The link names the account web host of this profile's store.
    entry->persistForUserProfile_withBlock(
        *this, [entry, block, host = accountWebHost()](bool ok, const fnd::Error* error) {
            // The Share call sends only the class name and the object id, so the server must
            // already hold the settings and their access list.
            if (!ok) {
                if (block) block(std::nullopt, error);
                return;
            }
            if (entry->objectId().empty()) {
                // Kept on this device only (backup off): there is nothing on the server to share.
                fnd::Error local = profileError("These settings are not saved to the server and cannot be shared.");
                if (block) block(std::nullopt, &local);
                return;
            }
            cloud::CloudFunction::callFunctionInBackground(
                "Share", {{"className", "SavedSettings"}, {"objectId", entry->objectId()}},
                [block, host](const nlohmann::json& result, const fnd::Error* error) {
                    // The answer must be an array whose first element is an object with a
                    // non-empty objectId. The link built below reads that field without further
                    // checks.
                    const bool answered = !error && result.is_array() && !result.empty() && result[0].is_object() &&
                                          fnd::jsonMemberOr(result[0], "objectId", "") != "";
                    if (!answered) {
                        fnd::Error none = profileError("The server did not share the settings.");
                        // An error from the call takes precedence; the local one covers an answer
                        // that arrived but held no usable id.
                        if (block) block(std::nullopt, error ? error : &none);
                        return;
                    }
                    // The id in the link is the one the server answered with, not the entry's own.
                    std::string link =
                        "https://" + host + "/shared.html#SavedSettings/" + result[0]["objectId"].get<std::string>();
                    if (block) block(link, nullptr);
                });
        });
}

// --- Imaging schedules

void UserProfile::addImagingSchedule_withBlock(const Ptr& schedule, ResultBlock block)
{
    addUserObject_toArray_withBlock(schedule, &collectionForKey(kImagingSchedulesKey), std::move(block));
}

// Removes the schedule without saving the images. removeImagingSchedule_withBlock comes here once
// that step is done or not needed.
void UserProfile::_removeImagingSchedule_withBlock(const Ptr& schedule, ResultBlock block)
{
    removeUserObject_fromArray_withBlock(schedule, &collectionForKey(kImagingSchedulesKey), std::move(block));
}

// Saves every loaded image not marked as deleted before the schedule goes. If that save fails the
// schedule stays and the block gets the error, so the removal can be tried again.
void UserProfile::removeImagingSchedule_withBlock(const Ptr& schedule, ResultBlock block)
{
    List images;
    if (List* all = existingCollectionForKey(kImagesKey))
        for (const auto& image : *all)
            if (image && image->isDataAvailable() && !image->isDeleted()) images.push_back(image);
    // The batch save below takes its record class from images.front(), which needs at least one
    // image. All entries come from the images collection, so the first one speaks for the rest.
    if (images.empty()) return _removeImagingSchedule_withBlock(schedule, std::move(block));
    images.front()->recordClass().persistObjects_forUserProfile_includingAux_withBlock(
        images, *this, true, [this, schedule, block](bool ok, const fnd::Error* error) {
            if (ok)
                _removeImagingSchedule_withBlock(schedule, block);
            else
                completeUserProfileRecords(block, false, error);
        });
}

UserProfile::Ptr UserProfile::imagingScheduleWithUUID(const std::string& identifier)
{
    // The lookup accepts the server's object id as well as the uuid, and an empty identifier finds
    // nothing.
    if (identifier.empty()) return nullptr;
    return firstMatching(existingCollectionForKey(kImagingSchedulesKey),
                         [&](const ZNPFObject& schedule) { return schedule.matchesId(identifier); });
}

}  // namespace app
