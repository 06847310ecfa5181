/*
 * Narrows a lookup in a sorted on-disk index to a short stretch of entries, without loading the
 * index. A build walks the entries once with a cursor, checks their order, keeps the offset and
 * key of one entry in kStride, and maps the entries into memory when it can. The two start
 * searches then run a binary search over those samples and give the offset at which to begin
 * reading, plus a window of bytes to expect. They depend on the order that the build has verified,
 * and usable_ turns true only once the whole walk has passed.
 */
#include "CSkyDataIndexSample.h"

#include "CatalogNumbers.h"
#include "CSkyDataIndex.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Works from the highest byte down, so the result doesn't depend on the host's byte order: bytes
// 02 01 with size 2 give 0x0102, or 258. The size may be at most 8.
uint64_t ReadLECSkyDataIndexSample(const uint8_t* bytes, int size)
{
    uint64_t value = 0;
    for (int i = size - 1; i >= 0; i--) value = (value << 8) | bytes[i];
    return value;
}

// True when the key sorts strictly after the sampled number (neither equal nor matching it).
bool NumberAfter(int64_t key, int64_t sampled) { return key > sampled && !CatalogNumberMatches(key, sampled); }

}  // namespace

// data_ also tells the two modes apart: pointing at buffer_ it means positioned reads, otherwise a
// mapping. With a mapping, available is the sole bound on what is read, so at least that many
// bytes must be mapped. A firstRead of 0 fills the whole buffer from the start.
CIndexEntryCursor::CIndexEntryCursor(int fd, off_t base, int64_t available, int64_t offset, size_t firstRead,
                                     const uint8_t* mapped)
    : fd_(fd), base_(base), available_(available), bufferOffset_(offset), readSize_(firstRead), data_(buffer_)
{
    if (mapped) {
        // Every byte is there already: the cursor only walks them.
        data_ = mapped;
        bufferOffset_ = 0;
        // An offset past the end is clamped, so that length_ - position_, which is unsigned, can't
        // wrap round.
        position_ = offset < available ? static_cast<size_t>(offset) : static_cast<size_t>(available);
        length_ = static_cast<size_t>(available);
    }
}

// Makes wanted contiguous bytes available at position_, or returns false. In buffer mode this may
// move the unread bytes to the front, so pointers into the buffer taken earlier no longer hold.
// The largest request is 18 + 4096 = 4114 bytes, which the buffer must be able to hold.
bool CIndexEntryCursor::fill(size_t wanted)
{
    if (length_ - position_ >= wanted) return true;
    if (data_ != buffer_) return false;
    // Keep the unread tail, then read as much as fits and the index holds.
    const size_t tail = length_ - position_;
    memmove(buffer_, buffer_ + position_, tail);
    bufferOffset_ += static_cast<int64_t>(position_);
    position_ = 0;
    length_ = tail;
    const int64_t left = available_ - bufferOffset_ - static_cast<int64_t>(tail);
    size_t room = sizeof buffer_ - tail;
    if (left < static_cast<int64_t>(room)) room = left > 0 ? static_cast<size_t>(left) : 0;
    // A lookup that expects to end soon reads that much first, and four times more each time it
    // reads on, up to the whole buffer.
    if (readSize_ > 0) {
        // The tail is shorter than wanted here, so the difference is positive; taking the larger
        // value lets a long name be completed even when the planned read is small.
        const size_t bounded = std::max(readSize_, wanted - tail);
        if (bounded < room) room = bounded;
        readSize_ = readSize_ < sizeof buffer_ ? 4 * readSize_ : 0;
    }
    while (room > 0) {
        // pread leaves the descriptor's file position alone, so a stream sharing it isn't
        // disturbed. It may return fewer bytes than asked, hence the loop; an error and the end of
        // the file both end it.
        const ssize_t got = pread(fd_, buffer_ + length_, room,
                                  base_ + static_cast<off_t>(bufferOffset_ + static_cast<int64_t>(length_)));
        if (got <= 0) break;
        length_ += static_cast<size_t>(got);
        room -= static_cast<size_t>(got);
        if (length_ - position_ >= wanted) break;
    }
    return length_ - position_ >= wanted;
}

