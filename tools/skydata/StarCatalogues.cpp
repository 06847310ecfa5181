// The main star file (Hipparcos stars with names, designations, variable and double-star data,
// in an octree in parsecs) and the faint-star file (compact records in sky regions).
#include "SkyDataBuild.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>
#include <memory>
#include <set>
#include <vector>

#include "CatalogNumbers.h"
#include "CatalogueOutput.h"
#include "CSkyDataWriter.h"
#include "CStar.h"
#include "RecordBytes.h"
#include "RegionTree.h"
#include "SkyObjects.h"
#include "TsvReader.h"

namespace {

// Milliarcseconds to radians: 1000 to the arcsecond, 3600 arcseconds to the degree.
constexpr double kMasToRadians = M_PI / 180.0 / 3600.0 / 1000.0;
// The Julian date of the J2000.0 epoch, from which variable-star epochs are counted.
constexpr double kJ2000 = 2451545.0;
// Stars with no usable parallax stand this far away in the region tree.
constexpr double kFarDistance = 1000.0;

// The values are column positions in the star table, so their order must match it. kColumnCount
// (21) is the width a row must have.
enum Column {
    kKind,
    kHip,
    kRa,
    kDec,
    kPmRa,
    kPmDec,
    kParallax,
    kV,
    kBV,
    kSpectral,
    kNames,
    kDesignations,
    kDiscoverers,
    kVarMax,
    kVarMin,
    kVarPeriod,
    kVarEpoch,
    kVarType,
    kWdsSeparation,
    kWdsAngle,
    kWdsYear,
    kColumnCount
};

// One accepted table row with its place in the tree. position is limited to kFarDistance, while
// distance keeps the value from the parallax, so the two can disagree for remote stars.
struct StarRow {
    std::vector<std::string> f;
    double position[3];
    double distance;  // parsecs, +infinity when unknown
};

// The record bytes of one star: the star part, then the variable and double-star parts its type has.
RecordBytes StarRecord(const StarRow& row, const std::vector<int64_t>& numbers, int type)
{
    const std::vector<std::string>& f = row.f;
    const double ra = TsvReader::number(f[kRa]), dec = TsvReader::number(f[kDec]);
    // A missing proper motion counts as none. The motion formula below uses pmRa as a rate along
    // the sky, with the factor cos(dec) already included.
    const double pmRa = TsvReader::number(f[kPmRa], 0) * kMasToRadians;
    const double pmDec = TsvReader::number(f[kPmDec], 0) * kMasToRadians;
    const double v = TsvReader::number(f[kV]), bv = TsvReader::number(f[kBV]);
    std::vector<std::string> names = TsvReader::list(f[kNames]);
    // The count is stored in one signed byte; this limit of 16 matches the one the callers use for
    // designations.
    if (names.size() > 16) names.resize(16);

    RecordBytes r;
    r.put<uint8_t>(static_cast<uint8_t>(type));
    r.put<int8_t>(static_cast<int8_t>(numbers.size()));
    for (int64_t n : numbers) r.put<int64_t>(n);
    r.put<int8_t>(static_cast<int8_t>(names.size()));
    for (const std::string& n : names) r.text(n);
    const double u[3] = {cos(dec) * cos(ra), cos(dec) * sin(ra), sin(dec)};
    // Change of the unit vector per Julian year: the proper motion along the east and north
    // directions (no radial term: no radial velocities are known here).
    const double motion[3] = {-pmRa * sin(ra) - pmDec * sin(dec) * cos(ra), pmRa * cos(ra) - pmDec * sin(dec) * sin(ra),
                              pmDec * cos(dec)};
    for (double c : u) r.put<float>(static_cast<float>(c));
    for (double c : motion) r.put<float>(static_cast<float>(c));
    r.put<int16_t>(Hundredths(v));
    // V plus the colour index B-V gives the B magnitude: 5.00 and 0.65 make 5.65.
    r.put<int16_t>(Hundredths(v + bv));
    // Stays +infinity for a star without a usable parallax, even though the tree places it at
    // kFarDistance.
    r.put<float>(static_cast<float>(row.distance));
    r.put<float>(INFINITY);
    r.text(f[kSpectral]);
    // These tests must agree with the type chosen in BuildStarCatalogue: 1 is a plain star, 2 a
    // double, 6 a variable and 4 both. For type 4 the variable part comes before the double-star
    // part.
    const bool variable = type == 4 || type == 6;
    const bool twin = type == 2 || type == 4;
    if (variable) {
        // The minimum goes in before the maximum, the reverse of the column order in the table.
        r.put<int16_t>(Hundredths(TsvReader::number(f[kVarMin])));
        r.put<int16_t>(Hundredths(TsvReader::number(f[kVarMax])));
        r.put<float>(static_cast<float>(TsvReader::number(f[kVarPeriod])));
        const double epoch = TsvReader::number(f[kVarEpoch]);
        // Near 2.4 million a float moves in steps of a quarter day, so the epoch is stored as days
        // from J2000: 2448500.0 becomes -3945.0. The subtraction is done in double, before
        // precision is lost.
        r.put<float>(static_cast<float>(std::isfinite(epoch) ? epoch - kJ2000 : INFINITY));
        r.text(f[kVarType]);
    }
    if (twin) {
        r.put<int16_t>(int16_t(0x7FFF));
        // Arcseconds to radians; the angle on the next line goes from degrees to radians.
        r.put<float>(static_cast<float>(TsvReader::number(f[kWdsSeparation]) * M_PI / 180.0 / 3600.0));
        r.put<float>(static_cast<float>(TsvReader::number(f[kWdsAngle]) * M_PI / 180.0));
        r.put<float>(static_cast<float>(TsvReader::number(f[kWdsYear])));
        r.text("");
    }
    return r;
}

}  // namespace

