/*
 * Checks the image library from outside by writing small pictures into a scratch folder, reading
 * them back through GImageReadFile or the stream readers, and comparing sizes, depth and pixels
 * with hand-worked values. Each test gets its own folder from the fixture, so files with the same
 * name in different tests don't meet. Results that are read from are mostly held by an owning
 * pointer, while calls expected to fail are compared with null directly. The later tests leave the
 * decoders and work on images made in memory: scaling, row access, flipping, writing and upload as
 * OpenGL textures. The last of these needs the shared headless context to be current.
 */
#include "ChartGL.h"
#include "GImage.h"
#include "ImageFixtures.h"

#include <GLES3/gl3.h>
#include <gtest/gtest.h>
#include <jpeglib.h>
#include <png.h>

#include <array>
#include <climits>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace {

using imagefixtures::PngPicture;
using Rgba = std::array<int, 4>;

// Lets unique_ptr own an image that must be released with GImageFree rather than delete. Resetting
// the pointer to a new picture frees the previous one, which the tests rely on when they reuse one
// variable.
struct ImageDeleter {
    void operator()(GImage* image) const { GImageFree(image); }
};
using ImagePtr = std::unique_ptr<GImage, ImageDeleter>;

// Reads four bytes per pixel, so it fits 32-bit images; on an 8-bit image the offset would be
// wrong. For x = 2 it takes bytes 8 to 11 of the row. The row must exist, because GImageRow gives
// null outside the image and the result is not checked here.
Rgba PixelAt(GImage* image, int x, int y)
{
    const unsigned char* p = GImageRow(image, y) + x * 4;
    return {p[0], p[1], p[2], p[3]};
}

// Gives each test a scratch folder named after the test. The name comes from the running test's
// info, which exists by the time SetUp is called.
class GImageTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        folder = chartgl::ScratchFolder(std::string("gimage-") +
                                        ::testing::UnitTest::GetInstance()->current_test_info()->name());
    }
    std::string Path(const std::string& name) const { return folder + "/" + name; }
    std::string folder;
};

// 3 x 2 pictures of every PNG kind, each with the RGBA it must read as (row by row).
struct PngCase {
    const char* name;
    PngPicture picture;
    // Pixel i is column i % 3 of row i / 3, so the first three entries are the top row.
    std::vector<Rgba> expected;
};

