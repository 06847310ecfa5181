/*
 * Finds an image file by building a list of names for the current theme and taking the first that
 * is a file in the folder. The theme is read at each call and nothing is cached, so an image
 * already loaded stays as it was until it is asked for again.
 */
#include "KVUtility.h"

#include "AppTheme.h"
#include "Paths.h"

#include <QFileInfo>

namespace kit {

std::vector<std::string> KVUtility::imageCandidates(const std::string& name, const std::string& type, int theme)
{
    std::vector<const char*> suffixes;
    if (theme == AppTheme::kNightVision) {
        // For "map" and "png" this tries map_night.png, map_dark.png, then map.png.
        suffixes = {"_night", "_dark", ""};
    } else if (theme == 2 || theme == 4 || theme == 5) {
        suffixes = {"_dark", ""};
    } else {
        suffixes = {""};
    }
    std::vector<std::string> candidates;
    for (const char* suffix : suffixes) candidates.push_back(name + suffix + "." + type);
    return candidates;
}

std::optional<std::string> KVUtility::imagePathNamed_ofType(const std::string& name, const std::string& type,
                                                            const std::string& folder)
{
    const std::string images = folder.empty() ? fnd::Paths::join(fnd::Paths::bundleDirectory(), "Images") : folder;
    for (const std::string& candidate : imageCandidates(name, type, AppTheme::appTheme())) {
        // A candidate with no path, or one that names a directory, is passed over and the next is
        // tried.
        const auto path = fnd::Paths::childPath(images, candidate);
        if (path && QFileInfo(QString::fromStdString(*path)).isFile()) return path;
    }
    return std::nullopt;
}

QImage KVUtility::imageNamed_ofType(const std::string& name, const std::string& type)
{
    const auto path = imagePathNamed_ofType(name, type);
    return path ? QImage(QString::fromStdString(*path)) : QImage();
}

}  // namespace kit
