#pragma once

// The offline base map: land polygons and country borders, read from the compact file the
// build makes from Natural Earth outlines. File layout (little-endian): the 8 bytes "ZNMAP01\n",
// then two sections, land rings and border lines, each a uint32 count of polylines followed by,
// for each, a uint32 point count and that many pairs of int32 longitude and latitude in
// 1e-5 degrees. A file whose counts do not fit its size is refused.
#include "MapGeometry.h"

#include <QPainterPath>

#include <memory>
#include <string>
#include <vector>

namespace ui {

class MapBaseMap {
public:
    using Line = std::vector<GeoCoordinate>;

    MapBaseMap(const std::vector<Line>& landRings, const std::vector<Line>& borders);

    // Null (and the reason in *error) when the file is missing or not sound.
    static std::shared_ptr<const MapBaseMap> readFile(const std::string& path, std::string* error = nullptr);
    static std::shared_ptr<const MapBaseMap> fromBytes(const QByteArray& bytes, std::string* error = nullptr);
    // The bundle's world map ("Maps/WorldBaseMap.bin"), read once; null when the build has none.
    static std::shared_ptr<const MapBaseMap> world();

    // Both in world units (the unit square of the projection).
    const QPainterPath& land() const { return land_; }
    const QPainterPath& borders() const { return borders_; }

private:
    QPainterPath land_;
    QPainterPath borders_;
};

}  // namespace ui
