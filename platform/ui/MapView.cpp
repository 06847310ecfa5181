/*
 * Draws a map that can be panned and zoomed, computing positions from center_, zoom_ and the
 * widget's size, which mouse, wheel, pinch and animation code changes. Painting goes from the base
 * map through overlays and annotations to the controls. A tile missing from memory is requested
 * during painting, looked for on disk, then fetched over HTTP, and its arrival schedules another
 * paint; loadingTiles_ and failedTiles_ keep repeated paints from asking again. Pans and
 * animations repaint at each step but emit regionDidChange only when they end.
 */
#include "MapView.h"

#include "ImageFiles.h"
#include "MapBaseMap.h"
#include "MapTileCache.h"

#include <QBuffer>
#include <QGestureEvent>
#include <QImageReader>
#include <QMouseEvent>
#include <QNativeGestureEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPinchGesture>
#include <QPointer>
#include <QVariantAnimation>
#include <QWheelEvent>

#include <Error.h>
#include <URLError.h>
#include <URLSession.h>

#include <algorithm>
#include <cmath>
#include <numbers>

namespace ui {

namespace {

constexpr double kMinZoom = 0;
constexpr double kMaxZoom = 20;
// A press that moves further than this (points) is a pan, not a tap or a long press.
constexpr double kTapSlop = 6;
// Metres at the equator (WGS 84) of the map projection's own sphere.
constexpr double kEarthCircumference = 40075016.686;  // not a length constant

// A tile service is asked for at most this many tiles at once, as browsers do: a view's first
// frame asks for a few dozen, which must not open a connection each.
constexpr long kTileConnectionsPerHost = 6;
constexpr int kMaxTileRedirects = 3;

// The session of every map's tiles: the program's HTTP stack with a bound on connections to a host.
net::URLSession& TileSession()
{
    // The configuration lambda runs once, at the first fetch; later calls return the same session,
    // so the connection bound holds for all maps together.
    static net::URLSession session([] {
        net::URLSession::Configuration configuration;
        configuration.maxConnectionsPerHost = kTileConnectionsPerHost;
        return configuration;
    }());
    return session;
}

// The size an image's header declares, read without decoding a pixel; invalid when the header
// gives none.
QSize DeclaredSize(const QByteArray& bytes)
{
    QBuffer buffer;
    buffer.setData(bytes);
    if (!buffer.open(QIODevice::ReadOnly)) return {};
    QImageReader reader(&buffer);
    return reader.size();
}

// The path is in units of the unit square and so independent of the zoom; drawVector scales it
// with the painter's transform. No points give an empty path.
QPainterPath WorldPath(const std::vector<GeoCoordinate>& points, bool closed)
{
    QPainterPath path;
    if (points.empty()) return path;
    path.moveTo(mercator::worldPoint(points.front()));
    for (size_t i = 1; i < points.size(); ++i) path.lineTo(mercator::worldPoint(points[i]));
    if (closed) path.closeSubpath();
    return path;
}

}  // namespace

std::shared_ptr<MapOverlayRenderer> MapViewDelegate::mapView_rendererForOverlay(MapView*,
                                                                                const std::shared_ptr<MapOverlay>&)
{
    // A fresh renderer for each call, so that changing the style of one overlay does not touch
    // another.
    return std::make_shared<MapOverlayRenderer>();
}

MapView::MapView(QWidget* parent) : QWidget(parent)
{
    // Tells Qt not to clear the background first. This relies on renderContent beginning with a
    // fill of the whole view.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setAttribute(Qt::WA_AcceptTouchEvents);
    setFocusPolicy(Qt::WheelFocus);
    grabGesture(Qt::PinchGesture);
    longPressTimer_.setSingleShot(true);
    connect(&longPressTimer_, &QTimer::timeout, this, [this] {
        // A timeout without a held button, or during a pan, means nothing. Once longPressed_ is
        // set, the release no longer counts as a tap.
        if (!pressStart_ || panning_) return;
        longPressed_ = true;
        emit longPressBegan(coordinateForPoint(lastPoint_), lastPoint_);
    });
}

MapView::~MapView()
{
    // The completions hold only a QPointer to the view, so a reply that still arrives after this
    // finds none.
    for (const auto& task : tileTasks_) task->cancel();
}

// MARK: - Region and projection

double MapView::worldSize() const { return mercator::worldSize(zoom_); }

QPointF MapView::centerWorld() const { return mercator::worldPoint(center_); }

QPointF MapView::pointForCoordinate(GeoCoordinate coordinate) const
{
    const QPointF world = mercator::worldPoint(coordinate);
    const QPointF center = centerWorld();
    double dx = world.x() - center.x();
    // Rounding leaves dx within -0.5 to 0.5. With the centre at longitude 179 (x 0.9972) and the
    // place at -179 (x 0.0028), dx goes from -0.9944 to 0.0056, just east of the centre.
    dx -= std::round(dx);  // the copy of the world nearest the centre
    const double size = worldSize();
    return {width() / 2.0 + dx * size, height() / 2.0 + (world.y() - center.y()) * size};
}

GeoCoordinate MapView::coordinateForPoint(QPointF point) const
{
    const double size = worldSize();
    const QPointF center = centerWorld();
    QPointF world(center.x() + (point.x() - width() / 2.0) / size, center.y() + (point.y() - height() / 2.0) / size);
    // Points above or below the world give its edge latitude. x may leave the unit range here,
    // because the longitude is wrapped afterwards.
    world.setY(std::clamp(world.y(), 0.0, 1.0));
    GeoCoordinate coordinate = mercator::coordinate(world);
    coordinate.longitude = mercator::normalizedLongitude(coordinate.longitude);
    return coordinate;
}

GeoRegion MapView::region() const
{
    const GeoCoordinate top = coordinateForPoint({width() / 2.0, 0});
    const GeoCoordinate bottom = coordinateForPoint({width() / 2.0, double(height())});
    // The latitude span needs both edges projected back, because degrees per pixel change with
    // latitude. Longitude is linear: at zoom 2 the world is 1024 pixels wide, so a view of 512
    // shows 180 degrees.
    return {center_, {top.latitude - bottom.latitude, std::min(360.0, width() / worldSize() * 360)}};
}

GeoRegion MapView::regionThatFits(const GeoRegion& region) const
{
    // A temporary view of the same size applies the region and reports what it then shows, so the
    // answer follows the very fitting and clamping of setRegion. It must not animate, or region()
    // would still give the old place.
    MapView probe;
    probe.resize(size());
    probe.setRegion(region, false);
    return probe.region();
}

void MapView::setRegion(const GeoRegion& region, bool animated)
{
    // At least one pixel, so that the logarithms below do not see zero before the widget has a
    // size.
    const double w = std::max(1, width());
    const double h = std::max(1, height());
    const GeoCoordinate center{std::clamp(region.center.latitude, -mercator::kMaxLatitude, mercator::kMaxLatitude),
                               mercator::normalizedLongitude(region.center.longitude)};
    double zoom = zoom_;
    // Only the size of a span counts, not its sign. When both are zero the present zoom is kept
    // and just the centre moves.
    const double lonSpan = std::abs(region.span.longitudeDelta);
    const double latSpan = std::abs(region.span.latitudeDelta);
    if (lonSpan > 0 || latSpan > 0) {
        double fit = kMaxZoom;
        // The zoom at which the span fills the width: 90 degrees in 1024 pixels is a quarter of
        // the world, so log2(1024 / (0.25 * 256)) = 4. Taking the smaller of the two fits keeps
        // the whole span visible both ways.
        if (lonSpan > 0) fit = std::min(fit, std::log2(w / (std::min(lonSpan, 360.0) / 360 * mercator::kTileSize)));
        if (latSpan > 0) {
            // The height is measured in projected y, since the projection stretches latitudes
            // towards the poles. Longitude 0 is arbitrary, as only y is used, and worldPoint
            // clamps an edge that lies beyond the square.
            const double top = mercator::worldPoint({center.latitude + latSpan / 2, 0}).y();
            const double bottom = mercator::worldPoint({center.latitude - latSpan / 2, 0}).y();
            const double extent = std::abs(bottom - top);
            // Both edges may be clamped to the same latitude; a zero extent would then divide by
            // zero.
            if (extent > 0) fit = std::min(fit, std::log2(h / (extent * mercator::kTileSize)));
        }
        zoom = std::clamp(fit, kMinZoom, kMaxZoom);
    }
    // A hidden view has no frames to show, so it jumps and announces the change at once. The
    // animated way announces it when the animation finishes.
    if (animated && isVisible())
        animateTo(center, zoom);
    else {
        // A running animation would overwrite the new place at its next step.
        if (animation_) animation_->stop();
        center_ = center;
        zoom_ = zoom;
        regionChanged(false);
    }
}

void MapView::setCenterCoordinate(GeoCoordinate center, bool animated)
{
    center.latitude = std::clamp(center.latitude, -mercator::kMaxLatitude, mercator::kMaxLatitude);
    center.longitude = mercator::normalizedLongitude(center.longitude);
    if (animated && isVisible())
        animateTo(center, zoom_);
    else {
        if (animation_) animation_->stop();
        center_ = center;
        regionChanged(false);
    }
}

void MapView::setZoomLevel(double zoom)
{
    zoom_ = std::clamp(zoom, kMinZoom, kMaxZoom);
    regionChanged(false);
}

bool MapView::isAnimating() const { return animation_ && animation_->state() == QAbstractAnimation::Running; }

void MapView::animateTo(GeoCoordinate center, double zoom)
{
    // Made once and reused, so that finished is connected only once. stop() does not emit
    // finished, so an interrupted move emits no regionDidChange from here.
    if (!animation_) {
        animation_ = new QVariantAnimation(this);
        animation_->setDuration(300);
        animation_->setEasingCurve(QEasingCurve::InOutQuad);
        animation_->setStartValue(0.0);
        animation_->setEndValue(1.0);
        connect(animation_, &QVariantAnimation::finished, this, [this] { emit regionDidChange(true); });
    }
    animation_->stop();
    // The previous run's lambda holds its own start and target; left connected, it would compete
    // with the new one for zoom_ and the centre.
    animation_->disconnect(SIGNAL(valueChanged(QVariant)));
    const QPointF from = centerWorld();
    QPointF to = mercator::worldPoint(center);
    // The short way round the world.
    if (to.x() - from.x() > 0.5) to.rx() -= 1;
    // From longitude 170 to -170, x goes from 0.972 to 0.028; the target becomes 1.028, so the
    // view crosses the 180th meridian instead of most of the world. setCenterWorld wraps the
    // result.
    if (from.x() - to.x() > 0.5) to.rx() += 1;
    const double fromZoom = zoom_;
    connect(animation_, &QVariantAnimation::valueChanged, this,
            [this, from, to, fromZoom, zoom](const QVariant& value) {
                // The easing is already in the value, so zoom and centre are interpolated linearly
                // from the captured start. Using the captured values rather than the current ones
                // keeps rounding from adding up.
                const double t = value.toDouble();
                zoom_ = fromZoom + (zoom - fromZoom) * t;
                setCenterWorld(from + (to - from) * t);
                update();
            });
    animation_->start();
}

void MapView::setCenterWorld(QPointF world)
{
    world.setY(std::clamp(world.y(), 0.0, 1.0));
    // The world repeats east to west, so x keeps only its fraction: 1.03 becomes 0.03 and -0.1
    // becomes 0.9. y has no copies and stops at the edge.
    world.setX(world.x() - std::floor(world.x()));
    center_ = mercator::coordinate(world);
    center_.longitude = mercator::normalizedLongitude(center_.longitude);
}

void MapView::panBy(QPointF delta)
{
    // The content follows the pointer, so the centre moves the other way: in a world 1024 pixels
    // wide, a drag of 256 pixels to the right moves it a quarter of the world west.
    setCenterWorld(centerWorld() - delta / worldSize());
    update();
}

void MapView::zoomAround(QPointF point, double newZoom)
{
    newZoom = std::clamp(newZoom, kMinZoom, kMaxZoom);
    const QPointF offset = point - QPointF(width() / 2.0, height() / 2.0);
    // The world point beneath the given point at the old zoom. Placing the centre at the same
    // pixel offset from it at the new zoom keeps it there, unless the centre meets the north or
    // south edge. worldSize() reads zoom_, so this line must come before the assignment and the
    // next use after it.
    const QPointF under = centerWorld() + offset / worldSize();
    zoom_ = newZoom;
    setCenterWorld(under - offset / worldSize());
    update();
}

void MapView::regionChanged(bool animated)
{
    update();
    emit regionDidChange(animated);
}

void MapView::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    // The picture and its margins were made for the old size.
    dropBaseMapPicture();
    update();
}

