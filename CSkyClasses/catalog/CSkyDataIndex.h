// The indexes of a catalogue file: one name index (code 0) and one index per catalogue code,
// each leading from a name or a packed catalogue number to the region and record of an object.
// Entries are kept in memory once loaded, or read from the file one at a time. On disk an index
// is always little-endian: a number entry takes 14 bytes (number, region, record), a name entry
// 18 + L (number 0, name length L, the name bytes, region, record).
// Failure: -1 (bytes read), false (out of memory); see README.md.
#pragma once

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "CSkyDataIndexSample.h"

// One index entry, also the result record of every search. A region scan makes entries with
// neither name nor number.
class CIndexEntry {
public:
    CIndexEntry() = default;
    ~CIndexEntry();
    CIndexEntry(CIndexEntry&& other) noexcept;
    CIndexEntry& operator=(CIndexEntry&& other) noexcept;
    CIndexEntry(const CIndexEntry&) = delete;
    CIndexEntry& operator=(const CIndexEntry&) = delete;

    // Replaces the name by a copy of text (null clears it); false when memory runs out.
    bool setName(const char* text);
    // A new entry with a copy of this one's fields, or null when memory runs out.
    CIndexEntry* copy() const;

    char* name = nullptr;  // owned; null in a number entry
    int64_t number = 0;  // packed catalogue number; 0 in a name entry
    int32_t region = 0;  // identifier of the region holding the object
    uint16_t index = 0;  // record index within the region
};

// Both named: byte order of the names. Otherwise equal when the numbers match (a pattern number
// matches every number it stands for), else ordered as signed 64-bit numbers.
int CompareIndexEntries(const CIndexEntry* a, const CIndexEntry* b);
// Appends a copy of entry unless some result already has its region and record; the new count.
int AddIndexResult(const CIndexEntry* entry, CIndexEntry** results, int count);
// Deletes the first count entries of a result array (the array belongs to the caller).
void FreeIndexResults(CIndexEntry** results, int count);

// Name-search flags.
constexpr int kIndexNameCaseSensitive = 1;
constexpr int kIndexNameSubstring = 2;
// The text must be the whole name (case by kIndexNameCaseSensitive); re-validation uses it.
constexpr int kIndexNameWhole = 4;

// Catalogue code of the index that holds a packed number: its top byte, with 100 for plain
// numbers of minor bodies and satellites (code 0, number above 0).
uint64_t IndexCodeOfNumber(int64_t number);

// Memory for the lookup tables of large indexes: tables of 2 MiB and more start on a 2 MiB
// boundary and are offered huge pages, so that lookups at random places in them seldom miss the
// address translation. Throws std::bad_alloc as operator new does.
void* AllocateLookupTable(size_t bytes);
template <class T>
struct LookupTableAllocator {
    using value_type = T;
    LookupTableAllocator() = default;
    template <class U>
    LookupTableAllocator(const LookupTableAllocator<U>&)
    {}
    T* allocate(size_t n) { return static_cast<T*>(AllocateLookupTable(n * sizeof(T))); }
    void deallocate(T* p, size_t) { free(p); }
    bool operator==(const LookupTableAllocator&) const { return true; }
};

class CSkyDataIndex {
public:
    static constexpr int kHeaderSize = 16;
    static constexpr int kNumberEntrySize = 14;
    static constexpr uint32_t kMaxNameLength = 4096;

    CSkyDataIndex(uint64_t code, FILE* stream);
    virtual ~CSkyDataIndex();
    CSkyDataIndex(const CSkyDataIndex&) = delete;
    CSkyDataIndex& operator=(const CSkyDataIndex&) = delete;

    // The 16-byte header (code, count, offset): 16, or -1 on a short read.
    int readHeader(FILE* stream);
    // Reads every entry from stream, or from the index's own file in folder when stream is null.
    // The bytes read, or -1 (entries read before the failure stay).
    int64_t loadEntries(FILE* stream, const char* folder);
    // One entry at the stream's position: bytes read, or -1.
    int64_t readEntry(CIndexEntry* entry, FILE* stream);
    // Entry k counted from the stream's position, every entry taken as long as entry (14 bytes,
    // or 18 + name length); the stream position is restored.
    int64_t readEntryAt(CIndexEntry* entry, FILE* stream, int64_t k);
    // The index's own file in a folder-form catalogue ("Index <code>").
    FILE* openFile(const char* folder, const char* mode);

