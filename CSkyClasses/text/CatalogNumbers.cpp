/*
 * Packs star designations into 64-bit values, prints them back as text and tests them against
 * patterns. Apart from GAIA, a value is a catalogue code above a 56-bit number, and each catalogue
 * has its own layout for that number, so its parser, formatter and matching case must use the same
 * multipliers. ParseStarDesignation tries the star readers in a fixed order, while deep-sky text
 * and codes go on to the deep-sky functions. The case flag and the discoverer table are shared
 * state, and the table must be set before discoverer names can be read or printed. Formatters
 * given a null buffer answer from static storage that a later call overwrites.
 */
#include "CatalogNumbers.h"

#include "Constellations.h"
#include "DeepSkyDesignations.h"
#include "DesignationText.h"
#include "EngineBridge.h"
#include "EngineStrings.h"

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

// The low 56 bits hold the number; the catalogue code sits in the seven bits above them, and the
// sign bit marks GAIA.
constexpr int64_t kNumberMask = (int64_t(1) << 56) - 1;
// Zones 0 to 89 of 60000 numbers each fill 0 to 5399999, so adding this offset records a '+' sign
// without touching zone or star.
constexpr int64_t kNorthDurchmusterung = 5400000;

struct GreekLetter {
    const char* name;
    // The letter written after '$' in abbreviated Bayer text, as in "$a" for Alpha.
    char code;
};

// The order is part of the packed format: a row's position plus one is the letter index stored in
// Bayer numbers, and the UTF-8 decoding in BayerLetterIndexFromWord counts on the alphabet's order
// too.
constexpr GreekLetter kGreekLetters[24] = {
    {"Alpha", 'a'}, {"Beta", 'b'},    {"Gamma", 'g'},   {"Delta", 'd'}, {"Epsilon", 'e'}, {"Zeta", 'z'},
    {"Eta", 'h'},   {"Theta", 'q'},   {"Iota", 'i'},    {"Kappa", 'k'}, {"Lambda", 'l'},  {"Mu", 'm'},
    {"Nu", 'n'},    {"Xi", 'x'},      {"Omicron", 'o'}, {"Pi", 'p'},    {"Rho", 'r'},     {"Sigma", 's'},
    {"Tau", 't'},   {"Upsilon", 'u'}, {"Phi", 'f'},     {"Chi", 'c'},   {"Psi", 'y'},     {"Omega", 'w'},
};

// Affects letter codes, Greek names, constellations, variable-star letters and catalogue keywords;
// discoverer codes and names are compared without regard to case whatever this says.
bool gCaseSensitive = false;
// The caller's rows, held by pointer and not copied, so they must outlive their use here. Row
// numbers in packed values start at 1, hence the [row - 1] wherever the table is read.
const DoubleStarDiscoverer* gDiscoverers = nullptr;
int gDiscovererCount = 0;

char gStarBuffer[kDesignationBufferSize];
// Kept apart from gStarBuffer so that a star text obtained with a null buffer survives a later
// FormatCatalogNumber call.
char gCatalogBuffer[kDesignationBufferSize];

constexpr auto InRange = InDesignationRange;

int CompareCased(const char* a, const char* b, size_t n) { return CompareDesignationText(a, b, n, gCaseSensitive); }

// The first name of a discoverer row (up to its first comma) into buffer.
void FirstDiscovererName(int row, char* buffer, size_t size)
{
    // The row is 1-based and must lie within the table. Null names count as empty text, and a name
    // too long for the buffer is cut to leave room for the terminator, so size must be at least 1.
    const char* names = gDiscoverers[row - 1].names ? gDiscoverers[row - 1].names : "";
    const char* comma = strchr(names, ',');
    size_t length = comma ? static_cast<size_t>(comma - names) : strlen(names);
    if (length >= size) length = size - 1;
    memcpy(buffer, names, length);
    buffer[length] = '\0';
}

// Number 0 is accepted and gives the bare catalogue code, which stands for the whole catalogue; an
// out-of-range number gives plain 0, meaning nothing was read.
int64_t InCatalog(int code, long long number, long long high)
{
    return InRange(number, 0, high) ? MakeCatalogNumber(code, number) : 0;
}

// A number-only text read as one integer, with the code when it is below the limit, else 0.
int64_t ParseNumberBelow(const char* text, int code, long long limit)
{
    // The overlong test has to come first, since the integer reader's result is trusted to be the
    // number that was written.
    if (!text || HasOverlongNumber(text)) return 0;
    return InCatalog(code, ReadDesignationInteger(text), limit - 1);
}

// Packs zone * 60000 + star, with the north offset for '+'. BD leaves room for a component letter
// by using star * 6 + suffix, at most 9999 * 6 + 5 = 59999, so a star never spills into the next
// zone. "+30 1234a" gives 5400000 + 1800000 + 7404 + 1 = 7207405. Empty text leaves the fields at
// 0 and so gives the whole catalogue.
int64_t ParseDurchmusterung(const char* numberPart, int code)
{
    // "%c" does not skip blanks as "%d" does, so a leading blank would be taken for the sign.
    const char* p = numberPart;
    while (*p == ' ' || *p == '\t') p++;
    // The sign is read as a character of its own because zones -0 and +0 are different and an
    // integer cannot tell them apart.
    char sign = 0, suffix = 0;
    int zone = 0, star = 0;
    if (code == kCatalogBD) {
        sscanf(p, "%c%d%d%c", &sign, &zone, &star, &suffix);
        if (!InRange(zone, 0, 89) || !InRange(star, 0, 9999)) return 0;
        const char* letters = "abnps";
        // strchr also finds the terminator, so without the test for a missing suffix index 6 would
        // come out and move the value on to the next star. An unknown letter counts as no suffix.
        const char* found = suffix ? strchr(letters, tolower(static_cast<unsigned char>(suffix))) : nullptr;
        int suffixIndex = found ? static_cast<int>(found - letters) + 1 : 0;
        return MakeCatalogNumber(code,
                                 (sign == '+' ? kNorthDurchmusterung : 0) + zone * 60000LL + star * 6LL + suffixIndex);
    }
    // These two catalogues carry no component letter, so the star number may use the zone's full
    // 60000 values.
    sscanf(p, "%c%d%d", &sign, &zone, &star);
    bool zoneOk = code == kCatalogCPD ? InRange(zone, -89, 89) : InRange(zone, 0, 89);
    if (!zoneOk || !InRange(star, 0, 59999)) return 0;
    // A zone written with a second sign is kept by its size so the value stays inside the zone range.
    return MakeCatalogNumber(code, (sign == '+' ? kNorthDurchmusterung : 0) + llabs(zone) * 60000LL + star);
}