// MARK: - Content

void MapView::addOverlay(const std::shared_ptr<MapOverlay>& overlay)
{
    if (!overlay) return;
    for (const OverlayEntry& entry : overlays_)
        if (entry.overlay == overlay) return;
    std::shared_ptr<MapOverlayRenderer> renderer;
    if (delegate_)
        renderer = delegate_->mapView_rendererForOverlay(this, overlay);
    else
        renderer = std::make_shared<MapOverlayRenderer>();
    // Appending puts the new overlay on top, since renderContent draws in list order. A delegate
    // may give a null renderer; the overlay is then kept but not drawn.
    overlays_.push_back({overlay, renderer});
    update();
}

void MapView::removeOverlay(const std::shared_ptr<MapOverlay>& overlay)
{
    std::erase_if(overlays_, [&](const OverlayEntry& entry) { return entry.overlay == overlay; });
    update();
}

std::vector<std::shared_ptr<MapOverlay>> MapView::overlays() const
{
    std::vector<std::shared_ptr<MapOverlay>> result;
    for (const OverlayEntry& entry : overlays_) result.push_back(entry.overlay);
    return result;
}

// Null both for an overlay that is not on the map and for one whose delegate gave no renderer.
std::shared_ptr<MapOverlayRenderer> MapView::rendererForOverlay(const std::shared_ptr<MapOverlay>& overlay) const
{
    for (const OverlayEntry& entry : overlays_)
        if (entry.overlay == overlay) return entry.renderer;
    return nullptr;
}

