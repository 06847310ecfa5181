// Catalogue fixtures for the tests, the benchmark and the fuzz target: a record codec that makes
// real sky objects from small fixture records, and a writer of catalogues built from them.
//
// A variable-length fixture record is: type code (1 byte), number (u32), magnitude (float), name
// length (1 byte), the name bytes. A fixed-length record (a star of 18 bytes) is the number, the
// magnitude and ten bytes of padding. Number and magnitude are in the file's byte order.
#pragma once

#include <cstdint>
#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "CConstellation.h"
#include "CPlanet.h"
#include "CSkyDataRecords.h"
#include "CSkyDataWriter.h"
#include "CSkyObject.h"
#include "CStar.h"
#include "SkyObjects.h"

namespace fixtures {

constexpr size_t kStarRecordLength = 18;
// Fixture numbers are filed as HR numbers (catalogue code 4).
inline int64_t FixtureCatalogNumber(uint32_t number) { return (int64_t(4) << 56) | number; }

template <typename T>
T TakeSwapped(const uint8_t* bytes, bool swap)
{
    uint8_t raw[sizeof(T)];
    memcpy(raw, bytes, sizeof(T));
    if (swap)
        for (size_t i = 0; i < sizeof(T) / 2; i++) std::swap(raw[i], raw[sizeof(T) - 1 - i]);
    T value;
    memcpy(&value, raw, sizeof(T));
    return value;
}

// A real sky object of the record's type carrying the fixture's number (a catalogue number of a
// star, the body number of a solar-system body, the number of a constellation), name and
// magnitude.
inline CSkyObject* DecodeFixture(const uint8_t* bytes, size_t length, bool fixedStar, bool swap, size_t* consumed)
{
    size_t position = fixedStar ? 0 : 1;
    if (length < position + 8) return nullptr;
    const uint32_t number = TakeSwapped<uint32_t>(bytes + position, swap);
    const float magnitude = TakeSwapped<float>(bytes + position + 4, swap);
    position += 8;
    char name[32] = "";
    if (fixedStar) {
        position = length;
    } else {
        size_t nameLength = position < length ? bytes[position] : 32;
        position++;
        if (nameLength > 31 || position + nameLength > length) return nullptr;
        memcpy(name, bytes + position, nameLength);
        name[nameLength] = '\0';
        position += nameLength;
    }
    CSkyObject* object = CreateSkyObject(fixedStar ? 1 : bytes[0]);
    if (!object) return nullptr;
    if (CStar* star = AsStar(object)) {
        const int64_t numbers[1] = {FixtureCatalogNumber(number)};
        star->setCatalogNumbers(numbers, number ? 1 : 0);
        if (name[0]) star->setName(name);
    } else if (CPlanet* planet = AsPlanet(object)) {
        planet->setNumber(static_cast<int32_t>(number));
        planet->setName(name);
    } else if (CConstellation* constellation = AsConstellation(object)) {
        constellation->setNumber(static_cast<int>(number));
        constellation->setName(name);
    } else {
        object->setName(name);
    }
    object->setMagnitude(magnitude);
    *consumed = position;
    return object;
}

inline void DeleteObject(CSkyObject* object) { delete object; }
inline int ObjectType(CSkyObject* object) { return CSkyObject::getType(object); }

inline const SkyRecordCodec kFixtureCodec = {DecodeFixture, DeleteObject, ObjectType, GetObjectNames,
                                             GetObjectCatalogNumbers};

// The fixture's number and name read back from an object.
inline uint32_t FixtureNumber(CSkyObject* object)
{
    int64_t numbers[1];
    return GetObjectCatalogNumbers(object, numbers, 1) ? static_cast<uint32_t>(numbers[0] & 0xFFFFFFFF) : 0;
}
inline std::string FixtureName(CSkyObject* object)
{
    const char* names[1];
    return GetObjectNames(object, names, 1) ? names[0] : "";
}

// Installs the fixture codec for the life of the scope.
struct FixtureCodecScope {
    FixtureCodecScope() { SetSkyRecordCodec(&kFixtureCodec); }
    ~FixtureCodecScope() { SetSkyRecordCodec(nullptr); }
};

template <typename T>
void PutBoth(std::vector<uint8_t>& little, std::vector<uint8_t>& big, T value)
{
    uint8_t raw[sizeof(T)];
    memcpy(raw, &value, sizeof(T));
    little.insert(little.end(), raw, raw + sizeof(T));
    big.insert(big.end(), std::rbegin(raw), std::rend(raw));
}

// Adds one fixture record (both byte orders) and its index entries; the record index or -1.
inline int AddFixtureRecord(CSkyDataWriter& writer, uint32_t region, int type, uint32_t number, float magnitude,
                            const std::string& name, bool fixedStar = false)
{
    std::vector<uint8_t> little, big;
    if (!fixedStar) {
        little.push_back(static_cast<uint8_t>(type));
        big.push_back(static_cast<uint8_t>(type));
    }
    PutBoth(little, big, number);
    PutBoth(little, big, magnitude);
    if (fixedStar) {
        little.resize(kStarRecordLength, 0);
        big.resize(kStarRecordLength, 0);
    } else {
        little.push_back(static_cast<uint8_t>(name.size()));
        big.push_back(static_cast<uint8_t>(name.size()));
        little.insert(little.end(), name.begin(), name.end());
        big.insert(big.end(), name.begin(), name.end());
    }
    int record = writer.addRecord(region, little.data(), big.data(), little.size());
    if (record < 0) return record;
    if (number) writer.addNumberEntry(FixtureCatalogNumber(number), region, static_cast<uint16_t>(record));
    if (!name.empty()) writer.addNameEntry(name.c_str(), region, static_cast<uint16_t>(record));
    return record;
}

// A small catalogue: the root with three objects, children 0 and 3 of the root, child 0 of
// region 1 (region 9) and an empty region 4. Numbers run from 1 in writing order; every object
// is named "Object <number>".
inline CSkyDataWriter SmallCatalogue(bool fixedStars = false)
{
    CSkyDataWriter writer;
    if (fixedStars) writer.setFixedRecordLength(kStarRecordLength);
    const float lo[3] = {-1, -1, -1}, hi[3] = {1, 1, 1};
    const float flatLo[3] = {0, 2, 5}, flatHi[3] = {1, 3, 5};
    writer.addRegion(0, -1.5f, 6.5f, lo, hi);
    writer.addRegion(1, 0.5f, 4, lo, hi);
    writer.addRegion(4, 1, 5, flatLo, flatHi);
    writer.addRegion(9, 2, 6, flatLo, flatHi);
    writer.addRegion(5, 3, 7, lo, hi);
    const uint32_t layout[][2] = {{0, 3}, {1, 4}, {9, 2}, {5, 5}};
    uint32_t number = 1;
    for (const auto& [region, count] : layout)
        for (uint32_t i = 0; i < count; i++, number++)
            AddFixtureRecord(writer, region, 1 + int(number % 6), number, 0.5f * number,
                             "Object " + std::to_string(number), fixedStars);
    return writer;
}

}  // namespace fixtures

