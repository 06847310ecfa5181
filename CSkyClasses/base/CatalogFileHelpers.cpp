#include "CatalogFileHelpers.h"

#include <sys/types.h>

FILE* OpenFileWithSize(const char* path, const char* mode, int64_t* position, int64_t* size)
{
    if (position) *position = 0;
    if (!path || !mode) return nullptr;
    FILE* file = fopen(path, mode);
    if (!file) return nullptr;
    if (size) {
        *size = 0;
        if (fseeko(file, 0, SEEK_END) == 0) {
            off_t end = ftello(file);
            if (end > 0) *size = static_cast<int64_t>(end);
        }
        fseeko(file, 0, SEEK_SET);
    }
    return file;
}

FILE* OpenFile(const char* path, const char* mode, int64_t* position)
{
    return OpenFileWithSize(path, mode, position, nullptr);
}

void SwapBytes(void* buffer, size_t count, size_t itemSize)
{
    if (!buffer || itemSize < 2) return;
    auto* bytes = static_cast<uint8_t*>(buffer);
    for (size_t item = 0; item < count; item++, bytes += itemSize)
        for (size_t i = 0; i < itemSize / 2; i++) {
            uint8_t t = bytes[i];
            bytes[i] = bytes[itemSize - 1 - i];
            bytes[itemSize - 1 - i] = t;
        }
}

bool SeekFile(FILE* file, int64_t position)
{
    return file && position >= 0 && fseeko(file, static_cast<off_t>(position), SEEK_SET) == 0;
}

bool ReadExactly(FILE* file, void* buffer, size_t size)
{
    if (size == 0) return true;
    return file && buffer && fread(buffer, 1, size, file) == size;
}

int64_t RemainingFileBytes(FILE* file)
{
    if (!file) return -1;
    off_t here = ftello(file);
    if (here < 0 || fseeko(file, 0, SEEK_END) != 0) return -1;
    off_t end = ftello(file);
    if (fseeko(file, here, SEEK_SET) != 0 || end < here) return -1;
    return static_cast<int64_t>(end - here);
}
