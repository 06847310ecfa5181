#include "CSkyDataIndex.h"

#include "CatalogFileHelpers.h"
#include "CatalogNumbers.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <new>
#include <strings.h>
#include <sys/mman.h>
#include <unistd.h>

namespace {

constexpr uint64_t kPlainNumberIndexCode = 100;

void SplitNumber(int64_t value, uint64_t* code, int64_t* number)
{
    int split;
    SplitCatalogNumber(value, &split, number);
    *code = static_cast<uint64_t>(split);
}

// Numbers whose lookup cannot bisect: a whole catalogue, a Flamsteed or variable-star number
// without its constellation, a discoverer number without its discoverer.
bool IsPatternNumber(uint64_t code, int64_t number)
{
    return number == 0 || (code == 30 && number <= 9999) || ((code == 2 || code == 3) && number <= 99999);
}

uint64_t ReadLE(const uint8_t* bytes, int size)
{
    uint64_t value = 0;
    for (int i = size - 1; i >= 0; i--) value = (value << 8) | bytes[i];
    return value;
}

char* CopyText(const char* text)
{
    size_t n = strlen(text);
    char* copy = static_cast<char*>(malloc(n + 1));
    if (copy) memcpy(copy, text, n + 1);
    return copy;
}

int64_t EntrySize(const CIndexEntry* entry)
{
    return entry->name ? 18 + static_cast<int64_t>(strlen(entry->name)) : CSkyDataIndex::kNumberEntrySize;
}

}  // namespace

void* AllocateLookupTable(size_t bytes)
{
    constexpr size_t kHugePage = size_t(2) << 20;
    void* memory = nullptr;
    if (bytes >= kHugePage) {
        const size_t rounded = (bytes + kHugePage - 1) & ~(kHugePage - 1);
        memory = aligned_alloc(kHugePage, rounded);
        if (memory) madvise(memory, rounded, MADV_HUGEPAGE);
    } else {
        memory = malloc(bytes ? bytes : 1);
    }
    if (!memory) throw std::bad_alloc();
    return memory;
}

CIndexEntry::~CIndexEntry() { free(name); }

CIndexEntry::CIndexEntry(CIndexEntry&& other) noexcept
    : name(other.name), number(other.number), region(other.region), index(other.index)
{
    other.name = nullptr;
}

CIndexEntry& CIndexEntry::operator=(CIndexEntry&& other) noexcept
{
    if (this != &other) {
        free(name);
        name = other.name;
        other.name = nullptr;
        number = other.number;
        region = other.region;
        index = other.index;
    }
    return *this;
}

bool CIndexEntry::setName(const char* text)
{
    free(name);
    name = nullptr;
    if (!text) return true;
    name = CopyText(text);
    return name != nullptr;
}

CIndexEntry* CIndexEntry::copy() const
{
    auto* entry = new (std::nothrow) CIndexEntry;
    if (!entry) return nullptr;
    if (!entry->setName(name)) {
        delete entry;
        return nullptr;
    }
    entry->number = number;
    entry->region = region;
    entry->index = index;
    return entry;
}

int CompareIndexEntries(const CIndexEntry* a, const CIndexEntry* b)
{
    if (a->name && b->name) return strcmp(a->name, b->name);
    if (CatalogNumberMatches(a->number, b->number)) return 0;
    return a->number < b->number ? -1 : 1;
}

int AddIndexResult(const CIndexEntry* entry, CIndexEntry** results, int count)
{
    if (!entry || !results) return count;
    for (int i = 0; i < count; i++)
        if (results[i]->region == entry->region && results[i]->index == entry->index) return count;
    CIndexEntry* copy = entry->copy();
    if (!copy) return count;
    results[count] = copy;
    return count + 1;
}

void FreeIndexResults(CIndexEntry** results, int count)
{
    for (int i = 0; results && i < count; i++) {
        delete results[i];
        results[i] = nullptr;
    }
}