#include "CSkyDataFile.h"

namespace fixtures {

inline void VisitRegions(CSkyDataRegion* region, std::vector<CSkyDataRegion*>& out)
{
    out.push_back(region);
    for (int k = 0; k < 8; k++)
        if (region->child(k)) VisitRegions(region->child(k), out);
}

// Runs every reading path of the container over a catalogue that may be damaged: header, index
// headers, on-disk and loaded lookups, each region, single records, the whole-file load. Whatever
// the bytes, it must come back; it reports how many objects it reached.
inline int ExerciseCatalogue(const char* path)
{
    int reached = 0;
    CSkyDataFile file(path);
    if (file.readHeader() < 0) return 0;
    file.readIndices(false);
    CIndexEntry* results[32];
    int n = file.searchIndices(FixtureCatalogNumber(3), "Object", 0, results, 32);
    for (int i = 0; i < n; i++) {
        bool resident = false;
        CSkyObject* object = file.getObjectOfEntry(results[i], &resident);
        if (object) reached++;
        if (object && !resident) delete object;
    }
    FreeIndexResults(results, n);
    n = file.searchIndices(FixtureCatalogNumber(0), "", 0, results, 32);
    FreeIndexResults(results, n);
    std::vector<CSkyDataRegion*> regions;
    VisitRegions(file.root(), regions);
    for (CSkyDataRegion* region : regions) {
        file.loadRegion(region);
        CSkyObject* single = file.readSingleObject(region->identifier(), 0);
        if (single) delete single;
        reached += region->objectCount();
        region->unloadObjects();
    }
    for (int i = 0; i < file.indexCount(); i++) file.loadIndexEntries(file.index(i));
    CSkyDataFile whole(path);
    if (whole.loadAll(nullptr) > 0) reached++;
    return reached;
}

}  // namespace fixtures