void MapView::setTileCache(std::shared_ptr<MapTileCache> cache)
{
    tileCache_ = std::move(cache);
    // Loads begun with the old cache return without an answer when they find it replaced, so their
    // keys must go, or requestTile would take those tiles as loading for good.
    loadingTiles_.clear();
    update();
}

int MapView::pendingTileCount() const { return loadingTiles_.size(); }

void MapView::setBaseMap(std::shared_ptr<const MapBaseMap> baseMap)
{
    baseMap_ = std::move(baseMap);
    // Records that a choice was made, even a null one; otherwise drawBaseMap would load the
    // bundled world map.
    baseMapSet_ = true;
    dropBaseMapPicture();
    update();
}

void MapView::setBaseMapColors(QColor water, QColor land, QColor borders)
{
    waterColor_ = water;
    landColor_ = land;
    borderColor_ = borders;
    // Land and border colours are painted into the cached picture, so it has to be drawn again.
    dropBaseMapPicture();
    update();
}

void MapView::addAnnotation(const std::shared_ptr<MapAnnotation>& annotation)
{
    if (!annotation || std::find(annotations_.begin(), annotations_.end(), annotation) != annotations_.end()) return;
    annotations_.push_back(annotation);
    update();
}

void MapView::removeAnnotation(const std::shared_ptr<MapAnnotation>& annotation)
{
    if (selected_.lock() == annotation) deselectAnnotation();
    std::erase(annotations_, annotation);
    update();
}

void MapView::removeAnnotations()
{
    // Before the clear: selected_ is a weak reference, and with its last owner gone
    // deselectAnnotation would return without emitting its signal.
    deselectAnnotation();
    annotations_.clear();
    update();
}

// Shapes and positions are computed from the annotation at each paint, so a repaint is enough
// after any change.
void MapView::annotationChanged(const std::shared_ptr<MapAnnotation>&) { update(); }

void MapView::selectAnnotation(const std::shared_ptr<MapAnnotation>& annotation, bool)
{
    // Only an annotation on the map can be selected. Choosing another replaces the selection
    // without an annotationDeselected in between, and choosing the same one emits
    // annotationSelected again.
    if (!annotation || std::find(annotations_.begin(), annotations_.end(), annotation) == annotations_.end()) return;
    selected_ = annotation;
    update();
    emit annotationSelected(annotation.get());
}

void MapView::deselectAnnotation()
{
    if (selected_.expired()) return;
    selected_.reset();
    update();
    emit annotationDeselected();
}

// The coordinate is the bottom centre of a pin or marker and the middle of a dot. The sizes follow
// what drawAnnotation paints, a pin's head reaching 23 + 7 = 30 points up, so the two must change
// together.
QRectF MapView::annotationShape(const MapAnnotation& annotation) const
{
    const QPointF p = pointForCoordinate(annotation.coordinate);
    switch (annotation.style) {
    case MapAnnotation::Style::Pin: return {p.x() - 8, p.y() - 30, 16, 30};
    case MapAnnotation::Style::Marker: return {p.x() - 15, p.y() - 36, 30, 36};
    case MapAnnotation::Style::Dot: break;
    }
    return {p.x() - 7, p.y() - 7, 14, 14};
}

std::shared_ptr<MapAnnotation> MapView::annotationAtPoint(QPointF point) const
{
    // From the back, because later annotations are drawn over earlier ones and the topmost should
    // win. The margin of 4 makes small shapes easier to hit: a dot of 14 points answers over 22.
    for (auto it = annotations_.rbegin(); it != annotations_.rend(); ++it)
        if (annotationShape(**it).adjusted(-4, -4, 4, 4).contains(point)) return *it;
    return nullptr;
}

