// The constellation file: one root region holding the 89 rows of the constellation table (label
// place, size and boundary of each) followed by the asterisms; the database loads it whole.
#include "SkyDataBuild.h"

#include <cmath>
#include <cstdio>
#include <vector>

#include "CatalogueOutput.h"
#include "CSkyDataWriter.h"
#include "RecordBytes.h"
#include "TsvReader.h"

namespace {

// The order is that of the table's fields; kColumnCount comes out as 10, the field count a row
// must have.
enum Column { kKind, kNumber, kName, kAbbreviation, kGenitive, kExtra, kRa, kDec, kDiameter, kPoints, kColumnCount };

}  // namespace

// Each row is packed into one byte record and added to region 0. The catalogue is written only
// after the last row, so a refused record ends the build with no write.
bool BuildConstellationCatalogue(const std::string& table, const std::string& out)
{
    TsvReader in(table);
    if (!in.isOpen()) return false;
    CSkyDataWriter writer;
    const float lo[3] = {-1, -1, -1}, hi[3] = {1, 1, 1};
    // The box from -1 to 1 on each axis encloses the whole unit sphere, so every direction falls
    // inside it.
    writer.addRegion(0, 0, 0, lo, hi);
    std::vector<std::string> f;
    while (in.next(f)) {
        if (f.size() != kColumnCount) continue;
        const double ra = TsvReader::number(f[kRa]), dec = TsvReader::number(f[kDec]);
        std::vector<float> points;
        for (const std::string& point : TsvReader::list(f[kPoints])) {
            // "x,y,z;x,y,z": the list splits on '|', so the points are split on ';' here.
            size_t start = 0;
            // For "1,0,0;0,1,0" (11 characters) the pieces start at 0 and 6, then start becomes 12
            // and the loop ends. An empty piece, as after a final ';', yields no three numbers and
            // is skipped.
            while (start <= point.size()) {
                size_t end = point.find(';', start);
                if (end == std::string::npos) end = point.size();
                const std::string one = point.substr(start, end - start);
                double x, y, z;
                if (sscanf(one.c_str(), "%lf,%lf,%lf", &x, &y, &z) == 3) {
                    points.push_back(static_cast<float>(x));
                    points.push_back(static_cast<float>(y));
                    points.push_back(static_cast<float>(z));
                }
                start = end + 1;
            }
        }
        RecordBytes r;
        // This byte must come first, since AddRecordObject picks the object's type from it.
        r.put<uint8_t>(static_cast<uint8_t>(TsvReader::number(f[kKind], 40)));
        r.put<int32_t>(static_cast<int32_t>(TsvReader::number(f[kNumber], 0)));
        r.text(f[kName]).text(f[kAbbreviation]).text(f[kGenitive]).text(f[kExtra]);
        // The label place is stored as a unit vector: right ascension 90 degrees and declination 0
        // give (0, 1, 0).
        for (double c : {cos(dec) * cos(ra), cos(dec) * sin(ra), sin(dec)}) r.put<float>(static_cast<float>(c));
        r.put<float>(static_cast<float>(TsvReader::number(f[kDiameter], 0)));
        // Coordinates are pushed in threes, so the division is exact: 6 floats make a count of 2.
        r.put<int32_t>(static_cast<int32_t>(points.size() / 3));
        for (float v : points) r.put<float>(v);
        if (!AddRecordObject(writer, 0, r)) {
            fprintf(stderr, "constellation %s not written\n", f[kName].c_str());
            return false;
        }
    }
    return WriteCatalogue(writer, out);
}
