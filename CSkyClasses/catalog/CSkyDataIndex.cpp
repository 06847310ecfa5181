#include "CSkyDataIndex.h"

#include "CatalogFileHelpers.h"
#include "CatalogNumbers.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <new>
#include <strings.h>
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
    sample_.clear();
    sampleTried_ = false;
}

int CSkyDataIndex::findNumber(int64_t number, CIndexEntry** results, int count, int maximum)
{
    if (!results || count >= maximum) return count;
    uint64_t code;
    int64_t value;
    SplitNumber(number, &code, &value);
    if (code == 0 && value > 0) code = kPlainNumberIndexCode;
    if (code != code_) return count;

    const int64_t n = this->count();
    FILE* stream = loaded_ ? nullptr : stream_;
    if (!loaded_ && !stream) return count;
    const off_t base = stream ? ftello(stream) : 0;
    const int fd = stream ? fileno(stream) : -1;
    const bool pattern = IsPatternNumber(code, value);

    if (stream && base >= 0) {
        // On disk, entries come from large positioned reads: every entry for a pattern, else from
        // the sampled entry just below the number onwards, which is one read when the sample holds.
        const CSkyDataIndexSample* sample = pattern ? nullptr : diskSample(fd, base);
        if (pattern || sample) {
            CIndexEntryCursor cursor(fd, base, pattern ? available_ : sample->end(),
                                     pattern ? 0 : sample->startForNumber(number));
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

// The first eight folded bytes of a name (n bytes), big-endian, zero-padded: keys compare as the
// names' folded beginnings do.
uint64_t FoldedKey(const char* name, size_t n)
{
    uint64_t key = 0;
    for (size_t i = 0; i < 8; i++) key = key << 8 | (i < n ? FoldNameByte(static_cast<unsigned char>(name[i])) : 0);
    return key;
}

// Sorts two names by their folded bytes only.
bool FoldedLess(const char* a, const char* b) { return CompareFoldedPrefix(a, strlen(a), b, strlen(b)) < 0; }

}  // namespace

int CSkyDataIndex::findNameLoaded(const char* text, size_t length, int flags, CIndexEntry** results, int count,
                                  int maximum)
{
    if (!nameOrderBuilt_) {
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
            return -1;
        }
        nameOrderIsIndexOrder_ = std::is_sorted(nameOrder_.begin(), nameOrder_.end());
        nameOrderBuilt_ = true;
    }
    // The folded order of the name at place i of the order against the text: the first sixteen
    // bytes from the keys, which sit together in memory, the rest from the name itself.
    auto maskOf = [](size_t n) { return n >= 8 ? ~uint64_t(0) : n == 0 ? 0 : ~uint64_t(0) << (8 * (8 - n)); };
    const uint64_t mask[2] = {maskOf(length), maskOf(length > 8 ? length - 8 : 0)};
    const uint64_t textKey[2] = {FoldedKey(text, length), length > 8 ? FoldedKey(text + 8, length - 8) : 0};
    auto order = [&](size_t i) {
        for (int half = 0; half < 2; half++) {
            const uint64_t key = nameKeys_[2 * i + half] & mask[half];
            if (key != textKey[half]) return key < textKey[half] ? -1 : 1;
        }
        if (length <= 16) return 0;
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
    const off_t base = ftello(stream);
    if (base < 0) return count;
    const int fd = fileno(stream);
    // A prefix or whole name of a sorted index starts at its sample; anything else reads all.
    const CSkyDataIndexSample* sample = *text && !(flags & kIndexNameSubstring) ? diskSample(fd, base) : nullptr;
    CIndexEntryCursor cursor(fd, base, sample ? sample->end() : available_,
                             sample ? sample->startForName(text, length) : 0);
    CIndexEntryView view;
    BorrowedEntry read;
    char name[kMaxNameLength + 1];
    for (int64_t k = 0; (sample || k < count_) && count < maximum; k++) {
        if (!cursor.next(&view)) break;
        if (!view.name) continue;
        if (sample) {
            const int order = CompareFoldedPrefix(view.name, view.nameLength, text, length);
            if (order < 0) continue;
            if (order > 0) break;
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
