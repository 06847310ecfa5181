// What the three kinds of observing list share: a title, a description and the entries, kept in
// memory as one ordered list (skyObjectsList) and stored as position-keyed dictionaries. The first
// 400 entries live in the record's own "skyObjects"; the kinds decide where the rest go.
#pragma once

#include "SkyObjectDictionary.h"

#include <ZNPFObject.h>

#include <mutex>
#include <vector>

namespace app {

class ObservingListBase : public ZNPFObject {
public:
    using Entries = std::vector<SkyObjectDictionary::Ptr>;
    static constexpr int kPageSize = 400;

    // Pages beyond the record for n entries: ceil(n / 400) - 1, none up to 400.
    static int pagesNeeded(int n) { return n <= kPageSize ? 0 : (n - 1) / kPageSize; }

    explicit ObservingListBase(std::string className) : ZNPFObject(std::move(className)) {}

    std::string title() const;
    void setTitle(const std::string& title) { setObject("title", title); }
    std::string listDescription() const;
    void setListDescription(const std::string& text) { setObject("listDescription", text); }

    bool addSkyObjectID_saveImmediately(const SkyObjectID* id, bool saveImmediately);
    bool addSkyObject_saveImmediately(const SkyObjectDictionary::Ptr& entry, bool saveImmediately);
    bool addArrayOfSkyObjectIDs_withLength(const SkyObjectID* ids, int n);
    bool contains(const SkyObjectDictionary* entry) const;
    int count() const;
    int getArrayOfSkyObjectIDs_withLength(SkyObjectID* ids, int max) const;

    // The observations of the profile whose list is this very record.
    ZNPFObjectClass::List getObservations(UserProfile& profile);
    ZNPFObject::Ptr findObservationFor(const SkyObjectDictionary* entry, UserProfile& profile);
    static ZNPFObject::Ptr findObservationFor_inObservations(const SkyObjectDictionary* entry,
                                                             const ZNPFObjectClass::List& observations);
    static ZNPFObjectClass::List findObservationsFor_inObservations(const SkyObjectDictionary* entry,
                                                                    const ZNPFObjectClass::List& observations);

    void repopulateObservingListWithOrderedArray(const Entries& entries);
    // Rebuilds the entries from the record's first page and its further pages, in "sortOrder".
    void buildSkyObjectArrayFromDictionaries();
    void addObjectsFromRange_toDictionary(size_t location, size_t length, nlohmann::json& dict) const;
    // Validates every entry against the catalogues (a list filled from outside).
    int validateEntries();

    std::string listName();
    bool isDirty() const override;

    Entries skyObjectsList() const;
    void setSkyObjectsList(Entries entries);
    bool shouldRebuildSkyObjectsFromAux() const { return rebuild_; }
    void setShouldRebuildSkyObjectsFromAux(bool value) { rebuild_ = value; }
    bool shouldRedistributeSkyObjectsToAux() const { return redistribute_; }
    void setShouldRedistributeSkyObjectsToAux(bool value) { redistribute_ = value; }

    void clearSkyObjectValidationForUserProfile(UserProfile& profile) override;

    // Sorts entries by "sortOrder" (stable: equal numbers keep their order) and renumbers them
    // 0, 1, 2, ...; lists of fewer than two entries are left alone.
    static void sortEntriesBySortOrder(Entries& entries);

protected:
    // Appends the entries of a stored "skyObjects" value; values that are not dictionaries are
    // dropped.
    static void appendEntries(const nlohmann::json& skyObjects, Entries& entries);
    // The extra pages' entries (none for kinds without pages).
    virtual void appendPageEntries(Entries&) {}

private:
    mutable std::mutex mutex_;
    Entries entries_;
    bool hasEntries_ = false;
    bool rebuild_ = false;
    bool redistribute_ = false;
};

}  // namespace app
