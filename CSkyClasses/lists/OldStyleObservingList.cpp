/*
 * Holds the entries of an observing list in memory and converts them to and from a settings tree.
 * Reading goes from path to tree to one entry per "SkyObject" object, and saving goes back the
 * same way with the same note keys. An entry whose reference did not resolve carries a copy of its
 * source lines, which saving prefers while the entry still refers to the same place. Pointers and
 * indexes handed out refer to positions in one growable array, so adding, inserting or deleting
 * entries can make them stale.
 */
#include "OldStyleObservingList.h"

#include "Calendars.h"
#include "CSettings.h"
#include "CSkyDatabase.h"
#include "CSkyTime.h"
#include "ListMgr.h"

#include <cmath>
#include <cstring>
#include <ctime>
#include <string>
#include <utility>
#include <vector>

namespace {

constexpr const char* kVersionKey = "ZenitharaObservingListVersion";
constexpr const char* kVersion = "3.0";
constexpr const char* kSortedByKey = "SortedBy";
constexpr const char* kEntryKey = "SkyObject";

// Null stands for a missing key. AppendText writes no line for null, so a note that was absent
// stays absent after a save.
std::shared_ptr<const std::string> ReadText(const CSettings* object, const char* key)
{
    if (CSettings::countValues(object, key) == 0) return nullptr;
    return std::make_shared<const std::string>(CSettings::getString(object, key, 0, ""));
}

void AppendText(CSettings* list, const char* key, const std::shared_ptr<const std::string>& text)
{
    if (text) CSettings::appendString(list, key, text->c_str());
}

// The keys of an entry's notes; every other line of a "SkyObject" object belongs to the reference.
bool IsNoteKey(const char* name)
{
    // These have to match the keys saveObsToCSettings appends. A note key missing here would stay
    // in the originalReference copy and then be appended a second time on saving.
    static const char* const kNotes[] = {"DateObserved", "Comment",      "Location",    "Equipment",
                                         "Seeing",       "Transparency", "DefaultIndex"};
    for (const char* note : kNotes)
        if (strcmp(name, note) == 0) return true;
    return false;
}

// A copy of a list (children included), without the note keys at its own level when asked; null
// for an empty copy.
CSettings* CopyList(const CSettings* list, bool withoutNotes)
{
    CSettings* first = nullptr;
    CSettings* last = nullptr;
    for (const CSettings* node = list; node; node = node->next) {
        // Only the top level drops note keys: the recursive call passes false, so a nested line
        // that happens to be named "Comment" stays part of the reference.
        if (withoutNotes && IsNoteKey(node->name)) continue;
        // A line with neither a value nor lines under it says nothing and is never written.
        CSettings* children = node->value ? nullptr : CopyList(node->firstChild, false);
        if (!node->value && !children) continue;
        // A node is copied by its value or by its children; where there is a value, the children
        // are not visited.
        CSettings* copy = node->value ? new CSettings(node->name, node->value) : new CSettings(node->name, children);
        if (last)
            last->next = copy;
        else
            first = copy;
        last = copy;
    }
    return first;
}

// Lets a shared_ptr to const nodes free them through DeleteCSettingsTree, which takes a mutable
// pointer. It runs when the last copy of an entry sharing the tree lets go.
struct TreeDeleter {
    void operator()(const CSettings* tree) const { DeleteCSettingsTree(const_cast<CSettings*>(tree)); }
};

}  // namespace

std::shared_ptr<OldStyleObservingList> OldStyleObservingList::initWithCapacity(int capacity)
{
    auto list = std::make_shared<OldStyleObservingList>();
    // A negative capacity has to become 0 before the cast below, which would turn it into a huge
    // size.
    list->capacity_ = capacity > 0 ? capacity : 0;
    list->entries_.reserve(static_cast<size_t>(list->capacity_));
    return list;
}

// Keeps capacity_ at or above the count after the next insertion, in fixed steps: a list made with
// capacity 0 goes to 100 on its first entry and to 200 on its 101st. Growing may move the array
// and so invalidate pointers to entries.
void OldStyleObservingList::reserveOne()
{
    if (count() < capacity_) return;
    capacity_ += kGrowth;
    entries_.reserve(static_cast<size_t>(capacity_));
}

// The pointer returned leads into the array itself, so use it before the list grows, or before an
// insertion or deletion shifts the entries.
SkyObjectObs* OldStyleObservingList::addSkyObjectObs(const SkyObjectObs& entry)
{
    reserveOne();
    entries_.push_back(entry);
    return &entries_.back();
}

SkyObjectObs* OldStyleObservingList::addSkyObjectID(const SkyObjectID& id)
{
    SkyObjectObs entry;
    entry.object = id;
    return addSkyObjectObs(entry);
}

bool OldStyleObservingList::insertSkyObjectObs_at(const SkyObjectObs& entry, int i)
{
    // A position equal to count() is allowed and appends; deletion below stops one short of it.
    if (i < 0 || i > count()) return false;
    reserveOne();
    entries_.insert(entries_.begin() + i, entry);
    return true;
}

