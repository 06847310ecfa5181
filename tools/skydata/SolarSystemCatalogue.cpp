// The solar-system file: the Sun and the planets (record index = body number), the Moon at record
// 10, the other moons of the engine's body table, then comets and asteroids with osculating
// elements, then the named surface features of these bodies, all in the root region that the
// database keeps in memory.
#include "SkyDataBuild.h"

#include <cmath>
#include <cstdio>
#include <map>
#include <strings.h>
#include <vector>

#include "CatalogueOutput.h"
#include "CPlanetFeature.h"
#include "CSkyDataWriter.h"
#include "RecordBytes.h"
#include "SolarSystemBodies.h"
#include "TsvReader.h"

namespace {

enum Column {
    kType,
    kNumber,
    kName,
    kDesignation,
    kEpoch,
    kQ,
    kE,
    kI,
    kW,
    kNode,
    kM,
    kN,
    kH,
    kG,
    kDiameter,
    kColumnCount
};

struct BodyRecord {
    int type = 30, number = 0, primary = 0;
    std::string name, designation;
    double elements[8] = {INFINITY, INFINITY, INFINITY, INFINITY,
                          INFINITY, INFINITY, INFINITY, 0};  // T q e i w node M n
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

// The feature-type code of an IAU descriptor term ("crater" -> 10), 0 when the table has none.
int FeatureTypeOfTerm(const std::string& term)
{
    for (int code = 1; code <= 103; code++)
        if (*FeatureTypeName(code) && strcasecmp(FeatureTypeName(code), term.c_str()) == 0) return code;
    return 0;
}

enum FeatureColumn { kBody, kTerm, kFeatureName, kOrigin, kLatitude, kLongitude, kSize, kFeatureColumnCount };

RecordBytes FeatureBytes(const std::vector<std::string>& f, uint16_t bodyIndex)
{
    const double lat = TsvReader::number(f[kLatitude], 0) * M_PI / 180.0;
    const double lon = TsvReader::number(f[kLongitude], 0) * M_PI / 180.0;
    RecordBytes r;
    r.put<uint8_t>(39).put<uint8_t>(static_cast<uint8_t>(FeatureTypeOfTerm(f[kTerm])));
    r.text(f[kFeatureName]).text(f[kOrigin]).put<uint16_t>(bodyIndex);
    r.put<float>(static_cast<float>(TsvReader::number(f[kSize], 0)));
    for (double c : {cos(lat) * cos(lon), cos(lat) * sin(lon), sin(lat)}) r.put<float>(static_cast<float>(c));
    return r;
}

}  // namespace

bool BuildSolarSystemCatalogue(const std::string& table, const std::string& features, const std::string& out)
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
        if (kSolarSystemBodies[i].id >= 10 && kSolarSystemBodies[i].id != 301)
            bodies.push_back(TableBody(kSolarSystemBodies[i]));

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
    std::map<std::string, uint16_t> recordOfName;  // the first body of a name: moons before asteroids
    for (size_t i = 0; i < bodies.size(); i++) {
        if (!AddRecordObject(writer, 0, BodyBytes(bodies[i]))) {
            fprintf(stderr, "body %d %s not written\n", bodies[i].number, bodies[i].name.c_str());
            return false;
        }
        if (!bodies[i].name.empty()) recordOfName.emplace(bodies[i].name, static_cast<uint16_t>(i));
    }
    TsvReader featureTable(features);
    if (!featureTable.isOpen()) return false;
    int skipped = 0;
    while (featureTable.next(f)) {
        if (f.size() != kFeatureColumnCount) continue;
        const auto body = recordOfName.find(f[kBody]);
        if (body == recordOfName.end()) {
            skipped++;  // a body the catalogue does not hold
            continue;
        }
        if (!AddRecordObject(writer, 0, FeatureBytes(f, body->second))) {
            fprintf(stderr, "feature %s not written\n", f[kFeatureName].c_str());
            return false;
        }
    }
    if (skipped) fprintf(stderr, "%d surface features of bodies not in the catalogue left out\n", skipped);
    return WriteCatalogue(writer, out);
}
