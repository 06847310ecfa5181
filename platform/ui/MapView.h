#pragma once

// A map on Web Mercator: the offline base map (land and borders), raster tile layers fetched
// from XYZ tile services, lines and polygons, annotations (pins, markers, dots) with callouts,
// the user's position, a scale and a north mark. The user pans with the mouse or a finger,
// zooms with the wheel or a pinch, and a long press reports its place. A night-vision tint is
// painted over everything and lets every press through.
//
// Tiles are outside input: a tile's address is its layer's template with three integers, a
// reply larger than maximumTileReplyBytes is dropped unread, and a reply is decoded by the
// graphics layer's bounded image readers; a tile that does not decode is neither drawn nor
// cached (and is not asked for again while the layer stays on the map). Tiles are fetched by the
// program's URL session on its own thread, at most six connections to a host at once, and the
// replies come back on the main run loop (which runs inside Qt's event loop).
#include "MapAnnotation.h"
#include "MapGeometry.h"
#include "MapOverlay.h"

#include <QColor>
#include <QElapsedTimer>
#include <QImage>
#include <QPointer>
#include <QSet>
#include <QTimer>
#include <QWidget>

#include <memory>
#include <optional>
#include <vector>

class QVariantAnimation;

namespace net {
struct HTTPResponse;
class URLSessionTask;
}  // namespace net
namespace fnd {
struct Error;
}

namespace ui {

class MapBaseMap;
class MapTileCache;
class MapView;

// Gives the renderer of each overlay when it is added; no renderer: the overlay is not drawn.
class MapViewDelegate {
public:
    virtual ~MapViewDelegate() = default;
    // By default every overlay is drawn with a default renderer.
    virtual std::shared_ptr<MapOverlayRenderer> mapView_rendererForOverlay(MapView* mapView,
                                                                           const std::shared_ptr<MapOverlay>& overlay);
};

class MapView : public QWidget {
    Q_OBJECT

public:
    explicit MapView(QWidget* parent = nullptr);
    ~MapView() override;

    // The delegate is not owned; it must outlive the map or be reset first.
    void setDelegate(MapViewDelegate* delegate) { delegate_ = delegate; }
    MapViewDelegate* delegate() const { return delegate_; }

    // What is shown. A region's span is fitted to the view's shape (the larger of the two
    // zooms that show the span's width and height), so region() may be larger than asked.
    GeoRegion region() const;
    void setRegion(const GeoRegion& region, bool animated = false);
    GeoRegion regionThatFits(const GeoRegion& region) const;
    GeoCoordinate centerCoordinate() const { return center_; }
    void setCenterCoordinate(GeoCoordinate center, bool animated = false);
    // The continuous zoom level: the world is 256 * 2^zoom pixels wide (0 .. 20).
    double zoomLevel() const { return zoom_; }
    void setZoomLevel(double zoom);
    bool isAnimating() const;

    // Widget points and coordinates, at the view's present centre and zoom.
    QPointF pointForCoordinate(GeoCoordinate coordinate) const;
    GeoCoordinate coordinateForPoint(QPointF point) const;

    // Overlays, drawn in the order added, above the base map and below the annotations.
    void addOverlay(const std::shared_ptr<MapOverlay>& overlay);
    void removeOverlay(const std::shared_ptr<MapOverlay>& overlay);
    std::vector<std::shared_ptr<MapOverlay>> overlays() const;
    std::shared_ptr<MapOverlayRenderer> rendererForOverlay(const std::shared_ptr<MapOverlay>& overlay) const;

    // Tiles: the cache (MapTileCache::shared() unless set) and the largest reply read.
    void setTileCache(std::shared_ptr<MapTileCache> cache);
    MapTileCache* tileCache() const { return tileCache_.get(); }
    void setMaximumTileReplyBytes(qint64 bytes) { maximumTileReplyBytes_ = bytes; }
    // Tiles being fetched or read from the disk cache now.
    int pendingTileCount() const;
    // Tiles that were refused (not an image, truncated, too large, HTTP error) so far.
    int failedTileCount() const { return failedTiles_.size(); }
    // A tile's picture from the bytes of its reply; null when they are no PNG or JPEG or declare
    // a picture larger than a tile.
    static QImage decodeTile(const QByteArray& bytes);
    // Tiles larger than this on a side are refused before they are decoded.
    static constexpr int kMaxTileSide = 1024;

    // The offline base map (MapBaseMap::world() unless set; null: water only) and its colours.
    void setBaseMap(std::shared_ptr<const MapBaseMap> baseMap);
    void setBaseMapColors(QColor water, QColor land, QColor borders);

    // Annotations.
    void addAnnotation(const std::shared_ptr<MapAnnotation>& annotation);
    void removeAnnotation(const std::shared_ptr<MapAnnotation>& annotation);
    void removeAnnotations();
    const std::vector<std::shared_ptr<MapAnnotation>>& annotations() const { return annotations_; }
    void annotationChanged(const std::shared_ptr<MapAnnotation>& annotation);
    void selectAnnotation(const std::shared_ptr<MapAnnotation>& annotation, bool animated = false);
    void deselectAnnotation();
    std::shared_ptr<MapAnnotation> selectedAnnotation() const { return selected_.lock(); }
    // The annotation whose shape is under a widget point, if any (topmost first).
    std::shared_ptr<MapAnnotation> annotationAtPoint(QPointF point) const;
    // The callout's frame in widget points while one shows.
    std::optional<QRectF> calloutRect() const;