// Joins two numbers as first * 1000 + second: "944-20" becomes 944020 and is printed back from the
// quotient and remainder by 1000. The second part must stay below 1000 or it would change the
// first.
int64_t ParseFirstSecond(const char* numberPart, int code)
{
    int first = 0, second = 0;
    sscanf(numberPart, "%d-%d", &first, &second);
    if (!InRange(first, 0, 9999) || !InRange(second, 0, 999)) return 0;
    return MakeCatalogNumber(code, first * 1000LL + second);
}

// Stores tenths, so "581" becomes 5810 and "65.1" becomes 651. A missing decimal part, or one
// above 9, is dropped and the whole number kept.
int64_t ParseGliese(const char* numberPart)
{
    int number = 0, decimal = 0;
    if (sscanf(numberPart, "%d.%d", &number, &decimal) < 2 || !InRange(decimal, 0, 9)) decimal = 0;
    if (!InRange(number, 0, 9999)) return 0;
    return MakeCatalogNumber(kCatalogGliese, number * 10LL + decimal);
}

// Packs region * 60610 + star * 5 + component; the largest star part, 12121 * 5 + 4 = 60609, just
// fits under one region. "1234-567-1" becomes 74792740 + 2835 + 1 = 74795576. Without a component
// the last factor stays 0, so a Tycho star without one and the same GSC star share a value.
// Regions and stars start at 1, so empty text is rejected.
int64_t ParseTycho(const char* numberPart, bool withComponent)
{
    int region = 0, star = 0, component = 0;
    // The separators are read but not checked, so another single character works in place of the
    // hyphen.
    char separator1 = 0, separator2 = 0;
    if (withComponent)
        sscanf(numberPart, "%d%c%d%c%d", &region, &separator1, &star, &separator2, &component);
    else
        sscanf(numberPart, "%d%c%d", &region, &separator1, &star);
    if (!InRange(region, 1, 9537) || !InRange(star, 1, 12121) || !InRange(component, 0, 4)) return 0;
    return MakeCatalogNumber(kCatalogGSC, region * 60610LL + star * 5LL + component);
}

int64_t ParseGSCII(const char* numberPart)
{
    char region[9] = {0};
    int number = 0;
    // Text with a region name is split after at most eight characters and the number is taken from
    // what follows: "N1230123 456" gives 456. A short plain number such as "12345" is swallowed
    // whole by "%8s", leaving the second field unread, so it is read again from the start.
    if (sscanf(numberPart, "%8s%d", region, &number) != 2) {
        number = 0;
        sscanf(numberPart, "%d", &number);
    }
    // A hyphen before the number is taken by "%d" as a minus sign; the size alone is kept.
    long long magnitude = llabs(number);
    return magnitude < 1000000 ? MakeCatalogNumber(kCatalogGSCII, magnitude) : 0;
}

int64_t ParseGAIA(const char* numberPart)
{
    long long identifier = 0;
    sscanf(numberPart, "%lld", &identifier);
    return MakeCatalogNumber(kCatalogGAIA, identifier);
}

// Packs hhmmm * 18000 + ddmm, with 9000 added for a northern declination; ddmm stays below 9000,
// so the two halves cannot meet. "06451-1643" gives 6451 * 18000 + 1643 = 116119643. The formatter
// restores the leading zeros that "%d" drops.
int64_t ParseWDS(const char* numberPart, int code)
{
    int hhmmm = 0, ddmm = 0;
    char sign = 0;
    sscanf(numberPart, "%d%c%d", &hhmmm, &sign, &ddmm);
    if (!InRange(hhmmm, 0, 23999) || !InRange(ddmm, 0, 8999)) return 0;
    return MakeCatalogNumber(code, hhmmm * 18000LL + (sign == '+' ? 9000 : 0) + ddmm);
}

// Names the number layouts. A reading picks the parser in ReadKeywordNumber and, together with the
// code, the printed keyword in StarPrefix; the code alone would not do, as "TYC" and "GSC" share
// one.
enum class Reading { Integer, Durchmusterung, Tycho, GSC, GSCII, GAIA, WDS, FirstSecond, Gliese };

struct StarKeyword {
    const char* keyword;
    int code;
    Reading reading;
    long long high;  // highest accepted number of an Integer reading
};

