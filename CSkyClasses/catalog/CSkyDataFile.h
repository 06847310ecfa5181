// One catalogue file ".skydat": a small header, the region tree, the records of the objects region
// by region, and the indexes. It is either one file, or a folder (path ending in "/") holding
// "Header", "Indices", one "Region <id>" file per region and one "Index <code>" file per index.
// Files written in the other byte order are swapped as they are read, except the index section,
// which is always little-endian. Every size and offset read is checked against the bytes the
// file really holds, and positions are 64-bit: the faint-star catalogues pass 2 GiB.
// Failure: -1 (bytes read), null (no such region or object); see README.md.
#pragma once

#include <cstdint>
#include <cstdio>
#include <memory>
#include <vector>

#include "CSkyDataIndex.h"
#include "CSkyDataRegion.h"

class CSkyObject;
class CSkyRecordIdentities;

class CSkyDataFile {
public:
    static constexpr uint16_t kByteOrderMarker = 2048;
    static constexpr uint16_t kSwappedMarker = 63488;
    static constexpr int kHeaderSize = 20;

    // Opens path (a file, or a folder for the folder form); the path is kept only when it opens.
    explicit CSkyDataFile(const char* path);
    // An empty file for objects held only in memory.
    CSkyDataFile();
    virtual ~CSkyDataFile();
    CSkyDataFile(const CSkyDataFile&) = delete;
    CSkyDataFile& operator=(const CSkyDataFile&) = delete;

    // Header and region tree: bytes read, or -1.
    int64_t readHeader();
    // Index headers and, with loadEntries, every index's entries: bytes read, or -1.
    int64_t readIndices(bool loadEntries);
    CSkyDataRegion* findRegion(uint32_t identifier) const;
    // Decodes a region's records (null: the root): bytes consumed, 0 when it has none or is
    // already loaded, -1 on failure.
    int64_t loadRegion(CSkyDataRegion* region);
    int64_t loadRegionById(uint32_t identifier);
    // The object at (region, record), loading its region when needed. Resident objects belong to
    // their region; when the region cannot be loaded the record is decoded alone and belongs to
    // the caller (*resident false). Null when there is no such region or record.
    CSkyObject* getObject(uint32_t region, uint32_t record, bool* resident);
    CSkyObject* getObjectOfEntry(const CIndexEntry* entry, bool* resident);
    CSkyObject* readSingleObject(uint32_t region, uint32_t record);
    // Header, every region's records read in tree order, every index with its entries; with a
    // path the file is reopened from it first. Total bytes read, or -1.
    int64_t loadAll(const char* path);
    // Entries (region, record) of the objects passing test, at most maximum; the count.
    int scanRegions(CSkyDataRegion* start, SkyRegionTest test, void* context, CIndexEntry** results, int maximum);

    bool addIndex(CSkyDataIndex* index);
    CSkyDataIndex* findIndex(uint64_t code) const;
    int64_t positionIndex(CSkyDataIndex* index);
    int64_t loadIndexEntries(CSkyDataIndex* index);
    int64_t loadIndex(uint64_t code);
    CSkyDataIndex* buildIndex(uint64_t code);
    int searchIndices(int64_t number, const char* text, int flags, CIndexEntry** results, int maximum);

    CSkyDataRegion* root() const { return root_; }
    uint16_t byteOrderMarker() const { return marker_; }
    bool isSwapped() const { return marker_ == kSwappedMarker; }
    uint8_t formatByteA() const { return formatA_; }
    uint8_t formatByteB() const { return formatB_; }
    int32_t dataStart() const { return dataStart_; }
    int32_t regionDataLength() const { return regionDataLength_; }
    int32_t recordCount() const { return recordCount_; }
    int32_t fourthValue() const { return fourth_; }
    bool isFolder() const { return folder_; }
    const char* path() const { return path_; }
    int indexCount() const { return static_cast<int>(indexes_.size()); }
    CSkyDataIndex* index(int i) const { return i >= 0 && i < indexCount() ? indexes_[i] : nullptr; }
    // The fixed record length of a file of stars, or CSkyDataRegion::kVariableLength.
    uint16_t fixedRecordLength() const;
    // Bytes of the single-file form (0 for a folder or an empty file).
    int64_t fileSize() const { return fileSize_; }
    // The table of record types and first names kept beside the file, or null when none serves.
    const CSkyRecordIdentities* recordIdentities() const { return recordIdentities_.get(); }
    // Reads the table at path; false (and none kept) when it is missing or does not match.
    bool loadRecordIdentities(const char* path);
    // Where the index section starts in the single-file form (64-bit), or -1 when it cannot.
    int64_t indexSectionStart() const;

private:
    bool open(const char* path);
    void close();
    FILE* openPart(const char* name) const;
    void deleteIndexes();
    // Where an index's entries start in the single-file form (also told to the index), without
    // moving the stream; -1 when the file cannot hold them.
    int64_t locateIndex(CSkyDataIndex* index);

    uint16_t marker_ = kByteOrderMarker;
    uint8_t formatA_ = 3;
    uint8_t formatB_ = 1;
    int32_t dataStart_ = 0;
    int32_t regionDataLength_ = 0;
    int32_t recordCount_ = 0;
    int32_t fourth_ = 1;
    CSkyDataRegion* root_;
    FILE* stream_ = nullptr;
    bool folder_ = false;
    int64_t fileSize_ = 0;
    int64_t indexEntriesStart_ = -1;
    std::vector<CSkyDataIndex*> indexes_;
    std::unique_ptr<CSkyRecordIdentities> recordIdentities_;
    char path_[1024] = "";
};
