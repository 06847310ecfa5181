/*
 * Creates, decodes, scales, encodes and uploads raster images held as one malloc'd header plus one
 * calloc'd pixel block, which GImageFree releases together. GImageReadFile picks a decoder by
 * signature and may shrink the result through GImageScale, while GImageWriteFile picks an encoder
 * by extension. Both codec libraries report fatal errors by longjmp, so each codec function has a
 * setjmp block that releases whatever exists by then and returns failure. The decoders and
 * encoders leave the FILE open, and the two path-based functions close the one they opened.
 */
#include "GImage.h"

#include "CatalogFileHelpers.h"
#include "FrameFingerprint.h"

#include <jerror.h>
#include <jpeglib.h>
#include <png.h>

#include <algorithm>
#include <csetjmp>
#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace {

// Decoded images are bounded: sides up to 32,767 pixels (what the JPEG writer can store) and at
// most 2^27 pixels (512 MiB of RGBA), so a damaged header cannot ask for unbounded memory.
constexpr int kMaxSide = 32767;
constexpr int64_t kMaxPixels = int64_t(1) << 27;
// A 1 GiB limit for libjpeg's own working buffers; the GImage that receives the pixels is
// allocated outside it.
constexpr long kMaxJpegDecoderMemory = 1L << 30;

bool DecodableSize(int64_t width, int64_t height)
{
    // The sides are 64-bit here, so the product cannot overflow. For squares the pixel limit bites
    // first: 11585 x 11585 is 134,212,225 pixels and passes, 11586 x 11586 is 134,235,396 and
    // fails.
    return width > 0 && height > 0 && width <= kMaxSide && height <= kMaxSide && width * height <= kMaxPixels;
}

struct JpegErrorManager {
    // Must stay the first member: the callbacks get a pointer to this part and cast it to the
    // whole struct.
    jpeg_error_mgr manager;
    jmp_buf jump;
    bool endOfData;
};

// libjpeg requires that its error_exit does not return, and its default one ends the process.
// Jumping back needs a setjmp on this error's buffer made earlier by a function that is still
// running.
void JpegErrorExit(j_common_ptr info)
{
    (*info->err->output_message)(info);
    longjmp(reinterpret_cast<JpegErrorManager*>(info->err)->jump, 1);
}

// Warnings are counted as usual; compressed data that ends before the image does (the file cut
// off, or a marker where data should be) is remembered, so that such a file is refused rather
// than returned with a padded grey remainder.
void JpegEmitMessage(j_common_ptr info, int level)
{
    // Negative levels are warnings; trace messages have level 0 or more and are dropped.
    if (level < 0) {
        info->err->num_warnings++;
        if (info->err->msg_code == JWRN_JPEG_EOF || info->err->msg_code == JWRN_HIT_MARKER)
            reinterpret_cast<JpegErrorManager*>(info->err)->endOfData = true;
    }
}

GImage* DecodeJPEG(FILE* file)
{
    if (!file) return nullptr;
    jpeg_decompress_struct info;
    JpegErrorManager error;
    // Both pointers change after setjmp, so without volatile their values would be indeterminate
    // once longjmp comes back, and the cleanup could free the wrong address.
    GImage* volatile image = nullptr;
    JSAMPLE* volatile row = nullptr;
    info.err = jpeg_std_error(&error.manager);
    error.manager.error_exit = JpegErrorExit;
    error.manager.emit_message = JpegEmitMessage;
    error.endOfData = false;
    // The one failure exit, for libjpeg's errors and the explicit jumps below. The pointers start
    // as null, so it also works before anything is allocated.
    if (setjmp(error.jump)) {
        jpeg_destroy_decompress(&info);
        GImageFree(image);
        free(row);
        return nullptr;
    }
    jpeg_create_decompress(&info);
    info.mem->max_memory_to_use = kMaxJpegDecoderMemory;
    jpeg_stdio_src(&info, file);
    // The size is checked from the header alone, before the decompressor starts and before the
    // pixels are allocated.
    if (jpeg_read_header(&info, TRUE) != JPEG_HEADER_OK || !DecodableSize(info.image_width, info.image_height))
        longjmp(error.jump, 1);
    jpeg_start_decompress(&info);
    // Valid only after jpeg_start_decompress, which settles the output size and the number of
    // components per pixel.
    int components = info.output_components;
    image = GImageNew(static_cast<int>(info.output_width), static_cast<int>(info.output_height), 32);
    row = static_cast<JSAMPLE*>(malloc(static_cast<size_t>(info.output_width) * components));
    if (!image || !row || components < 1) longjmp(error.jump, 1);
    while (info.output_scanline < info.output_height) {
        JSAMPROW rows[1] = {row};
        if (jpeg_read_scanlines(&info, rows, 1) != 1) longjmp(error.jump, 1);
        // output_scanline has already moved past the row just read, hence the minus 1: after the
        // first row it is 1 and the target is row 0.
        unsigned char* out = GImageRow(image, static_cast<int>(info.output_scanline) - 1);
        const JSAMPLE* in = row;
        for (JDIMENSION x = 0; x < info.output_width; ++x, in += components, out += 4) {
            // Grey gives (Y, Y, Y); four components are taken as if they were three.
            out[0] = in[0];
            out[1] = components >= 3 ? in[1] : in[0];
            out[2] = components >= 3 ? in[2] : in[0];
            out[3] = 255;
        }
    }
    // Truncated data raises only a warning and libjpeg still fills the remaining rows, so the flag
    // has to be tested after the loop.
    if (error.endOfData) longjmp(error.jump, 1);
    jpeg_finish_decompress(&info);
    jpeg_destroy_decompress(&info);
    free(row);
    return image;
}

