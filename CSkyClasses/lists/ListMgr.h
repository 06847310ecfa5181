// The object lists of the interface: the history of recently selected objects, kept in
// "History.txt" of the Documents folder, and the table of sort types with the keys that settings
// documents store for them. All of it is process-wide state used from the main thread only.
// Failure: false (nothing read or written), null (no tree); see README.md.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "ObjectList.h"
#include "SkyObjectID.h"

class CSettings;
class CSkyDatabase;
class CSkyMechanics;

class ListMgr {
public:
    static constexpr int kHistorySize = 50;
    static constexpr int kSortTypeCount = 15;

    static constexpr int kListBufferSize = 10000;
    static constexpr int kMainTitleCount = 15;

    // The database that reads and writes the references of the history (the application's one).
    static void setSkyDatabase(CSkyDatabase* database);
    static CSkyDatabase* skyDatabase();

    // Object lists: what the lists need of the application. The chart (the current chart screen's)
    // computes positions for filters and sorts; the sort source answers the settings document's
    // sort type of a list by the name of its getter ("messierSort"), negative for none; the
    // tonight source fills the best objects up now (level, minimum altitude in radians); the
    // localizer looks titles and sort names up in the main string table. Without them: no chart,
    // each list's default sort, the engine's own "Tonight's Best" builder (CObjectInfo) run on the
    // chart, and English texts.
    using SortTypeSource = std::function<int(const std::string& getter)>;
    using TonightsBestSource =
        std::function<int(CSkyMechanics* chart, SkyObjectID* ids, int maximum, int level, double minAltitude)>;
    using Localizer = std::function<std::string(const std::string& text)>;
    static void setChart(CSkyMechanics* chart);
    static void setSortTypeSource(SortTypeSource source);
    static void setTonightsBestSource(TonightsBestSource source);
    static void setLocalizer(Localizer localizer);

    // Builds the list of a title (a localized title of the lists table), at most kListBufferSize
    // objects, which the list holds; the history list points at the live history. A title not in
    // the table gives an empty list.
    static std::shared_ptr<ObjectList> getList(const std::string& title);
    // The 15 localized titles of the main lists, and the place of one among them (-1 for none).
    static const std::vector<std::string>& getTitlesOfLists();
    static int indexOfTitle(const std::string& title);
    // The default sort type of a list; 0 (and a log line) for a title not in the table.
    static int defaultSortTypeForList(const std::string& title);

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
    // The display name of a sort type (its key through the localizer), "" for a value not in the
    // table.
    static std::string localizedStringForSortType(int value);
};
