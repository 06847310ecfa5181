/*
 * Turns the shapes of a KML file into map overlays and pins and frames the map on them.
 * loadKMLFile() parses the file, adds its shapes and records in shapes_ which shape made which
 * overlay. When the map asks for a renderer, that record leads back to the shape and so to its
 * style. The computed frame is also kept for resizeEvent(), which applies it once more when the
 * cell has a real size.
 */
#include "KMLDisplayMapTableViewCell.h"

#include <QLayout>

#include <algorithm>
#include <cmath>
#include <filesystem>

namespace events {

namespace {

ui::GeoCoordinate Geo(const KMLCoordinate& c) { return {c.latitude, c.longitude}; }

std::vector<ui::GeoCoordinate> Geo(const std::vector<KMLCoordinate>& points)
{
    std::vector<ui::GeoCoordinate> out;
    out.reserve(points.size());
    for (const KMLCoordinate& c : points) out.push_back(Geo(c));
    return out;
}

}  // namespace

KMLDisplayMapTableViewCell::KMLDisplayMapTableViewCell(QWidget* parent) : kit::MapTableViewCell(parent)
{
    setObjectName("KMLDisplayMapTableViewCell");
}

KMLDisplayMapTableViewCell::~KMLDisplayMapTableViewCell() = default;

void KMLDisplayMapTableViewCell::setKmlFilePath(const std::string& path)
{
    kmlFilePath_ = path;
    if (!path.empty()) loadKMLFile();
}

void KMLDisplayMapTableViewCell::loadKMLFile()
{
    std::error_code error;
    // The overload with an error code does not throw: a path that is missing or cannot be examined
    // simply counts as no file, and the map stays as it is.
    if (kmlFilePath_.empty() || !std::filesystem::is_regular_file(kmlFilePath_, error)) return;
    // The parser is kept after the parse because shapes_ holds bare pointers to its shapes and the
    // renderers ask it for their styles.
    kmlParser_ = std::make_unique<KMLParser>(kmlFilePath_);
    kmlParser_->parseKML();
    // The frame: latitudes as they are; longitudes in the half-turn window that holds them most
    // tightly, so that a path across the date line is framed as one piece.
    double north = -90, south = 90;
    std::vector<double> longitudes;
    auto include = [&](const std::vector<KMLCoordinate>& points) {
        for (const KMLCoordinate& c : points) {
            north = std::max(north, c.latitude);
            south = std::min(south, c.latitude);
            longitudes.push_back(c.longitude);
        }
    };
    for (const auto& shape : kmlParser_->overlays()) {
        std::shared_ptr<ui::MapOverlay> overlay;
        if (shape->kind == KMLGeometry::Kind::Polygon) {
            std::vector<std::vector<ui::GeoCoordinate>> holes;
            for (const auto& ring : shape->interiors) holes.push_back(Geo(ring));
            overlay = std::make_shared<ui::MapPolygon>(Geo(shape->points), std::move(holes));
        } else {
            overlay = std::make_shared<ui::MapPolyline>(Geo(shape->points));
        }
        // Recorded before the overlay is added, so a renderer requested during addOverlay()
        // already finds its shape.
        shapes_[overlay.get()] = shape.get();
        mapView()->addOverlay(overlay);
        include(shape->points);
    }
    for (const auto& shape : kmlParser_->points()) {
        auto pin = std::make_shared<ui::MapAnnotation>();
        // Relies on each point shape having at least one coordinate.
        pin->coordinate = Geo(shape->points.front());
        pin->title = QString::fromStdString(shape->title);
        pin->canShowCallout = true;
        mapView()->addAnnotation(pin);
        include(shape->points);
    }
    if (north < south || longitudes.empty()) return;
    double west = 180, east = -180, west360 = 360, east360 = 0;
    for (double lon : longitudes) {
        west = std::min(west, lon);
        east = std::max(east, lon);
        const double wrapped = lon < 0 ? lon + 360 : lon;
        west360 = std::min(west360, wrapped);
        east360 = std::max(east360, wrapped);
    }
    // Longitudes 175 and -165 span 340 degrees as they are, but 175 to 195, only 20, when
    // negatives are raised by 360. The narrower window wins; its centre 185 is then brought back
    // to -175 by std::remainder.
    if (east360 - west360 < east - west) {
        west = west360;
        east = east360;
    }
    ui::GeoRegion region;
    region.center = {(north + south) / 2, std::remainder((east + west) / 2, 360.0)};
    // The lower limit of 0.01 degrees keeps a file with a single point from giving a region of no
    // size.
    region.span = {std::max(0.01, north - south), std::max(0.01, east - west)};
    frame_ = region;
    mapView()->setRegion(region);
}

void KMLDisplayMapTableViewCell::resizeEvent(QResizeEvent* event)
{
    kit::MapTableViewCell::resizeEvent(event);
    // A map framed before it was laid out fitted the frame to a placeholder size.
    if (frame_ && width() > 100 && height() > 100) {
        // The map gets its size from the cell's layouts: lay them out now.
        for (QWidget* box : {static_cast<QWidget*>(this), contentView()})
            if (QLayout* layout = box->layout()) layout->activate();
        mapView()->setRegion(*frame_);
        // Cleared after one use, so later resizes do not pull the map back from where the user has
        // moved it.
        frame_.reset();
    }
}

const KMLShape* KMLDisplayMapTableViewCell::shapeForOverlay(const std::shared_ptr<ui::MapOverlay>& overlay) const
{
    const auto found = shapes_.find(overlay.get());
    return found == shapes_.end() ? nullptr : found->second;
}

std::shared_ptr<ui::MapOverlayRenderer> KMLDisplayMapTableViewCell::mapView_rendererForOverlay(
    ui::MapView* mapView, const std::shared_ptr<ui::MapOverlay>& overlay)
{
    // The kit's cell draws its own tile layer; the file's shapes get a renderer in their style.
    if (auto tiles = kit::MapTableViewCell::mapView_rendererForOverlay(mapView, overlay)) return tiles;
    const KMLShape* shape = shapeForOverlay(overlay);
    if (mapView != this->mapView() || !shape) return nullptr;
    auto renderer = ui::MapViewDelegate::mapView_rendererForOverlay(mapView, overlay);
    KMLRenderer style;
    // Without a style for the shape, the default renderer is returned unchanged; it may be null if
    // the map's default made none.
    if (!renderer || !kmlParser_ || !kmlParser_->rendererForOverlay(shape, &style)) return renderer;
    if (style.styled) {
        renderer->strokeColor = style.strokeColor;
        renderer->fillColor = style.fillColor;
        renderer->lineWidth = style.lineWidth;
    }
    return renderer;
}

}  // namespace events
