#include "CPlanetTextureLoader.h"

#include "CatalogFileHelpers.h"
#include "EngineBridge.h"
#include "GImage.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <cstring>
#include <thread>
#include <vector>

namespace {

std::vector<PlanetTextureIndexEntry>& Table()
{
    static std::vector<PlanetTextureIndexEntry> table;
    return table;
}

// Larger than any map an image decoder reads: sizes and tile numbers beyond it are damage.
constexpr int kLargestMapSize = 1 << 20;

// The decimal number at the start of text, or -1 when there is none or it exceeds limit.
int ReadBoundedNumber(const char* text, int limit)
{
    if (!isdigit(static_cast<unsigned char>(*text))) return -1;
    int64_t value = 0;
    for (; isdigit(static_cast<unsigned char>(*text)); text++) {
        value = value * 10 + (*text - '0');
        if (value > limit) return -1;
    }
    return int(value);
}

int TileCountOf(int size)
{
    switch (size) {
    case 16384: return 128;
    case 8192: return 32;
    case 4096: return 8;
    default: return 0;
    }
}

void CopyBounded(char* out, size_t size, const char* from, size_t length)
{
    const size_t n = std::min(length, size - 1);
    memcpy(out, from, n);
    out[n] = 0;
}

// Sets the row's folder to "<name>/<inner>"; false when that does not fit, since a cut folder
// would name another folder than the line's.
bool FolderFits(PlanetTextureIndexEntry* row, const char* inner)
{
    const int length = snprintf(row->folder, sizeof row->folder, "%s/%s", row->name, inner);
    return length >= 0 && size_t(length) < sizeof row->folder;
}

// Fills row from one index line's first token; false for a line that names no map.
bool ParseIndexLine(const char* token, size_t length, PlanetTextureIndexEntry* row)
{
    memset(row, 0, sizeof *row);
    CopyBounded(row->path, sizeof row->path, token, length);
    const char* p = row->path;
    if (p[0] == 'p') row->size = ReadBoundedNumber(p + 1, kLargestMapSize);
    const char* slash = strchr(p, '/');
    if (strlen(p) <= 3 || row->size <= 0 || !slash) return false;
    const char* nameStart = slash + 1;
    const char* nameEnd = nameStart + strcspn(nameStart, "/.");
    // A name cut to the field would name another body's maps.
    if (size_t(nameEnd - nameStart) >= sizeof row->name) return false;
    CopyBounded(row->name, sizeof row->name, nameStart, size_t(nameEnd - nameStart));
    if (*nameEnd == '.') {
        row->width = row->size;
        row->height = row->size / 2;
        return true;
    }
    if (*nameEnd == 0) return true;
    // Inside a folder: the file's base name says whether this is a tile or a variant map.
    const char* base = nameEnd + 1;
    for (const char* s = strchr(base, '/'); s; s = strchr(base, '/')) {
        char segment[128];
        CopyBounded(segment, sizeof segment, base, size_t(s - base));
        if (!FolderFits(row, segment)) return false;
        base = s + 1;
    }
    const char* dot = strrchr(base, '.');
    const size_t baseLength = dot ? size_t(dot - base) : strlen(base);
    size_t digits = 0;
    while (digits < baseLength && isdigit(static_cast<unsigned char>(base[baseLength - 1 - digits]))) digits++;
    if (digits > 0 && digits < baseLength && base[baseLength - 1 - digits] == '-') {
        row->width = row->height = 1024;
        // Tiles are numbered row by row, size / 1024 to a row and size / 2048 rows: a number past
        // the last tile of the size names none.
        const int64_t tiles = int64_t(row->size / 1024) * (row->size / 2048);
        row->tileNumber = ReadBoundedNumber(base + baseLength - digits, kLargestMapSize);
        if (row->tileNumber < 0 || row->tileNumber >= tiles) return false;
        row->tileCount = TileCountOf(row->size);
    } else {
        char baseName[128];
        CopyBounded(baseName, sizeof baseName, base, baseLength);
        if (!FolderFits(row, baseName)) return false;
        row->width = row->size;
        row->height = row->size / 2;
    }
    return true;
}

bool ByPath(const PlanetTextureIndexEntry& a, const PlanetTextureIndexEntry& b) { return strcmp(a.path, b.path) < 0; }

}  // namespace

