/*
 * Keeps a whole settings document as text inside a cloud record and reads or rewrites single keys
 * of it by cutting the text at line breaks. LineBreakAt finds the breaks and ForEachPiece hands
 * out the pieces between them; looking up and replacing a value both run over it, so they agree on
 * what a line is. The class side registers each entry type under the user profile's collection
 * that holds its records.
 */
#include "SavedSettingsListEntry.h"

#include "CSettings.h"
#include "UserProfile.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <unistd.h>

namespace app {

namespace {

// Line breaks: line feed, carriage return, and the other newline characters (vertical tab, form
// feed, next line, line and paragraph separators).
size_t LineBreakAt(const std::string& text, size_t from, size_t* length)
{
    for (size_t i = from; i < text.size(); i++) {
        // The byte is taken as unsigned because plain char may be signed, and a negative value
        // would never equal 0xC2 or 0xE2.
        const unsigned char c = text[i];
        if (c == '\n' || c == '\r' || c == '\v' || c == '\f') {
            *length = 1;
            return i;
        }
        // Next line (U+0085) is the two bytes C2 85 in UTF-8. The length check keeps a lone C2 at
        // the end of the text from reading past it.
        if (c == 0xC2 && i + 1 < text.size() && static_cast<unsigned char>(text[i + 1]) == 0x85) {
            *length = 2;
            return i;
        }
        // The line and paragraph separators, U+2028 and U+2029, are E2 80 A8 and E2 80 A9. All
        // three bytes have to match, since E2 80 also begins other punctuation such as dashes.
        if (c == 0xE2 && i + 2 < text.size() && static_cast<unsigned char>(text[i + 1]) == 0x80 &&
            (static_cast<unsigned char>(text[i + 2]) == 0xA8 || static_cast<unsigned char>(text[i + 2]) == 0xA9)) {
            *length = 3;
            return i;
        }
    }
    *length = 0;
    return std::string::npos;
}

// The equals sign must follow the key directly, so "Scope" does not match "ScopeSaveLog=1", and an
// indented line does not match either. The strict size test guarantees that piece[key.size()]
// exists.
bool StartsWithKey(const std::string& piece, const std::string& key)
{
    return piece.size() > key.size() && piece.compare(0, key.size(), key) == 0 && piece[key.size()] == '=';
}

// Calls visit with each piece, without its line break, until visit returns false or the text ends.
// What follows the last break is a piece too, even when empty: "a", line feed, "b", line feed
// gives "a", "b" and "".
template <class Visit>
void ForEachPiece(const std::string& text, Visit visit)
{
    size_t start = 0, length = 0;
    for (;;) {
        const size_t end = LineBreakAt(text, start, &length);
        if (!visit(text.substr(start, end == std::string::npos ? std::string::npos : end - start))) return;
        if (end == std::string::npos) return;
        start = end + length;
    }
}

}  // namespace

// Anything but a JSON string reads as empty; asking the JSON library for a string from another
// type would throw.
std::string SavedSettingsListEntry::text(const char* key) const
{
    const nlohmann::json value = objectForKey(key);
    return value.is_string() ? value.get<std::string>() : std::string();
}

int32_t SavedSettingsListEntry::revision() const
{
    const nlohmann::json value = objectForKey("revision");
    return value.is_number_integer() ? value.get<int32_t>() : 0;
}

void SavedSettingsListEntry::initWithFileAtPath(const std::string& path)
{
    CSettings* tree = ReadCSettingsFile(path.c_str());
    setTitle(CSettings::getString(tree, "SavedSettingsName", 0, ""));
    setFileDescription(CSettings::getString(tree, "SavedSettingsDescription", 0, ""));
    // Only the leading whole number is kept, so "3.0" becomes revision 3.
    setRevision(std::atoi(CSettings::getString(tree, "ZenitharaSettingsVersion", 0, "3.0")));
    // The file is read a second time as raw bytes, because the record carries the text itself and
    // not the parsed tree. Binary mode leaves its line breaks untouched.
    std::ifstream in(path, std::ios::binary);
    std::stringstream whole;
    whole << in.rdbuf();
    setSkysetData(whole.str());
    setLocked(access(path.c_str(), W_OK) != 0);
    // This has to come after the title was taken from the document, since it only fills a gap:
    // "Winter.skyset" without a name is titled "Winter".
    if (title().empty()) setTitle(std::filesystem::path(path).stem().string());
    DeleteCSettingsTree(tree);
}

std::optional<std::string> SavedSettingsListEntry::valueForKey(const std::string& key) const
{
    std::optional<std::string> found;
    ForEachPiece(skysetData(), [&](const std::string& piece) {
        // Everything after the first equals sign is the value, so "Name=a=b" gives "a=b". "Name="
        // gives an empty string, which differs from the nullopt of an absent key. Returning !found
        // ends the walk at the first match.
        if (StartsWithKey(piece, key)) found = piece.substr(key.size() + 1);
        return !found;
    });
    return found;
}

void SavedSettingsListEntry::replaceValueForKey(const std::string& key, const std::string& value)
{
    std::string result;
    ForEachPiece(skysetData(), [&](const std::string& piece) {
        // A key the text lacks is not added. The new value must hold no line break, or its
        // remainder would become a line of its own at the next read.
        result += StartsWithKey(piece, key) ? key + "=" + value : piece;
        result += '\n';
        return true;
    });
    setSkysetData(result);
}

uint64_t UserSavedSettingsListEntry::sortOrder() const
{
    const nlohmann::json value = objectForKey("sortOrder");
    return value.is_number_unsigned() || value.is_number_integer() ? value.get<uint64_t>() : 0;
}

namespace {

// The class side of an entry class: the user profile's key of its records and whether they
// belong to a user.
template <class Entry>
void RegisterOnce(const char* className, const char* profileKey, bool userRecords)
{
    // The class is local to the template, so every entry type has its own, whose factory creates
    // exactly that type.
    class EntryClass : public ZNPFObjectClass {
    public:
        EntryClass(const char* name, const char* key, bool user)
            : ZNPFObjectClass(name, [] { return std::make_shared<Entry>(); }), key_(key), user_(user)
        {}
        std::string keyForUserProfile() const override { return key_; }
        List& arrayForUserProfile(UserProfile& profile) const override { return profile.collectionForKey(key_); }
        bool hasUserField() const override { return user_; }

    private:
        std::string key_;
        bool user_;
    };
    // The check by class name makes a repeated call do nothing, so the registered class object is
    // never replaced from here.
    if (!ZNPFObjectClass::isRegistered(className))
        ZNPFObjectClass::registerClass(std::make_shared<EntryClass>(className, profileKey, userRecords));
}

}  // namespace

void UserSavedSettingsListEntry::registerRecordClass()
{
    RegisterOnce<UserSavedSettingsListEntry>(kClassName, "settingsFiles", true);
}

// These records go to a collection of their own and are marked as having no user field, unlike the
// user's copies above.
void StaticSavedSettingsListEntry::registerRecordClass()
{
    RegisterOnce<StaticSavedSettingsListEntry>(kClassName, "staticSettingsFiles", false);
}

}  // namespace app
