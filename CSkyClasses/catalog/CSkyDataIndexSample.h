// Lookup aids of an index whose entries stay on disk: a cursor that parses entries out of large
// positioned reads (the stream's position and buffer are left alone), and a sparse sample of the
// keys, every kStride-th entry's number or name with its byte offset, taken in one pass over the
// entries. When the entries on disk are sorted (numbers ascending; names by their ASCII
// case-folded bytes), bisecting the sample in memory leaves one read of about one stride of
// entries per lookup. An index found unsorted or unreadable keeps no sample, and its lookups go
// through the entries as before.
#pragma once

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
    CIndexEntryCursor(int fd, off_t base, int64_t available, int64_t offset);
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
    uint8_t buffer_[16384];
};

// Case-folds the ASCII letters only, as the C library's case-insensitive comparisons do.
inline unsigned char FoldNameByte(unsigned char c) { return c >= 'A' && c <= 'Z' ? c + ('a' - 'A') : c; }
// Folded comparison of a name (n bytes) with a prefix (m bytes): 0 when the name starts with it.
int CompareFoldedPrefix(const char* name, size_t n, const char* prefix, size_t m);

class CSkyDataIndexSample {
public:
    static constexpr int64_t kStride = 32;

    // Takes the sample of count entries at base (names when names is set): false when the entries
    // cannot be read or are not sorted; the sample is then empty.
    bool build(int fd, off_t base, int64_t available, int64_t count, bool names);
    bool usable() const { return usable_; }
    // Bytes the sampled entries take from the first one: where the index ends.
    int64_t end() const { return end_; }
    void clear();

    // Offset of the sampled entry from which a forward read reaches the first entry that can
    // match: for numbers, the last sample strictly below the key by the catalogue-number order;
    // for names, the last sample whose folded name sorts before the folded prefix.
    int64_t startForNumber(int64_t number) const;
    int64_t startForName(const char* prefix, size_t length) const;

private:
    bool usable_ = false;
    int64_t end_ = 0;
    std::vector<int64_t> numbers_;
    std::vector<int64_t> offsets_;
    std::vector<uint32_t> nameStarts_;  // into names_, one past the last is names_.size()
    std::string names_;
};
