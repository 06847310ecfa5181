// A document object that reads and writes itself through a settings tree: the current document
// of the application, saved copies and documents handed in by other screens. The base class knows
// the files; a subclass supplies the path of its current document and the keys.
//
// Files are written safely: the new document goes to a temporary file that is flushed to the
// disk and renamed over the old one, whose last good copy stays beside it as "<name>.bak". A
// document that is cut off, nested too deep or otherwise damaged is read as far as it is sound
// (the keys it lacks take their defaults), says what was wrong through lastReadProblem, and is
// copied aside once as "<name>.damaged" before the first save replaces it, so nothing the user
// had is lost. Keys this version does not know are kept and written back.
#pragma once

#include <string>
#include <vector>

class CSettings;

namespace app {

class SettingsBase {
public:
    SettingsBase() = default;
    virtual ~SettingsBase();
    SettingsBase(const SettingsBase&) = delete;
    SettingsBase& operator=(const SettingsBase&) = delete;

    // The current document's path; empty in the base class.
    virtual std::string defaultsPath() const { return {}; }
    // Applies a tree (every key a null or empty tree lacks takes its default); nothing here.
    virtual void readFromCSettings(const CSettings* /*list*/) {}
    // A new tree holding the document, owned by the caller; null here.
    virtual CSettings* saveToCSettings() const { return nullptr; }

    // readFromPath with the current document, with readingFromDefaults set meanwhile.
    void readFromDefaults();
    bool saveToDefaults();
    // Reads a file; one that cannot be opened reads as an empty tree, so every key takes its
    // default.
    virtual void readFromPath(const std::string& path);
    // Writes the document; false (and the old file untouched) when it could not be written.
    virtual bool saveToPath(const std::string& path);

    bool readingFromDefaults() const { return readingFromDefaults_; }
    // What was wrong with the last document read ("" when it was sound or absent).
    const std::string& lastReadProblem() const { return lastReadProblem_; }

protected:
    // Adds a sentence to what is wrong with the document being read.
    void reportReadProblem(const std::string& text);

    // Top-level value nodes of the last document read that the writer does not write (keys of
    // another version): they are appended to the next document written to the same path.
    struct KeptKey {
        std::string name, value;
    };

private:
    void keepUnknownKeys(const CSettings* read, const std::string& path);

    bool readingFromDefaults_ = false;
    std::string lastReadProblem_;
    // The path of the last document read and the keys kept from it.
    std::string keptPath_;
    std::vector<KeptKey> kept_;
    // The damaged document at this path is to be copied aside before it is replaced.
    std::string damagedPath_;
};

}  // namespace app
