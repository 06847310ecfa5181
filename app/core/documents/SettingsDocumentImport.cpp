/*
 * Turns settings documents on disk into saved-settings records. A file chosen by the user is
 * checked, given a title and handed to the services in one call. The folder pass is a chain
 * instead: a step takes the first suitable file by name, finishStep moves that file out of the
 * way, and that leads to the next step. importInProgress_ marks a running pass across these
 * asynchronous steps and is cleared when no file is left. Both routes share validateDocument,
 * which must accept a file before a record is made from it.
 */
#include "SettingsDocumentImport.h"

#include "CSettings.h"
#include "Files.h"
#include "FolderPass.h"
#include "Paths.h"
#include "SavedSettingsListEntry.h"
#include "Settings.h"
#include "Utility.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>

namespace fs = std::filesystem;

namespace app {

namespace {

constexpr int kMaxNameSuffix = 999;
constexpr int kImportedRevision = 3;

bool EndsWithSettingsDocumentImport(const std::string& text, const std::string& suffix)
{
    // The size test has to come first: for a text shorter than the suffix the unsigned subtraction
    // would wrap round.
    return text.size() >= suffix.size() && text.compare(text.size() - suffix.size(), suffix.size(), suffix) == 0;
}

fnd::Error ImportError(const std::string& message) { return fnd::Error{"SettingsDocumentImport", 1, message}; }

// "x.skyset.bak", or the first free "x.skyset-N.bak" when that is taken, so no earlier copy is
// replaced.
std::string FreeBackupPath(const std::string& path)
{
    // The added ".bak" also takes the file out of the folder pass, which accepts names ending in
    // ".skyset".
    std::string candidate = path + ".bak";
    // Existence is tested before each new candidate, so with "x.skyset.bak" and "x.skyset-1.bak"
    // present the result is "x.skyset-2.bak".
    for (int n = 1; fs::exists(candidate) && n <= kMaxNameSuffix; n++)
        candidate = path + "-" + std::to_string(n) + ".bak";
    return candidate;
}

}  // namespace

// Tests the size before parsing, so an oversized file is never loaded. The error is written just
// on failure, and callers that don't need the reason may pass null.
bool SettingsDocumentImport::validateDocument(const std::string& path, fnd::Error* error)
{
    std::error_code failed;
    const auto size = fs::file_size(path, failed);
    if (failed) {
        if (error) *error = ImportError("The file could not be read");
        return false;
    }
    // The limit itself is allowed: 4194304 bytes pass, one byte more does not.
    if (size > kMaxDocumentBytes) {
        if (error) *error = ImportError("The file is too large to be a settings document");
        return false;
    }
    SettingsReadStatus status = SettingsReadStatus::kCannotOpen;
    CSettings* tree = ReadCSettingsFile(path.c_str(), &status);
    // The name must be compared before the tree is deleted below, and the null tests must precede
    // the std::string, which can't be built from a null pointer.
    const bool whole = status == SettingsReadStatus::kOk && tree && tree->name &&
                       std::string(tree->name) == "ZenitharaSettingsVersion";
    DeleteCSettingsTree(tree);
    if (!whole && error) *error = ImportError("The file is not a complete settings document");
    return whole;
}

// Asks the service for a fresh list on each call and compares exactly, including case. Without the
// service every title counts as free.
bool SettingsDocumentImport::settingsNameStrInUse(const std::string& title) const
{
    if (!services_.savedSettingsTitles) return false;
    const std::vector<std::string> titles = services_.savedSettingsTitles();
    return std::find(titles.begin(), titles.end(), title) != titles.end();
}

// The settings read from a path, so the record's data makes a detour through a temporary file.
// True means that the copy was written and read, not that its content was sound.
bool SettingsDocumentImport::applySettings(const Record& record, Settings& settings)
{
    if (!record) return false;
    const std::string path = kit::Utility::temporaryFilePath();
    if (!kit::Utility::writeString_toPath(record->skysetData(), path)) return false;
    settings.readFromPath(path);
    std::error_code ignored;
    fs::remove(path, ignored);
    return true;
}

SettingsDocumentImport::Record SettingsDocumentImport::createSavedSettingsWithSettings(Settings& settings,
                                                                                       const std::string& name)
{
    // The document is written from the settings object itself, so the new name and description are
    // placed there for the length of the save and put back at the end.
    const std::string keptName = settings.savedSettingsName;
    const std::string keptDescription = settings.savedSettingsDescription;
    settings.savedSettingsDescription = settings.generateDefaultDescription();
    settings.savedSettingsName = name;
    const std::string path = kit::Utility::temporaryFilePath() + ".skyset";
    auto record = std::make_shared<UserSavedSettingsListEntry>();
    record->setTitle(name);
    record->setFileDescription(settings.savedSettingsDescription);
    // A failed save skips this step, and the record still comes back with its title, description
    // and revision.
    if (settings.saveToPath(path)) record->setSkysetData(fnd::Files::read(path, kMaxDocumentBytes).value_or(""));
    record->setRevision(kImportedRevision);
    std::error_code error;
    // The existence test keeps a save that left no file from being logged as a failed removal.
    if (fs::exists(path) && !fs::remove(path, error))
        std::fprintf(stderr, "Error removing file at path: %s\n", path.c_str());
    settings.savedSettingsName = keptName;
    settings.savedSettingsDescription = keptDescription;
    return record;
}

SettingsDocumentImport::Record SettingsDocumentImport::importSavedSettings(const std::string& path)
{
    const std::string fileName = fs::path(path).filename().string();
    fnd::Error error;
    if (!validateDocument(path, &error)) {
        if (services_.showAlert)
            services_.showAlert("Could Not Import Settings File Named " + fileName, error.message, {"OK"}, {});
        return nullptr;
    }
    // Drops the last extension: "M31.skyset" gives the title "M31".
    const std::string base = fs::path(path).stem().string();
    std::string name = base;
    // With "M31" and "M31 1" in use, the loop stops at "M31 2".
    for (int n = 1; settingsNameStrInUse(name) && n <= kMaxNameSuffix; n++) name = base + " " + std::to_string(n);
    // When "M31 999" is taken too, the plain base is used as a duplicate title rather than
    // refusing the import.
    if (settingsNameStrInUse(name)) name = base;

    auto record = std::make_shared<UserSavedSettingsListEntry>();
    record->setTitle(name);
    record->setSkysetData(fnd::Files::read(path, kMaxDocumentBytes).value_or(""));
    // The description is looked up in the record itself, so the document data has to be set first.
    record->setFileDescription(record->valueForKey("SavedSettingsDescription").value_or(""));
    record->setRevision(kImportedRevision);
    if (services_.addSettingsFile) services_.addSettingsFile(record, {});
    if (services_.showAlert)
        services_.showAlert("Saved Settings Imported",
                            "The Saved Settings \"" + name +
                                "\" has been successfully imported. You can find it under \"Saved Settings\" in "
                                "the Settings view.",
                            {"OK", "View"}, [this, record](const std::string& action) {
                                // The handler shares ownership of the record but holds this object
                                // by plain pointer, so the importer must outlive the alert.
                                if (action == "View" && services_.showSettings) services_.showSettings(record);
                            });
    return record;
}

// Lists the folder anew at each step, so files that arrive during a pass are found as well. This
// relies on finishStep having removed or renamed the previous file; otherwise the same name would
// come first again.
void SettingsDocumentImport::insertAddedSavedSettingsContinuing(bool continuing)
{
    if (!BeginFolderPassStep(importInProgress_, continuing, services_.inBackground, services_.userDataLoaded)) return;

    const std::string folder = fnd::Paths::documentsDirectory();
    std::vector<std::string> names;
    std::error_code failed;
    // A folder that cannot be opened yields no entries and ends the pass like an empty one.
    for (const auto& entry : fs::directory_iterator(folder, failed)) {
        const std::string name = entry.path().filename().string();
        if (EndsWithSettingsDocumentImport(name, ".skyset") && name != kCurrentSettingsName &&
            name != kGuideSettingsName && entry.is_regular_file(failed))
            names.push_back(name);
    }
    // Directory order is unspecified; sorting makes the choice of the first file predictable.
    std::sort(names.begin(), names.end());
    if (names.empty()) {
        // Clearing the mark lets a later scan start a new pass.
        importInProgress_ = false;
        return;
    }
    const std::string& name = names.front();
    const std::string path = fnd::Paths::join(folder, name);
    fnd::Error invalid;
    if (!validateDocument(path, &invalid)) {
        finishStep(path, name, false, &invalid);
        return;
    }
    auto record = std::make_shared<UserSavedSettingsListEntry>();
    record->initWithFileAtPath(path);
    if (!services_.addSettingsFile) {
        importInProgress_ = false;
        return;
    }
    // Path and name are captured by copy because the list they come from is gone when the
    // completion runs. Until then the mark stays set and the pass rests.
    services_.addSettingsFile(record, [this, path, name](bool succeeded, const fnd::Error* error) {
        finishStep(path, name, succeeded, error);
    });
}

void SettingsDocumentImport::finishStep(const std::string& path, const std::string& name, bool succeeded,
                                        const fnd::Error* error)
{
    std::error_code failed;
    if (succeeded) {
        // A file that cannot be removed ends the pass with the mark set: it is never imported twice.
        const bool removed = fs::remove(path, failed);
        insertAddedSavedSettingsContinuing(removed);
        return;
    }
    if (!error) return;
    const std::string description = error->message.empty() ? error->description() : error->message;
    std::string message;
    bool stopped = false;
    const std::string backup = FreeBackupPath(path);
    // Renaming comes first because it keeps the user's data; deletion is the fallback.
    fs::rename(path, backup, failed);
    if (!failed) {
        message = description + ". The file has been renamed " + fs::path(backup).filename().string();
    } else if (fs::remove(path, failed)) {
        message = description + ". The file could not be renamed and had to be deleted.";
    } else {
        message = description + ". The file could not be renamed or deleted. Import has stopped.";
        // The file still has its importable name, so going on would pick it again and raise the
        // same alert endlessly.
        stopped = true;
    }
    if (!services_.showAlert) {
        // With no alert there is no handler to resume the pass, so the next step is started
        // directly.
        if (!stopped) insertAddedSavedSettingsContinuing(true);
        return;
    }
    // The next step waits for the user's answer, so failures are shown one at a time. After a stop
    // the handler passes false, which does not continue the pass.
    services_.showAlert("Could Not Import Settings File Named " + name, message, {"OK"},
                        [this, stopped](const std::string&) { insertAddedSavedSettingsContinuing(!stopped); });
}

}  // namespace app
