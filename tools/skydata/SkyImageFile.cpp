/*
 * Loads PNG and JPEG files into one packed RGB buffer and saves that buffer in either format.
 * read() picks the decoder from the signature, and both decoders call resize() before they fill
 * the pixels. write() picks the encoder from the path and goes through a temporary file. PNG uses
 * libpng's simplified API, which reports errors by return value, while JPEG errors come back
 * through a long jump.
 */
#include "SkyImageFile.h"

#include <csetjmp>
#include <cstdio>
#include <cstring>

#include <jpeglib.h>
#include <png.h>

namespace {

// manager must stay the first member: libjpeg hands back a pointer to it, which OnJpegError casts
// to the whole struct.
struct JpegError {
    jpeg_error_mgr manager;
    jmp_buf jump;
};

// Replaces libjpeg's default handler, which would end the process. Control returns to the setjmp
// in readJpeg or writeJpeg.
void OnJpegError(j_common_ptr info) { longjmp(reinterpret_cast<JpegError*>(info->err)->jump, 1); }

// The length test comes first so that the subtraction cannot wrap for short strings. Case matters:
// ".JPG" does not match ".jpg".
bool EndsWith(const std::string& s, const char* suffix)
{
    const size_t n = strlen(suffix);
    return s.size() >= n && s.compare(s.size() - n, n, suffix) == 0;
}

}  // namespace

// Discards the old pixels and leaves a black image, with rows packed at width * 3 bytes. The cast
// makes the product a size_t, so large images do not overflow int.
void SkyImageFile::resize(int width, int height)
{
    width_ = width;
    height_ = height;
    rgb_.assign(static_cast<size_t>(width) * height * 3, 0);
}

bool SkyImageFile::read(const std::string& path)
{
    FILE* file = fopen(path.c_str(), "rb");
    if (!file) return false;
    uint8_t signature[8] = {};
    const size_t n = fread(signature, 1, 8, file);
    // The decoders need the signature bytes as well, so they must start from the beginning of the
    // file.
    rewind(file);
    bool ok = false;
    if (n == 8 && png_sig_cmp(signature, 0, 8) == 0)
        ok = readPng(file);
    else if (n >= 2 && signature[0] == 0xFF && signature[1] == 0xD8)
        ok = readJpeg(file);
    fclose(file);
    return ok;
}

bool SkyImageFile::readPng(FILE* file)
{
    png_image image;
    memset(&image, 0, sizeof image);
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_stdio(&image, file)) return false;
    // Set after the header is read, this asks libpng to convert whatever the file holds to 8-bit
    // RGB.
    image.format = PNG_FORMAT_RGB;
    resize(static_cast<int>(image.width), static_cast<int>(image.height));
    // Row stride 0 means tightly packed rows, as resize() lays them out. With no background given,
    // transparent pixels are blended onto the buffer, which is black at this point.
    const bool ok = png_image_finish_read(&image, nullptr, rgb_.data(), 0, nullptr) != 0;
    png_image_free(&image);
    return ok;
}

bool SkyImageFile::readJpeg(FILE* file)
{
    jpeg_decompress_struct info;
    JpegError error;
    info.err = jpeg_std_error(&error.manager);
    error.manager.error_exit = OnJpegError;
    if (setjmp(error.jump)) {
        jpeg_destroy_decompress(&info);
        return false;
    }
    jpeg_create_decompress(&info);
    jpeg_stdio_src(&info, file);
    jpeg_read_header(&info, TRUE);
    // jpeg_read_header sets default output parameters, so the colour space must be chosen after it
    // and before decompression starts.
    info.out_color_space = JCS_RGB;
    jpeg_start_decompress(&info);
    resize(static_cast<int>(info.output_width), static_cast<int>(info.output_height));
    // jpeg_read_scanlines advances output_scanline, which both ends the loop and selects the
    // target row.
    while (info.output_scanline < info.output_height) {
        JSAMPROW row = pixel(0, static_cast<int>(info.output_scanline));
        jpeg_read_scanlines(&info, &row, 1);
    }
    jpeg_finish_decompress(&info);
    jpeg_destroy_decompress(&info);
    return true;
}

bool SkyImageFile::write(const std::string& path, int jpegQuality) const
{
    if (width_ <= 0 || height_ <= 0) return false;
    // The image is written beside its target and renamed only when complete, so a failed write
    // leaves an existing file as it was.
    const std::string temporary = path + ".part";
    FILE* file = fopen(temporary.c_str(), "wb");
    if (!file) return false;
    const bool jpeg = EndsWith(path, ".jpg") || EndsWith(path, ".jpeg");
    bool ok = jpeg ? writeJpeg(file, jpegQuality) : writePng(file);
    // fclose comes first in the condition so that the file is closed even after a failed encode.
    // Its result counts because buffered data may fail to reach the disk only here.
    ok = fclose(file) == 0 && ok;
    if (ok) ok = rename(temporary.c_str(), path.c_str()) == 0;
    if (!ok) remove(temporary.c_str());
    return ok;
}

bool SkyImageFile::writePng(FILE* file) const
{
    png_image image;
    memset(&image, 0, sizeof image);
    image.version = PNG_IMAGE_VERSION;
    image.width = static_cast<png_uint_32>(width_);
    image.height = static_cast<png_uint_32>(height_);
    image.format = PNG_FORMAT_RGB;
    return png_image_write_to_stdio(&image, file, 0, rgb_.data(), 0, nullptr) != 0;
}

bool SkyImageFile::writeJpeg(FILE* file, int quality) const
{
    jpeg_compress_struct info;
    JpegError error;
    info.err = jpeg_std_error(&error.manager);
    error.manager.error_exit = OnJpegError;
    if (setjmp(error.jump)) {
        jpeg_destroy_compress(&info);
        return false;
    }
    jpeg_create_compress(&info);
    jpeg_stdio_dest(&info, file);
    info.image_width = static_cast<JDIMENSION>(width_);
    info.image_height = static_cast<JDIMENSION>(height_);
    // jpeg_set_defaults derives its settings from the input colour space, so these fields must be
    // filled in before it.
    info.input_components = 3;
    info.in_color_space = JCS_RGB;
    jpeg_set_defaults(&info);
    jpeg_set_quality(&info, quality, TRUE);
    jpeg_start_compress(&info, TRUE);
    while (info.next_scanline < info.image_height) {
        // libjpeg's row type is not const, although the compressor only reads the pixels.
        JSAMPROW row = const_cast<uint8_t*>(pixel(0, static_cast<int>(info.next_scanline)));
        jpeg_write_scanlines(&info, &row, 1);
    }
    jpeg_finish_compress(&info);
    jpeg_destroy_compress(&info);
    return true;
}