// Builds the table of pictures and expected results. The rows are given as packed samples at the
// stated depth, with each row starting on a new byte: three 1-bit pixels take one byte, three
// 4-bit pixels take two. The expected values are always 8-bit RGBA, whatever the source depth.
std::vector<PngCase> PngCases()
{
    std::vector<PngCase> cases;
    // The size is fixed here at 3 x 2 because the expected lists have six entries. Palette,
    // transparency and interlacing are set afterwards by the cases that need them.
    auto picture = [](int type, int depth, std::vector<uint8_t> rows) {
        PngPicture p;
        p.width = 3;
        p.height = 2;
        p.colorType = type;
        p.bitDepth = depth;
        p.rows = std::move(rows);
        return p;
    };
    cases.push_back(
        {"rgb gets opaque alpha",
         picture(PNG_COLOR_TYPE_RGB, 8, {255, 0, 0, 0, 255, 0, 0, 0, 255, 1, 2, 3, 4, 5, 6, 7, 8, 9}),
         {{255, 0, 0, 255}, {0, 255, 0, 255}, {0, 0, 255, 255}, {1, 2, 3, 255}, {4, 5, 6, 255}, {7, 8, 9, 255}}});
    cases.push_back(
        {"rgba keeps alpha",
         picture(PNG_COLOR_TYPE_RGB_ALPHA, 8,
                 {10, 20, 30, 0, 40, 50, 60, 128, 70, 80, 90, 255, 1, 1, 1, 1, 2, 2, 2, 2, 3, 3, 3, 3}),
         {{10, 20, 30, 0}, {40, 50, 60, 128}, {70, 80, 90, 255}, {1, 1, 1, 1}, {2, 2, 2, 2}, {3, 3, 3, 3}}});
    {
        // 4-bit palette indexes, two entries per byte (the low nibble of a row's last byte
        // unused); entry 1 half transparent, entry 2 fully transparent through tRNS.
        PngCase c{
            "palette with tRNS",
            picture(PNG_COLOR_TYPE_PALETTE, 4, {0x01, 0x20, 0x21, 0x00}),
            {{255, 0, 0, 255}, {0, 255, 0, 128}, {0, 0, 255, 0}, {0, 0, 255, 0}, {0, 255, 0, 128}, {255, 0, 0, 255}}};
        // The entries are red, green and blue. The first row, 0x01 0x20, holds indexes 0, 1, 2 and
        // so reads red, green, blue; the second, 0x21 0x00, holds 2, 1, 0 and reads the other way
        // round.
        c.picture.palette = {255, 0, 0, 0, 255, 0, 0, 0, 255};
        c.picture.paletteAlpha = {255, 128, 0};
        cases.push_back(c);
    }
    cases.push_back(
        {"grey",
         picture(PNG_COLOR_TYPE_GRAY, 8, {0, 100, 255, 7, 8, 9}),
         {{0, 0, 0, 255}, {100, 100, 100, 255}, {255, 255, 255, 255}, {7, 7, 7, 255}, {8, 8, 8, 255}, {9, 9, 9, 255}}});
    // Bits are taken from the high end: 0xA0 is 1010 0000, so its first three pixels are white,
    // black, white, and 0x40 gives black, white, black. A set bit must widen to 255, not stay at
    // 1.
    cases.push_back({"1-bit grey",
                     picture(PNG_COLOR_TYPE_GRAY, 1, {0xA0, 0x40}),
                     {{255, 255, 255, 255},
                      {0, 0, 0, 255},
                      {255, 255, 255, 255},
                      {0, 0, 0, 255},
                      {255, 255, 255, 255},
                      {0, 0, 0, 255}}});
    cases.push_back(
        {"grey with alpha",
         picture(PNG_COLOR_TYPE_GRAY_ALPHA, 8, {50, 0, 60, 100, 70, 255, 1, 2, 3, 4, 5, 6}),
         {{50, 50, 50, 0}, {60, 60, 60, 100}, {70, 70, 70, 255}, {1, 1, 1, 2}, {3, 3, 3, 4}, {5, 5, 5, 6}}});
    {
        // 16-bit samples are scaled to 8 bits: 0xFFFF -> 255, 0x8080 -> 128, 0x0101 -> 1.
        PngCase c{"16-bit rgb",
                  picture(PNG_COLOR_TYPE_RGB, 16,
                          {0xFF, 0xFF, 0x80, 0x80, 0x01, 0x01, 0, 0, 0, 0, 0, 0, 0x12, 0x34, 0,    0,    0,    0,
                           0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0, 0, 0, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}),
                  {{255, 128, 1, 255},
                   {0, 0, 0, 255},
                   {18, 0, 0, 255},
                   {128, 128, 128, 255},
                   {0, 0, 0, 255},
                   {255, 255, 255, 255}}};
        cases.push_back(c);
    }
    {
        // Six pixels of four 16-bit channels make 48 bytes. Each sample is 0x8080, which becomes
        // 128, and alpha is scaled in the same way as the colours.
        PngCase c{"16-bit rgba", picture(PNG_COLOR_TYPE_RGB_ALPHA, 16, std::vector<uint8_t>(48, 0x80)),
                  std::vector<Rgba>(6, Rgba{128, 128, 128, 128})};
        cases.push_back(c);
    }
    {
        // A transparent grey value: pixels of that value get alpha 0, the others 255.
        PngCase c{"16-bit grey with tRNS",
                  picture(PNG_COLOR_TYPE_GRAY, 16, {0, 0, 0xFF, 0xFF, 0, 0, 0x80, 0x80, 0, 0, 0, 0}),
                  {{0, 0, 0, 0}, {255, 255, 255, 255}, {0, 0, 0, 0}, {128, 128, 128, 255}, {0, 0, 0, 0}, {0, 0, 0, 0}}};
        c.picture.hasTransparentColor = true;
        c.picture.transparentGrey = 0;
        cases.push_back(c);
    }
    {
        // The last pixel, 1, 2, 4, differs from the transparent colour in blue alone and must stay
        // opaque: a match needs all three channels.
        PngCase c{"rgb with tRNS colour",
                  picture(PNG_COLOR_TYPE_RGB, 8, {1, 2, 3, 4, 5, 6, 1, 2, 3, 9, 9, 9, 1, 2, 3, 1, 2, 4}),
                  {{1, 2, 3, 0}, {4, 5, 6, 255}, {1, 2, 3, 0}, {9, 9, 9, 255}, {1, 2, 3, 0}, {1, 2, 4, 255}}};
        c.picture.hasTransparentColor = true;
        c.picture.transparentRed = 1;
        c.picture.transparentGreen = 2;
        c.picture.transparentBlue = 3;
        cases.push_back(c);
    }
    {
        // Copies the first case, so the plain rgb picture must stay at the front of the list.
        // Interlacing changes the order in which pixels are stored, not their values, so the
        // expected list is kept as it is.
        PngCase c = cases[0];
        c.name = "interlaced rgb";
        c.picture.interlaced = true;
        cases.push_back(c);
    }
    return cases;
}

