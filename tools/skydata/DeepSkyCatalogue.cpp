// The deep-sky file: NGC and IC objects with their Messier and other designations and common
// names, in sky regions with the brightest objects in the root.
#include "SkyDataBuild.h"

#include <cmath>
#include <cstdio>
#include <vector>

#include "CatalogueOutput.h"
#include "CSkyDataWriter.h"
#include "DeepSkyDesignations.h"
#include "RecordBytes.h"
#include "RegionTree.h"
#include "TsvReader.h"

namespace {

// The values are column positions in the input table, so their order must match it. kColumnCount
// (10) is the width a row must have to be used.
enum Column { kType, kRa, kDec, kMagnitude, kMajor, kMinor, kAngle, kNames, kDesignations, kMorphology, kColumnCount };

// Objects of unknown brightness are ranked as faint ones when regions are filled.
constexpr float kUnknownMagnitude = 20;

// Rounds to whole arcseconds and clamps before the cast, so a large size cannot wrap: 12.6 gives
// 13 and 70000 gives 65535. Missing, zero and negative sizes all give 0.
uint16_t Arcseconds(double value)
{
    return std::isfinite(value) && value > 0 ? static_cast<uint16_t>(std::min(65535.0, std::round(value))) : 0;
}

}  // namespace

// Works in two passes: the first reads the table and ranks the objects, the second writes them
// region by region, because a region's content is known only once the whole table has been shared
// out.
bool BuildDeepSkyCatalogue(const std::string& table, const std::string& out)
{
    TsvReader in(table);
    if (!in.isOpen()) return false;
    std::vector<std::vector<std::string>> rows;
    std::vector<RegionTree::Item> items;
    std::vector<std::string> f;
    while (in.next(f)) {
        if (f.size() != kColumnCount) continue;
        const double ra = TsvReader::number(f[kRa]), dec = TsvReader::number(f[kDec]);
        // An object without a direction cannot be placed on the sky, so its row is dropped without
        // a message.
        if (!std::isfinite(ra) || !std::isfinite(dec)) continue;
        const double m = TsvReader::number(f[kMagnitude]);
        // The substitute serves the ranking alone. The record takes its magnitude from the row
        // again, so an unknown one is not stored as 20.
        const float rank = std::isfinite(m) ? static_cast<float>(m) : kUnknownMagnitude;
        // items and rows grow together, so an index in Region::items is valid for both. The angles
        // go straight into cos and sin, so the table must give radians.
        items.push_back({{cos(dec) * cos(ra), cos(dec) * sin(ra), sin(dec)}, rank, rank});
        rows.push_back(f);
    }
    const std::vector<RegionTree::Region> regions = RegionTree(RegionTree::Shape::kSky, 1000, 8).build(items);
    CSkyDataWriter writer;
    // The regions go in first because the objects below refer to them by identifier.
    AddRegions(writer, regions);
    for (const RegionTree::Region& region : regions)
        for (size_t i : region.items) {
            const std::vector<std::string>& row = rows[i];
            const int type = static_cast<int>(TsvReader::number(row[kType], 16));
            std::vector<int64_t> numbers;
            for (const std::string& text : TsvReader::list(row[kDesignations])) {
                const int64_t n = ParseDeepSkyDesignationValue(text.c_str(), type);
                // Designations that parse to 0 are dropped, and at most 16 are kept.
                if (n != 0 && numbers.size() < 16) numbers.push_back(n);
            }
            std::vector<std::string> names = TsvReader::list(row[kNames]);
            if (names.size() > 16) names.resize(16);
            const double ra = TsvReader::number(row[kRa]), dec = TsvReader::number(row[kDec]);
            RecordBytes r;
            // The count stands in front of its list. The order and width of the puts from here on
            // are the record format itself.
            r.put<uint8_t>(static_cast<uint8_t>(type)).put<int8_t>(static_cast<int8_t>(numbers.size()));
            for (int64_t n : numbers) r.put<int64_t>(n);
            r.put<int8_t>(static_cast<int8_t>(names.size()));
            for (const std::string& n : names) r.text(n);
            for (double c : {cos(dec) * cos(ra), cos(dec) * sin(ra), sin(dec)}) r.put<float>(static_cast<float>(c));
            // Up to the text, the fields run in the order StarRecord uses; these three zeros fill
            // the places of its motion vector.
            for (int k = 0; k < 3; k++) r.put<float>(0.0f);
            r.put<int16_t>(Hundredths(TsvReader::number(row[kMagnitude])));
            r.put<int16_t>(int16_t(0x7FFF));
            r.put<float>(INFINITY).put<float>(INFINITY);
            // A galaxy's morphological type, where the source gives one.
            r.text(row[kMorphology]);
            const double angle = TsvReader::number(row[kAngle]);
            r.put<uint16_t>(Arcseconds(TsvReader::number(row[kMajor])));
            r.put<uint16_t>(Arcseconds(TsvReader::number(row[kMinor])));
            // An ellipse looks the same after half a turn, so the angle is folded into 0 to 180
            // degrees and stored in tenths. Adding 360 first keeps fmod from returning a negative
            // value: -30 becomes 330, then 150, stored as 1500. 0xFFFF lies outside that range and
            // marks an unknown angle.
            r.put<uint16_t>(std::isfinite(angle) ? static_cast<uint16_t>(std::lround(fmod(angle + 360.0, 180.0) * 10))
                                                 : uint16_t(0xFFFF));
            r.put<int8_t>(0);
            if (!AddRecordObject(writer, region.identifier, r)) {
                fprintf(stderr, "deep-sky object %s not written\n", row[kDesignations].c_str());
                return false;
            }
        }
    return WriteCatalogue(writer, out);
}