uint64_t IndexCodeOfNumber(int64_t number)
{
    uint64_t code;
    int64_t value;
    SplitNumber(number, &code, &value);
    return code == 0 && value > 0 ? kPlainNumberIndexCode : code;
}

CSkyDataIndex::CSkyDataIndex(uint64_t code, FILE* stream) : code_(code), stream_(stream) {}

CSkyDataIndex::~CSkyDataIndex()
{
    clear();
    setStream(nullptr, false);
}

void CSkyDataIndex::setStream(FILE* stream, bool owned)
{
    if (stream != stream_) dropLookupAids();
    if (ownsStream_ && stream_ && stream_ != stream) fclose(stream_);
    stream_ = stream;
    ownsStream_ = owned;
}

int CSkyDataIndex::readHeader(FILE* stream)
{
    uint8_t raw[kHeaderSize];
    if (!ReadExactly(stream, raw, sizeof raw)) return -1;
    code_ = ReadLE(raw, 8);
    count_ = static_cast<uint32_t>(ReadLE(raw + 8, 4));
    offset_ = static_cast<uint32_t>(ReadLE(raw + 12, 4));
    return kHeaderSize;
}

int64_t CSkyDataIndex::readEntryLimited(CIndexEntry* entry, FILE* stream, int64_t* budget)
{
    uint8_t raw[8];
    if (*budget < kNumberEntrySize || !ReadExactly(stream, raw, 8)) return -1;
    int64_t number = static_cast<int64_t>(ReadLE(raw, 8));
    int64_t size = 8;
    char* name = nullptr;
    if (number == 0) {
        if (!ReadExactly(stream, raw, 4)) return -1;
        uint32_t length = static_cast<uint32_t>(ReadLE(raw, 4));
        if (length > kMaxNameLength || 18 + static_cast<int64_t>(length) > *budget) return -1;
        name = static_cast<char*>(malloc(length + 1));
        if (!name) return -1;
        if (!ReadExactly(stream, name, length)) {
            free(name);
            return -1;
        }
        name[length] = '\0';
        size += 4 + length;
    }
    if (!ReadExactly(stream, raw, 6)) {
        free(name);
        return -1;
    }
    free(entry->name);
    entry->name = name;
    entry->number = number;
    entry->region = static_cast<int32_t>(ReadLE(raw, 4));
    entry->index = static_cast<uint16_t>(ReadLE(raw + 4, 2));
    size += 6;
    *budget -= size;
    return size;
}

int64_t CSkyDataIndex::readEntry(CIndexEntry* entry, FILE* stream)
{
    int64_t budget = available_;
    return entry ? readEntryLimited(entry, stream, &budget) : -1;
}

int64_t CSkyDataIndex::readEntryAt(CIndexEntry* entry, FILE* stream, int64_t k)
{
    if (!entry || !stream || k < 0) return -1;
    off_t here = ftello(stream);
    if (here < 0) return -1;
    int64_t skip = k * EntrySize(entry);
    int64_t budget = available_ - skip;
    int64_t result = -1;
    if (SeekFile(stream, here + skip)) result = readEntryLimited(entry, stream, &budget);
    fseeko(stream, here, SEEK_SET);
    return result;
}

FILE* CSkyDataIndex::openFile(const char* folder, const char* mode)
{
    if (!folder) return nullptr;
    size_t n = strlen(folder);
    char path[1200];
    int written = snprintf(path, sizeof path, "%s%sIndex %lld", folder, n && folder[n - 1] == '/' ? "" : "/",
                           static_cast<long long>(code_));
    if (written < 0 || static_cast<size_t>(written) >= sizeof path) return nullptr;
    return OpenFile(path, mode, nullptr);
}

