// The type and first name of every record of a catalogue file, kept beside it ("<file>.ids") so
// that a search by number can list objects whose regions are not in memory without decoding
// those regions. The data tools write it with the catalogue; a file that does not match its
// catalogue (size, region tree) is not used, and a missing one leaves searches decoding records.
//
// Layout (little-endian): "ZRID", version 1, the catalogue's size in bytes (64-bit), the region
// count, then per region its identifier, record count and the offset of its first record in the
// record section; the record section holds per record a type byte and the first name (at most
// 255 bytes) ended by a zero byte.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

class CSkyDataFile;

class CSkyRecordIdentities {
public:
    static constexpr size_t kMaxNameLength = 255;

    // The table of path for this catalogue file; null when it is missing, damaged or belongs to
    // another catalogue.
    static std::unique_ptr<CSkyRecordIdentities> load(const std::string& path, const CSkyDataFile& catalogue);
    // Decodes every region of the catalogue (leaving each as it found it) and writes its table;
    // false when a region does not decode or the file cannot be written.
    static bool write(CSkyDataFile& catalogue, const std::string& path);

    // The type and first name ("" for none) of a record; false for a record the table lacks.
    bool find(uint32_t region, uint32_t record, int* type, const char** name) const;

private:
    struct Region {
        uint32_t records = 0;
        uint32_t offset = 0;
    };
    std::vector<char> records_;
    std::unordered_map<uint32_t, Region> regions_;
};