// The name in the view points into the buffer or the mapping and isn't null-terminated; in buffer
// mode it holds only until the next call. Once failed_ is set, further calls return false.
bool CIndexEntryCursor::next(CIndexEntryView* view)
{
    if (failed_) return false;
    // Fourteen bytes are enough to tell the two kinds apart, as a name entry has at least 18 and
    // its length field lies in bytes 8 to 11.
    if (!fill(CSkyDataIndex::kNumberEntrySize)) {
        // Bytes left over that cannot make an entry are a short read, as the stream reader sees it.
        failed_ = length_ > position_ || bufferOffset_ + static_cast<int64_t>(position_) < available_;
        return false;
    }
    const uint8_t* raw = data_ + position_;
    view->offset = bufferOffset_ + static_cast<int64_t>(position_);
    view->number = static_cast<int64_t>(ReadLECSkyDataIndexSample(raw, 8));
    size_t size = CSkyDataIndex::kNumberEntrySize;
    view->name = nullptr;
    view->nameLength = 0;
    if (view->number == 0) {
        const uint32_t n = static_cast<uint32_t>(ReadLECSkyDataIndexSample(raw + 8, 4));
        // The length is checked before it is used, so a damaged one can't ask for more than the
        // buffer holds.
        if (n > CSkyDataIndex::kMaxNameLength || !fill(18 + size_t(n))) {
            failed_ = true;
            return false;
        }
        // The fill may have moved the entry to the front of the buffer, so its address is taken
        // again.
        raw = data_ + position_;
        view->name = reinterpret_cast<const char*>(raw + 12);
        view->nameLength = n;
        size = 18 + n;
    }
    // Region and record are the last six bytes of both kinds: at 8 and 12 in a number entry, at 17
    // and 21 for a name of five bytes.
    view->region = static_cast<int32_t>(ReadLECSkyDataIndexSample(raw + size - 6, 4));
    view->index = static_cast<uint16_t>(ReadLECSkyDataIndexSample(raw + size - 2, 2));
    position_ += size;
    return true;
}

// Returns 0 when the name begins with the prefix, not only when they are equal: "Mars" against
// "Ma" gives 0, "M" against "Ma" gives -1.
int CompareFoldedPrefix(const char* name, size_t n, const char* prefix, size_t m)
{
    const size_t k = n < m ? n : m;
    for (size_t i = 0; i < k; i++) {
        const unsigned char a = FoldNameByte(static_cast<unsigned char>(name[i]));
        const unsigned char b = FoldNameByte(static_cast<unsigned char>(prefix[i]));
        if (a != b) return a < b ? -1 : 1;
    }
    return n < m ? -1 : 0;
}

CSkyDataIndexSample::~CSkyDataIndexSample() { clear(); }

void CSkyDataIndexSample::clear()
{
    if (mapping_) munmap(mapping_, mappingLength_);
    mapping_ = nullptr;
    mappingLength_ = 0;
    mapped_ = nullptr;
    mappedThrough_ = 0;
    usable_ = false;
    end_ = 0;
    numbers_.clear();
    numbers_.shrink_to_fit();
    offsets_.clear();
    offsets_.shrink_to_fit();
    nameStarts_.clear();
    nameStarts_.shrink_to_fit();
    nameKeys_.clear();
    nameKeys_.shrink_to_fit();
    names_.clear();
    names_.shrink_to_fit();
}

