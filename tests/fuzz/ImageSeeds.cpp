// Writes the image readers' seed corpus into the folder given: sound PNGs of every colour type
// and depth (palettes and tRNS included), grey, colour and progressive JPEGs, a JPEG with an EXIF
// block (capture time and offset, exposure, composite image count, camera, GPS place) in both byte
// orders, plain and interlaced GIFs (one with a transparent colour), and copies of them cut short.
#include "ImageFixtures.h"

#include <gif_lib.h>
#include <png.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

using imagefixtures::PngPicture;

namespace {

// An APP1 segment holding a TIFF-structured EXIF block: IFD0 (Make, Model, the EXIF and GPS
// pointers), the EXIF directory (ExposureTime 300/1, DateTimeOriginal, OffsetTimeOriginal,
// SourceImageNumberOfCompositeImage 30 30) and the GPS directory (latitude and longitude with
// their references). Values longer than four bytes follow the directories.
std::vector<uint8_t> ExifBlock(bool bigEndian)
{
    // Offsets inside the EXIF block count from the first byte of this buffer, not from the start
    // of the segment or the JPEG.
    std::vector<uint8_t> tiff;
    auto u16 = [&](unsigned v) {
        if (bigEndian)
            tiff.push_back(uint8_t(v >> 8)), tiff.push_back(uint8_t(v));
        else
            tiff.push_back(uint8_t(v)), tiff.push_back(uint8_t(v >> 8));
    };
    // Both the order of the halves and the order within each half follow the byte order: 0x8769 is
    // written as 00 00 87 69 or as 69 87 00 00.
    auto u32 = [&](uint32_t v) {
        if (bigEndian)
            u16(v >> 16), u16(v & 0xFFFF);
        else
            u16(v & 0xFFFF), u16(v >> 16);
    };
    // When data is empty, the value is taken from inlineValue. The count is in units of the type,
    // not bytes, and is typed by hand in the tables, so it must be changed together with the
    // value.
    struct Entry {
        unsigned tag, type;
        uint32_t count;
        std::vector<uint8_t> data;  // values of more than four bytes go to the data area
        uint32_t inlineValue;
    };
    // The closing zero is part of an EXIF text and of its count, so the nine letters of
    // "Zenithara" give 10.
    auto text = [](const char* s) {
        std::vector<uint8_t> v(s, s + std::strlen(s));
        v.push_back(0);
        return v;
    };
    auto rationals = [&](std::initializer_list<std::pair<uint32_t, uint32_t>> values) {
        std::vector<uint8_t> v;
        for (auto [n, d] : values)
            for (uint32_t x : {n, d})
                for (int k = 0; k < 4; k++) v.push_back(uint8_t(bigEndian ? x >> (24 - 8 * k) : x >> (8 * k)));
        return v;
    };
    // Offsets: header 8, IFD0 at 8 (4 entries), EXIF IFD after it (4 entries), GPS IFD (4 entries).
    const uint32_t ifd0 = 8, exif = ifd0 + 2 + 4 * 12 + 4, gps = exif + 2 + 4 * 12 + 4, data = gps + 2 + 4 * 12 + 4;
    // Tags rise within each directory, as TIFF requires. The last two entries hold the offsets of
    // the other directories.
    const std::vector<Entry> ifd0Entries = {{0x010F, 2, 10, text("Zenithara"), 0},
                                            {0x0110, 2, 10, text("Synthetic"), 0},
                                            {0x8769, 4, 1, {}, exif},
                                            {0x8825, 4, 1, {}, gps}};
    // Two 16-bit values share the four-byte field, with the first in the half that is written
    // first. As both are 30, the two forms give the same number.
    const uint32_t pair = bigEndian ? (30u << 16) | 30u : 30u | (30u << 16);
    const std::vector<Entry> exifEntries = {{0x829A, 5, 1, rationals({{300, 1}}), 0},
                                            {0x9003, 2, 20, text("2024:03:01 21:30:00"), 0},
                                            {0x9011, 2, 7, text("+01:00"), 0},
                                            {0xA461, 3, 2, {}, pair}};
    // The reference letter must be the first byte of its field, so in big-endian order it is
    // shifted to the top; both orders then write the letter and three zeros. The place is 48° 51'
    // 24" north, 2° 21' 0" west, with the seconds of latitude given as 2400/100.
    const std::vector<Entry> gpsEntries = {{0x0001, 2, 2, {}, bigEndian ? uint32_t('N') << 24 : uint32_t('N')},
                                           {0x0002, 5, 3, rationals({{48, 1}, {51, 1}, {2400, 100}}), 0},
                                           {0x0003, 2, 2, {}, bigEndian ? uint32_t('W') << 24 : uint32_t('W')},
                                           {0x0004, 5, 3, rationals({{2, 1}, {21, 1}, {0, 1}}), 0}};
    tiff.insert(tiff.end(),
                bigEndian ? std::initializer_list<uint8_t>{'M', 'M'} : std::initializer_list<uint8_t>{'I', 'I'});
    u16(42);
    u32(ifd0);
    std::vector<uint8_t> area;
    // Long values are gathered in one area shared by all three calls and appended after the last
    // directory. The calls must therefore run in the order the offsets were computed for: IFD0,
    // EXIF, GPS.
    auto directory = [&](const std::vector<Entry>& entries) {
        u16(unsigned(entries.size()));
        for (const Entry& e : entries) {
            u16(e.tag);
            u16(e.type);
            u32(e.count);
            if (e.data.empty()) {
                // Inline values sit in the field's first bytes in file order.
                if (e.type == 4)
                    u32(e.inlineValue);
                else
                    for (int k = 0; k < 4; k++)
                        tiff.push_back(uint8_t(bigEndian ? e.inlineValue >> (24 - 8 * k) : e.inlineValue >> (8 * k)));
            } else if (e.data.size() <= 4) {
                std::vector<uint8_t> field = e.data;
                field.resize(4, 0);
                tiff.insert(tiff.end(), field.begin(), field.end());
            } else {
                // The offset is taken before the value is appended: Make lands at 170, Model at
                // 180, the exposure time at 190.
                u32(data + uint32_t(area.size()));
                area.insert(area.end(), e.data.begin(), e.data.end());
                // Keeps the next value on an even offset, as TIFF asks. The 7-byte time offset at
                // 218 gets one byte of padding, so the latitude starts at 226.
                if (area.size() % 2) area.push_back(0);
            }
        }
        // A zero link ends the chain, as the EXIF and GPS directories are reached through IFD0's
        // pointers instead.
        u32(0);
    };
    directory(ifd0Entries);
    directory(exifEntries);
    directory(gpsEntries);
    tiff.insert(tiff.end(), area.begin(), area.end());
    std::vector<uint8_t> segment = {0xFF, 0xE1, 0, 0, 'E', 'x', 'i', 'f', 0, 0};
    segment.insert(segment.end(), tiff.begin(), tiff.end());
    // A JPEG segment's length counts its own two bytes but not the marker. It is big-endian
    // whatever the order inside the block, here 282, stored as 01 1A.
    const size_t length = segment.size() - 2;
    segment[2] = uint8_t(length >> 8);
    segment[3] = uint8_t(length);
    return segment;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        fprintf(stderr, "usage: %s <folder>\n", argv[0]);
        return 2;
    }
    std::string folder = argv[1];
    // Paths of the whole seeds, which the last loop reads back to make the cut copies.
    std::vector<std::string> written;
    auto png = [&](const std::string& name, int type, int depth, int channels, bool interlaced) {
        PngPicture p;
        p.width = 7;
        p.height = 5;
        p.colorType = type;
        p.bitDepth = depth;
        p.interlaced = interlaced;
        // Bits round up to whole bytes: a row of 7 pixels takes 21 bytes as 8-bit RGB, 4 with a
        // 4-bit palette and 1 as 1-bit grey.
        size_t rowBytes = (size_t(p.width) * channels * depth + 7) / 8;
        for (size_t i = 0; i < rowBytes * p.height; ++i) p.rows.push_back(uint8_t(i * 37));
        if (type == PNG_COLOR_TYPE_PALETTE) {
            for (int i = 0; i < 16 * 3; ++i) p.palette.push_back(uint8_t(i * 5));
            p.paletteAlpha = {0, 64, 128, 255};
            // The palette has 16 colours, so 8-bit indices are masked to 0 to 15, while two 4-bit
            // indices in a byte can't exceed 15 anyway. The four alpha values belong to the first
            // four colours; PNG takes the others as opaque.
            for (auto& b : p.rows) b &= depth == 8 ? 0x0F : 0xFF;
        }
        if (type == PNG_COLOR_TYPE_GRAY && depth == 16) p.hasTransparentColor = true;
        std::string path = folder + "/" + name;
        if (imagefixtures::WritePng(path, p)) written.push_back(path);
    };
    png("rgb8.png", PNG_COLOR_TYPE_RGB, 8, 3, false);
    png("rgba8.png", PNG_COLOR_TYPE_RGB_ALPHA, 8, 4, false);
    png("rgb16.png", PNG_COLOR_TYPE_RGB, 16, 3, false);
    png("palette4.png", PNG_COLOR_TYPE_PALETTE, 4, 1, false);
    png("palette8.png", PNG_COLOR_TYPE_PALETTE, 8, 1, true);
    png("grey1.png", PNG_COLOR_TYPE_GRAY, 1, 1, false);
    png("grey16.png", PNG_COLOR_TYPE_GRAY, 16, 1, false);
    png("greyalpha8.png", PNG_COLOR_TYPE_GRAY_ALPHA, 8, 2, true);