// Runs every case through a real file. A picture that can't be written or read ends the test at
// once, since the checks after it would use a null image.
TEST_F(GImageTest, EveryKindOfPngBecomesRgba)
{
    int index = 0;
    for (const PngCase& c : PngCases()) {
        // Files are numbered rather than named after the case, whose names contain spaces.
        std::string path = Path("case" + std::to_string(index++) + ".png");
        ASSERT_TRUE(imagefixtures::WritePng(path, c.picture)) << c.name;
        ImagePtr image(GImageReadFile(path.c_str(), 0));
        ASSERT_TRUE(image) << c.name;
        EXPECT_EQ(GImageWidth(image.get()), 3) << c.name;
        EXPECT_EQ(GImageHeight(image.get()), 2) << c.name;
        EXPECT_EQ(GImageDepth(image.get()), 32) << c.name;
        // Three pixels of four bytes, with no padding at the end of the row.
        EXPECT_EQ(GImageRowBytes(image.get()), 12) << c.name;
        for (int i = 0; i < 6; ++i)
            EXPECT_EQ(PixelAt(image.get(), i % 3, i / 3), c.expected[i]) << c.name << " pixel " << i;
    }
}

TEST_F(GImageTest, JpegsGreyAndColourAndSignatureDecides)
{
    std::vector<uint8_t> grey(16 * 8);
    // The step from 60 to 200 falls at column 8, on the edge of JPEG's 8 x 8 blocks. Each block is
    // therefore flat and survives the lossy coding within the small tolerance used below.
    for (size_t i = 0; i < grey.size(); ++i) grey[i] = (i % 16) < 8 ? 60 : 200;
    ASSERT_TRUE(imagefixtures::WriteJpeg(Path("grey.jpg"), 16, 8, 1, grey));
    ImagePtr image(GImageReadFile(Path("grey.jpg").c_str(), 0));
    ASSERT_TRUE(image);
    EXPECT_EQ(GImageDepth(image.get()), 32);
    for (auto [x, value] : {std::pair{2, 60}, {13, 200}}) {
        // Grey must be spread equally over red, green and blue, so those are compared exactly with
        // each other, while the level itself may be off by up to 3.
        Rgba p = PixelAt(image.get(), x, 4);
        EXPECT_NEAR(p[0], value, 3);
        EXPECT_EQ(p[0], p[1]);
        EXPECT_EQ(p[0], p[2]);
        EXPECT_EQ(p[3], 255);
    }

    // A colour JPEG, progressive, named .png: the signature decides.
    std::vector<uint8_t> colour;
    // One flat colour over the whole picture, so reduced colour resolution in the JPEG can't shift
    // the sampled pixel.
    for (int i = 0; i < 16 * 16; ++i) colour.insert(colour.end(), {30, 160, 220});
    ASSERT_TRUE(imagefixtures::WriteJpeg(Path("colour.png"), 16, 16, 3, colour, 95, true));
    image.reset(GImageReadFile(Path("colour.png").c_str(), 0));
    ASSERT_TRUE(image);
    Rgba p = PixelAt(image.get(), 8, 8);
    EXPECT_NEAR(p[0], 30, 3);
    EXPECT_NEAR(p[1], 160, 3);
    EXPECT_NEAR(p[2], 220, 3);
    EXPECT_EQ(p[3], 255);

    // The stream decoders start where the file stands (the texture loader hands over an open
    // file): a JPEG and a PNG behind a few other bytes.
    for (const char* name : {"grey.jpg", "case-stream.png"}) {
        // The PNG is made here on its own turn; grey.jpg is left from the start of the test.
        if (std::string(name) == "case-stream.png") {
            PngPicture p;
            p.width = 2;
            p.height = 1;
            p.colorType = PNG_COLOR_TYPE_GRAY;
            p.rows = {11, 22};
            ASSERT_TRUE(imagefixtures::WritePng(Path(name), p));
        }
        std::vector<uint8_t> bytes = imagefixtures::ReadBytes(Path(name));
        bytes.insert(bytes.begin(), {'p', 'a', 'c', 'k'});
        imagefixtures::WriteBytes(Path("packed.bin"), bytes);
        FILE* file = fopen(Path("packed.bin").c_str(), "rb");
        ASSERT_NE(file, nullptr);
        // Skips the four bytes put in front. A decoder that went back to the start of the file
        // would meet the letter p instead of a signature and fail.
        ASSERT_EQ(fseek(file, 4, SEEK_SET), 0);
        ImagePtr streamed(name[0] == 'g' ? GImageReadJPEGStream(file) : GImageReadPNG(file));
        // The caller closes the file, so the stream readers must leave it open. The image is
        // examined after this, so it must not depend on the file either.
        fclose(file);
        ASSERT_TRUE(streamed) << name;
        EXPECT_EQ(GImageWidth(streamed.get()), name[0] == 'g' ? 16 : 2);
    }

    // Other signatures, short and missing files give none.
    imagefixtures::WriteBytes(Path("picture.gif"), {'G', 'I', 'F', '8', '9', 'a', 1, 0, 1, 0});
    // The start-of-image marker and the beginning of the next one: enough to be recognised as a
    // JPEG, with nothing to decode.
    imagefixtures::WriteBytes(Path("short.jpg"), {0xFF, 0xD8, 0xFF, 0xE0});
    for (const char* name : {"picture.gif", "short.jpg", "absent.png"})
        EXPECT_EQ(GImageReadFile(Path(name).c_str(), 0), nullptr) << name;
    EXPECT_EQ(GImageReadFile(nullptr, 0), nullptr);
    EXPECT_EQ(GImageReadPNG(nullptr), nullptr);
    EXPECT_EQ(GImageReadJPEG(nullptr), nullptr);
}

