// Settings documents that reach the application become saved-settings records of the user: one
// opened in the application and chosen for import (importSavedSettings), and every new ".skyset"
// file in the Documents folder, imported one after another, each deleted once its record is
// saved (the folder pass). A document that is not a whole settings document, or is too large,
// is never sent to the cloud: the pass renames it aside and says so, as for a failed save.
//
// The user's records, the alerts and the viewer come in through Services, which the application
// delegate joins to the user profile and the chart screen.
#pragma once

#include "Error.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace app {

class Settings;
class UserSavedSettingsListEntry;

class SettingsDocumentImport {
public:
    using Record = std::shared_ptr<UserSavedSettingsListEntry>;
    using SaveCompletion = std::function<void(bool succeeded, const fnd::Error* error)>;
    // An alert: title, message, action titles; the handler gets the chosen title.
    using AlertHandler = std::function<void(const std::string& action)>;

    struct Services {
        std::function<bool()> inBackground;
        std::function<bool()> userDataLoaded;
        // The titles of the user's saved settings.
        std::function<std::vector<std::string>()> savedSettingsTitles;
        // Adds the record to the user's saved settings (it gets the current user there); the
        // completion runs on the main loop.
        std::function<void(const Record& record, SaveCompletion completion)> addSettingsFile;
        std::function<void(const std::string& title, const std::string& message,
                           const std::vector<std::string>& actions, AlertHandler handler)>
            showAlert;
        std::function<void(const Record& record)> showSettings;
    };

    // Reserved documents of the application itself, never imported.
    static constexpr const char* kCurrentSettingsName = "[CurrentSettings].skyset";
    static constexpr const char* kGuideSettingsName = "[GuideSettings].skyset";
    // The largest settings document taken.
    static constexpr size_t kMaxDocumentBytes = 4u << 20;

    explicit SettingsDocumentImport(Services services) : services_(std::move(services)) {}

    // Imports a document opened in the application as a new record under a free title made from
    // its file name; reports at once. Null when the file is not a readable settings document.
    Record importSavedSettings(const std::string& path);
    bool settingsNameStrInUse(const std::string& title) const;
    // Reads a record's document into settings through a temporary copy, which is removed; false
    // without a record or when the copy cannot be written.
    static bool applySettings(const Record& record, Settings& settings);
    // An unsaved record of the settings under name, described by the settings' default
    // description; the settings keep their own name and description.
    static Record createSavedSettingsWithSettings(Settings& settings, const std::string& name);
    // Starts the Documents-folder pass unless one is running.
    void scanForNewSettingsFiles() { insertAddedSavedSettingsContinuing(false); }
    // One step of the pass: imports the first new document in the folder.
    void insertAddedSavedSettingsContinuing(bool continuing);
    bool importInProgress() const { return importInProgress_; }

    // Checks that the file is a whole settings document of a sane size; false with the reason.
    static bool validateDocument(const std::string& path, fnd::Error* error);

private:
    void finishStep(const std::string& path, const std::string& name, bool succeeded, const fnd::Error* error);

    Services services_;
    bool importInProgress_ = false;
};

}  // namespace app
