/*
 * Turns catalogue bytes into a tree of octree nodes with decoded sky objects, and scans or indexes
 * those objects. readTree comes first, since it fills in the record count and data size that
 * loadRecords and decodeSingleRecord rely on. A region's records are read as one block, cut up by
 * decodeRecords and made into objects by the installed codec, which also releases them. loaded_,
 * objects_ and the star batch built on demand must change together. Scanning and indexing see only
 * the objects held in memory.
 */
#include "CSkyDataRegion.h"

#include "CatalogFileHelpers.h"
#include "CSkyDataIndex.h"
#include "CSkyDataRecords.h"
#include "SkyConstants.h"

#include <cmath>
#include <cstring>
#include <limits>
#include <new>

namespace {

// Node fields can lie unaligned (a 32-bit one starts at byte 38), hence memcpy. Swapping the raw
// bytes means a float in the other byte order is never held as a float.
template <typename T>
T TakeField(const uint8_t* raw, size_t offset, bool swap)
{
    T value;
    uint8_t bytes[sizeof(T)];
    memcpy(bytes, raw + offset, sizeof(T));
    if (swap) SwapBytes(bytes, 1, sizeof(T));
    memcpy(&value, bytes, sizeof(T));
    return value;
}

// Objects go back to the codec installed now, not the one that decoded them, so the codec should
// not be exchanged while objects are held.
void ReleaseAll(std::vector<CSkyObject*>& objects)
{
    const SkyRecordCodec& codec = GetSkyRecordCodec();
    for (CSkyObject* object : objects) codec.release(object);
    objects.clear();
}

}  // namespace

CSkyDataRegion::CSkyDataRegion()
    : brightest_(-32768),
      faintest_(32767),
      min_{-kInfinityF, -kInfinityF, -kInfinityF},
      max_{kInfinityF, kInfinityF, kInfinityF}
{}

CSkyDataRegion::CSkyDataRegion(uint32_t identifier, float brightest, float faintest, float xMin, float xMax, float yMin,
                               float yMax, float zMin, float zMax)
    : identifier_(identifier),
      brightest_(brightest),
      faintest_(faintest),
      min_{xMin, yMin, zMin},
      max_{xMax, yMax, zMax}
{}

CSkyDataRegion::~CSkyDataRegion()
{
    unloadObjects();
    deleteChildren();
}

void CSkyDataRegion::deleteChildren()
{
    for (CSkyDataRegion*& child : children_) {
        delete child;
        child = nullptr;
    }
}

// The record count and data size stay, so loadRecords can decode the region again.
void CSkyDataRegion::unloadObjects()
{
    starBatch_.reset();
    ReleaseAll(objects_);
    objects_.shrink_to_fit();
    loaded_ = false;
}

StarBatch* CSkyDataRegion::starBatch()
{
    if (!loaded_) return nullptr;
    // A batch that cannot be built is dropped again, so this call returns null and the next one
    // retries.
    if (!starBatch_ || starBatch_->size() != objects_.size()) {
        StarBatch* made = new (std::nothrow) StarBatch();
        starBatch_.reset(made);
        if (!made || !made->build(objects_)) starBatch_.reset();
    }
    return starBatch_.get();
}

// On false the object still belongs to the caller. Once loaded_ is set, loadRecords no longer
// reads this region's records from the catalogue. The limit keeps the 16-bit count from wrapping.
bool CSkyDataRegion::addObject(CSkyObject* object)
{
    if (!object || objects_.size() >= kMaxRecords) return false;
    try {
        objects_.push_back(object);
        starBatch_.reset();
    } catch (const std::bad_alloc&) {
        return false;
    }
    recordCount_ = static_cast<uint16_t>(objects_.size());
    loaded_ = true;
    return true;
}

void CSkyDataRegion::getCenter(Vector3& out) const
{
    out = {(double(min_[0]) + max_[0]) / 2, (double(min_[1]) + max_[1]) / 2, (double(min_[2]) + max_[2]) / 2};
}

void CSkyDataRegion::getCorner(Vector3& out, int corner) const
{
    double c[3];
    int flat = -1;
    for (int axis = 0; axis < 3; axis++)
        if (min_[axis] == max_[axis]) flat = axis;
    if (flat < 0) {
        // Bit 0 of corner picks x, bit 1 y and bit 2 z: corner 5 (binary 101) is max x, min y, max
        // z.
        for (int axis = 0; axis < 3; axis++) c[axis] = (corner >> axis) & 1 ? max_[axis] : min_[axis];
    } else {
        // Round the rectangle of the two other axes: (min, min), (max, min), (max, max), (min, max).
        static const int kFirstMax[4] = {0, 1, 1, 0};
        static const int kSecondMax[4] = {0, 0, 1, 1};
        // Corners 4 to 7 repeat 0 to 3. With z flat, first is x and second is y, so corner 3 gives
        // min x, max y.
        int k = corner & 3;
        int first = flat == 0 ? 1 : 0;
        int second = flat == 2 ? 1 : 2;
        c[flat] = min_[flat];
        c[first] = kFirstMax[k] ? max_[first] : min_[first];
        c[second] = kSecondMax[k] ? max_[second] : min_[second];
    }
    out = {c[0], c[1], c[2]};
}

