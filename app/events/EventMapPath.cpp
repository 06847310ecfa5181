/*
 * Checks an event map's name and builds its bundle path from it.
 */
#include "EventMapPath.h"

#include "Paths.h"

#include <algorithm>

namespace events {

bool IsEventMapName(std::string_view name)
{
    const auto allowed = [](char c) {
        return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_';
    };
    // all_of is true for an empty range, so emptiness needs its own test.
    return !name.empty() && fnd::Paths::isSafeFileName(name) && std::all_of(name.begin(), name.end(), allowed);
}

std::string EventMapFilePath(std::string_view name)
{
    if (!IsEventMapName(name)) return {};
    const std::string plain(name);
    return fnd::Paths::bundleFilePath("SkyData/KMLFiles/" + plain + "/" + plain + ".kml");
}

}  // namespace events
