// Test helpers: a settings tree written as the settings text the engine saves, and read back from
// such text, through the engine's own writer and reader.
#pragma once

#include "CSettings.h"

#include <cstdio>
#include <cstdlib>
#include <string>

inline std::string SettingsToText(const CSettings* list)
{
    char* text = nullptr;
    size_t size = 0;
    FILE* stream = open_memstream(&text, &size);
    if (!stream) return std::string();
    WriteCSettings(list, stream, 0);
    fclose(stream);
    std::string out(text, size);
    free(text);
    return out;
}

// Null for empty text or text that holds no settings.
inline CSettings* SettingsFromText(const std::string& text)
{
    FILE* stream = fmemopen(const_cast<char*>(text.data()), text.size(), "r");
    if (!stream) return nullptr;
    CSettings* list = ReadCSettings(stream);
    fclose(stream);
    return list;
}