double CSkyDataRegion::getDiagonal() const
{
    double dx = double(max_[0]) - min_[0], dy = double(max_[1]) - min_[1], dz = double(max_[2]) - min_[2];
    return std::sqrt(dx * dx + dy * dy + dz * dz);
}

// Both ends are inclusive, so a point on a face shared by two boxes lies in both, and a flat box
// can still hold points.
bool CSkyDataRegion::contains(const Vector3& p) const
{
    return min_[0] <= p.x && p.x <= max_[0] && min_[1] <= p.y && p.y <= max_[1] && min_[2] <= p.z && p.z <= max_[2];
}

int64_t CSkyDataRegion::readTree(FILE* stream, bool readChildren, bool swap)
{
    return readTreeAtDepth(stream, readChildren, swap, 0);
}

// Consumes the nodes parent first: this one, then each child named by the mask with its subtree.
// With mask 5, children 0 and 2 follow; if both are leaves, the result is 3 * 47 = 141 bytes.
int64_t CSkyDataRegion::readTreeAtDepth(FILE* stream, bool readChildren, bool swap, int depth)
{
    uint8_t raw[kNodeSize];
    if (!ReadExactly(stream, raw, sizeof raw)) return -1;
    identifier_ = TakeField<uint32_t>(raw, 0, swap);
    brightest_ = TakeField<float>(raw, 4, swap);
    faintest_ = TakeField<float>(raw, 8, swap);
    for (int axis = 0; axis < 3; axis++) {
        min_[axis] = TakeField<float>(raw, 12 + 4 * axis, swap);
        max_[axis] = TakeField<float>(raw, 24 + 4 * axis, swap);
    }
    recordCount_ = TakeField<uint16_t>(raw, 36, swap);
    dataSize_ = TakeField<uint32_t>(raw, 38, swap);
    dataOffset_ = TakeField<uint32_t>(raw, 42, swap);
    const uint8_t mask = raw[46];
    int64_t total = kNodeSize;
    if (!readChildren || mask == 0) return total;
    // Deeper trees cannot carry 32-bit identifiers: the tree is damaged.
    if (depth >= kMaxDepth) return -1;
    for (int k = 0; k < 8; k++) {
        if (!(mask & (1 << k))) continue;
        auto* child = new (std::nothrow) CSkyDataRegion;
        if (!child) return -1;
        // Attached before its subtree is read, so after a failure deeper down the destructor still
        // frees the partial tree.
        children_[k] = child;
        int64_t n = child->readTreeAtDepth(stream, true, swap, depth + 1);
        if (n < 0) return -1;
        total += n;
    }
    return total;
}

// A negative stopAfter keeps all recordCount_ records in file order. Otherwise the records before
// stopAfter are decoded and released, because a variable-length record shows its size only by
// being decoded. On false, out may hold objects that the caller must release.
bool CSkyDataRegion::decodeRecords(const uint8_t* data, size_t size, uint16_t fixedLength, bool swap, int stopAfter,
                                   std::vector<CSkyObject*>& out) const
{
    const SkyRecordCodec& codec = GetSkyRecordCodec();
    const bool fixed = fixedLength != kVariableLength;
    size_t position = 0;
    int last = stopAfter >= 0 ? stopAfter : recordCount_ - 1;
    for (int i = 0; i <= last; i++) {
        size_t left = size - position;
        size_t length = fixed ? fixedLength : left;
        // Rejects a fixed length of 0 and a record running past the data. Together with the check
        // on consumed, this keeps position from passing size, so left cannot wrap.
        if (left == 0 || length == 0 || length > left) return false;
        size_t consumed = 0;
        CSkyObject* object = codec.decode(data + position, length, fixed, swap, &consumed);
        if (!object) return false;
        if (consumed == 0 || consumed > length) {
            codec.release(object);
            return false;
        }
        // A fixed-length record always takes its full length, whatever its class read of it.
        position += fixed ? length : consumed;
        if (stopAfter >= 0 && i < stopAfter) {
            codec.release(object);
            continue;
        }
        try {
            out.push_back(object);
        } catch (const std::bad_alloc&) {
            codec.release(object);
            return false;
        }
    }
    return true;
}

