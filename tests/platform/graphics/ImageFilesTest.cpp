#include "Context.h"
#include "ImageFiles.h"
#include "PictureChecks.h"

#include <gtest/gtest.h>

#include <png.h>
#include <zlib.h>

#include <cstdio>
#include <jpeglib.h>

#include <algorithm>
#include <csetjmp>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <tuple>
#include <vector>

namespace {

using gfx::Bitmap;
using gfx::Rgba8;
using Bytes = std::vector<uint8_t>;

// ---- Fixture writers: every kind of PNG and JPEG the decoders must read, made here -----------

struct PngFixture {
    int width = 3, height = 1;
    int colorType = PNG_COLOR_TYPE_RGB;
    int bitDepth = 8;
    bool interlaced = false;
    std::vector<png_color> palette;
    std::vector<png_byte> paletteAlpha;  // tRNS for palette images
    std::optional<png_color_16> keyColour;  // tRNS for grey and RGB images
    std::vector<Bytes> rows;  // packed as libpng expects for the depth (16-bit big-endian)
};

void appendBytes(png_structp png, png_bytep data, png_size_t length)
{
    auto* out = static_cast<Bytes*>(png_get_io_ptr(png));
    out->insert(out->end(), data, data + length);
}

Bytes writePng(const PngFixture& s)
{
    Bytes out;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        ADD_FAILURE() << "fixture PNG could not be written";
        return {};
    }
    png_set_write_fn(png, &out, appendBytes, [](png_structp) {});
    png_set_IHDR(png, info, png_uint_32(s.width), png_uint_32(s.height), s.bitDepth, s.colorType,
                 s.interlaced ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    if (!s.palette.empty()) png_set_PLTE(png, info, s.palette.data(), int(s.palette.size()));
    if (!s.paletteAlpha.empty()) png_set_tRNS(png, info, s.paletteAlpha.data(), int(s.paletteAlpha.size()), nullptr);
    if (s.keyColour) {
        png_color_16 key = *s.keyColour;
        png_set_tRNS(png, info, nullptr, 0, &key);
    }
    png_write_info(png, info);
    std::vector<png_bytep> rows;
    for (const Bytes& r : s.rows) rows.push_back(const_cast<png_bytep>(r.data()));
    png_write_image(png, rows.data());
    png_write_end(png, info);
    png_destroy_write_struct(&png, &info);
    return out;
}

struct JpegFixture {
    int width = 16, height = 8;
    J_COLOR_SPACE space = JCS_RGB;
    int components = 3;
    bool progressive = false;
    std::function<void(int x, int y, uint8_t* px)> pixel;
};

Bytes writeJpeg(const JpegFixture& s)
{
    jpeg_compress_struct info;
    jpeg_error_mgr errors;
    info.err = jpeg_std_error(&errors);
    jpeg_create_compress(&info);
    unsigned char* buffer = nullptr;
    unsigned long size = 0;
    jpeg_mem_dest(&info, &buffer, &size);
    info.image_width = JDIMENSION(s.width);
    info.image_height = JDIMENSION(s.height);
    info.input_components = s.components;
    info.in_color_space = s.space;
    jpeg_set_defaults(&info);
    jpeg_set_quality(&info, 95, TRUE);
    if (s.progressive) jpeg_simple_progression(&info);
    jpeg_start_compress(&info, TRUE);
    Bytes row(size_t(s.width) * s.components);
    for (int y = 0; y < s.height; ++y) {
        for (int x = 0; x < s.width; ++x) s.pixel(x, y, &row[size_t(x) * s.components]);
        JSAMPROW rows[1] = {row.data()};
        jpeg_write_scanlines(&info, rows, 1);
    }
    jpeg_finish_compress(&info);
    jpeg_destroy_compress(&info);
    Bytes out(buffer, buffer + size);
    std::free(buffer);
    return out;
}

// A picture with transparency: opaque colours, a half-transparent band and a clear corner.
Bitmap samplePicture()
{
    Bitmap b(24, 16);
    gfx::Context c(b);
    c.setFillColor({1, 0, 0, 1});
    c.fillRect({0, 0, 12, 8});
    c.setFillColor({0, 0.5, 1, 1});
    c.fillRect({12, 0, 12, 8});
    c.setFillColor({1, 1, 0, 0.5});
    c.fillRect({0, 8, 18, 8});
    return b;
}

void expectNear(Rgba8 got, Rgba8 want, int tolerance, const std::string& where)
{
    EXPECT_NEAR(got.r, want.r, tolerance) << where;
    EXPECT_NEAR(got.g, want.g, tolerance) << where;
    EXPECT_NEAR(got.b, want.b, tolerance) << where;
    EXPECT_NEAR(got.a, want.a, tolerance) << where;
}

std::string scratchName() { return testing::TempDir() + "gfx-images-" + std::to_string(::getpid()); }

std::string scratchDir()
{
    std::string dir = scratchName();
    std::filesystem::create_directories(dir);
    return dir;
}

// The scratch folder of this process goes with it.
struct ScratchRemoval {
    ~ScratchRemoval()
    {
        std::error_code ignored;
        std::filesystem::remove_all(scratchName(), ignored);
    }
} scratchRemoval;

// ---- PNG ------------------------------------------------------------------------------------

TEST(PngFiles, RoundTripKeepsColourAndAlpha)
{
    Bitmap original = samplePicture();
    Bytes png = gfx::encodePNG(original);
    ASSERT_FALSE(png.empty());
    EXPECT_EQ(gfx::sniffImageFormat(png), gfx::ImageFormat::PNG);
    std::string error;
    Bitmap back = gfx::decodeImage(png, &error);
    ASSERT_FALSE(back.isNull()) << error;
    ASSERT_EQ(back.width(), 24);
    ASSERT_EQ(back.height(), 16);
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 24; ++x)
            expectNear(back.pixel(x, y), original.pixel(x, y), 1, std::to_string(x) + "," + std::to_string(y));