    // The device's position, drawn as a blue dot when shown.
    void setShowsUserLocation(bool shows);
    bool showsUserLocation() const { return showsUserLocation_; }
    void setUserLocation(std::optional<GeoCoordinate> location);
    std::optional<GeoCoordinate> userLocation() const { return userLocation_; }
    void setShowsScale(bool shows);
    void setShowsCompass(bool shows);

    // A long press: the finger or mouse held this long within a few points (seconds).
    void setLongPressMinimumDuration(double seconds) { longPressSeconds_ = seconds; }
    double longPressMinimumDuration() const { return longPressSeconds_; }

    // A colour painted over the whole map (invalid: none). Presses go through to the map.
    void setNightVisionTint(QColor tint);
    QColor nightVisionTint() const { return nightTint_; }
    // Night vision: everything the map draws becomes dim red on black (its brightness in red).
    void setNightVisionRendering(bool on);
    bool nightVisionRendering() const { return nightRendering_; }

    // Draws the map into a painter of the view's size (the paint event does the same).
    void render(QPainter& painter);

signals:
    void regionDidChange(bool animated);
    void longPressBegan(ui::GeoCoordinate coordinate, QPointF point);
    void annotationSelected(ui::MapAnnotation* annotation);
    void annotationDeselected();
    void tileFailed(QUrl url, QString reason);
    // A tile arrived (from the network or the disk cache) and was drawn.
    void tileLoaded(QUrl url);

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    bool event(QEvent* event) override;

private:
    struct OverlayEntry {
        std::shared_ptr<MapOverlay> overlay;
        std::shared_ptr<MapOverlayRenderer> renderer;
    };

    QPointF centerWorld() const;
    double worldSize() const;
    void zoomAround(QPointF point, double newZoom);
    void panBy(QPointF delta);
    void setCenterWorld(QPointF world);
    void regionChanged(bool animated);
    void animateTo(GeoCoordinate center, double zoom);

    void renderContent(QPainter& painter);
    // Drops the drawn base map (its colours, map or the view's size changed).
    void dropBaseMapPicture();
    void drawBaseMap(QPainter& painter);
    void drawTiles(QPainter& painter, const MapTileOverlay& overlay, const MapOverlayRenderer& renderer);
    bool drawFallbackTile(QPainter& painter, const MapTileOverlay& overlay, int z, int x, int y, const QRectF& target);
    void drawVector(QPainter& painter, const MapOverlay& overlay, const MapOverlayRenderer& renderer);
    void drawAnnotation(QPainter& painter, const MapAnnotation& annotation);
    void drawCallout(QPainter& painter, const MapAnnotation& annotation);
    void drawScale(QPainter& painter);
    void drawCompass(QPainter& painter);
    QRectF annotationShape(const MapAnnotation& annotation) const;

    void requestTile(const QUrl& url);
    void tileReplyFinished(const QUrl& url, const net::HTTPResponse& response, const fnd::Error* error);
    bool acceptTile(const QString& key, const QByteArray& bytes, bool store);
    void refuseTile(const QUrl& url, const QString& reason);

    MapViewDelegate* delegate_ = nullptr;
    GeoCoordinate center_;
    double zoom_ = 1;
    std::vector<OverlayEntry> overlays_;
    std::vector<std::shared_ptr<MapAnnotation>> annotations_;
    std::weak_ptr<MapAnnotation> selected_;
    std::shared_ptr<const MapBaseMap> baseMap_;
    bool baseMapSet_ = false;
    QColor waterColor_ = QColor(170, 205, 230);
    QColor landColor_ = QColor(236, 232, 220);
    QColor borderColor_ = QColor(150, 140, 150);
    std::shared_ptr<MapTileCache> tileCache_;
    // The tiles being fetched, cancelled when the map goes.
    std::vector<std::shared_ptr<net::URLSessionTask>> tileTasks_;
    qint64 maximumTileReplyBytes_ = 2 * 1024 * 1024;
    QSet<QString> loadingTiles_;
    QSet<QString> failedTiles_;
    bool showsUserLocation_ = false;
    std::optional<GeoCoordinate> userLocation_;
    bool showsScale_ = false;
    bool showsCompass_ = false;
    QColor nightTint_;
    bool nightRendering_ = false;
    // The base map drawn once for a zoom over the view and a margin around it, so that panning
    // only copies it: the picture, its zoom, and the world point of its top-left corner.
    QImage baseCache_;
    double baseCacheZoom_ = -1;
    QPointF baseCacheOrigin_;
    double longPressSeconds_ = 0.5;
    QTimer longPressTimer_;
    QVariantAnimation* animation_ = nullptr;
    // The press being followed: where it began, where it is, whether it became a pan or a long press.
    std::optional<QPointF> pressStart_;
    QPointF lastPoint_;
    bool panning_ = false;
    bool longPressed_ = false;
};

}  // namespace ui
