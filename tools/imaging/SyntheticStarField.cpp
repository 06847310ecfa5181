// The synthetic star-field renderer.
#include "SyntheticStarField.h"

#include <erfa.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <mutex>
#include <nlohmann/json.hpp>
#include <random>
#include <sstream>

#include "ImageFiles.h"

namespace starfield {

namespace {

// Reads star lists, projects their stars onto a camera frame and renders the picture together with
// the true star positions. DefaultCatalog and IndexCatalog read through Loaded, which keeps each
// list for the life of the program, sorted brightest first; Render stops at the first star past
// the magnitude limit and so depends on that order. SkyToPixel and PixelToSky are inverses that
// share MakeCamera's centre and distortion radius, and both need the same scale. Render gathers
// starlight in floats before it adds background and noise and rounds to bytes. WriteImage and
// WriteTruth then save the finished field.
void ReadTable(const std::string& path, int raColumn, int decColumn, int magnitudeColumn, std::vector<CatalogStar>& out)
{
    std::ifstream in(path);
    std::string line;
    while (std::getline(in, line)) {
        std::vector<std::string> fields;
        std::stringstream row(line);
        std::string field;
        while (std::getline(row, field, '\t')) fields.push_back(field);
        // Rows too short or without a magnitude are skipped; an empty last column yields no field
        // at all, so the length test catches it. The other values must parse as numbers, since
        // std::stod throws otherwise.
        const int needed = std::max({raColumn, decColumn, magnitudeColumn});
        if (int(fields.size()) <= needed || fields[magnitudeColumn].empty()) continue;
        out.push_back({std::stod(fields[raColumn]), std::stod(fields[decColumn]), std::stof(fields[magnitudeColumn])});
    }
}

// Light of a Gaussian of the sigma centred on c falling into pixel i.
double PixelShare(int i, double c, double sigma)
{
    // The Gaussian is integrated from i - 0.5 to i + 0.5, so pixel centres lie at whole numbers.
    // With sigma 1 and the star centred on the pixel, the share along one axis is about 0.383.
    const double k = 1 / (sigma * std::sqrt(2.0));
    return 0.5 * (std::erf((i + 0.5 - c) * k) - std::erf((i - 0.5 - c) * k));
}

// Image centre in pixels, radians per pixel, and the squared half diagonal, which scales the
// distortion so that a corner has radius 1. The plan is held by reference and must outlive the
// camera.
struct Camera {
    double cx, cy, scale, halfDiagonal2;
    const FieldPlan& plan;
};

Camera MakeCamera(const FieldPlan& plan, double scale)
{
    // The halves are whole numbers: a width of 1280 puts the optical axis on the centre of column
    // 640.
    const double cx = plan.width / 2, cy = plan.height / 2;
    // For 1280 x 720 this is 0.25 * (1638400 + 518400) = 539200. The products are taken in double
    // so that large sizes cannot overflow an int.
    return {cx, cy, scale, 0.25 * (double(plan.width) * plan.width + double(plan.height) * plan.height), plan};
}

}  // namespace

namespace {

// The star lists read so far, each once, by what they are.
const std::vector<CatalogStar>& Loaded(const std::string& key, const std::function<std::vector<CatalogStar>()>& read)
{
    // Map entries do not move when others are added, so the returned references stay valid. The
    // lock is held while reading, so a second caller waits instead of reading the same list again.
    // An empty result is kept too, and a later call does not retry the file.
    static std::mutex mutex;
    static std::map<std::string, std::vector<CatalogStar>> loaded;
    std::lock_guard<std::mutex> lock(mutex);
    auto found = loaded.find(key);
    if (found != loaded.end()) return found->second;
    return loaded[key] = read();
}

// The two tables have their RA, Dec and magnitude in different columns. The stable sort keeps
// table order among equal magnitudes, so the list comes out the same each time.
std::vector<CatalogStar> ReadDefaultCatalog(const std::string& buildDirectory)
{
    std::vector<CatalogStar> stars;
    ReadTable(buildDirectory + "/skydata-work/stars.tsv", 2, 3, 7, stars);
    ReadTable(buildDirectory + "/skydata-work/faint.tsv", 0, 1, 2, stars);
    std::stable_sort(stars.begin(), stars.end(),
                     [](const CatalogStar& a, const CatalogStar& b) { return a.magnitude < b.magnitude; });
    return stars;
}

}  // namespace

const std::vector<CatalogStar>& DefaultCatalog(const std::string& buildDirectory)
{
    // The prefix keeps a directory and an index file of the same path from sharing one entry.
    return Loaded("default:" + buildDirectory, [&] { return ReadDefaultCatalog(buildDirectory); });
}

namespace {

// One header-and-data unit of a FITS file: its keywords and where its data lie.
struct FitsUnit {
    std::map<std::string, std::string> keys;
    // Byte offset of the data from the start of the file, and their length without the padding
    // that fills the last block.
    size_t data = 0, size = 0;
};

// Walks the file unit by unit: reads 80-byte header cards up to END, works out the data length
// from the keywords, and jumps to the next 2880-byte boundary. A header without END stops the walk
// and keeps the units found so far.
std::vector<FitsUnit> FitsUnits(const std::string& bytes)
{
    constexpr size_t kBlock = 2880, kCard = 80;
    std::vector<FitsUnit> units;
    size_t at = 0;
    while (at + kBlock <= bytes.size()) {
        FitsUnit unit;
        bool ended = false;
        size_t card = at;
        for (; card + kCard <= bytes.size() && !ended; card += kCard) {
            const std::string text = bytes.substr(card, kCard);
            if (text.starts_with("END") && text.find_first_not_of(' ', 3) == std::string::npos) ended = true;
            if (text.size() < 10 || text[8] != '=') continue;
            std::string key = text.substr(0, 8), value = text.substr(10);
            // A card's comment starts at " /"; a slash with no space before it stays in the value.
            if (const size_t slash = value.find(" /"); slash != std::string::npos) value.resize(slash);
            auto trim = [](std::string& s, const char* chars) {
                s.erase(0, s.find_first_not_of(chars));
                s.erase(s.find_last_not_of(chars) + 1);
            };
            trim(key, " ");
            trim(value, " '");
            unit.keys[key] = value;
        }
        if (!ended) break;
        // The loop has already stepped past the END card, so card - at is the full header length.
        // Forty cards make 3200 bytes, which round up to 5760.
        unit.data = (card - at + kBlock - 1) / kBlock * kBlock + at;
        auto number = [&](const char* key) {
            const auto found = unit.keys.find(key);
            return found == unit.keys.end() ? 0L : std::atol(found->second.c_str());
        };
        const long naxis = number("NAXIS");
        // BITPIX is negative for floating-point data, hence the absolute value. A table with
        // BITPIX 8, 12-byte rows and 1000 rows holds 12000 bytes, and the next unit starts 14400
        // bytes after its data begin.
        unit.size =
            naxis >= 2 ? size_t(std::labs(number("BITPIX")) / 8) * size_t(number("NAXIS1")) * size_t(number("NAXIS2")) +
                             size_t(number("PCOUNT"))
                       : 0;
        units.push_back(unit);
        at = unit.data + (unit.size + kBlock - 1) / kBlock * kBlock;
    }
    return units;
}

// Finds the first unit whose first column has the given name. The pointer leads into the vector,
// which must outlive it and not grow.
const FitsUnit* FindUnit(const std::vector<FitsUnit>& units, const char* column)
{
    for (const FitsUnit& unit : units) {
        const auto found = unit.keys.find("TTYPE1");
        if (found != unit.keys.end() && found->second == column) return &unit;
    }
    return nullptr;
}

template <typename T>
T LittleEndian(const std::string& bytes, size_t at)
{
    // Copied rather than cast because the offset need not be aligned for T. The bytes are taken in
    // the machine's own order.
    T v;
    std::memcpy(&v, bytes.data() + at, sizeof v);
    return v;
}

// FITS table columns are big-endian.
float BigEndianFloat(const std::string& bytes, size_t at)
{
    uint32_t bits = 0;
    // Without the cast to uint8_t a byte above 127 could be sign-extended and overwrite the bits
    // already gathered. The bytes 3F 80 00 00 give 1.0.
    for (int k = 0; k < 4; k++) bits = bits << 8 | uint8_t(bytes[at + size_t(k)]);
    float v;
    std::memcpy(&v, &bits, 4);
    return v;
}

// The index's star tree keeps each unit vector as three unsigned 32-bit integers over the box of
// its range unit (minima, maxima, then the integer steps per unit), in the byte order of the
// machine that wrote it (little-endian files only); the magnitudes ride along in a table column.
std::vector<CatalogStar> ReadIndexStars(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const std::vector<FitsUnit> units = FitsUnits(bytes);
    const FitsUnit *header = FindUnit(units, "kdtree_header_stars"), *range = FindUnit(units, "kdtree_range_stars"),
                   *data = FindUnit(units, "kdtree_data_stars"), *magnitudes = FindUnit(units, "MAG_VT");
    if (!header || !range || !data || !magnitudes || range->size < 7 * 8) return {};
    const auto type = header->keys.find("KDT_DATA");
    const auto count = header->keys.find("KDT_NDAT");
    if (type == header->keys.end() || type->second != "u32" || count == header->keys.end()) return {};
    const size_t n = size_t(std::atol(count->second.c_str()));
    // The sizes are checked against the header's claim and against the bytes really read, so a
    // truncated file gives an empty list. A star takes 12 bytes of position and 4 of magnitude.
    if (data->size < n * 12 || magnitudes->size < n * 4 || data->data + n * 12 > bytes.size() ||
        magnitudes->data + n * 4 > bytes.size())
        return {};
    double box[7];
    for (int k = 0; k < 7; k++) box[k] = LittleEndian<double>(bytes, range->data + size_t(k) * 8);
    // Written as a negation so that NaN is refused along with zero and negative values; the steps
    // divide by this number.
    if (!(box[6] > 0)) return {};
    std::vector<CatalogStar> stars;
    stars.reserve(n);
    for (size_t k = 0; k < n; k++) {
        // With a minimum of -1 and 2^31 steps per unit, the integer 2^31 becomes -1 + 1 = 0. Row k
        // of the magnitudes belongs to point k of the tree.
        double v[3];
        for (int c = 0; c < 3; c++)
            v[c] = box[c] + LittleEndian<uint32_t>(bytes, data->data + k * 12 + size_t(c) * 4) / box[6];
        double ra, dec;
        // Only the direction matters here, so rounding in the vector's length does no harm. eraAnp
        // brings the right ascension into 0 to 2 pi.
        eraC2s(v, &ra, &dec);
        stars.push_back({eraAnp(ra), dec, BigEndianFloat(bytes, magnitudes->data + k * 4)});
    }
    std::stable_sort(stars.begin(), stars.end(),
                     [](const CatalogStar& a, const CatalogStar& b) { return a.magnitude < b.magnitude; });
    return stars;
}

}  // namespace

const std::vector<CatalogStar>& IndexCatalog(const std::string& path)
{
    return Loaded("index:" + path, [&] { return ReadIndexStars(path); });
}

bool SkyToPixel(const FieldPlan& plan, double scale, double ra, double dec, double* x, double* y)
{
    double xi, eta;
    // ERFA reports a nonzero status for directions too far from the axis or behind the tangent
    // plane, which could otherwise land inside the frame. x and y are then left unset.
    if (eraTpxes(ra, dec, plan.centerRA, plan.centerDec, &xi, &eta) != 0) return false;
    const Camera cam = MakeCamera(plan, scale);
    const double c = std::cos(plan.positionAngle), s = std::sin(plan.positionAngle);
    // Image-frame components: towards decreasing column (east when north is up) and up.
    const double left = c * xi - s * eta, up = s * xi + c * eta;
    const double dx = (plan.mirrored ? left : -left) / scale, dy = -up / scale;
    // The shift grows with the square of the radius: a distortion of 0.01 moves a corner outwards
    // by 1 % and the centre not at all.
    const double f = 1 + plan.distortion * (dx * dx + dy * dy) / cam.halfDiagonal2;
    *x = cam.cx + dx * f;
    *y = cam.cy + dy * f;
    return true;
}

void PixelToSky(const FieldPlan& plan, double scale, double x, double y, double* ra, double* dec)
{
    const Camera cam = MakeCamera(plan, scale);
    const double dxd = x - cam.cx, dyd = y - cam.cy;
    double f = 1;
    // The distortion factor depends on the undistorted radius, which is what is sought, so it is
    // found by repeated substitution. At a distorted radius of 1 and a distortion of 0.1 it runs
    // 1, 1.1, 1.083, 1.085 and settles.
    for (int k = 0; k < 50; k++) {
        const double dx = dxd / f, dy = dyd / f;
        f = 1 + plan.distortion * (dx * dx + dy * dy) / cam.halfDiagonal2;
    }
    const double dx = dxd / f, dy = dyd / f;
    const double left = (plan.mirrored ? dx : -dx) * scale, up = -dy * scale;
    const double c = std::cos(plan.positionAngle), s = std::sin(plan.positionAngle);
    // This is the transpose of the rotation in SkyToPixel, so a sign changed there must change
    // here too.
    eraTpsts(c * left + s * up, -s * left + c * up, plan.centerRA, plan.centerDec, ra, dec);
}

Field Render(const FieldPlan& plan, const std::vector<CatalogStar>& catalog)
{
    Field field;
    field.plan = plan;
    const int w = std::max(plan.width, 0), h = std::max(plan.height, 0);
    // The tangent makes the longer side span exactly fieldAcross on the gnomonic plane. The floor
    // of 1 avoids dividing by zero for an empty frame.
    field.scale = 2 * std::tan(plan.fieldAcross / 2) / std::max(std::max(w, h), 1);
    std::vector<float> light(size_t(w) * size_t(h), 0.0f);
    const double sigma = plan.fwhm / 2.354820045;
    // Sigma 1 and a trail of 10 pixels give 5 + 5 + 1 = 11 pixels on each side of the star.
    const int reach = int(std::ceil(5 * sigma + plan.trail / 2)) + 1;
    // Trail points lie at most half a pixel apart: a trail of 10 pixels takes 21 points, each with
    // 1/21 of the flux.
    const int steps = plan.trail > 0 ? int(std::ceil(plan.trail * 2)) + 1 : 1;
    for (const CatalogStar& star : catalog) {
        if (star.magnitude > plan.magnitudeLimit) break;
        double x, y;
        if (!SkyToPixel(plan, field.scale, star.ra, star.dec, &x, &y)) continue;
        if (x < -reach || y < -reach || x > w + reach || y > h + reach) continue;
        const double flux = plan.zeroFlux * std::pow(10.0, -0.4 * (star.magnitude - plan.zeroMagnitude));
        // Stars just outside the frame still spill light into it, but only those whose centre
        // falls on a pixel enter the truth.
        if (x >= -0.5 && y >= -0.5 && x < w - 0.5 && y < h - 0.5)
            field.stars.push_back({star.ra, star.dec, star.magnitude, x, y, flux});
        const int i0 = std::max(int(std::floor(x)) - reach, 0), i1 = std::min(int(std::ceil(x)) + reach, w - 1);
        const int j0 = std::max(int(std::floor(y)) - reach, 0), j1 = std::min(int(std::ceil(y)) + reach, h - 1);
        for (int step = 0; step < steps; step++) {
            // Running from -0.5 to 0.5 puts the recorded position at the middle of the trail.
            const double t = steps > 1 ? double(step) / (steps - 1) - 0.5 : 0.0;
            const double px = x + t * plan.trail * std::cos(plan.trailAngle);
            const double py = y + t * plan.trail * std::sin(plan.trailAngle);
            const double share = flux / steps;
            for (int j = j0; j <= j1; j++) {
                // The Gaussian separates into a row and a column factor, so the row's part is
                // computed once, and rows with next to no light are skipped.
                const double wy = PixelShare(j, py, sigma) * share;
                if (wy < 1e-6) continue;
                float* row = light.data() + size_t(j) * size_t(w);
                for (int i = i0; i <= i1; i++) row[i] += float(wy * PixelShare(i, px, sigma));
            }
        }
    }
    // One generator serves the noise first and the hot pixels after it, so changing the order or
    // number of draws changes the picture for a given seed.
    std::mt19937 random(plan.seed);
    std::normal_distribution<double> gauss(0.0, 1.0);
    field.pixels.assign(size_t(w) * size_t(h), 0);
    for (int j = 0; j < h; j++)
        for (int i = 0; i < w; i++) {
            double v = plan.background + light[size_t(j) * size_t(w) + size_t(i)];
            if (plan.moonGlow > 0)
                v += plan.moonGlow * std::exp(-std::hypot(i - plan.moonX, j - plan.moonY) / plan.moonRadius);
            // The ramp is centred on half its height: a gradient of 30 adds 15 at the centre, and
            // stays within 0 to 30 over the frame.
            if (plan.gradient != 0)
                v += plan.gradient * (0.5 + ((i - 0.5 * w) * std::cos(plan.gradientAngle) +
                                             (j - 0.5 * h) * std::sin(plan.gradientAngle)) /
                                                std::hypot(double(w), double(h)));
            if (plan.noise > 0) v += plan.noise * gauss(random);
            field.pixels[size_t(j) * size_t(w) + size_t(i)] = uint8_t(std::clamp(std::lround(v), 0L, 255L));
        }
    // An empty frame would give the distributions an upper bound below their lower one, which is
    // not allowed. Two hot pixels may fall on the same place.
    if (w > 0 && h > 0) {
        std::uniform_int_distribution<int> column(0, w - 1), row(0, h - 1);
        for (int k = 0; k < plan.hotPixels; k++)
            field.pixels[size_t(row(random)) * size_t(w) + size_t(column(random))] = 255;
    }
    return field;
}

bool WriteImage(const Field& field, const std::string& path)
{
    const int w = field.plan.width, h = field.plan.height;
    std::vector<uint8_t> rgba(size_t(w) * size_t(h) * 4);
    for (size_t k = 0; k < field.pixels.size(); k++) {
        rgba[4 * k] = rgba[4 * k + 1] = rgba[4 * k + 2] = field.pixels[k];
        rgba[4 * k + 3] = 255;
    }
    const gfx::Bitmap bitmap = gfx::Bitmap::fromRGBA(w, h, rgba.data(), gfx::Alpha::Straight);
    if (bitmap.isNull()) return false;
    // The comparison is case-sensitive, and a name with neither ending is written as PNG.
    const bool jpeg = path.size() > 4 && (path.ends_with(".jpg") || path.ends_with(".jpeg"));
    return jpeg ? gfx::writeJPEG(bitmap, path, 0.95) : gfx::writePNG(bitmap, path);
}

bool WriteTruth(const Field& field, const std::string& path)
{
    const FieldPlan& s = field.plan;
    // Angles are stored in radians and the scale in radians per pixel. The star positions include
    // the distortion, which a reader must undo before applying the plain projection.
    nlohmann::json truth = {{"width", s.width},
                            {"height", s.height},
                            {"centerRA", s.centerRA},
                            {"centerDec", s.centerDec},
                            {"positionAngle", s.positionAngle},
                            {"fieldAcross", s.fieldAcross},
                            {"scale", field.scale},
                            {"mirrored", s.mirrored},
                            {"distortion", s.distortion},
                            {"stars", nlohmann::json::array()}};
    for (const TruthStar& star : field.stars)
        truth["stars"].push_back(
            {{"ra", star.ra}, {"dec", star.dec}, {"mag", star.magnitude}, {"x", star.x}, {"y", star.y}});
    std::ofstream out(path);
    out << truth.dump(1) << "\n";
    return bool(out);
}

}  // namespace starfield
