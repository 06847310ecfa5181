/*
 * Decodes the first image of an in-memory GIF into a canvas the size of the logical screen, which
 * starts fully transparent. DecodeGif opens the data through a read callback and walks the
 * records, keeping the transparent index from a graphics control extension until an image
 * descriptor arrives. ReadFrame then paints that frame with the index, so the extension has to
 * come first to have an effect. A failure at any step gives nullopt, even if some rows were
 * already painted.
 */
#include "GifPicture.h"

#include <gif_lib.h>

#include <algorithm>
#include <cstring>
#include <memory>

namespace info {
namespace {

struct MemoryReader {
    const char* next;
    size_t left;
};

// Hands giflib at most what remains: with 3 bytes left and 10 asked for, it copies 3 and returns
// 3, and the next call returns 0. A negative length is raised to 0 before the cast, which would
// otherwise make it a huge size.
int ReadFromMemory(GifFileType* gif, GifByteType* buffer, int length)
{
    auto* reader = static_cast<MemoryReader*>(gif->UserData);
    const size_t count = std::min(reader->left, static_cast<size_t>(std::max(length, 0)));
    std::memcpy(buffer, reader->next, count);
    reader->next += count;
    reader->left -= count;
    return static_cast<int>(count);
}

// A giflib handle must be released by DGifCloseFile, not delete; as the unique_ptr's deleter this
// also covers the early returns of DecodeGif.
struct GifCloser {
    void operator()(GifFileType* gif) const
    {
        int error = 0;
        DGifCloseFile(gif, &error);
    }
};

// Reads the rows of the current frame, in their interlaced order when the frame is interlaced.
bool ReadFrame(GifFileType* gif, int transparent, GifPicture& picture)
{
    const GifImageDesc& frame = gif->Image;
    // The pixel writes below have no bounds check of their own, so the frame must lie wholly
    // inside the canvas.
    if (frame.Left < 0 || frame.Top < 0 || frame.Width < 1 || frame.Height < 1 ||
        frame.Left + frame.Width > picture.width || frame.Top + frame.Height > picture.height)
        return false;
    // A frame's own colour table takes precedence over the file's shared one.
    const ColorMapObject* colours = frame.ColorMap ? frame.ColorMap : gif->SColorMap;
    if (!colours || !colours->Colors) return false;
    std::vector<GifPixelType> line(static_cast<size_t>(frame.Width));
    std::vector<int> rows;
    rows.reserve(static_cast<size_t>(frame.Height));
    if (frame.Interlace) {
        // Rows arrive in four passes; for a height of 10 the order is 0, 8, then 4, then 2, 6,
        // then 1, 3, 5, 7, 9.
        constexpr int kStart[] = {0, 4, 2, 1}, kStep[] = {8, 8, 4, 2};
        for (int pass = 0; pass < 4; ++pass)
            for (int row = kStart[pass]; row < frame.Height; row += kStep[pass]) rows.push_back(row);
    } else {
        for (int row = 0; row < frame.Height; ++row) rows.push_back(row);
    }
    for (const int row : rows) {
        if (DGifGetLine(gif, line.data(), frame.Width) == GIF_ERROR) return false;
        // On a canvas 100 wide, a frame at Left 10, Top 5 starts its row 2 at pixel 7 * 100 + 10 =
        // 710.
        uint32_t* out = picture.argb.data() + static_cast<size_t>(frame.Top + row) * picture.width + frame.Left;
        for (int x = 0; x < frame.Width; ++x) {
            const int index = line[static_cast<size_t>(x)];
            // Tested before the table size, so a transparent index beyond the table is accepted
            // and its pixel stays 0.
            if (index == transparent) continue;
            if (index >= colours->ColorCount) return false;
            const GifColorType& c = colours->Colors[index];
            out[x] = 0xFF000000u | (uint32_t{c.Red} << 16) | (uint32_t{c.Green} << 8) | c.Blue;
        }
    }
    return true;
}

}  // namespace

std::optional<GifPicture> DecodeGif(std::string_view bytes, int maxSide)
{
    MemoryReader reader{bytes.data(), bytes.size()};
    int error = 0;
    std::unique_ptr<GifFileType, GifCloser> gif(DGifOpen(&reader, ReadFromMemory, &error));
    if (!gif) return std::nullopt;
    // Checked before the canvas is allocated, so a header cannot ask for more than maxSide squared
    // pixels.
    if (gif->SWidth < 1 || gif->SHeight < 1 || gif->SWidth > maxSide || gif->SHeight > maxSide) return std::nullopt;
    GifPicture picture;
    picture.width = gif->SWidth;
    picture.height = gif->SHeight;
    picture.argb.assign(static_cast<size_t>(picture.width) * picture.height, 0u);
    // Pixel indexes run from 0 to 255, so -1 matches none and the frame is painted opaque.
    int transparent = -1;
    for (;;) {
        GifRecordType type = UNDEFINED_RECORD_TYPE;
        if (DGifGetRecordType(gif.get(), &type) == GIF_ERROR) return std::nullopt;
        if (type == IMAGE_DESC_RECORD_TYPE) {
            if (DGifGetImageDesc(gif.get()) == GIF_ERROR) return std::nullopt;
            if (!ReadFrame(gif.get(), transparent, picture)) return std::nullopt;
            return picture;
        }
        if (type == EXTENSION_RECORD_TYPE) {
            int code = 0;
            GifByteType* block = nullptr;
            if (DGifGetExtension(gif.get(), &code, &block) == GIF_ERROR) return std::nullopt;
            // The first byte of a block is its length; a graphics control block holds exactly 4
            // bytes after it.
            if (code == GRAPHICS_EXT_FUNC_CODE && block && block[0] == 4) {
                GraphicsControlBlock control{};
                if (DGifExtensionToGCB(block[0], block + 1, &control) == GIF_OK) transparent = control.TransparentColor;
            }
            // The remaining sub-blocks must be consumed up to the null that ends them, or the next
            // record type would be read from the middle of the extension.
            while (block)
                if (DGifGetExtensionNext(gif.get(), &block) == GIF_ERROR) return std::nullopt;
            continue;
        }
        return std::nullopt;  // the end of the file, or a record giflib does not know, before any frame
    }
}

}  // namespace info
