// Settings-tree fields shared by the sky-object classes: magnitudes x 100 with their unknown
// marker, reals written only when finite, and optional texts.
#pragma once

#include "CSettings.h"

#include <climits>
#include <cmath>
#include <cstdint>

constexpr int16_t kUnknownMagnitudeField = 0x7FFF;

// An integer key holding a magnitude x 100, written when known.
inline void AppendMagnitudeField(CSettings* list, const char* key, int16_t field)
{
    if (field != kUnknownMagnitudeField) CSettings::appendInt(list, key, field);
}

// A magnitude x 100; absent or outside the 16-bit range reads as unknown.
inline int16_t ReadMagnitudeField(const CSettings* list, const char* key)
{
    int value = CSettings::getInt(list, key, 0, kUnknownMagnitudeField);
    return value < INT16_MIN || value > INT16_MAX ? kUnknownMagnitudeField : static_cast<int16_t>(value);
}

inline void AppendFiniteDouble(CSettings* list, const char* key, double value)
{
    if (std::isfinite(value)) CSettings::appendDouble(list, key, value);
}

inline void AppendNonEmptyText(CSettings* list, const char* key, const char* text)
{
    if (text && *text) CSettings::appendString(list, key, text);
}

inline float ReadFloatSetting(const CSettings* list, const char* key, double defaultValue)
{
    return static_cast<float>(CSettings::getDouble(list, key, 0, defaultValue));
}