int ReadPlanetTextureIndex(const char* path)
{
    std::vector<PlanetTextureIndexEntry>& table = Table();
    if (!table.empty() || !path) return -1;
    int64_t position = 0, size = 0;
    FILE* file = OpenFileWithSize(path, "r", &position, &size);
    if (!file) return -1;
    char line[256];
    while (position < size && fgets(line, sizeof line, file)) {
        position += int64_t(strlen(line));
        const size_t length = strcspn(line, "\t\r\n");
        PlanetTextureIndexEntry row;
        if (!ParseIndexLine(line, length, &row)) continue;
        try {
            table.push_back(row);
        } catch (...) {
            break;
        }
    }
    fclose(file);
    std::sort(table.begin(), table.end(), ByPath);
    return int(table.size());
}

const PlanetTextureIndexEntry* FindPlanetTextureIndexEntry(const char* path)
{
    if (!path) return nullptr;
    const std::vector<PlanetTextureIndexEntry>& table = Table();
    PlanetTextureIndexEntry key;
    CopyBounded(key.path, sizeof key.path, path, strlen(path));
    auto it = std::lower_bound(table.begin(), table.end(), key, ByPath);
    return it != table.end() && strcmp(it->path, key.path) == 0 ? &*it : nullptr;
}

int PlanetTextureIndexCount() { return int(Table().size()); }

void ClearPlanetTextureIndex() { std::vector<PlanetTextureIndexEntry>().swap(Table()); }

PlanetTextureLoad& PlanetTextureLoader()
{
    static PlanetTextureLoad load;
    return load;
}

bool StartPlanetTextureLoader(FILE* file, const char* path, int size, int maxSize)
{
    PlanetTextureLoad& load = PlanetTextureLoader();
    if (load.state.load(std::memory_order_acquire) != PlanetTextureLoad::kIdle) {
        fclose(file);
        return false;
    }
    load.size = size;
    load.maxSize = maxSize;
    snprintf(load.path, sizeof load.path, "%s", path);
    load.file = file;
    load.image = nullptr;
    // Everything above is visible to the thread: the release store happens before it starts.
    load.state.store(PlanetTextureLoad::kRunning, std::memory_order_release);
    try {
        std::thread(PlanetTextureLoaderMain, &load).detach();
    } catch (...) {
        fclose(file);
        load.file = nullptr;
        load.state.store(PlanetTextureLoad::kIdle, std::memory_order_release);
        return false;
    }
    return true;
}

void PlanetTextureLoaderMain(PlanetTextureLoad* load)
{
    // Day maps of the Earth are PNG files: read by signature like the synchronous path does.
    unsigned char signature[8] = {};
    const size_t got = fread(signature, 1, sizeof signature, load->file);
    fseek(load->file, -long(got), SEEK_CUR);
    static const unsigned char kPNG[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    GImage* image =
        got == 8 && memcmp(signature, kPNG, 8) == 0 ? GImageReadPNG(load->file) : GImageReadJPEGStream(load->file);
    fclose(load->file);
    load->file = nullptr;
    if (image && load->maxSize > 0) {
        const int larger = std::max(image->width, image->height);
        if (larger > load->maxSize) {
            GImage* scaled = GImageScale(image, int(int64_t(image->width) * load->maxSize / larger),
                                         int(int64_t(image->height) * load->maxSize / larger));
            GImageFree(image);
            image = scaled;
        }
    }
    load->image = image;
    // After this store the record belongs to the main thread again.
    load->state.store(PlanetTextureLoad::kFinished, std::memory_order_release);
    RequestChartRedraw();
}
