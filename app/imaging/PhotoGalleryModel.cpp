/*
 * Filters image records into a dated order and serves them as the rows of a list model. setImages
 * replaces the rows with bare ones, and data fills each in on the view's first question about it.
 * A decoration request returns the cached picture of the current size or, failing that, the stored
 * thumbnail, while requestPicture sends the file to the worker queue. The reply comes back through
 * the main loop to pictureArrived, which updates the matching rows and the cache. The set asked_
 * keeps repeated paints from queuing the same read again.
 */
#include "PhotoGalleryModel.h"
#include "ImagePlateSolve.h"

#include "GalleryPictures.h"

#include <ChartViewController.h>
#include <Utility.h>

#include <CSkyChart.h>
#include <CSkyTime.h>
#include <DispatchQueue.h>
#include <ImageFiles.h>
#include <RunLoop.h>

#include <algorithm>
#include <cmath>
#include <limits>

namespace app {

namespace {

// Lower case of the whole of Unicode, as the filter compares names.
std::string Lower(const std::string& text) { return QString::fromStdString(text).toLower().toStdString(); }

// A record without a capture date counts as infinitely old: it sorts after every dated one and
// falls outside the Recent scope.
double DateOrEarliest(const SkyObjectImage& image)
{
    return image.imageCapturedDate().value_or(-std::numeric_limits<double>::infinity());
}

}  // namespace

PhotoGalleryModel::PhotoGalleryModel(QObject* parent)
    : QAbstractListModel(parent), queue_(fnd::DispatchQueue::serial("PhotoGalleryPictures"))
{
    pictures_.setMaxCost(kThumbnailCacheBytes);
}

PhotoGalleryModel::~PhotoGalleryModel() { *alive_ = false; }

PhotoGalleryModel::List PhotoGalleryModel::filteredImages(const List& images, int scope, const std::string& text,
                                                          double now)
{
    // The date is taken once for each record and kept beside it, so the sort compares plain
    // numbers.
    struct Kept {
        SkyObjectImage::Ptr image;
        double date;
    };
    std::vector<Kept> kept;
    const std::string needle = Lower(text);
    // Two characters at least: a single letter would keep nearly everything anyway.
    const bool filtering = QString::fromStdString(text).size() >= 2;
    for (const SkyObjectImage::Ptr& image : images) {
        if (!image) continue;
        const double date = DateOrEarliest(*image);
        // With now at 1000000 the oldest date kept is 956800, which is 43200 seconds earlier.
        // There is no upper limit, so a date ahead of the clock passes too. The negated comparison
        // also drops a date that is not a number, which would upset the sort below.
        if (scope == Recent && !(date - now >= -kRecentSeconds)) continue;
        if (scope == Favorites && !image->favorite()) continue;
        if (filtering) {
            const SkyObjectDictionary::Ptr& object = image->skyObjectDictionary();
            if (!object || Lower(object->commonNames()).find(needle) == std::string::npos) continue;
        }
        kept.push_back({image, date});
    }
    // Being stable, the sort leaves records of equal date, and all the undated ones, in the order
    // they came in.
    std::stable_sort(kept.begin(), kept.end(), [](const Kept& a, const Kept& b) { return b.date < a.date; });
    List result;
    for (Kept& k : kept)
        if (k.image->asset()) result.push_back(std::move(k.image));
    return result;
}

// The records must not be null, since make and data dereference them unchecked; filteredImages has
// already dropped null ones. Every row starts unmade, so names, dates and thumbnails are read
// afresh, while the picture cache outlives the reset.
void PhotoGalleryModel::setImages(List images)
{
    beginResetModel();
    images_ = std::move(images);
    rows_.assign(images_.size(), Row{});
    for (size_t i = 0; i < images_.size(); ++i) rows_[i].image = images_[i];
    endResetModel();
}

// A row of -1, as an invalid index gives, or one past the end yields null, so callers can pass an
// index's row unchecked.
SkyObjectImage::Ptr PhotoGalleryModel::imageAt(int row) const
{
    return row >= 0 && size_t(row) < images_.size() ? images_[row] : nullptr;
}

void PhotoGalleryModel::setThumbnailSide(int pixels)
{
    pixels = std::max(pixels, 1);
    if (pixels == side_) return;
    side_ = pixels;
    // Pictures of the old size are read again at the new one.
    asked_.clear();
    if (!rows_.empty()) emit dataChanged(index(0), index(int(rows_.size()) - 1), {Qt::DecorationRole});
}

void PhotoGalleryModel::favoriteChanged(const SkyObjectImage::Ptr& image)
{
    for (size_t i = 0; i < rows_.size(); ++i)
        if (rows_[i].image == image) emit dataChanged(index(int(i)), index(int(i)), {FavoriteRole});
}

int PhotoGalleryModel::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : int(rows_.size()); }