// The star catalogues' prefixes, for parsing and printing alike: a designation is printed with the
// first keyword of its catalogue and reading, so of two names for one catalogue ("HR" and "Yale",
// "GJ" and "Gliese") the first is the printed one.
constexpr StarKeyword kStarKeywords[] = {
    {"HR", kCatalogHR, Reading::Integer, 9110},
    {"Yale", kCatalogHR, Reading::Integer, 9110},
    {"SAO", kCatalogSAO, Reading::Integer, 258996},
    {"HD", kCatalogHD, Reading::Integer, 359083},
    {"BD", kCatalogBD, Reading::Durchmusterung, 0},
    {"CoD", kCatalogCoD, Reading::Durchmusterung, 0},
    {"CPD", kCatalogCPD, Reading::Durchmusterung, 0},
    {"HIP", kCatalogHIP, Reading::Integer, 120416},
    {"TYC", kCatalogGSC, Reading::Tycho, 0},
    {"GSC", kCatalogGSC, Reading::GSC, 0},
    {"GSCII", kCatalogGSCII, Reading::GSCII, 0},
    {"GAIA", kCatalogGAIA, Reading::GAIA, 0},
    {"WDS", kCatalogWDS, Reading::WDS, 0},
    {"ADS", kCatalogADS, Reading::Integer, 17180},
    {"LHS", kCatalogLHS, Reading::Integer, 9999},
    {"LTT", kCatalogLTT, Reading::Integer, 99999},
    {"LP", kCatalogLP, Reading::FirstSecond, 0},
    {"Luyten", kCatalogLuyten, Reading::FirstSecond, 0},
    {"GJ", kCatalogGliese, Reading::Gliese, 0},
    {"Gliese", kCatalogGliese, Reading::Gliese, 0},
    {"Giclas", kCatalogGiclas, Reading::FirstSecond, 0},
};

// The printed prefix of a catalogue read in the given way.
const char* StarPrefix(int code, Reading reading)
{
    // The first hit wins, so reordering the table changes what is printed. A code and reading
    // without a row give an empty prefix.
    for (const StarKeyword& k : kStarKeywords)
        if (k.code == code && k.reading == reading) return k.keyword;
    return "";
}

int64_t ReadKeywordNumber(const StarKeyword& k, const char* numberPart)
{
    switch (k.reading) {
    case Reading::Integer:
        // A number longer than an int holds is no star of these catalogues, not the whole one.
        return HasOverlongNumber(numberPart) ? 0 : InCatalog(k.code, ReadDesignationInteger(numberPart), k.high);
    case Reading::Durchmusterung: return ParseDurchmusterung(numberPart, k.code);
    case Reading::Tycho: return ParseTycho(numberPart, true);
    case Reading::GSC: return ParseTycho(numberPart, false);
    case Reading::GSCII: return ParseGSCII(numberPart);
    case Reading::GAIA: return ParseGAIA(numberPart);
    case Reading::WDS: return ParseWDS(numberPart, k.code);
    case Reading::FirstSecond: return ParseFirstSecond(numberPart, k.code);
    case Reading::Gliese: return ParseGliese(numberPart);
    }
    return 0;
}

// Variable-star letters: R..Z, then pairs RR..ZZ, then pairs AA..QZ over the alphabet without J.
constexpr char kPairAlphabet[] = "ABCDEFGHIKLMNOPQRSTUVWXYZ";  // 25 letters, no J
// With this many first letters the pairs number 25 + 24 + ... + 10 = 280, which fills indices 55
// to 334 exactly.
constexpr int kFirstPairLetters = 16;  // A to Q without J
// The last variable-star index: V335 to V99999 follow the 334 letter pairs.
constexpr int kLastVariableStarIndex = 99999;

// Returns -1 for J and for characters outside the alphabet. The test for '\0' is needed because
// strchr would find the terminator and report position 25.
int PairAlphabetIndex(char c)
{
    const char* found = c ? strchr(kPairAlphabet, c) : nullptr;
    return found ? static_cast<int>(found - kPairAlphabet) : -1;
}

// A null buffer selects the static one and replaces the caller's size with its size, so callers
// must use size only after this call.
char* StarOutput(char* buffer, size_t* size)
{
    if (buffer) return buffer;
    *size = sizeof gStarBuffer;
    return gStarBuffer;
}

}  // namespace

// Either output may be null. A negative value is a GAIA one: its sign bit is the mark and the
// other 63 bits are the identifier, so it has no code field to read.
void SplitCatalogNumber(int64_t value, int* code, int64_t* number)
{
    if (value < 0) {
        if (code) *code = kCatalogGAIA;
        if (number) *number = value & INT64_MAX;
        return;
    }
    if (code) *code = static_cast<int>(value >> 56);
    if (number) *number = value & kNumberMask;
}

// GAIA identifiers need more than 56 bits, so they take 63 and set the sign bit instead of storing
// a code. For the rest the code is cut to seven bits, which keeps the value non-negative, and the
// number is masked so that it cannot alter the code.
int64_t MakeCatalogNumber(int code, int64_t number)
{
    if (code == kCatalogGAIA)
        return static_cast<int64_t>(static_cast<uint64_t>(number & INT64_MAX) | (uint64_t(1) << 63));
    return (static_cast<int64_t>(code & 0x7F) << 56) + (number & kNumberMask);
}

void SetDesignationCaseSensitive(bool on) { gCaseSensitive = on; }
bool IsDesignationCaseSensitive() { return gCaseSensitive; }

void SetDoubleStarDiscovererTable(const DoubleStarDiscoverer* rows, int count)
{
    // Null rows or a count of zero or less clear the table. The count is then 0, which is what
    // keeps the loops and the formatter from reading through a null pointer.
    gDiscoverers = count > 0 ? rows : nullptr;
    gDiscovererCount = rows && count > 0 ? count : 0;
}

int GetDoubleStarDiscovererCount() { return gDiscovererCount; }

// ---- letters and constellations

const char* BayerLetterName(int index)
{
    // Indices 1 to 24 are Greek names, 25 to 50 are a to z and 51 to 67 are A to Q, so 53 gives
    // "C". Latin letters share this static text, which the next Latin letter overwrites; other
    // indices give an empty text.
    static char latin[2];
    if (index >= 1 && index <= 24) return LocalizeEngineString(kGreekLetters[index - 1].name);
    if (index >= 25 && index <= 50) {
        latin[0] = static_cast<char>('a' + index - 25);
    } else if (index >= 51 && index <= 67) {
        latin[0] = static_cast<char>('A' + index - 51);
    } else {
        return "";
    }
    latin[1] = '\0';
    return latin;
}