    bool addNameEntry(const char* name, int32_t region, uint16_t index);
    bool addNumberEntry(int64_t number, int32_t region, uint16_t index);
    void clear();
    // Marks the index as held in memory (an index being built starts empty and loaded).
    void markLoaded() { loaded_ = true; }
    void sort();

    // Add the matching entries to results (room for maximum) and return the new count.
    int findNumber(int64_t number, CIndexEntry** results, int count, int maximum);
    int findName(const char* text, int flags, CIndexEntry** results, int count, int maximum);

    uint64_t code() const { return code_; }
    uint32_t count() const { return loaded_ ? static_cast<uint32_t>(entries_.size()) : count_; }
    uint32_t offset() const { return offset_; }
    bool isLoaded() const { return loaded_; }
    const std::vector<CIndexEntry>& entries() const { return entries_; }
    FILE* stream() const { return stream_; }
    // The stream entries are read from when not loaded. An owned stream is closed with the index.
    void setStream(FILE* stream, bool owned);
    // Bytes from the first entry to the end of the file: no count or name may claim more.
    void setAvailableBytes(int64_t bytes) { available_ = bytes; }
    // Where the entries start in the stream's file, for lookups on disk, which read at that
    // position and leave the stream alone; -1 (the default) takes the stream's position.
    void setEntriesPosition(int64_t position) { entriesPosition_ = position; }

private:
    bool append(CIndexEntry&& entry, int32_t region, uint16_t index);
    int64_t readEntryLimited(CIndexEntry* entry, FILE* stream, int64_t* budget);
    bool entryMatchesName(const CIndexEntry& entry, const char* text, size_t length, int flags) const;
    // Entries changed: the lookup aids built from them no longer hold.
    void dropLookupAids();
    // The sample of the entries on disk at base, taken on first use; null when it cannot serve.
    const CSkyDataIndexSample* diskSample(int fd, off_t base);
    int findNameLoaded(const char* text, size_t length, int flags, CIndexEntry** results, int count, int maximum);
    bool buildNameOrder();
    bool buildNameTable();
    int findWholeName(const char* text, size_t length, int flags, CIndexEntry** results, int count, int maximum) const;
    bool buildNumberTable();
    int findNumberLoaded(int64_t number, CIndexEntry** results, int count, int maximum) const;
    int findNameOnDisk(const char* text, size_t length, int flags, CIndexEntry** results, int count, int maximum);

    uint64_t code_;
    uint32_t count_ = 0;
    uint32_t offset_ = 0;
    bool loaded_ = false;
    std::vector<CIndexEntry> entries_;
    FILE* stream_;
    bool ownsStream_ = false;
    int64_t available_ = INT64_MAX;
    // Loaded entries: positions of the named ones by folded name (ties in index order), built on
    // the first name lookup; true when that order is the index order itself.
    std::vector<uint32_t> nameOrder_;
    std::vector<uint64_t> nameKeys_;  // their folded bytes 0-7 and 8-15, big-endian, in that order
    bool nameOrderBuilt_ = false;
    bool nameOrderIsIndexOrder_ = false;
    // Whole-name lookups: an open-addressed table of the folded names by their hashes, each slot
    // leading to the one entry of its name or to the run of several in the name order.
    // A name of up to sixteen bytes alone under its folded form is held in the slot with its
    // entry's place, so that its lookup reads nothing else; other slots point at the name (the
    // run's first). Zero-filled when empty.
    struct NameSlot {
        static constexpr uint8_t kNotInline = 255;
        uint64_t head;
        int32_t region;
        uint16_t index;
        uint8_t inlineLength;
        union {
            char bytes[16];
            const char* name;
        };
    };
    std::vector<NameSlot, LookupTableAllocator<NameSlot>> nameSlots_;
    bool nameTableTried_ = false;
    // Loaded number entries sorted ascending: the number range split into equal buckets, each
    // bucket's first entry, so that a lookup reaches its few entries without a search.
    std::vector<uint32_t, LookupTableAllocator<uint32_t>> numberStarts_;
    int64_t numberLow_ = 0, numberHigh_ = 0;
    double numberScale_ = 0;
    bool numberTableTried_ = false;
    int64_t entriesPosition_ = -1;
    // Entries on disk: the key sample, tried once per position of the entries.
    CSkyDataIndexSample sample_;
    bool sampleTried_ = false;
    off_t sampleBase_ = -1;
};
