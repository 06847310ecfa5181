/*
 * Keeps a list's entries in memory as one ordered vector and converts them to and from the stored
 * dictionaries. Loading gathers entries from the record and its pages, sorts them by "sortOrder"
 * and swaps the result in; saving copies ranges of positions back out. The mutex guards the vector
 * but not the entries themselves, which the copies handed out by skyObjectsList share with the
 * list.
 */
#include "ObservingListBase.h"

#include "ProfileCollections.h"
#include "SkyObjectObservation.h"

#include <algorithm>

namespace app {

std::string ObservingListBase::title() const
{
    nlohmann::json t = objectForKey("title");
    return t.is_string() ? t.get<std::string>() : std::string();
}

std::string ObservingListBase::listDescription() const
{
    nlohmann::json t = objectForKey("listDescription");
    return t.is_string() ? t.get<std::string>() : std::string();
}

bool ObservingListBase::addSkyObjectID_saveImmediately(const SkyObjectID* id, bool saveImmediately)
{
    if (!id) return false;
    return addSkyObject_saveImmediately(SkyObjectDictionary::initWithSkyObjectID(*id), saveImmediately);
}

// The new entry goes last and takes the old size as its sort order: in a list of three it gets 3.
// Duplicates are not looked for; a caller that wants none has to ask contains first.
bool ObservingListBase::addSkyObject_saveImmediately(const SkyObjectDictionary::Ptr& entry, bool saveImmediately)
{
    if (!entry) return false;
    if (entry->needsValidationInfo()) entry->addValidationInfo();
    {
        // The lock ends with this block, before the persist below: the mutex is not recursive, so
        // reading the entries through skyObjectsList while still holding it would deadlock.
        std::lock_guard<std::mutex> lock(mutex_);
        hasEntries_ = true;
        entry->setSortOrder(static_cast<long>(entries_.size()));
        entries_.push_back(entry);
    }
    if (saveImmediately) persistForUserProfile_withBlock(UserProfile::userProfile(), nullptr);
    return true;
}

// Adds without saving and persists once at the end, so a batch of any length costs one save. A
// null array or a length below 1 returns false and saves nothing.
bool ObservingListBase::addArrayOfSkyObjectIDs_withLength(const SkyObjectID* ids, int n)
{
    if (!ids || n <= 0) return false;
    for (int i = 0; i < n; ++i) addSkyObjectID_saveImmediately(&ids[i], false);
    persistForUserProfile_withBlock(UserProfile::userProfile(), nullptr);
    return true;
}

bool ObservingListBase::contains(const SkyObjectDictionary* entry) const
{
    std::lock_guard<std::mutex> lock(mutex_);
    return std::any_of(entries_.begin(), entries_.end(),
                       [&](const SkyObjectDictionary::Ptr& e) { return e->isEqualToSkyObject(entry); });
}

int ObservingListBase::count() const
{
    std::lock_guard<std::mutex> lock(mutex_);
    return static_cast<int>(entries_.size());
}

// Returns how many IDs were written, the smaller of max and the entry count, so the caller's array
// needs room for max IDs.
int ObservingListBase::getArrayOfSkyObjectIDs_withLength(SkyObjectID* ids, int max) const
{
    if (!ids || max <= 0) return 0;
    Entries entries = skyObjectsList();
    int n = 0;
    for (const auto& entry : entries) {
        if (n >= max) break;
        // An entry whose stored place cannot be read gives the empty ID, so that positions keep
        // matching the entries.
        if (!entry->getSkyObjectID(&ids[n])) ClearSkyObjectID(&ids[n]);
        ++n;
    }
    return n;
}

ZNPFObjectClass::List ObservingListBase::getObservations(UserProfile& profile)
{
    ZNPFObjectClass::List own;
    for (const auto& record : records::Observations(profile))
        if (records::PointsTo(record->objectForKey("observingList"), *this)) own.push_back(record);
    return own;
}

ZNPFObject::Ptr ObservingListBase::findObservationFor(const SkyObjectDictionary* entry, UserProfile& profile)
{
    return findObservationFor_inObservations(entry, getObservations(profile));
}

// Returns the first match in the order given. Records that are not sky object observations, or
// that carry no entry, are passed over.
ZNPFObject::Ptr ObservingListBase::findObservationFor_inObservations(const SkyObjectDictionary* entry,
                                                                     const ZNPFObjectClass::List& observations)
{
    for (const auto& record : observations) {
        auto observation = std::dynamic_pointer_cast<SkyObjectObservation>(record);
        if (observation && observation->skyObjectDictionary() &&
            observation->skyObjectDictionary()->isEqualToSkyObject(entry))
            return record;
    }
    return nullptr;
}

ZNPFObjectClass::List ObservingListBase::findObservationsFor_inObservations(const SkyObjectDictionary* entry,
                                                                            const ZNPFObjectClass::List& observations)
{
    ZNPFObjectClass::List found;
    for (const auto& record : observations) {
        auto observation = std::dynamic_pointer_cast<SkyObjectObservation>(record);
        if (observation && observation->skyObjectDictionary() &&
            observation->skyObjectDictionary()->isEqualToSkyObject(entry))
            found.push_back(record);
    }
    return found;
}

// The copied vector still points to the caller's entries, so the renumbering shows in those too.
// Every pointer must be non-null.
void ObservingListBase::repopulateObservingListWithOrderedArray(const Entries& entries)
{
    Entries copy = entries;
    for (size_t i = 0; i < copy.size(); ++i) copy[i]->setSortOrder(static_cast<long>(i));
    setSkyObjectsList(std::move(copy));
    persistForUserProfile_withBlock(UserProfile::userProfile(), nullptr);
}

// The position keys are not used here. The JSON object yields them in text order, "10" before "2",
// so the result has no meaningful order until sortEntriesBySortOrder has run.
void ObservingListBase::appendEntries(const nlohmann::json& skyObjects, Entries& entries)
{
    if (!skyObjects.is_object()) return;
    for (const auto& [key, value] : skyObjects.items())
        if (auto entry = SkyObjectDictionary::initWithParseDict(value)) entries.push_back(entry);
}

// For example, sort orders 5, 2, 2 are arranged as 2, 2, 5 and then become 0, 1, 2.
void ObservingListBase::sortEntriesBySortOrder(Entries& entries)
{
    if (entries.size() < 2) return;
    std::stable_sort(entries.begin(), entries.end(),
                     [](const SkyObjectDictionary::Ptr& a, const SkyObjectDictionary::Ptr& b) {
                         return a->sortOrder() < b->sortOrder();
                     });
    for (size_t i = 0; i < entries.size(); ++i)
        if (entries[i]->sortOrder() != static_cast<long>(i)) entries[i]->setSortOrder(static_cast<long>(i));
}

// Replaces the entries in memory altogether, so those added since the dictionaries were last
// written are dropped.
void ObservingListBase::buildSkyObjectArrayFromDictionaries()
{
    Entries entries;
    if (isDataAvailable()) appendEntries(objectForKey("skyObjects"), entries);
    appendPageEntries(entries);
    sortEntriesBySortOrder(entries);
    setSkyObjectsList(std::move(entries));
    // While the record's own data is absent only the pages were read, so the mark stays up and a
    // later refresh builds the list again.
    if (isDataAvailable()) rebuild_ = false;
}

// Keys are positions in the whole list, not in the page: location 400 and length 400 on a list of
// 450 write "400" to "449". A range past the end writes nothing. The entries copied out are marked
// as not dirty, so the caller must go on to store the dictionary.
void ObservingListBase::addObjectsFromRange_toDictionary(size_t location, size_t length, nlohmann::json& dict) const
{
    Entries entries = skyObjectsList();
    for (size_t p = location; p < entries.size() && p < location + length; ++p) {
        dict[std::to_string(p)] = entries[p]->parseDict();
        entries[p]->setIsDirty(false);
    }
}

int ObservingListBase::validateEntries()
{
    int valid = 0;
    for (const auto& entry : skyObjectsList())
        if (entry->validate(nullptr)) ++valid;
    return valid;
}

std::string ObservingListBase::listName() { return getUniqueId() + ".skylist"; }

// A list waiting to be paged again counts as dirty even when none of its own keys changed.
bool ObservingListBase::isDirty() const
{
    return ZNPFObject::isDirty() || isDirtyForKey("skyObjects") || redistribute_;
}

ObservingListBase::Entries ObservingListBase::skyObjectsList() const
{
    std::lock_guard<std::mutex> lock(mutex_);
    return entries_;
}

void ObservingListBase::setSkyObjectsList(Entries entries)
{
    std::lock_guard<std::mutex> lock(mutex_);
    entries_ = std::move(entries);
    hasEntries_ = true;
}

void ObservingListBase::clearSkyObjectValidationForUserProfile(UserProfile& profile)
{
    for (const auto& entry : skyObjectsList()) entry->clearValidation();
    ZNPFObject::clearSkyObjectValidationForUserProfile(profile);
}

}  // namespace app