int64_t CSkyDataIndex::loadEntries(FILE* stream, const char* folder)
{
    FILE* own = nullptr;
    int64_t budget = available_;
    if (!stream) {
        own = openFile(folder, "rb");
        if (!own) return -1;
        stream = own;
        budget = RemainingFileBytes(own);
    }
    clear();
    int64_t total = -1;
    // Every entry takes at least 14 bytes, so the count cannot claim more than the file holds.
    if (static_cast<int64_t>(count_) * kNumberEntrySize <= budget) {
        try {
            entries_.reserve(count_);
            total = 0;
            for (uint32_t i = 0; i < count_; i++) {
                CIndexEntry entry;
                int64_t n = readEntryLimited(&entry, stream, &budget);
                if (n < 0) {
                    total = -1;
                    break;
                }
                entries_.push_back(std::move(entry));
                total += n;
            }
        } catch (const std::bad_alloc&) {
            total = -1;
        }
    }
    loaded_ = true;
    if (own) fclose(own);
    return total;
}

bool CSkyDataIndex::append(CIndexEntry&& entry, int32_t region, uint16_t index)
{
    entry.region = region;
    entry.index = index;
    dropLookupAids();
    try {
        entries_.push_back(std::move(entry));
    } catch (const std::bad_alloc&) {
        return false;
    }
    loaded_ = true;
    return true;
}

bool CSkyDataIndex::addNameEntry(const char* name, int32_t region, uint16_t index)
{
    CIndexEntry entry;
    return name && entry.setName(name) && append(std::move(entry), region, index);
}

bool CSkyDataIndex::addNumberEntry(int64_t number, int32_t region, uint16_t index)
{
    CIndexEntry entry;
    entry.number = number;
    return append(std::move(entry), region, index);
}

void CSkyDataIndex::clear()
{
    entries_.clear();
    entries_.shrink_to_fit();
    loaded_ = false;
    dropLookupAids();
}

void CSkyDataIndex::sort()
{
    dropLookupAids();
    std::stable_sort(entries_.begin(), entries_.end(),
                     [](const CIndexEntry& a, const CIndexEntry& b) { return CompareIndexEntries(&a, &b) < 0; });
}

const CSkyDataIndexSample* CSkyDataIndex::diskSample(int fd, off_t base)
{
    if (!sampleTried_ || sampleBase_ != base) {
        sampleTried_ = true;
        sampleBase_ = base;
        sample_.build(fd, base, available_, count_, code_ == 0);
    }
    return sample_.usable() ? &sample_ : nullptr;
}

void CSkyDataIndex::dropLookupAids()
{
    nameOrder_.clear();
    nameOrder_.shrink_to_fit();
    nameKeys_.clear();
    nameKeys_.shrink_to_fit();
    nameOrderBuilt_ = false;
    nameSlots_.clear();
    nameSlots_.shrink_to_fit();
    nameTableTried_ = false;
    numberStarts_.clear();
    numberStarts_.shrink_to_fit();
    numberTableTried_ = false;
    sample_.clear();
    sampleTried_ = false;
}

namespace {

// The bucket of a number in a table of buckets over [low, high]: never decreasing as the number
// grows, which is all the table relies on.
size_t NumberBucket(int64_t number, int64_t low, double scale, size_t buckets)
{
    const double place = static_cast<double>(static_cast<uint64_t>(number) - static_cast<uint64_t>(low)) * scale;
    return place < static_cast<double>(buckets - 1) ? static_cast<size_t>(place) : buckets - 1;
}

}  // namespace