int BayerLetterIndex(char code)
{
    // The table's codes are lower case, so "$A" is understood when case is ignored and gives 0
    // when it is not.
    if (!gCaseSensitive) code = static_cast<char>(tolower(static_cast<unsigned char>(code)));
    for (int i = 0; i < 24; i++)
        if (kGreekLetters[i].code == code) return i + 1;
    return 0;
}

const char* BayerLetterNameFromAbbreviation(char code) { return BayerLetterName(BayerLetterIndex(code)); }

// Gives the index that BayerLetterName takes, or 0. Trailing digits and spaces are left out of the
// length, so "Pi2" is looked up as "Pi" and the caller reads the superscript itself.
int BayerLetterIndexFromWord(const char* word)
{
    if (!word) return 0;
    size_t length = strlen(word);
    while (length > 0 && (word[length - 1] == ' ' || isdigit(static_cast<unsigned char>(word[length - 1])))) length--;
    if (length == 0) return 0;
    // A Greek small letter typed as such ("α CMa"): alpha to omega in UTF-8, U+03B1 to U+03C9,
    // without the final sigma U+03C2, are the table's 24 letters in order.
    if (length == 2 && static_cast<unsigned char>(word[0]) == 0xCE && static_cast<unsigned char>(word[1]) >= 0xB1 &&
        static_cast<unsigned char>(word[1]) <= 0xBF)
        return static_cast<unsigned char>(word[1]) - 0xB1 + 1;
    // Pi, the 16th letter, starts the second lead byte at 0x80. The final sigma at 0x82 is
    // refused, and letters after it move down by one: sigma at 0x83 gives 3 + 16 - 1 = 18 and
    // omega at 0x89 gives 24.
    if (length == 2 && static_cast<unsigned char>(word[0]) == 0xCF && static_cast<unsigned char>(word[1]) >= 0x80 &&
        static_cast<unsigned char>(word[1]) <= 0x89 && static_cast<unsigned char>(word[1]) != 0x82)
        return static_cast<unsigned char>(word[1]) - 0x80 + 16 - (static_cast<unsigned char>(word[1]) > 0x82 ? 1 : 0);
    // A single Latin letter keeps its case even when case is ignored, since 'a' and 'A' are
    // different Bayer letters. R to Z are refused here because they are variable-star letters.
    if (length == 1) {
        char c = word[0];
        if (c >= 'a' && c <= 'z') return 25 + (c - 'a');
        if (c >= 'A' && c <= 'Q') return 51 + (c - 'A');
        return 0;
    }
    // The length is passed because the word still carries its digits. When a short word fits more
    // than one name, the first in table order is returned.
    for (int i = 0; i < 24; i++)
        if (CompareCased(word, LocalizeEngineString(kGreekLetters[i].name), length) == 0) return i + 1;
    return 0;
}

// Rewrites "$a2 CMa" in place as "Alpha2 CMa". Text that does not start with '$' and a letter code
// is left as it is; the result is cut to size, which must be the real room in text.
char* ExpandGreekLetterPrefix(char* text, size_t size)
{
    if (!text || text[0] != '$' || text[1] == '\0' || size == 0) return text;
    char rest[kDesignationBufferSize];
    // The remainder has to be saved before text is overwritten, because the name is usually longer
    // than the two characters it replaces.
    SafeStrCopy(rest, text + 2, sizeof rest);
    const char* name = BayerLetterNameFromAbbreviation(text[1]);
    char expanded[kDesignationBufferSize];
    SafeStrCopy(expanded, name, sizeof expanded);
    SafeStrCat(expanded, rest, sizeof expanded);
    SafeStrCopy(text, expanded, size);
    return text;
}

// Turns an index into letters, the reverse of VariableStarIndexFromLetters. The result is static
// and is overwritten by the next call; an index outside 1 to 99999 gives an empty text.
const char* VariableStarLetters(int index)
{
    static char letters[16];
    if (index >= 1 && index <= 9) {
        letters[0] = static_cast<char>('R' + index - 1);
        letters[1] = '\0';
        return letters;
    }
    if (index >= 10 && index <= 54) {
        int k = index - 10;
        // Row R has 9 pairs (RR to RZ), row S has 8 (SS to SZ) and so on, 45 in all. Index 20
        // starts with k = 10; row R takes 9, leaving 1, and row S then gives "ST".
        for (int first = 0; first < 9; first++) {
            int count = 9 - first;
            if (k < count) {
                letters[0] = static_cast<char>('R' + first);
                letters[1] = static_cast<char>('R' + first + k);
                letters[2] = '\0';
                return letters;
            }
            k -= count;
        }
    }
    if (index >= 55 && index <= 334) {
        int k = index - 55;
        // The same walk over the 25-letter alphabet: index 80 starts with k = 25, row A uses up
        // its 25 pairs, and the 0 left over gives "BB".
        for (int first = 0; first < kFirstPairLetters; first++) {
            int count = 25 - first;
            if (k < count) {
                letters[0] = kPairAlphabet[first];
                letters[1] = kPairAlphabet[first + k];
                letters[2] = '\0';
                return letters;
            }
            k -= count;
        }
    }
    if (index >= 335 && index <= kLastVariableStarIndex) {
        snprintf(letters, sizeof letters, "V%d", index);
        return letters;
    }
    return "";
}