// A picture that can't be decoded completely must give null, not a partly filled image.
TEST_F(GImageTest, DamagedFilesAreRefused)
{
    std::vector<uint8_t> rgb(64 * 64 * 3);
    // Noise, so that the files are long enough to cut at many places.
    uint32_t state = 12345;
    // A fixed starting value gives the same noise on each run. The top byte is used because the
    // low bits of such a generator repeat after short periods; unsigned overflow wraps, as the
    // generator needs.
    for (auto& byte : rgb) byte = static_cast<uint8_t>((state = state * 1103515245u + 12345u) >> 24);
    PngPicture png;
    png.width = png.height = 64;
    png.colorType = PNG_COLOR_TYPE_RGB;
    png.rows = rgb;
    ASSERT_TRUE(imagefixtures::WritePng(Path("good.png"), png));
    ASSERT_TRUE(imagefixtures::WriteJpeg(Path("good.jpg"), 64, 64, 3, rgb));
    ASSERT_TRUE(imagefixtures::WriteJpeg(Path("progressive.jpg"), 64, 64, 3, rgb, 90, true));

    for (const char* name : {"good.png", "good.jpg", "progressive.jpg"}) {
        std::vector<uint8_t> bytes = imagefixtures::ReadBytes(Path(name));
        // Keeps the cut lengths meaningful: above 200 bytes, a third of the file is at least 67,
        // so the fixed cuts of 8, 20 and 40 come before the proportional ones and each lies inside
        // the file.
        ASSERT_GT(bytes.size(), 200u);
        // The uncut file must load first, so that a later refusal can be put down to the cut.
        ImagePtr whole(GImageReadFile(Path(name).c_str(), 0));
        ASSERT_TRUE(whole) << name;
        // Cut short anywhere from just past the signature to the middle of the data.
        for (size_t length :
             {size_t(8), size_t(20), size_t(40), bytes.size() / 3, bytes.size() / 2, bytes.size() * 3 / 4}) {
            std::string cut = Path(std::string("cut-") + name);
            imagefixtures::WriteBytes(cut, std::vector<uint8_t>(bytes.begin(), bytes.begin() + length));
            ::testing::internal::CaptureStderr();
            // Standard error is captured around the call to keep decoder messages out of the test
            // output. A plain pointer is enough, as GImageFree accepts null and also releases an
            // image that was wrongly returned.
            GImage* image = GImageReadFile(cut.c_str(), 0);
            ::testing::internal::GetCapturedStderr();
            EXPECT_EQ(image, nullptr) << name << " cut to " << length;
            GImageFree(image);
        }
    }

    // A changed byte in the PNG's image data breaks its checksum; a JPEG whose data is replaced
    // by bytes that are no Huffman code, and one with an impossible size in its header.
    std::vector<uint8_t> bytes = imagefixtures::ReadBytes(Path("good.png"));
    // Exclusive-or with a non-zero value is certain to change the byte, whatever it was.
    bytes[bytes.size() / 2] ^= 0x55;
    imagefixtures::WriteBytes(Path("flipped.png"), bytes);
    std::vector<uint8_t> jpeg = imagefixtures::ReadBytes(Path("good.jpg"));
    std::vector<uint8_t> garbled = jpeg;
    // The last two bytes, the end-of-image marker, are left in place. The file keeps its full
    // length and proper ending, so this differs from the cut files above.
    for (size_t i = garbled.size() / 2; i < garbled.size() - 2; ++i) garbled[i] = 0xFF;
    imagefixtures::WriteBytes(Path("garbled.jpg"), garbled);
    std::vector<uint8_t> huge = jpeg;
    for (size_t i = 0; i + 8 < huge.size(); ++i)
        if (huge[i] == 0xFF && huge[i + 1] == 0xC0) {  // start of frame: height, width
            // Offsets 5 and 6 from the marker hold the height, 7 and 8 the width, after two bytes
            // of length and one of precision. Both become 65535, above libjpeg's limit of 65500.
            // The search is for the baseline marker, which is why the non-progressive file is
            // used.
            huge[i + 5] = huge[i + 6] = huge[i + 7] = huge[i + 8] = 0xFF;
            break;
        }
    imagefixtures::WriteBytes(Path("huge.jpg"), huge);
    for (const char* name : {"flipped.png", "garbled.jpg", "huge.jpg"}) {
        ::testing::internal::CaptureStderr();
        GImage* image = GImageReadFile(Path(name).c_str(), 0);
        ::testing::internal::GetCapturedStderr();
        EXPECT_EQ(image, nullptr) << name;
        GImageFree(image);
    }
}

