/*
 * Keeps an observation in two forms: the stored fields of the cloud record, and the in-memory
 * object_ with five equipment lists. finalizeForUserProfile fills the memory side from the fields,
 * and prepareAuxToPersistForUserProfile_withBlock writes it back, so a change to a list or to
 * object_ reaches the fields only through that second step. A new observation can take conditions
 * and equipment from a recent earlier one. Equipment is stored as pointers grouped by category,
 * and both reading and copying fall back to identifiers when a pointer alone does not lead to a
 * usable item.
 */
#include "SkyObjectObservation.h"

#include "ProfileCollections.h"

#include <CloudLog.h>
#include <OutsideJSON.h>
#include <User.h>

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace app {

namespace {

// The category keys of the stored equipment, in the order they are written and read.
constexpr const char* kCategories[] = {"barlowsReducers", "binoculars", "cameras", "eyepieces", "scopes"};

// objectId wins over uuid, so {"uuid": "A1"} gives "A1" only while objectId is missing or empty.
// An empty result tells the callers that there is nothing to search by.
std::string identifierOf(const nlohmann::json& entry)
{
    if (!entry.is_object()) return {};
    std::string id = fnd::jsonMemberOr(entry, "objectId", "");
    if (id.empty() && entry.contains("uuid") && entry["uuid"].is_string()) id = entry["uuid"];
    return id;
}

// The key becomes part of the format string, so it must not contain a percent sign, and
// valueFormat must be one that takes a double. Text beyond 199 characters is cut off.
std::string refusal(const char* key, double value, const char* valueFormat, int min, int max)
{
    char buffer[200];
    std::string fmt = std::string("Attempting to set SkyObjectObservation.") + key + " to " + valueFormat +
                      ", which is outide its accepted range of min: %i and max %i:";
    std::snprintf(buffer, sizeof buffer, fmt.c_str(), value, min, max);
    return buffer;
}

}  // namespace

SkyObjectObservationClass::SkyObjectObservationClass()
    : ZNPFObjectClass(SkyObjectObservation::kClassName, [] { return std::make_shared<SkyObjectObservation>(); })
{}

ZNPFObjectClass::List& SkyObjectObservationClass::arrayForUserProfile(UserProfile& profile) const
{
    return profile.collectionForKey(keyForUserProfile());
}

// A missing or non-numeric field reads as 0, so a record without an end date counts as ending at
// Julian date 0.
double SkyObjectObservation::number(const char* key) const
{
    nlohmann::json value = objectForKey(key);
    return value.is_number() ? value.get<double>() : 0.0;
}

// Begins and ends the new observation at jd, then looks for an earlier one to continue. Object,
// session and list may each be null, which leaves that field unset.
SkyObjectObservation::Ptr SkyObjectObservation::createObservationFor_session_observingList_julianDate(
    const SkyObjectDictionary::Ptr& object, const ZNPFObject::Ptr& session, const ZNPFObject::Ptr& observingList,
    double jd)
{
    // This has to come before parseDict() below, which takes the copy of the object that is stored
    // in the record.
    if (object && object->needsValidationInfo()) {
        CloudLog("createObservationFor: calling addValidationInfo");
        object->addValidationInfo();
    }
    // The cast is unchecked. It relies on the factory for kClassName making a
    // SkyObjectObservation, as the one in SkyObjectObservationClass does.
    auto observation = std::static_pointer_cast<SkyObjectObservation>(ZNPFObject::object(kClassName));
    if (cloud::User::Ptr user = cloud::User::currentUser()) observation->setPointer("user", user);
    observation->object_ = object;
    if (object) observation->setObject("skyObject", object->parseDict());
    if (session) observation->setPointer("session", session);
    if (observingList) observation->setPointer("observingList", observingList);
    observation->setBeginJD(jd);
    observation->setEndJD(jd);

    Ptr previous;
    // Finds the latest end that is not after jd, without relying on the order of the records. With
    // ends at jd - 0.3, jd - 0.1 and jd + 0.05, the third is skipped and the second wins; being
    // 0.1 days back, it is carried over.
    for (const auto& record : records::Observations(UserProfile::userProfile())) {
        auto other = std::dynamic_pointer_cast<SkyObjectObservation>(record);
        // Records whose data has not arrived have no end to compare.
        if (!other || other == observation || !other->isDataAvailable()) continue;
        double end = other->endJD();
        if (end > jd) continue;
        if (!previous || end > previous->endJD()) previous = other;
    }
    // The difference cannot be negative, because later ends were skipped above. A gap of exactly
    // 0.25 days no longer carries over.
    if (previous && jd - previous->endJD() < kCarryOverDays) {
        // The setters check the values again, so an out-of-range magnitude in the earlier record,
        // such as a faintestStar of 9, is logged and not taken over.
        observation->setSeeing(previous->seeing());
        observation->setFaintestStar(previous->faintestStar());
        observation->setSkyQuality(previous->skyQuality());
        // The lists share the same item objects rather than cloning them. They reach the
        // "equipment" field when rebuildEquipmentStorage runs.
        observation->copyEquipmentFrom(previous->scopes_);
        observation->copyEquipmentFrom(previous->eyepieces_);
        observation->copyEquipmentFrom(previous->barlowsReducers_);
        observation->copyEquipmentFrom(previous->binoculars_);
        observation->copyEquipmentFrom(previous->cameras_);
    }
    return observation;
}

bool SkyObjectObservation::setSeeing(int seeing)
{
    if (seeing < 0 || seeing > 5) {
        char buffer[200];
        std::snprintf(buffer, sizeof buffer,
                      "Attempting to set SkyObjectObservation.seeing to %i, which is outide its accepted range of "
                      "min: %i and max %i:",
                      seeing, 0, 5);
        CloudLog(buffer);
        return false;
    }
    setObject("seeing", seeing);
    return true;
}

// Both limits are inclusive: with 2 and 8, the values 0, 2 and 8 are stored, while 1.5 and 8.1 are
// refused. Rewriting the test as "below min or above max" would let NaN through.
bool SkyObjectObservation::setMagnitude(const char* key, float magnitude, int min, int max)
{
    // 0 means undefined. NaN fails every comparison, so it is refused with the out-of-range values.
    if (magnitude != 0 && !(magnitude >= min && magnitude <= max)) {
        CloudLog(refusal(key, magnitude, "%f", min, max));
        return false;
    }
    setObject(key, magnitude);
    return true;
}

bool SkyObjectObservation::setFaintestStar(float magnitude) { return setMagnitude("faintestStar", magnitude, 2, 8); }

bool SkyObjectObservation::setSkyQuality(float magnitude) { return setMagnitude("skyQuality", magnitude, 16, 23); }

bool SkyObjectObservation::hasNoSession() const { return objectForKey("session").is_null(); }

// These type names differ from the storage keys in kCategories: "telescope" items are stored under
// "scopes". Null means that an observation has no list for the type. The answer follows the item's
// current type, so an item should keep its type while it is in a list.
SkyObjectObservation::Items* SkyObjectObservation::listForType(const std::string& type)
{
    if (type == "telescope") return &scopes_;
    if (type == "eyepiece") return &eyepieces_;
    if (type == "barlowReducer") return &barlowsReducers_;
    if (type == "binoculars") return &binoculars_;
    if (type == "camera") return &cameras_;
    return nullptr;
}

// Casting const away is harmless here, as the other overload only picks a member and the result
// goes out as const again.
const SkyObjectObservation::Items* SkyObjectObservation::listForType(const std::string& type) const
{
    return const_cast<SkyObjectObservation*>(this)->listForType(type);
}

void SkyObjectObservation::save(const char* what)
{
    std::string action = what;
    // The outcome is only logged, so callers of the add and remove methods do not learn of a
    // failed save. The callback holds its own copy of the action text, as it may run after this
    // method has returned.
    persistForUserProfile_withBlock(UserProfile::userProfile(), [action](bool ok, const fnd::Error* error) {
        if (ok)
            CloudLog("Successfully saved SkyObjectObservation after " + action + " equipment");
        else
            CloudLog("Error saving SkyObjectObservation after " + action + " equipment. " +
                     (error && error->userInfo.contains("error") ? error->userInfo["error"].dump() : std::string()));
    });
}

void SkyObjectObservation::addEquipment_saveImmediately(const UserEquipment::Ptr& item, bool saveImmediately)
{
    if (!item) return;
    Items* list = listForType(item->type());
    if (!list) return;
    // Duplicates are recognised by object identity, not by identifier. An item already in the list
    // is not added twice, but the save below still takes place if asked for.
    if (std::find(list->begin(), list->end(), item) == list->end()) list->push_back(item);
    if (saveImmediately) save("adding");
}

void SkyObjectObservation::removeEquipment_saveImmediately(const UserEquipment::Ptr& item, bool saveImmediately)
{
    if (!item) return;
    // An item that is not in the list, or whose type has no list, changes nothing, yet unlike in
    // adding, a requested save still follows.
    if (Items* list = listForType(item->type()))
        list->erase(std::remove(list->begin(), list->end(), item), list->end());
    if (saveImmediately) save("removing");
}

void SkyObjectObservation::copyEquipmentFrom(const Items& items)
{
    for (const auto& item : items) addEquipment_saveImmediately(item, false);
}

bool SkyObjectObservation::usesEquipment(const Equipment* item) const
{
    if (!item) return false;
    const Items* list = listForType(item->type());
    return list && std::any_of(list->begin(), list->end(), [&](const auto& e) { return e.get() == item; });
}

// Replaces the whole "equipment" field with what the lists hold now. Two eyepieces and one scope
// give "eyepieces" with keys "0" and "1" and "scopes" with key "0"; empty categories are left out.
void SkyObjectObservation::rebuildEquipmentStorage()
{
    nlohmann::json stored = nlohmann::json::object();
    // The order must match kCategories, since one index serves both arrays; a mismatch would store
    // items under the wrong category.
    const Items* lists[] = {&barlowsReducers_, &binoculars_, &cameras_, &eyepieces_, &scopes_};
    for (size_t c = 0; c < std::size(kCategories); ++c) {
        if (lists[c]->empty()) continue;
        nlohmann::json inner = nlohmann::json::object();
        for (size_t i = 0; i < lists[c]->size(); ++i) inner[std::to_string(i)] = (*lists[c])[i]->pointer();
        stored[kCategories[c]] = inner;
    }
    setObject("equipment", stored);
}

void SkyObjectObservation::rebuildFromEquipmentStorage(UserProfile& profile)
{
    // Clearing comes first, so a record without stored equipment ends up with empty lists instead
    // of keeping old ones.
    for (Items* list : {&scopes_, &eyepieces_, &barlowsReducers_, &binoculars_, &cameras_}) list->clear();
    nlohmann::json stored = objectForKey("equipment");
    if (!stored.is_object()) return;
    for (const char* category : kCategories) {
        auto it = stored.find(category);
        if (it == stored.end() || !it->is_object()) continue;
        for (const auto& [position, entry] : it->items()) {
            // The pointer may lead to an object whose data has not arrived, or to one of another
            // class; in both cases the identifier search in the profile follows.
            auto item = std::dynamic_pointer_cast<UserEquipment>(cloud::Object::objectFromPointer(entry));
            if (!item || !item->isDataAvailable()) {
                std::string id = identifierOf(entry);
                item = std::dynamic_pointer_cast<UserEquipment>(
                    id.empty() ? nullptr : records::FindEquipmentWithIdentifier(profile, id));
                if (item && !item->isDataAvailable()) item = nullptr;
            }
            // The item's own type decides its list, not the category it was stored under. An item
            // without a matching list is logged like one that was not found.
            if (item && listForType(item->type())) {
                addEquipment_saveImmediately(item, false);
                continue;
            }
            CloudLog("ERROR: Could not restore equipment " + entry.dump() + " referenced by " + logName());
        }
    }
}

// Drops the references to session and list and lets go of the equipment objects. The "equipment"
// field itself changes only when rebuildEquipmentStorage next runs.
void SkyObjectObservation::prepareForDeletion()
{
    ZNPFObject::prepareForDeletion();
    removeObjectForKey("session");
    removeObjectForKey("observingList");
    for (Items* list : {&scopes_, &eyepieces_, &barlowsReducers_, &binoculars_, &cameras_}) list->clear();
}

bool SkyObjectObservation::isDirty() const { return ZNPFObject::isDirty() || isDirtyForKey("skyObject"); }

// Gives SkyObjectObservation 'M 31' (x7) when data and a name are at hand, otherwise
// SkyObjectObservation x7. The uuid serves as id until there is an objectId.
std::string SkyObjectObservation::logName() const
{
    std::string id = objectId();
    if (id.empty()) {
        nlohmann::json uuid = objectForKey("uuid");
        id = uuid.is_string() ? uuid.get<std::string>() : std::string();
    }
    std::string name = object_ ? object_->getNameForInvalidObject() : std::string();
    return std::string(kClassName) + " " + (isDataAvailable() && !name.empty() ? "'" + name + "' (" + id + ")" : id);
}

// Redirects equipment pointers to the copied items. The two vectors are parallel: the copy of
// from[i] is to[i]. Keys other than "equipment" go to the base class.
std::optional<nlohmann::json> SkyObjectObservation::copyProperty_forKey_withReferencesFrom_to(
    const nlohmann::json& value, const std::string& key, const std::vector<cloud::Object::Ptr>& from,
    const std::vector<cloud::Object::Ptr>& to) const
{
    if (key != "equipment") return ZNPFObject::copyProperty_forKey_withReferencesFrom_to(value, key, from, to);
    nlohmann::json copy = nlohmann::json::object();
    if (!value.is_object()) return copy;
    for (const char* category : kCategories) {
        auto it = value.find(category);
        if (it == value.end() || !it->is_object()) continue;
        nlohmann::json inner = nlohmann::json::object();
        for (const auto& [position, entry] : it->items()) {
            cloud::Object::Ptr found;
            auto source = std::dynamic_pointer_cast<UserEquipment>(cloud::Object::objectFromPointer(entry));
            for (size_t i = 0; source && i < from.size(); ++i)
                if (from[i] == source && i < to.size()) found = to[i];
            // Without a match by identity, the first item in from that agrees in either id or name
            // is taken; an id match has no priority over an earlier name match.
            if (!found) {
                std::string id = identifierOf(entry);
                std::string name =
                    source ? source->name() : (entry.is_object() ? fnd::jsonMemberOr(entry, "name", "") : "");
                for (size_t i = 0; i < std::min(from.size(), to.size()) && (!id.empty() || !name.empty()); ++i) {
                    auto candidate = std::dynamic_pointer_cast<UserEquipment>(from[i]);
                    if (!candidate) continue;
                    // Empty ids and names are not compared, as otherwise nameless items would
                    // match one another.
                    if ((!id.empty() && candidate->matchesId(id)) || (!name.empty() && candidate->name() == name)) {
                        found = to[i];
                        break;
                    }
                }
            }
            if (found) {
                CloudLog("    " + logName() + " adding " + std::static_pointer_cast<ZNPFObject>(found)->logName());
                // The position key is kept, so if entry "1" of three is not found, "0" and "2"
                // remain. Reading back walks the entries and does not need unbroken numbering.
                inner[position] = found->pointer();
            } else {
                CloudLog("ERROR: Could not copy equipment " + entry.dump() + " referenced by " + logName());
            }
        }
        copy[category] = inner;
    }
    return copy;
}

// The base class goes first, then object_ and the lists are built from the stored fields. The
// profile must already be able to supply equipment for the identifier search to succeed.
void SkyObjectObservation::finalizeForUserProfile(UserProfile& profile)
{
    ZNPFObject::finalizeForUserProfile(profile);
    object_ = SkyObjectDictionary::initWithParseDict(objectForKey("skyObject"));
    rebuildFromEquipmentStorage(profile);
}

// Brings the fields up to date with memory. Once its dictionary is stored, object_ counts as
// unchanged; without an object_ the stored "skyObject" stays as it is. The block is called before
// this method returns, always with success.
void SkyObjectObservation::prepareAuxToPersistForUserProfile_withBlock(UserProfile&, ResultBlock block)
{
    rebuildEquipmentStorage();
    if (object_) {
        setObject("skyObject", object_->parseDict());
        object_->setIsDirty(false);
    }
    if (block) block(true, nullptr);
}

void SkyObjectObservation::clearSkyObjectValidationForUserProfile(UserProfile& profile)
{
    if (object_) object_->clearValidation();
    ZNPFObject::clearSkyObjectValidationForUserProfile(profile);
}

}  // namespace app