bool OldStyleObservingList::deleteSkyObjectObsAtIndex(int i)
{
    if (i < 0 || i >= count()) return false;
    entries_.erase(entries_.begin() + i);
    return true;
}

bool OldStyleObservingList::contains(const SkyObjectID& id) const
{
    for (const SkyObjectObs& entry : entries_)
        if (entry.object.file == id.file && entry.object.region == id.region && entry.object.index == id.index)
            return true;
    return false;
}

void OldStyleObservingList::addObservationsOf_toList_observedOnly(
    const SkyObjectID& id, std::vector<std::shared_ptr<OldStyleObservation>>& observations, bool observedOnly)
{
    // Each observation shares ownership of the list, so a shared_ptr to it is needed. Locking the
    // weak pointer gives null for a list without an owner, where shared_from_this would throw.
    std::shared_ptr<OldStyleObservingList> self = weak_from_this().lock();
    if (!self) return;
    for (int i = 0; i < count(); i++) {
        const SkyObjectObs& entry = entries_[static_cast<size_t>(i)];
        if (entry.object.file != id.file || entry.object.region != id.region || entry.object.index != id.index)
            continue;
        // Written as a negated comparison so that a date that is not a number is skipped along
        // with zero and negative ones.
        if (observedOnly && !(entry.dateObserved > 0.0)) continue;
        auto observation = std::make_shared<OldStyleObservation>();
        observation->setObservingList(self);
        observation->setObjectIndex(i);
        observations.push_back(observation);
    }
}

// Resetting a text drops only this entry's share, so copies of the entry elsewhere keep theirs.
// originalReference can stay, because the note lines were left out when it was copied.
void OldStyleObservingList::stripObservations()
{
    for (SkyObjectObs& entry : entries_) {
        entry.dateObserved = 0.0;
        entry.comment.reset();
        entry.location.reset();
        entry.equipment.reset();
        entry.seeing = 0;
        entry.transparency = 0;
    }
}

void OldStyleObservingList::updateDefaultOrder()
{
    for (int i = 0; i < count(); i++) entries_[static_cast<size_t>(i)].defaultIndex = i;
}

CSettings* OldStyleObservingList::saveObsToCSettings(const SkyObjectObs& entry)
{
    const SkyObjectID& id = entry.object;
    // The kept lines count only while the entry still refers to the place it was read with. Once
    // object is changed, they would describe the old reference, so the new one is written from its
    // ID.
    const bool original = entry.originalReference && id.file == entry.originalObject.file &&
                          id.region == entry.originalObject.region && id.index == entry.originalObject.index;
    // The kept lines are copied because the notes are appended to the result and the caller takes
    // ownership of it, while the entry goes on sharing its own tree.
    CSettings* object =
        original ? CopyList(entry.originalReference.get(), false) : ListMgr::saveIDToCSettings(&entry.object);
    if (!object) return nullptr;
    // Notes at their defaults get no line; on reading, a missing line leaves the default in place.
    if (entry.dateObserved != 0.0) CSettings::appendDouble(object, "DateObserved", entry.dateObserved);
    AppendText(object, "Comment", entry.comment);
    AppendText(object, "Location", entry.location);
    AppendText(object, "Equipment", entry.equipment);
    if (entry.seeing > 0) CSettings::appendInt(object, "Seeing", entry.seeing);
    if (entry.transparency > 0) CSettings::appendInt(object, "Transparency", entry.transparency);
    // Written even when 0, so saveToCSettings can find this line if it has to renumber the entry.
    CSettings::appendInt(object, "DefaultIndex", entry.defaultIndex);
    return object;
}

CSettings* OldStyleObservingList::saveToCSettings() const
{
    CSettings* tree = new CSettings(kVersionKey, kVersion);
    CSettings::appendString(tree, kSortedByKey, ListMgr::cStringForSortType(sortType_));
    std::vector<std::pair<CSettings*, int>> written;
    written.reserve(entries_.size());
    for (const SkyObjectObs& entry : entries_)
        if (CSettings* object = saveObsToCSettings(entry)) written.emplace_back(object, entry.defaultIndex);
    // Entries with nothing to write are left out, which can bring two entries numbered 0 to the
    // front: the reader would take that for a list saved before entries were numbered and number
    // it by position. Writing those numbers now keeps the file the same from one save to the next.
    const bool numberByPosition = written.size() > 1 && written[0].second == 0 && written[1].second == 0;
    // Example: entries numbered 4, 0, 0, 3 whose first one cannot be written leave 0, 0, 3, and
    // these are rewritten as 0, 1, 2.
    for (size_t i = 0; i < written.size(); i++) {
        if (numberByPosition && written[i].second != int(i))
            if (CSettings* index = CSettings::findNode(written[i].first, "DefaultIndex", 0))
                CSettings::setValue(index, std::to_string(i).c_str());
        CSettings::appendObject(tree, kEntryKey, written[i].first);
    }
    return tree;
}

bool OldStyleObservingList::saveToPath(const char* path) const
{
    if (!path) return false;
    CSettings* tree = saveToCSettings();
    const bool written = WriteCSettingsFile(tree, path, 1);
    DeleteCSettingsTree(tree);
    return written;
}

