// The object lists of the interface: the history of recently selected objects, kept in
// "History.txt" of the Documents folder, and the table of sort types with the keys that settings
// documents store for them. All of it is process-wide state used from the main thread only.
// Failure: false (nothing read or written), null (no tree); see README.md.
#pragma once

#include <string>

#include "SkyObjectID.h"

class CSettings;
class CSkyDatabase;

class ListMgr {
public:
    static constexpr int kHistorySize = 50;
    static constexpr int kSortTypeCount = 15;

    // The database that reads and writes the references of the history (the application's one).
    static void setSkyDatabase(CSkyDatabase* database);

    // The history, most recent first. Adding the object already first changes nothing; otherwise
    // it moves (or comes) to the front, the oldest dropping out past kHistorySize.
    static void addSkyObjectIDToHistory(const SkyObjectID* id);
    static const SkyObjectID* history();
    static int historyCount();
    static bool historyChanged();
    static void clearHistory();

    // "History.txt" in the Documents folder. Loading leaves the history as it was when the file
    // is missing, unreadable or not a history; saving writes only after a change, or when the
    // file does not exist. Both return whether they read or wrote a file.
    static bool loadHistory();
    static bool saveHistory();
    // The tree form: "HistoryVersion" then one "SkyObject" object per entry. Loading reads at
    // most kHistorySize entries and skips those that do not read.
    static bool loadHistoryFromCSettings(const CSettings* tree);
    static CSettings* saveHistoryToCSettings();
    static bool readIDFromCSettings_skyObjectID(const CSettings* node, SkyObjectID* id);
    static CSettings* saveIDToCSettings(const SkyObjectID* id);

    // Sort types: the values 0 to 14 and the keys settings documents store for them.
    static const int* sortTypes();
    static const char* const* sortKeys();
    static int numSortTypes() { return kSortTypeCount; }
    // The key of a value ("" for a value not in the table), and the value of a key (exact
    // comparison; 0 for a key not in the table).
    static std::string nsStringForSortType(int value);
    static const char* cStringForSortType(int value);
    static int sortTypeForNSString(const std::string& key);
    static int sortTypeForCString(const char* key);
};
