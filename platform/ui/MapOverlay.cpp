/*
 * Fills a tile's zoom, column and row into the overlay's address template, after checking them
 * against the zoom range and the grid of that zoom.
 */
#include "MapOverlay.h"

#include <algorithm>

namespace ui {

MapTileOverlay::MapTileOverlay(QString urlTemplate) : urlTemplate_(std::move(urlTemplate)) {}

void MapTileOverlay::setZoomRange(int minimumZ, int maximumZ)
{
    // The upper bound is clamped against the already clamped lower one, so the range is never
    // empty: (5, 3) becomes 5 to 5. With z at most 30, the column and row numbers fit an int.
    minimumZ_ = std::clamp(minimumZ, 0, 30);
    maximumZ_ = std::clamp(maximumZ, minimumZ_, 30);
}

std::optional<QUrl> MapTileOverlay::urlForTile(int z, int x, int y) const
{
    if (urlTemplate_.isEmpty() || z < minimumZ_ || z > maximumZ_) return std::nullopt;
    const qint64 count = qint64(1) << z;
    if (x < 0 || y < 0 || x >= count || y >= count) return std::nullopt;
    QString text = urlTemplate_;
    text.replace(QStringLiteral("{z}"), QString::number(z));
    text.replace(QStringLiteral("{x}"), QString::number(x));
    text.replace(QStringLiteral("{y}"), QString::number(y));
    QUrl url(text, QUrl::StrictMode);
    if (!url.isValid() || url.host().isEmpty()) return std::nullopt;
    if (url.scheme() != QLatin1String("http") && url.scheme() != QLatin1String("https")) return std::nullopt;
    return url;
}

}  // namespace ui