TEST_F(GImageTest, ScalingToALimit)
{
    // The large JPEG of a planet map, halved to the limit.
    std::vector<uint8_t> map(4000 * 2000, 0);
    for (int y = 0; y < 2000; ++y)
        for (int x = 0; x < 4000; ++x) map[size_t(y) * 4000 + x] = x < 2000 ? 40 : 220;
    ASSERT_TRUE(imagefixtures::WriteJpeg(Path("map.jpg"), 4000, 2000, 1, map, 75));
    // The longer side becomes 2048 and the other follows in proportion: 2000 x 2048 / 4000 = 1024.
    ImagePtr image(GImageReadFile(Path("map.jpg").c_str(), 2048));
    ASSERT_TRUE(image);
    EXPECT_EQ(GImageWidth(image.get()), 2048);
    EXPECT_EQ(GImageHeight(image.get()), 1024);
    // The seam between the two greys moves from column 2000 to 1024. Columns 500 and 1500 are well
    // away from it on either side, so neither scaling nor JPEG ringing there affects them.
    EXPECT_NEAR(PixelAt(image.get(), 500, 500)[0], 40, 3);
    EXPECT_NEAR(PixelAt(image.get(), 1500, 500)[0], 220, 3);
    // Smaller than the limit, or no limit: as it is.
    image.reset(GImageReadFile(Path("map.jpg").c_str(), 4000));
    EXPECT_EQ(GImageWidth(image.get()), 4000);

    // A very long thin strip keeps one row.
    PngPicture strip;
    strip.width = 5000;
    strip.height = 1;
    strip.colorType = PNG_COLOR_TYPE_GRAY;
    strip.rows.assign(5000, 90);
    ASSERT_TRUE(imagefixtures::WritePng(Path("strip.png"), strip));
    // In proportion the height would be 2048 / 5000, about 0.4, which truncates to 0. It has to be
    // held at 1, because an image with no rows can't be made.
    image.reset(GImageReadFile(Path("strip.png").c_str(), 2048));
    ASSERT_TRUE(image);
    EXPECT_EQ(GImageWidth(image.get()), 2048);
    EXPECT_EQ(GImageHeight(image.get()), 1);

    // Nearest neighbour: destination j takes source trunc(width x j / new width).
    ImagePtr ramp(GImageNew(5, 1, 8));
    for (int x = 0; x < 5; ++x) GImageRow(ramp.get(), 0)[x] = static_cast<unsigned char>(10 * x);
    // Column 1 takes source trunc(5 x 1 / 2) = 2, whose value is 20. The single source row is
    // repeated for all three new rows.
    ImagePtr down(GImageScale(ramp.get(), 2, 3));
    ASSERT_TRUE(down);
    EXPECT_EQ(GImageDepth(down.get()), 8);
    for (int y = 0; y < 3; ++y) {
        EXPECT_EQ(GImageRow(down.get(), y)[0], 0);
        EXPECT_EQ(GImageRow(down.get(), y)[1], 20);
    }
    ImagePtr up(GImageScale(ramp.get(), 8, 1));
    // The source columns are 5j / 8 truncated: 0, 0, 1, 1, 2, 3, 3, 4. For j = 3, 1.875 becomes 1,
    // so rounding to the nearest whole number would give a different list.
    const unsigned char expected[8] = {0, 0, 10, 10, 20, 30, 30, 40};
    for (int x = 0; x < 8; ++x) EXPECT_EQ(GImageRow(up.get(), 0)[x], expected[x]) << x;
    EXPECT_EQ(GImageScale(ramp.get(), 0, 4), nullptr);
    EXPECT_EQ(GImageScale(nullptr, 4, 4), nullptr);
}

