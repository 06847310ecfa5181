/*
 * Carries the orbit elements and the reference to the primary star between the object and two
 * outside forms, a binary record and a list of named settings. A record is read or written as star
 * part, double part and binary part in turn, with the position returned by one step handed to the
 * next. The settings path depends on the star step: when that fails, the double and binary keys
 * are left alone and the caller gets false. Unknown primary values are held as -1 and 0xFFFF.
 */
#include "CBinaryStar.h"

#include "ObjectSettingsFields.h"
#include "RecordVectors.h"

namespace {
// Indexed by the kT to kN enum, so both must keep the same order; otherwise an element would be
// stored under another one's key.
const char* const kElementKeys[] = {"T", "P", "A", "E", "I", "W", "N"};
}

template <typename Io>
void CBinaryStar::binaryFields(Io& io)
{
    // The order of these calls is the record layout, and one template serves both directions so
    // that reading and writing cannot drift apart.
    io.field(elements_);
    io.field(primaryRegion_);
    io.field(primaryIndex_);
}

size_t CBinaryStar::readBinaryPart(const uint8_t* bytes, size_t position, size_t length, bool swap)
{
    return ReadRecordFields(bytes, position, length, swap, [this](auto& io) { binaryFields(io); });
}

size_t CBinaryStar::writeBinaryPart(uint8_t* bytes, size_t position, size_t length, bool swap)
{
    return WriteRecordFields(bytes, position, length, swap, [this](auto& io) { binaryFields(io); });
}

size_t CBinaryStar::readRecord(const uint8_t* bytes, size_t length, bool swap)
{
    size_t position = readDoublePart(bytes, readStarPart(bytes, length, swap), length, swap);
    return readBinaryPart(bytes, position, length, swap);
}

size_t CBinaryStar::writeRecord(uint8_t* bytes, size_t length, bool swap)
{
    size_t position = writeDoublePart(bytes, writeStarPart(bytes, length, swap), length, swap);
    return writeBinaryPart(bytes, position, length, swap);
}

bool CBinaryStar::readFromCSettings(const CSettings* list)
{
    if (!readStarSettings(list)) return false;
    readDoubleSettings(list);
    readBinarySettings(list);
    return true;
}

bool CBinaryStar::writeToCSettings(CSettings* list)
{
    if (!writeStarSettings(list)) return false;
    writeDoubleSettings(list);
    writeBinarySettings(list);
    return true;
}

void CBinaryStar::readBinarySettings(const CSettings* list)
{
    for (int i = 0; i < kElementCount; i++) elements_[i] = ReadFloatSetting(list, kElementKeys[i], kUnknownFloat);
    primaryRegion_ = CSettings::getInt(list, "PrimaryRegion", 0, -1);
    int index = CSettings::getInt(list, "PrimaryIndex", 0, -1);
    // The range is tested before narrowing: 70000 becomes the unknown mark 0xFFFF, where a plain
    // cast would wrap it to 4464, a plausible but wrong index.
    primaryIndex_ = index < 0 || index > 0xFFFF ? 0xFFFF : static_cast<uint16_t>(index);
}

void CBinaryStar::writeBinarySettings(CSettings* list)
{
    for (int i = 0; i < kElementCount; i++) AppendFiniteDouble(list, kElementKeys[i], elements_[i]);
    // Unknown references are left out, and the defaults used in readBinarySettings bring the same
    // marks back.
    if (primaryRegion_ != -1) CSettings::appendInt(list, "PrimaryRegion", primaryRegion_);
    if (primaryIndex_ != 0xFFFF) CSettings::appendInt(list, "PrimaryIndex", primaryIndex_);
}

float CBinaryStar::getPeriastronYear() { return elements_[kT]; }
float CBinaryStar::getOrbitPeriod() { return elements_[kP]; }
float CBinaryStar::getOrbitSemiMajorAxis() { return elements_[kA]; }
float CBinaryStar::getOrbitEccentricity() { return elements_[kE]; }
float CBinaryStar::getOrbitInclination() { return elements_[kI]; }
float CBinaryStar::getPeriastronArgument() { return elements_[kW]; }
float CBinaryStar::getNodeAngle() { return elements_[kN]; }
int32_t CBinaryStar::getPrimaryRegion() { return primaryRegion_; }
void CBinaryStar::setPrimaryRegion(int32_t region) { primaryRegion_ = region; }
uint16_t CBinaryStar::getPrimaryIndex() { return primaryIndex_; }
void CBinaryStar::setPrimaryIndex(uint16_t index) { primaryIndex_ = index; }
