// The map of a saved sky event: the kit's map cell showing the overlays (lines and polygons) and
// pins of a KML file read by KMLParser, each overlay drawn with its placemark's style, and the
// map framed on all of them. The cell stays its map's delegate: the kit's cell answers for its
// own tile layer, this one for the file's shapes.
#pragma once

#include "KMLParser.h"

#include "MapTableViewCell.h"

#include <map>
#include <memory>
#include <optional>
#include <string>

namespace events {

class KMLDisplayMapTableViewCell : public kit::MapTableViewCell {
public:
    explicit KMLDisplayMapTableViewCell(QWidget* parent = nullptr);
    ~KMLDisplayMapTableViewCell() override;

    const std::string& kmlFilePath() const { return kmlFilePath_; }
    // Stores the path and, when it is not empty, loads the file.
    void setKmlFilePath(const std::string& path);
    // Reads the file at the path (nothing when there is none) and shows its shapes, framing them.
    void loadKMLFile();
    const KMLParser* kmlParser() const { return kmlParser_.get(); }
    // The shape that made a map overlay or pin; null for one the cell did not add.
    const KMLShape* shapeForOverlay(const std::shared_ptr<ui::MapOverlay>& overlay) const;

    std::shared_ptr<ui::MapOverlayRenderer> mapView_rendererForOverlay(
        ui::MapView* mapView, const std::shared_ptr<ui::MapOverlay>& overlay) override;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    // The frame of the file's shapes, shown again once the map has its size.
    std::optional<ui::GeoRegion> frame_;
    std::string kmlFilePath_;
    std::unique_ptr<KMLParser> kmlParser_;
    std::map<const ui::MapOverlay*, const KMLShape*> shapes_;
};

}  // namespace events
