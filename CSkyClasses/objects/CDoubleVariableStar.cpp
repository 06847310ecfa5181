/*
 * Combines the double-star and variable parts around a single shared star part. It chains the part
 * functions itself because CDoubleStar::readRecord and writeRecord would go straight from the star
 * part to the double part, leaving no place for the variable part between them.
 */
#include "CDoubleVariableStar.h"

size_t CDoubleVariableStar::readRecord(const uint8_t* bytes, size_t length, bool swap)
{
    size_t position = readVariablePart(bytes, readStarPart(bytes, length, swap), length, swap);
    return readDoublePart(bytes, position, length, swap);
}

size_t CDoubleVariableStar::writeRecord(uint8_t* bytes, size_t length, bool swap)
{
    size_t position = writeVariablePart(bytes, writeStarPart(bytes, length, swap), length, swap);
    return writeDoublePart(bytes, position, length, swap);
}

bool CDoubleVariableStar::readFromCSettings(const CSettings* list)
{
    if (!readStarSettings(list)) return false;
    readDoubleSettings(list);
    readVariableSettings(list);
    return true;
}

bool CDoubleVariableStar::writeToCSettings(CSettings* list)
{
    if (!writeStarSettings(list)) return false;
    writeDoubleSettings(list);
    writeVariableSettings(list);
    return true;
}