int VariableStarIndexFromLetters(const char* text)
{
    if (!text || !*text) return 0;
    char upper[16];
    SafeStrCopy(upper, text, sizeof upper);
    if (!gCaseSensitive)
        for (char* c = upper; *c; c++) *c = static_cast<char>(toupper(static_cast<unsigned char>(*c)));
    if (upper[0] == 'V' && isdigit(static_cast<unsigned char>(upper[1]))) {
        // At most the digits of the last index: a longer number names no star.
        long index = 0;
        for (const char* c = upper + 1; *c; c++) {
            if (!isdigit(static_cast<unsigned char>(*c))) break;
            index = index * 10 + (*c - '0');
            // Testing inside the loop stops a long run of digits before the index can overflow.
            if (index > kLastVariableStarIndex) return 0;
        }
        return static_cast<int>(index);
    }
    size_t length = strlen(upper);
    if (length == 1 && upper[0] >= 'R' && upper[0] <= 'Z') return upper[0] - 'R' + 1;
    if (length != 2) return 0;
    char a = upper[0], b = upper[1];
    // The second letter may not come before the first. The rows ahead of it are summed as in
    // VariableStarLetters: "ST" is 10 + 9 for row R + 1 = 20.
    if (a >= 'R' && a <= 'Z' && b >= a && b <= 'Z') {
        int index = 10;
        for (char f = 'R'; f < a; f++) index += 'Z' - f + 1;
        return index + (b - a);
    }
    int ia = PairAlphabetIndex(a), ib = PairAlphabetIndex(b);
    // Refuses J, a first letter after Q and pairs in descending order such as "BA".
    if (ia < 0 || ia >= kFirstPairLetters || ib < ia) return 0;
    int index = 55;
    for (int f = 0; f < ia; f++) index += 25 - f;
    return index + (ib - ia);
}

// Returns a 1-based index so that 0 can mean no constellation; packed numbers store it in this
// form, and the formatter subtracts one again. Text of up to three bytes is tried as an
// abbreviation, longer text as a genitive.
int ConstellationIndexFromText(const char* text)
{
    if (!text || !*text) return 0;
    size_t length = strlen(text);
    for (int i = 0; i < kConstellationCount; i++) {
        bool match = length <= 3 ? CompareCased(text, GetConstellationAbbreviation(i), 3) == 0
                                 : CompareCased(text, GetConstellationGenitive(i), length) == 0;
        if (match) return i + 1;
    }
    return 0;
}

void SplitFirstWord(const char* text, char* word, size_t wordSize, char* rest, size_t restSize)
{
    // Both outputs are emptied first, so callers can read them even when text is null. A size of 0
    // leaves that output untouched.
    if (wordSize) word[0] = '\0';
    if (restSize) rest[0] = '\0';
    if (!text) return;
    while (*text == ' ' || *text == '\t') text++;
    const char* end = text;
    while (*end && *end != ' ' && *end != '\t') end++;
    if (wordSize) {
        size_t n = static_cast<size_t>(end - text);
        // A word too long for its buffer is cut, but the rest still starts after the whole word. "
        // Pi2  Ori " splits into "Pi2" and "Ori".
        if (n >= wordSize) n = wordSize - 1;
        memcpy(word, text, n);
        word[n] = '\0';
    }
    while (*end == ' ' || *end == '\t') end++;
    if (restSize) {
        SafeStrCopy(rest, end, restSize);
        size_t n = strlen(rest);
        while (n > 0 && (rest[n - 1] == ' ' || rest[n - 1] == '\t')) rest[--n] = '\0';
    }
}

// ---- formatting

