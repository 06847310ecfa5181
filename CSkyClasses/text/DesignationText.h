// Small text helpers shared by the designation parsers and the planner's catalogue filter.
// Failure: 0 (nothing read); see README.md.
#pragma once

#include <string>

// 0 when the texts are equal, non-zero otherwise. n = 0 compares the whole texts, otherwise at
// most their first n characters; letters compare without regard to case unless caseSensitive.
// A null text equals only another null text.
int CompareDesignationText(const char* a, const char* b, size_t n, bool caseSensitive);

// A copy of text without its leading and trailing blanks (spaces and tabs); "" for null.
std::string TrimSpaces(const char* text);

// Removes trailing spaces in place and returns a pointer to the first character that is not a
// space. A null text, an empty text and a text of spaces only come back unchanged.
char* TrimSpacesInPlace(char* text);

// Splits a designation at its first digit: prefix receives the text before that digit, less a
// "+" or "-" standing directly before it and less trailing blanks; the result points to the
// number part, which starts where the prefix ends. Without digits the whole text is prefix.
const char* SplitDesignationPrefix(const char* text, char* prefix, size_t prefixSize);

// The first digit of text, or its terminator when it has none.
const char* FirstDigit(const char* text);

// The text before the first digit, less trailing blanks, into prefix; returns that digit (or the
// terminator). Used by the table parsers, which keep a sign as part of the prefix.
const char* SplitBeforeFirstDigit(const char* text, char* prefix, size_t prefixSize);

// One integer read with "%d" at the start of text (blanks skipped); 0 when none can be read or
// it has more digits than an int holds.
long long ReadDesignationInteger(const char* text);
// Whether text holds a run of more digits than an int holds (which "%d" would read as garbage).
bool HasOverlongNumber(const char* text);

inline bool InDesignationRange(long long v, long long low, long long high) { return v >= low && v <= high; }
