/*
 * Keeps the selection history in a fixed array, moves it to and from a settings tree, and
 * translates between sort type numbers and their text keys. loadHistory parses the file into a
 * tree and hands that to loadHistoryFromCSettings; saveHistory builds a tree and writes it out,
 * and both delete the tree afterwards. Single entries are converted by gDatabase, so
 * setSkyDatabase has to come before loading or saving; without it no entry is converted.
 */
#include "ListMgr.h"

#include "CSettings.h"
#include "CSkyDatabase.h"
#include "EngineBridge.h"
#include "EngineStrings.h"

#include <sys/stat.h>

#include <cstring>

namespace {

CSkyDatabase* gDatabase = nullptr;
SkyObjectID gHistory[ListMgr::kHistorySize];
int gHistoryCount = 0;
bool gHistoryChanged = false;

constexpr const char* kHistoryFile = "History.txt";
constexpr const char* kHistoryVersionKey = "HistoryVersion";
constexpr const char* kHistoryVersion = "3.0";
constexpr const char* kHistoryEntryKey = "SkyObject";

// Each value equals its own index, and cStringForSortType relies on that when it uses the value
// directly as an index into kSortKeys: 4 gives "Visual Magnitude". The two tables must keep the
// same order.
constexpr int kSortValues[ListMgr::kSortTypeCount] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14};
constexpr const char* kSortKeys[ListMgr::kSortTypeCount] = {
    "Default Order", "Proper Name",     "Catalog Number", "Number then Name", "Visual Magnitude",
    "Distance",      "Right Ascension", "Declination",    "Azimuth",          "Altitude",
    "Constellation", "Rise Time",       "Set Time",       "Transit Time",     "Date"};

void HistoryPath(char* path, size_t size)
{
    GetDocumentsDirectory(path, size);
    SafeStrCat(path, "/", size);
    SafeStrCat(path, kHistoryFile, size);
}

}  // namespace

void ListMgr::setSkyDatabase(CSkyDatabase* database) { gDatabase = database; }
CSkyDatabase* ListMgr::skyDatabase() { return gDatabase; }

const SkyObjectID* ListMgr::history() { return gHistory; }
int ListMgr::historyCount() { return gHistoryCount; }
bool ListMgr::historyChanged() { return gHistoryChanged; }

void ListMgr::clearHistory()
{
    gHistoryCount = 0;
    gHistoryChanged = false;
}

void ListMgr::addSkyObjectIDToHistory(const SkyObjectID* id)
{
    if (!id) return;
    // Returns before the flag is set, so selecting the same object again does not by itself cause
    // a file write.
    if (gHistoryCount > 0 && SkyObjectIDsEqual(&gHistory[0], id)) return;
    gHistoryChanged = true;
    // Copied first because id may point into gHistory itself, whose entries the memmove calls
    // below shift.
    const SkyObjectID entry = *id;
    for (int i = 0; i < gHistoryCount; i++) {
        if (SkyObjectIDsEqual(&gHistory[i], &entry)) {
            // Closes the gap: with 5 entries and a match at index 2, the 2 entries after it move
            // down by one.
            memmove(&gHistory[i], &gHistory[i + 1], sizeof(SkyObjectID) * (gHistoryCount - i - 1));
            gHistoryCount--;
            break;
        }
    }
    // A full history gives up its last entry, so the shift below moves 49 entries and stays inside
    // the array.
    if (gHistoryCount == kHistorySize) gHistoryCount--;
    memmove(&gHistory[1], &gHistory[0], sizeof(SkyObjectID) * gHistoryCount);
    gHistory[0] = entry;
    gHistoryCount++;
}

bool ListMgr::readIDFromCSettings_skyObjectID(const CSettings* node, SkyObjectID* id)
{
    return gDatabase && node && id && gDatabase->readSkyObjectIDFromCSettings(id, node);
}

CSettings* ListMgr::saveIDToCSettings(const SkyObjectID* id)
{
    return gDatabase && id ? gDatabase->writeSkyObjectIDToCSettings(id, false) : nullptr;
}

bool ListMgr::loadHistoryFromCSettings(const CSettings* tree)
{
    // Only the presence of the version is tested, not its value, and this comes before the count
    // is reset, so a rejected tree leaves the history intact.
    if (!CSettings::getValue(tree, kHistoryVersionKey, 0)) return false;
    gHistoryCount = 0;
    const int available = CSettings::countObjects(tree, kHistoryEntryKey);
    // The limit applies to the entries examined, not to those kept: of 60 entries with 2
    // unreadable among the first 50, 48 are loaded.
    const int n = available < kHistorySize ? available : kHistorySize;
    for (int i = 0; i < n; i++) {
        const CSettings* entry = CSettings::getObject(tree, kHistoryEntryKey, i);
        SkyObjectID id;
        if (readIDFromCSettings_skyObjectID(entry, &id)) gHistory[gHistoryCount++] = id;
    }
    return true;
}

CSettings* ListMgr::saveHistoryToCSettings()
{
    CSettings* tree = new CSettings(kHistoryVersionKey, kHistoryVersion);
    for (int i = 0; i < gHistoryCount; i++)
        if (CSettings* entry = saveIDToCSettings(&gHistory[i])) CSettings::appendObject(tree, kHistoryEntryKey, entry);
    return tree;
}

bool ListMgr::loadHistory()
{
    char path[1024];
    HistoryPath(path, sizeof path);
    CSettings* tree = ReadCSettingsFile(path);
    if (!tree) return false;
    const bool read = loadHistoryFromCSettings(tree);
    DeleteCSettingsTree(tree);
    return read;
}

bool ListMgr::saveHistory()
{
    char path[1024];
    HistoryPath(path, sizeof path);
    struct stat info;
    if (!gHistoryChanged && stat(path, &info) == 0) return false;
    CSettings* tree = saveHistoryToCSettings();
    const bool written = WriteCSettingsFile(tree, path, 1);
    DeleteCSettingsTree(tree);
    // The flag stays set after a failed write, so the next save tries again.
    if (written) gHistoryChanged = false;
    return written;
}

const int* ListMgr::sortTypes() { return kSortValues; }
const char* const* ListMgr::sortKeys() { return kSortKeys; }

const char* ListMgr::cStringForSortType(int value)
{
    return value >= 0 && value < kSortTypeCount ? kSortKeys[value] : "";
}

std::string ListMgr::nsStringForSortType(int value) { return cStringForSortType(value); }

int ListMgr::sortTypeForCString(const char* key)
{
    if (!key) return 0;
    for (int i = 0; i < kSortTypeCount; i++)
        if (strcmp(kSortKeys[i], key) == 0) return kSortValues[i];
    return 0;
}

int ListMgr::sortTypeForNSString(const std::string& key) { return sortTypeForCString(key.c_str()); }
