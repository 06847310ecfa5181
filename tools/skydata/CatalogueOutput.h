// Small pieces the catalogue builders share: magnitudes in hundredths, the region tree into the
// writer, objects made from record bytes, and the final write.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "RegionTree.h"

class CSkyDataWriter;
class RecordBytes;

// Magnitude x 100, or 0x7FFF when unknown.
int16_t Hundredths(double magnitude);
void AddRegions(CSkyDataWriter& writer, const std::vector<RegionTree::Region>& regions);
// Makes the object of the record's type code, reads the record into it and adds it (record and
// index entries) to a region; false when any step fails.
bool AddRecordObject(CSkyDataWriter& writer, uint32_t region, const RecordBytes& bytes);
// Writes a catalogue as the default sky ships it: one little-endian file whose name index is
// sorted by folded name, so that whole-name and prefix lookups on disk cost one read.
bool WriteCatalogue(CSkyDataWriter& writer, const std::string& out);