bool CSkyDataIndex::buildNumberTable()
{
    if (numberTableTried_) return !numberStarts_.empty();
    numberTableTried_ = true;
    const size_t n = entries_.size();
    if (n == 0 || n >= UINT32_MAX) return false;
    for (size_t k = 0; k < n; k++)
        if (entries_[k].name || (k > 0 && entries_[k].number < entries_[k - 1].number)) return false;
    numberLow_ = entries_.front().number;
    numberHigh_ = entries_.back().number;
    // About two entries a bucket when the numbers are spread evenly; uneven runs are bisected.
    const size_t buckets = n / 2 + 1;
    numberScale_ = static_cast<double>(buckets) /
                   (static_cast<double>(static_cast<uint64_t>(numberHigh_) - static_cast<uint64_t>(numberLow_)) + 1.0);
    try {
        numberStarts_.resize(buckets + 1);
    } catch (const std::bad_alloc&) {
        numberStarts_.clear();
        return false;
    }
    size_t k = 0;
    for (size_t b = 0; b <= buckets; b++) {
        while (k < n && NumberBucket(entries_[k].number, numberLow_, numberScale_, buckets) < b) k++;
        numberStarts_[b] = static_cast<uint32_t>(k);
    }
    return true;
}

int CSkyDataIndex::findNumberLoaded(int64_t number, CIndexEntry** results, int count, int maximum) const
{
    if (number < numberLow_ || number > numberHigh_) return count;
    const size_t buckets = numberStarts_.size() - 1;
    const size_t b = NumberBucket(number, numberLow_, numberScale_, buckets);
    const auto first = entries_.begin() + numberStarts_[b];
    const auto last = entries_.begin() + numberStarts_[b + 1];
    auto at = std::partition_point(first, last, [number](const CIndexEntry& e) { return e.number < number; });
    for (; at != entries_.end() && at->number == number && count < maximum; ++at)
        count = AddIndexResult(&*at, results, count);
    return count;
}

int CSkyDataIndex::findNumber(int64_t number, CIndexEntry** results, int count, int maximum)
{
    if (!results || count >= maximum) return count;
    uint64_t code;
    int64_t value;
    SplitNumber(number, &code, &value);
    if (code == 0 && value > 0) code = kPlainNumberIndexCode;
    if (code != code_) return count;
    if (loaded_ && CatalogNumberMatchesOnlyItself(number) && buildNumberTable())
        return findNumberLoaded(number, results, count, maximum);

    const int64_t n = this->count();
    FILE* stream = loaded_ ? nullptr : stream_;
    if (!loaded_ && !stream) return count;
    const off_t base = !stream ? 0 : entriesPosition_ >= 0 ? static_cast<off_t>(entriesPosition_) : ftello(stream);
    const int fd = stream ? fileno(stream) : -1;
    const bool pattern = IsPatternNumber(code, value);

    if (stream && base >= 0) {
        // On disk, entries come from large positioned reads: every entry for a pattern, else from
        // the sampled entry just below the number onwards, which is one read when the sample holds.
        const CSkyDataIndexSample* sample = pattern ? nullptr : diskSample(fd, base);
        if (pattern || sample) {
            int64_t window = 0;
            const int64_t start = pattern ? 0 : sample->startForNumber(number, &window);
            CIndexEntryCursor cursor(fd, base, pattern ? available_ : sample->end(), start, static_cast<size_t>(window),
                                     sample ? sample->mappedEntries(fd) : nullptr);
            CIndexEntryView view;
            CIndexEntry entry;
            for (int64_t k = 0; count < maximum && (!pattern || k < n) && cursor.next(&view); k++) {
                if (view.name) continue;
                const bool matches = CatalogNumberMatches(number, view.number);
                if (!pattern && !matches) {
                    if (view.number > number) break;
                    continue;
                }
                if (!matches) continue;
                entry.number = view.number;
                entry.region = view.region;
                entry.index = view.index;
                count = AddIndexResult(&entry, results, count);
            }
            return count;
        }
    }

    CIndexEntry probe;
    // Entry k, from memory or with one positioned read of its 14 bytes, which leaves the stream's
    // position and buffer alone; null when it cannot be read.
    auto entryAt = [&](int64_t k) -> const CIndexEntry* {
        if (loaded_) return &entries_[static_cast<size_t>(k)];
        uint8_t raw[kNumberEntrySize];
        if ((k + 1) * kNumberEntrySize > available_ ||
            pread(fd, raw, sizeof raw, static_cast<off_t>(base + k * kNumberEntrySize)) != ssize_t(sizeof raw))
            return nullptr;
        probe.number = static_cast<int64_t>(ReadLE(raw, 8));
        probe.region = static_cast<int32_t>(ReadLE(raw + 8, 4));
        probe.index = static_cast<uint16_t>(ReadLE(raw + 12, 2));
        return &probe;
    };

    if (pattern) {
        for (int64_t k = 0; k < n && count < maximum; k++) {
            const CIndexEntry* entry = entryAt(k);
            if (!entry) break;
            if (CatalogNumberMatches(number, entry->number)) count = AddIndexResult(entry, results, count);
        }
    } else {
        CIndexEntry key;
        key.number = number;
        int64_t low = 0, high = n - 1, found = -1;
        while (low <= high) {
            int64_t middle = low + (high - low) / 2;
            const CIndexEntry* entry = entryAt(middle);
            if (!entry) break;
            int order = CompareIndexEntries(&key, entry);
            if (order == 0) {
                found = middle;
                break;
            }
            if (order < 0)
                high = middle - 1;
            else
                low = middle + 1;
        }
        if (found >= 0) {
            while (found > 0) {
                const CIndexEntry* entry = entryAt(found - 1);
                if (!entry || !CatalogNumberMatches(number, entry->number)) break;
                found--;
            }
            for (int64_t k = found; k < n && count < maximum; k++) {
                const CIndexEntry* entry = entryAt(k);
                if (!entry || !CatalogNumberMatches(number, entry->number)) break;
                count = AddIndexResult(entry, results, count);
            }
        }
    }
    return count;
}