bool CSkyDataIndexSample::build(int fd, off_t base, int64_t available, int64_t count, bool names)
{
    clear();
    try {
        CIndexEntryCursor cursor(fd, base, available, 0);
        CIndexEntryView view;
        int64_t previousNumber = INT64_MIN;
        std::string previousName;
        for (int64_t k = 0; k < count; k++) {
            // An index mixing names and numbers is refused, as is one that ends before count
            // entries.
            if (!cursor.next(&view) || (names && !view.name) || (!names && view.name)) return false;
            if (names) {
                // Sorted by folded bytes: the folded name may not sort before the one before it.
                if (k > 0 &&
                    CompareFoldedPrefix(view.name, view.nameLength, previousName.data(), previousName.size()) < 0)
                    return false;
                previousName.assign(view.name, view.nameLength);
            } else {
                if (view.number < previousNumber) return false;
                previousNumber = view.number;
            }
            if (k % kStride != 0) continue;
            offsets_.push_back(view.offset);
            if (names) {
                nameStarts_.push_back(static_cast<uint32_t>(names_.size()));
                names_.append(view.name, view.nameLength);
                nameKeys_.push_back(FoldedKey(view.name, view.nameLength));
                nameKeys_.push_back(view.nameLength > 8 ? FoldedKey(view.name + 8, view.nameLength - 8) : 0);
            } else {
                numbers_.push_back(view.number);
            }
        }
        end_ = count > 0 ? view.offset + (view.name ? 18 + view.nameLength : CSkyDataIndex::kNumberEntrySize) : 0;
    } catch (const std::bad_alloc&) {
        clear();
        return false;
    }
    usable_ = true;
    // The entries are read in place from a read-only mapping of their bytes, as the page cache
    // holds them, when the system maps the file; else with positioned reads.
    const off_t page = static_cast<off_t>(sysconf(_SC_PAGESIZE));
    // mmap needs a page-aligned file offset. With base 5000 and pages of 4096, the mapping starts
    // at 4096 and the entries 904 bytes into it.
    const off_t start = page > 0 ? base - base % page : base;
    const size_t length = static_cast<size_t>(base - start + end_);
    if (end_ > 0 && page > 0) {
        void* mapping = mmap(nullptr, length, PROT_READ, MAP_SHARED, fd, start);
        if (mapping != MAP_FAILED) {
            mapping_ = mapping;
            mappingLength_ = length;
            mapped_ = static_cast<const uint8_t*>(mapping) + (base - start);
            mappedThrough_ = base + static_cast<off_t>(end_);
        }
    }
    return true;
}

const uint8_t* CSkyDataIndexSample::mappedEntries(int fd) const
{
    if (!mapped_) return nullptr;
    // Touching mapped pages beyond the end of a file that has since shrunk raises SIGBUS, so the
    // size is checked on each call; null sends the caller back to positioned reads.
    struct stat status {};
    return fstat(fd, &status) == 0 && status.st_size >= mappedThrough_ ? mapped_ : nullptr;
}

// Sample -1 stands for the start of the entries. The window runs through the whole of the next
// sampled entry, since the first match may be that very entry, or to end_ after the last sample.
int64_t CSkyDataIndexSample::startAt(ptrdiff_t i, int64_t* window) const
{
    const int64_t start = i < 0 ? 0 : offsets_[static_cast<size_t>(i)];
    const size_t next = static_cast<size_t>(i + 1);
    int64_t through = end_;
    if (next < offsets_.size()) {
        const size_t nameLength = nameStarts_.empty()             ? 0
                                  : next + 1 < nameStarts_.size() ? nameStarts_[next + 1] - nameStarts_[next]
                                                                  : names_.size() - nameStarts_[next];
        through = offsets_[next] + (nameStarts_.empty() ? CSkyDataIndex::kNumberEntrySize : 18 + int64_t(nameLength));
    }
    *window = through - start;
    return start;
}

int64_t CSkyDataIndexSample::startForNumber(int64_t number, int64_t* window) const
{
    // The samples the key sorts after form a leading run; take the last of them.
    const auto after = std::partition_point(numbers_.begin(), numbers_.end(),
                                            [number](int64_t sampled) { return NumberAfter(number, sampled); });
    // With samples 10, 20, 30 and no pattern numbers, key 25 starts at 20. Key 20 starts at 10,
    // because equal entries may lie before the sampled 20.
    return startAt(after - numbers_.begin() - 1, window);
}

int64_t CSkyDataIndexSample::startForName(const char* prefix, size_t length, int64_t* window) const
{
    // The keys settle most steps; the names only those that tie over sixteen bytes.
    const FoldedPrefixKey key(prefix, length);
    size_t low = 0, high = nameStarts_.size();
    while (low < high) {
        const size_t middle = low + (high - low) / 2;
        int order = key.orderOfKeys(&nameKeys_[2 * middle]);
        if (order == 0 && length > 16) {
            const size_t start = nameStarts_[middle];
            const size_t end = middle + 1 < nameStarts_.size() ? nameStarts_[middle + 1] : names_.size();
            order = CompareFoldedPrefix(names_.data() + start, end - start, prefix, length);
        }
        // A tie moves left, so low ends as the count of samples sorting before the prefix, and the
        // search starts one sample earlier to catch matches lying between the two.
        if (order < 0)
            low = middle + 1;
        else
            high = middle;
    }
    return startAt(static_cast<ptrdiff_t>(low) - 1, window);
}
