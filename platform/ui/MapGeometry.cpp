/*
 * Converts between degrees and the unit square of the map projection with stateless functions;
 * worldPoint and coordinate undo each other for latitudes within the clamp.
 */
#include "MapGeometry.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace ui::mercator {

QPointF worldPoint(GeoCoordinate coordinate)
{
    const double latitude = std::clamp(coordinate.latitude, -kMaxLatitude, kMaxLatitude);
    const double phi = latitude * std::numbers::pi / 180;
    const double x = (coordinate.longitude + 180) / 360;
    // The equator gives log(tan(pi/4)) = 0 and so y = 0.5. Without the clamp above, latitude -90
    // would take the logarithm of zero.
    const double y = 0.5 - std::log(std::tan(std::numbers::pi / 4 + phi / 2)) / (2 * std::numbers::pi);
    return {x, y};
}

GeoCoordinate coordinate(QPointF world)
{
    const double longitude = world.x() * 360 - 180;
    const double n = std::numbers::pi * (1 - 2 * world.y());
    const double latitude = std::atan(std::sinh(n)) * 180 / std::numbers::pi;
    return {latitude, longitude};
}

double normalizedLongitude(double longitude)
{
    // fmod keeps the sign of its dividend: 190 gives 10 and so -170, while -190 gives -10, lifted
    // to 350 and so 170.
    double wrapped = std::fmod(longitude + 180, 360);
    if (wrapped < 0) wrapped += 360;
    return wrapped - 180;
}

double worldSize(double zoomLevel) { return kTileSize * std::exp2(zoomLevel); }

}  // namespace ui::mercator