// Gives the frame both for drawCallout and for the tap test in mouseReleaseEvent, so what is drawn
// is what can be hit. None without a selection that has a title and allows a callout.
std::optional<QRectF> MapView::calloutRect() const
{
    const auto selected = selected_.lock();
    if (!selected || !selected->canShowCallout || selected->title.isEmpty()) return std::nullopt;
    // The widths must be measured in the fonts drawCallout uses, bold for the title and plain for
    // the subtitle, or the text could overrun the bubble.
    QFont bold = font();
    bold.setBold(true);
    const int titleWidth = QFontMetrics(bold).horizontalAdvance(selected->title);
    const int subtitleWidth =
        selected->subtitle.isEmpty() ? 0 : QFontMetrics(font()).horizontalAdvance(selected->subtitle);
    const double w = std::max(titleWidth, subtitleWidth) + 20;
    const double h = selected->subtitle.isEmpty() ? 26 : 42;
    const QRectF shape = annotationShape(*selected);
    // The gap of 8 leaves room for the arrow, which reaches 7 points below the frame.
    return QRectF(shape.center().x() - w / 2, shape.top() - 8 - h, w, h);
}

void MapView::setShowsUserLocation(bool shows)
{
    showsUserLocation_ = shows;
    update();
}

void MapView::setUserLocation(std::optional<GeoCoordinate> location)
{
    userLocation_ = location;
    update();
}

void MapView::setShowsScale(bool shows)
{
    showsScale_ = shows;
    update();
}

void MapView::setShowsCompass(bool shows)
{
    showsCompass_ = shows;
    update();
}

void MapView::setNightVisionTint(QColor tint)
{
    nightTint_ = tint;
    update();
}

// MARK: - Tiles

void MapView::requestTile(const QUrl& url)
{
    const QString key = url.toString();
    // Each paint asks for all tiles it misses, so the same address comes here many times while its
    // first request is under way.
    if (loadingTiles_.contains(key) || failedTiles_.contains(key)) return;
    if (!tileCache_) tileCache_ = MapTileCache::shared();
    loadingTiles_.insert(key);
    // Weak, so that a waiting load does not keep a replaced cache alive. If the old cache is gone,
    // lock() gives null, which differs from the current cache as well.
    std::weak_ptr<MapTileCache> cache = tileCache_;
    tileCache_->load(key, this, [this, url, key, cache](QByteArray stored) {
        if (cache.lock() != tileCache_) return;  // the cache was replaced meanwhile
        // A stored file that no longer decodes falls through to the network, and an accepted reply
        // then replaces it under the same key. Bytes from the disk are not stored again.
        if (!stored.isEmpty() && acceptTile(key, stored, false)) {
            loadingTiles_.remove(key);
            update();
            emit tileLoaded(url);
            return;
        }
        // The key is the readable form of the address and names the tile in the sets and the
        // cache; the request needs the percent-encoded form.
        net::HTTPRequest request("GET", url.toString(QUrl::FullyEncoded).toStdString());
        request.maxResponseBytes = size_t(std::max<qint64>(maximumTileReplyBytes_, 1));
        request.maxRedirects = kMaxTileRedirects;
        request.noLessSafeRedirects = true;
        // Runs on the main run loop, the window's thread, after the map may have gone.
        QPointer<MapView> self(this);
        auto task = TileSession().dataTask(std::move(request),
                                           [self, url](const net::HTTPResponse& response, const fnd::Error* error) {
                                               if (self) self->tileReplyFinished(url, response, error);
                                           });
        // The list exists so that the destructor can cancel what is running; clearing finished
        // tasks here keeps it from growing with each tile fetched.
        std::erase_if(tileTasks_, [](const auto& running) { return running->isFinished(); });
        tileTasks_.push_back(std::move(task));
    });
}

void MapView::tileReplyFinished(const QUrl& url, const net::HTTPResponse& response, const fnd::Error* error)
{
    const QString key = url.toString();
    // Before any check, so that a refused tile does not stay pending.
    loadingTiles_.remove(key);
    if (error && error->is(net::URLError::kDomain, net::URLError::kDataLengthExceedsMaximum))
        return refuseTile(url, QStringLiteral("reply too large"));
    // An error of the HTTP domain goes on to the status test below, so that the reason given is
    // the status code.
    if (error && error->domain != net::URLError::kHTTPDomain)
        return refuseTile(url, QString::fromStdString(error->message));
    if (response.statusCode != 200) return refuseTile(url, QStringLiteral("HTTP status %1").arg(response.statusCode));
    if (qint64(response.body.size()) > maximumTileReplyBytes_)
        return refuseTile(url, QStringLiteral("reply too large"));
    // A body shorter than its declared length fails in the session; a compressed one is longer.
    const std::string length = response.header("Content-Length");
    if (!length.empty() && response.header("Content-Encoding").empty() &&
        std::strtoll(length.c_str(), nullptr, 10) != qint64(response.body.size()))
        return refuseTile(url, QStringLiteral("reply truncated"));
    // Decoding comes before storing, so a text page sent with status 200 does not reach the disk
    // cache.
    if (!acceptTile(key, QByteArray::fromStdString(response.body), true))
        return refuseTile(url, QStringLiteral("not an image"));
    update();
    emit tileLoaded(url);
}

// The checks go from cheap to costly: the leading bytes, the declared size, the full decoding,
// then the size of the real bitmap, which need not agree with the header. A null image means
// refused.
QImage MapView::decodeTile(const QByteArray& bytes)
{
    const std::span<const uint8_t> data(reinterpret_cast<const uint8_t*>(bytes.constData()), size_t(bytes.size()));
    if (gfx::sniffImageFormat(data) == gfx::ImageFormat::Unknown) return {};
    // A few hundred bytes may declare a picture of gigabytes: its size is known before it is decoded.
    const QSize declared = DeclaredSize(bytes);
    if (!declared.isValid() || declared.width() > kMaxTileSide || declared.height() > kMaxTileSide) return {};
    gfx::Bitmap bitmap = gfx::decodeImage(data);
    if (bitmap.isNull() || bitmap.width() > kMaxTileSide || bitmap.height() > kMaxTileSide) return {};
    QImage image(bitmap.width(), bitmap.height(), QImage::Format_RGBA8888_Premultiplied);
    if (image.isNull()) return {};
    std::vector<uint8_t> rgba = bitmap.rgba(gfx::Alpha::Premultiplied);
    // Copied row by row, so that nothing depends on the image's own row stride; the source is read
    // as packed rows of width * 4 bytes.
    for (int row = 0; row < image.height(); ++row)
        std::memcpy(image.scanLine(row), rgba.data() + size_t(row) * image.width() * 4, size_t(image.width()) * 4);
    // The format Qt's raster painter draws fastest, converted once here rather than at every
    // paint.
    return image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
}

