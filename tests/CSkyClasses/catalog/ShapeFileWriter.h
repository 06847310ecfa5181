// A small writer of shapefiles for tests: polygon, polyline, point and null records into the
// bytes of a ".shp" file, and their names into a one-field ".dbf" table, so that readers are
// tested on files made here and on damaged copies of them.
#pragma once

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

namespace shapefixture {

struct Record {
    int type = 5;  // 0 null, 1 point, 3 polyline, 5 polygon
    std::vector<std::vector<std::pair<double, double>>> parts;
    std::string name;
    bool deleted = false;
};

inline void PutBig32(std::vector<uint8_t>* out, uint32_t v)
{
    for (int s = 24; s >= 0; s -= 8) out->push_back(uint8_t(v >> s));
}
inline void PutLittle32(std::vector<uint8_t>* out, uint32_t v)
{
    for (int s = 0; s < 32; s += 8) out->push_back(uint8_t(v >> s));
}
inline void PutLittle16(std::vector<uint8_t>* out, uint16_t v)
{
    out->push_back(uint8_t(v));
    out->push_back(uint8_t(v >> 8));
}
inline void PutDouble(std::vector<uint8_t>* out, double d)
{
    uint64_t bits;
    std::memcpy(&bits, &d, sizeof bits);
    for (int s = 0; s < 64; s += 8) out->push_back(uint8_t(bits >> s));
}
inline void SetBig32(std::vector<uint8_t>* out, size_t at, uint32_t v)
{
    for (int k = 0; k < 4; k++) (*out)[at + k] = uint8_t(v >> (24 - 8 * k));
}
inline void SetLittle32(std::vector<uint8_t>* out, size_t at, uint32_t v)
{
    for (int k = 0; k < 4; k++) (*out)[at + k] = uint8_t(v >> (8 * k));
}

// The content of one record (from its shape type on).
inline std::vector<uint8_t> RecordContent(const Record& r)
{
    std::vector<uint8_t> c;
    PutLittle32(&c, uint32_t(r.type));
    if (r.type == 0) return c;
    if (r.type == 1) {
        PutDouble(&c, r.parts.at(0).at(0).first);
        PutDouble(&c, r.parts.at(0).at(0).second);
        return c;
    }
    for (int k = 0; k < 4; k++) PutDouble(&c, 0);  // box, not read
    uint32_t points = 0;
    for (const auto& part : r.parts) points += uint32_t(part.size());
    PutLittle32(&c, uint32_t(r.parts.size()));
    PutLittle32(&c, points);
    uint32_t start = 0;
    for (const auto& part : r.parts) {
        PutLittle32(&c, start);
        start += uint32_t(part.size());
    }
    for (const auto& part : r.parts)
        for (const auto& [x, y] : part) {
            PutDouble(&c, x);
            PutDouble(&c, y);
        }
    return c;
}

// The ".shp" bytes; offsets[i] receives where record i's header starts.
inline std::vector<uint8_t> ShpBytes(int fileType, const std::vector<Record>& records,
                                     std::vector<size_t>* offsets = nullptr)
{
    std::vector<uint8_t> out;
    PutBig32(&out, 9994);
    for (int k = 0; k < 5; k++) PutBig32(&out, 0);
    PutBig32(&out, 0);  // length, set below
    PutLittle32(&out, 1000);
    PutLittle32(&out, uint32_t(fileType));
    for (int k = 0; k < 8; k++) PutDouble(&out, 0);
    for (size_t i = 0; i < records.size(); i++) {
        if (offsets) offsets->push_back(out.size());
        const std::vector<uint8_t> content = RecordContent(records[i]);
        PutBig32(&out, uint32_t(i + 1));
        PutBig32(&out, uint32_t(content.size() / 2));
        out.insert(out.end(), content.begin(), content.end());
    }
    SetBig32(&out, 24, uint32_t(out.size() / 2));
    return out;
}

// The ".dbf" bytes: one character field of the given name and width holding each record's name.
inline std::vector<uint8_t> DbfBytes(const std::vector<Record>& records, const char* field = "NAME", int width = 40)
{
    std::vector<uint8_t> out = {3, 126, 1, 1};
    PutLittle32(&out, uint32_t(records.size()));
    PutLittle16(&out, 32 + 32 + 1);
    PutLittle16(&out, uint16_t(1 + width));
    out.resize(32, 0);
    uint8_t descriptor[32] = {};
    std::strncpy(reinterpret_cast<char*>(descriptor), field, 10);
    descriptor[11] = 'C';
    descriptor[16] = uint8_t(width);
    out.insert(out.end(), descriptor, descriptor + 32);
    out.push_back(0x0D);
    for (const Record& r : records) {
        out.push_back(r.deleted ? '*' : ' ');
        std::string text = r.name;
        text.resize(size_t(width), ' ');
        out.insert(out.end(), text.begin(), text.end());
    }
    out.push_back(0x1A);
    return out;
}

inline bool WriteBytes(const std::string& path, const std::vector<uint8_t>& bytes)
{
    FILE* file = std::fopen(path.c_str(), "wb");
    if (!file) return false;
    const bool ok = bytes.empty() || std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
    return std::fclose(file) == 0 && ok;
}

// Writes base + ".shp" and base + ".dbf".
inline bool Write(const std::string& base, int fileType, const std::vector<Record>& records)
{
    return WriteBytes(base + ".shp", ShpBytes(fileType, records)) && WriteBytes(base + ".dbf", DbfBytes(records));
}

}  // namespace shapefixture
