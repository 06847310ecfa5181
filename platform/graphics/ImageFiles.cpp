/*
 * Converts between PNG or JPEG bytes and Bitmap, in memory and on disk. Reading goes from the
 * file's bytes through a check of their signature to one of two decoders, each of which refuses
 * disallowed dimensions before it allocates pixels and then hands RGBA to Bitmap::fromRGBA.
 * Writing encodes in memory first, so a failed encoding, seen as an empty vector, never touches
 * the target file. Fatal libjpeg errors return by longjmp to the setjmp in decodeJPEG or
 * encodeJPEG, which is why the pixel buffers belong to those two functions.
 */
#include "ImageFiles.h"

#include <png.h>

#include <cstdio>  // jpeglib.h needs FILE
#include <jerror.h>
#include <jpeglib.h>

#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <csetjmp>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>

namespace gfx {

namespace {

// 256 * 2^20 = 268435456 bytes; readImageFile compares against this before it allocates a buffer
// of the file's size.
constexpr uintmax_t kMaxFileBytes = uintmax_t(256) << 20;

// Returns false in every case so that bool functions can report and leave in one statement; error
// may be null when the caller wants no reason.
bool fail(std::string* error, std::string reason)
{
    if (error) *error = std::move(reason);
    return false;
}

// Zero sides are refused too. The callers pass 32-bit sizes, so the 64-bit product cannot
// overflow.
bool dimensionsAllowed(uint64_t width, uint64_t height)
{
    return width > 0 && height > 0 && width <= uint64_t(Bitmap::kMaxSide) && height <= uint64_t(Bitmap::kMaxSide) &&
           width * height <= uint64_t(Bitmap::kMaxPixels);
}

// ---- PNG ------------------------------------------------------------------------------------

Bitmap decodePNG(std::span<const uint8_t> bytes, std::string* error)
{
    png_image image;
    std::memset(&image, 0, sizeof image);
    image.version = PNG_IMAGE_VERSION;
    // Reads the header only: width and height are known from here on, while the pixels wait for
    // png_image_finish_read, which leaves room for the size check in between.
    if (!png_image_begin_read_from_memory(&image, bytes.data(), bytes.size())) {
        fail(error, std::string("PNG: ") + image.message);
        return {};
    }
    if (!dimensionsAllowed(image.width, image.height)) {
        png_image_free(&image);
        fail(error, "PNG: image too large");
        return {};
    }
    // The format has to be set before PNG_IMAGE_SIZE, which derives the buffer size from it: at
    // four bytes a pixel, 100 x 50 needs 20000.
    image.format = PNG_FORMAT_RGBA;
    // A 16-bit file without gamma information holds sRGB values like an 8-bit one (what the
    // tools that write them mean), not the linear values libpng would assume.
    image.flags |= PNG_IMAGE_FLAG_16BIT_sRGB;
    std::vector<uint8_t> rgba(size_t(PNG_IMAGE_SIZE(image)));
    if (!png_image_finish_read(&image, nullptr, rgba.data(), 0, nullptr)) {
        fail(error, std::string("PNG: ") + image.message);
        png_image_free(&image);
        return {};
    }
    Bitmap bitmap = Bitmap::fromRGBA(int(image.width), int(image.height), rgba.data(), Alpha::Straight);
    png_image_free(&image);
    if (bitmap.isNull()) fail(error, "PNG: out of memory");
    return bitmap;
}

}  // namespace

std::vector<uint8_t> encodePNG(const Bitmap& bitmap)
{
    if (bitmap.isNull()) return {};
    std::vector<uint8_t> rgba = bitmap.rgba(Alpha::Straight);
    png_image image;
    std::memset(&image, 0, sizeof image);
    image.version = PNG_IMAGE_VERSION;
    image.width = png_uint_32(bitmap.width());
    image.height = png_uint_32(bitmap.height());
    image.format = PNG_FORMAT_RGBA;
    png_alloc_size_t size = 0;
    // This is a libpng macro that takes image and size by name and passes on their addresses. The
    // first run only measures the encoded size; the second writes into a buffer of that length.
    if (!png_image_write_get_memory_size(image, size, 0, rgba.data(), 0, nullptr)) return {};
    std::vector<uint8_t> out(size);
    if (!png_image_write_to_memory(&image, out.data(), &size, 0, rgba.data(), 0, nullptr)) return {};
    out.resize(size);
    return out;
}

namespace {

// ---- JPEG -----------------------------------------------------------------------------------

struct JpegErrors {
    // Must stay the first member: the callbacks get a pointer to the manager and cast it to the
    // enclosing JpegErrors.
    jpeg_error_mgr manager;
    jmp_buf jump;
    bool damaged;  // the data ended early or its coded data is corrupt
    char message[JMSG_LENGTH_MAX];
};

// libjpeg requires that error_exit does not return. The message is formatted before the jump,
// since decodeJPEG reads it from the same JpegErrors afterwards.
[[noreturn]] void jpegFatal(j_common_ptr info)
{
    auto* errors = reinterpret_cast<JpegErrors*>(info->err);
    info->err->format_message(info, errors->message);
    longjmp(errors->jump, 1);
}

// libjpeg reports a truncated or corrupt stream as warnings and fills in the missing parts;
// those warnings mark the picture as damaged. Warnings about harmless oddities (extra bytes
// between markers, unusual marker versions) are ignored, and nothing is printed.
void jpegMessage(j_common_ptr info, int level)
{
    if (level >= 0) return;
    auto* errors = reinterpret_cast<JpegErrors*>(info->err);
    switch (info->err->msg_code) {
    case JWRN_JPEG_EOF:
    case JWRN_HIT_MARKER:
    case JWRN_HUFF_BAD_CODE:
    case JWRN_MUST_RESYNC:
    case JWRN_NOT_SEQUENTIAL:
        if (!errors->damaged) info->err->format_message(info, errors->message);
        errors->damaged = true;
        break;
    default: break;
    }
}

void setUpErrors(JpegErrors& errors)
{
    // Fills in all the default handlers, so the replacements below have to follow it.
    jpeg_std_error(&errors.manager);
    errors.manager.error_exit = jpegFatal;
    errors.manager.emit_message = jpegMessage;
    errors.manager.output_message = [](j_common_ptr) {};
    errors.damaged = false;
    errors.message[0] = 0;
}

// Fills rgba (width * height * 4, straight alpha 255) from a decompressor whose header was read,
// a scanline at a time through row. Returns false with the reason when the size is refused.
// Errors inside libjpeg jump out of this function, so it owns nothing that needs destroying:
// both buffers belong to the caller.
bool readJpegScanlines(jpeg_decompress_struct& info, std::vector<uint8_t>& rgba, std::vector<uint8_t>& row,
                       std::string* error)
{
    // Checked before decompression starts: a progressive file would otherwise get a buffer for
    // all its coefficients at the size its header claims.
    if (!dimensionsAllowed(info.image_width, info.image_height)) return fail(error, "JPEG: image too large");
    // YCCK is included because libjpeg converts it to CMYK but not to RGB; the remaining step to
    // RGB is done by hand in the loop below.
    bool cmyk = info.jpeg_color_space == JCS_CMYK || info.jpeg_color_space == JCS_YCCK;
    info.out_color_space = cmyk ? JCS_CMYK : JCS_RGB;
    jpeg_start_decompress(&info);
    uint32_t width = info.output_width, height = info.output_height;
    int components = info.output_components;
    // The pixel loop steps through row by components and reads three or four bytes at a time, so a
    // different count is refused.
    if (!dimensionsAllowed(width, height) || components != (cmyk ? 4 : 3)) {
        jpeg_abort_decompress(&info);
        return fail(error, "JPEG: unsupported kind of image");
    }
    // Adobe's CMYK JPEGs store inverted ink values.
    bool inverted = cmyk && info.saw_Adobe_marker;
    rgba.resize(size_t(width) * height * 4);
    row.resize(size_t(width) * components);
    while (info.output_scanline < height) {
        JSAMPROW rows[1] = {row.data()};
        uint32_t y = info.output_scanline;
        // Leaving early makes jpeg_finish_decompress raise an error over the missing lines, so a
        // short picture does not return true.
        if (jpeg_read_scanlines(&info, rows, 1) != 1) break;
        uint8_t* out = rgba.data() + size_t(y) * width * 4;
        const uint8_t* in = row.data();
        for (uint32_t x = 0; x < width; ++x, out += 4, in += components) {
            if (cmyk) {
                unsigned c = in[0], m = in[1], ye = in[2], k = in[3];
                if (!inverted) c = 255 - c, m = 255 - m, ye = 255 - ye, k = 255 - k;
                // Here 255 means no ink, so each channel is its value scaled by k, and adding 127
                // rounds to nearest. With c = 200 and k = 128: (25600 + 127) / 255 = 100.
                out[0] = uint8_t((c * k + 127) / 255);
                out[1] = uint8_t((m * k + 127) / 255);
                out[2] = uint8_t((ye * k + 127) / 255);
            } else {
                out[0] = in[0];
                out[1] = in[1];
                out[2] = in[2];
            }
            out[3] = 255;
        }
    }
    jpeg_finish_decompress(&info);
    return true;
}

Bitmap decodeJPEG(std::span<const uint8_t> bytes, std::string* error)
{
    jpeg_decompress_struct info;
    JpegErrors errors;
    setUpErrors(errors);
    info.err = &errors.manager;
    std::vector<uint8_t> rgba, row;
    std::string reason;
    uint32_t width = 0, height = 0;
    bool ok = false;
    jpeg_create_decompress(&info);
    // setjmp returns 0 on the direct call and 1 when jpegFatal jumps back. ok is assigned only
    // once readJpegScanlines has returned, so it is still false in the else branch.
    if (setjmp(errors.jump) == 0) {
        jpeg_mem_src(&info, bytes.data(), static_cast<unsigned long>(bytes.size()));
        jpeg_read_header(&info, TRUE);
        ok = readJpegScanlines(info, rgba, row, &reason);
        width = info.output_width;
        height = info.output_height;
    } else {
        reason = std::string("JPEG: ") + errors.message;
    }
    jpeg_destroy_decompress(&info);
    // Damage does not stop libjpeg, so a completely filled picture can arrive here with the flag
    // set; it is refused all the same.
    if (ok && errors.damaged) {
        ok = false;
        reason = std::string("JPEG: ") + errors.message;
    }
    if (!ok) {
        fail(error, reason);
        return {};
    }
    Bitmap bitmap = Bitmap::fromRGBA(int(width), int(height), rgba.data(), Alpha::Straight);
    if (bitmap.isNull()) fail(error, "JPEG: out of memory");
    return bitmap;
}

}  // namespace

std::vector<uint8_t> encodeJPEG(const Bitmap& bitmap, double quality)
{
    if (bitmap.isNull()) return {};
    // Premultiplied colour is the picture composited over black.
    std::vector<uint8_t> rgba = bitmap.rgba(Alpha::Premultiplied);
    jpeg_compress_struct info;
    JpegErrors errors;
    setUpErrors(errors);
    info.err = &errors.manager;
    unsigned char* buffer = nullptr;
    unsigned long size = 0;
    std::vector<uint8_t> row(size_t(bitmap.width()) * 3);
    std::vector<uint8_t> out;
    jpeg_create_compress(&info);
    if (setjmp(errors.jump) == 0) {
        jpeg_mem_dest(&info, &buffer, &size);
        info.image_width = JDIMENSION(bitmap.width());
        info.image_height = JDIMENSION(bitmap.height());
        info.input_components = 3;
        info.in_color_space = JCS_RGB;
        jpeg_set_defaults(&info);
        // NaN and infinities become 0.75. Other values are clamped and scaled to a percentage: 0.9
        // gives 90, and 0 is raised to 1 by the max.
        double q = std::isfinite(quality) ? std::clamp(quality, 0.0, 1.0) : 0.75;
        jpeg_set_quality(&info, std::max(1, int(std::lround(q * 100))), TRUE);
        jpeg_start_compress(&info, TRUE);
        while (info.next_scanline < info.image_height) {
            const uint8_t* in = rgba.data() + size_t(info.next_scanline) * bitmap.width() * 4;
            for (int x = 0; x < bitmap.width(); ++x) std::memcpy(&row[size_t(x) * 3], in + size_t(x) * 4, 3);
            JSAMPROW rows[1] = {row.data()};
            jpeg_write_scanlines(&info, rows, 1);
        }
        jpeg_finish_compress(&info);
        // Assigned last, so after a jump out is still empty, which writeWhole takes as failure.
        out.assign(buffer, buffer + size);
    }
    jpeg_destroy_compress(&info);
    std::free(buffer);
    return out;
}

namespace {

bool writeWhole(const std::vector<uint8_t>& data, const std::string& path, std::string* error)
{
    if (data.empty()) return fail(error, "nothing to write: the image could not be encoded");
    // The temporary file sits in the target's directory, so the rename stays within one directory;
    // the process id keeps two processes from sharing a name.
    std::string temporary = path + ".partial-" + std::to_string(::getpid());
    {
        std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(data.data()), std::streamsize(data.size()));
        // Closed before the test because buffered data may be written only now, and a failure then
        // shows in the stream state.
        out.close();
        if (!out) {
            std::error_code ignored;
            std::filesystem::remove(temporary, ignored);
            return fail(error, "cannot write " + path);
        }
    }
    std::error_code ec;
    std::filesystem::rename(temporary, path, ec);
    if (ec) {
        std::filesystem::remove(temporary, ec);
        return fail(error, "cannot write " + path);
    }
    return true;
}

}  // namespace

