#pragma once

// The map's tiles kept for reuse: decoded images in memory (bounded by bytes of pixels) and the
// tile files as fetched in a folder (normally under the Caches folder), bounded by total bytes;
// when a store takes the folder over its bound, the least recently stored files go first. Only
// tiles that decoded as images are stored. Disk work runs on a worker thread and its results
// come back to the thread that asked, through the receiver's event loop.
#include <QCache>
#include <QImage>
#include <QObject>
#include <QString>
#include <QThreadPool>

#include <functional>
#include <memory>
#include <mutex>

namespace ui {

class MapTileCache {
public:
    // folder empty: memory only.
    MapTileCache(QString folder, qint64 maximumDiskBytes, qint64 maximumMemoryBytes = 128 * 1024 * 1024);
    ~MapTileCache();

    // The folder under the Caches folder the program's maps use ("MapTiles"), 200 MB on disk.
    static std::shared_ptr<MapTileCache> shared();

    const QString& folder() const { return folder_; }
    qint64 maximumDiskBytes() const { return maximumDiskBytes_; }

    // The decoded tile held in memory, or a null image.
    QImage image(const QString& key) const;
    void insertImage(const QString& key, const QImage& image);

    // Stores a tile's file bytes (already decoded sound) on disk, in the background.
    void store(const QString& key, const QByteArray& fileBytes);
    // Reads a stored tile in the background; done(bytes) runs in receiver's thread, with empty
    // bytes when the folder has no such tile. Nothing runs when receiver is gone by then.
    void load(const QString& key, QObject* receiver, std::function<void(QByteArray)> done);
    // Blocking forms, for the worker and for tests.
    QByteArray readStored(const QString& key) const;
    qint64 diskBytes() const;
    // Waits for the background stores and reads of this cache to finish.
    void waitForDisk() const;

    void clearMemory();

private:
    QString pathFor(const QString& key) const;
    void writeStored(const QString& key, const QByteArray& bytes);
    void trimLocked();

    QString folder_;
    qint64 maximumDiskBytes_;
    mutable QCache<QString, QImage> images_;
    mutable std::mutex diskMutex_;
    qint64 diskBytes_ = -1;  // -1: not yet counted
    struct Pending;
    std::shared_ptr<Pending> pending_;
    // One worker, so that stores land in the order they were asked for.
    QThreadPool worker_;
};

}  // namespace ui
