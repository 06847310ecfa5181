/*
 * Turns a binary base map into two painter paths in world coordinates, closed land rings and open
 * border lines. The bytes go through a bounds-checked reader in a fixed order: an 8-byte magic,
 * the land section, then the borders. A failed read yields a null map, with a reason if the caller
 * passed an error string. The bundled world map is loaded on first use and then shared.
 */
#include "MapBaseMap.h"

#include "Paths.h"

#include <QFile>

#include <cstring>
#include <mutex>

namespace ui {

namespace {

constexpr char kMagic[] = "ZNMAP01\n";
constexpr qint64 kMaxFileBytes = 64 * 1024 * 1024;

QPainterPath PathOf(const std::vector<MapBaseMap::Line>& lines, bool closed)
{
    QPainterPath path;
    // With odd-even filling a ring inside another ring becomes a hole, whichever direction either
    // runs.
    path.setFillRule(Qt::OddEvenFill);
    for (const MapBaseMap::Line& line : lines) {
        if (line.size() < 2) continue;
        path.moveTo(mercator::worldPoint(line.front()));
        for (size_t i = 1; i < line.size(); ++i) {
            // Lines crossing the antimeridian are split by the file's maker; a jump of more than
            // half the world here would draw a stroke across the whole map, so it starts anew.
            const QPointF point = mercator::worldPoint(line[i]);
            // For example, 179 to -179 degrees is a difference of 358, so a new subpath starts at
            // the second point.
            if (std::abs(line[i].longitude - line[i - 1].longitude) > 180)
                path.moveTo(point);
            else
                path.lineTo(point);
        }
        if (closed) path.closeSubpath();
    }
    return path;
}

class Reader {
public:
    explicit Reader(const QByteArray& bytes) : bytes_(bytes) {}
    bool u32(uint32_t& value) { return take(&value, 4); }
    bool i32(int32_t& value) { return take(&value, 4); }
    size_t remaining() const { return size_t(bytes_.size()) - offset_; }
    // Fails without moving the offset when fewer than n bytes remain; numbers are copied in the
    // machine's own byte order.
    bool take(void* out, size_t n)
    {
        if (remaining() < n) return false;
        std::memcpy(out, bytes_.constData() + offset_, n);
        offset_ += n;
        return true;
    }

private:
    // Held by reference, so the byte array must outlive the reader.
    const QByteArray& bytes_;
    size_t offset_ = 0;
};

bool ReadSection(Reader& reader, std::vector<MapBaseMap::Line>& lines)
{
    uint32_t count = 0;
    // Each line needs at least its own 4-byte point count, so this bounds the allocation by the
    // bytes left; the division by 8 below does the same for points of two 4-byte integers.
    if (!reader.u32(count) || count > reader.remaining() / 4) return false;
    lines.resize(count);
    for (MapBaseMap::Line& line : lines) {
        uint32_t points = 0;
        if (!reader.u32(points) || points > reader.remaining() / 8) return false;
        line.resize(points);
        for (GeoCoordinate& point : line) {
            int32_t longitude = 0, latitude = 0;
            if (!reader.i32(longitude) || !reader.i32(latitude)) return false;
            // Stored as longitude then latitude in hundred-thousandths of a degree: 5150000
            // becomes 51.5.
            point = {latitude / 1e5, longitude / 1e5};
            if (std::abs(point.latitude) > 90 || std::abs(point.longitude) > 180) return false;
        }
    }
    return true;
}

}  // namespace

MapBaseMap::MapBaseMap(const std::vector<Line>& landRings, const std::vector<Line>& borders)
    : land_(PathOf(landRings, true)), borders_(PathOf(borders, false))
{}

std::shared_ptr<const MapBaseMap> MapBaseMap::fromBytes(const QByteArray& bytes, std::string* error)
{
    auto fail = [&](const char* reason) {
        if (error) *error = reason;
        return nullptr;
    };
    if (bytes.size() < 8 || std::memcmp(bytes.constData(), kMagic, 8) != 0) return fail("not a base map file");
    Reader reader(bytes);
    char magic[8];
    // Steps over the magic compared above, leaving the reader at the land section.
    reader.take(magic, 8);
    std::vector<Line> land, borders;
    if (!ReadSection(reader, land) || !ReadSection(reader, borders))
        return fail("base map file is truncated or corrupt");
    return std::make_shared<const MapBaseMap>(land, borders);
}

std::shared_ptr<const MapBaseMap> MapBaseMap::readFile(const std::string& path, std::string* error)
{
    QFile file(QString::fromStdString(path));
    if (!file.open(QIODevice::ReadOnly)) {
        if (error) *error = "cannot open " + path;
        return nullptr;
    }
    if (file.size() > kMaxFileBytes) {
        if (error) *error = "base map file is too large";
        return nullptr;
    }
    return fromBytes(file.readAll(), error);
}

std::shared_ptr<const MapBaseMap> MapBaseMap::world()
{
    static std::once_flag once;
    static std::shared_ptr<const MapBaseMap> map;
    // A load that returns null is not tried again; later calls get the same null.
    std::call_once(once, [] { map = readFile(fnd::Paths::bundleFilePath("Maps/WorldBaseMap.bin")); });
    return map;
}

}  // namespace ui
