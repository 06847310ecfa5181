// The plate solver's image record: pixel conversion, statistics, geometry, local peaks, the star
// finder's neighbour and sort rules, the log clock and the reports.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "A3Detection.h"
#include "A3Image.h"
#include "A3Reports.h"
#include "A3Workspace.h"
#include "Calendars.h"

namespace {

constexpr double kDeg = M_PI / 180;
constexpr double kInf = INFINITY;

struct Image {
    A3Image image = {};
    ~Image() { A3InitImage(&image, nullptr, 0, 0, 0, 0, nullptr, false, 0, 0, 0, 0, 0, 0, 0, false, false); }
    void init(int w, int h, int bpp, const void* data, bool mirrorColumns = false, bool mirrorRows = false,
              bool transpose = false, double fov = 0)
    {
        A3InitImage(&image, "frame", 100, w, h, bpp, data, mirrorColumns, 1.0, kInf, kInf, kInf, kInf, kInf, fov,
                    mirrorRows, transpose);
    }
};

TEST(A3Image, PixelFormatsAndOrientation)
{
    // Five bytes a pixel is no format: every pixel stays 0.
    std::vector<uint8_t> five(4 * 3 * 5, 200);
    Image a;
    a.init(4, 3, 5, five.data());
    for (int r = 0; r < 3; r++)
        for (int c = 0; c < 4; c++) EXPECT_EQ(a.image.pixels[r][c], 0);

    // 16-bit grey 300 is cut to 255; 16-bit colour the same after weighting.
    const uint16_t grey16[2] = {300, 100};
    Image b;
    b.init(2, 1, 2, grey16);
    EXPECT_EQ(b.image.pixels[0][0], 255);
    EXPECT_EQ(b.image.pixels[0][1], 100);

    // Colour weights 0.3, 0.6, 0.1 of bytes 0, 1, 2 (blue, green, red of the camera's frames).
    const uint8_t bgra[4] = {100, 200, 50, 255};
    Image c;
    c.init(1, 1, 4, bgra);
    EXPECT_EQ(c.image.pixels[0][0], uint8_t(0.3 * 100 + 0.6 * 200 + 0.1 * 50));

    // A 3 x 2 ramp, transposed and mirrored.
    const uint8_t ramp[6] = {1, 2, 3, 4, 5, 6};
    Image d;
    d.init(3, 2, 1, ramp, true, false, true);
    ASSERT_EQ(d.image.width, 2);
    ASSERT_EQ(d.image.height, 3);
    EXPECT_EQ(d.image.centerX, 1);
    EXPECT_EQ(d.image.centerY, 1);
    // Source (row i, column j) goes to row (mirrored column), column i.
    EXPECT_EQ(d.image.pixels[2][0], 1);
    EXPECT_EQ(d.image.pixels[0][0], 3);
    EXPECT_EQ(d.image.pixels[0][1], 6);
}

TEST(A3Image, ScaleFromFieldOfView)
{
    std::vector<uint8_t> pixels(1280 * 720);
    Image a;
    a.init(1280, 720, 1, pixels.data(), false, false, false, 60 * kDeg);
    EXPECT_NEAR(a.image.scale, 2 * std::tan(30 * kDeg) / 1280, 1e-15);
    EXPECT_NEAR(A3FieldAngle(a.image.scale, 1280), 60 * kDeg, 1e-12);
    Image b;
    b.init(1280, 720, 1, pixels.data(), false, false, false, kInf);
    EXPECT_EQ(b.image.scale, 0);
}

TEST(A3Image, HistogramMedianAndMode)
{
    struct Case {
        std::vector<float> values;
        float median, mode;
    } cases[] = {
        {std::vector<float>(10, 0.0f), 0, 0},
        {{0, 1, 2, 3, 4, 5, 6, 7, 8, 9}, 3, 0},
        {{5, 5, 7, 7, 7}, 4, 7},  // the last bin still below half the count
    };
    for (const Case& c : cases) {
        A3Stats s = {};
        s.minimum = kInf;
        s.maximum = -kInf;
        for (size_t k = 0; k < c.values.size(); k++) A3StatsAdd(&s, c.values[k], int(k), 0);
        A3StatsFinish(&s);
        EXPECT_EQ(s.median, c.median);
        EXPECT_EQ(s.mode, c.mode);
    }
    // Mean and standard deviation of 0..9 from the running sums.
    A3Stats s = {};
    s.minimum = kInf;
    s.maximum = -kInf;
    for (int v = 0; v < 10; v++) A3StatsAdd(&s, float(v), v, 1);
    A3StatsFinish(&s);
    EXPECT_FLOAT_EQ(s.mean, 4.5f);
    EXPECT_NEAR(s.standardDeviation, std::sqrt(82.5 / 9), 1e-5);
    EXPECT_EQ(s.maximumColumn, 9);
}

TEST(A3Image, StatisticsClipTheRectangle)
{
    std::vector<uint8_t> pixels(8 * 8, 10);
    pixels[3 * 8 + 5] = 90;
    Image a;
    a.init(8, 8, 1, pixels.data());
    A3Stats s;
    A3ImageStatistics(&a.image, &s, -5, -5, 100, 100);
    EXPECT_EQ(s.count, 64);
    EXPECT_EQ(s.maximum, 90);
    EXPECT_EQ(s.maximumRow, 3);
    EXPECT_EQ(s.maximumColumn, 5);
    A3ImageStatistics(&a.image, &s, 6, 6, 10, 10);
    EXPECT_EQ(s.count, 4);
}

TEST(A3Image, PixelsDirectionsAndHorizonAgree)
{
    std::vector<uint8_t> pixels(640 * 480);
    Image a;
    a.init(640, 480, 1, pixels.data(), false, false, false, 40 * kDeg);
    A3SetObserver(&a.image, 2.35 * kDeg, 48.85 * kDeg, 2461056.4167);
    const double azimuth = 130 * kDeg, altitude = 35 * kDeg;
    A3SetCenterFromHorizon(&a.image, azimuth, altitude, 0.0);
    double az, alt;
    A3PixelToHorizon(&a.image, a.image.centerX, a.image.centerY, &az, &alt);
    EXPECT_NEAR(az, azimuth, 1e-9);
    EXPECT_NEAR(alt, altitude, 1e-9);
    // Roll 0: image up is towards the zenith; left of the centre lies at a smaller azimuth.
    A3PixelToHorizon(&a.image, a.image.centerX, 10, &az, &alt);
    EXPECT_GT(alt, altitude + 10 * kDeg);
    EXPECT_NEAR(az, azimuth, 1e-9);
    A3PixelToHorizon(&a.image, 10, a.image.centerY, &az, &alt);
    EXPECT_LT(az, azimuth);

    // The stored centre and position angle rebuild the same matrix.
    Matrix3 rebuilt;
    A3CenterMatrix(&a.image, &rebuilt);
    for (int r = 0; r < 3; r++)
        for (int c = 0; c < 3; c++) EXPECT_NEAR(rebuilt[r][c], a.image.imageMatrix[r][c], 1e-10);

    // North up, east to the left at position angle 0; a position angle of 90 degrees puts east up.
    A3SetCenter(&a.image, 10 * kDeg, 20 * kDeg, 0.0);
    double v[3], x, y;
    Vector3 east;
    SphericalToCartesian(&east, 10.5 * kDeg, 20 * kDeg, 1);
    MatrixTransform(&a.image.imageMatrix, &east);
    const double e[3] = {east.x, east.y, east.z};
    ASSERT_TRUE(A3VectorToPixel(&a.image, e, &x, &y));
    EXPECT_LT(x, a.image.centerX);
    EXPECT_NEAR(y, a.image.centerY, 0.1);
    A3SetCenter(&a.image, 10 * kDeg, 20 * kDeg, 90 * kDeg);
    SphericalToCartesian(&east, 10.5 * kDeg, 20 * kDeg, 1);
    MatrixTransform(&a.image.imageMatrix, &east);
    const double e2[3] = {east.x, east.y, east.z};
    ASSERT_TRUE(A3VectorToPixel(&a.image, e2, &x, &y));
    EXPECT_LT(y, a.image.centerY);
    // A pixel's direction projects back onto the pixel.
    A3PixelToVector(&a.image, 17.25, 400.5, v);
    ASSERT_TRUE(A3VectorToPixel(&a.image, v, &x, &y));
    EXPECT_NEAR(x, 17.25, 1e-9);
    EXPECT_NEAR(y, 400.5, 1e-9);
}

TEST(A3Image, LocalPeaks)
{
    std::vector<uint8_t> pixels(9 * 9, 50);
    Image a;
    a.init(9, 9, 1, pixels.data());
    EXPECT_FALSE(A3IsLocalPeak(&a.image, 4, 4, 2));  // a flat disc
    a.image.pixels[4][4] = 60;
    EXPECT_TRUE(A3IsLocalPeak(&a.image, 4, 4, 2));
    EXPECT_FALSE(A3IsLocalPeak(&a.image, 4, 4, 0));  // radius 0 is no peak
    a.image.pixels[4][6] = 61;  // inside the disc of radius 2
    EXPECT_FALSE(A3IsLocalPeak(&a.image, 4, 4, 2));
    a.image.pixels[4][6] = 50;
    a.image.pixels[6][6] = 61;  // at distance sqrt(8): outside it
    EXPECT_TRUE(A3IsLocalPeak(&a.image, 4, 4, 2));
}

// A Gaussian spot of the given peak at (x, y), added to the pixels.
void Spot(std::vector<uint8_t>& pixels, int width, double x, double y, double peak, double sigma = 1.2)
{
    const int height = int(pixels.size()) / width;
    for (int r = 0; r < height; r++)
        for (int c = 0; c < width; c++) {
            const double v =
                pixels[r * width + c] + peak * std::exp(-((c - x) * (c - x) + (r - y) * (r - y)) / (2 * sigma * sigma));
            pixels[r * width + c] = uint8_t(std::min(255.0, std::round(v)));
        }
}

A3FindParams Params(int width, int height, int radius)
{
    return {0, 0, width, height, float(-kInf), radius, 2 * radius, 10, 0.1f, float(kInf), 1.5f, 0, 0};
}

TEST(A3Image, NeighbourRuleAndSortOrder)
{
    // A candidate 3 pixels from a brighter stored object (object radius 6) is dropped; one 7
    // pixels away is kept. The stored object comes from a first pass over a frame with the bright
    // star only; the second pass sees the fainter one alone.
    for (const auto& [offset, expected] : {std::pair{3, 1}, std::pair{7, 2}}) {
        std::vector<uint8_t> bright(80 * 60, 10), faint(80 * 60, 10);
        Spot(bright, 80, 30, 30, 200);
        Spot(faint, 80, 30 + offset, 30, 100);
        Image a;
        a.init(80, 60, 1, bright.data());
        const A3FindParams p = Params(80, 60, 6);
        ASSERT_EQ(A3FindObjects(&a.image, &p), 1);
        for (int r = 0; r < 60; r++) std::memcpy(a.image.pixels[r], faint.data() + 80 * r, 80);
        EXPECT_EQ(A3FindObjects(&a.image, &p), expected) << "offset " << offset;
        EXPECT_NEAR(a.image.objects[0].x, 30, 0.01);  // the bright one stays first
    }
    // Equal flux and peak: the larger major axis first.
    A3Object objects[3] = {};
    objects[0].flux = 10, objects[0].peak = 5, objects[0].majorAxis = 1;
    objects[1].flux = 10, objects[1].peak = 5, objects[1].majorAxis = 3;
    objects[2].flux = 20;
    std::qsort(objects, 3, sizeof(A3Object), A3CompareObjects);
    EXPECT_EQ(objects[0].flux, 20);
    EXPECT_EQ(objects[1].majorAxis, 3);
}

TEST(A3Image, ElongatedObjectsAlongAnAxisAreRejected)
{
    // A trail along the rows: its minor axis must come out small, so that the elongation limit
    // of 1.5 refuses it (the moments across the major axis, not along it, give the minor axis).
    std::vector<uint8_t> pixels(80 * 60, 10);
    for (double x = 25; x <= 35; x += 0.25) Spot(pixels, 80, x, 30, 12, 1.0);
    Spot(pixels, 80, 60, 20, 150);
    Image a;
    a.init(80, 60, 1, pixels.data());
    const A3FindParams p = Params(80, 60, 6);
    A3Object trail = {};
    A3MeasureObject(&a.image, 30, 30, &p, &trail);
    EXPECT_GT(trail.majorAxis / trail.minorAxis, 2.0);
    EXPECT_NEAR(trail.angle, 0.0, 0.05);
    ASSERT_EQ(A3FindObjects(&a.image, &p), 1);
    EXPECT_NEAR(a.image.objects[0].x, 60, 0.05);
    EXPECT_NEAR(a.image.objects[0].majorAxis, a.image.objects[0].minorAxis, 0.05);
}

TEST(A3Image, InsertGrowsByOneAndComputesTheVector)
{
    std::vector<uint8_t> pixels(100 * 100);
    Image a;
    a.init(100, 100, 1, pixels.data(), false, false, false, 10 * kDeg);
    A3Object o = {};
    o.x = 50, o.y = 50;
    EXPECT_EQ(A3InsertObject(&a.image, &o, -1), 1);
    o.x = 0;
    EXPECT_EQ(A3InsertObject(&a.image, &o, 5), 2);
    EXPECT_EQ(A3InsertObject(&a.image, &o, 0), 2);
    EXPECT_DOUBLE_EQ(a.image.objects[1].vector[0], a.image.objects[0].vector[0]);
    EXPECT_GT(a.image.objects[0].vector[1], 0);  // left of the centre
}

TEST(A3Image, LogClockAndReports)
{
    char* text = nullptr;
    size_t size = 0;
    FILE* log = open_memstream(&text, &size);
    Image a;
    std::vector<uint8_t> pixels(64 * 48);
    A3InitImage(&a.image, "sky.png", 800, 64, 48, 1, pixels.data(), false, 2.0, 2.35 * kDeg, 48.85 * kDeg,
                CalendarToJulianDate(2026, 1, 15, 21, 59, 59.8, kCalendarGregorian, 0), 83.8 * kDeg, -5.4 * kDeg,
                20 * kDeg, false, false);
    a.image.logFile = log;
    A3Log(&a.image, nullptr);  // restarts the clock, writes nothing
    A3Log(&a.image, "Found %d objects.\n", 3);
    A3WriteImageReport(&a.image, log);
    std::fclose(log);
    const std::string out(text, size);
    std::free(text);
    EXPECT_EQ(out.rfind("[0.0", 0), 0u) << out;
    EXPECT_NE(out.find("Found 3 objects.\n"), std::string::npos);
    EXPECT_NE(out.find("Image:         sky.png\n"), std::string::npos);
    EXPECT_NE(out.find("ISO:           800\n"), std::string::npos);
    EXPECT_NE(out.find("Exposure:      2.0\n"), std::string::npos);
    // 21:59:59.8 rounds into the next minute, never to 60 seconds.
    EXPECT_NE(out.find("Time:          22:00:00 UTC\n"), std::string::npos) << out;
    EXPECT_NE(out.find("Date:          2026/01/15\n"), std::string::npos) << out;
    EXPECT_NE(out.find("RA:            05h 35m 12.0s\n"), std::string::npos) << out;
    EXPECT_NE(out.find("Dec:           -05° 24' 00\"\n"), std::string::npos) << out;
    EXPECT_NE(out.find("Field:         20.0° x "), std::string::npos) << out;
    EXPECT_NE(out.find("Altitude:      "), std::string::npos);
}

}  // namespace

