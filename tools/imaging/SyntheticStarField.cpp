// The synthetic star-field renderer.
#include "SyntheticStarField.h"

#include <erfa.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <map>
#include <mutex>
#include <nlohmann/json.hpp>
#include <random>
#include <sstream>

#include "ImageFiles.h"

namespace starfield {

namespace {

void ReadTable(const std::string& path, int raColumn, int decColumn, int magnitudeColumn, std::vector<CatalogStar>& out)
{
    std::ifstream in(path);
    std::string line;
    while (std::getline(in, line)) {
        std::vector<std::string> fields;
        std::stringstream row(line);
        std::string field;
        while (std::getline(row, field, '\t')) fields.push_back(field);
        const int needed = std::max({raColumn, decColumn, magnitudeColumn});
        if (int(fields.size()) <= needed || fields[magnitudeColumn].empty()) continue;
        out.push_back({std::stod(fields[raColumn]), std::stod(fields[decColumn]), std::stof(fields[magnitudeColumn])});
    }
}

// Light of a Gaussian of the sigma centred on c falling into pixel i.
double PixelShare(int i, double c, double sigma)
{
    const double k = 1 / (sigma * std::sqrt(2.0));
    return 0.5 * (std::erf((i + 0.5 - c) * k) - std::erf((i - 0.5 - c) * k));
}

struct Camera {
    double cx, cy, scale, halfDiagonal2;
    const FieldPlan& plan;
};

Camera MakeCamera(const FieldPlan& plan, double scale)
{
    const double cx = plan.width / 2, cy = plan.height / 2;
    return {cx, cy, scale, 0.25 * (double(plan.width) * plan.width + double(plan.height) * plan.height), plan};
}

}  // namespace

const std::vector<CatalogStar>& DefaultCatalog(const std::string& buildDirectory)
{
    static std::mutex mutex;
    static std::map<std::string, std::vector<CatalogStar>> loaded;
    std::lock_guard<std::mutex> lock(mutex);
    auto found = loaded.find(buildDirectory);
    if (found != loaded.end()) return found->second;
    std::vector<CatalogStar> stars;
    ReadTable(buildDirectory + "/skydata-work/stars.tsv", 2, 3, 7, stars);
    ReadTable(buildDirectory + "/skydata-work/faint.tsv", 0, 1, 2, stars);
    std::stable_sort(stars.begin(), stars.end(),
                     [](const CatalogStar& a, const CatalogStar& b) { return a.magnitude < b.magnitude; });
    return loaded[buildDirectory] = std::move(stars);
}

bool SkyToPixel(const FieldPlan& plan, double scale, double ra, double dec, double* x, double* y)
{
    double xi, eta;
    if (eraTpxes(ra, dec, plan.centerRA, plan.centerDec, &xi, &eta) != 0) return false;
    const Camera cam = MakeCamera(plan, scale);
    const double c = std::cos(plan.positionAngle), s = std::sin(plan.positionAngle);
    // Image-frame components: towards decreasing column (east when north is up) and up.
    const double left = c * xi - s * eta, up = s * xi + c * eta;
    const double dx = (plan.mirrored ? left : -left) / scale, dy = -up / scale;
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
    for (int k = 0; k < 50; k++) {
        const double dx = dxd / f, dy = dyd / f;
        f = 1 + plan.distortion * (dx * dx + dy * dy) / cam.halfDiagonal2;
    }
    const double dx = dxd / f, dy = dyd / f;
    const double left = (plan.mirrored ? dx : -dx) * scale, up = -dy * scale;
    const double c = std::cos(plan.positionAngle), s = std::sin(plan.positionAngle);
    eraTpsts(c * left + s * up, -s * left + c * up, plan.centerRA, plan.centerDec, ra, dec);
}

Field Render(const FieldPlan& plan, const std::vector<CatalogStar>& catalog)
{
    Field field;
    field.plan = plan;
    const int w = std::max(plan.width, 0), h = std::max(plan.height, 0);
    field.scale = 2 * std::tan(plan.fieldAcross / 2) / std::max(std::max(w, h), 1);
    std::vector<float> light(size_t(w) * size_t(h), 0.0f);
    const double sigma = plan.fwhm / 2.354820045;
    const int reach = int(std::ceil(5 * sigma + plan.trail / 2)) + 1;
    const int steps = plan.trail > 0 ? int(std::ceil(plan.trail * 2)) + 1 : 1;
    for (const CatalogStar& star : catalog) {
        if (star.magnitude > plan.magnitudeLimit) break;
        double x, y;
        if (!SkyToPixel(plan, field.scale, star.ra, star.dec, &x, &y)) continue;
        if (x < -reach || y < -reach || x > w + reach || y > h + reach) continue;
        const double flux = plan.zeroFlux * std::pow(10.0, -0.4 * (star.magnitude - plan.zeroMagnitude));
        if (x >= -0.5 && y >= -0.5 && x < w - 0.5 && y < h - 0.5)
            field.stars.push_back({star.ra, star.dec, star.magnitude, x, y, flux});
        const int i0 = std::max(int(std::floor(x)) - reach, 0), i1 = std::min(int(std::ceil(x)) + reach, w - 1);
        const int j0 = std::max(int(std::floor(y)) - reach, 0), j1 = std::min(int(std::ceil(y)) + reach, h - 1);
        for (int step = 0; step < steps; step++) {
            const double t = steps > 1 ? double(step) / (steps - 1) - 0.5 : 0.0;
            const double px = x + t * plan.trail * std::cos(plan.trailAngle);
            const double py = y + t * plan.trail * std::sin(plan.trailAngle);
            const double share = flux / steps;
            for (int j = j0; j <= j1; j++) {
                const double wy = PixelShare(j, py, sigma) * share;
                if (wy < 1e-6) continue;
                float* row = light.data() + size_t(j) * size_t(w);
                for (int i = i0; i <= i1; i++) row[i] += float(wy * PixelShare(i, px, sigma));
            }
        }
    }
    std::mt19937 random(plan.seed);
    std::normal_distribution<double> gauss(0.0, 1.0);
    field.pixels.assign(size_t(w) * size_t(h), 0);
    for (int j = 0; j < h; j++)
        for (int i = 0; i < w; i++) {
            double v = plan.background + light[size_t(j) * size_t(w) + size_t(i)];
            if (plan.moonGlow > 0)
                v += plan.moonGlow * std::exp(-std::hypot(i - plan.moonX, j - plan.moonY) / plan.moonRadius);
            if (plan.noise > 0) v += plan.noise * gauss(random);
            field.pixels[size_t(j) * size_t(w) + size_t(i)] = uint8_t(std::clamp(std::lround(v), 0L, 255L));
        }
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
    const bool jpeg = path.size() > 4 && (path.ends_with(".jpg") || path.ends_with(".jpeg"));
    return jpeg ? gfx::writeJPEG(bitmap, path, 0.95) : gfx::writePNG(bitmap, path);
}

bool WriteTruth(const Field& field, const std::string& path)
{
    const FieldPlan& s = field.plan;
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