void PngDiscardWarning(png_structp, png_const_charp) {}

// The length must be at least 4, or the tail would start before the string. Only the two given
// spellings match, so ".Png" does not.
bool HasExtension(const char* path, size_t length, const char* lower, const char* upper)
{
    const char* tail = path + length - 4;
    return std::strcmp(tail, lower) == 0 || std::strcmp(tail, upper) == 0;
}

}  // namespace

GImage* GImageNew(int width, int height, int bitsPerPixel)
{
    if (width <= 0 || height <= 0 || bitsPerPixel <= 0) return nullptr;
    // Bits are turned into bytes rounding down: 5 pixels of 32 bits take 20 bytes, while 3 pixels
    // of 1 bit give 0 and are refused. The upper limit is there because rowBytes is stored as an
    // int.
    int64_t rowBytes = int64_t(width) * bitsPerPixel / 8;
    if (rowBytes <= 0 || rowBytes > INT32_MAX) return nullptr;
    int64_t bytes = rowBytes * height;
    if (bytes / height != rowBytes) return nullptr;
    auto* image = static_cast<GImage*>(malloc(sizeof(GImage)));
    if (!image) return nullptr;
    image->pixels = static_cast<unsigned char*>(calloc(static_cast<size_t>(bytes), 1));
    if (!image->pixels) {
        free(image);
        return nullptr;
    }
    image->width = width;
    image->height = height;
    image->bitsPerPixel = bitsPerPixel;
    image->rowBytes = static_cast<int>(rowBytes);
    return image;
}

void GImageFree(GImage* image)
{
    if (!image) return;
    free(image->pixels);
    free(image);
}

int GImageWidth(const GImage* image) { return image ? image->width : 0; }
int GImageHeight(const GImage* image) { return image ? image->height : 0; }
int GImageDepth(const GImage* image) { return image ? image->bitsPerPixel : 0; }
int GImageRowBytes(const GImage* image) { return image ? image->rowBytes : 0; }

unsigned char* GImageRow(GImage* image, int y)
{
    if (!image || y < 0 || y >= image->height) return nullptr;
    // The offset is computed as size_t because a large image can hold more bytes than an int can
    // count.
    return image->pixels + static_cast<size_t>(y) * image->rowBytes;
}

GImage* GImageScale(const GImage* image, int newWidth, int newHeight)
{
    if (!image) return nullptr;
    GImage* scaled = GImageNew(newWidth, newHeight, image->bitsPerPixel);
    if (!scaled) return nullptr;
    size_t pixelBytes = static_cast<size_t>(image->bitsPerPixel / 8);
    // Each target row or column i takes source index size * i / newSize, rounded down, which stays
    // below size. Going from 4 rows to 2 takes rows 0 and 2; going from 3 to 5 takes 0, 0, 1, 1,
    // 2.
    for (int i = 0; i < newHeight; ++i) {
        const unsigned char* source =
            image->pixels + static_cast<size_t>(int64_t(image->height) * i / newHeight) * image->rowBytes;
        unsigned char* destination = scaled->pixels + static_cast<size_t>(i) * scaled->rowBytes;
        for (int j = 0; j < newWidth; ++j)
            std::memcpy(destination + j * pixelBytes,
                        source + static_cast<size_t>(int64_t(image->width) * j / newWidth) * pixelBytes, pixelBytes);
    }
    return scaled;
}

