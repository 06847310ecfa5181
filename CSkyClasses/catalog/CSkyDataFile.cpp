/*
 * Gives access to a sky catalogue stored as a tree of regions with indexes, either in one file or
 * in a folder of parts. readHeader() comes first: it sets the byte order, offsets and record
 * lengths and builds the tree under root_, on which loading regions and finding the index section
 * depend. Objects can then be loaded region by region, singly or all at once by loadAll(), and
 * searched through indexes in memory or on disk. With a single file these steps share stream_, so
 * its position matters between calls; in a folder the parts are opened separately. Calls that
 * return int64_t give -1 on failure.
 */
#include "CSkyDataFile.h"

#include "CatalogFileHelpers.h"
#include "CSkyRecordIdentities.h"

#include <cmath>
#include <cstring>
#include <limits>
#include <new>
#include <sys/stat.h>

namespace {

// Works on a copy, so the raw header stays unswapped and need not be aligned.
int32_t TakeInt32(const uint8_t* raw, bool swap)
{
    uint8_t bytes[4];
    memcpy(bytes, raw, 4);
    if (swap) SwapBytes(bytes, 1, 4);
    int32_t value;
    memcpy(&value, bytes, 4);
    return value;
}

// Used for the index count, which is little-endian even when the header's marker calls for
// swapping.
int32_t ReadLEInt32(const uint8_t* raw)
{
    return static_cast<int32_t>(uint32_t(raw[0]) | uint32_t(raw[1]) << 8 | uint32_t(raw[2]) << 16 |
                                uint32_t(raw[3]) << 24);
}

}  // namespace

CSkyDataFile::CSkyDataFile(const char* path)
    : root_(new CSkyDataRegion(0, -std::numeric_limits<float>::infinity(), 0, 0, 0, 0, 0, 0, 0))
{
    open(path);
}

CSkyDataFile::CSkyDataFile()
    : formatB_(0), root_(new CSkyDataRegion(0, -std::numeric_limits<float>::infinity(), 0, 0, 0, 0, 0, 0, 0))
{}

// The indexes of a single file were given stream_, so they are deleted before close() ends it.
CSkyDataFile::~CSkyDataFile()
{
    delete root_;
    deleteIndexes();
    close();
}

// Only finds the file or folder and keeps its path; no header is read. On an object already in use
// call close() first, as loadAll() does.
bool CSkyDataFile::open(const char* path)
{
    if (!path || !*path) return false;
    size_t n = strlen(path);
    struct stat info;
    if (stat(path, &info) == 0 && S_ISDIR(info.st_mode)) {
        // The parts of a folder are named by appending to the path, so it is kept with a final "/".
        bool slash = path[n - 1] == '/';
        // Leaves room for the added slash as well as the final zero.
        if (n + (slash ? 0 : 1) >= sizeof path_) return false;
        memcpy(path_, path, n + 1);
        if (!slash) strcat(path_, "/");
        folder_ = true;
        return true;
    }
    if (n >= sizeof path_) return false;
    int64_t size = 0;
    stream_ = OpenFileWithSize(path, "rb", nullptr, &size);
    if (!stream_) return false;
    fileSize_ = size;
    memcpy(path_, path, n + 1);
    return true;
}

// The region tree and the indexes stay as they are until readHeader() and readIndices() replace
// them.
void CSkyDataFile::close()
{
    if (stream_) fclose(stream_);
    stream_ = nullptr;
    folder_ = false;
    fileSize_ = 0;
    path_[0] = '\0';
    recordIdentities_.reset();
}

// Replaces identities loaded before, even when the new load fails; a null path just drops them and
// returns false.
bool CSkyDataFile::loadRecordIdentities(const char* path)
{
    recordIdentities_ = path ? CSkyRecordIdentities::load(path, *this) : nullptr;
    return recordIdentities_ != nullptr;
}

void CSkyDataFile::deleteIndexes()
{
    for (CSkyDataIndex* index : indexes_) delete index;
    indexes_.clear();
    // Until readIndices() sets this again, locateIndex() finds no place on disk for an index.
    indexEntriesStart_ = -1;
}

// The caller closes the returned stream. A path too long for the buffer gives null, so a truncated
// name is never opened.
FILE* CSkyDataFile::openPart(const char* name) const
{
    if (!folder_) return nullptr;
    char part[1200];
    int written = snprintf(part, sizeof part, "%s%s", path_, name);
    if (written < 0 || static_cast<size_t>(written) >= sizeof part) return nullptr;
    return OpenFile(part, "rb", nullptr);
}