// Covers the record itself: null arguments are harmless, impossible sizes are refused, rows are
// range-checked, and flipping reverses the row order in place.
TEST_F(GImageTest, RecordsRowsAndFlips)
{
    EXPECT_EQ(GImageWidth(nullptr), 0);
    EXPECT_EQ(GImageHeight(nullptr), 0);
    EXPECT_EQ(GImageDepth(nullptr), 0);
    EXPECT_EQ(GImageRowBytes(nullptr), 0);
    EXPECT_EQ(GImageRow(nullptr, 0), nullptr);
    GImageFree(nullptr);
    GImageFlipVertical(nullptr);
    EXPECT_EQ(GImageNew(0, 4, 32), nullptr);
    EXPECT_EQ(GImageNew(4, -1, 8), nullptr);
    // A row of this many four-byte pixels alone overflows an int, so the size must be rejected
    // before a wrapped product is used for the allocation.
    EXPECT_EQ(GImageNew(INT_MAX, INT_MAX, 32), nullptr);

    ImagePtr image(GImageNew(3, 3, 8));
    ASSERT_TRUE(image);
    // Rows of an 8-bit image are not padded to four bytes, which is why row 2 starts at pixel byte
    // 6 below.
    EXPECT_EQ(GImageRowBytes(image.get()), 3);
    for (int i = 0; i < 9; ++i) EXPECT_EQ(image->pixels[i], 0);
    EXPECT_EQ(GImageRow(image.get(), 3), nullptr);
    EXPECT_EQ(GImageRow(image.get(), -1), nullptr);
    EXPECT_EQ(GImageRow(image.get(), 2), image->pixels + 6);
    // Marks the rows 1, 2, 3, which must read 3, 2, 1 after the flip. With an odd height the
    // middle row stays where it is.
    for (int y = 0; y < 3; ++y) GImageRow(image.get(), y)[0] = static_cast<unsigned char>(y + 1);
    GImageFlipVertical(image.get());
    for (int y = 0; y < 3; ++y) EXPECT_EQ(GImageRow(image.get(), y)[0], 3 - y);
}