// Reads every star first, since both the discoverer numbering and the region tree need the
// complete set. It then writes the discoverer table, builds the tree and adds the records region
// by region. The discoverer file is finished before the catalogue is begun, so it can be left
// behind when a later step fails.
bool BuildStarCatalogue(const std::string& table, const std::string& discoverersOut, const std::string& out)
{
    TsvReader in(table);
    if (!in.isOpen()) return false;
    std::vector<StarRow> rows;
    std::vector<std::string> f;
    std::set<std::string> codes;
    while (in.next(f)) {
        // Rows of another kind or width are passed over without a message.
        if (f.size() != kColumnCount || f[kKind] != "star") continue;
        StarRow row{f, {}, INFINITY};
        const double ra = TsvReader::number(f[kRa]), dec = TsvReader::number(f[kDec]);
        if (!std::isfinite(ra) || !std::isfinite(dec)) continue;
        const double parallax = TsvReader::number(f[kParallax]);
        // The parallax is in milliarcseconds, so 25 gives 40 parsecs. Zero and negative values
        // leave the distance infinite.
        if (std::isfinite(parallax) && parallax > 0) row.distance = 1000.0 / parallax;
        // Limits the place in the tree to kFarDistance. A parallax of 0.5 means 2000 parsecs, yet
        // the star stands at 1000; an unknown distance also ends up there. Without this the
        // starting cube would stretch to the most uncertain star.
        const double place = std::min(std::isfinite(row.distance) ? row.distance : kFarDistance, kFarDistance);
        row.position[0] = place * cos(dec) * cos(ra);
        row.position[1] = place * cos(dec) * sin(ra);
        row.position[2] = place * sin(dec);
        // The code is the part before the first space. The lookup further down cuts the string in
        // the same way, so it finds every code collected here.
        for (const std::string& d : TsvReader::list(f[kDiscoverers])) codes.insert(d.substr(0, d.find(' ')));
        rows.push_back(std::move(row));
    }

    // Double-star discoverer numbers carry the row of their discoverer in a table whose order the
    // file fixes: the codes in byte order, one per line of the table file written beside it.
    std::vector<std::string> codeList(codes.begin(), codes.end());
    std::map<std::string, int> rowOfCode;
    {
        FILE* table = fopen(discoverersOut.c_str(), "w");
        if (!table) {
            fprintf(stderr, "cannot write %s\n", discoverersOut.c_str());
            return false;
        }
        for (size_t i = 0; i < codeList.size(); i++) {
            // Rows count from 1, matching the line numbers of the file. Adding a code to the input
            // can shift the rows after it, so the table and the catalogue belong together.
            rowOfCode[codeList[i]] = static_cast<int>(i + 1);
            fprintf(table, "%s\n", codeList[i].c_str());
        }
        fclose(table);
    }

    std::vector<RegionTree::Item> items;
    for (const StarRow& row : rows) {
        // A star without a V magnitude is ranked as 30, behind the brighter ones; its record does
        // not get this value.
        const double v = TsvReader::number(row.f[kV], 30);
        // The distance is taken back from the position, so the absolute magnitude fits the place
        // where the star stands in the tree, including the limit.
        const double place = std::sqrt(row.position[0] * row.position[0] + row.position[1] * row.position[1] +
                                       row.position[2] * row.position[2]);
        // The distance modulus: magnitude 6 at 100 parsecs gives 6 - 5 * (2 - 1) = 1.
        const double absolute = v - 5 * (std::log10(place) - 1);
        // The apparent magnitude decides which region keeps the star, and the absolute one makes
        // up the region's range.
        items.push_back(
            {{row.position[0], row.position[1], row.position[2]}, static_cast<float>(v), static_cast<float>(absolute)});
    }
    const std::vector<RegionTree::Region> regions = RegionTree(RegionTree::Shape::kSpace, 1000, 9).build(items);

    CSkyDataWriter writer;
    AddRegions(writer, regions);
    for (const RegionTree::Region& region : regions) {
        for (size_t i : region.items) {
            const StarRow& row = rows[i];
            std::vector<int64_t> numbers;
            for (const std::string& text : TsvReader::list(row.f[kDesignations])) {
                const int64_t n = ParseStarDesignationValue(text.c_str(), 1);
                // Beyond 16 numbers, understood designations are dropped silently; the message is
                // for those that could not be parsed.
                if (n != 0 && numbers.size() < 16)
                    numbers.push_back(n);
                else if (n == 0)
                    fprintf(stderr, "HIP %s: designation \"%s\" not understood\n", row.f[kHip].c_str(), text.c_str());
            }
            // Discoverer numbers come after the other designations, so they are the first to be
            // lost when the 16 places run out.
            for (const std::string& d : TsvReader::list(row.f[kDiscoverers])) {
                const size_t space = d.find(' ');
                const long long number = atoll(d.c_str() + space + 1);
                // The upper limit keeps the number within four digits, so that it cannot run into
                // the row it is combined with: row 7 and number 2382 make 72382.
                if (number > 0 && number < 10000 && numbers.size() < 16)
                    numbers.push_back(
                        MakeCatalogNumber(kCatalogDiscoverer, rowOfCode[d.substr(0, space)] * 10000LL + number));
            }
            const bool variable = !row.f[kVarType].empty();
            const bool twin = !row.f[kWdsSeparation].empty();
            // A filled variable type or separation column decides which extra parts the record
            // has; StarRecord reads the same codes.
            const int type = variable && twin ? 4 : variable ? 6 : twin ? 2 : 1;
            const RecordBytes bytes = StarRecord(row, numbers, type);
            if (!AddRecordObject(writer, region.identifier, bytes)) {
                fprintf(stderr, "HIP %s: record not written\n", row.f[kHip].c_str());
                return false;
            }
        }
    }
    return WriteCatalogue(writer, out);
}

