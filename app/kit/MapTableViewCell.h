// A table cell holding a map: the base of the light-pollution cell and of the KML map cell. The
// cell is its map's delegate and draws its own tile layer (when it has one) with its own
// renderer; any other overlay gets no renderer from the cell. A 4-point border frames it.
#pragma once

#include "KVTableViewCell.h"
#include "MapView.h"

#include <memory>
#include <optional>

namespace kit {

class MapTableViewCell : public KVTableViewCell, public ui::MapViewDelegate {
public:
    static constexpr double kSpanDegrees = 0.5;
    static constexpr int kBorderWidth = 4;

    explicit MapTableViewCell(QWidget* parent = nullptr);
    ~MapTableViewCell() override;

    ui::MapView* mapView() const { return mapView_; }
    const std::shared_ptr<ui::MapTileOverlay>& tileOverlay() const { return tileOverlay_; }
    const std::shared_ptr<ui::MapOverlayRenderer>& tileOverlayRenderer() const { return tileOverlayRenderer_; }
    // Puts the cell's tile layer on the map (an empty template removes it), drawn with alpha.
    void setTileOverlay(const QString& urlTemplate, double alpha);

    // Centres the map on the place with a span of 0.5 by 0.5 degrees, fitted to the map, animated.
    // A place given before the map has its size (a cell made before the table lays it out) is
    // fitted again as the map is resized, until the user moves the map.
    void setMapLocation(ui::GeoCoordinate location);
    // Moves the map's centre there, animated, keeping the span.
    void setMapLocationNoZoom(ui::GeoCoordinate coordinate);

    std::shared_ptr<ui::MapOverlayRenderer> mapView_rendererForOverlay(
        ui::MapView* mapView, const std::shared_ptr<ui::MapOverlay>& overlay) override;

protected:
    void paintEvent(QPaintEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    ui::MapView* mapView_ = nullptr;
    std::shared_ptr<ui::MapTileOverlay> tileOverlay_;
    std::shared_ptr<ui::MapOverlayRenderer> tileOverlayRenderer_;
    std::optional<ui::GeoCoordinate> unfittedLocation_;
};

}  // namespace kit