char* FormatStarDesignation(int code, int64_t number, const Vector3* position, char* buffer, size_t size,
                            bool abbreviate)
{
    (void)position;  // the GSC II trixel name is not made here; the number alone is shown
    char* out = StarOutput(buffer, &size);
    if (size == 0) return out;
    out[0] = '\0';
    long long n = number;
    // Bayer, Flamsteed and variable-star numbers carry the 1-based constellation above 100000. For
    // the other catalogues this quotient means nothing and the text made from it is not used.
    int constellation = static_cast<int>(n / 100000);
    const char* constellationText = "";
    if (constellation >= 1 && constellation <= kConstellationCount)
        constellationText =
            abbreviate ? GetConstellationAbbreviation(constellation - 1) : GetConstellationGenitive(constellation - 1);
    switch (code) {
    case kCatalogBayer: {
        // The layout is constellation * 100000 + letter * 100 + superscript: 501602 is
        // constellation 5, letter 16 (Pi), superscript 2.
        int letter = static_cast<int>(n / 100 % 1000);
        long long superscript = n % 100;
        char letterText[64];
        // Greek letters alone have a '$' code; Latin ones are written as themselves in both forms.
        if (abbreviate && letter >= 1 && letter <= 24) {
            letterText[0] = '$';
            letterText[1] = kGreekLetters[letter - 1].code;
            letterText[2] = '\0';
        } else {
            SafeStrCopy(letterText, BayerLetterName(letter), sizeof letterText);
        }
        // Letter 0, as in a number that names just a constellation, leaves the output empty.
        if (!letterText[0]) break;
        if (superscript)
            snprintf(out, size, "%s%lld %s", letterText, superscript, constellationText);
        else
            snprintf(out, size, "%s %s", letterText, constellationText);
        break;
    }
    case kCatalogFlamsteed:
    case kCatalogVariableStar: {
        // A number without a star (a whole constellation) has no text; one without a
        // constellation is the star's part alone.
        char star[16];
        if (code == kCatalogFlamsteed)
            snprintf(star, sizeof star, "%lld", n % 100000);
        else
            SafeStrCopy(star, VariableStarLetters(static_cast<int>(n % 100000)), sizeof star);
        if (n % 100000 == 0 || !star[0]) break;
        // Without a constellation the format has one "%s" and the extra argument is ignored, which
        // avoids a trailing blank.
        snprintf(out, size, constellationText[0] ? "%s %s" : "%s", star, constellationText);
        break;
    }
    case kCatalogHR:
    case kCatalogHD:
    case kCatalogSAO:
    case kCatalogHIP:
    case kCatalogLTT:
    case kCatalogLHS:
    case kCatalogADS: snprintf(out, size, "%s %lld", StarPrefix(code, Reading::Integer), n); break;
    case kCatalogBD:
    case kCatalogCoD:
    case kCatalogCPD: {
        // Undoes ParseDurchmusterung: 7207405 is at or above the offset, so the sign is '+'; the
        // rest, 1807405, gives zone 30, then 7405 gives star 1234 and suffix 1, printed as "+30
        // 1234a".
        char sign = n >= kNorthDurchmusterung ? '+' : '-';
        long long rest = n % kNorthDurchmusterung;
        long long zone = rest / 60000;
        const char* name = StarPrefix(code, Reading::Durchmusterung);
        if (code == kCatalogBD) {
            long long star = rest % 60000 / 6;
            int suffix = static_cast<int>(rest % 6);
            if (suffix)
                snprintf(out, size, "%s %c%02lld %lld%c", name, sign, zone, star, "abnps"[suffix - 1]);
            else
                snprintf(out, size, "%s %c%02lld %lld", name, sign, zone, star);
        } else {
            snprintf(out, size, "%s %c%02lld %lld", name, sign, zone, rest % 60000);
        }
        break;
    }
    case kCatalogLuyten:
    case kCatalogLP:
    case kCatalogGiclas:
        snprintf(out, size, "%s %lld-%lld", StarPrefix(code, Reading::FirstSecond), n / 1000, n % 1000);
        break;
    case kCatalogGliese:
        if (n % 10)
            snprintf(out, size, "%s %lld.%lld", StarPrefix(code, Reading::Gliese), n / 10, n % 10);
        else
            snprintf(out, size, "%s %lld", StarPrefix(code, Reading::Gliese), n / 10);
        break;
    case kCatalogDiscoverer: {
        long long row = n / 10000;
        // Below 10000 there is no discoverer row to name. The comparison with the count also
        // covers an unset table, since row is at least 1 by then and the count is 0.
        if (n < 10000 || n > 14399999 || row > gDiscovererCount) break;
        char name[kDesignationBufferSize];
        if (abbreviate) {
            const char* discoverer = gDiscoverers[row - 1].code;
            SafeStrCopy(name, discoverer ? discoverer : "", sizeof name);
        } else {
            FirstDiscovererName(static_cast<int>(row), name, sizeof name);
        }
        // Number 0 is all of one discoverer's pairs, written as the discoverer alone.
        if (n % 10000 == 0)
            snprintf(out, size, "%s", name);
        else
            snprintf(out, size, "%s %lld", name, n % 10000);
        break;
    }
    case kCatalogWDS: {
        // A remainder of 9000 or more means a northern declination; taking it modulo 9000 gives
        // back ddmm.
        long long rest = n % 18000;
        snprintf(out, size, "%s %05lld%c%04lld", StarPrefix(code, Reading::WDS), n / 18000, rest >= 9000 ? '+' : '-',
                 rest % 9000);
        break;
    }
    case kCatalogGSC: {
        long long region = n / 60610, star = n % 60610 / 5, component = n % 5;
        // A component makes it a Tycho designation, none a GSC one, though both are stored under
        // the same code.
        if (component)
            snprintf(out, size, "%s %04lld-%04lld-%lld", StarPrefix(code, Reading::Tycho), region, star, component);
        else
            snprintf(out, size, "%s %04lld-%04lld", StarPrefix(code, Reading::GSC), region, star);
        break;
    }
    case kCatalogGSCII: snprintf(out, size, "%s %lld", StarPrefix(code, Reading::GSCII), n); break;
    case kCatalogGAIA: snprintf(out, size, "%s %lld", StarPrefix(code, Reading::GAIA), n); break;
    default: break;
    }
    return out;
}

char* FormatStarCatalogNumber(int64_t value, const Vector3* position, char* buffer, size_t size, bool abbreviate)
{
    int code;
    int64_t number;
    SplitCatalogNumber(value, &code, &number);
    // A whole catalogue has no star to name, so the output is emptied. FormatStarNameList counts
    // on this to skip such entries.
    if (code == 0 || number == 0) {
        char* out = StarOutput(buffer, &size);
        if (size) out[0] = '\0';
        return out;
    }
    return FormatStarDesignation(code, number, position, buffer, size, abbreviate);
}

// Sends the value to the star or deep-sky formatter by its code. A value with another code is
// printed whole as a decimal number, the form that ParseCatalogNumberText accepts as its last
// resort.
char* FormatCatalogNumber(int64_t value, char* buffer, size_t size, bool abbreviate)
{
    if (!buffer) {
        buffer = gCatalogBuffer;
        size = sizeof gCatalogBuffer;
    }
    if (size == 0) return buffer;
    int code;
    int64_t number;
    SplitCatalogNumber(value, &code, &number);
    if ((code >= 1 && code <= 41) || code == kCatalogGAIA)
        return FormatStarDesignation(code, number, nullptr, buffer, size, abbreviate);
    if (code >= 50 && code <= 91) return FormatDeepSkyDesignation(code, number, buffer, size, abbreviate);
    snprintf(buffer, size, "%lld", static_cast<long long>(value));
    return buffer;
}

// Expects a terminated buffer, as an empty one decides that no separator is written. Empty items
// are skipped, so no stray commas appear.
void AppendListItem(char* buffer, const char* item, size_t size)
{
    if (!item || !*item) return;
    if (buffer[0]) SafeStrCat(buffer, ", ", size);
    SafeStrCat(buffer, item, size);
}