    // Through a file as well.
    std::string path = scratchDir() + "/picture.png";
    ASSERT_TRUE(gfx::writePNG(original, path, &error)) << error;
    Bitmap read = gfx::readImageFile(path, &error);
    ASSERT_FALSE(read.isNull()) << error;
    expectNear(read.straightPixel(3, 12), {255, 255, 0, 128}, 2, "half-transparent yellow");
    EXPECT_EQ(read.pixel(22, 14).a, 0);
}

TEST(PngFiles, EveryPixelLayoutExpandsToRgba)
{
    auto row = [](std::initializer_list<int> v) { return Bytes(v.begin(), v.end()); };
    struct Case {
        const char* name;
        PngFixture fixture;
        Rgba8 expected[3];  // the three pixels of the one row, straight alpha
    };
    PngFixture palette;
    palette.colorType = PNG_COLOR_TYPE_PALETTE;
    palette.palette = {{255, 0, 0}, {0, 255, 0}, {0, 0, 255}};
    palette.paletteAlpha = {255, 128, 0};
    palette.rows = {row({0, 1, 2})};

    PngFixture palette2 = palette;  // two bits per index: 00 01 10 (00 padding)
    palette2.bitDepth = 2;
    palette2.paletteAlpha.clear();
    palette2.rows = {row({0b00011000})};

    PngFixture grey;
    grey.colorType = PNG_COLOR_TYPE_GRAY;
    grey.rows = {row({0, 128, 255})};

    PngFixture greyKey = grey;
    greyKey.keyColour = png_color_16{0, 0, 0, 0, 128};

    PngFixture grey16;
    grey16.colorType = PNG_COLOR_TYPE_GRAY;
    grey16.bitDepth = 16;
    grey16.rows = {row({0x00, 0x00, 0x80, 0x80, 0xFF, 0xFF})};

    PngFixture greyAlpha;
    greyAlpha.colorType = PNG_COLOR_TYPE_GRAY_ALPHA;
    greyAlpha.rows = {row({255, 255, 255, 128, 0, 0})};

    PngFixture rgb16;
    rgb16.bitDepth = 16;
    rgb16.rows = {row({0xFF, 0xFF, 0, 0, 0, 0, 0, 0, 0x80, 0x80, 0, 0, 0, 0, 0, 0, 0xFF, 0xFF})};

    PngFixture rgba16 = rgb16;
    rgba16.colorType = PNG_COLOR_TYPE_RGB_ALPHA;
    rgba16.rows = {
        row({0xFF, 0xFF, 0, 0, 0, 0, 0xFF, 0xFF, 0, 0, 0xFF, 0xFF, 0, 0, 0x80, 0x80, 0, 0, 0, 0, 0xFF, 0xFF, 0, 0})};

    PngFixture rgbKey;
    rgbKey.rows = {row({10, 20, 30, 40, 50, 60, 70, 80, 90})};
    rgbKey.keyColour = png_color_16{0, 40, 50, 60, 0};

    PngFixture interlaced;
    interlaced.interlaced = true;
    interlaced.rows = {row({255, 0, 0, 0, 255, 0, 0, 0, 255})};

    const Case cases[] = {
        {"palette with tRNS", palette, {{255, 0, 0, 255}, {0, 255, 0, 128}, {0, 0, 0, 0}}},
        {"2-bit palette", palette2, {{255, 0, 0, 255}, {0, 255, 0, 255}, {0, 0, 255, 255}}},
        {"grey", grey, {{0, 0, 0, 255}, {128, 128, 128, 255}, {255, 255, 255, 255}}},
        {"grey with key colour", greyKey, {{0, 0, 0, 255}, {0, 0, 0, 0}, {255, 255, 255, 255}}},
        {"16-bit grey", grey16, {{0, 0, 0, 255}, {128, 128, 128, 255}, {255, 255, 255, 255}}},
        {"grey and alpha", greyAlpha, {{255, 255, 255, 255}, {255, 255, 255, 128}, {0, 0, 0, 0}}},
        {"16-bit RGB", rgb16, {{255, 0, 0, 255}, {0, 128, 0, 255}, {0, 0, 255, 255}}},
        {"16-bit RGBA", rgba16, {{255, 0, 0, 255}, {0, 255, 0, 128}, {0, 0, 255, 0}}},
        {"RGB with key colour", rgbKey, {{10, 20, 30, 255}, {0, 0, 0, 0}, {70, 80, 90, 255}}},
        {"interlaced", interlaced, {{255, 0, 0, 255}, {0, 255, 0, 255}, {0, 0, 255, 255}}},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        std::string error;
        Bitmap b = gfx::decodeImage(writePng(k.fixture), &error);
        ASSERT_FALSE(b.isNull()) << error;
        ASSERT_EQ(b.width(), 3);
        ASSERT_EQ(b.height(), 1);
        for (int x = 0; x < 3; ++x) {
            Rgba8 got = b.straightPixel(x, 0);
            if (k.expected[x].a == 0) {
                EXPECT_EQ(got.a, 0) << x;  // the colour of a clear pixel does not matter
            } else {
                expectNear(got, k.expected[x], 1, "pixel " + std::to_string(x));
            }
        }
    }
}