ImageFormat sniffImageFormat(std::span<const uint8_t> bytes)
{
    static const uint8_t png[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    // The length tests come before the bytes are looked at, so empty or very short input ends as
    // Unknown.
    if (bytes.size() >= 8 && std::memcmp(bytes.data(), png, 8) == 0) return ImageFormat::PNG;
    if (bytes.size() >= 3 && bytes[0] == 0xFF && bytes[1] == 0xD8 && bytes[2] == 0xFF) return ImageFormat::JPEG;
    return ImageFormat::Unknown;
}

Bitmap decodeImage(std::span<const uint8_t> bytes, std::string* error)
{
    switch (sniffImageFormat(bytes)) {
    case ImageFormat::PNG: return decodePNG(bytes, error);
    case ImageFormat::JPEG: return decodeJPEG(bytes, error);
    case ImageFormat::Unknown: break;
    }
    fail(error, "not a PNG or JPEG image");
    return {};
}

Bitmap readImageFile(const std::string& path, std::string* error)
{
    std::error_code ec;
    uintmax_t size = std::filesystem::file_size(path, ec);
    if (ec) {
        fail(error, "cannot read " + path);
        return {};
    }
    if (size > kMaxFileBytes) {
        fail(error, "image file too large: " + path);
        return {};
    }
    std::vector<uint8_t> bytes(static_cast<size_t>(size));
    std::ifstream in(path, std::ios::binary);
    // A file that cannot be opened, or is now shorter than its measured size, fails this read. An
    // empty file passes it and is refused by decodeImage as an unknown format.
    if (!in.read(reinterpret_cast<char*>(bytes.data()), std::streamsize(bytes.size()))) {
        fail(error, "cannot read " + path);
        return {};
    }
    return decodeImage(bytes, error);
}

bool writePNG(const Bitmap& bitmap, const std::string& path, std::string* error)
{
    return writeWhole(encodePNG(bitmap), path, error);
}

bool writeJPEG(const Bitmap& bitmap, const std::string& path, double quality, std::string* error)
{
    return writeWhole(encodeJPEG(bitmap, quality), path, error);
}

}  // namespace gfx