TEST_F(GImageTest, WritersChooseByExtension)
{
    ImagePtr grey(GImageNew(20, 10, 8));
    // The largest value is 19 x 12 = 228, so the ramp fits a byte. The rows are alike, so the
    // checks below depend on the column alone.
    for (int y = 0; y < 10; ++y)
        for (int x = 0; x < 20; ++x) GImageRow(grey.get(), y)[x] = static_cast<unsigned char>(x * 12);

    // Names the writer does not take, and no file made for them.
    for (const char* name : {"plate.jpeg", "plate.tif", "png", "plate.Png"}) {
        EXPECT_EQ(GImageWriteFile(grey.get(), Path(name).c_str()), 0) << name;
        EXPECT_FALSE(std::filesystem::exists(Path(name))) << name;
    }
    // Shorter than a dot and three letters, so a check that looks four characters back from the
    // end must test the length first.
    EXPECT_EQ(GImageWriteFile(grey.get(), "abc"), 0);
    EXPECT_EQ(GImageWriteFile(grey.get(), nullptr), 0);

    // An 8-bit image as ".JPG": a one-component JPEG.
    ASSERT_EQ(GImageWriteFile(grey.get(), Path("plate.JPG").c_str()), 1);
    {
        // The file is opened with libjpeg directly, because GImageReadFile turns grey into 32-bit
        // pixels and would hide how many components were stored.
        FILE* file = fopen(Path("plate.JPG").c_str(), "rb");
        jpeg_decompress_struct info;
        jpeg_error_mgr error;
        // The error handler has to be set before the decompressor is created, since creating it
        // can already report an error.
        info.err = jpeg_std_error(&error);
        jpeg_create_decompress(&info);
        jpeg_stdio_src(&info, file);
        ASSERT_EQ(jpeg_read_header(&info, TRUE), JPEG_HEADER_OK);
        EXPECT_EQ(info.num_components, 1);
        EXPECT_EQ(info.jpeg_color_space, JCS_GRAYSCALE);
        EXPECT_EQ(info.image_width, 20u);
        jpeg_destroy_decompress(&info);
        fclose(file);
    }
    ImagePtr back(GImageReadFile(Path("plate.JPG").c_str(), 0));
    ASSERT_TRUE(back);
    // Column 10 was written as 120; the tolerance allows for the lossy coding.
    EXPECT_NEAR(PixelAt(back.get(), 10, 5)[1], 120, 4);

    // PNG: 8-bit grey and 32-bit RGBA come back exactly.
    ASSERT_EQ(GImageWriteFile(grey.get(), Path("plate.png").c_str()), 1);
    back.reset(GImageReadFile(Path("plate.png").c_str(), 0));
    ASSERT_TRUE(back);
    EXPECT_EQ(PixelAt(back.get(), 7, 3), (Rgba{84, 84, 84, 255}));
    ImagePtr colour(GImageNew(4, 2, 32));
    // The 32 bytes run from 0 to 248 and give each pixel a different alpha below 255. The first is
    // 0, 8, 16 with alpha 24, so a writer or reader that multiplied colour by alpha would not
    // return the same bytes.
    for (int i = 0; i < 32; ++i) colour->pixels[i] = static_cast<unsigned char>(i * 8);
    ASSERT_EQ(GImageWriteFile(colour.get(), Path("colour.PNG").c_str()), 1);
    back.reset(GImageReadFile(Path("colour.PNG").c_str(), 0));
    ASSERT_TRUE(back);
    EXPECT_EQ(std::vector<unsigned char>(back->pixels, back->pixels + 32),
              std::vector<unsigned char>(colour->pixels, colour->pixels + 32));
    // A colour JPEG drops alpha.
    ASSERT_EQ(GImageWriteFile(colour.get(), Path("colour.jpg").c_str()), 1);

    // Depths the writers do not know.
    ImagePtr sixteen(GImageNew(4, 4, 16));
    EXPECT_EQ(GImageWriteFile(sixteen.get(), Path("sixteen.png").c_str()), 0);
    EXPECT_EQ(GImageWriteFile(nullptr, Path("none.png").c_str()), 0);
}

