/*
 * Turns prepared values, region lists and record bytes into calls on a catalogue writer that the
 * caller owns and fills before the final write.
 */
#include "CatalogueOutput.h"

#include <cmath>
#include <cstdio>
#include <memory>

#include "CSkyDataWriter.h"
#include "CSkyObject.h"
#include "RecordBytes.h"
#include "SkyObjects.h"

int16_t Hundredths(double magnitude)
{
    // The limit keeps the product inside 16 bits and clear of the marker: 6.5 gives 650, and
    // values near 300 stay within 30000, below 32767.
    return std::isfinite(magnitude) && std::fabs(magnitude) < 300 ? static_cast<int16_t>(std::lround(magnitude * 100))
                                                                  : int16_t(0x7FFF);
}

void AddRegions(CSkyDataWriter& writer, const std::vector<RegionTree::Region>& regions)
{
    for (const RegionTree::Region& r : regions)
        writer.addRegion(r.identifier, r.brightest, r.faintest, r.boxMin, r.boxMax);
}

bool AddRecordObject(CSkyDataWriter& writer, uint32_t region, const RecordBytes& bytes)
{
    if (bytes.size() == 0) return false;
    std::unique_ptr<CSkyObject> object(CreateSkyObject(bytes.data()[0]));
    // The reader must consume exactly the whole record, so one with leftover bytes is refused
    // before it reaches the writer.
    return object && object->readRecord(bytes.data(), bytes.size(), false) == bytes.size() &&
           writer.addObject(region, object.get()) >= 0;
}

bool WriteCatalogue(CSkyDataWriter& writer, const std::string& out)
{
    if (writer.write(out.c_str(), CSkyDataWriter::ByteOrder::kLittle, CSkyDataWriter::Form::kSingleFile)) return true;
    fprintf(stderr, "cannot write %s\n", out.c_str());
    return false;
}
