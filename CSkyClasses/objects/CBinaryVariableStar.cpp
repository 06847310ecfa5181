/*
 * Joins the binary and variable star parts into one record and one settings list. In the record
 * the variable part comes straight after the star part, ahead of the double and binary parts, and
 * reading must follow that order because a part starts where the one before it ended. Settings are
 * looked up by key, and there the variable step runs last.
 */
#include "CBinaryVariableStar.h"

size_t CBinaryVariableStar::readRecord(const uint8_t* bytes, size_t length, bool swap)
{
    size_t position = readVariablePart(bytes, readStarPart(bytes, length, swap), length, swap);
    return readBinaryPart(bytes, readDoublePart(bytes, position, length, swap), length, swap);
}

size_t CBinaryVariableStar::writeRecord(uint8_t* bytes, size_t length, bool swap)
{
    size_t position = writeVariablePart(bytes, writeStarPart(bytes, length, swap), length, swap);
    return writeBinaryPart(bytes, writeDoublePart(bytes, position, length, swap), length, swap);
}

bool CBinaryVariableStar::readFromCSettings(const CSettings* list)
{
    if (!readStarSettings(list)) return false;
    readDoubleSettings(list);
    readBinarySettings(list);
    readVariableSettings(list);
    return true;
}

bool CBinaryVariableStar::writeToCSettings(CSettings* list)
{
    if (!writeStarSettings(list)) return false;
    writeDoubleSettings(list);
    writeBinarySettings(list);
    writeVariableSettings(list);
    return true;
}
