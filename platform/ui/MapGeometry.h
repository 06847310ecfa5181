#pragma once

// Places on the map and the Web Mercator projection the map view draws with. The world is the
// unit square: x runs east from longitude -180 to +180, y runs south from latitude +85.0511 to
// -85.0511 (the latitudes at which the square closes). A zoom level z makes the square
// 256 * 2^z pixels wide, the size of the tile pyramids of the XYZ tile services.
#include <QMetaType>
#include <QPointF>

namespace ui {

struct GeoCoordinate {
    double latitude = 0;  // degrees, north positive
    double longitude = 0;  // degrees, east positive
    bool operator==(const GeoCoordinate&) const = default;
};

struct GeoSpan {
    double latitudeDelta = 0;  // degrees
    double longitudeDelta = 0;  // degrees
    bool operator==(const GeoSpan&) const = default;
};

struct GeoRegion {
    GeoCoordinate center;
    GeoSpan span;
};

namespace mercator {

inline constexpr double kMaxLatitude = 85.051128779806589;
inline constexpr double kTileSize = 256;

// The world point of a coordinate (latitude clamped to the square's edge).
QPointF worldPoint(GeoCoordinate coordinate);
// The coordinate of a world point; x outside [0, 1] gives longitudes outside [-180, 180].
GeoCoordinate coordinate(QPointF world);
// The longitude brought into [-180, 180).
double normalizedLongitude(double longitude);
// The width of the world in pixels at a zoom level.
double worldSize(double zoomLevel);

}  // namespace mercator

}  // namespace ui

Q_DECLARE_METATYPE(ui::GeoCoordinate)