// The sign of regionDataLength_ carries the layout: negative is a fixed record length, so -24
// means 24 bytes each, while zero or more is the total size of variable records. A fixed length
// that reaches kVariableLength is reported as variable.
uint16_t CSkyDataFile::fixedRecordLength() const
{
    if (regionDataLength_ >= 0) return CSkyDataRegion::kVariableLength;
    int64_t length = -static_cast<int64_t>(regionDataLength_);
    return length < CSkyDataRegion::kVariableLength ? static_cast<uint16_t>(length) : CSkyDataRegion::kVariableLength;
}

// The indexes follow the records. With dataStart_ 1000, a regionDataLength_ of 3000 puts them at
// 4000; with -20 and 50 records they start at 1000 + 20 * 50 = 2000. The 64-bit arithmetic keeps
// large products from overflowing.
int64_t CSkyDataFile::indexSectionStart() const
{
    if (dataStart_ < 0) return -1;
    if (regionDataLength_ >= 0) return int64_t(dataStart_) + regionDataLength_;
    if (recordCount_ < 0) return -1;
    return int64_t(dataStart_) + -int64_t(regionDataLength_) * recordCount_;
}

// Returns the bytes of header and tree. A single file is read from where stream_ stands, so the
// stream must be at its beginning, as open() leaves it.
int64_t CSkyDataFile::readHeader()
{
    FILE* stream = folder_ ? openPart("Header") : stream_;
    if (!stream) return -1;
    int64_t result = -1;
    uint8_t raw[kHeaderSize];
    if (ReadExactly(stream, raw, sizeof raw)) {
        uint16_t marker;
        memcpy(&marker, raw, 2);
        bool swap = marker != kByteOrderMarker;
        if (swap) SwapBytes(&marker, 1, 2);
        // A marker that is wrong in both byte orders means another kind of file; nothing has been
        // changed at this point.
        if (marker == kByteOrderMarker) {
            marker_ = swap ? kSwappedMarker : kByteOrderMarker;
            formatA_ = raw[2];
            formatB_ = raw[3];
            regionDataLength_ = TakeInt32(raw + 4, swap);
            dataStart_ = TakeInt32(raw + 8, swap);
            recordCount_ = TakeInt32(raw + 12, swap);
            fourth_ = TakeInt32(raw + 16, swap);
            root_->unloadObjects();
            root_->deleteChildren();
            int64_t tree = root_->readTree(stream, true, swap);
            if (tree >= 0) result = kHeaderSize + tree;
        }
    }
    // Only a part opened here is closed; stream_ stays open for later reads.
    if (folder_) fclose(stream);
    return result;
}

int64_t CSkyDataFile::readIndices(bool loadEntries)
{
    FILE* stream = folder_ ? openPart("Indices") : stream_;
    if (!stream) return -1;
    deleteIndexes();
    // In a folder the count opens the part itself. In a single file its place follows from the
    // header fields, so readHeader() must have run.
    int64_t start = folder_ ? 0 : indexSectionStart();
    int64_t size = folder_ ? RemainingFileBytes(stream) : fileSize_;
    int64_t total = -1;
    uint8_t raw[4];
    if (start >= 0 && start + 4 <= size && SeekFile(stream, start) && ReadExactly(stream, raw, 4)) {
        int32_t n = ReadLEInt32(raw);
        total = 4;
        // The headers must fit in the bytes that remain, which bounds the loop before any index is
        // allocated.
        if (n < 0 || int64_t(n) * CSkyDataIndex::kHeaderSize > size - start - 4) total = -1;
        for (int32_t i = 0; total >= 0 && i < n; i++) {
            auto* index = new (std::nothrow) CSkyDataIndex(0, folder_ ? nullptr : stream_);
            // Once addIndex() succeeds the index belongs to indexes_; on each failure in this test
            // it is still ours to delete.
            if (!index || index->readHeader(stream) < 0 || !addIndex(index)) {
                delete index;
                total = -1;
                break;
            }
            total += CSkyDataIndex::kHeaderSize;
        }
        // Entries begin right after the last header, and each index's offset() counts from here.
        if (total >= 0 && !folder_) indexEntriesStart_ = start + total;
    }
    if (folder_) fclose(stream);
    if (total < 0 || !loadEntries) return total;
    for (CSkyDataIndex* index : indexes_) {
        int64_t n = loadIndexEntries(index);
        if (n < 0) return -1;
        total += n;
    }
    return total;
}

// Children of region i are numbered 8i + 1 to 8i + 8, with the root 0, so the path is recovered
// from the bottom up and walked in reverse. For 75 the steps are 74 % 8 = 2 with parent 9, then 0
// with parent 1, then 0 with parent 0: from the root take child 0, child 0, child 2.
CSkyDataRegion* CSkyDataFile::findRegion(uint32_t identifier) const
{
    if (identifier == UINT32_MAX) return nullptr;
    int path[CSkyDataRegion::kMaxDepth + 2];
    int depth = 0;
    for (uint32_t id = identifier; id != 0; id = (id - 1) / 8) {
        if (depth == CSkyDataRegion::kMaxDepth + 2) return nullptr;
        path[depth++] = static_cast<int>((id - 1) % 8);
    }
    CSkyDataRegion* region = root_;
    while (region && depth > 0) region = region->child(path[--depth]);
    return region && region->identifier() == identifier ? region : nullptr;
}

