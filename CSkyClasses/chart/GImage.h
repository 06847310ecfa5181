// The engine's raster image: 32-bit colour (bytes R, G, B, A) or 8-bit grey pixels, top row
// first, rows not padded. Read from JPEG and PNG files (recognised by their signature), written
// as JPEG or PNG (chosen by the file name's extension), scaled and uploaded as GL textures. Every
// function accepts a missing image.
#pragma once

#include <GLES3/gl3.h>

#include <cstdio>

struct GImage {
    int width;
    int height;
    int bitsPerPixel;
    int rowBytes;
    unsigned char* pixels;
};

// Zeroed pixels; null when a side is not positive, the size does not fit or memory is short.
GImage* GImageNew(int width, int height, int bitsPerPixel);
void GImageFree(GImage* image);
int GImageWidth(const GImage* image);
int GImageHeight(const GImage* image);
int GImageDepth(const GImage* image);
int GImageRowBytes(const GImage* image);
// Row y; null outside 0..height - 1.
unsigned char* GImageRow(GImage* image, int y);
// A nearest-neighbour copy of the new size and the same depth.
GImage* GImageScale(const GImage* image, int newWidth, int newHeight);
void GImageFlipVertical(GImage* image);

// JPEG or PNG by the file's first bytes; when maxSize is not 0 an image larger than that on its
// longer side comes back scaled down to it. Null for unreadable, unknown or damaged files.
GImage* GImageReadFile(const char* path, int maxSize);
// Decoders from the file's current position; always 32-bit RGBA.
GImage* GImageReadJPEG(FILE* file);
GImage* GImageReadJPEGStream(FILE* file);
GImage* GImageReadPNG(FILE* file);

// ".jpg"/".JPG" (quality 90, grey for 8-bit images) or ".png"/".PNG"; 1 written, 0 not.
int GImageWriteFile(const GImage* image, const char* path);
int GImageWriteJPEG(const GImage* image, int quality, int grey, FILE* file);
// An 8-bit image is written as grey, a 32-bit one as RGBA; interlace 0 for none.
int GImageWritePNG(const GImage* image, int interlace, FILE* file);

// Uploads to a new 2-D texture, which stays bound: RGBA for 32-bit, luminance for 8-bit images;
// nearest filtering and edge clamping for a one-row colour ramp, linear otherwise. 0 on failure.
GLuint GImageCreateTexture(const GImage* image);
