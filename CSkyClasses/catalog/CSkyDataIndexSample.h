// Lookup aids of an index whose entries stay on disk: a cursor that parses entries out of large
// positioned reads (the stream's position and buffer are left alone), and a sparse sample of the
// keys, every kStride-th entry's number or name with its byte offset, taken in one pass over the
// entries. When the entries on disk are sorted (numbers ascending; names by their ASCII
// case-folded bytes), bisecting the sample in memory leaves about one stride of entries per
// lookup, walked in place in a read-only mapping of the entries (or, where the file cannot be
// mapped, read with one positioned read). An index found unsorted or unreadable keeps no sample,
// and its lookups go through the entries as before.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <sys/types.h>
#include <vector>

// One entry as it lies in a read buffer: the name is not terminated and lives until the next read.
struct CIndexEntryView {
    int64_t number = 0;
    const char* name = nullptr;  // null in a number entry
    uint32_t nameLength = 0;
    int32_t region = 0;
    uint16_t index = 0;
    int64_t offset = 0;  // bytes from the index's first entry
};

// Reads entries in order from a file descriptor, starting at base + offset, never past
// base + available.
class CIndexEntryCursor {
public:
    // firstRead, when not 0, bounds the first read to the bytes the caller expects to need. With
    // mapped (the entries' bytes mapped in memory, available of them) nothing is read.
    CIndexEntryCursor(int fd, off_t base, int64_t available, int64_t offset, size_t firstRead = 0,
                      const uint8_t* mapped = nullptr);
    // The next entry; false at the end of the bytes, on a read error or on a malformed entry.
    bool next(CIndexEntryView* view);
    // True when next() stopped on an error rather than cleanly at the end of the bytes.
    bool failed() const { return failed_; }

private:
    bool fill(size_t wanted);

    int fd_;
    off_t base_;
    int64_t available_;
    int64_t bufferOffset_;  // offset of buffer_[0] from the first entry
    size_t length_ = 0, position_ = 0;
    bool failed_ = false;
    size_t readSize_;  // bytes of the next read, 0 for as much as fits
    const uint8_t* data_;  // buffer_, or the mapped entries
    uint8_t buffer_[16384];
};

// Case-folds the ASCII letters only, as the C library's case-insensitive comparisons do.
inline unsigned char FoldNameByte(unsigned char c) { return c >= 'A' && c <= 'Z' ? c + ('a' - 'A') : c; }
// Folded comparison of a name (n bytes) with a prefix (m bytes): 0 when the name starts with it.
int CompareFoldedPrefix(const char* name, size_t n, const char* prefix, size_t m);

// Eight folded bytes of a name (n bytes) big-endian, zero-padded: keys compare as the names' folded
// beginnings do. A name's keys are those of its bytes 0-7 and 8-15.
inline uint64_t FoldedKey(const char* name, size_t n)
{
    uint64_t key = 0;
    for (size_t i = 0; i < 8; i++) key = key << 8 | (i < n ? FoldNameByte(static_cast<unsigned char>(name[i])) : 0);
    return key;
}

// A prefix set up for comparisons with the keys of names.
struct FoldedPrefixKey {
    FoldedPrefixKey(const char* prefix, size_t n)
    {
        auto maskOf = [](size_t k) { return k >= 8 ? ~uint64_t(0) : k == 0 ? 0 : ~uint64_t(0) << (8 * (8 - k)); };
        key[0] = FoldedKey(prefix, n);
        key[1] = n > 8 ? FoldedKey(prefix + 8, n - 8) : 0;
        mask[0] = maskOf(n);
        mask[1] = maskOf(n > 8 ? n - 8 : 0);
    }
    // The folded order of a name with keys against the prefix as far as sixteen bytes tell: 0
    // when the name starts with the prefix's first sixteen bytes.
    int orderOfKeys(const uint64_t* keys) const
    {
        for (int half = 0; half < 2; half++) {
            const uint64_t k = keys[half] & mask[half];
            if (k != key[half]) return k < key[half] ? -1 : 1;
        }
        return 0;
    }
    uint64_t key[2], mask[2];
};

class CSkyDataIndexSample {
public:
    static constexpr int64_t kStride = 32;

    CSkyDataIndexSample() = default;
    ~CSkyDataIndexSample();
    CSkyDataIndexSample(const CSkyDataIndexSample&) = delete;
    CSkyDataIndexSample& operator=(const CSkyDataIndexSample&) = delete;

    // Takes the sample of count entries at base (names when names is set): false when the entries
    // cannot be read or are not sorted; the sample is then empty.
    bool build(int fd, off_t base, int64_t available, int64_t count, bool names);
    bool usable() const { return usable_; }
    // Bytes the sampled entries take from the first one: where the index ends.
    int64_t end() const { return end_; }
    // The entries' end() bytes mapped read-only from the file of fd, or null when they could not
    // be or the file no longer holds them all (a file cut short under the mapping would end the
    // program at the first read past its end; positioned reads of it only come up short).
    const uint8_t* mappedEntries(int fd) const;
    void clear();

    // Offset of the sampled entry from which a forward read reaches the first entry that can
    // match: for numbers, the last sample strictly below the key by the catalogue-number order;
    // for names, the last sample whose folded name sorts before the folded prefix. *window is the
    // bytes from there through the next sample, where such a lookup usually ends.
    int64_t startForNumber(int64_t number, int64_t* window) const;
    int64_t startForName(const char* prefix, size_t length, int64_t* window) const;

private:
    // The offset of sample i (-1: the start of the entries) and the bytes through sample i + 1.
    int64_t startAt(ptrdiff_t i, int64_t* window) const;

    bool usable_ = false;
    int64_t end_ = 0;
    std::vector<int64_t> numbers_;
    std::vector<int64_t> offsets_;
    std::vector<uint32_t> nameStarts_;  // into names_, one past the last is names_.size()
    std::vector<uint64_t> nameKeys_;  // the keys of each sampled name
    void* mapping_ = nullptr;
    size_t mappingLength_ = 0;
    const uint8_t* mapped_ = nullptr;
    off_t mappedThrough_ = 0;  // the file's offset just past the mapped entries
    std::string names_;
};
