/*
 * Carries the variability data of a star between packed catalogue records, settings lists and the
 * getters. In a record the variable part follows the star part, so the record methods pass the
 * position returned by the star part into the variable part and return where that ends. One field
 * list serves both directions and keeps the two layouts equal. Settings take the same order, and
 * when the star keys fail the variable keys are not touched.
 */
#include "CVariableStar.h"

#include "Calendars.h"
#include "CSkyObjectWithName.h"
#include "ObjectSettingsFields.h"
#include "RecordVectors.h"

#include <cstdlib>

// The text belongs to this object and is released with free, so it must come from malloc-family
// memory.
CVariableStar::~CVariableStar() { free(variabilityType_); }

void CVariableStar::setVariabilityType(const char* text) { ReplaceOwnedText(&variabilityType_, text); }

template <typename Io>
void CVariableStar::variableFields(Io& io)
{
    // Order and member types fix the record layout: two 16-bit magnitudes, two floats, then the
    // text. Changing either makes existing records unreadable.
    io.field(minMagnitude_);
    io.field(maxMagnitude_);
    io.field(period_);
    io.field(epoch_);
    io.text(this, &CVariableStar::setVariabilityType, variabilityType_);
}

size_t CVariableStar::readVariablePart(const uint8_t* bytes, size_t position, size_t length, bool swap)
{
    return ReadRecordFields(bytes, position, length, swap, [this](auto& io) { variableFields(io); });
}

size_t CVariableStar::writeVariablePart(uint8_t* bytes, size_t position, size_t length, bool swap)
{
    return WriteRecordFields(bytes, position, length, swap, [this](auto& io) { variableFields(io); });
}

size_t CVariableStar::readRecord(const uint8_t* bytes, size_t length, bool swap)
{
    return readVariablePart(bytes, readStarPart(bytes, length, swap), length, swap);
}

size_t CVariableStar::writeRecord(uint8_t* bytes, size_t length, bool swap)
{
    return writeVariablePart(bytes, writeStarPart(bytes, length, swap), length, swap);
}

bool CVariableStar::readFromCSettings(const CSettings* list)
{
    if (!readStarSettings(list)) return false;
    readVariableSettings(list);
    return true;
}

bool CVariableStar::writeToCSettings(CSettings* list)
{
    if (!writeStarSettings(list)) return false;
    writeVariableSettings(list);
    return true;
}

void CVariableStar::readVariableSettings(const CSettings* list)
{
    minMagnitude_ = ReadMagnitudeField(list, "Minmag");
    maxMagnitude_ = ReadMagnitudeField(list, "Maxmag");
    period_ = ReadFloatSetting(list, "Period", kUnknownFloat);
    epoch_ = ReadFloatSetting(list, "Epoch", kUnknownFloat);
    // Earlier documents of variable double stars hold the component designation as the first
    // "Vartype" and the variability type as the second.
    int occurrence = IsDoubleStarType(type_) && !CSettings::findNode(list, "Components", 0) &&
                             CSettings::countNodes(list, "Vartype") >= 2
                         ? 1
                         : 0;
    // The index counts from 0, so 1 picks the second "Vartype".
    setVariabilityType(CSettings::getString(list, "Vartype", occurrence, ""));
}

void CVariableStar::writeVariableSettings(CSettings* list)
{
    AppendMagnitudeField(list, "Minmag", minMagnitude_);
    AppendMagnitudeField(list, "Maxmag", maxMagnitude_);
    // An unknown period or epoch is infinite and therefore gets no key; reading restores it
    // through the kUnknownFloat default.
    AppendFiniteDouble(list, "Period", period_);
    AppendFiniteDouble(list, "Epoch", epoch_);
    AppendNonEmptyText(list, "Vartype", variabilityType_);
}

float CVariableStar::getMinMagnitude() { return MagnitudeFromField(minMagnitude_); }
float CVariableStar::getMaxMagnitude() { return MagnitudeFromField(maxMagnitude_); }
float CVariableStar::getPeriod() { return period_; }
// Held as an offset because a float near 2451545 has steps of a quarter day. The sum is formed in
// double, and infinity stays infinite.
double CVariableStar::getEpoch() { return epoch_ + kJ2000; }
const char* CVariableStar::getVariabilityType() { return variabilityType_ ? variabilityType_ : ""; }
