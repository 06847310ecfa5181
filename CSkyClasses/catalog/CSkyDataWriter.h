// Writes catalogue files ".skydat" as the reader expects them: either byte order for the header,
// tree and records (the index section is always little-endian), as one file or as a folder of
// parts, with the region tree in depth-first order, each region's records directly after those
// of the region before it, and the number indexes sorted. The catalogue tools and the test
// fixtures are made with it.
// Failure: -1 (record index), false (I/O error or data too big); see README.md.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

class CSkyObject;

class CSkyDataWriter {
public:
    enum class ByteOrder { kLittle, kBig };
    enum class Form { kSingleFile, kFolder };

    CSkyDataWriter();

    void setFormatBytes(uint8_t a, uint8_t b);
    void setFourthValue(int32_t value);
    // Every record is a star of this length (the header then holds minus the length); 0 for
    // records of variable length, each beginning with its type code.
    void setFixedRecordLength(uint16_t length);

    // Sets the box and magnitudes of a region. Region 0 (the root) always exists; any other
    // region needs its parent ((id - 1) / 8) first. False for a region without parent.
    bool addRegion(uint32_t identifier, float brightest, float faintest, const float boxMin[3], const float boxMax[3]);
    bool hasRegion(uint32_t identifier) const { return regions_.count(identifier) != 0; }
    // Appends one record to a region: its bytes as written in little-endian and in big-endian
    // order (big may be null when the record has no multi-byte field). The record index, or -1
    // when the region is missing or full, or the length does not fit a fixed-length file.
    int addRecord(uint32_t region, const uint8_t* little, const uint8_t* big, size_t length);

    // Appends an object's record, written by its class in both byte orders, and enters every
    // name and catalogue number it has in the indexes. The record index, or -1.
    int addObject(uint32_t region, CSkyObject* object);

    // Appends a compact 18-byte star (the record of files of faint stars, whose fixed record
    // length is 18): packed number, J2000 right ascension and declination (radians, float), V
    // magnitude x 100 (0x7FFF when unknown); the number goes to its index. The record index or -1.
    int addCompactStar(uint32_t region, int64_t number, float ra, float dec, float vMagnitude);

    bool addNameEntry(const char* name, uint32_t region, uint16_t record);
    // Writes the name index sorted by the names' case-folded bytes (ties in the order added), so
    // that a reader finds a name or a prefix on disk with one read. On by default: a name index in
    // the order added is read through in full for every lookup on disk. Readers accept either.
    void setNamesSorted(bool sorted) { namesSorted_ = sorted; }
    // The entry goes to the index of the number's catalogue code (100 for plain numbers).
    bool addNumberEntry(int64_t number, uint32_t region, uint16_t record);

    // Writes the catalogue; a single file is written to a temporary name and renamed into place,
    // a folder is created when missing. False when a size does not fit the format or on I/O error.
    bool write(const char* path, ByteOrder order, Form form) const;

private:
    struct Region {
        float brightest = 0, faintest = 0;
        float min[3] = {0, 0, 0}, max[3] = {0, 0, 0};
        std::vector<uint8_t> little, big;
        uint16_t count = 0;
    };
    struct Entry {
        std::string name;
        int64_t number = 0;
        uint32_t region = 0;
        uint16_t record = 0;
    };

    void collectTree(uint32_t identifier, std::vector<uint32_t>& order) const;
    // Regions in file order with the offsets of their records; false when the data is too big.
    bool layOut(std::vector<uint32_t>& order, std::vector<uint32_t>& offsets, int64_t& dataLength) const;
    std::vector<uint8_t> headerAndTree(const std::vector<uint32_t>& order, const std::vector<uint32_t>& offsets,
                                       bool big, int64_t dataLength) const;
    std::vector<uint8_t> indexEntries(const std::vector<Entry>& entries) const;

    uint8_t formatA_ = 3, formatB_ = 1;
    int32_t fourth_ = 1;
    uint16_t fixedLength_ = 0;
    std::map<uint32_t, Region> regions_;
    std::map<uint64_t, std::vector<Entry>> indexes_;
    bool namesSorted_ = true;
};