// Every prefix of a file that ends before its last data byte is refused, with a reason.
void expectTruncationsRefused(const Bytes& file, size_t completeFrom, const char* name)
{
    for (size_t n = 0; n < file.size(); ++n) {
        std::string error;
        Bitmap b = gfx::decodeImage(std::span(file.data(), n), &error);
        if (n < completeFrom) {
            EXPECT_TRUE(b.isNull()) << name << " cut to " << n << " of " << file.size();
            EXPECT_FALSE(error.empty()) << name << " cut to " << n;
        }
    }
}

TEST(PngFiles, TruncatedCorruptOrOversizedFilesAreRefused)
{
    Bytes png = gfx::encodePNG(samplePicture());
    // The file ends with the 12-byte IEND chunk; everything before it carries the picture.
    expectTruncationsRefused(png, png.size() - 12, "PNG");

    // A flipped byte in the signature, the header or the image data breaks the file or a
    // checksum: refused. One in an optional chunk may only lose that chunk. Never a crash (the
    // sanitizer build would see a stray read or write).
    const uint8_t idatTag[] = {'I', 'D', 'A', 'T'};
    size_t idat = size_t(std::search(png.begin(), png.end(), idatTag, idatTag + 4) - png.begin());
    ASSERT_LT(idat, png.size());
    uint32_t idatLength =
        uint32_t(png[idat - 4]) << 24 | uint32_t(png[idat - 3]) << 16 | png[idat - 2] << 8 | png[idat - 1];
    auto critical = [&](size_t i) { return i < 33 || (i >= idat - 4 && i < idat + 8 + idatLength); };
    for (size_t i = 0; i < png.size(); ++i) {
        Bytes bad = png;
        bad[i] ^= 0x5A;
        Bitmap b = gfx::decodeImage(bad);
        if (critical(i)) {
            EXPECT_TRUE(b.isNull()) << "flipped byte " << i;
        }
    }

    // A header asking for far too many pixels (with a correct checksum) is refused before
    // anything is allocated.
    for (auto [w, h] : {std::pair{30000u, 30000u}, {40000u, 2u}}) {
        Bytes huge = png;
        for (int i = 0; i < 4; ++i) {
            huge[16 + i] = uint8_t(w >> (24 - 8 * i));
            huge[20 + i] = uint8_t(h >> (24 - 8 * i));
        }
        uLong crc = crc32(crc32(0, nullptr, 0), &huge[12], 17);  // over "IHDR" and its 13 bytes
        for (int i = 0; i < 4; ++i) huge[29 + i] = uint8_t(crc >> (24 - 8 * i));
        std::string error;
        EXPECT_TRUE(gfx::decodeImage(huge, &error).isNull());
        EXPECT_NE(error.find("too large"), std::string::npos) << error;
    }
}

