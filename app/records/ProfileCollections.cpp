#include "ProfileCollections.h"

#include "FOVIndicator.h"
#include "ObservingListAux.h"
#include "ObservingListBase.h"
#include "SkyObjectObservation.h"
#include "UserEquipment.h"

#include <CloudLog.h>
#include <DispatchQueue.h>
#include <User.h>

#include <algorithm>

namespace app::records {

namespace {

void later(ResultBlock block, bool ok, std::optional<fnd::Error> error = std::nullopt)
{
    fnd::DispatchQueue::main().async([block, ok, error] {
        if (block) block(ok, error ? &*error : nullptr);
    });
}

void setOwner(ZNPFObject& record)
{
    if (cloud::User::Ptr user = cloud::User::currentUser()) record.setPointer("user", user);
}

// One above the last record's "sortOrder", 0 for an empty collection.
void placeLast(ZNPFObject& record, const ZNPFObjectClass::List& collection)
{
    long next = 0;
    if (!collection.empty()) {
        nlohmann::json last = collection.back()->objectForKey("sortOrder");
        next = last.is_number() ? last.get<long>() + 1 : static_cast<long>(collection.size());
    }
    record.setObject("sortOrder", next);
}

}  // namespace

bool PointsTo(const nlohmann::json& pointer, const cloud::Object& record)
{
    if (!cloud::Object::isPointer(pointer) || pointer.value("className", "") != record.parseClassName()) return false;
    if (pointer.contains("objectId") && pointer["objectId"].is_string())
        return !record.objectId().empty() && pointer["objectId"] == record.objectId();
    return pointer.contains("localId") && pointer["localId"] == record.localId();
}

fnd::Error ProfileError(const std::string& message)
{
    fnd::Error error;
    error.domain = "ZenitharaParse";
    error.code = -1;
    error.message = message;
    return error;
}

void AddObservingList(UserProfile& profile, const std::shared_ptr<ObservingListBase>& list, ResultBlock block)
{
    ZNPFObjectClass::List& lists = profile.collectionForKey("observingLists");
    setOwner(*list);
    placeLast(*list, lists);
    lists.push_back(list);
    profile.callFetchedDataListenersForKey("observingLists");
    list->persistForUserProfile_withBlock(profile, std::move(block));
}

void AddObservingListAuxList(UserProfile& profile, const std::shared_ptr<ObservingListAux>& page)
{
    setOwner(*page);
    profile.collectionForKey("observingListAuxLists").push_back(page);
}

void RemoveObservingListAuxList(UserProfile& profile, const std::shared_ptr<ObservingListAux>& page, ResultBlock block)
{
    ZNPFObjectClass::List& pages = profile.collectionForKey("observingListAuxLists");
    pages.erase(std::remove(pages.begin(), pages.end(), page), pages.end());
    page->deleteForUserProfile_withBlock(profile, std::move(block));
}

std::vector<std::shared_ptr<ObservingListAux>> AuxListsForList(UserProfile& profile, const ObservingListBase& list)
{
    std::vector<std::shared_ptr<ObservingListAux>> pages;
    for (const auto& record : profile.collectionForKey("observingListAuxLists")) {
        auto page = std::dynamic_pointer_cast<ObservingListAux>(record);
        if (page && page->isDataAvailable() && !page->isDeleted() &&
            PointsTo(page->objectForKey("observingList"), list))
            pages.push_back(page);
    }
    return pages;
}

ZNPFObjectClass::List& Observations(UserProfile& profile) { return profile.collectionForKey("observations"); }

ZNPFObjectClass::List& FOVIndicators(UserProfile& profile) { return profile.collectionForKey("fovIndicators"); }

void AddRecord(UserProfile& profile, const ZNPFObject::Ptr& record, ResultBlock block)
{
    ZNPFObjectClass::List& collection = record->recordClass().arrayForUserProfile(profile);
    setOwner(*record);
    if (record->parseClassName() == FOVIndicator::kClassName) placeLast(*record, collection);
    collection.push_back(record);
    std::string key = record->recordClass().keyForUserProfile();
    UserProfile* p = &profile;
    record->persistForUserProfile_withBlock(profile, [p, key, block](bool ok, const fnd::Error* error) {
        p->callFetchedDataListenersForKey(key);
        if (block) block(ok, error);
    });
}

const std::vector<std::string>& AllEquipmentTypes()
{
    static const std::vector<std::string> types = {"telescope", "barlowReducer", "binoculars", "camera", "eyepiece"};
    return types;
}

const std::vector<std::string>& KeysForAllEquipmentTypes()
{
    static const std::vector<std::string> keys = {"telescopes", "barlowReducers", "binoculars", "cameras", "eyepieces"};
    return keys;
}

std::string KeyForEquipmentType(const std::string& type)
{
    const auto& types = AllEquipmentTypes();
    auto it = std::find(types.begin(), types.end(), type);
    return it == types.end() ? std::string() : KeysForAllEquipmentTypes()[it - types.begin()];
}

ZNPFObjectClass::List* ArrayForEquipmentType(UserProfile& profile, const std::string& type)
{
    std::string key = KeyForEquipmentType(type);
    return key.empty() ? nullptr : &profile.collectionForKey(key);
}

std::shared_ptr<Equipment> FindEquipmentWithIdentifier(UserProfile& profile, const std::string& identifier)
{
    if (identifier.empty()) return nullptr;
    for (const auto& type : AllEquipmentTypes())
        for (const auto& record : *ArrayForEquipmentType(profile, type))
            if (record->matchesId(identifier)) return std::dynamic_pointer_cast<Equipment>(record);
    return nullptr;
}

bool HasEquipment(UserProfile& profile, const Equipment* item)
{
    if (!item) return false;
    ZNPFObjectClass::List* items = ArrayForEquipmentType(profile, item->type());
    if (!items) return false;
    for (const auto& record : *items) {
        if (record.get() == item) return true;
        auto user = std::dynamic_pointer_cast<UserEquipment>(record);
        if (user && user->staticEquipment().get() == item) return true;
    }
    return false;
}

void AddEquipment(UserProfile& profile, const std::shared_ptr<Equipment>& item, ResultBlock block)
{
    auto user = std::dynamic_pointer_cast<UserEquipment>(item);
    ZNPFObjectClass::List* items = user ? ArrayForEquipmentType(profile, user->type()) : nullptr;
    if (!items) {
        CloudLog("addEquipment: refusing an item that is not the user's equipment");
        later(block, false, ProfileError("Cannot add this equipment to your saved data."));
        return;
    }
    setOwner(*user);
    placeLast(*user, *items);
    items->push_back(user);
    std::string key = KeyForEquipmentType(user->type());
    UserProfile* p = &profile;
    user->persistForUserProfile_withBlock(profile, [p, user, key, block](bool ok, const fnd::Error* error) {
        // A save that failed takes the item out again.
        if (!ok)
            if (auto* list = ArrayForEquipmentType(*p, user->type()))
                list->erase(std::remove(list->begin(), list->end(), user), list->end());
        p->callFetchedDataListenersForKey(key);
        if (block) block(ok, error);
    });
}

void RemoveEquipment(UserProfile& profile, const std::shared_ptr<Equipment>& item, ResultBlock block)
{
    auto user = std::dynamic_pointer_cast<UserEquipment>(item);
    if (!user) {
        CloudLog("removeEquipment: refusing an item that is not the user's equipment");
        later(block, false, ProfileError("Cannot remove this equipment from your saved data."));
        return;
    }
    long observations = 0, indicators = 0;
    for (const auto& record : Observations(profile)) {
        auto o = std::dynamic_pointer_cast<SkyObjectObservation>(record);
        if (o && o->isDataAvailable() && !o->isDeleted() && o->usesEquipment(user.get())) ++observations;
    }
    for (const auto& record : FOVIndicators(profile)) {
        auto f = std::dynamic_pointer_cast<FOVIndicator>(record);
        if (f && f->isDataAvailable() && !f->isDeleted() && f->usesEquipment(user.get())) ++indicators;
    }
    if (observations || indicators) {
        std::string message = "Cannot Delete \u201c" + user->name() + "\u201d. It is still referenced by ";
        if (observations) message += std::to_string(observations) + " Observation Logs";
        if (observations && indicators) message += " and ";
        if (indicators) message += std::to_string(indicators) + " FOV Indicators";
        later(block, false, ProfileError(message));
        return;
    }
    ZNPFObjectClass::List* items = ArrayForEquipmentType(profile, user->type());
    if (items) {
        items->erase(std::remove(items->begin(), items->end(), user), items->end());
        for (size_t i = 0; i < items->size(); ++i) (*items)[i]->setObject("sortOrder", static_cast<long>(i));
    }
    user->deleteForUserProfile_withBlock(profile, std::move(block));
}

}  // namespace app::records