bool MapView::acceptTile(const QString& key, const QByteArray& bytes, bool store)
{
    // A failed decoding leaves memory and disk as they were. tileCache_ must be set by now, which
    // requestTile sees to.
    const QImage image = decodeTile(bytes);
    if (image.isNull()) return false;
    tileCache_->insertImage(key, image);
    if (store) tileCache_->store(key, bytes);
    return true;
}

void MapView::refuseTile(const QUrl& url, const QString& reason)
{
    // Remembered by address, since otherwise every repaint would fetch the same missing tile
    // again.
    failedTiles_.insert(url.toString());
    emit tileFailed(url, reason);
}

// MARK: - Drawing

void MapView::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    render(painter);
}

void MapView::render(QPainter& painter)
{
    if (!nightRendering_) return renderContent(painter);
    // The picture is drawn off screen first, because turning it red needs its finished pixels read
    // back.
    QImage content(size(), QImage::Format_RGB32);
    {
        // The scope ends this painter before the pixels are changed below.
        QPainter inner(&content);
        renderContent(inner);
    }
    // Brightness into the red channel only, at most 0.6 of full red.
    for (int y = 0; y < content.height(); ++y) {
        auto* row = reinterpret_cast<QRgb*>(content.scanLine(y));
        for (int x = 0; x < content.width(); ++x) {
            // The weights add up to 100. A pixel of (200, 100, 50) gives 12450 / 100 = 124 and so
            // red 74; white gives 255 and so red 153.
            const int luma = (qRed(row[x]) * 30 + qGreen(row[x]) * 59 + qBlue(row[x]) * 11) / 100;
            row[x] = qRgb(luma * 6 / 10, 0, 0);
        }
    }
    painter.drawImage(QPointF(0, 0), content);
}

void MapView::setNightVisionRendering(bool on)
{
    nightRendering_ = on;
    update();
}

void MapView::renderContent(QPainter& painter)
{
    painter.save();
    painter.fillRect(QRectF(0, 0, width(), height()), waterColor_);
    drawBaseMap(painter);
    for (const OverlayEntry& entry : overlays_) {
        if (!entry.renderer) continue;
        if (auto* tiles = dynamic_cast<const MapTileOverlay*>(entry.overlay.get()))
            drawTiles(painter, *tiles, *entry.renderer);
        else
            drawVector(painter, *entry.overlay, *entry.renderer);
    }
    painter.setRenderHint(QPainter::Antialiasing, true);
    if (showsUserLocation_ && userLocation_) {
        const QPointF p = pointForCoordinate(*userLocation_);
        painter.setPen(QPen(Qt::white, 2.5));
        painter.setBrush(QColor(0, 122, 255));
        painter.drawEllipse(p, 7, 7);
    }
    const auto selected = selected_.lock();
    // The selected annotation is left for last, so that it and its callout lie over the others
    // wherever it stands in the list.
    for (const auto& annotation : annotations_)
        if (annotation != selected) drawAnnotation(painter, *annotation);
    if (selected) {
        drawAnnotation(painter, *selected);
        drawCallout(painter, *selected);
    }
    if (showsScale_) drawScale(painter);
    if (showsCompass_) drawCompass(painter);
    // After everything else, so that the tint covers the controls too. An invalid colour means no
    // tint.
    if (nightTint_.isValid()) painter.fillRect(QRectF(0, 0, width(), height()), nightTint_);
    painter.restore();
}

void MapView::drawBaseMap(QPainter& painter)
{
    // The bundled map is fetched at the first paint, and only if setBaseMap has not chosen one. A
    // null result is kept and not tried again.
    if (!baseMapSet_) {
        baseMap_ = MapBaseMap::world();
        baseMapSet_ = true;
    }
    if (!baseMap_ || width() <= 0 || height() <= 0) return;
    const double size = worldSize();
    const QPointF center = centerWorld();
    // The view's top-left corner in world units, and the view's extent.
    const QPointF viewOrigin = center - QPointF(width() / 2.0, height() / 2.0) / size;
    const QPointF viewExtent = QPointF(width(), height()) / size;
    // Where the view lies in the picture (in world units), trying the copies of the world on
    // either side as well; none when the picture does not hold the whole view.
    auto placeInPicture = [&]() -> std::optional<QPointF> {
        // The picture holds pixels of one zoom level. baseCacheZoom_ is a plain copy of zoom_, so
        // an exact comparison is right.
        if (baseCache_.isNull() || baseCacheZoom_ != zoom_) return std::nullopt;
        const QPointF extent = QPointF(baseCache_.width(), baseCache_.height()) / size;
        // When a pan crosses the 180th meridian, setCenterWorld wraps the centre by a whole world;
        // the shifted tries let the same picture serve on.
        for (int copy : {0, -1, 1}) {
            const QPointF offset = viewOrigin + QPointF(copy, 0) - baseCacheOrigin_;
            if (offset.x() >= 0 && offset.y() >= 0 && offset.x() + viewExtent.x() <= extent.x() &&
                offset.y() + viewExtent.y() <= extent.y())
                return offset;
        }
        return std::nullopt;
    };
    std::optional<QPointF> place = placeInPicture();
    if (!place) {
        // A margin of half the view on every side.
        const int marginX = width() / 2, marginY = height() / 2;
        // A view of 800 by 600 gets a picture of 1600 by 1200, so a pan of up to 400 pixels
        // sideways or 300 up or down only copies from it.
        baseCache_ = QImage(width() + 2 * marginX, height() + 2 * marginY, QImage::Format_ARGB32_Premultiplied);
        baseCache_.fill(Qt::transparent);
        baseCacheZoom_ = zoom_;
        baseCacheOrigin_ = viewOrigin - QPointF(marginX, marginY) / size;
        QPainter cache(&baseCache_);
        cache.setRenderHint(QPainter::Antialiasing, true);
        QPen border(borderColor_, 0.8);
        // A cosmetic pen keeps its width in pixels; otherwise the 0.8 would be scaled with the
        // unit square and cover nearly the whole world.
        border.setCosmetic(true);
        const double left = baseCacheOrigin_.x();
        const double right = left + baseCache_.width() / size;
        // Every copy of the world that meets the picture: a left edge at -0.3 and a right edge at
        // 1.2 give copies -1, 0 and 1.
        for (int copy = int(std::floor(left)); copy <= int(std::floor(right)); ++copy) {
            QTransform transform;
            transform.translate((copy - baseCacheOrigin_.x()) * size, -baseCacheOrigin_.y() * size);
            transform.scale(size, size);
            cache.setTransform(transform);
            cache.fillPath(baseMap_->land(), landColor_);
            cache.strokePath(baseMap_->borders(), border);
        }
        cache.end();
        // The picture was just laid out around this view, so the place is its margin and needs no
        // search.
        place = viewOrigin - baseCacheOrigin_;
    }
    // The source rectangle is in the picture's pixels and has the view's size, so the copy is not
    // scaled.
    painter.drawImage(QPointF(0, 0), baseCache_, QRectF(*place * size, QSizeF(width(), height())));
}

