// Where a sky event's map lies: the bundle file "SkyData/KMLFiles/<name>/<name>.kml", found
// through the bundle lookup (in the bundle folder, or in the build folder where the build makes
// the maps). The name comes from a cloud record, so only a name of letters, digits and
// underscores is put into the path.
#pragma once

#include <string>
#include <string_view>

namespace events {

// True for a map name of ASCII letters, digits and underscores only (not empty).
bool IsEventMapName(std::string_view name);
// The map file of the named event map; empty for a name that is refused.
std::string EventMapFilePath(std::string_view name);

}  // namespace events