TEST_F(GImageTest, TexturesFromImages)
{
    ASSERT_TRUE(chartgl::MakeCurrent());
    // Asks about whichever texture is bound, so the checks rely on GImageCreateTexture leaving its
    // new texture bound.
    auto parameter = [](GLenum name) {
        GLint value = 0;
        glGetTexParameteriv(GL_TEXTURE_2D, name, &value);
        return value;
    };
    // A colour ramp one row high: nearest texels clamped at the edges.
    ImagePtr ramp(GImageNew(256, 1, 32));
    // A height of one row is what selects these settings. Nearest filtering keeps neighbouring
    // ramp colours from blending, and clamping keeps one end from wrapping round to the other.
    GLuint texture = GImageCreateTexture(ramp.get());
    ASSERT_NE(texture, 0u);
    EXPECT_EQ(parameter(GL_TEXTURE_MIN_FILTER), GL_NEAREST);
    EXPECT_EQ(parameter(GL_TEXTURE_MAG_FILTER), GL_NEAREST);
    EXPECT_EQ(parameter(GL_TEXTURE_WRAP_S), GL_CLAMP_TO_EDGE);
    glDeleteTextures(1, &texture);

    // Others: linear. An 8-bit image of odd width uploads as luminance.
    ImagePtr grey(GImageNew(3, 3, 8));
    // The rows are 3 bytes long, while OpenGL by default expects each to start on a multiple of 4.
    // The upload needs an unpack alignment of 1, or the later rows would be read from the wrong
    // place.
    texture = GImageCreateTexture(grey.get());
    ASSERT_NE(texture, 0u);
    GLint bound = 0;
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &bound);
    EXPECT_EQ(bound, static_cast<GLint>(texture));
    EXPECT_EQ(parameter(GL_TEXTURE_MIN_FILTER), GL_LINEAR);
    EXPECT_EQ(parameter(GL_TEXTURE_WRAP_S), GL_REPEAT);
    glDeleteTextures(1, &texture);

    // Larger than GL allows: no texture.
    GLint maxSize = 0;
    glGetIntegerv(GL_MAX_TEXTURE_SIZE, &maxSize);
    // One pixel wider than the limit the driver reports; two 8-bit rows keep the memory small.
    ImagePtr wide(GImageNew(maxSize + 1, 2, 8));
    ASSERT_TRUE(wide);
    EXPECT_EQ(GImageCreateTexture(wide.get()), 0u);
    // Passing such a width to glTexImage2D would raise GL_INVALID_VALUE, so a clear error state
    // shows that the size was refused before the upload.
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
    EXPECT_EQ(GImageCreateTexture(nullptr), 0u);
}

}  // namespace