// With a null picture placeInPicture finds no place, and the next paint draws a new one.
void MapView::dropBaseMapPicture() { baseCache_ = QImage(); }

void MapView::drawTiles(QPainter& painter, const MapTileOverlay& overlay, const MapOverlayRenderer& renderer)
{
    if (overlay.urlTemplate().isEmpty() || renderer.alpha <= 0) return;
    // The nearest whole level, within what the overlay offers: zoom 4.4 takes level 4, zoom 4.5
    // takes level 5.
    const int z = std::clamp(int(std::floor(zoom_ + 0.5)), overlay.minimumZ(), overlay.maximumZ());
    const int64_t count = int64_t(1) << z;
    const double size = worldSize();
    // The size of a tile on screen, 256 only at whole zooms: at zoom 4.4 a tile of level 4 is
    // drawn 256 * 2^0.4 = 338 pixels wide.
    const double tilePixels = size / double(count);
    const QPointF center = centerWorld();
    // The world's top-left corner in view pixels; tile x begins at originX + x * tilePixels.
    const double originX = width() / 2.0 - center.x() * size;
    const double originY = height() / 2.0 - center.y() * size;
    // Columns may run past the world on either side, because it repeats there, while rows are held
    // to 0 .. count - 1. Taking ceil and then 1 off leaves out a tile that would begin exactly at
    // the far edge.
    const int64_t firstX = int64_t(std::floor(-originX / tilePixels));
    const int64_t lastX = int64_t(std::ceil((width() - originX) / tilePixels)) - 1;
    const int64_t firstY = std::max<int64_t>(0, int64_t(std::floor(-originY / tilePixels)));
    const int64_t lastY = std::min<int64_t>(count - 1, int64_t(std::ceil((height() - originY) / tilePixels)) - 1);
    if (!tileCache_) tileCache_ = MapTileCache::shared();
    painter.save();
    painter.setOpacity(renderer.alpha);
    // Scaled tiles are smoothed; tiles shown at their own size keep their pixels.
    painter.setRenderHint(QPainter::SmoothPixmapTransform, std::abs(tilePixels - mercator::kTileSize) > 0.01);
    for (int64_t y = firstY; y <= lastY; ++y) {
        for (int64_t x = firstX; x <= lastX; ++x) {
            // A remainder in C++ keeps the sign, so count is added once: with 4 columns, x = -1
            // gives (-1 + 4) % 4 = 3. The target below still uses the unwrapped x.
            const int column = int(((x % count) + count) % count);
            const QRectF target(originX + double(x) * tilePixels, originY + double(y) * tilePixels, tilePixels,
                                tilePixels);
            const std::optional<QUrl> url = overlay.urlForTile(z, column, int(y));
            if (!url) continue;
            const QImage image = tileCache_->image(url->toString());
            if (!image.isNull()) {
                painter.drawImage(target, image);
                continue;
            }
            // The cache answers through the event loop, so the tile cannot arrive during this
            // paint and a coarser one stands in.
            requestTile(*url);
            drawFallbackTile(painter, overlay, z, column, int(y), target);
        }
    }
    painter.restore();
}

bool MapView::drawFallbackTile(QPainter& painter, const MapTileOverlay& overlay, int z, int x, int y,
                               const QRectF& target)
{
    // A coarser tile already in memory covers the place until this one arrives.
    for (int up = 1; up <= 4 && z - up >= overlay.minimumZ(); ++up) {
        // Each level up halves column and row. Only tiles in memory are used and none is requested
        // here; four levels up, a mere 16 of 256 pixels fill the target.
        const std::optional<QUrl> url = overlay.urlForTile(z - up, x >> up, y >> up);
        if (!url) return false;
        const QImage image = tileCache_->image(url->toString());
        if (image.isNull()) continue;
        const int parts = 1 << up;
        const double side = double(image.width()) / parts;
        // The part of the coarser tile that covers this one: for column 13 two levels up, parts is
        // 4 and the tile is 3, and 13 % 4 = 1 picks pixels 64 to 128 of a 256-pixel image.
        const QRectF source((x % parts) * side, (y % parts) * side, side, double(image.height()) / parts);
        painter.drawImage(target, image, source);
        return true;
    }
    return false;
}

