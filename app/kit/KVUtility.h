// Images that follow the theme: night vision prefers "<name>_night.<ext>", then "_dark", then the
// plain image; themes 2, 4 and 5 prefer "_dark"; any other theme uses the plain image only.
#pragma once

#include <QImage>

#include <optional>
#include <string>
#include <vector>

namespace kit {

class KVUtility {
public:
    KVUtility() = delete;

    // The candidate file names for a theme, in the order they are tried.
    static std::vector<std::string> imageCandidates(const std::string& name, const std::string& type, int theme);
    // The first candidate that exists in folder (the bundle's images when empty).
    static std::optional<std::string> imagePathNamed_ofType(const std::string& name, const std::string& type,
                                                            const std::string& folder = {});
    // The image of imagePathNamed_ofType; a null image when none exists.
    static QImage imageNamed_ofType(const std::string& name, const std::string& type);
};

}  // namespace kit
