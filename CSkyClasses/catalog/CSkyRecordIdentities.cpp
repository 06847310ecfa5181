/*
 * Keeps a side table with the type and first name of each record in a catalogue file, so both can
 * be looked up without loading the region's objects. Writing walks the region tree and saves a
 * header, one entry per region and then the packed records. Loading accepts such a table only if
 * it matches the catalogue's size and region tree. Lookups then step through a region's records
 * without bounds checks on the text, relying on what loading verified.
 */
#include "CSkyRecordIdentities.h"

#include "CSkyDataFile.h"
#include "CSkyDataRecords.h"

#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <memory>
#include <new>

namespace {

constexpr char kMagic[4] = {'Z', 'R', 'I', 'D'};
constexpr uint32_t kVersionCSkyRecordIdentities = 1;
// Magic, version, catalogue file size and region count, 20 bytes in all.
constexpr size_t kHeaderSize = 4 + 4 + 8 + 4;
// Region identifier, record count and offset into the records section, four bytes each.
constexpr size_t kRegionEntrySize = 12;

// Assembles the value byte by byte, so the result does not depend on the host's byte order. The
// cast to uint8_t stops a negative char from spreading its sign into the higher bytes.
template <typename T>
T TakeLittle(const char* bytes)
{
    T value = 0;
    for (size_t i = 0; i < sizeof(T); i++) value |= T(uint8_t(bytes[i])) << (8 * i);
    return value;
}

template <typename T>
void PutLittle(std::string& out, T value)
{
    for (size_t i = 0; i < sizeof(T); i++) out.push_back(char(uint8_t(uint64_t(value) >> (8 * i))));
}

void CountRegions(const CSkyDataRegion* region, uint32_t* count)
{
    if (!region) return;
    (*count)++;
    for (int k = 0; k < 8; k++) CountRegions(region->child(k), count);
}

// Appends a region before its children. Any region that cannot be read completely makes the whole
// walk fail, because a table with gaps would be refused by load.
bool WriteRegion(CSkyDataFile& catalogue, CSkyDataRegion* region, std::string& entries, std::string& records,
                 uint32_t* regions)
{
    if (!region) return true;
    // Remembered so that regions already in use stay loaded and those loaded here are released
    // again.
    const bool wasLoaded = region->isLoaded();
    if (region->recordCount() > 0 && !wasLoaded && (catalogue.loadRegion(region) < 0 || !region->isLoaded()))
        return false;
    if (region->recordCount() > 0 && region->objectCount() != region->recordCount()) return false;
    PutLittle<uint32_t>(entries, region->identifier());
    PutLittle<uint32_t>(entries, region->recordCount());
    // The offset is taken before this region's records are appended. If the first region holds
    // only a record named "Sun", it uses 5 bytes (type, three letters, terminator) and the next
    // region starts at 5.
    PutLittle<uint32_t>(entries, uint32_t(records.size()));
    (*regions)++;
    const SkyRecordCodec& codec = GetSkyRecordCodec();
    for (uint32_t i = 0; i < region->recordCount(); i++) {
        CSkyObject* object = region->object(i);
        const int type = codec.type(object);
        if (type < 0 || type > 255) return false;
        const char* names[16] = {};
        // A record without a name still gets an entry, because records are found by counting from
        // the start of the region.
        const char* name = codec.names(object, names, 16) > 0 && names[0] ? names[0] : "";
        records.push_back(char(uint8_t(type)));
        records.append(name, strnlen(name, CSkyRecordIdentities::kMaxNameLength));
        records.push_back('\0');
    }
    // Done after the names are copied and before descending, so the walk does not keep the regions
    // it loaded in memory all at once.
    if (!wasLoaded) region->unloadObjects();
    for (int k = 0; k < 8; k++)
        if (!WriteRegion(catalogue, region->child(k), entries, records, regions)) return false;
    return true;
}

}  // namespace