bool CSkyDataIndex::entryMatchesName(const CIndexEntry& entry, const char* text, size_t length, int flags) const
{
    bool caseSensitive = flags & kIndexNameCaseSensitive;
    if (flags & kIndexNameWhole) return (caseSensitive ? strcmp(entry.name, text) : strcasecmp(entry.name, text)) == 0;
    if (flags & kIndexNameSubstring)
        return (caseSensitive ? strstr(entry.name, text) : strcasestr(entry.name, text)) != nullptr;
    return (caseSensitive ? strncmp(entry.name, text, length) : strncasecmp(entry.name, text, length)) == 0;
}

namespace {

// An entry whose name is borrowed from a buffer for the time of one result test.
struct BorrowedEntry {
    CIndexEntry entry;
    ~BorrowedEntry() { entry.name = nullptr; }
};

// Sorts two names by their folded bytes only.
bool FoldedLess(const char* a, const char* b) { return CompareFoldedPrefix(a, strlen(a), b, strlen(b)) < 0; }

// True when a name, whose folded first sixteen bytes are key, folds to the text (length bytes,
// textKey its key): the keys settle names under sixteen bytes, as names hold no zero byte.
bool FoldedEqual(const char* name, const uint64_t* key, const char* text, size_t length, const uint64_t* textKey)
{
    if (key[0] != textKey[0] || key[1] != textKey[1]) return false;
    return length < 16 || (strlen(name) == length && CompareFoldedPrefix(name, length, text, length) == 0);
}

// A hash of a name's folded bytes, eight at a time.
uint64_t FoldedHash(const char* name, size_t n)
{
    uint64_t hash = 0x9E3779B97F4A7C15u ^ n;
    for (size_t i = 0; i < n; i += 8) {
        hash = (hash ^ FoldedKey(name + i, n - i)) * 0xBF58476D1CE4E5B9u;
        hash ^= hash >> 31;
    }
    hash *= 0x94D049BB133111EBu;
    return hash ^ (hash >> 29);
}

}  // namespace

