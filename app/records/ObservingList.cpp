/*
 * Holds a list whose entries may outgrow one record: the first kPageSize stay in the record
 * itself, the rest go to ObservingListAux pages. Saving takes two steps, one preparing the
 * record's own page before the record is saved and one writing the further pages after it. For
 * display, sortedObjects orders the entries and writes that order back, then
 * sortedAndFilteredObjects hides some according to observations. The filter choice lives in the
 * user defaults under the list's identifier, not in the record.
 */
#include "ObservingList.h"

#include "ObservingListAux.h"
#include "ProfileCollections.h"
#include "SkyObjectCatalogue.h"

#include <CloudLog.h>
#include <UserDefaults.h>
#include <UserProfile.h>

#include <deque>
#include <map>

namespace app {

ObservingListClass::ObservingListClass()
    : ZNPFObjectClass(ObservingList::kClassName, [] { return std::make_shared<ObservingList>(); })
{}

ZNPFObjectClass::List& ObservingListClass::arrayForUserProfile(UserProfile& profile) const
{
    return profile.collectionForKey(keyForUserProfile());
}

void ObservingListClass::refreshLoadedObjectsForUserProfile(UserProfile& profile) const
{
    profile.callFetchedDataListenersForKey("observingListsComplete");
}

std::shared_ptr<ObservingList> ObservingList::create()
{
    return std::static_pointer_cast<ObservingList>(ZNPFObject::object(kClassName));
}

int ObservingList::sortType() const
{
    nlohmann::json t = objectForKey("sortType");
    return t.is_number_integer() ? t.get<int>() : 0;
}

// A list with an empty identifier has no key to store under: it reads as 0, which means
// unfiltered, and setFilterType drops the value.
int ObservingList::filterType(const fnd::UserDefaults& defaults) const
{
    if (objectId().empty()) return 0;
    return static_cast<int>(defaults.integerForKey(objectId() + "_FilterKey"));
}

void ObservingList::setFilterType(fnd::UserDefaults& defaults, int type)
{
    if (objectId().empty()) return;
    defaults.setInteger(objectId() + "_FilterKey", type);
}

ObservingList::Entries ObservingList::sortedObjects()
{
    Entries entries = skyObjectsList();
    int type = sortType();
    const SkyObjectCatalogue* catalogue = SkyObjectCatalogue::installed();
    // Types 1 to 14 are sorted by the catalogue; another type, or no installed catalogue, falls
    // back to the stored sort order.
    if (type < 1 || type > 14 || !catalogue) {
        sortEntriesBySortOrder(entries);
        return entries;
    }
    std::vector<SkyObjectID> ids(entries.size());
    // If the call fills fewer places than there are entries, cutting the array to its count keeps
    // unfilled identifiers out of the sort.
    ids.resize(getArrayOfSkyObjectIDs_withLength(ids.data(), static_cast<int>(ids.size())));
    // Entries of one object wait in a queue under its place, so that each entry, duplicates
    // included, takes exactly one place in the sorted result.
    std::map<std::string, std::deque<SkyObjectDictionary::Ptr>> byPlace;
    for (const auto& entry : entries) byPlace[entry->placeKey()].push_back(entry);
    catalogue->sort(ids, type);
    Entries sorted;
    sorted.reserve(entries.size());
    for (const SkyObjectID& id : ids) {
        // Must be spelled exactly as placeKey() spells it, here "2,0,15" for file 2, region 0,
        // index 15; otherwise the entry is not found and lands at the end of the list.
        std::string key = std::to_string(id.file) + "," + std::to_string(id.region) + "," + std::to_string(id.index);
        auto it = byPlace.find(key);
        if (it != byPlace.end() && !it->second.empty()) {
            sorted.push_back(it->second.front());
            it->second.pop_front();
        }
    }
    // Entries whose place could not be read keep their relative order at the end.
    for (auto& [key, queue] : byPlace)
        for (auto& entry : queue) sorted.push_back(entry);
    // Stores the new positions 0, 1, 2 and so on, so asking for the sorted list can change its
    // entries. Those already in place are not written again.
    for (size_t i = 0; i < sorted.size(); ++i)
        if (sorted[i]->sortOrder() != static_cast<long>(i)) sorted[i]->setSortOrder(static_cast<long>(i));
    return sorted;
}

ObservingList::Entries ObservingList::sortedAndFilteredObjects(UserProfile& profile)
{
    Entries sorted = sortedObjects();
    int filter = filterType(profile.defaults());
    if (filter < 1 || filter > 3) return sorted;
    ZNPFObjectClass::List own = getObservations(profile);
    const ZNPFObjectClass::List& all = records::Observations(profile);
    Entries shown;
    for (const auto& entry : sorted) {
        // Filter 1 keeps entries with an observation among this list's own, 2 those without one
        // there, 3 those without one among all of the profile's observations.
        bool keep = filter == 1   ? findObservationFor_inObservations(entry.get(), own) != nullptr
                    : filter == 2 ? findObservationFor_inObservations(entry.get(), own) == nullptr
                                  : findObservationFor_inObservations(entry.get(), all) == nullptr;
        if (keep) shown.push_back(entry);
    }
    return shown;
}

void ObservingList::finalizeForUserProfile(UserProfile& profile)
{
    ZNPFObject::finalizeForUserProfile(profile);
    setShouldRebuildSkyObjectsFromAux(true);
}

// Page order is entry order: persistAuxForUserProfile_withBlock gives page i a fixed range, so
// pages read in another order would shuffle the list.
void ObservingList::appendPageEntries(Entries& entries)
{
    for (const auto& page : records::AuxListsForList(UserProfile::userProfile(), *this))
        appendEntries(page->objectForKey("skyObjects"), entries);
}

void ObservingList::prepareAuxToPersistForUserProfile_withBlock(UserProfile&, ResultBlock block)
{
    // Only the record's own page is written here. The further pages are written after the record
    // itself was saved (persistAux), so that a save that fails leaves every stored page as it was.
    setShouldRedistributeSkyObjectsToAux(false);
    nlohmann::json first = nlohmann::json::object();
    addObjectsFromRange_toDictionary(0, kPageSize, first);
    setObject("skyObjects", first);
    if (block) block(true, nullptr);
}

void ObservingList::persistAuxForUserProfile_withBlock(UserProfile& profile, ResultBlock block)
{
    int needed = pagesNeeded(count());
    auto pages = records::AuxListsForList(profile, *this);
    // The list must already be owned by a shared_ptr, or shared_from_this throws.
    auto self = std::static_pointer_cast<ObservingList>(shared_from_this());
    ZNPFObjectClass::List kept;
    for (int i = 0; i < needed; ++i) {
        std::shared_ptr<ObservingListAux> page;
        if (i < static_cast<int>(pages.size())) {
            page = pages[i];
        } else {
            page = std::static_pointer_cast<ObservingListAux>(ZNPFObject::object(ObservingListAux::kClassName));
            records::AddObservingListAuxList(profile, page);
        }
        // Written again every time: the list's pointer gains its server identifier on the first
        // save.
        page->setPointer("observingList", self);
        nlohmann::json dict = nlohmann::json::object();
        // The record holds the first kPageSize entries, hence i + 1: at 400 a page, page 0 starts
        // at entry 400 and page 1 at entry 800, counting from 0.
        addObjectsFromRange_toDictionary(static_cast<size_t>(kPageSize) * (i + 1), kPageSize, dict);
        page->setObject("skyObjects", dict);
        kept.push_back(page);
    }
    std::vector<std::shared_ptr<ObservingListAux>> surplus;
    // If 3 pages exist and 1 is needed, pages 1 and 2 are emptied here and handed to the removal
    // below.
    for (size_t i = static_cast<size_t>(needed); i < pages.size(); ++i) {
        pages[i]->emptySkyObjectsDict();
        surplus.push_back(pages[i]);
    }
    UserProfile* p = &profile;
    // Surplus pages are removed once the kept ones are saved; the caller hears of it when the
    // removals are done too.
    auto removeSurplus = [p, surplus, block](bool ok, const fnd::Error* error) {
        // The error is copied because removals may finish after this callback has returned, when
        // the pointer need no longer be valid.
        std::optional<fnd::Error> kept = error ? std::optional<fnd::Error>(*error) : std::nullopt;
        if (surplus.empty()) {
            if (block) block(ok, error);
            return;
        }
        // The counter holds the full number before the first removal starts, so removals that
        // finish at once cannot bring it to 0 early and call the block too soon.
        auto pending = std::make_shared<size_t>(surplus.size());
        auto allOk = std::make_shared<bool>(ok);
        for (const auto& page : surplus)
            records::RemoveObservingListAuxList(*p, page,
                                                [pending, allOk, kept, block](bool removed, const fnd::Error*) {
                                                    *allOk = *allOk && removed;
                                                    if (--*pending == 0 && block)
                                                        block(*allOk, kept ? &*kept : nullptr);
                                                });
    };
    if (kept.empty()) {
        removeSurplus(true, nullptr);
        return;
    }
    ZNPFObjectClass::named(ObservingListAux::kClassName)
        .persistObjects_forUserProfile_includingAux_withBlock(kept, profile, false, removeSurplus);
}

// The block hears of success once the removals have been requested; their results are not waited
// for.
void ObservingList::deleteAuxForUserProfile_withBlock(UserProfile& profile, ResultBlock block)
{
    for (const auto& page : records::AuxListsForList(profile, *this))
        records::RemoveObservingListAuxList(profile, page, nullptr);
    if (block) block(true, nullptr);
}

}  // namespace app