// Writes records of one fixed length for stars that have only a position and a magnitude. Each
// record is handed over in both byte orders, because the bytes are built here and not by
// AddRecordObject.
bool BuildFaintStarCatalogue(const std::string& table, const std::string& out)
{
    TsvReader in(table);
    if (!in.isOpen()) return false;
    struct Faint {
        float ra, dec, v;
    };
    std::vector<Faint> stars;
    std::vector<RegionTree::Item> items;
    std::vector<std::string> f;
    while (in.next(f)) {
        // The table has right ascension, declination and magnitude, in that order, with the angles
        // in radians.
        if (f.size() != 3) continue;
        const double ra = TsvReader::number(f[0]), dec = TsvReader::number(f[1]), v = TsvReader::number(f[2]);
        if (!std::isfinite(ra) || !std::isfinite(dec)) continue;
        // stars and items are filled in step, since the region tree returns indexes that are used
        // on stars.
        stars.push_back({static_cast<float>(ra), static_cast<float>(dec), static_cast<float>(v)});
        items.push_back(
            {{cos(dec) * cos(ra), cos(dec) * sin(ra), sin(dec)}, static_cast<float>(v), static_cast<float>(v)});
    }
    const std::vector<RegionTree::Region> regions = RegionTree(RegionTree::Shape::kSky, 2000, 8).build(items);
    CSkyDataWriter writer;
    // 18 bytes are the 8-byte number, two 4-byte coordinates and the 2-byte magnitude. The length
    // must agree with the puts, the size of big and the addRecord call.
    writer.setFixedRecordLength(18);
    AddRegions(writer, regions);
    for (const RegionTree::Region& region : regions)
        for (size_t i : region.items) {
            // No identifiers are known for these stars: their number stays 0 and enters no index.
            RecordBytes little;
            little.put<int64_t>(0)
                .put<float>(stars[i].ra)
                .put<float>(stars[i].dec)
                .put<int16_t>(Hundredths(stars[i].v));
            uint8_t big[18];
            const uint8_t* l = little.data();
            // Each field is reversed on its own, not the record as a whole: the number takes bytes
            // 0 to 7, the coordinates 8 to 11 and 12 to 15, and the magnitude 16 and 17. A change
            // to the fields above needs the same change here.
            for (int k = 0; k < 8; k++) big[k] = l[7 - k];
            for (int k = 0; k < 4; k++) big[8 + k] = l[11 - k];
            for (int k = 0; k < 4; k++) big[12 + k] = l[15 - k];
            big[16] = l[17];
            big[17] = l[16];
            // A negative result means that the record was refused, which ends the build before the
            // file is written.
            if (writer.addRecord(region.identifier, little.data(), big, 18) < 0) {
                fprintf(stderr, "faint star not written\n");
                return false;
            }
        }
    return WriteCatalogue(writer, out);
}