// ---- JPEG -----------------------------------------------------------------------------------

TEST(JpegFiles, ColourGreyAndCmykDecode)
{
    // Encoded here, flat quadrants survive within a few levels.
    Bitmap original = samplePicture();
    Bytes jpeg = gfx::encodeJPEG(original, 0.9);
    ASSERT_FALSE(jpeg.empty());
    EXPECT_EQ(gfx::sniffImageFormat(jpeg), gfx::ImageFormat::JPEG);
    std::string error;
    Bitmap back = gfx::decodeImage(jpeg, &error);
    ASSERT_FALSE(back.isNull()) << error;
    EXPECT_EQ(back.width(), 24);
    EXPECT_EQ(back.height(), 16);
    expectNear(back.pixel(4, 3), {255, 0, 0, 255}, 8, "red");
    expectNear(back.pixel(19, 3), {0, 128, 255, 255}, 8, "blue");
    // No alpha in JPEG: the half-transparent yellow comes out over black, the clear corner black.
    expectNear(back.pixel(4, 12), {128, 128, 0, 255}, 8, "yellow over black");
    expectNear(back.pixel(22, 13), {0, 0, 0, 255}, 8, "clear corner");

    JpegFixture grey;
    grey.space = JCS_GRAYSCALE;
    grey.components = 1;
    grey.pixel = [](int x, int, uint8_t* px) { px[0] = x < 8 ? 40 : 220; };
    Bitmap g = gfx::decodeImage(writeJpeg(grey), &error);
    ASSERT_FALSE(g.isNull()) << error;
    expectNear(g.pixel(2, 4), {40, 40, 40, 255}, 3, "dark grey");
    expectNear(g.pixel(13, 4), {220, 220, 220, 255}, 3, "light grey");

    // CMYK as print software stores it (Adobe marker, inverted values: 255 is no ink).
    JpegFixture cmyk;
    cmyk.space = JCS_CMYK;
    cmyk.components = 4;
    cmyk.pixel = [](int x, int, uint8_t* px) {
        bool red = x >= 8;  // magenta and yellow ink make red
        px[0] = 255;
        px[1] = red ? 0 : 255;
        px[2] = red ? 0 : 255;
        px[3] = 255;
    };
    Bitmap k = gfx::decodeImage(writeJpeg(cmyk), &error);
    ASSERT_FALSE(k.isNull()) << error;
    expectNear(k.pixel(2, 4), {255, 255, 255, 255}, 4, "paper");
    expectNear(k.pixel(13, 4), {255, 0, 0, 255}, 4, "magenta and yellow");

    // Files on disk, and the quality setting: a lower quality makes a smaller file.
    std::string path = scratchDir() + "/picture.jpg";
    ASSERT_TRUE(gfx::writeJPEG(original, path, 0.7, &error)) << error;
    EXPECT_FALSE(gfx::readImageFile(path, &error).isNull()) << error;
    EXPECT_LT(gfx::encodeJPEG(original, 0.1).size(), gfx::encodeJPEG(original, 1.0).size());
}