// Fills an entry from one "SkyObject" object. The result tells only whether the reference was
// read; the notes are taken in either case.
bool OldStyleObservingList::readObsFromCSettings_skyObjectObs(const CSettings* object, SkyObjectObs* entry)
{
    if (!entry) return false;
    const bool read = ListMgr::readIDFromCSettings_skyObjectID(object, &entry->object);
    // A reference that found no catalogue object (none, or only a stand-in) keeps its own lines.
    const CSkyDatabase* database = ListMgr::skyDatabase();
    const SkyObjectID& id = entry->object;
    const bool standIn = !read || IsSkyObjectIDEmpty(&id) ||
                         (database && database->findProxyObjectID(nullptr, id.file, id.region, id.index));
    // Cleared first so that an entry used again does not keep the lines of an earlier reference.
    entry->originalReference.reset();
    if (standIn)
        if (CSettings* copy = CopyList(object, true)) {
            entry->originalReference.reset(copy, TreeDeleter());
            entry->originalObject = id;
        }
    // Here and below, a key that is missing leaves the field as it was, so the caller should pass
    // a fresh entry unless old notes are meant to remain.
    if (CSettings::countValues(object, "DateObserved") > 0)
        entry->dateObserved = CSettings::getDouble(object, "DateObserved", 0, 0.0);
    if (auto text = ReadText(object, "Comment")) entry->comment = text;
    if (auto text = ReadText(object, "Location")) entry->location = text;
    if (auto text = ReadText(object, "Equipment")) entry->equipment = text;
    if (CSettings::countValues(object, "Seeing") > 0) entry->seeing = CSettings::getInt(object, "Seeing", 0, 0);
    if (CSettings::countValues(object, "Transparency") > 0)
        entry->transparency = CSettings::getInt(object, "Transparency", 0, 0);
    if (CSettings::countValues(object, "DefaultIndex") > 0)
        entry->defaultIndex = CSettings::getInt(object, "DefaultIndex", 0, 0);
    return read;
}

std::shared_ptr<OldStyleObservingList> OldStyleObservingList::readObservingListFromCSettings(const CSettings* tree)
{
    // Only the presence of the version key is tested, not its value. A null tree from a failed
    // file read also ends here.
    if (!tree || !CSettings::getValue(tree, kVersionKey, 0)) return nullptr;
    const int n = CSettings::countObjects(tree, kEntryKey);
    auto list = initWithCapacity(n);
    list->sortType_ = ListMgr::sortTypeForCString(CSettings::getString(tree, kSortedByKey, 0, ""));
    for (int i = 0; i < n; i++) {
        // A new entry for each object keeps notes from carrying over to the next. The ID is
        // cleared because a failed read still adds the entry, and the result is ignored on
        // purpose.
        SkyObjectObs entry;
        ClearSkyObjectID(&entry.object);
        readObsFromCSettings_skyObjectObs(CSettings::getObject(tree, kEntryKey, i), &entry);
        list->addSkyObjectObs(entry);
    }
    return list;
}

std::shared_ptr<OldStyleObservingList> OldStyleObservingList::readObservingListFromPath_title(const char* path,
                                                                                              const char* title)
{
    if (!path) return nullptr;
    CSettings* tree = ReadCSettingsFile(path);
    std::shared_ptr<OldStyleObservingList> list = readObservingListFromCSettings(tree);
    DeleteCSettingsTree(tree);
    if (!list) return nullptr;
    const char* slash = strrchr(path, '/');
    // "/lists/Spring.skylist" gives "Spring.skylist"; a path without a slash is taken whole.
    list->filename_ = slash ? slash + 1 : path;
    list->title_ = title ? title : "";
    // Lists saved before entries were numbered have every default index 0: number them here.
    // The file itself is left as it is: reading never writes.
    if (list->count() > 1 && list->entries_[0].defaultIndex == 0 && list->entries_[1].defaultIndex == 0)
        list->updateDefaultOrder();
    return list;
}

std::string OldStyleObservingList::dateStringFromSkyObjectObs(const SkyObjectObs& entry, const CSkyTime* chart)
{
    if (!chart) return "";
    const time_t now = time(nullptr);
    struct tm local;
    localtime_r(&now, &local);
    // The offset from UT as a fraction of a day: two hours east is 7200 / 86400, about 0.083. It
    // is the offset in force now, summer time included, not the one at the observation.
    const double zone = static_cast<double>(local.tm_gmtoff) / 86400.0;
    int32_t year = 0;
    int16_t month = 0, hour = 0, minute = 0;
    double day = 0.0, second = 0.0;
    JulianDateToCalendar(&year, &month, &day, &hour, &minute, &second, kCalendarMixed, entry.dateObserved, zone);
    // Going back with the same calendar and zone undoes the first conversion except for the
    // seconds, so 21:14:48 becomes 21:14:00. The day is floored so that no fraction of it adds to
    // the hour and minute.
    const double minuteStart =
        CalendarToJulianDate(year, month, std::floor(day), hour, minute, 0.0, kCalendarMixed, zone);
    char text[256] = "";
    chart->formatDateAndTime(text, sizeof text, minuteStart);
    return text;
}
