// Packed catalogue numbers and the text forms of star designations.
//
// A catalogue number is one signed 64-bit value: a non-negative value holds the catalogue code in
// bits 56 to 63 and the number inside that catalogue in bits 0 to 55; a negative value is a GAIA
// source identifier (the value with its sign bit cleared), treated as catalogue code 128. A number
// of 0 inside a catalogue stands for the whole catalogue when the value is used as a pattern.
// Failure: 0 (no catalogue number); see README.md.
#pragma once

#include <cstddef>
#include <cstdint>

struct Vector3;

enum CatalogCode : int {
    kCatalogPlain = 0,
    kCatalogBayer = 1,
    kCatalogFlamsteed = 2,
    kCatalogVariableStar = 3,
    kCatalogHR = 4,
    kCatalogHD = 5,
    kCatalogSAO = 6,
    kCatalogBD = 7,
    kCatalogCoD = 8,
    kCatalogCPD = 9,
    kCatalogHIP = 20,
    kCatalogLuyten = 21,
    kCatalogLP = 22,
    kCatalogLTT = 23,
    kCatalogLHS = 24,
    kCatalogGiclas = 25,
    kCatalogGliese = 26,
    kCatalogDiscoverer = 30,
    kCatalogADS = 31,
    kCatalogWDS = 32,
    kCatalogGSC = 40,
    kCatalogGSCII = 41,
    kCatalogMessier = 50,
    kCatalogNGC = 51,
    kCatalogIC = 52,
    kCatalogCaldwell = 53,
    kCatalogCluster = 60,
    kCatalogNebula = 61,
    kCatalogLBN = 62,
    kCatalogBarnard = 63,
    kCatalogLDN = 64,
    kCatalogPK = 65,
    kCatalogPNG = 66,
    kCatalogUGC = 70,
    kCatalogUGCA = 71,
    kCatalogPGC = 72,
    kCatalogMCG = 73,
    kCatalogCGCG = 74,
    kCatalogESO = 75,
    kCatalogESOLV = 76,
    kCatalogArp = 77,
    kCatalogAbell = 78,
    kCatalogHickson = 79,
    kCatalogVV = 80,
    kCatalogMarkarian = 81,
    kCatalogArakelian = 82,
    kCatalogIRAS = 84,
    kCatalogSDSS = 90,
    kCatalog2MASS = 91,
    kCatalogGAIA = 128,
};

constexpr int kDesignationBufferSize = 256;

void SplitCatalogNumber(int64_t value, int* code, int64_t* number);
// code x 2^56 + number; for kCatalogGAIA the identifier with the sign bit set.
int64_t MakeCatalogNumber(int code, int64_t number);

// Case flag of the star parser's keywords, constellation names and Greek letters (off at start).
void SetDesignationCaseSensitive(bool on);
bool IsDesignationCaseSensitive();

// Formatters write into buffer (size bytes, always terminated) or, when buffer is null, into a
// 256-byte buffer of their own that stays valid until their next call. abbreviate selects the
// short form used for labels and settings trees (which parses back to the same number).
char* FormatCatalogNumber(int64_t value, char* buffer, size_t size, bool abbreviate);
char* FormatStarDesignation(int code, int64_t number, const Vector3* position, char* buffer, size_t size,
                            bool abbreviate);
char* FormatStarCatalogNumber(int64_t value, const Vector3* position, char* buffer, size_t size, bool abbreviate);
// Names in order, then the numbers (the first in long form, the rest short), joined by ", ".
char* FormatStarNameList(const int64_t* numbers, int count, const char* const* names, int nameCount, char* buffer,
                         size_t size);
// Appends ", " (when buffer is not empty) and item; nothing for a null or empty item.
void AppendListItem(char* buffer, const char* item, size_t size);

// Parsers: the count of values written (at most maximum). objectType is the sky-object type code
// (0 when unknown); the double-star discoverer parse runs only for 0 and the double-star types.
int ParseStarDesignation(const char* text, int objectType, int64_t* values, int maximum);
int64_t ParseStarDesignationValue(const char* text, int objectType);
// Any designation text (star, deep-sky or a plain integer) to one value, 0 when none.
int64_t ParseCatalogNumberText(const char* text);

int64_t ParseHRNumber(const char* text);
int64_t ParseHDNumber(const char* text);
int64_t ParseSAONumber(const char* text);
int64_t ParseHIPNumber(const char* text);
int64_t ParseADSNumber(const char* text);
int64_t ParseDiscovererNumber(const char* text);

int64_t ParseBayerText(const char* text);
int64_t ParseFlamsteedText(const char* text, bool allowWithoutConstellation);
int64_t ParseVariableStarText(const char* text, bool allowBareNumber);
int ParseDoubleStarDiscovererDesignation(const char* text, int64_t* values, int maximum, bool allowBareNumber);

bool CatalogNumberMatches(int64_t pattern, int64_t value);
// True when CatalogNumberMatches(pattern, v) holds for v == pattern alone, so that a lookup of
// pattern in numbers sorted ascending is a plain search for an equal number.
bool CatalogNumberMatchesOnlyItself(int64_t pattern);

const char* BayerLetterName(int index);
int BayerLetterIndex(char code);
const char* BayerLetterNameFromAbbreviation(char code);
int BayerLetterIndexFromWord(const char* word);
// Replaces a leading "$" and the letter code after it by the Greek name ("$a2 And" -> "Alpha2 And").
char* ExpandGreekLetterPrefix(char* text, size_t size);

// The Argelander letters of a variable-star index ("R", "RR", "AA", "V335"); "" for none.
const char* VariableStarLetters(int index);
int VariableStarIndexFromLetters(const char* text);

// 1 to 88 from an abbreviation or any prefix (over three characters) of a genitive, else 0.
int ConstellationIndexFromText(const char* text);

// The first word of text (up to the first blank) and the rest after the blanks that follow it,
// without trailing blanks. Both are copied into caller buffers of wordSize and restSize bytes.
void SplitFirstWord(const char* text, char* word, size_t wordSize, char* rest, size_t restSize);

// The double-star discoverer table: row n (1-based) is part of every code-30 number, so the rows
// must come in the order the catalogue files were written with. The engine holds no rows of its
// own; the table is installed by whoever loads it.
struct DoubleStarDiscoverer {
    const char* code;  // one to four characters ("STF")
    const char* names;  // comma-separated names; the first is used in the long form
};
void SetDoubleStarDiscovererTable(const DoubleStarDiscoverer* rows, int count);
int GetDoubleStarDiscovererCount();