namespace {

// The region's data in one read: from the stream's position, or its own file in folder form.
bool ReadRegionData(FILE* stream, const char* folder, uint32_t identifier, uint32_t size, std::vector<uint8_t>& data)
{
    FILE* own = nullptr;
    if (!stream) {
        if (!folder) return false;
        size_t n = strlen(folder);
        char path[1200];
        int written =
            snprintf(path, sizeof path, "%s%sRegion %u", folder, n && folder[n - 1] == '/' ? "" : "/", identifier);
        if (written < 0 || static_cast<size_t>(written) >= sizeof path) return false;
        own = OpenFile(path, "rb", nullptr);
        if (!own) return false;
        stream = own;
    }
    // The size comes from the node, so it is held against the bytes left before memory is taken
    // for it; a damaged value could ask for nearly 4 GiB.
    bool ok = RemainingFileBytes(stream) >= static_cast<int64_t>(size);
    if (ok) {
        try {
            data.resize(size);
        } catch (const std::bad_alloc&) {
            ok = false;
        }
    }
    ok = ok && ReadExactly(stream, data.data(), size);
    if (own) fclose(own);
    return ok;
}

}  // namespace

// Objects are decoded into a local vector and moved in only when every record succeeded. A region
// already loaded or without records adds 0 bytes.
int64_t CSkyDataRegion::loadRecords(FILE* stream, const char* folder, uint16_t fixedLength, bool recurse, bool swap)
{
    int64_t total = 0;
    if (recordCount_ > 0 && !loaded_) {
        std::vector<uint8_t> data;
        if (!ReadRegionData(stream, folder, identifier_, dataSize_, data)) return -1;
        std::vector<CSkyObject*> objects;
        try {
            objects.reserve(recordCount_);
        } catch (const std::bad_alloc&) {
            return -1;
        }
        if (!decodeRecords(data.data(), data.size(), fixedLength, swap, -1, objects)) {
            ReleaseAll(objects);
            return -1;
        }
        objects_ = std::move(objects);
        starBatch_.reset();
        loaded_ = true;
        total = dataSize_;
    }
    // Nothing seeks between regions: with one stream, each child reads where the previous region
    // stopped, so the data must lie in depth-first tree order. After a failure, regions already
    // decoded stay loaded.
    if (recurse)
        for (CSkyDataRegion* child : children_) {
            if (!child) continue;
            int64_t n = child->loadRecords(stream, folder, fixedLength, true, swap);
            if (n < 0) return -1;
            total += n;
        }
    return total;
}

// Reads the region's whole data but leaves objects_ and loaded_ alone. No folder is passed on, so
// a stream is required.
CSkyObject* CSkyDataRegion::decodeSingleRecord(FILE* stream, uint16_t fixedLength, uint16_t record, bool swap)
{
    if (record >= recordCount_) return nullptr;
    std::vector<uint8_t> data;
    if (!ReadRegionData(stream, nullptr, identifier_, dataSize_, data)) return nullptr;
    std::vector<CSkyObject*> objects;
    if (!decodeRecords(data.data(), data.size(), fixedLength, swap, record, objects) || objects.size() != 1) {
        ReleaseAll(objects);
        return nullptr;
    }
    return objects[0];
}

// The entries are allocated here and belong to the caller. A null test accepts every object. If 4
// of at most 10 results are found here, the children write from results + 4 and may add 6.
int CSkyDataRegion::scanObjects(SkyRegionTest test, void* context, bool recurse, CIndexEntry** results, int maximum)
{
    int count = 0;
    for (size_t i = 0; i < objects_.size() && count < maximum; i++) {
        if (test && !test(nullptr, objects_[i], context)) continue;
        auto* entry = new (std::nothrow) CIndexEntry;
        if (!entry) return count;
        entry->region = static_cast<int32_t>(identifier_);
        entry->index = static_cast<uint16_t>(i);
        results[count++] = entry;
    }
    if (recurse)
        for (CSkyDataRegion* child : children_)
            if (child && count < maximum)
                count += child->scanObjects(test, context, true, results + count, maximum - count);
    return count;
}

// The position in objects_ serves as the record number, which works because decodeRecords keeps
// file order.
void CSkyDataRegion::indexObjects(CSkyDataIndex* index, bool recurse)
{
    if (!index) return;
    const SkyRecordCodec& codec = GetSkyRecordCodec();
    const uint64_t code = index->code();
    for (size_t i = 0; i < objects_.size(); i++) {
        const int32_t region = static_cast<int32_t>(identifier_);
        const uint16_t record = static_cast<uint16_t>(i);
        if (code == 0) {
            const char* names[16];
            int n = codec.names(objects_[i], names, 16);
            for (int k = 0; k < n && k < 16; k++)
                if (names[k] && *names[k]) index->addNameEntry(names[k], region, record);
            continue;
        }
        int64_t numbers[16];
        int n = codec.numbers(objects_[i], numbers, 16);
        int type = codec.type(objects_[i]);
        bool minorBody = type == 33 || type == 34 || type == 35;
        // Index code 100 also takes the numbers of objects of types 33 to 35, even when a number's
        // own code differs.
        for (int k = 0; k < n && k < 16; k++)
            if (IndexCodeOfNumber(numbers[k]) == code || (code == 100 && minorBody))
                index->addNumberEntry(numbers[k], region, record);
    }
    if (recurse)
        for (CSkyDataRegion* child : children_)
            if (child) child->indexObjects(index, true);
}
