// The rows of one object-information build, for the object-information tests.
#pragma once

#include "CObjectInfo.h"

#include <cstring>
#include <string>

// The rows of one build, freed on the way out, with lookups by label.
struct InfoRows {
    SkyObjectInfoString rows[kObjectInfoCapacity + 1] = {};
    int count = 0;
    ~InfoRows() { FreeObjectInfoStrings(rows, count); }
    const SkyObjectInfoString* find(const char* label) const
    {
        for (int i = 0; i < count; i++)
            if (rows[i].pLabel && strcmp(rows[i].pLabel, label) == 0) return &rows[i];
        return nullptr;
    }
    std::string value(const char* label) const
    {
        const SkyObjectInfoString* row = find(label);
        return row ? row->pValue : "<missing>";
    }
    bool hasHeading(const char* title) const
    {
        for (int i = 0; i < count; i++)
            if (!rows[i].pLabel && strcmp(rows[i].pValue, title) == 0) return true;
        return false;
    }
};
