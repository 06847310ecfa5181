/*
 * Converts ".skylist" files into observing lists with their observations and passes both to the
 * services, which report the outcome through a callback. A single file can be imported on its own,
 * or the whole Documents folder in a pass that handles one file at a time: the callback of one
 * import starts the next scan of the folder. importInProgress_ stays set while such a pass waits
 * for a callback, which keeps a second pass from starting. In a pass each file is removed before
 * its list is handed over, so the next scan does not meet it again.
 */
#include "ObservingListImport.h"

#include "CSkyDatabase.h"
#include "DebugLog.h"
#include "FolderPass.h"
#include "ListMgr.h"
#include "ObservingList.h"
#include "OldStyleObservingList.h"
#include "Paths.h"
#include "RecordClasses.h"
#include "SkyObjectDictionary.h"
#include "SkyObjectObservation.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>

namespace app {

namespace fs = std::filesystem;

namespace {
constexpr const char* kErrorTitle = "Error Creating Observing List";

std::string NotAccessibleMessage(const std::string& title)
{
    return "The observing list \"" + title + "\" could not be imported. The file was not accessible.";
}

std::string NotAListMessage(const std::string& title)
{
    return "The observing list \"" + title + "\" could not be imported. The file is not an observing list.";
}

// An entry whose reference leads to no catalogue object (nor a stand-in made from its own lines)
// would become an entry of nothing.
bool NamesKnownObject(const SkyObjectObs& entry)
{
    const CSkyDatabase* database = ListMgr::skyDatabase();
    // Without a database nothing can be looked up, so the entry is accepted.
    return !database || (!IsSkyObjectIDEmpty(&entry.object) && database->getSkyObject(&entry.object, nullptr));
}

// The match is case-sensitive, and a file named just ".skylist" does not count, as std::filesystem
// sees no extension in it.
bool IsLegacyList(const fs::path& path) { return path.extension() == ".skylist"; }
}  // namespace

ObservingListImport::ObservingListImport(Services services) : services_(std::move(services))
{
    RegisterObservingRecordClasses();
}

int ObservingListImport::convertedSeeing(int legacySeeing)
{
    if (legacySeeing < 1 || legacySeeing > 10) return 0;
    // Turns the ten-step scale round into five steps, two to one: 1 and 2 give 5, 3 and 4 give 4,
    // 9 and 10 give 1. Values outside 1 to 10 give 0 above.
    return 5 - (legacySeeing - 1) / 2;
}

// Keeps the legacy values as text, with missing texts left empty. The seeing is the unconverted
// one: a legacy 3 reads 3 here while the observation's own seeing becomes 4.
std::string ObservingListImport::observationComments(const SkyObjectObs& entry)
{
    auto text = [](const std::shared_ptr<const std::string>& s) { return s ? *s : std::string(); };
    return text(entry.comment) + "\nLocation: " + text(entry.location) + "\nEquipment:" + text(entry.equipment) +
           "\nTransparency:" + std::to_string(entry.transparency) + "\nSeeing:" + std::to_string(entry.seeing);
}

ObservingListImport::ListPtr ObservingListImport::convert(const std::string& path, const std::string& title,
                                                          Observations* observations, int* leftOut)
{
    const std::shared_ptr<OldStyleObservingList> legacy =
        OldStyleObservingList::readObservingListFromPath_title(path.c_str(), title.c_str());
    // leftOut is not written on this path, so a caller has to set it beforehand.
    if (!legacy) return nullptr;
    ListPtr list = ObservingList::create();
    list->setTitle(title);
    int skipped = 0;
    for (int i = 0; i < legacy->count(); i++) {
        const SkyObjectObs& entry = legacy->list()[i];
        if (!NamesKnownObject(entry)) {
            skipped++;
            continue;
        }
        SkyObjectDictionary::Ptr object = SkyObjectDictionary::initWithSkyObjectID(entry.object);
        // Asked before the object is added, because afterwards a first mention could not be told
        // from a repeated one.
        const bool added = !list->contains(object.get());
        if (added) {
            list->addSkyObject_saveImmediately(object, false);
            object->addValidationInfo();
        }
        // A date of 0 means no observation. The test comes after the add, so the object still
        // belongs to the list.
        if (entry.dateObserved == 0) continue;
        // An object named again is observed again, without a second link to the list.
        auto observation = SkyObjectObservation::createObservationFor_session_observingList_julianDate(
            object, nullptr, added ? list : nullptr, entry.dateObserved);
        observation->setObject("comments", observationComments(entry));
        observation->setSeeing(convertedSeeing(entry.seeing));
        if (observations) observations->push_back(observation);
    }
    // Set before the rejection below, so the count is also known for a refused list. Of three
    // entries, three skipped give null and two skipped give a list of one; a file without entries
    // gives an empty list, as nothing was skipped.
    if (leftOut) *leftOut = skipped;
    // A file of entries none of which could be read is no list.
    if (skipped > 0 && skipped == legacy->count()) return nullptr;
    return list;
}

void ObservingListImport::importOldStyleObservingList(const std::string& path)
{
    // A desktop grants a program every file the user opens in it, or none: an unreadable file
    // is reported.
    if (!std::ifstream(path).good()) {
        if (services_.showAlert) services_.showAlert(kErrorTitle, NotAccessibleMessage(fs::path(path).stem().string()));
        return;
    }
    // A file the user opened is kept, its result is shown, and no other file follows.
    importOldStyleObservingList(path, false, true, false);
}

// True means that the list was handed to the services, not that it is stored; that is known only
// in the callback. After false no callback comes, so the folder pass can try its next file at
// once.
bool ObservingListImport::importOldStyleObservingList(const std::string& path, bool deleteAfter, bool showMessage,
                                                      bool continueWithNextFile)
{
    if (!IsLegacyList(path)) return false;
    const std::string title = fs::path(path).stem().string();
    Observations observations;
    int leftOut = 0;
    ListPtr list = convert(path, title, &observations, &leftOut);
    if (!list) {
        // The file is opened once more only to choose between the two messages.
        if (showMessage && services_.showAlert)
            services_.showAlert(kErrorTitle,
                                std::ifstream(path).good() ? NotAListMessage(title) : NotAccessibleMessage(title));
        return false;
    }
    const bool chain = deleteAfter && continueWithNextFile;
    std::error_code error;
    // Has to come before the list is handed over: the callback scans the folder again and would
    // import a remaining file over and over. A file that cannot be removed is skipped for the same
    // reason.
    if (chain && !fs::remove(path, error)) {
        std::fprintf(stderr, "importOldStyleObservingList: Error deleting old observing list: %s - skipping import\n",
                     path.c_str());
        return false;
    }
    if (!services_.addObservingList) return false;
    // Everything the callback needs is captured by value, since it may run after this method has
    // returned. It also uses this, so the importer must outlive a pending add.
    services_.addObservingList(list, [this, path, title, observations, leftOut, deleteAfter, showMessage, chain](
                                         bool succeeded, const fnd::Error*) {
        if (succeeded) {
            std::string message = "The observing list \"" + title +
                                  "\" has been successfully created. You can see it using the \"Observing "
                                  "Lists\" item in the Observe menu.";
            if (leftOut == 1)
                message += " One entry named no known object and was left out.";
            else if (leftOut > 1)
                message += " " + std::to_string(leftOut) + " entries named no known object and were left out.";
            if (showMessage && services_.showAlert) services_.showAlert("Observing List Created", message);
            // The observations follow only once their list has been created, because they may link
            // to it.
            if (!observations.empty() && services_.addObservations) services_.addObservations(observations);
            if (services_.callFetchedDataListenersForKey) {
                services_.callFetchedDataListenersForKey("observations");
                services_.callFetchedDataListenersForKey("observingListsComplete");
            }
        } else if (showMessage && services_.showAlert) {
            services_.showAlert(kErrorTitle,
                                "The observing list \"" + title + "\" could not be imported. Please try again.");
        }
        if (chain) {
            // Runs after a failed add too, so one list that cannot be stored does not hold up the
            // rest. Passing true lets the step through although the mark is still set.
            importOldStyleObservingListsContinuing(true);
        } else if (deleteAfter) {
            std::error_code removeError;
            if (!fs::remove(path, removeError))
                std::fprintf(stderr, "Error deleting old observing list: %s\n", path.c_str());
        }
    });
    return true;
}

void ObservingListImport::importOldStyleObservingListsContinuing(bool continuing)
{
    if (!BeginFolderPassStep(importInProgress_, continuing, services_.inBackground, services_.userDataLoaded)) return;
    // The paths are collected before any import, because importing removes files from the folder
    // being listed.
    std::vector<fs::path> lists;
    std::error_code error;
    for (const auto& item : fs::directory_iterator(fnd::Paths::documentsDirectory(), error))
        if (IsLegacyList(item.path())) lists.push_back(item.path());
    // In name order, as the settings documents are.
    std::sort(lists.begin(), lists.end());
    // Refused files are passed over until one is accepted. With a, b and c where a is no list,
    // this step refuses a and starts b; the next scan refuses a again and starts c; the last finds
    // only a and ends the pass.
    for (const fs::path& path : lists) {
        const std::string name = path.filename().string();
        if (importOldStyleObservingList(path.string(), true, false, true)) {
            DebugLog("importOldStyleObservingListsContinuing: adding found list %s", name.c_str());
            // The mark stays set here, as the callback of the accepted list continues the pass.
            return;
        }
        std::fprintf(stderr, "importOldStyleObservingListsContinuing: FAILED to import found list %s\n", name.c_str());
    }
    // Reached when the folder holds no list that could be started, which ends the pass and lets a
    // later one begin.
    importInProgress_ = false;
}

}  // namespace app