char* FormatStarNameList(const int64_t* numbers, int count, const char* const* names, int nameCount, char* buffer,
                         size_t size)
{
    char* out = StarOutput(buffer, &size);
    if (size == 0) return out;
    out[0] = '\0';
    for (int i = 0; names && i < nameCount; i++) AppendListItem(out, names[i], size);
    // The first designation that yields text is written in full and later ones are abbreviated.
    // The flag is cleared after the empty check, so an unprintable number does not use up the full
    // form.
    bool first = true;
    for (int i = 0; numbers && i < count; i++) {
        // Each item needs its own buffer, because out may be the static star buffer that a null
        // argument would select.
        char item[kDesignationBufferSize];
        FormatStarCatalogNumber(numbers[i], nullptr, item, sizeof item, !first);
        if (!item[0]) continue;
        AppendListItem(out, item, size);
        first = false;
    }
    return out;
}

// ---- parsing

int64_t ParseBayerText(const char* text)
{
    char word[kDesignationBufferSize], rest[kDesignationBufferSize];
    SplitFirstWord(text, word, sizeof word, rest, sizeof rest);
    int constellation = ConstellationIndexFromText(rest);
    // A constellation is required, which keeps ordinary words from being read as Bayer letters.
    if (constellation == 0 || !word[0]) return 0;
    int letter = 0;
    long long superscript = 0;
    if (word[0] == '$') {
        letter = word[1] ? BayerLetterIndex(word[1]) : 0;
        // The '$' form stands for Greek letters and has no Latin ones.
        if (letter < 1 || letter > 24) return 0;
        if (word[1] && word[2] >= '1' && word[2] <= '9') superscript = atoll(word + 2);
    } else {
        letter = BayerLetterIndexFromWord(word);
        if (letter < 1) return 0;
        // The digits that end the word are the superscript ("Pi2", "Pi12"), as it is printed.
        size_t end = strlen(word), start = end;
        while (start > 0 && isdigit(static_cast<unsigned char>(word[start - 1]))) start--;
        // Checked before the conversion, so atoll sees two digits at most.
        if (end - start > 2) return 0;
        if (start < end) superscript = atoll(word + start);
    }
    // The superscript has two decimal digits in the packed number; 100 would turn into the next
    // letter.
    if (superscript > 99) return 0;
    return MakeCatalogNumber(kCatalogBayer, constellation * 100000LL + letter * 100LL + superscript);
}

int64_t ParseFlamsteedText(const char* text, bool allowWithoutConstellation)
{
    char word[kDesignationBufferSize], rest[kDesignationBufferSize];
    SplitFirstWord(text, word, sizeof word, rest, sizeof rest);
    int constellation = ConstellationIndexFromText(rest);
    if (constellation == 0 && !allowWithoutConstellation) return 0;
    // Refuses an empty word, a sign and a leading zero, so number 0 cannot arise here.
    if (word[0] < '1' || word[0] > '9') return 0;
    long long number = atoll(word);
    // The constellation starts at 100000, so a larger number would change it. When no
    // constellation is required, the value stays below 100000 and CatalogNumberMatches takes it as
    // that number in any constellation.
    if (number >= 100000) return 0;
    return MakeCatalogNumber(kCatalogFlamsteed, constellation * 100000LL + number);
}

int64_t ParseVariableStarText(const char* text, bool allowBareNumber)
{
    char word[kDesignationBufferSize], rest[kDesignationBufferSize];
    SplitFirstWord(text, word, sizeof word, rest, sizeof rest);
    int constellation = ConstellationIndexFromText(rest);
    if (constellation == 0 && !allowBareNumber) return 0;
    long long index = VariableStarIndexFromLetters(word);
    if (index == 0 && allowBareNumber) {
        index = text ? atoll(text) : 0;
        // Indices below 335 have letters as their names, so a bare number is accepted from 335 on.
        if (index < 335) return 0;
    }
    if (index < 1 || index > kLastVariableStarIndex) return 0;
    return MakeCatalogNumber(kCatalogVariableStar, constellation * 100000LL + index);
}

// Fills values with row * 10000 + number and returns how many were written; number 2382 in row 7
// is 72382. A code names one row, so the first hit ends the search. Failing that, the rows whose
// first name equals the prefix are gathered up to maximum.
int ParseDoubleStarDiscovererDesignation(const char* text, int64_t* values, int maximum, bool allowBareNumber)
{
    if (!text || !values || maximum <= 0) return 0;
    char prefix[kDesignationBufferSize];
    const char* digit = SplitBeforeFirstDigit(text, prefix, sizeof prefix);
    long long number = *digit ? atoll(digit) : 0;
    size_t length = strlen(prefix);
    // Four digits are all the room below the row; 10000 would name the next discoverer.
    if (number >= 10000) return 0;
    if (length == 0 && allowBareNumber) {
        // Row 0 means no particular discoverer, and matching then compares the number alone.
        values[0] = MakeCatalogNumber(kCatalogDiscoverer, number);
        return 1;
    }
    if (length <= 4) {
        for (int row = 1; row <= gDiscovererCount; row++) {
            if (CompareDesignationText(prefix, gDiscoverers[row - 1].code, 0, false) == 0) {
                values[0] = MakeCatalogNumber(kCatalogDiscoverer, row * 10000LL + number);
                return 1;
            }
        }
    }
    if (length < 3) return 0;
    int count = 0;
    char name[kDesignationBufferSize];
    for (int row = 1; row <= gDiscovererCount && count < maximum; row++) {
        FirstDiscovererName(row, name, sizeof name);
        if (CompareDesignationText(prefix, name, 0, false) == 0)
            values[count++] = MakeCatalogNumber(kCatalogDiscoverer, row * 10000LL + number);
    }
    return count;
}