bool CSkyDataIndex::buildNameOrder()
{
    if (nameOrderBuilt_) return true;
    try {
        nameOrder_.clear();
        nameKeys_.clear();
        // Keys by entry first, so that most comparisons of the sort need not read the names.
        std::vector<uint64_t> keyOf(2 * entries_.size());
        for (size_t k = 0; k < entries_.size(); k++)
            if (const char* name = entries_[k].name) {
                const size_t n = strlen(name);
                nameOrder_.push_back(static_cast<uint32_t>(k));
                keyOf[2 * k] = FoldedKey(name, n);
                keyOf[2 * k + 1] = n > 8 ? FoldedKey(name + 8, n - 8) : 0;
            }
        std::stable_sort(nameOrder_.begin(), nameOrder_.end(), [&](uint32_t a, uint32_t b) {
            if (keyOf[2 * a] != keyOf[2 * b]) return keyOf[2 * a] < keyOf[2 * b];
            if (keyOf[2 * a + 1] != keyOf[2 * b + 1]) return keyOf[2 * a + 1] < keyOf[2 * b + 1];
            return FoldedLess(entries_[a].name, entries_[b].name);
        });
        nameKeys_.reserve(2 * nameOrder_.size());
        for (uint32_t k : nameOrder_) {
            nameKeys_.push_back(keyOf[2 * k]);
            nameKeys_.push_back(keyOf[2 * k + 1]);
        }
    } catch (const std::bad_alloc&) {
        nameOrder_.clear();
        nameKeys_.clear();
        return false;
    }
    nameOrderIsIndexOrder_ = std::is_sorted(nameOrder_.begin(), nameOrder_.end());
    nameOrderBuilt_ = true;
    return true;
}

namespace {

// The head of a slot of the name table: the hash's top 31 bits, a bit set when more than one name
// folds to the slot's, and one more than the entry of the name or, for several, their first place
// in the name order. 0 is an empty slot.
constexpr uint64_t kSlotTagMask = ~uint64_t(0) << 33;
constexpr uint64_t kSlotRunBit = uint64_t(1) << 32;

// The slot a hash starts probing at, from its low 32 bits (the tag takes the top ones).
size_t HomeSlot(uint64_t hash, size_t slots) { return static_cast<size_t>(((hash & UINT32_MAX) * slots) >> 32); }

}  // namespace

bool CSkyDataIndex::buildNameTable()
{
    if (nameTableTried_) return !nameSlots_.empty();
    nameTableTried_ = true;
    const size_t n = nameOrder_.size();
    if (n == 0 || n >= UINT32_MAX) return false;
    try {
        // Two thirds of the slots in use at most, so that a probe seldom passes more than two.
        nameSlots_.assign(n + n / 2 + 1, NameSlot{});
    } catch (const std::bad_alloc&) {
        nameSlots_.clear();
        return false;
    }
    const size_t slots = nameSlots_.size();
    for (size_t i = 0, next; i < n; i = next) {
        const char* name = entries_[nameOrder_[i]].name;
        const size_t length = strlen(name);
        // The names folded equal to this one follow it in the order.
        const uint64_t* key = &nameKeys_[2 * i];
        for (next = i + 1;
             next < n && FoldedEqual(entries_[nameOrder_[next]].name, &nameKeys_[2 * next], name, length, key);)
            next++;
        const uint64_t hash = FoldedHash(name, length);
        size_t slot = HomeSlot(hash, slots);
        while (nameSlots_[slot].head) slot = slot + 1 == slots ? 0 : slot + 1;
        const bool run = next - i > 1;
        const CIndexEntry& entry = entries_[nameOrder_[i]];
        NameSlot& s = nameSlots_[slot];
        s.head = (hash & kSlotTagMask) | (run ? kSlotRunBit : 0) | ((run ? i : nameOrder_[i]) + 1);
        s.region = entry.region;
        s.index = entry.index;
        if (!run && entry.number == 0 && length <= sizeof s.bytes) {
            s.inlineLength = static_cast<uint8_t>(length);
            memcpy(s.bytes, name, length);
        } else {
            s.inlineLength = NameSlot::kNotInline;
            s.name = name;
        }
    }
    return true;
}