    // Holds three samples a pixel for 24 by 16 pixels. The grey JPEG is handed the same buffer.
    std::vector<uint8_t> pixels;
    for (int i = 0; i < 24 * 16 * 3; ++i) pixels.push_back(uint8_t(i * 13));
    auto jpeg = [&](const std::string& name, int components, bool progressive) {
        std::string path = folder + "/" + name;
        if (imagefixtures::WriteJpeg(path, 24, 16, components, pixels, 80, progressive)) written.push_back(path);
    };
    jpeg("grey.jpg", 1, false);
    jpeg("colour.jpg", 3, false);
    jpeg("progressive.jpg", 3, true);

    // EXIF blocks spliced after the JPEG's start marker, in both byte orders.
    if (!written.empty() && written.back().size() > 4) {
        const std::vector<uint8_t> jpegBytes = imagefixtures::ReadBytes(folder + "/colour.jpg");
        for (bool big : {false, true}) {
            const std::vector<uint8_t> block = ExifBlock(big);
            // The first two bytes are the start marker, and EXIF wants its segment directly after
            // it, before the segments the encoder wrote.
            std::vector<uint8_t> bytes(jpegBytes.begin(), jpegBytes.begin() + 2);
            bytes.insert(bytes.end(), block.begin(), block.end());
            bytes.insert(bytes.end(), jpegBytes.begin() + 2, jpegBytes.end());
            const std::string path = folder + (big ? "/exif-motorola.jpg" : "/exif-intel.jpg");
            imagefixtures::WriteBytes(path, bytes);
            written.push_back(path);
        }
    }