void GImageFlipVertical(GImage* image)
{
    if (!image) return;
    auto* buffer = static_cast<unsigned char*>(malloc(static_cast<size_t>(image->rowBytes)));
    // Without memory for the one-row buffer the image stays as it was, and the caller gets no sign
    // of it.
    if (!buffer) return;
    // Stops at half the height, or the rows would be swapped back. With 5 rows, 0 and 4 then 1 and
    // 3 trade places and row 2 stays.
    for (int i = 0; i < image->height / 2; ++i) {
        unsigned char* top = GImageRow(image, i);
        unsigned char* bottom = GImageRow(image, image->height - 1 - i);
        std::memcpy(buffer, top, image->rowBytes);
        std::memcpy(top, bottom, image->rowBytes);
        std::memcpy(bottom, buffer, image->rowBytes);
    }
    free(buffer);
}

GImage* GImageReadFile(const char* path, int maxSize)
{
    int64_t position = 0;
    FILE* file = OpenFile(path, "rb", &position);
    if (!file) return nullptr;
    unsigned char signature[8];
    GImage* image = nullptr;
    if (fread(signature, 1, sizeof signature, file) == sizeof signature) {
        static const unsigned char kPng[8] = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
        bool jpeg = signature[0] == 0xFF && signature[1] == 0xD8 && signature[2] == 0xFF;
        bool png = std::memcmp(signature, kPng, sizeof kPng) == 0;
        // The decoders start at the current position, so the 8 signature bytes just read have to
        // be rewound.
        if ((jpeg || png) && fseek(file, 0, SEEK_SET) == 0) image = jpeg ? GImageReadJPEG(file) : GImageReadPNG(file);
    }
    fclose(file);
    if (image && maxSize > 0) {
        int larger = std::max(image->width, image->height);
        // Both sides shrink by the same ratio: 4000 x 1000 with maxSize 1000 becomes 1000 x 250.
        // Smaller images are not enlarged.
        if (larger > maxSize) {
            // A very long thin image keeps at least one pixel across.
            int width = std::max(1, static_cast<int>(int64_t(maxSize) * image->width / larger));
            int height = std::max(1, static_cast<int>(int64_t(maxSize) * image->height / larger));
            // If the scaled copy cannot be made, the full-size image is returned, so a caller may
            // get one larger than maxSize.
            if (GImage* scaled = GImageScale(image, width, height)) {
                GImageFree(image);
                image = scaled;
            }
        }
    }
    return image;
}

GImage* GImageReadJPEG(FILE* file) { return DecodeJPEG(file); }

GImage* GImageReadJPEGStream(FILE* file) { return DecodeJPEG(file); }

