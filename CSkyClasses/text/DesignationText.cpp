#include "DesignationText.h"

#include <cctype>
#include <cstdio>
#include <cstring>

int CompareDesignationText(const char* a, const char* b, size_t n, bool caseSensitive)
{
    if (!a || !b) return a == b ? 0 : 1;
    if (caseSensitive) return n == 0 ? strcmp(a, b) : strncmp(a, b, n);
    return n == 0 ? strcasecmp(a, b) : strncasecmp(a, b, n);
}

std::string TrimSpaces(const char* text)
{
    if (!text) return std::string();
    const char* begin = text;
    while (*begin == ' ' || *begin == '\t') begin++;
    const char* end = begin + strlen(begin);
    while (end > begin && (end[-1] == ' ' || end[-1] == '\t')) end--;
    return std::string(begin, end);
}

char* TrimSpacesInPlace(char* text)
{
    if (!text || !*text) return text;
    char* first = text;
    while (*first == ' ') first++;
    if (!*first) return text;
    char* end = first + strlen(first);
    while (end > first && end[-1] == ' ') end--;
    *end = '\0';
    return first;
}

const char* FirstDigit(const char* text)
{
    while (*text && !isdigit(static_cast<unsigned char>(*text))) text++;
    return text;
}

const char* SplitDesignationPrefix(const char* text, char* prefix, size_t prefixSize)
{
    const char* digit = FirstDigit(text);
    const char* end = digit;
    if (*digit && end > text && (end[-1] == '+' || end[-1] == '-')) end--;
    while (end > text && (end[-1] == ' ' || end[-1] == '\t')) end--;
    size_t length = static_cast<size_t>(end - text);
    if (prefixSize > 0) {
        if (length >= prefixSize) length = prefixSize - 1;
        memcpy(prefix, text, length);
        prefix[length] = '\0';
    }
    return end;
}

const char* SplitBeforeFirstDigit(const char* text, char* prefix, size_t prefixSize)
{
    const char* digit = FirstDigit(text);
    size_t length = static_cast<size_t>(digit - text);
    while (length > 0 && (text[length - 1] == ' ' || text[length - 1] == '\t')) length--;
    if (prefixSize > 0) {
        if (length >= prefixSize) length = prefixSize - 1;
        memcpy(prefix, text, length);
        prefix[length] = '\0';
    }
    return digit;
}

bool HasOverlongNumber(const char* text)
{
    constexpr size_t kLongest = 9;  // every number of nine digits fits an int
    for (size_t run = 0; text && *text; text++) {
        run = isdigit(static_cast<unsigned char>(*text)) ? run + 1 : 0;
        if (run > kLongest) return true;
    }
    return false;
}

long long ReadDesignationInteger(const char* text)
{
    int v = 0;
    if (text && !HasOverlongNumber(text)) sscanf(text, "%d", &v);
    return v;
}