    auto gif = [&](const std::string& name, bool interlaced, bool transparent) {
        std::string path = folder + "/" + name;
        int error = 0;
        GifFileType* file = EGifOpenFileName(path.c_str(), false, &error);
        if (!file) return;
        GifColorType colours[4] = {{0, 0, 0}, {200, 10, 10}, {10, 200, 10}, {10, 10, 200}};
        ColorMapObject* map = GifMakeMapObject(4, colours);
        // The screen is 9 by 6 and the picture 8 by 5 at (1, 1), so the top row and left column
        // are covered by no pixel and a decoder has to fill them itself. Four colours need 2 bits.
        EGifPutScreenDesc(file, 9, 6, 2, 0, map);
        if (transparent) {
            // A graphics control extension applies to the image that follows, so it has to be
            // written before the image descriptor. Index 2, the green, becomes transparent.
            GraphicsControlBlock control{};
            control.TransparentColor = 2;
            GifByteType block[4];
            const size_t length = EGifGCBToExtension(&control, block);
            EGifPutExtension(file, GRAPHICS_EXT_FUNC_CODE, static_cast<int>(length), block);
        }
        EGifPutImageDesc(file, 1, 1, 8, 5, interlaced, nullptr);
        GifPixelType line[8];
        // Indices run diagonally from 0 to 3 and stay within the four-colour map. giflib stores
        // lines in the order given, so the interlaced file's five lines stand for rows 0, 4, 2, 1
        // and 3.
        for (int y = 0; y < 5; ++y) {
            for (int x = 0; x < 8; ++x) line[x] = static_cast<GifPixelType>((x + y) % 4);
            EGifPutLine(file, line, 8);
        }
        EGifCloseFile(file, &error);
        // giflib keeps its own copy of the map and frees that on closing, so this one is freed
        // separately.
        GifFreeMapObject(map);
        written.push_back(path);
    };
    gif("plain.gif", false, false);
    gif("interlaced.gif", true, true);

    // A cut copy keeps the first half of the bytes, including the first one, by which the image
    // target picks its reader. It goes beside the whole seed and isn't added to the list, hence
    // the doubled count printed below.
    for (const std::string& path : written) {
        std::vector<uint8_t> bytes = imagefixtures::ReadBytes(path);
        bytes.resize(bytes.size() / 2);
        imagefixtures::WriteBytes(path + ".cut", bytes);
    }
    printf("%zu seeds in %s\n", written.size() * 2, folder.c_str());
    return 0;
}