int CSkyDataIndex::findWholeName(const char* text, size_t length, int flags, CIndexEntry** results, int count,
                                 int maximum) const
{
    const uint64_t hash = FoldedHash(text, length);
    const size_t slots = nameSlots_.size();
    for (size_t slot = HomeSlot(hash, slots); nameSlots_[slot].head; slot = slot + 1 == slots ? 0 : slot + 1) {
        const NameSlot& s = nameSlots_[slot];
        const uint64_t value = s.head;
        if ((value ^ hash) & kSlotTagMask) continue;
        if (s.inlineLength != NameSlot::kNotInline) {
            // The name and its place in the slot: the entry is made from them.
            if (s.inlineLength != length || CompareFoldedPrefix(s.bytes, length, text, length) != 0) continue;
            char name[sizeof s.bytes + 1];
            memcpy(name, s.bytes, length);
            name[length] = '\0';
            BorrowedEntry found;
            found.entry.name = name;
            found.entry.region = s.region;
            found.entry.index = s.index;
            if (count < maximum && entryMatchesName(found.entry, text, length, flags))
                count = AddIndexResult(&found.entry, results, count);
            return count;
        }
        // The name from the slot and its entry are read side by side. Compared with the bytes
        // that end both, the name folds to the text only when it has the text's length.
        const size_t at = static_cast<size_t>(value & UINT32_MAX) - 1;
        if (!(value & kSlotRunBit)) __builtin_prefetch(&entries_[at]);
        if (CompareFoldedPrefix(s.name, length + 1, text, length + 1) != 0) continue;
        if (!(value & kSlotRunBit)) {
            // One name folds to the slot's: the usual case, reached without the name order.
            const CIndexEntry& entry = entries_[at];
            if (count < maximum && entryMatchesName(entry, text, length, flags))
                count = AddIndexResult(&entry, results, count);
            return count;
        }
        const FoldedPrefixKey textKey(text, length);
        // Several: their run in the name order, which keeps them in index order.
        for (size_t i = at; i < nameOrder_.size() && count < maximum; i++) {
            const CIndexEntry& entry = entries_[nameOrder_[i]];
            if (i > at && !FoldedEqual(entry.name, &nameKeys_[2 * i], text, length, textKey.key)) break;
            if (entryMatchesName(entry, text, length, flags)) count = AddIndexResult(&entry, results, count);
        }
        return count;
    }
    return count;
}

int CSkyDataIndex::findNameLoaded(const char* text, size_t length, int flags, CIndexEntry** results, int count,
                                  int maximum)
{
    if (!buildNameOrder()) return -1;
    // Whole names: the names folded equal to the text, through the table of their hashes.
    if ((flags & kIndexNameWhole) && buildNameTable())
        return findWholeName(text, length, flags, results, count, maximum);
    // The folded order of the name at place i of the order against the text: the first sixteen
    // bytes from the keys, which sit together in memory, the rest from the name itself.
    const FoldedPrefixKey textKey(text, length);
    auto order = [&](size_t i) {
        const int byKeys = textKey.orderOfKeys(&nameKeys_[2 * i]);
        if (byKeys != 0 || length <= 16) return byKeys;
        const char* name = entries_[nameOrder_[i]].name;
        return CompareFoldedPrefix(name, strlen(name), text, length);
    };
    // Every name that can match starts with the text, folded: one run of the folded order.
    size_t low = 0, high = nameOrder_.size();
    while (low < high) {
        const size_t middle = low + (high - low) / 2;
        if (order(middle) < 0)
            low = middle + 1;
        else
            high = middle;
    }
    auto last = nameOrder_.begin() + static_cast<ptrdiff_t>(low);
    // Matches are added in index order: straight along the run when the entries are in folded
    // order already, else through a small sorted copy of the run (a longer run scans the index).
    constexpr ptrdiff_t kMaxRun = 256;
    uint32_t run[kMaxRun];
    ptrdiff_t runLength = 0;
    for (; last != nameOrder_.end(); ++last) {
        if (order(static_cast<size_t>(last - nameOrder_.begin())) != 0) break;
        if (nameOrderIsIndexOrder_) {
            if (count >= maximum) break;
            if (entryMatchesName(entries_[*last], text, length, flags))
                count = AddIndexResult(&entries_[*last], results, count);
        } else if (runLength == kMaxRun) {
            return -1;
        } else {
            run[runLength++] = *last;
        }
    }
    std::sort(run, run + runLength);
    for (ptrdiff_t i = 0; i < runLength && count < maximum; i++)
        if (entryMatchesName(entries_[run[i]], text, length, flags))
            count = AddIndexResult(&entries_[run[i]], results, count);
    return count;
}

