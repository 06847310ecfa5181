/*
 * Reads and writes a star that carries a double-star part, either as a binary record or as a
 * settings list. In both forms the star part inherited from CStar goes first and the double-star
 * part follows it: the record functions pass the position reached by one part to the next, and the
 * settings functions stop when the star part fails. The components text is owned by the object, so
 * it is replaced through setComponents and released in the destructor.
 */
#include "CDoubleStar.h"

#include "CSkyObjectWithName.h"
#include "ObjectSettingsFields.h"
#include "RecordVectors.h"

#include <cstdlib>

CDoubleStar::~CDoubleStar() { free(components_); }

void CDoubleStar::setComponents(const char* text) { ReplaceOwnedText(&components_, text); }

// One field list serves both directions, so reading and writing cannot drift apart. The order of
// these calls is the record layout, whatever order the members are declared in; moving a line
// changes the format in both directions at once.
template <typename Io>
void CDoubleStar::doubleFields(Io& io)
{
    io.field(companionMagnitude_);
    io.field(separation_);
    io.field(positionAngle_);
    io.field(positionAngleEpoch_);
    // The text goes with its setter because components_ is an owned pointer and cannot be filled
    // in place like the numbers.
    io.text(this, &CDoubleStar::setComponents, components_);
}

size_t CDoubleStar::readDoublePart(const uint8_t* bytes, size_t position, size_t length, bool swap)
{
    return ReadRecordFields(bytes, position, length, swap, [this](auto& io) { doubleFields(io); });
}

size_t CDoubleStar::writeDoublePart(uint8_t* bytes, size_t position, size_t length, bool swap)
{
    return WriteRecordFields(bytes, position, length, swap, [this](auto& io) { doubleFields(io); });
}

size_t CDoubleStar::readRecord(const uint8_t* bytes, size_t length, bool swap)
{
    return readDoublePart(bytes, readStarPart(bytes, length, swap), length, swap);
}

size_t CDoubleStar::writeRecord(uint8_t* bytes, size_t length, bool swap)
{
    return writeDoublePart(bytes, writeStarPart(bytes, length, swap), length, swap);
}

bool CDoubleStar::readFromCSettings(const CSettings* list)
{
    if (!readStarSettings(list)) return false;
    readDoubleSettings(list);
    return true;
}

bool CDoubleStar::writeToCSettings(CSettings* list)
{
    if (!writeStarSettings(list)) return false;
    writeDoubleSettings(list);
    return true;
}

void CDoubleStar::readDoubleSettings(const CSettings* list)
{
    companionMagnitude_ = ReadMagnitudeField(list, "Commag");
    separation_ = ReadFloatSetting(list, "Sep", kUnknownFloat);
    positionAngle_ = ReadFloatSetting(list, "Pa", kUnknownFloat);
    positionAngleEpoch_ = ReadFloatSetting(list, "Pa_epoch", kUnknownFloat);
    // A variable double star with a single "Vartype" gets no components from it: that one value
    // belongs to the variable part. With two, index 0 is the components.
    const char* components = CSettings::getValue(list, "Components", 0);
    // Earlier documents wrote the components as "Vartype": the only one of a double star without
    // a variable part, the first of two for a variable one.
    if (!components && (!IsVariableStarType(type_) || CSettings::countNodes(list, "Vartype") >= 2))
        components = CSettings::getValue(list, "Vartype", 0);
    setComponents(components);
}

void CDoubleStar::writeDoubleSettings(CSettings* list)
{
    AppendMagnitudeField(list, "Commag", companionMagnitude_);
    AppendFiniteDouble(list, "Sep", separation_);
    AppendFiniteDouble(list, "Pa", positionAngle_);
    AppendFiniteDouble(list, "Pa_epoch", positionAngleEpoch_);
    AppendNonEmptyText(list, "Components", components_);
}

float CDoubleStar::getCompanionMagnitude() { return MagnitudeFromField(companionMagnitude_); }
float CDoubleStar::getSeparation() { return separation_; }
float CDoubleStar::getPositionAngle() { return positionAngle_; }
float CDoubleStar::getPositionAngleEpoch() { return positionAngleEpoch_; }
const char* CDoubleStar::getComponents() { return components_ ? components_ : ""; }
