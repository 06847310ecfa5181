// The application's folder roots and the one way to put an outside name into a path.
//
// Documents:   $XDG_DATA_HOME/zenithara/Documents   (~/.local/share/zenithara/Documents)
// Caches:      $XDG_CACHE_HOME/zenithara            (~/.cache/zenithara)
// Preferences: $XDG_CONFIG_HOME/zenithara           (~/.config/zenithara): user defaults, suites, secrets
// With ZENITHARA_HOME set, these are $ZENITHARA_HOME/Documents, /Caches and /Preferences.
// The bundle (read-only resources and sky data) is what program entry sets, else
// $ZENITHARA_BUNDLE, else the build tree's resources folder, beside which the build folder holds
// the bundle files the build makes (the interface sounds).
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace fnd {

class Paths {
public:
    // The roots; each is created when missing.
    static std::string documentsDirectory();
    static std::string cachesDirectory();
    static std::string preferencesDirectory();
    static std::string bundleDirectory();
    static void setBundleDirectory(std::string path);
    // A file of the bundle by its path inside it ("Sounds/RecordOn.mp3"): in the bundle folder,
    // else, while the bundle is the build tree's own, in the build folder, where the build makes
    // some of the bundle's files; the path in the bundle folder when neither has it.
    static std::string bundleFilePath(std::string_view relative);

    // True for a plain file name: not empty, not "." or "..", no '/', '\\' or NUL, at most 255
    // bytes. Names from documents, URLs, catalogues and devices must pass this before use.
    static bool isSafeFileName(std::string_view name);
    // folder + "/" + name when name is a plain file name, else nothing.
    static std::optional<std::string> childPath(const std::string& folder, std::string_view name);

    // parent + "/" + child for names the program itself chose (no check).
    static std::string join(const std::string& parent, std::string_view child);
};

}  // namespace fnd
