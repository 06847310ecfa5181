// An observing list in the settings-tree form that ".skylist" documents still use: an ordered,
// growable array of object references with the user's observation notes. Also used as a plain
// growable list of references. Reading a file never changes it.
// Failure: null (no list, no tree), false (reference not read); see README.md.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "OldStyleObservation.h"
#include "SkyObjectID.h"

class CSettings;
class CSkyTime;

// One entry: a reference and the notes of its observation.
struct SkyObjectObs {
    SkyObjectID object{};
    double dateObserved = 0.0;  // Julian date (UT); 0: not observed
    // Texts shared between copies of an entry; null when there is none.
    std::shared_ptr<const std::string> comment;
    std::shared_ptr<const std::string> location;
    std::shared_ptr<const std::string> equipment;
    int32_t seeing = 0;  // 0 when not given
    int32_t transparency = 0;
    int32_t defaultIndex = 0;  // the entry's place in the list's own order
    // For an entry read from a file whose reference did not resolve to a catalogue object: the
    // reference's own lines as read, written back unchanged in place of the weaker form the
    // stand-in object would give (which could read back as another object), as long as the entry
    // still refers to the place it was read with. Null otherwise.
    std::shared_ptr<const CSettings> originalReference;
    SkyObjectID originalObject{};
};

class OldStyleObservingList : public std::enable_shared_from_this<OldStyleObservingList> {
public:
    static constexpr int kGrowth = 100;

    // An empty list with room for capacity entries.
    static std::shared_ptr<OldStyleObservingList> initWithCapacity(int capacity);

    // Appends a copy (or a reference without notes); the entry in the list.
    SkyObjectObs* addSkyObjectObs(const SkyObjectObs& entry);
    SkyObjectObs* addSkyObjectID(const SkyObjectID& id);
    // Inserts a copy before entry i (0 to count) / removes entry i (0 to count - 1); false for a
    // position outside those.
    bool insertSkyObjectObs_at(const SkyObjectObs& entry, int i);
    bool deleteSkyObjectObsAtIndex(int i);
    // An entry with the same file, region and index.
    bool contains(const SkyObjectID& id) const;
    // Appends to observations, in list order, one observation (this list, the entry's place) per
    // entry with the same file, region and index; with observedOnly only entries with a date
    // observed. Nothing for a list not held by a shared_ptr.
    void addObservationsOf_toList_observedOnly(const SkyObjectID& id,
                                               std::vector<std::shared_ptr<OldStyleObservation>>& observations,
                                               bool observedOnly);
    // Clears the notes of every entry; references and default indexes stay.
    void stripObservations();
    // Numbers the entries' default indexes by their places.
    void updateDefaultOrder();

    // The tree of the list ("ZenitharaObservingListVersion", "SortedBy", then one "SkyObject"
    // object per entry); the caller frees it. An entry whose reference has no settings form is
    // left out.
    CSettings* saveToCSettings() const;
    static CSettings* saveObsToCSettings(const SkyObjectObs& entry);
    // Writes the tree to path (the file is replaced only once complete); false on failure.
    bool saveToPath(const char* path) const;

    // A list from a file or a tree; null when it cannot be read or holds no version key. Every
    // "SkyObject" object takes an entry, also when its reference does not resolve. Lists whose
    // first two entries both have default index 0 are numbered 0, 1, 2 ... in memory.
    static std::shared_ptr<OldStyleObservingList> readObservingListFromPath_title(const char* path, const char* title);
    static std::shared_ptr<OldStyleObservingList> readObservingListFromCSettings(const CSettings* tree);
    static bool readObsFromCSettings_skyObjectObs(const CSettings* object, SkyObjectObs* entry);

    // The date observed as text in a chart's date and time formats, at the whole minute in the
    // system's current time zone; "" without a chart.
    static std::string dateStringFromSkyObjectObs(const SkyObjectObs& entry, const CSkyTime* chart);

    const std::string& filename() const { return filename_; }
    void setFilename(const std::string& name) { filename_ = name; }
    const std::string& title() const { return title_; }
    void setTitle(const std::string& title) { title_ = title; }
    SkyObjectObs* list() { return entries_.data(); }
    const SkyObjectObs* list() const { return entries_.data(); }
    int count() const { return static_cast<int>(entries_.size()); }
    int sortType() const { return sortType_; }
    void setSortType(int type) { sortType_ = type; }
    bool showCommonName() const { return showCommonName_; }
    void setShowCommonName(bool on) { showCommonName_ = on; }
    // Entries the array has room for.
    int capacity() const { return capacity_; }

private:
    // Room for one more entry: the capacity grows by kGrowth when the array is full.
    void reserveOne();

    std::string filename_;
    std::string title_;
    std::vector<SkyObjectObs> entries_;
    int sortType_ = 0;
    bool showCommonName_ = false;
    int capacity_ = 0;
};
