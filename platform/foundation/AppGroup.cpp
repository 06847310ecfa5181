/*
 * Picks the identifier of the shared settings suite from the user defaults, live or read straight
 * from a preferences directory's file, and falls back to the default identifier when the setting
 * is missing, of another type or unusable as a file name.
 */
#include "AppGroup.h"

#include "Files.h"
#include "OutsideJSON.h"
#include "Paths.h"
#include "UserDefaults.h"

namespace fnd {

namespace {

std::string Usable(const std::optional<std::string>& identifier)
{
    // The name is tested with ".json" too, since suitePath() appends it.
    if (identifier && Paths::isSafeFileName(*identifier) && Paths::isSafeFileName(*identifier + ".json"))
        return *identifier;
    return AppGroup::kDefaultIdentifier;
}

}  // namespace

std::string AppGroup::identifier()
{
    const nlohmann::json value = UserDefaults::standard().objectForKey(kSettingKey);
    return Usable(jsonAs<std::string>(value));
}

UserDefaults* AppGroup::suite() { return UserDefaults::suite(identifier()); }

std::string AppGroup::identifierInPreferences(const std::string& preferencesDirectory)
{
    const std::optional<std::string> text =
        Files::read(Paths::join(preferencesDirectory, "UserDefaults.json"), UserDefaults::kMaxFileSize);
    if (!text) return kDefaultIdentifier;
    return Usable(jsonMember<std::string>(parseOutsideJSON(*text), kSettingKey));
}

std::string AppGroup::suitePath(const std::string& preferencesDirectory, const std::string& identifier)
{
    return Paths::join(preferencesDirectory, identifier + ".json");
}

}  // namespace fnd