Qt::ItemFlags PhotoGalleryModel::flags(const QModelIndex& index) const
{
    return index.isValid() ? Qt::ItemIsEnabled | Qt::ItemIsSelectable : Qt::NoItemFlags;
}

// Runs on the first data call for a row after setImages. The texts and the stored thumbnail then
// stay as they are until the next setImages, even if the record changes; the favourite is read
// live in data instead.
void PhotoGalleryModel::make(Row& row) const
{
    row.made = true;
    SkyObjectImage& image = *row.image;
    row.name = QString::fromStdString(image.targetName());
    row.stored = gallery::ImageOf(image.getThumbnailAsUIImage());
    if (const std::optional<double> date = image.imageCapturedDate()) {
        const double jd = kit::Utility::JulianDateFromNSDate(*date);
        char day[64] = "", time[64] = "";
        ChartViewController* controller = ImagePlateSolve::currentChart();
        // The open chart's own formats are preferred; without a chart a default clock formats the
        // date and time. An undated record never gets here and keeps both texts empty.
        if (CSkyChart* chart = controller ? controller->pSkyChart() : nullptr) {
            chart->mechanics().formatDate(day, sizeof day, jd);
            chart->mechanics().formatTime(time, sizeof time, jd);
        } else {
            CSkyTime clock;
            clock.formatDate(day, sizeof day, jd);
            clock.formatTime(time, sizeof time, jd);
        }
        row.date = QString::fromUtf8(day);
        row.time = QString::fromUtf8(time);
    }
}

QVariant PhotoGalleryModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || size_t(index.row()) >= rows_.size()) return {};
    Row& row = rows_[index.row()];
    if (!row.made) make(row);
    switch (role) {
    case Qt::DisplayRole: return row.name;
    case DateRole: return row.date;
    case TimeRole: return row.time;
    case FavoriteRole: return row.image->favorite() && !row.missing;
    case MissingRole: return row.missing;
    case Qt::DecorationRole: {
        const auto& asset = row.image->asset();
        if (asset) {
            const QString key = QString::fromStdString(asset->localIdentifier);
            // The width check turns away a picture cached before the side changed. The stored
            // thumbnail stands in until the new one arrives.
            if (const QImage* picture = pictures_.object(key); picture && picture->width() == side_) return *picture;
            requestPicture(row);
        }
        return row.stored;
    }
    default: return {};
    }
}

void PhotoGalleryModel::requestPicture(const Row& row) const
{
    const device::PhotoAsset& asset = *row.image->asset();
    // The insertion fails when the identifier was already asked for at this side, so a picture is
    // read once however often its cell is painted.
    if (!asked_.insert(asset.localIdentifier).second) return;
    const int side = side_;
    std::weak_ptr<bool> alive = alive_;
    auto* self = const_cast<PhotoGalleryModel*>(this);
    // The worker gets copies of the identifier, path and side and touches no row. It only carries
    // the model's pointer along; the pointer is used on the main loop, after the check that the
    // model still exists.
    queue_->async([self, alive, side, id = asset.localIdentifier, path = asset.path] {
        // The pictures are outside input: the bounded readers refuse what they cannot read.
        const gfx::Bitmap square = gallery::FilledSquare(gfx::readImageFile(path), side);
        QImage picture = gallery::ImageOf(square);
        fnd::RunLoop::main().post([self, alive, id, path, picture = std::move(picture)]() mutable {
            if (alive.expired()) return;
            self->pictureArrived(id, path, std::move(picture));
        });
    });
}

void PhotoGalleryModel::pictureArrived(const std::string& asset, const std::string& path, QImage picture)
{
    for (size_t i = 0; i < rows_.size(); ++i) {
        Row& row = rows_[i];
        const auto& attached = row.image->asset();
        // The list may have been replaced during the read, so rows are matched by identifier and
        // path rather than by a remembered position.
        if (!attached || attached->localIdentifier != asset || attached->path != path) continue;
        row.missing = picture.isNull();
        if (!picture.isNull() && (!row.image->hasThumbnailKey() || row.image->objectForKey("thumbnail") == ""))
            row.image->setThumbnailWithUIImage(gallery::BitmapOf(picture));
        emit dataChanged(index(int(i)), index(int(i)));
    }
    // A picture read for an earlier side is not cached. The cost is its size in bytes: at four
    // bytes a pixel, one of 124 by 124 would cost 61504, and about 818 would fit. The cache owns
    // the new image and deletes it on eviction.
    if (!picture.isNull() && picture.width() == side_) {
        const qsizetype cost = picture.sizeInBytes();
        pictures_.insert(QString::fromStdString(asset), new QImage(std::move(picture)), int(cost));
    }
}

}  // namespace app
