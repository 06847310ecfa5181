// Observing lists of earlier versions (".skylist" files) become cloud observing lists of the
// user: one opened in the application is imported and reported; those found in the Documents
// folder are imported one after another, each deleted before its list is saved. Every entry
// becomes an object of the list (once, however often the file names it) and every dated entry an
// observation at its date, its comment, place, equipment and conditions kept in the comments and
// its legacy seeing (1 best to 10 worst) turned into the observation's scale (5 best to 1).
//
// The user's records, the alerts and the listeners come in through Services, which the
// application delegate joins to the user profile.
#pragma once

#include "Error.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

struct SkyObjectObs;

namespace app {

class ObservingList;
class SkyObjectObservation;

class ObservingListImport {
public:
    using ListPtr = std::shared_ptr<ObservingList>;
    using Observations = std::vector<std::shared_ptr<SkyObjectObservation>>;
    using SaveCompletion = std::function<void(bool succeeded, const fnd::Error* error)>;

    struct Services {
        std::function<bool()> inBackground;
        std::function<bool()> userDataLoaded;
        // Saves the new list for the user; the completion runs on the main loop.
        std::function<void(const ListPtr& list, SaveCompletion completion)> addObservingList;
        std::function<void(const Observations& observations)> addObservations;
        // Tells the user profile's data listeners of a key ("observations", "observingListsComplete").
        std::function<void(const std::string& key)> callFetchedDataListenersForKey;
        std::function<void(const std::string& title, const std::string& message)> showAlert;
    };

    explicit ObservingListImport(Services services);

    // The observation scale of a legacy seeing value: 1-2 → 5, 3-4 → 4, 5-6 → 3, 7-8 → 2,
    // 9-10 → 1, anything else 0.
    static int convertedSeeing(int legacySeeing);
    // The observation's comments of a dated entry.
    static std::string observationComments(const SkyObjectObs& entry);
    // The list and observations of a legacy list file titled title; null when it cannot be read
    // or none of its entries names a known object. Entries naming no known object are left out
    // and counted in leftOut.
    static ListPtr convert(const std::string& path, const std::string& title, Observations* observations,
                           int* leftOut = nullptr);

    // A list opened in the application: imported and reported, the file left in place.
    void importOldStyleObservingList(const std::string& path);
    // Imports one list; true when its save was started. deleteAfter with continueWithNextFile
    // deletes the file before the save (nothing is saved when that fails) and goes on with the
    // next file of the folder afterwards; deleteAfter alone deletes it after the save.
    bool importOldStyleObservingList(const std::string& path, bool deleteAfter, bool showMessage,
                                     bool continueWithNextFile);
    // One step of the Documents-folder pass over ".skylist" files.
    void importOldStyleObservingListsContinuing(bool continuing);
    bool importInProgress() const { return importInProgress_; }

private:
    Services services_;
    bool importInProgress_ = false;
};

}  // namespace app
