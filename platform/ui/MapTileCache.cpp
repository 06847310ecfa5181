/*
 * Keeps tiles in two layers: decoded images in a cost-bounded memory cache, and fetched bytes in
 * hash-named files that a one-thread pool reads and writes. store and load count a job in Pending
 * before queueing it, and the job uncounts itself last, so waitForDisk and the destructor can
 * block until the disk work is done. diskMutex_ guards the files and the running total diskBytes_,
 * which the first write takes from the folder.
 */
#include "MapTileCache.h"

#include "Paths.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPointer>
#include <QSaveFile>
#include <QThreadPool>

#include <algorithm>
#include <condition_variable>
#include <vector>

namespace ui {

// Counts the background jobs of one cache, so that waitForDisk and the destructor can wait.
struct MapTileCache::Pending {
    std::mutex mutex;
    std::condition_variable idle;
    int jobs = 0;
    void begin()
    {
        std::lock_guard lock(mutex);
        ++jobs;
    }
    void end()
    {
        std::lock_guard lock(mutex);
        // The count reaches zero under the mutex, so a waiter cannot miss the wake-up between
        // testing jobs and going to sleep.
        if (--jobs == 0) idle.notify_all();
    }
    void wait()
    {
        std::unique_lock lock(mutex);
        idle.wait(lock, [this] { return jobs == 0; });
    }
};

MapTileCache::MapTileCache(QString folder, qint64 maximumDiskBytes, qint64 maximumMemoryBytes)
    : folder_(std::move(folder)), maximumDiskBytes_(maximumDiskBytes), pending_(std::make_shared<Pending>())
{
    // The cost unit is KiB, as in insertImage: the default of 128 MiB gives a bound of 131072.
    images_.setMaxCost(std::max<qint64>(1, maximumMemoryBytes / 1024));
    worker_.setMaxThreadCount(1);
    worker_.setExpiryTimeout(2000);
}

// Queued jobs use this directly, so the wait has to come before any member is destroyed.
MapTileCache::~MapTileCache() { pending_->wait(); }

std::shared_ptr<MapTileCache> MapTileCache::shared()
{
    static std::shared_ptr<MapTileCache> cache = std::make_shared<MapTileCache>(
        QString::fromStdString(fnd::Paths::join(fnd::Paths::cachesDirectory(), "MapTiles")), 200LL * 1024 * 1024);
    return cache;
}

QImage MapTileCache::image(const QString& key) const
{
    // QCache keeps ownership and may delete the object on a later insert, so the caller gets a
    // QImage of its own, which shares the pixels.
    const QImage* found = images_.object(key);
    return found ? *found : QImage();
}

void MapTileCache::insertImage(const QString& key, const QImage& image)
{
    // Costs in KiB of pixels, so that the bound holds for large tiles as for small ones.
    images_.insert(key, new QImage(image), std::max<qint64>(1, image.sizeInBytes() / 1024));
}

void MapTileCache::clearMemory() { images_.clear(); }

QString MapTileCache::pathFor(const QString& key) const
{
    // The key (a tile's address) never becomes a path itself: its hash names the file.
    const QByteArray hash = QCryptographicHash::hash(key.toUtf8(), QCryptographicHash::Sha1).toHex();
    return folder_ + QLatin1Char('/') + QString::fromLatin1(hash) + QStringLiteral(".tile");
}

void MapTileCache::store(const QString& key, const QByteArray& fileBytes)
{
    if (folder_.isEmpty()) return;
    // Counted on the calling thread before the job is queued, so that a waitForDisk right after
    // store already sees it.
    pending_->begin();
    // The job holds its own reference to the counter, so end() does not depend on the cache's
    // reference while it wakes a waiting destructor.
    auto pending = pending_;
    worker_.start([this, key, fileBytes, pending] {
        writeStored(key, fileBytes);
        pending->end();
    });
}

void MapTileCache::load(const QString& key, QObject* receiver, std::function<void(QByteArray)> done)
{
    QPointer<QObject> guard(receiver);
    if (folder_.isEmpty()) {
        // Queued even though the answer is known, so that done never runs inside load, with or
        // without a folder.
        QMetaObject::invokeMethod(
            receiver,
            [guard, done] {
                if (guard) done({});
            },
            Qt::QueuedConnection);
        return;
    }
    pending_->begin();
    auto pending = pending_;
    worker_.start([this, key, guard, done, pending] {
        QByteArray bytes = readStored(key);
        if (QObject* target = guard.data())
            QMetaObject::invokeMethod(
                target,
                [guard, done, bytes] {
                    if (guard) done(bytes);
                },
                Qt::QueuedConnection);
        pending->end();
    });
}

QByteArray MapTileCache::readStored(const QString& key) const
{
    if (folder_.isEmpty()) return {};
    std::lock_guard lock(diskMutex_);
    QFile file(pathFor(key));
    if (!file.open(QIODevice::ReadOnly) || file.size() > maximumDiskBytes_) return {};
    return file.readAll();
}

void MapTileCache::writeStored(const QString& key, const QByteArray& bytes)
{
    std::lock_guard lock(diskMutex_);
    if (bytes.size() > maximumDiskBytes_) return;
    QDir().mkpath(folder_);
    const QString path = pathFor(key);
    // Files left by earlier runs count too. The sum must be taken before the new file is written,
    // or its bytes would be added twice.
    if (diskBytes_ < 0) {
        diskBytes_ = 0;
        for (const QFileInfo& info : QDir(folder_).entryInfoList({QStringLiteral("*.tile")}, QDir::Files))
            diskBytes_ += info.size();
    }
    // Replacing a tile adds only the difference: 30 kB over an old 20 kB raises the total by 10
    // kB.
    const qint64 previous = QFileInfo(path).exists() ? QFileInfo(path).size() : 0;
    // QSaveFile replaces the target only on commit, so a failed write leaves the old file and the
    // total as they were.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit()) return;
    diskBytes_ += bytes.size() - previous;
    if (diskBytes_ > maximumDiskBytes_) trimLocked();
}

// The caller must hold diskMutex_, as writeStored does. The total falls only for files really
// removed, so it stays in step with the folder.
void MapTileCache::trimLocked()
{
    QFileInfoList files =
        QDir(folder_).entryInfoList({QStringLiteral("*.tile")}, QDir::Files, QDir::Time | QDir::Reversed);
    // Oldest first; trim to nine tenths of the bound so that the next stores do not trim again.
    const qint64 goal = maximumDiskBytes_ * 9 / 10;
    for (const QFileInfo& info : files) {
        if (diskBytes_ <= goal) break;
        if (QFile::remove(info.absoluteFilePath())) diskBytes_ -= info.size();
    }
}

// Counts the folder afresh, since diskBytes_ is still -1 before the first write.
qint64 MapTileCache::diskBytes() const
{
    std::lock_guard lock(diskMutex_);
    qint64 total = 0;
    if (folder_.isEmpty()) return 0;
    for (const QFileInfo& info : QDir(folder_).entryInfoList({QStringLiteral("*.tile")}, QDir::Files))
        total += info.size();
    return total;
}

void MapTileCache::waitForDisk() const { pending_->wait(); }

}  // namespace ui