// The statistics of a frame agree with the pixel-by-pixel running sums, extremes at their first
// places included (ties in other rows and further along the same row).
TEST(A3Image, FrameStatisticsMatchTheRunningSums)
{
    constexpr int kWidth = 97, kHeight = 61;
    std::vector<uint8_t> pixels(kWidth * kHeight);
    uint32_t seed = 12345;
    for (uint8_t& p : pixels) p = uint8_t(40 + ((seed = seed * 1664525u + 1013904223u) >> 24) % 120);
    pixels[7 * kWidth + 30] = pixels[7 * kWidth + 80] = pixels[40 * kWidth + 3] = 250;
    pixels[12 * kWidth + 90] = pixels[33 * kWidth + 1] = 2;
    Image a;
    a.init(kWidth, kHeight, 1, pixels.data());
    for (const auto [left, top, width, height] : {std::array{0, 0, kWidth, kHeight}, std::array{31, 8, 40, 50}}) {
        A3Stats expected = {};
        expected.minimum = kInf;
        expected.maximum = -kInf;
        for (int r = top; r < top + height; r++)
            for (int c = left; c < left + width; c++) A3StatsAdd(&expected, pixels[r * kWidth + c], c, r);
        A3StatsFinish(&expected);
        A3Stats s;
        A3ImageStatistics(&a.image, &s, left, top, width, height);
        EXPECT_EQ(s.count, expected.count);
        EXPECT_NEAR(s.mean, expected.mean, 1e-3);
        EXPECT_NEAR(s.standardDeviation, expected.standardDeviation, 1e-3);
        EXPECT_NEAR(s.sum, expected.sum, 1);
        EXPECT_EQ(s.median, expected.median);
        EXPECT_EQ(s.mode, expected.mode);
        EXPECT_EQ(s.minimum, expected.minimum);
        EXPECT_EQ(s.maximum, expected.maximum);
        EXPECT_EQ(std::make_pair(s.minimumRow, s.minimumColumn),
                  std::make_pair(expected.minimumRow, expected.minimumColumn));
        EXPECT_EQ(std::make_pair(s.maximumRow, s.maximumColumn),
                  std::make_pair(expected.maximumRow, expected.maximumColumn));
        EXPECT_EQ(0, std::memcmp(s.histogram, expected.histogram, sizeof s.histogram));
    }
}