void MapView::drawVector(QPainter& painter, const MapOverlay& overlay, const MapOverlayRenderer& renderer)
{
    QPainterPath path;
    bool filled = false;
    if (auto* line = dynamic_cast<const MapPolyline*>(&overlay)) {
        path = WorldPath(line->points(), false);
    } else if (auto* polygon = dynamic_cast<const MapPolygon*>(&overlay)) {
        path = WorldPath(polygon->exterior(), true);
        for (const auto& hole : polygon->interiors()) path.addPath(WorldPath(hole, true));
        // Odd-even filling leaves a ring inside another ring empty whichever way the two run, so
        // holes need no given direction.
        path.setFillRule(Qt::OddEvenFill);
        filled = true;
    } else {
        // Other kinds of overlay draw nothing.
        return;
    }
    const double size = worldSize();
    const QPointF center = centerWorld();
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, true);
    painter.setOpacity(renderer.alpha);
    QPen pen(renderer.strokeColor, renderer.lineWidth);
    // Keeps lineWidth the same on screen at every zoom, although the transform scales the path.
    pen.setCosmetic(true);
    pen.setJoinStyle(Qt::RoundJoin);
    pen.setCapStyle(Qt::RoundCap);
    // worldPoint does not wrap longitudes, so a line that runs on to 190 degrees reaches x =
    // 1.028. A copy whose own square ends left of the view may still reach into it, hence one
    // world more on that side.
    const double left = center.x() - width() / 2.0 / size - 1;
    const double right = center.x() + width() / 2.0 / size;
    for (int copy = int(std::floor(left)); copy <= int(std::floor(right)); ++copy) {
        QTransform transform;
        transform.translate(width() / 2.0 + (copy - center.x()) * size, height() / 2.0 - center.y() * size);
        transform.scale(size, size);
        painter.setTransform(transform);
        if (filled) painter.fillPath(path, renderer.fillColor);
        if (renderer.lineWidth > 0) painter.strokePath(path, pen);
    }
    painter.restore();
}

void MapView::drawAnnotation(QPainter& painter, const MapAnnotation& annotation)
{
    const QPointF p = pointForCoordinate(annotation.coordinate);
    painter.save();
    painter.setPen(QPen(annotation.tintColor.darker(150), 1));
    painter.setBrush(annotation.tintColor);
    switch (annotation.style) {
    case MapAnnotation::Style::Pin: {
        painter.setPen(QPen(QColor(90, 90, 90), 2));
        // The stem runs 18 points up and the head begins at 16, so the head, drawn afterwards,
        // hides its end.
        painter.drawLine(p, p - QPointF(0, 18));
        painter.setPen(QPen(annotation.tintColor.darker(150), 1));
        painter.drawEllipse(p - QPointF(0, 23), 7, 7);
        painter.setBrush(QColor(255, 255, 255, 120));
        painter.setPen(Qt::NoPen);
        painter.drawEllipse(p - QPointF(2, 25), 2.2, 2.2);
        break;
    }
    case MapAnnotation::Style::Marker: {
        const QPointF head = p - QPointF(0, 21);
        QPainterPath balloon;
        balloon.addEllipse(head, 14, 14);
        QPainterPath tip;
        tip.moveTo(p);
        tip.lineTo(head + QPointF(-8, 10));
        tip.lineTo(head + QPointF(8, 10));
        tip.closeSubpath();
        // Uniting the shapes gives one outline; drawn apart, the pen would leave a line between
        // head and tip.
        painter.drawPath(balloon.united(tip));
        if (!annotation.glyph.isNull()) {
            QImage glyph = annotation.glyph.scaled(18, 18, Qt::KeepAspectRatio, Qt::SmoothTransformation)
                               .convertToFormat(QImage::Format_ARGB32_Premultiplied);
            QPainter tint(&glyph);
            // SourceIn keeps the glyph's alpha and replaces its colour, which makes a white
            // silhouette of it. This needs the format with alpha chosen above.
            tint.setCompositionMode(QPainter::CompositionMode_SourceIn);
            tint.fillRect(glyph.rect(), Qt::white);
            tint.end();
            painter.drawImage(head - QPointF(glyph.width() / 2.0, glyph.height() / 2.0), glyph);
        }
        break;
    }
    case MapAnnotation::Style::Dot:
        painter.setPen(QPen(Qt::white, 2));
        painter.drawEllipse(p, 6, 6);
        break;
    }
    painter.restore();
}

void MapView::drawCallout(QPainter& painter, const MapAnnotation& annotation)
{
    // calloutRect measures the selected annotation, so that is the one to pass here, as
    // renderContent does.
    const std::optional<QRectF> frame = calloutRect();
    if (!frame) return;
    painter.save();
    QPainterPath bubble;
    bubble.addRoundedRect(*frame, 8, 8);
    QPainterPath arrow;
    const QPointF bottom(frame->center().x(), frame->bottom());
    // The arrow's base lies one point inside the bubble, so that the two overlap and unite without
    // a seam.
    arrow.moveTo(bottom + QPointF(-7, -1));
    arrow.lineTo(bottom + QPointF(0, 7));
    arrow.lineTo(bottom + QPointF(7, -1));
    arrow.closeSubpath();
    painter.setPen(QPen(QColor(0, 0, 0, 60), 1));
    painter.setBrush(QColor(255, 255, 255, 240));
    painter.drawPath(bubble.united(arrow));
    QFont bold = font();
    bold.setBold(true);
    painter.setFont(bold);
    painter.setPen(Qt::black);
    painter.drawText(QRectF(frame->left(), frame->top() + 4, frame->width(), 18), Qt::AlignCenter, annotation.title);
    if (!annotation.subtitle.isEmpty()) {
        painter.setFont(font());
        painter.setPen(QColor(90, 90, 90));
        painter.drawText(QRectF(frame->left(), frame->top() + 21, frame->width(), 18), Qt::AlignCenter,
                         annotation.subtitle);
    }
    painter.restore();
}