TEST(JpegFiles, TruncatedCorruptOrOversizedFilesAreRefused)
{
    auto pattern = [](int x, int y, uint8_t* px) {
        px[0] = uint8_t(x * 8);
        px[1] = uint8_t(y * 16);
        px[2] = uint8_t((x ^ y) * 12);
    };
    JpegFixture baseline{32, 16, JCS_RGB, 3, false, pattern};
    JpegFixture progressive{32, 16, JCS_RGB, 3, true, pattern};
    for (const auto& [name, fixture] : {std::pair{"baseline", baseline}, {"progressive", progressive}}) {
        Bytes jpeg = writeJpeg(fixture);
        ASSERT_FALSE(gfx::decodeImage(jpeg).isNull()) << name;
        // Everything before the closing marker is needed: a progressive file cut early still
        // decodes to a blurry picture in libjpeg, and must be refused all the same.
        expectTruncationsRefused(jpeg, jpeg.size() - 2, name);
        // Flipped bytes may or may not be detectable in JPEG; they must never crash.
        for (size_t i = 0; i < jpeg.size(); ++i) {
            Bytes bad = jpeg;
            bad[i] ^= 0x5A;
            std::string error;
            Bitmap b = gfx::decodeImage(bad, &error);
            if (b.isNull()) {
                EXPECT_FALSE(error.empty());
            }
        }
    }

    // A frame header claiming 60000 x 60000 pixels is refused before decoding, progressive
    // files included (their decoder would first ask for a buffer of all coefficients).
    for (const auto& [name, fixture, marker] :
         {std::tuple{"baseline", baseline, 0xC0}, {"progressive", progressive, 0xC2}}) {
        Bytes jpeg = writeJpeg(fixture);
        bool patched = false;
        for (size_t i = 0; i + 8 < jpeg.size() && !patched; ++i) {
            if (jpeg[i] == 0xFF && jpeg[i + 1] == marker) {  // start of frame: length, precision, height, width
                jpeg[i + 5] = 0xEA, jpeg[i + 6] = 0x60, jpeg[i + 7] = 0xEA, jpeg[i + 8] = 0x60;
                patched = true;
            }
        }
        ASSERT_TRUE(patched) << name;
        std::string error;
        EXPECT_TRUE(gfx::decodeImage(jpeg, &error).isNull()) << name;
        EXPECT_NE(error.find("too large"), std::string::npos) << name << ": " << error;
    }
}

TEST(ImageFiles, OtherBytesMissingFilesAndUnwritablePaths)
{
    std::string error;
    const std::string text = "GIF89a not a picture we read";
    EXPECT_TRUE(
        gfx::decodeImage(std::span(reinterpret_cast<const uint8_t*>(text.data()), text.size()), &error).isNull());
    EXPECT_FALSE(error.empty());
    EXPECT_TRUE(gfx::decodeImage({}, &error).isNull());
    EXPECT_EQ(gfx::sniffImageFormat({}), gfx::ImageFormat::Unknown);

    EXPECT_TRUE(gfx::readImageFile(scratchDir() + "/missing.png", &error).isNull());
    EXPECT_NE(error.find("missing.png"), std::string::npos);

    std::string dir = scratchDir() + "/no-such-folder";
    EXPECT_FALSE(gfx::writePNG(samplePicture(), dir + "/x.png", &error));
    EXPECT_FALSE(std::filesystem::exists(dir));
    EXPECT_FALSE(gfx::writePNG(Bitmap(), scratchDir() + "/null.png", &error));  // nothing to encode
    EXPECT_FALSE(std::filesystem::exists(scratchDir() + "/null.png"));
}

}  // namespace
