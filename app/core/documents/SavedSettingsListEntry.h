// A saved copy of the settings as a cloud record: the whole text of a settings document with the
// title, description and version that lists show. It reads and rewrites single top-level keys
// of the text it carries without parsing the whole document. The user's own copies
// ("SavedSettings") and the copies published for everybody ("StaticSavedSettings", read-only)
// derive from it.
#pragma once

#include "ZNPFObject.h"

#include <cstdint>
#include <optional>
#include <string>

namespace app {

class SavedSettingsListEntry : public ZNPFObject {
public:
    explicit SavedSettingsListEntry(std::string className) : ZNPFObject(std::move(className)) {}

    // Fills the entry from a settings file: its name (or the file's name without extension),
    // description, version and text; locked when the file is not writable.
    void initWithFileAtPath(const std::string& path);
    // The value of the first line of the text that begins with key followed by "=".
    std::optional<std::string> valueForKey(const std::string& key) const;
    // Rewrites every line that begins with key and "=" to hold the new value; every piece of the
    // text between line breaks is followed by a line feed.
    void replaceValueForKey(const std::string& key, const std::string& value);
    virtual bool userObject() const { return false; }

    std::string title() const { return text("title"); }
    void setTitle(const std::string& value) { setObject("title", value); }
    std::string fileDescription() const { return text("fileDescription"); }
    void setFileDescription(const std::string& value) { setObject("fileDescription", value); }
    std::string skysetData() const { return text("skysetData"); }
    void setSkysetData(const std::string& value) { setObject("skysetData", value); }
    int32_t revision() const;
    void setRevision(int32_t value) { setObject("revision", value); }
    bool locked() const { return objectForKey("locked") == true; }
    void setLocked(bool value) { setObject("locked", value); }

private:
    std::string text(const char* key) const;
};

// The user's own saved settings, in the order of sortOrder.
class UserSavedSettingsListEntry : public SavedSettingsListEntry {
public:
    static constexpr const char* kClassName = "SavedSettings";
    UserSavedSettingsListEntry() : SavedSettingsListEntry(kClassName) {}
    bool userObject() const override { return true; }
    uint64_t sortOrder() const;
    void setSortOrder(uint64_t value) { setObject("sortOrder", value); }
    // Registers the record class with the backend client (once).
    static void registerRecordClass();
};

// Saved settings published for everybody; never edited.
class StaticSavedSettingsListEntry : public SavedSettingsListEntry {
public:
    static constexpr const char* kClassName = "StaticSavedSettings";
    StaticSavedSettingsListEntry() : SavedSettingsListEntry(kClassName) {}
    static void registerRecordClass();
};

}  // namespace app
