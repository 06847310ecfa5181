// Copies a sky or surface map into the SkyData image folders:
//   skyimage_convert <source> <destination>               re-encodes (PNG or JPEG by extension)
//   skyimage_convert --width <w> <map> <destination>         a smaller map, w x w/2 pixels
//   skyimage_convert --galactic <l at left edge in degrees> <equatorial source> <destination>
// The width form averages each destination pixel over the source area it covers, so that a map
// drawn on a small disc keeps its bands and spots instead of sampling every n-th source pixel.
// The second form turns an all-sky map in J2000 right ascension and declination (columns from
// right ascension 6 h at the left edge, decreasing to the right; rows from +90 to -90 degrees)
// into one in galactic longitude and latitude, twice as wide as high, whose left edge lies at the
// given longitude with longitude decreasing to the right and latitude +90 at the top row.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "SkyImageFile.h"

namespace {

// J2000 equatorial to galactic axes (rows: the galactic x, y, z axes in J2000 coordinates).
constexpr double kGalactic[3][3] = {{-0.0548755604162154, -0.8734370902348850, -0.4838350155487132},
                                    {0.4941094278755837, -0.4448296299600112, 0.7469822444972189},
                                    {-0.8676661490190047, -0.1980763734312015, 0.4559837761750669}};

void Sample(const SkyImageFile& image, double x, double y, uint8_t out[3])
{
    // Bilinear, wrapping in x and clamping in y.
    const int w = image.width(), h = image.height();
    x -= 0.5;
    y -= 0.5;
    const int x0 = static_cast<int>(std::floor(x)), y0 = static_cast<int>(std::floor(y));
    const double fx = x - x0, fy = y - y0;
    double acc[3] = {0, 0, 0};
    for (int dy = 0; dy < 2; dy++)
        for (int dx = 0; dx < 2; dx++) {
            const int xx = ((x0 + dx) % w + w) % w;
            const int yy = std::min(std::max(y0 + dy, 0), h - 1);
            const double weight = (dx ? fx : 1 - fx) * (dy ? fy : 1 - fy);
            const uint8_t* p = image.pixel(xx, yy);
            for (int c = 0; c < 3; c++) acc[c] += weight * p[c];
        }
    for (int c = 0; c < 3; c++) out[c] = static_cast<uint8_t>(std::lround(std::min(255.0, std::max(0.0, acc[c]))));
}

// The mean of the source area under each destination pixel (fractional edges weighted).
void Shrink(const SkyImageFile& source, SkyImageFile* out, int w, int h)
{
    out->resize(w, h);
    const double sx = double(source.width()) / w, sy = double(source.height()) / h;
    for (int y = 0; y < h; y++)
        for (int x = 0; x < w; x++) {
            const double x0 = x * sx, x1 = x0 + sx, y0 = y * sy, y1 = y0 + sy;
            double acc[3] = {0, 0, 0}, total = 0;
            for (int v = int(y0); v < y1 && v < source.height(); v++) {
                const double wy = std::min(y1, v + 1.0) - std::max(y0, double(v));
                for (int u = int(x0); u < x1 && u < source.width(); u++) {
                    const double weight = wy * (std::min(x1, u + 1.0) - std::max(x0, double(u)));
                    const uint8_t* p = source.pixel(u, v);
                    for (int c = 0; c < 3; c++) acc[c] += weight * p[c];
                    total += weight;
                }
            }
            for (int c = 0; c < 3; c++) out->pixel(x, y)[c] = static_cast<uint8_t>(std::lround(acc[c] / total));
        }
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc == 3) {
        SkyImageFile image;
        if (!image.read(argv[1]) || !image.write(argv[2])) {
            fprintf(stderr, "cannot convert %s to %s\n", argv[1], argv[2]);
            return 1;
        }
        return 0;
    }
    if (argc == 5 && strcmp(argv[1], "--width") == 0) {
        const int w = atoi(argv[2]);
        SkyImageFile source, smaller;
        if (w < 2 || !source.read(argv[3]) || w > source.width()) {
            fprintf(stderr, "cannot read %s or make it %s pixels wide\n", argv[3], argv[2]);
            return 1;
        }
        Shrink(source, &smaller, w, w / 2);
        if (!smaller.write(argv[4])) {
            fprintf(stderr, "cannot write %s\n", argv[4]);
            return 1;
        }
        return 0;
    }
    if (argc != 5 || strcmp(argv[1], "--galactic") != 0) {
        fprintf(stderr, "usage: %s [--width <w> | --galactic <left longitude>] <source> <destination>\n", argv[0]);
        return 2;
    }
    const double left = atof(argv[2]) * M_PI / 180.0;
    SkyImageFile source, galactic;
    if (!source.read(argv[3])) {
        fprintf(stderr, "cannot read %s\n", argv[3]);
        return 1;
    }
    const int h = source.height(), w = 2 * h;
    galactic.resize(w, h);
    for (int y = 0; y < h; y++) {
        const double b = M_PI / 2 - (y + 0.5) * M_PI / h;
        for (int x = 0; x < w; x++) {
            const double l = left - (x + 0.5) * 2 * M_PI / w;
            const double g[3] = {cos(b) * cos(l), cos(b) * sin(l), sin(b)};
            double e[3];
            for (int k = 0; k < 3; k++) e[k] = kGalactic[0][k] * g[0] + kGalactic[1][k] * g[1] + kGalactic[2][k] * g[2];
            double ra = atan2(e[1], e[0]);
            const double dec = asin(std::max(-1.0, std::min(1.0, e[2])));
            // Source columns: right ascension 6 h at the left edge, decreasing to the right.
            double u = (M_PI / 2 - ra) / (2 * M_PI);
            u -= std::floor(u);
            Sample(source, u * source.width(), (M_PI / 2 - dec) / M_PI * source.height(), galactic.pixel(x, y));
        }
    }
    if (!galactic.write(argv[4])) {
        fprintf(stderr, "cannot write %s\n", argv[4]);
        return 1;
    }
    return 0;
}