GImage* GImageReadPNG(FILE* file)
{
    if (!file) return nullptr;
    // Remembered so that the signature can be tested and then read again by libpng. A stream that
    // cannot tell its position is refused.
    long start = ftell(file);
    unsigned char signature[8];
    if (start < 0 || fread(signature, 1, sizeof signature, file) != sizeof signature ||
        png_sig_cmp(signature, 0, sizeof signature) != 0 || fseek(file, start, SEEK_SET) != 0)
        return nullptr;

    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, PngDiscardWarning);
    if (!png) return nullptr;
    png_infop info = png_create_info_struct(png);
    GImage* volatile image = nullptr;
    png_bytep* volatile rows = nullptr;
    // png_error jumps back here, so each later failure, libpng's or this function's, runs this
    // cleanup. When info could not be created, setjmp is not reached and only the read struct is
    // destroyed.
    if (!info || setjmp(png_jmpbuf(png))) {
        png_destroy_read_struct(&png, info ? &info : nullptr, nullptr);
        GImageFree(image);
        free(rows);
        return nullptr;
    }
    // Makes png_read_info itself reject an oversized side; the total pixel count is tested
    // afterwards.
    png_set_user_limits(png, kMaxSide, kMaxSide);
    png_init_io(png, file);
    png_read_info(png, info);
    png_uint_32 width = 0, height = 0;
    int bitDepth = 0, colorType = 0;
    png_get_IHDR(png, info, &width, &height, &bitDepth, &colorType, nullptr, nullptr, nullptr);
    if (!DecodableSize(width, height)) png_error(png, "image too large");

    // Every kind of PNG becomes 8-bit RGBA: palettes and low-depth grey expanded, 16-bit
    // channels scaled down, grey turned into RGB, transparency into alpha or an opaque filler.
    if (colorType == PNG_COLOR_TYPE_PALETTE) png_set_palette_to_rgb(png);
    if (colorType == PNG_COLOR_TYPE_GRAY && bitDepth < 8) png_set_expand_gray_1_2_4_to_8(png);
    if (png_get_valid(png, info, PNG_INFO_tRNS))
        png_set_tRNS_to_alpha(png);
    else if (!(colorType & PNG_COLOR_MASK_ALPHA))
        png_set_filler(png, 0xFF, PNG_FILLER_AFTER);
    if (bitDepth == 16) png_set_scale_16(png);
    if (colorType == PNG_COLOR_TYPE_GRAY || colorType == PNG_COLOR_TYPE_GRAY_ALPHA) png_set_gray_to_rgb(png);
    // png_read_image needs this to merge the passes of an interlaced file into full rows.
    png_set_interlace_handling(png);
    // Has to follow the transformations above: only then does png_get_rowbytes give the converted
    // row size.
    png_read_update_info(png, info);
    // libpng writes whole rows straight into the image, so a row of any other length than width *
    // 4 must stop here.
    if (png_get_rowbytes(png, info) != static_cast<size_t>(width) * 4) png_error(png, "unexpected row layout");

    image = GImageNew(static_cast<int>(width), static_cast<int>(height), 32);
    rows = static_cast<png_bytep*>(malloc(sizeof(png_bytep) * height));
    if (!image || !rows) png_error(png, "out of memory");
    for (png_uint_32 y = 0; y < height; ++y) rows[y] = GImageRow(image, static_cast<int>(y));
    png_read_image(png, rows);
    png_read_end(png, nullptr);
    png_destroy_read_struct(&png, &info, nullptr);
    // Frees only the array of row pointers; the rows themselves belong to the image.
    free(rows);
    return image;
}

int GImageWriteFile(const GImage* image, const char* path)
{
    if (!path) return 0;
    size_t length = std::strlen(path);
    // HasExtension looks at the last four characters, so shorter paths have to be turned away
    // first.
    if (length <= 3) return 0;
    bool jpeg = HasExtension(path, length, ".jpg", ".JPG");
    bool png = HasExtension(path, length, ".png", ".PNG");
    if (!jpeg && !png) return 0;
    // Opened only once the extension is known, because "wb" empties an existing file.
    FILE* file = fopen(path, "wb");
    if (!file) return 0;
    int written = jpeg ? GImageWriteJPEG(image, 90, GImageDepth(image) == 8, file) : GImageWritePNG(image, 0, file);
    fclose(file);
    return written;
}

int GImageWriteJPEG(const GImage* image, int quality, int grey, FILE* file)
{
    if (!image || !file || (image->bitsPerPixel != 8 && image->bitsPerPixel != 32)) return 0;
    // Larger sides would not survive the format's 16-bit fields; they are refused rather than
    // written as a wrong picture.
    if (image->width > 32767 || image->height > 32767) return 0;
    jpeg_compress_struct info;
    JpegErrorManager error;
    JSAMPLE* volatile row = nullptr;
    info.err = jpeg_std_error(&error.manager);
    error.manager.error_exit = JpegErrorExit;
    error.endOfData = false;
    if (setjmp(error.jump)) {
        printf("Error on JPEG write!!\n");
        jpeg_destroy_compress(&info);
        free(row);
        return 0;
    }
    jpeg_create_compress(&info);
    jpeg_stdio_dest(&info, file);
    info.image_width = static_cast<JDIMENSION>(image->width);
    info.image_height = static_cast<JDIMENSION>(image->height);
    // These two fields must be set before jpeg_set_defaults, which derives the compression
    // settings from the input colour space.
    info.input_components = grey ? 1 : 3;
    info.in_color_space = grey ? JCS_GRAYSCALE : JCS_RGB;
    jpeg_set_defaults(&info);
    jpeg_set_quality(&info, quality, TRUE);
    jpeg_start_compress(&info, TRUE);
    int components = info.input_components;
    row = static_cast<JSAMPLE*>(malloc(static_cast<size_t>(image->width) * components));
    if (!row) longjmp(error.jump, 1);
    int pixelBytes = image->bitsPerPixel / 8;
    // jpeg_write_scanlines advances next_scanline, which is what moves this loop on.
    while (info.next_scanline < info.image_height) {
        const unsigned char* in = image->pixels + static_cast<size_t>(info.next_scanline) * image->rowBytes;
        JSAMPLE* out = row;
        for (int x = 0; x < image->width; ++x, in += pixelBytes) {
            // Grey output takes the first byte of each pixel, which for a 32-bit image is its red
            // channel, not a luminance. Colour output from an 8-bit image repeats the grey value
            // three times, and alpha is dropped.
            if (grey) {
                *out++ = in[0];
            } else if (pixelBytes == 4) {
                *out++ = in[0];
                *out++ = in[1];
                *out++ = in[2];
            } else {
                *out++ = in[0];
                *out++ = in[0];
                *out++ = in[0];
            }
        }
        JSAMPROW rows[1] = {row};
        jpeg_write_scanlines(&info, rows, 1);
    }
    jpeg_finish_compress(&info);
    jpeg_destroy_compress(&info);
    free(row);
    return 1;
}

