// One node of a catalogue's region tree: an octree cell with the bounding box and magnitude
// range of its objects, the place of its records in the file, the decoded objects while they are
// loaded, and up to eight children. Child k of region n has the identifier 8n + 1 + k.
// Failure: -1 (bytes read), false (out of memory); see README.md.
#pragma once

#include <cstdint>
#include <cstdio>
#include <memory>
#include <vector>

#include "SkyMath.h"
#include "StarBatch.h"

class CSkyObject;
class CIndexEntry;
class CSkyDataIndex;
class CSkyDataRegion;

// The test of a region scan: asked about a region (object null) or an object (region null).
using SkyRegionTest = bool (*)(CSkyDataRegion* region, CSkyObject* object, void* context);

class CSkyDataRegion {
public:
    static constexpr int kNodeSize = 47;
    static constexpr uint16_t kVariableLength = 65535;
    static constexpr uint16_t kMaxRecords = 65535;
    // Region identifiers are 32-bit, so a tree is at most this many levels below the root.
    static constexpr int kMaxDepth = 10;

    CSkyDataRegion();
    CSkyDataRegion(uint32_t identifier, float brightest, float faintest, float xMin, float xMax, float yMin, float yMax,
                   float zMin, float zMax);
    virtual ~CSkyDataRegion();
    CSkyDataRegion(const CSkyDataRegion&) = delete;
    CSkyDataRegion& operator=(const CSkyDataRegion&) = delete;

    void unloadObjects();
    // Appends an object held only in memory (the region then counts as loaded); false when the
    // region is full or memory runs out. The region owns the object once accepted.
    bool addObject(CSkyObject* object);

    void getCenter(Vector3& out) const;
    void getCorner(Vector3& out, int corner) const;
    double getDiagonal() const;
    bool contains(const Vector3& point) const;

    // Reads this node and, with readChildren, its subtree: the bytes read, or -1.
    int64_t readTree(FILE* stream, bool readChildren, bool swap);
    // Decodes the region's records from stream (at the region's data) or from its own file in
    // folder; fixedLength is the record length or kVariableLength. Bytes consumed, or -1.
    int64_t loadRecords(FILE* stream, const char* folder, uint16_t fixedLength, bool recurse, bool swap);
    // Decodes record `record` alone from the region's data at the stream's position; the caller
    // owns the result.
    CSkyObject* decodeSingleRecord(FILE* stream, uint16_t fixedLength, uint16_t record, bool swap);
    int scanObjects(SkyRegionTest test, void* context, bool recurse, CIndexEntry** results, int maximum);
    // Adds the entries of the loaded objects to index (names for code 0, else numbers of that
    // code), then those of the children.
    void indexObjects(CSkyDataIndex* index, bool recurse);

    uint32_t identifier() const { return identifier_; }
    float brightest() const { return brightest_; }
    float faintest() const { return faintest_; }
    const float* boxMin() const { return min_; }
    const float* boxMax() const { return max_; }
    uint16_t recordCount() const { return recordCount_; }
    uint32_t dataSize() const { return dataSize_; }
    uint32_t dataOffset() const { return dataOffset_; }
    bool isLoaded() const { return loaded_; }
    uint16_t objectCount() const { return static_cast<uint16_t>(objects_.size()); }
    CSkyObject* object(uint32_t index) const { return index < objects_.size() ? objects_[index] : nullptr; }
    CSkyDataRegion* child(int k) const { return k >= 0 && k < 8 ? children_[k] : nullptr; }
    // The loaded objects as star arrays, built on first use and dropped with the objects; null
    // while the region is not loaded or when memory runs out.
    StarBatch* starBatch();
    void deleteChildren();

private:
    int64_t readTreeAtDepth(FILE* stream, bool readChildren, bool swap, int depth);
    bool decodeRecords(const uint8_t* data, size_t size, uint16_t fixedLength, bool swap, int stopAfter,
                       std::vector<CSkyObject*>& out) const;

    uint32_t identifier_ = 0;
    float brightest_;
    float faintest_;
    float min_[3];
    float max_[3];
    uint32_t dataSize_ = 0;
    uint32_t dataOffset_ = 0;
    uint16_t recordCount_ = 0;
    bool loaded_ = false;
    std::vector<CSkyObject*> objects_;
    std::unique_ptr<StarBatch> starBatch_;
    CSkyDataRegion* children_[8] = {};
};