// Returns null for a table that is absent, damaged or made for another catalogue.
std::unique_ptr<CSkyRecordIdentities> CSkyRecordIdentities::load(const std::string& path, const CSkyDataFile& catalogue)
{
    if (catalogue.isFolder() || !catalogue.root()) return nullptr;
    std::ifstream stream(path, std::ios::binary);
    if (!stream) return nullptr;
    std::vector<char> bytes;
    try {
        bytes.assign(std::istreambuf_iterator<char>(stream), std::istreambuf_iterator<char>());
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
    if (bytes.size() < kHeaderSize || memcmp(bytes.data(), kMagic, 4) != 0) return nullptr;
    if (TakeLittle<uint32_t>(bytes.data() + 4) != kVersionCSkyRecordIdentities) return nullptr;
    if (TakeLittle<uint64_t>(bytes.data() + 8) != uint64_t(catalogue.fileSize())) return nullptr;
    const uint32_t regionCount = TakeLittle<uint32_t>(bytes.data() + 16);
    uint32_t treeRegions = 0;
    CountRegions(catalogue.root(), &treeRegions);
    // The division checks that all entries fit, which keeps the subtraction for recordsSize from
    // wrapping. A 32-byte file has 12 bytes after the header, enough for one region.
    if (regionCount != treeRegions || (bytes.size() - kHeaderSize) / kRegionEntrySize < regionCount) return nullptr;

    auto table = std::unique_ptr<CSkyRecordIdentities>(new (std::nothrow) CSkyRecordIdentities);
    if (!table) return nullptr;
    const size_t recordsStart = kHeaderSize + size_t(regionCount) * kRegionEntrySize;
    const size_t recordsSize = bytes.size() - recordsStart;
    try {
        table->records_.assign(bytes.begin() + ptrdiff_t(recordsStart), bytes.end());
        table->regions_.reserve(regionCount);
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
    // Every region of the tree once, with its record count, and every record inside the section:
    // a table of another catalogue or a damaged one is refused as a whole.
    const char* records = table->records_.data();
    for (uint32_t r = 0; r < regionCount; r++) {
        const char* entry = bytes.data() + kHeaderSize + size_t(r) * kRegionEntrySize;
        const uint32_t identifier = TakeLittle<uint32_t>(entry);
        Region region{TakeLittle<uint32_t>(entry + 4), TakeLittle<uint32_t>(entry + 8)};
        const CSkyDataRegion* inTree = catalogue.findRegion(identifier);
        if (!inTree || inTree->recordCount() != region.records) return nullptr;
        size_t at = region.offset;
        for (uint32_t i = 0; i < region.records; i++) {
            if (at >= recordsSize) return nullptr;
            const size_t left = recordsSize - at - 1;
            // The search covers the longest allowed name plus its terminator, but never passes the
            // end of the section.
            const void* end = memchr(records + at + 1, '\0', left < kMaxNameLength + 1 ? left : kMaxNameLength + 1);
            if (!end) return nullptr;
            at = size_t(static_cast<const char*>(end) - records) + 1;
        }
        // A repeated identifier is refused. Together with the equal region counts, this means no
        // region of the tree can be left out.
        if (!table->regions_.emplace(identifier, region).second) return nullptr;
    }
    return table;
}

// Everything is built in memory first, so a failed walk leaves an existing file at the path
// untouched.
bool CSkyRecordIdentities::write(CSkyDataFile& catalogue, const std::string& path)
{
    if (catalogue.isFolder() || !catalogue.root()) return false;
    std::string entries, records;
    uint32_t regions = 0;
    if (!WriteRegion(catalogue, catalogue.root(), entries, records, &regions)) return false;
    std::string header(kMagic, 4);
    PutLittle<uint32_t>(header, kVersionCSkyRecordIdentities);
    PutLittle<uint64_t>(header, uint64_t(catalogue.fileSize()));
    PutLittle<uint32_t>(header, regions);
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << header << entries << records;
    // Closing before the test lets an error in the final flush show in the result.
    out.close();
    return bool(out);
}

// Either output pointer may be null. The returned name points into the table's own storage and
// must not outlive it.
bool CSkyRecordIdentities::find(uint32_t region, uint32_t record, int* type, const char** name) const
{
    const auto found = regions_.find(region);
    if (found == regions_.end() || record >= found->second.records) return false;
    // Checked at load: each record is a type byte and a name ended within the section.
    const char* at = records_.data() + found->second.offset;
    // Skips the type byte, the name and its terminator: a record named "Sun" advances 1 + 3 + 1 =
    // 5 bytes. The cost grows with the record's position in its region.
    for (uint32_t i = 0; i < record; i++) at += 1 + strlen(at + 1) + 1;
    if (type) *type = uint8_t(*at);
    if (name) *name = at + 1;
    return true;
}
