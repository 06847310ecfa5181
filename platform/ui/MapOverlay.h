#pragma once

// What a map view draws over its base map: raster tile layers of an XYZ tile service, lines
// and polygons with holes. Each overlay is drawn by the renderer the view's delegate gives for
// it (MapViewDelegate); the renderer carries the drawing style and the layer's alpha.
#include "MapGeometry.h"

#include <QColor>
#include <QString>
#include <QUrl>

#include <optional>
#include <vector>

namespace ui {

class MapOverlay {
public:
    virtual ~MapOverlay() = default;
};

// A raster layer of 256-pixel tiles addressed by zoom, column and row. The address comes from a
// template in which "{z}", "{x}" and "{y}" stand for the three integers; nothing else of the
// template is replaced, so the address of a tile is the template's text and three numbers.
class MapTileOverlay : public MapOverlay {
public:
    explicit MapTileOverlay(QString urlTemplate);

    const QString& urlTemplate() const { return urlTemplate_; }
    int minimumZ() const { return minimumZ_; }
    int maximumZ() const { return maximumZ_; }
    void setZoomRange(int minimumZ, int maximumZ);

    // The tile's address; none when the template is empty, z is outside the zoom range, x or y
    // is outside 0 .. 2^z - 1, or the result is not an http(s) address with a host.
    std::optional<QUrl> urlForTile(int z, int x, int y) const;

private:
    QString urlTemplate_;
    int minimumZ_ = 0;
    int maximumZ_ = 19;
};

class MapPolyline : public MapOverlay {
public:
    explicit MapPolyline(std::vector<GeoCoordinate> points) : points_(std::move(points)) {}
    const std::vector<GeoCoordinate>& points() const { return points_; }

private:
    std::vector<GeoCoordinate> points_;
};

// An outer ring with any number of holes (rings need not repeat their first point).
class MapPolygon : public MapOverlay {
public:
    MapPolygon(std::vector<GeoCoordinate> exterior, std::vector<std::vector<GeoCoordinate>> interiors = {})
        : exterior_(std::move(exterior)), interiors_(std::move(interiors))
    {}
    const std::vector<GeoCoordinate>& exterior() const { return exterior_; }
    const std::vector<std::vector<GeoCoordinate>>& interiors() const { return interiors_; }

private:
    std::vector<GeoCoordinate> exterior_;
    std::vector<std::vector<GeoCoordinate>> interiors_;
};

// How one overlay is drawn. Tile layers use only the alpha; lines use the stroke; polygons the
// fill and the stroke.
class MapOverlayRenderer {
public:
    double alpha = 1;
    QColor strokeColor = QColor(0, 90, 255);
    QColor fillColor = QColor(0, 90, 255, 64);
    double lineWidth = 2;
};

}  // namespace ui