// A null region means the root. The result 0 covers an empty region and one already loaded, so
// callers that need the objects also test isLoaded().
int64_t CSkyDataFile::loadRegion(CSkyDataRegion* region)
{
    if (!region) region = root_;
    if (region->recordCount() == 0 || region->isLoaded()) return 0;
    if (folder_) return region->loadRecords(nullptr, path_, fixedRecordLength(), false, isSwapped());
    if (!stream_ || dataStart_ < 0) return -1;
    int64_t start = int64_t(dataStart_) + region->dataOffset();
    if (start + region->dataSize() > fileSize_ || !SeekFile(stream_, start)) return -1;
    return region->loadRecords(stream_, nullptr, fixedRecordLength(), false, isSwapped());
}

int64_t CSkyDataFile::loadRegionById(uint32_t identifier)
{
    CSkyDataRegion* region = findRegion(identifier);
    // An unknown identifier gives 0 here, not -1, unlike loadIndex() with an unknown code.
    return region ? loadRegion(region) : 0;
}

// *resident tells where the object lives: true when it is held by its loaded region, false with a
// non-null result when it was decoded on its own and this class keeps no pointer to it.
CSkyObject* CSkyDataFile::getObject(uint32_t regionId, uint32_t record, bool* resident)
{
    if (resident) *resident = false;
    CSkyDataRegion* region = findRegion(regionId);
    if (!region) return nullptr;
    if (!region->isLoaded()) {
        // Tested first so that an impossible record number does not load a whole region.
        if (record >= region->recordCount()) return nullptr;
        if (loadRegion(region) < 0 || !region->isLoaded()) return readSingleObject(regionId, record);
    }
    CSkyObject* object = region->object(record);
    if (object && resident) *resident = true;
    return object;
}

CSkyObject* CSkyDataFile::getObjectOfEntry(const CIndexEntry* entry, bool* resident)
{
    if (!entry) {
        if (resident) *resident = false;
        return nullptr;
    }
    return getObject(static_cast<uint32_t>(entry->region), entry->index, resident);
}

CSkyObject* CSkyDataFile::readSingleObject(uint32_t regionId, uint32_t record)
{
    if (folder_ || !stream_ || dataStart_ < 0) return nullptr;
    CSkyDataRegion* region = findRegion(regionId);
    if (!region || record >= region->recordCount()) return nullptr;
    int64_t start = int64_t(dataStart_) + region->dataOffset();
    if (start + region->dataSize() > fileSize_) return nullptr;
    // Other readers share this stream, so its position is put back after the record is decoded.
    off_t saved = ftello(stream_);
    CSkyObject* object = nullptr;
    if (SeekFile(stream_, start))
        object = region->decodeSingleRecord(stream_, fixedRecordLength(), static_cast<uint16_t>(record), isSwapped());
    if (saved >= 0) fseeko(stream_, saved, SEEK_SET);
    return object;
}

int64_t CSkyDataFile::loadAll(const char* path)
{
    if (path) {
        // The caller may pass this object's own path_, which close() blanks, so the text is copied
        // first.
        char copy[sizeof path_];
        if (strlen(path) >= sizeof copy) return -1;
        strcpy(copy, path);
        close();
        if (!open(copy)) return -1;
    }
    int64_t header = readHeader();
    if (header < 0) return -1;
    int64_t records;
    if (folder_) {
        records = root_->loadRecords(nullptr, path_, fixedRecordLength(), true, isSwapped());
    } else {
        // The records follow the tree region by region and are read in one pass.
        if (!SeekFile(stream_, dataStart_)) return -1;
        records = root_->loadRecords(stream_, nullptr, fixedRecordLength(), true, isSwapped());
    }
    if (records < 0) return -1;
    int64_t indices = readIndices(true);
    if (indices < 0) return -1;
    return header + records + indices;
}

namespace {

struct ScanState {
    CSkyDataFile* file;
    SkyRegionTest test;
    void* context;
    CIndexEntry** results;
    int maximum;
    int count;
};

void ScanRegion(ScanState& state, CSkyDataRegion* region)
{
    // A null object asks the test about the region as a whole. A refusal skips the region's own
    // objects only; its children are still visited below.
    if (!state.test || state.test(region, nullptr, state.context)) {
        bool wasLoaded = region->isLoaded();
        if (wasLoaded || (state.file->loadRegion(region) >= 0 && region->isLoaded())) {
            state.count += region->scanObjects(state.test, state.context, false, state.results + state.count,
                                               state.maximum - state.count);
            // Regions loaded just for the scan are released before the descent, so at most one
            // such region is in memory at a time, while those loaded earlier stay. A region that
            // cannot be loaded is passed over without an error.
            if (!wasLoaded) region->unloadObjects();
        }
    }
    for (int k = 0; k < 8 && state.count < state.maximum; k++)
        if (CSkyDataRegion* child = region->child(k)) ScanRegion(state, child);
}

}  // namespace