int GImageWritePNG(const GImage* image, int interlace, FILE* file)
{
    if (!image || !file) return 0;
    if (image->bitsPerPixel != 8 && image->bitsPerPixel != 32) return 0;
    const int colorType = image->bitsPerPixel == 8 ? PNG_COLOR_TYPE_GRAY : PNG_COLOR_TYPE_RGB_ALPHA;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, PngDiscardWarning);
    if (!png) return 0;
    png_infop info = png_create_info_struct(png);
    png_bytep* volatile rows = nullptr;
    if (!info || setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, info ? &info : nullptr);
        free(rows);
        return 0;
    }
    png_init_io(png, file);
    png_set_compression_level(png, 9);
    // The 8 is the depth of one channel, so it holds for both 8-bit grey and 32-bit RGBA images.
    png_set_IHDR(png, info, static_cast<png_uint_32>(image->width), static_cast<png_uint_32>(image->height), 8,
                 colorType, interlace, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    rows = static_cast<png_bytep*>(malloc(sizeof(png_bytep) * image->height));
    if (!rows) png_error(png, "out of memory");
    for (int y = 0; y < image->height; ++y) rows[y] = image->pixels + static_cast<size_t>(y) * image->rowBytes;
    png_write_image(png, rows);
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    free(rows);
    return 1;
}

GLuint GImageCreateTexture(const GImage* image)
{
    if (!image || (image->bitsPerPixel != 32 && image->bitsPerPixel != 8)) return 0;
    // Clears errors left by earlier GL calls, so that the check at the end judges this upload. The
    // limit of 16 keeps the loop finite if glGetError never comes back clean.
    for (int i = 0; i < 16 && glGetError() != GL_NO_ERROR; ++i) {}
    GLuint texture = 0;
    glGenTextures(1, &texture);
    glBindTexture(GL_TEXTURE_2D, texture);
    if (image->height == 1) {
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    } else {
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
        // GL's default minifying filter needs mipmaps; only level 0 is uploaded, so the texture
        // would be incomplete without this.
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    }
    // Rows are not padded: an 8-bit image of odd width must not be read with GL's 4-byte rows.
    GLint alignment = 4;
    glGetIntegerv(GL_UNPACK_ALIGNMENT, &alignment);
    // With alignment 4, GL would step 8 bytes per row through an 8-bit image 5 pixels wide, whose
    // rows are 5 bytes apart. The caller's setting is put back after the upload.
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    GLenum format = image->bitsPerPixel == 32 ? GL_RGBA : GL_LUMINANCE;
    glTexImage2D(GL_TEXTURE_2D, 0, static_cast<GLint>(format), image->width, image->height, 0, format, GL_UNSIGNED_BYTE,
                 image->pixels);
    // GL may hand out a deleted texture's name again, so the name alone cannot show that the
    // pixels are new.
    FrameFingerprint::noteContentChange();
    glPixelStorei(GL_UNPACK_ALIGNMENT, alignment);
    if (glGetError() != GL_NO_ERROR) {
        glDeleteTextures(1, &texture);
        // The deletion counts as another change, since the name is free for reuse from here on.
        FrameFingerprint::noteContentChange();
        return 0;
    }
    return texture;
}