void MapView::drawScale(QPainter& painter)
{
    // The projection stretches by 1 / cos(latitude), so a point covers less ground away from the
    // equator: at zoom 0 about 156543 m on the equator and half of that at latitude 60.
    const double metresPerPoint =
        std::cos(center_.latitude * std::numbers::pi / 180) * kEarthCircumference / worldSize();
    // Written as a negation so that NaN is turned away as well.
    if (!(metresPerPoint > 0)) return;
    const double target = metresPerPoint * 100;
    const double decade = std::pow(10, std::floor(std::log10(target)));
    double nice = decade;
    // Picks the longest round length within 100 points. At 34 m per point the target is 3400 m and
    // the decade 1000: 2000 fits and 5000 does not, so the bar is 2000 / 34 = 59 points long and
    // reads 2 km.
    for (double step : {2.0, 5.0, 10.0})
        if (decade * step <= target) nice = decade * step;
    const double length = nice / metresPerPoint;
    const QString label = nice >= 1000 ? QStringLiteral("%1 km").arg(nice / 1000) : QStringLiteral("%1 m").arg(nice);
    const QPointF origin(12, height() - 14);
    painter.save();
    painter.setPen(QPen(QColor(40, 40, 40), 2));
    painter.drawLine(origin, origin + QPointF(length, 0));
    painter.drawLine(origin, origin - QPointF(0, 5));
    painter.drawLine(origin + QPointF(length, 0), origin + QPointF(length, -5));
    painter.drawText(QRectF(origin.x(), origin.y() - 20, length + 60, 16), Qt::AlignLeft | Qt::AlignBottom, label);
    painter.restore();
}

// The map is drawn without rotation, so the needle is fixed with north at the top.
void MapView::drawCompass(QPainter& painter)
{
    const QPointF c(width() - 26, 26);
    painter.save();
    painter.setPen(QPen(QColor(0, 0, 0, 50), 1));
    painter.setBrush(QColor(255, 255, 255, 220));
    painter.drawEllipse(c, 16, 16);
    QPainterPath north;
    north.moveTo(c + QPointF(0, -12));
    north.lineTo(c + QPointF(5, 0));
    north.lineTo(c + QPointF(-5, 0));
    north.closeSubpath();
    painter.fillPath(north, QColor(220, 40, 40));
    QPainterPath south;
    south.moveTo(c + QPointF(0, 12));
    south.lineTo(c + QPointF(5, 0));
    south.lineTo(c + QPointF(-5, 0));
    south.closeSubpath();
    painter.fillPath(south, QColor(120, 120, 120));
    painter.restore();
}

// MARK: - Input

void MapView::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton) return QWidget::mousePressEvent(event);
    // A set pressStart_ means a press is under way; the move and release handlers and the long
    // press timer all test it.
    pressStart_ = event->position();
    lastPoint_ = event->position();
    panning_ = false;
    longPressed_ = false;
    // A press holds the map where the animation has brought it.
    if (animation_) animation_->stop();
    longPressTimer_.start(int(std::lround(longPressSeconds_ * 1000)));
}

void MapView::mouseMoveEvent(QMouseEvent* event)
{
    if (!pressStart_) return;
    const QPointF point = event->position();
    // Up to the slop the press may still become a tap or a long press. Passing it stops the timer,
    // so a pan cannot turn into a long press later.
    if (!panning_ && !longPressed_ && QLineF(*pressStart_, point).length() > kTapSlop) {
        panning_ = true;
        longPressTimer_.stop();
    }
    if (panning_) panBy(point - lastPoint_);
    // Also kept up to date below the slop, so that a pan begins with the last small step and not
    // with a jump, and a long press reports where the pointer is now.
    lastPoint_ = point;
}

void MapView::mouseReleaseEvent(QMouseEvent* event)
{
    if (!pressStart_ || event->button() != Qt::LeftButton) return;
    longPressTimer_.stop();
    const bool tap = !panning_ && !longPressed_;
    // Both results are read before the flags are cleared for the next press.
    const bool panned = panning_;
    pressStart_.reset();
    panning_ = false;
    // The moves only repainted; this one signal stands for the whole pan.
    if (panned) regionChanged(false);
    if (!tap) return;
    // A tap on the callout changes nothing. Without this test it would go to whatever lies behind
    // and could end the selection.
    if (auto frame = calloutRect(); frame && frame->contains(event->position())) return;
    if (auto hit = annotationAtPoint(event->position()))
        selectAnnotation(hit);
    else
        deselectAnnotation();
}

void MapView::wheelEvent(QWheelEvent* event)
{
    // A usual wheel notch is 120 units and half a zoom level, so two notches double the scale.
    // Purely sideways scrolling gives 0 and is left alone.
    const double steps = event->angleDelta().y() / 120.0;
    if (steps == 0) return;
    zoomAround(event->position(), zoom_ + steps * 0.5);
    regionChanged(false);
    event->accept();
}

bool MapView::event(QEvent* event)
{
    if (event->type() == QEvent::Gesture) {
        auto* gestures = static_cast<QGestureEvent*>(event);
        if (auto* pinch = static_cast<QPinchGesture*>(gestures->gesture(Qt::PinchGesture))) {
            // scaleFactor is the change since the last pinch event, so the logarithms add up: each
            // step of 1.1 adds 0.14 levels. Zero has no logarithm.
            if (pinch->changeFlags() & QPinchGesture::ScaleFactorChanged && pinch->scaleFactor() > 0) {
                longPressTimer_.stop();
                // A press under way then ends as a pan and not as a tap; the next press clears the
                // flag.
                panning_ = true;
                zoomAround(mapFromGlobal(pinch->centerPoint()), zoom_ + std::log2(pinch->scaleFactor()));
            }
            // The steps only repaint; the signal comes once, when the fingers lift.
            if (pinch->state() == Qt::GestureFinished) regionChanged(false);
            gestures->accept(pinch);
            return true;
        }
    }
    if (event->type() == QEvent::NativeGesture) {
        auto* native = static_cast<QNativeGestureEvent*>(event);
        if (native->gestureType() == Qt::ZoomNativeGesture) {
            // The value is a relative change, so 0.1 stands for a factor of 1.1, or 0.14 levels.
            zoomAround(native->position(), zoom_ + std::log2(1 + native->value()));
            regionChanged(false);
            return true;
        }
    }
    return QWidget::event(event);
}

}  // namespace ui