// The annulus background against a pixel-by-pixel count of the ring: inside the frame, cut by its
// edges and corners, without a hole, and a ring with no pixels.
TEST(A3Image, AnnulusBackgroundCountsTheRing)
{
    constexpr int kWidth = 90, kHeight = 70;
    std::vector<uint8_t> pixels(kWidth * kHeight);
    uint32_t seed = 777;
    for (uint8_t& p : pixels) p = uint8_t((seed = seed * 1664525u + 1013904223u) >> 24);
    Image a;
    a.init(kWidth, kHeight, 1, pixels.data());
    struct Case {
        int column, row, inner, outer;
    } cases[] = {{45, 35, 5, 12}, {2, 3, 4, 9}, {88, 68, 6, 20}, {45, 0, 0, 7}, {10, 60, 3, 3}, {30, 30, 7, 40}};
    for (const Case& c : cases) {
        int count = 0;
        double sum = 0, squares = 0;
        for (int r = 0; r < kHeight; r++)
            for (int col = 0; col < kWidth; col++) {
                const int d2 = (r - c.row) * (r - c.row) + (col - c.column) * (col - c.column);
                if (d2 <= c.inner * c.inner || d2 > c.outer * c.outer) continue;
                const double v = pixels[r * kWidth + col];
                count++, sum += v, squares += v * v;
            }
        const double mean = count ? sum / count : 0;
        const double noise = count > 1 ? std::sqrt((squares - sum * mean) / (count - 1)) : 0;
        A3FindParams params = {};
        params.objectRadius = c.inner, params.annulusRadius = c.outer;
        A3Object object = {};
        A3AnnulusBackground(&a.image, c.column, c.row, &params, &object);
        EXPECT_EQ(object.annulusPixels, count) << c.column << "," << c.row;
        EXPECT_NEAR(object.background, mean, 1e-4) << c.column << "," << c.row;
        EXPECT_NEAR(object.noise, noise, 1e-4) << c.column << "," << c.row;
    }
}

// The solver's stable sort orders as the C library's qsort (a stable merge sort) does, equal keys
// in their first order included, for counts around the splits' edges.
TEST(A3Image, StableSortOrdersAsQsort)
{
    struct Keyed {
        int key, place;
    };
    const auto compare = [](const void* a, const void* b) {
        return static_cast<const Keyed*>(a)->key - static_cast<const Keyed*>(b)->key;
    };
    uint32_t seed = 99;
    for (const size_t count : {size_t(0), size_t(1), size_t(2), size_t(3), size_t(17), size_t(1000)}) {
        std::vector<Keyed> items(count), scratch(count);
        for (size_t k = 0; k < count; k++) items[k] = {int((seed = seed * 1664525u + 1013904223u) >> 29), int(k)};
        std::vector<Keyed> expected = items;
        if (count > 0) std::qsort(expected.data(), count, sizeof(Keyed), compare);
        A3StableSort(items.data(), count, scratch.data(),
                     [&](const Keyed* a, const Keyed* b) { return compare(a, b); });
        for (size_t k = 0; k < count; k++)
            EXPECT_EQ(std::make_pair(items[k].key, items[k].place), std::make_pair(expected[k].key, expected[k].place))
                << count << " items, at " << k;
    }
}
