// Copies a sky or surface map into the SkyData image folders:
//   skyimage_convert <source> <destination>               re-encodes (PNG or JPEG by extension)
//   skyimage_convert --galactic <l at left edge in degrees> <equatorial source> <destination>
// The second form turns an all-sky map in J2000 right ascension and declination (columns from
// right ascension 6 h at the left edge, decreasing to the right; rows from +90 to -90 degrees)
// into one in galactic longitude and latitude, twice as wide as high, whose left edge lies at the
// given longitude with longitude decreasing to the right and latitude +90 at the top row.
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
    if (argc != 5 || strcmp(argv[1], "--galactic") != 0) {
        fprintf(stderr, "usage: %s [--galactic <left longitude>] <source> <destination>\n", argv[0]);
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