int CSkyDataIndex::findNameOnDisk(const char* text, size_t length, int flags, CIndexEntry** results, int count,
                                  int maximum)
{
    FILE* stream = stream_;
    const off_t base = entriesPosition_ >= 0 ? static_cast<off_t>(entriesPosition_) : ftello(stream);
    if (base < 0) return count;
    const int fd = fileno(stream);
    // A prefix or whole name of a sorted index starts at its sample; anything else reads all.
    const CSkyDataIndexSample* sample = *text && !(flags & kIndexNameSubstring) ? diskSample(fd, base) : nullptr;
    int64_t window = 0;
    const int64_t start = sample ? sample->startForName(text, length, &window) : 0;
    CIndexEntryCursor cursor(fd, base, sample ? sample->end() : available_, start, static_cast<size_t>(window),
                             sample ? sample->mappedEntries(fd) : nullptr);
    // In the folded order a name folded equal to the text comes before every longer name that
    // starts with it: a whole-name lookup ends at the first of those.
    const bool whole = (flags & kIndexNameWhole) && !(flags & kIndexNameSubstring);
    CIndexEntryView view;
    BorrowedEntry read;
    char name[kMaxNameLength + 1];
    for (int64_t k = 0; (sample || k < count_) && count < maximum; k++) {
        if (!cursor.next(&view)) break;
        if (!view.name) continue;
        if (sample) {
            const int order = CompareFoldedPrefix(view.name, view.nameLength, text, length);
            if (order < 0) continue;
            if (order > 0 || (whole && view.nameLength != length)) break;
        }
        memcpy(name, view.name, view.nameLength);
        name[view.nameLength] = '\0';
        read.entry.name = name;
        read.entry.number = view.number;
        read.entry.region = view.region;
        read.entry.index = view.index;
        if (!*text) {
            CIndexEntry* copy = read.entry.copy();
            if (!copy) break;
            results[count++] = copy;
        } else if (entryMatchesName(read.entry, text, length, flags)) {
            count = AddIndexResult(&read.entry, results, count);
        }
    }
    return count;
}

int CSkyDataIndex::findName(const char* text, int flags, CIndexEntry** results, int count, int maximum)
{
    if (!text || !results) return count;
    if (!loaded_ && !stream_) return count;
    const size_t length = strlen(text);
    if (!loaded_) return findNameOnDisk(text, length, flags, results, count, maximum);
    if (*text && !(flags & kIndexNameSubstring)) {
        const int found = findNameLoaded(text, length, flags, results, count, maximum);
        if (found >= 0) return found;
    }
    for (size_t k = 0; k < entries_.size() && count < maximum; k++) {
        const CIndexEntry& entry = entries_[k];
        if (!entry.name) continue;
        if (!*text) {
            CIndexEntry* copy = entry.copy();
            if (!copy) break;
            results[count++] = copy;
        } else if (entryMatchesName(entry, text, length, flags)) {
            count = AddIndexResult(&entry, results, count);
        }
    }
    return count;
}
