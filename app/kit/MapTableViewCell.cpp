/*
 * Hosts a map inside a bordered table cell and answers the map's requests for a renderer. The tile
 * overlay and its renderer are made and dropped together. A location set while the map is not
 * visible is remembered, and the event filter applies it again on each resize until user input or
 * a later move clears it.
 */
#include "MapTableViewCell.h"

#include "KVColor.h"

#include <QEvent>
#include <QPainter>
#include <QVBoxLayout>

namespace kit {

MapTableViewCell::MapTableViewCell(QWidget* parent) : KVTableViewCell(CellStyle::Default, parent)
{
    setSelectionStyle(SelectionStyle::None);
    auto* layout = new QVBoxLayout(contentView());
    // Leaves the border's width free on each side, since the map as a child widget would paint
    // over the frame drawn by the cell.
    layout->setContentsMargins(kBorderWidth, kBorderWidth, kBorderWidth, kBorderWidth);
    mapView_ = new ui::MapView(contentView());
    mapView_->setObjectName("mapView");
    mapView_->setShowsScale(true);
    mapView_->setShowsCompass(true);
    mapView_->setShowsUserLocation(true);
    mapView_->setDelegate(this);
    mapView_->installEventFilter(this);
    layout->addWidget(mapView_);
}

// The map view belongs to its Qt parent and can outlive this destructor, so it must not keep a
// pointer to the cell as delegate.
MapTableViewCell::~MapTableViewCell() { mapView_->setDelegate(nullptr); }

void MapTableViewCell::setTileOverlay(const QString& urlTemplate, double alpha)
{
    // Needs the old overlay, so it comes before the reset.
    if (tileOverlay_) mapView_->removeOverlay(tileOverlay_);
    tileOverlay_.reset();
    tileOverlayRenderer_.reset();
    if (urlTemplate.isEmpty()) return;
    tileOverlay_ = std::make_shared<ui::MapTileOverlay>(urlTemplate);
    tileOverlayRenderer_ = std::make_shared<ui::MapOverlayRenderer>();
    tileOverlayRenderer_->alpha = alpha;
    // Added last, so that a renderer request made during the call already finds both the overlay
    // and its renderer.
    mapView_->addOverlay(tileOverlay_);
}

void MapTableViewCell::setMapLocation(ui::GeoCoordinate location)
{
    // A span fitted to a provisional size would be wrong after layout, so the place is kept for
    // eventFilter. For a visible map any older place is dropped, or a later resize would jump back
    // to it.
    if (mapView_->isVisible())
        unfittedLocation_.reset();
    else
        unfittedLocation_ = location;
    mapView_->setRegion({location, {kSpanDegrees, kSpanDegrees}}, true);
}

bool MapTableViewCell::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == mapView_ && unfittedLocation_) {
        switch (event->type()) {
        case QEvent::Resize: mapView_->setRegion({*unfittedLocation_, {kSpanDegrees, kSpanDegrees}}); break;
        // The user's own view of the map stays.
        case QEvent::MouseButtonPress:
        case QEvent::Wheel:
        case QEvent::TouchBegin:
        case QEvent::Gesture: unfittedLocation_.reset(); break;
        default: break;
        }
    }
    // The filter only observes; whether the event goes on to the map is left to the base class.
    return KVTableViewCell::eventFilter(watched, event);
}

void MapTableViewCell::setMapLocationNoZoom(ui::GeoCoordinate coordinate)
{
    unfittedLocation_.reset();
    mapView_->setCenterCoordinate(coordinate, true);
}

std::shared_ptr<ui::MapOverlayRenderer> MapTableViewCell::mapView_rendererForOverlay(
    ui::MapView* mapView, const std::shared_ptr<ui::MapOverlay>& overlay)
{
    // Overlays are compared by identity, so another overlay with the same template gets no
    // renderer.
    if (mapView != mapView_ || !overlay || overlay != tileOverlay_) return nullptr;
    return tileOverlayRenderer_;
}

void MapTableViewCell::paintEvent(QPaintEvent* event)
{
    KVTableViewCell::paintEvent(event);
    QPainter painter(this);
    QPen pen(KVColor::gray800(), kBorderWidth);
    pen.setJoinStyle(Qt::MiterJoin);
    painter.setPen(pen);
    // A pen is centred on its path, so the rectangle is inset by half the width: 2 in from each
    // edge, the 4-wide stroke covers exactly 0 to 4.
    painter.drawRect(
        QRectF(rect()).adjusted(kBorderWidth / 2.0, kBorderWidth / 2.0, -kBorderWidth / 2.0, -kBorderWidth / 2.0));
}

}  // namespace kit
