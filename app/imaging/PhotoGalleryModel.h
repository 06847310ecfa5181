// The gallery's list: the user's image records that the scope and the filter keep, newest first,
// as a list model whose rows are the grid's cells. A row shows the record's stored thumbnail at
// once; the picture itself is read, scaled to the cell and kept in a bounded cache by a worker
// queue, and replaces the stored thumbnail when it arrives (a record without a stored thumbnail
// takes it as its own, unsaved). A picture the library cannot deliver marks its row as missing.
// Main thread, but for the worker's reading.
#pragma once

#include <SkyObjectImage.h>

#include <QAbstractListModel>
#include <QCache>
#include <QImage>

#include <memory>
#include <set>
#include <string>
#include <vector>

namespace fnd {
class DispatchQueue;
}

namespace app {

class PhotoGalleryModel : public QAbstractListModel {
public:
    enum Scope { AllPhotos = 0, Favorites = 1, Recent = 2 };
    // The scope "Recent" keeps the pictures taken at most this long ago (seconds), and later ones.
    static constexpr double kRecentSeconds = 43200;
    // Pictures scaled to the cells that the cache keeps (bytes).
    static constexpr int kThumbnailCacheBytes = 48 << 20;

    enum Role {
        DateRole = Qt::UserRole + 1,  // the capture date in the chart's date format
        TimeRole,  // the capture time in the chart's time format
        FavoriteRole,  // the favourite mark is shown
        MissingRole,  // the picture cannot be read: the exclamation mark
    };

    using List = std::vector<SkyObjectImage::Ptr>;

    explicit PhotoGalleryModel(QObject* parent = nullptr);
    ~PhotoGalleryModel() override;

    // The records a scope and a filter text keep at the moment `now` (Unix seconds): the scope,
    // then (for a text of two characters or more) those whose object's common names hold the
    // text in any case, newest first, and of these only the records with a picture attached.
    static List filteredImages(const List& images, int scope, const std::string& text, double now);

    void setImages(List images);
    const List& images() const { return images_; }
    SkyObjectImage::Ptr imageAt(int row) const;

    // Side of a cell in pixels: pictures are scaled to fill it.
    void setThumbnailSide(int pixels);
    int thumbnailSide() const { return side_; }
    // The queue that reads the pictures (tests wait for it with sync).
    fnd::DispatchQueue& pictureQueue() const { return *queue_; }
    // Shows or hides a row's favourite mark to match its record.
    void favoriteChanged(const SkyObjectImage::Ptr& image);

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

private:
    struct Row {
        SkyObjectImage::Ptr image;
        bool made = false;
        QString name, date, time;
        QImage stored;
        bool missing = false;
    };
    void make(Row& row) const;
    void requestPicture(const Row& row) const;
    void pictureArrived(const std::string& asset, const std::string& path, QImage picture);

    List images_;
    mutable std::vector<Row> rows_;
    int side_ = 124;
    std::shared_ptr<fnd::DispatchQueue> queue_;
    mutable QCache<QString, QImage> pictures_;
    mutable std::set<std::string> asked_;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace app
