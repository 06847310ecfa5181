// The solar-system file: the Sun and the planets (record index = body number), the Moon at record
// 10, the other moons of the engine's body table, then comets and asteroids with osculating
// elements, all in the root region that the database keeps in memory.
#include "SkyDataBuild.h"

#include <cmath>
#include <cstdio>
#include <vector>

#include "CSkyDataWriter.h"
#include "CatalogueOutput.h"
#include "RecordBytes.h"
#include "SolarSystemBodies.h"
#include "TsvReader.h"

namespace {

enum Column { kType, kNumber, kName, kDesignation, kEpoch, kQ, kE, kI, kW, kNode, kM, kN, kH, kG, kDiameter, kColumnCount };

struct BodyRecord {
    int type = 30, number = 0, primary = 0;
    std::string name, designation;
    double elements[8] = {INFINITY, INFINITY, INFINITY, INFINITY, INFINITY, INFINITY, INFINITY, 0};  // T q e i w node M n
    double h = INFINITY, g = INFINITY, diameter = 0;
};

RecordBytes BodyBytes(const BodyRecord& b)
{
    RecordBytes r;
    r.put<uint8_t>(static_cast<uint8_t>(b.type)).put<int32_t>(b.number).text(b.name).text(b.designation);
    r.put<int32_t>(b.primary).put<double>(-INFINITY).put<double>(INFINITY);
    for (double v : b.elements) r.put<double>(v);
    r.put<int16_t>(Hundredths(b.h)).put<int16_t>(Hundredths(b.g)).put<int16_t>(int16_t(0x7FFF));
    r.put<float>(std::isfinite(b.diameter) ? static_cast<float>(b.diameter) : 0.0f).put<float>(0.0f);
    return r;
}

BodyRecord TableBody(const SolarSystemBodyRecord& row)
{
    BodyRecord b;
    b.type = row.id < 10 ? 30 : 31;
    b.number = row.id;
    b.primary = row.primary;
    b.name = row.names[0];
    b.designation = row.names[5] ? row.names[5] : "";
    b.h = row.absoluteMagnitude;
    b.diameter = 2.0 * row.radius;
    return b;
}

}  // namespace

bool BuildSolarSystemCatalogue(const std::string& table, const std::string& out)
{
    std::vector<BodyRecord> bodies;
    // Records 0 to 9: the Sun and the planets by number; record 10: the Moon; then the other moons.
    for (int number = 0; number <= 9; number++) {
        SolarSystemBodyRecord row;
        if (!GetSolarSystemBodyRecord(number, &row)) {
            fprintf(stderr, "body %d missing from the body table\n", number);
            return false;
        }
        bodies.push_back(TableBody(row));
    }
    SolarSystemBodyRecord moon;
    if (!GetSolarSystemBodyRecord(301, &moon)) return false;
    bodies.push_back(TableBody(moon));
    for (int i = 0; i < kSolarSystemBodyCount; i++)
        if (kSolarSystemBodies[i].id >= 10 && kSolarSystemBodies[i].id != 301) bodies.push_back(TableBody(kSolarSystemBodies[i]));

    TsvReader in(table);
    if (!in.isOpen()) return false;
    std::vector<std::string> f;
    while (in.next(f)) {
        if (f.size() != kColumnCount) continue;
        BodyRecord b;
        b.type = static_cast<int>(TsvReader::number(f[kType], 33));
        b.number = static_cast<int>(TsvReader::number(f[kNumber], 0));
        b.name = f[kName];
        b.designation = f[kDesignation];
        for (int k = 0; k < 8; k++) b.elements[k] = TsvReader::number(f[kEpoch + k]);
        b.h = TsvReader::number(f[kH]);
        b.g = TsvReader::number(f[kG]);
        b.diameter = TsvReader::number(f[kDiameter], 0);
        bodies.push_back(b);
    }

    CSkyDataWriter writer;
    const float lo[3] = {-1, -1, -1}, hi[3] = {1, 1, 1};
    writer.addRegion(0, -27, 30, lo, hi);
    for (const BodyRecord& b : bodies)
        if (!AddRecordObject(writer, 0, BodyBytes(b))) {
            fprintf(stderr, "body %d %s not written\n", b.number, b.name.c_str());
            return false;
        }
    return WriteCatalogue(writer, out);
}
