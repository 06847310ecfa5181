/*
 * Builds a catalogue in memory and writes it as one file or as a folder of files. Regions come
 * first, parents before children, then their records, which are kept in both byte orders so that
 * either can be written. Index entries are collected alongside by index code. write() fixes the
 * order of the regions once through layOut, and the node table, the offsets and the data of a
 * single file all follow it. Index data is little-endian whatever order the rest has.
 */
#include "CSkyDataWriter.h"

#include "CSkyDataFile.h"
#include "CSkyDataIndex.h"
#include "CSkyDataIndexSample.h"
#include "CSkyObject.h"
#include "SkyObjects.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>

namespace {

template <typename T>
void Put(std::vector<uint8_t>& out, T value, bool big)
{
    uint8_t raw[sizeof(T)];
    memcpy(raw, &value, sizeof(T));
    // The engine runs on little-endian machines: big-endian fields are the reversed bytes.
    if (big) std::reverse(raw, raw + sizeof(T));
    out.insert(out.end(), raw, raw + sizeof(T));
}

template <typename T>
void PutLE(std::vector<uint8_t>& out, T value)
{
    Put(out, value, false);
}

// fclose stands first so that the file is closed even after a short write; its result counts
// because buffered bytes may fail only then.
bool WriteBytes(const std::string& path, const std::vector<uint8_t>& a, const std::vector<uint8_t>* b = nullptr)
{
    FILE* file = fopen(path.c_str(), "wb");
    if (!file) return false;
    bool ok = (a.empty() || fwrite(a.data(), 1, a.size(), file) == a.size()) &&
              (!b || b->empty() || fwrite(b->data(), 1, b->size(), file) == b->size());
    return fclose(file) == 0 && ok;
}

}  // namespace

// The root exists from the start, so regions 1 to 8 can be added at once and the tree is never
// empty.
CSkyDataWriter::CSkyDataWriter() { regions_[0] = Region(); }

void CSkyDataWriter::setFormatBytes(uint8_t a, uint8_t b)
{
    formatA_ = a;
    formatB_ = b;
}

void CSkyDataWriter::setFourthValue(int32_t value) { fourth_ = value; }

// Here 0 means variable length. Set this before adding records, since addRecord checks each length
// as it comes in and earlier records are not checked again.
void CSkyDataWriter::setFixedRecordLength(uint16_t length)
{
    fixedLength_ = length < CSkyDataRegion::kVariableLength ? length : 0;
}

bool CSkyDataWriter::addRegion(uint32_t identifier, float brightest, float faintest, const float boxMin[3],
                               const float boxMax[3])
{
    if (identifier == UINT32_MAX) return false;
    // The parent must be there already, or collectTree would not reach the region: 20 needs (20 -
    // 1) / 8 = 2, whose child 3 it is. Adding a region again replaces its limits and box but keeps
    // its records.
    if (identifier != 0 && !regions_.count((identifier - 1) / 8)) return false;
    Region& region = regions_[identifier];
    region.brightest = brightest;
    region.faintest = faintest;
    for (int axis = 0; axis < 3; axis++) {
        region.min[axis] = boxMin[axis];
        region.max[axis] = boxMax[axis];
    }
    return true;
}

// Both byte forms get the same length, so sizes and offsets taken from the little-endian one serve
// either order. Without big the same bytes are used twice, which suits records with no multi-byte
// fields. Returns the record's number within its region, counted from 0, or -1.
int CSkyDataWriter::addRecord(uint32_t identifier, const uint8_t* little, const uint8_t* big, size_t length)
{
    auto found = regions_.find(identifier);
    if (found == regions_.end() || !little || length == 0) return -1;
    Region& region = found->second;
    if (region.count >= CSkyDataRegion::kMaxRecords || (fixedLength_ && length != fixedLength_)) return -1;
    region.little.insert(region.little.end(), little, little + length);
    const uint8_t* other = big ? big : little;
    region.big.insert(region.big.end(), other, other + length);
    return region.count++;
}

// The object is written out twice, and both forms must have the same length. Index entries wait
// until the record is accepted, as they need its number; names or numbers the index refuses are
// skipped without failing the call.
int CSkyDataWriter::addObject(uint32_t region, CSkyObject* object)
{
    if (!object) return -1;
    // A star file's records have its fixed length; otherwise the class takes what it needs.
    const size_t room = fixedLength_ ? fixedLength_ : 65536;
    std::vector<uint8_t> little(room), big(room);
    size_t n = object->writeRecord(little.data(), room, false);
    if (n == 0 || n > room || object->writeRecord(big.data(), room, true) != n) return -1;
    int record = addRecord(region, little.data(), big.data(), n);
    if (record < 0) return record;
    const char* names[16];
    int64_t numbers[16];
    int nameCount = GetObjectNames(object, names, 16);
    int numberCount = GetObjectCatalogNumbers(object, numbers, 16);
    for (int i = 0; i < nameCount && i < 16; i++) addNameEntry(names[i], region, static_cast<uint16_t>(record));
    for (int i = 0; i < numberCount && i < 16; i++) addNumberEntry(numbers[i], region, static_cast<uint16_t>(record));
    return record;
}