int ParseStarDesignation(const char* text, int objectType, int64_t* values, int maximum)
{
    if (!text || !values || maximum <= 0) return 0;
    int count = 0;
    auto add = [&](int64_t v) {
        // Zero means that a reader found nothing. A whole catalogue still gets through, because
        // its code makes the value non-zero.
        if (v && count < maximum) values[count++] = v;
    };
    char prefix[kDesignationBufferSize];
    const char* numberPart = SplitDesignationPrefix(text, prefix, sizeof prefix);
    // isalpha needs an unsigned value; a plain char holding a UTF-8 byte could be negative.
    unsigned char first = static_cast<unsigned char>(text[0]);
    // 0xCE and 0xCF lead the UTF-8 Greek small letters.
    if (first == '$' || isalpha(first) || first == 0xCE || first == 0xCF) add(ParseBayerText(text));
    if (count < maximum && first >= '1' && first <= '9') add(ParseFlamsteedText(text, false));
    if (count < maximum && isalpha(first)) add(ParseVariableStarText(text, false));
    // The readers are not exclusive, so one text can give several values. Their order matters to
    // callers asking for a single value: Bayer, Flamsteed and variable-star readings come ahead of
    // catalogue keywords, and discoverers come last.
    for (const StarKeyword& k : kStarKeywords) {
        if (count >= maximum) break;
        if (CompareCased(prefix, k.keyword, 0) == 0) add(ReadKeywordNumber(k, numberPart));
    }
    if (count < maximum && (objectType == 0 || (objectType >= 2 && objectType <= 5)))
        count += ParseDoubleStarDiscovererDesignation(text, values + count, maximum - count, false);
    return count;
}

int64_t ParseStarDesignationValue(const char* text, int objectType)
{
    int64_t value = 0;
    return ParseStarDesignation(text, objectType, &value, 1) > 0 ? value : 0;
}

int64_t ParseCatalogNumberText(const char* text)
{
    if (!text) return 0;
    // A star reading takes precedence over a deep-sky one, and the text counts as an already
    // packed value when neither applies. Text without a leading number then gives 0.
    int64_t value = ParseStarDesignationValue(text, 0);
    if (value) return value;
    value = ParseDeepSkyDesignationValue(text, 0);
    if (value) return value;
    long long plain = 0;
    sscanf(text, "%lld", &plain);
    return plain;
}

// The limits here are exclusive, one above the highest numbers in kStarKeywords (9111 against
// 9110), so the two have to be changed together.
int64_t ParseHRNumber(const char* text) { return ParseNumberBelow(text, kCatalogHR, 9111); }
int64_t ParseHDNumber(const char* text) { return ParseNumberBelow(text, kCatalogHD, 359084); }
int64_t ParseSAONumber(const char* text) { return ParseNumberBelow(text, kCatalogSAO, 258997); }
int64_t ParseHIPNumber(const char* text) { return ParseNumberBelow(text, kCatalogHIP, 120417); }
int64_t ParseADSNumber(const char* text) { return ParseNumberBelow(text, kCatalogADS, 17181); }

// Unlike ParseStarDesignation, this accepts a number without a discoverer, and it returns the
// first row when several share a name.
int64_t ParseDiscovererNumber(const char* text)
{
    int64_t value = 0;
    return ParseDoubleStarDiscovererDesignation(text, &value, 1, true) > 0 ? value : 0;
}

// ---- matching

bool CatalogNumberMatches(int64_t pattern, int64_t value)
{
    if (pattern == value) return true;
    int patternCode, valueCode;
    int64_t p, v;
    SplitCatalogNumber(pattern, &patternCode, &p);
    SplitCatalogNumber(value, &valueCode, &v);
    if (patternCode != valueCode) return false;
    // A pattern of number 0 is the whole catalogue, whatever the catalogue's own scheme.
    if (p == 0) return true;
    switch (patternCode) {
    case kCatalogCluster: return ClusterNumbersMatch(p, v);
    case kCatalogNebula: return NebulaNumbersMatch(p, v);
    case kCatalogDiscoverer:
        // A pattern without a discoverer row matches that number under every discoverer.
        return (p % 10000 == 0 && p / 10000 == v / 10000) || (p < 10000 && v % 10000 == p);
    case kCatalogFlamsteed:
    case kCatalogVariableStar:
        // Pattern 500000 covers the whole of constellation 5; pattern 61 matches 500061 and the
        // same number in the other constellations.
        if (p % 100000 == 0) return p / 100000 == v / 100000;
        return p < 100000 && v % 100000 == p;
    // A pattern without a superscript takes in the stars that have one: 501600 matches 501602,
    // while 501602 matches just itself. The BD suffix and the GSC component below work in the same
    // way.
    case kCatalogBayer: return p % 100 == 0 && v - v % 100 == p;
    case kCatalogBD: return p % 6 == 0 && v - v % 6 == p;
    case kCatalogGSC: return p % 5 == 0 && v - v % 5 == p;
    case kCatalogNGC:
    case kCatalogIC: return p % 10 == 0 && StripNGCSuffix(value) == pattern;
    default: return false;
    }
}

// Tells whether a pattern can match no value but its own. Each special case in
// CatalogNumberMatches needs its counterpart here, since a catalogue without one falls to the
// default and is reported as exact.
bool CatalogNumberMatchesOnlyItself(int64_t pattern)
{
    int code;
    int64_t p;
    SplitCatalogNumber(pattern, &code, &p);
    if (p == 0) return false;
    // The negations of CatalogNumberMatches' cases that reach numbers other than the pattern.
    switch (code) {
    case kCatalogCluster:
    // Their matching is left to separate functions, so no cluster or nebula pattern is claimed to
    // be exact.
    case kCatalogNebula: return false;
    // Exact means that both row and number are given: 72382 qualifies, 70000 and 2382 do not.
    case kCatalogDiscoverer: return p % 10000 != 0 && p >= 10000;
    case kCatalogFlamsteed:
    case kCatalogVariableStar: return p % 100000 != 0 && p >= 100000;
    case kCatalogBayer: return p % 100 != 0;
    case kCatalogBD: return p % 6 != 0;
    case kCatalogGSC: return p % 5 != 0;
    case kCatalogNGC:
    case kCatalogIC: return p % 10 != 0;
    default: return true;
    }
}
