// Deep-sky catalogue numbers (codes 50 to 91): text forms and parsers, including the two
// umbrella codes over the tables of cluster catalogues (60) and nebula catalogues (61).
#pragma once

#include <cstddef>
#include <cstdint>

constexpr int kClusterCatalogCount = 102;
constexpr int kNebulaCatalogCount = 149;

// Writes into buffer, or into a 256-byte buffer of its own when buffer is null.
char* FormatDeepSkyDesignation(int code, int64_t number, char* buffer, size_t size, bool abbreviate);
// Empty text for code 0 or number 0.
char* FormatDeepSkyCatalogNumber(int64_t value, char* buffer, size_t size, bool abbreviate);
// Names first, then every catalogue number in long form, joined by ", ".
char* FormatDeepSkyNameList(const int64_t* numbers, int count, const char* const* names, int nameCount, char* buffer,
                            size_t size);

int ParseDeepSkyDesignation(const char* text, int objectType, int64_t* values, int maximum);
int64_t ParseDeepSkyDesignationValue(const char* text, int objectType);
int ParseClusterDesignation(const char* text, int64_t* values, int maximum);
int ParseNebulaDesignation(const char* text, int64_t* values, int maximum);

// Number-only parsers: the number read as the keyword of the catalogue reads it, or 0.
int64_t ParseMessierNumber(const char* text);
int64_t ParseCaldwellNumber(const char* text);
int64_t ParseNGCNumber(const char* text);
int64_t ParseICNumber(const char* text);
int64_t ParseLBNNumber(const char* text);
int64_t ParseLDNNumber(const char* text);
int64_t ParseUGCNumber(const char* text);
int64_t ParseUGCANumber(const char* text);
int64_t ParsePGCNumber(const char* text);
int64_t ParseArpNumber(const char* text);
int64_t ParseMarkarianNumber(const char* text);
int64_t ParseSDSSNumber(const char* text);
int64_t Parse2MASSNumber(const char* text);

// NGC and IC values without their suffix letter; any other value unchanged.
int64_t StripNGCSuffix(int64_t value);
// Equal numbers, or a pattern with number 0 inside its row and the same row.
bool ClusterNumbersMatch(int64_t pattern, int64_t number);
bool NebulaNumbersMatch(int64_t pattern, int64_t number);