// The record takes 8 + 4 + 4 + 2 = 18 bytes, so a fixed record length, if set, must be 18.
int CSkyDataWriter::addCompactStar(uint32_t region, int64_t number, float ra, float dec, float vMagnitude)
{
    std::vector<uint8_t> little, big;
    // Magnitudes are stored in hundredths: 4.56 becomes 456. The bound of 300 keeps the result
    // within 30000, inside an int16_t; other values are stored as 0x7FFF.
    const bool known = std::isfinite(vMagnitude) && std::fabs(vMagnitude) < 300;
    const int16_t v = known ? static_cast<int16_t>(std::lround(vMagnitude * 100)) : int16_t(0x7FFF);
    for (bool swapped : {false, true}) {
        std::vector<uint8_t>& out = swapped ? big : little;
        Put<int64_t>(out, number, swapped);
        Put<float>(out, ra, swapped);
        Put<float>(out, dec, swapped);
        Put<int16_t>(out, v, swapped);
    }
    int record = addRecord(region, little.data(), big.data(), little.size());
    if (record >= 0 && number != 0) addNumberEntry(number, region, static_cast<uint16_t>(record));
    return record;
}

bool CSkyDataWriter::addNameEntry(const char* name, uint32_t region, uint16_t record)
{
    if (!name || !*name || strlen(name) > CSkyDataIndex::kMaxNameLength) return false;
    indexes_[0].push_back(Entry{name, 0, region, record});
    return true;
}

bool CSkyDataWriter::addNumberEntry(int64_t number, uint32_t region, uint16_t record)
{
    // In the written entries a leading number of 0 marks a name, so 0 cannot serve as a number.
    if (number == 0) return false;
    indexes_[IndexCodeOfNumber(number)].push_back(Entry{std::string(), number, region, record});
    return true;
}

// Parents come before children and children by rising k, the sequence in which CSkyDataRegion
// reads nodes back. The 64-bit product matters: region 600000000 would have 4800000001 as its
// first child, which 32 bits would wrap to an unrelated identifier.
void CSkyDataWriter::collectTree(uint32_t identifier, std::vector<uint32_t>& order) const
{
    order.push_back(identifier);
    for (uint32_t k = 0; k < 8; k++) {
        uint64_t child = uint64_t(identifier) * 8 + 1 + k;
        if (child < UINT32_MAX && regions_.count(static_cast<uint32_t>(child)))
            collectTree(static_cast<uint32_t>(child), order);
    }
}

// Offsets count from the first data byte. Regions of 100, 0 and 50 bytes get 0, 100 and 100, with
// a data length of 150.
bool CSkyDataWriter::layOut(std::vector<uint32_t>& order, std::vector<uint32_t>& offsets, int64_t& dataLength) const
{
    collectTree(0, order);
    int64_t offset = 0;
    for (uint32_t id : order) {
        if (offset > UINT32_MAX) return false;
        offsets.push_back(static_cast<uint32_t>(offset));
        offset += static_cast<int64_t>(regions_.at(id).little.size());
    }
    dataLength = offset;
    int64_t start = CSkyDataFile::kHeaderSize + int64_t(order.size()) * CSkyDataRegion::kNodeSize;
    // Variable-length data is announced in a signed 32-bit length; fixed-length data by its
    // record count, so star files may pass 2 GiB.
    if (start > INT32_MAX) return false;
    return fixedLength_ ? true : dataLength <= INT32_MAX;
}

std::vector<uint8_t> CSkyDataWriter::headerAndTree(const std::vector<uint32_t>& order,
                                                   const std::vector<uint32_t>& offsets, bool big,
                                                   int64_t dataLength) const
{
    std::vector<uint8_t> out;
    int64_t records = 0;
    for (const auto& [id, region] : regions_) records += region.count;
    Put<uint16_t>(out, CSkyDataFile::kByteOrderMarker, big);
    out.push_back(formatA_);
    out.push_back(formatB_);
    // The sign tells the two forms apart: -18 announces fixed records of 18 bytes, while 0 or more
    // is the length of variable-length data.
    Put<int32_t>(out, fixedLength_ ? -int32_t(fixedLength_) : static_cast<int32_t>(dataLength), big);
    Put<int32_t>(out, static_cast<int32_t>(CSkyDataFile::kHeaderSize + order.size() * CSkyDataRegion::kNodeSize), big);
    Put<int32_t>(out, static_cast<int32_t>(std::min<int64_t>(records, INT32_MAX)), big);
    Put<int32_t>(out, fourth_, big);
    for (size_t i = 0; i < order.size(); i++) {
        const Region& region = regions_.at(order[i]);
        Put<uint32_t>(out, order[i], big);
        Put<float>(out, region.brightest, big);
        Put<float>(out, region.faintest, big);
        for (float v : region.min) Put<float>(out, v, big);
        for (float v : region.max) Put<float>(out, v, big);
        Put<uint16_t>(out, region.count, big);
        Put<uint32_t>(out, static_cast<uint32_t>(region.little.size()), big);
        Put<uint32_t>(out, offsets[i], big);
        // The same test as in collectTree, so a bit is set exactly for the children that follow in
        // the table.
        uint8_t mask = 0;
        for (uint32_t k = 0; k < 8; k++) {
            uint64_t child = uint64_t(order[i]) * 8 + 1 + k;
            if (child < UINT32_MAX && regions_.count(static_cast<uint32_t>(child))) mask |= uint8_t(1u << k);
        }
        out.push_back(mask);
    }
    return out;
}