int CSkyDataFile::scanRegions(CSkyDataRegion* start, SkyRegionTest test, void* context, CIndexEntry** results,
                              int maximum)
{
    if (!results || maximum <= 0) return 0;
    ScanState state{this, test, context, results, maximum, 0};
    ScanRegion(state, start ? start : root_);
    return state.count;
}

// On true this file owns the index and deletes it later; on false it still belongs to the caller.
// Codes are not checked for duplicates, and findIndex() returns the first match.
bool CSkyDataFile::addIndex(CSkyDataIndex* index)
{
    if (!index) return false;
    try {
        indexes_.push_back(index);
    } catch (const std::bad_alloc&) {
        return false;
    }
    return true;
}

CSkyDataIndex* CSkyDataFile::findIndex(uint64_t code) const
{
    for (CSkyDataIndex* index : indexes_)
        if (index->code() == code) return index;
    return nullptr;
}

int64_t CSkyDataFile::positionIndex(CSkyDataIndex* index)
{
    if (!index) return -1;
    if (folder_) {
        if (index->isLoaded()) return 0;
        // A folder index keeps its own stream after the first call, so later calls only rewind it.
        if (index->stream()) return SeekFile(index->stream(), 0) ? 0 : -1;
        FILE* stream = index->openFile(path_, "rb");
        if (!stream) return -1;
        index->setAvailableBytes(RemainingFileBytes(stream));
        index->setStream(stream, true);
        index->setEntriesPosition(0);
        return 0;
    }
    const int64_t position = locateIndex(index);
    if (position < 0 || !SeekFile(stream_, position)) return -1;
    return position;
}

// Works out the place without moving stream_. With entries starting at 5000, an offset of 300 and
// a file of 9000 bytes, the position is 5300 and 3700 bytes are available: the rest of the file,
// not the size of this index alone.
int64_t CSkyDataFile::locateIndex(CSkyDataIndex* index)
{
    if (!stream_ || indexEntriesStart_ < 0) return index->isLoaded() ? 0 : -1;
    const int64_t position = indexEntriesStart_ + index->offset();
    if (position > fileSize_) return -1;
    index->setAvailableBytes(fileSize_ - position);
    index->setEntriesPosition(position);
    return position;
}

int64_t CSkyDataFile::loadIndexEntries(CSkyDataIndex* index)
{
    if (!index || positionIndex(index) < 0) return -1;
    if (index->isLoaded()) return 0;
    return index->loadEntries(folder_ ? index->stream() : stream_, path_);
}

int64_t CSkyDataFile::loadIndex(uint64_t code)
{
    CSkyDataIndex* index = findIndex(code);
    return index ? loadIndexEntries(index) : -1;
}

// An existing index with this code is refilled in place, so pointers to it stay valid. The result
// belongs to this file.
CSkyDataIndex* CSkyDataFile::buildIndex(uint64_t code)
{
    CSkyDataIndex* index = findIndex(code);
    if (!index) {
        index = new (std::nothrow) CSkyDataIndex(code, stream_);
        if (!index || !addIndex(index)) {
            delete index;
            return nullptr;
        }
    }
    index->clear();
    // Marked as loaded so that loadIndexEntries() does not read entries from disk into the ones
    // built here.
    index->markLoaded();
    root_->indexObjects(index, true);
    index->sort();
    return index;
}

// Number and name searches fill one array: count goes into each search as the place to continue
// from, and maximum limits both together. A number of 0 or a null text leaves out that search, and
// an index that cannot be reached adds nothing.
int CSkyDataFile::searchIndices(int64_t number, const char* text, int flags, CIndexEntry** results, int maximum)
{
    int count = 0;
    if (!results || maximum <= 0) return 0;
    // A loaded index answers from memory; one on disk is read at its entries' place in the file
    // with positioned reads, so the shared stream is left where it is.
    auto ready = [this](CSkyDataIndex* index) {
        return index && (index->isLoaded() || (folder_ ? positionIndex(index) : locateIndex(index)) >= 0);
    };
    if (number != 0) {
        CSkyDataIndex* index = findIndex(IndexCodeOfNumber(number));
        if (ready(index)) count = index->findNumber(number, results, count, maximum);
    }
    if (text) {
        // Names are looked up in the index with code 0.
        CSkyDataIndex* index = findIndex(0);
        if (ready(index)) count = index->findName(text, flags, results, count, maximum);
    }
    return count;
}
