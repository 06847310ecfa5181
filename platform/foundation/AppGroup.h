// The application group that the application shares with the desktop widget: one setting of the
// standard defaults names it, and both programs read the same setting, so the widget document and
// the profile's record summary land in the same suite.
#pragma once

#include <string>

namespace fnd {

class UserDefaults;

class AppGroup {
public:
    // The standard defaults' key of the group's identifier, and its default value.
    static constexpr const char* kSettingKey = "SharedAppGroup";
    static constexpr const char* kDefaultIdentifier = "group.com.vantorel.zenithara.shared";

    // The identifier in the application's standard defaults; the default when none is stored or
    // the stored one is not a plain file name.
    static std::string identifier();
    // The group's shared suite (none when it cannot be opened).
    static UserDefaults* suite();

    // For another process of the user (the widget), which must not open the application's
    // defaults for writing: the identifier read from the standard defaults file of the folder, the
    // default when the file, the key or its value is missing or unusable.
    static std::string identifierInPreferences(const std::string& preferencesDirectory);
    // The suite's file of the identifier in the folder: <folder>/<identifier>.json.
    static std::string suitePath(const std::string& preferencesDirectory, const std::string& identifier);
};

}  // namespace fnd