// A number entry takes 8 + 4 + 2 = 14 bytes. A name entry has a zero number, a length and no
// terminator: a four-byte name takes 8 + 4 + 4 + 4 + 2 = 22.
std::vector<uint8_t> CSkyDataWriter::indexEntries(const std::vector<Entry>& entries) const
{
    std::vector<uint8_t> out;
    for (const Entry& entry : entries) {
        PutLE<int64_t>(out, entry.name.empty() ? entry.number : 0);
        if (!entry.name.empty()) {
            PutLE<uint32_t>(out, static_cast<uint32_t>(entry.name.size()));
            out.insert(out.end(), entry.name.begin(), entry.name.end());
        }
        PutLE<int32_t>(out, static_cast<int32_t>(entry.region));
        PutLE<uint16_t>(out, entry.record);
    }
    return out;
}

bool CSkyDataWriter::write(const char* path, ByteOrder order, Form form) const
{
    if (!path || !*path) return false;
    const bool big = order == ByteOrder::kBig;
    std::vector<uint32_t> tree, offsets;
    int64_t dataLength = 0;
    if (!layOut(tree, offsets, dataLength)) return false;

    // Index section: the count, the headers, then the entries of each index in code order.
    std::vector<uint8_t> section, entries;
    PutLE<int32_t>(section, static_cast<int32_t>(indexes_.size()));
    std::vector<std::vector<uint8_t>> parts;
    for (const auto& [code, list] : indexes_) {
        std::vector<Entry> sorted = list;
        // Lookups can bisect a sample only when the entries are sorted; names left in the order of
        // adding are searched entry by entry. The sorts are stable, so equal keys keep the order
        // they were added in.
        if (code != 0)
            std::stable_sort(sorted.begin(), sorted.end(),
                             [](const Entry& a, const Entry& b) { return a.number < b.number; });
        else if (namesSorted_)
            std::stable_sort(sorted.begin(), sorted.end(), [](const Entry& a, const Entry& b) {
                return CompareFoldedPrefix(a.name.data(), a.name.size(), b.name.data(), b.name.size()) < 0;
            });
        parts.push_back(indexEntries(sorted));
        if (entries.size() > UINT32_MAX) return false;
        PutLE<uint64_t>(section, code);
        PutLE<uint32_t>(section, static_cast<uint32_t>(sorted.size()));
        // Where this index starts, counted from the first entry byte: after a first index of 42
        // bytes, the second gets 42.
        PutLE<uint32_t>(section, static_cast<uint32_t>(entries.size()));
        entries.insert(entries.end(), parts.back().begin(), parts.back().end());
    }
    std::vector<uint8_t> header = headerAndTree(tree, offsets, big, dataLength);

    if (form == Form::kFolder) {
        std::string folder = path;
        if (folder.back() != '/') folder += '/';
        // An existing folder is accepted, and files of the same names in it are overwritten.
        if (mkdir(folder.c_str(), 0755) != 0 && errno != EEXIST) return false;
        if (!WriteBytes(folder + "Header", header) || !WriteBytes(folder + "Indices", section)) return false;
        for (uint32_t id : tree) {
            const Region& region = regions_.at(id);
            // Regions without records get no file; loadRecords does not try to open one when the
            // record count is 0.
            if (region.count && !WriteBytes(folder + "Region " + std::to_string(id), big ? region.big : region.little))
                return false;
        }
        // parts was filled by the same walk over indexes_, so i stays in step with code.
        size_t i = 0;
        for (const auto& [code, list] : indexes_)
            if (!WriteBytes(folder + "Index " + std::to_string(static_cast<long long>(code)), parts[i++])) return false;
        return true;
    }

    // The catalogue is written beside its target and renamed at the end, so a failed write leaves
    // an existing one untouched.
    std::string temporary = std::string(path) + ".part";
    FILE* file = fopen(temporary.c_str(), "wb");
    if (!file) return false;
    bool ok = fwrite(header.data(), 1, header.size(), file) == header.size();
    for (uint32_t id : tree) {
        const std::vector<uint8_t>& data = big ? regions_.at(id).big : regions_.at(id).little;
        ok = ok && (data.empty() || fwrite(data.data(), 1, data.size(), file) == data.size());
    }
    ok = ok && fwrite(section.data(), 1, section.size(), file) == section.size();
    ok = ok && (entries.empty() || fwrite(entries.data(), 1, entries.size(), file) == entries.size());
    ok = fclose(file) == 0 && ok;
    if (!ok || rename(temporary.c_str(), path) != 0) {
        unlink(temporary.c_str());
        return false;
    }
    return true;
}
