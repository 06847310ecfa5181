/*
 * Reads a settings document into a subclass's fields and writes it back, so that a damaged file or
 * a key this program does not know survives the round trip. Reading parses the file to a tree,
 * falls back on the ".bak" copy when the file is damaged, and hands the tree to the subclass. It
 * also leaves two things for a later save: the path found damaged and the unknown keys with the
 * path they came from. Saving uses both, so they take effect only when the same path string is
 * read first and then saved.
 */
#include "SettingsBase.h"

#include "CSettings.h"
#include "FilePresenterForDocumentsDirectory.h"
#include "Paths.h"

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <set>
#include <system_error>

namespace app {

namespace {

namespace fs = std::filesystem;

// Empty for kCannotOpen because readFromPath words that case itself.
const char* ProblemText(SettingsReadStatus status)
{
    switch (status) {
    case SettingsReadStatus::kOk:
    case SettingsReadStatus::kCannotOpen: return "";
    case SettingsReadStatus::kUnclosedObject: return "the file was cut off inside an object";
    case SettingsReadStatus::kEmpty: return "it holds no settings";
    case SettingsReadStatus::kTooDeep: return "its objects are nested too deeply";
    case SettingsReadStatus::kLineTooLong: return "a line is too long";
    case SettingsReadStatus::kOutOfMemory: return "there was not enough memory to read it";
    }
    return "it cannot be read";
}

// The error_code overload does not throw, so a path that cannot be examined counts as absent.
bool Exists(const std::string& path)
{
    std::error_code error;
    return fs::exists(path, error);
}

// Temporary files that a writer killed before its rename left beside path ("<path>.tmp-PID-N"
// of a process that no longer runs) are removed.
void RemoveStaleTemporaries(const std::string& path)
{
    const fs::path target(path);
    const std::string prefix = target.filename().string() + ".tmp-";
    std::error_code error;
    for (const fs::directory_entry& entry : fs::directory_iterator(target.parent_path(), error)) {
        const std::string name = entry.path().filename().string();
        if (name.compare(0, prefix.size(), prefix) != 0) continue;
        // Parsing stops at the second hyphen: a name ending in ".tmp-4321-2" gives 4321.
        const long pid = std::strtol(name.c_str() + prefix.size(), nullptr, 10);
        // Signal 0 delivers nothing and only tests for the process. ESRCH alone proves it gone;
        // EPERM means it runs under another user, so its file stays. The pid > 0 test matters
        // because kill treats zero and negative numbers as process groups.
        if (pid > 0 && kill(static_cast<pid_t>(pid), 0) != 0 && errno == ESRCH) fs::remove(entry.path(), error);
    }
}

}  // namespace

SettingsBase::~SettingsBase() = default;

void SettingsBase::readFromDefaults()
{
    readingFromDefaults_ = true;
    readFromPath(defaultsPath());
    readingFromDefaults_ = false;
}

// Problems of one read pile up, separated by spaces, until the next readFromPath clears them.
void SettingsBase::reportReadProblem(const std::string& text)
{
    if (!lastReadProblem_.empty()) lastReadProblem_ += " ";
    lastReadProblem_ += text;
    std::fprintf(stderr, "zenithara: %s\n", text.c_str());
}

bool SettingsBase::saveToDefaults() { return saveToPath(defaultsPath()); }

void SettingsBase::readFromPath(const std::string& path)
{
    lastReadProblem_.clear();
    SettingsReadStatus status = SettingsReadStatus::kCannotOpen;
    CSettings* tree = ReadCSettingsFile(path.c_str(), &status);
    // The existence test separates a damaged document from a missing one, which is no problem and
    // reports nothing.
    if (status != SettingsReadStatus::kOk && Exists(path)) {
        // A damaged document: its last good copy when there is one, else what of it is sound.
        const std::string what =
            status == SettingsReadStatus::kCannotOpen ? "it cannot be opened" : ProblemText(status);
        damagedPath_ = path;
        bool fromBackup = false;
        SettingsReadStatus backupStatus = SettingsReadStatus::kCannotOpen;
        if (CSettings* backup = ReadCSettingsFile((path + ".bak").c_str(), &backupStatus)) {
            fromBackup = backupStatus == SettingsReadStatus::kOk;
            // One of the two trees is freed here, so a single tree remains to be deleted at the
            // end.
            DeleteCSettingsTree(fromBackup ? tree : backup);
            if (fromBackup) tree = backup;
        }
        lastReadProblem_ = "The settings file " + path + " is damaged (" + what + "); " +
                           (fromBackup ? "its previous copy was read instead."
                            : tree     ? "what could be read was kept and the rest has its default values."
                                       : "every setting has its default value.");
        std::fprintf(stderr, "zenithara: %s\n", lastReadProblem_.c_str());
    }
    // A missing document is a single empty node, so every key takes its default.
    if (!tree) tree = new CSettings("", "");
    // Must come before the tree is deleted, as the names and values are copied out of its nodes.
    keepUnknownKeys(tree, path);
    readFromCSettings(tree);
    DeleteCSettingsTree(tree);
}

// The known names are found by writing the present settings out and collecting the top-level keys,
// so no separate list needs upkeep. Nodes without a value or a name are not kept.
void SettingsBase::keepUnknownKeys(const CSettings* read, const std::string& path)
{
    keptPath_ = path;
    kept_.clear();
    CSettings* written = saveToCSettings();
    if (!written) return;
    std::set<std::string> known;
    for (const CSettings* node = written; node; node = node->next) known.insert(node->name);
    DeleteCSettingsTree(written);
    for (const CSettings* node = read; node; node = node->next) {
        if (!node->value || !*node->name || known.count(node->name)) continue;
        kept_.push_back({node->name, node->value});
    }
}

bool SettingsBase::saveToPath(const std::string& path)
{
    if (path.empty()) return false;
    CSettings* tree = saveToCSettings();
    if (!tree) return false;
    // Another path gets none of these keys, so one document's unknown keys do not leak into a copy
    // saved elsewhere.
    if (path == keptPath_)
        for (const KeptKey& key : kept_) CSettings::appendString(tree, key.name.c_str(), key.value.c_str());

    // The folder watcher does not report the application's own documents.
    if (fs::path(path).parent_path() == fs::path(fnd::Paths::documentsDirectory()))
        FilePresenterForDocumentsDirectory::willWriteIntoDocuments();
    std::error_code error;
    // This branch leaves ".bak" untouched, so the last good copy outlives the damage.
    if (path == damagedPath_) {
        // The damaged document goes aside once, whole, before anything replaces it.
        fs::copy_file(path, path + ".damaged", fs::copy_options::overwrite_existing, error);
        damagedPath_.clear();
    } else if (Exists(path)) {
        // The previous document, when it reads whole, is the backup.
        SettingsReadStatus status = SettingsReadStatus::kCannotOpen;
        // Parsed only for its status; a document that does not read whole must not replace a good
        // backup.
        DeleteCSettingsTree(ReadCSettingsFile(path.c_str(), &status));
        if (status == SettingsReadStatus::kOk) {
            const std::string backup = path + ".bak";
            const std::string next = backup + ".new";
            // Copying to ".new" and then renaming means an interrupted or failed copy leaves the
            // old backup intact.
            if (fs::copy_file(path, next, fs::copy_options::overwrite_existing, error)) fs::rename(next, backup, error);
        }
    }
    RemoveStaleTemporaries(path);
    const bool ok = WriteCSettingsFile(tree, path.c_str(), 0);
    DeleteCSettingsTree(tree);
    return ok;
}

}  // namespace app
