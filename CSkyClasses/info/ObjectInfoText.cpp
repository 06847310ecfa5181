// Helpers of the object information: rows, significant digits, the Moon's age and phase name,
// variability classes, object labels and HTML escaping.
#include "Calendars.h"
#include "CatalogNumbers.h"
#include "CConstellation.h"
#include "CMeteorShower.h"
#include "CObjectInfo.h"
#include "CSkyObject.h"
#include "CStar.h"
#include "DeepSkyDesignations.h"
#include "EngineBridge.h"
#include "EngineStrings.h"
#include "LunarTheory.h"
#include "ObjectInfoRows.h"
#include "SkyMath.h"
#include "SkyObjects.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

// The copy is made by strdup, so the row that receives it owns it and gives it back through free,
// as FreeObjectInfoStrings does. A null text stays null.
char* CopyOrNull(const char* text) { return text ? strdup(text) : nullptr; }

// A null text becomes an empty string. With size 0 there is no room even for the terminator, so
// nothing is written.
void CopyText(char* buffer, size_t size, const char* text)
{
    if (size > 0) SafeStrCopy(buffer, text ? text : "", size);
}

constexpr double kSynodicMonth = 29.53058770576;

}  // namespace

void SetObjectInfoString(SkyObjectInfoString* row, const char* label, const char* value)
{
    // An infinite date stands for a row without an instant.
    SetObjectInfoStringWithJD(row, label, value, INFINITY);
}

// The old pointers are overwritten, not freed, so a row that still owns texts has to go through
// FreeObjectInfoStrings first.
void SetObjectInfoStringWithJD(SkyObjectInfoString* row, const char* label, const char* value, double jd)
{
    if (!row) return;
    row->pLabel = CopyOrNull(label);
    row->pValue = CopyOrNull(value);
    row->jd = jd;
}

// Frees the texts but not the array, which stays with the caller. Because the pointers are set to
// null afterwards, a second call on the same rows does no harm.
void FreeObjectInfoStrings(SkyObjectInfoString* rows, int count)
{
    if (!rows) return;
    for (int i = 0; i < count; i++) {
        free(rows[i].pLabel);
        free(rows[i].pValue);
        rows[i].pLabel = rows[i].pValue = nullptr;
    }
}

// Keeps n digits after the leading one, n + 1 in all. With n = 2, 1234.5 has e = 3 and unit 10, so
// it is rounded to 1230 and printed without decimals; 0.01234 has e = -2 and unit 0.0001 and gives
// "0.0123".
char* FormatSignificantDigits(char* buffer, size_t size, int n, double x)
{
    if (!buffer || size == 0) return buffer;
    // Zero has no finite logarithm and infinities and NaN have no usable exponent, so they are
    // printed before log10 is reached.
    if (!std::isfinite(x) || x == 0.0) {
        snprintf(buffer, size, std::isfinite(x) ? "0" : "%f", x);
        return buffer;
    }
    const int e = static_cast<int>(std::floor(std::log10(std::fabs(x))));
    const double unit = std::pow(10.0, e - n);
    // The rounding has to be done on the number itself: the precision of %f cannot go below zero
    // decimals and so could not round 1234.5 to tens.
    const double rounded = std::round(x / unit) * unit;
    const int decimals = n - e > 0 ? n - e : 0;
    snprintf(buffer, size, "%.*f", decimals, rounded);
    return buffer;
}

// Days since the last new moon. The phase time is moved back by Delta T, given in seconds, to
// match the scale of x. If that new moon still lies ahead, the one before it is looked up from 30
// days earlier: with the next new moon 10 days ahead and the previous 29.5 days before that, the
// age is 19.5.
double GetMoonAge(double x)
{
    const double n = MoonPhaseTime(0, x);
    const double newMoon = n - DeltaT(0, n) / 86400.0;
    if (newMoon <= x) return x - newMoon;
    const double p = MoonPhaseTime(0, newMoon - 30.0);
    // No lunation lasts 30 days, so a larger gap means that the lookup landed one new moon too
    // early. The mean month is then subtracted from the known new moon instead.
    if (newMoon - p > 30.0) return x - (newMoon - kSynodicMonth);
    return x - (p - DeltaT(0, p) / 86400.0);
}

// The result points to one static buffer that the next call overwrites, so callers copy it, as
// getMoonElongation does.
const char* GetMoonPhaseName(double jd)
{
    static char name[256];
    struct Limit {
        double age;
        const char* key;
    };
    // Upper bounds in days, tested in rising order, so the first one above the age decides. The
    // quarters and the full moon get two days centred on multiples of a quarter month: 29.5306 / 4
    // = 7.3826 gives 6.3826 to 8.3826, and an age of 7 reads as First Quarter.
    static const Limit kLimits[] = {
        {1.0, "New Moon"},
        {6.38264692644001, "Waxing Crescent"},
        {8.38264692644, "First Quarter"},
        {13.76529385288, "Waxing Gibbous"},
        {15.76529385288, "Full Moon"},
        {21.14794077932, "Waning Gibbous"},
        {23.14794077932, "Last Quarter"},
        {28.53058770576, "Waning Crescent"},
    };
    const double age = GetMoonAge(jd);
    // Ages from 28.53 days on pass every limit and keep this value, so the month's last day counts
    // as new moon like its first.
    const char* key = "New Moon";
    for (const Limit& limit : kLimits) {
        if (age < limit.age) {
            key = limit.key;
            break;
        }
    }
    SafeStrCopy(name, LocalizeEngineString(key), sizeof name);
    return name;
}

// Looks up only the part before the first '+', '/' or ':', so "EA/SD" is found as "EA" with code
// 121 and "M:" as "M" with 52. The match is exact and case-sensitive; null and unknown types give
// 0. FindVariabilityClass relies on the codes staying grouped in ranges.
int VariableStarTypeCode(const char* type)
{
    struct Entry {
        const char* name;
        int code;
    };
    // General Catalogue of Variable Stars type abbreviations and the class codes the texts use.
    // RV Tauri stars share the code of RVA, so that they read as pulsating stars and not as RR
    // Lyrae stars.
    static const Entry kTypes[] = {
        {"FU", 1},      {"BE", 2},       {"GCAS", 3},      {"I", 4},         {"IA", 5},        {"IB", 6},
        {"IS", 7},      {"ISA", 8},      {"ISB", 9},       {"IT", 10},       {"IN", 11},       {"INA", 12},
        {"INB", 13},    {"INS", 14},     {"INT", 15},      {"INSA", 16},     {"INSB", 17},     {"INST", 18},
        {"IN(YY)", 19}, {"INT(YY)", 20}, {"INSB(YY)", 21}, {"INST(YY)", 22}, {"RCB", 23},      {"RS", 24},
        {"SDOR", 25},   {"GDOR", 26},    {"UV", 27},       {"UVN", 28},      {"WR", 29},       {"ACYG", 30},
        {"BCEP", 31},   {"BCEP(B)", 32}, {"BCEPS", 33},    {"BLBOO", 34},    {"CEP", 35},      {"CEP(B)", 36},
        {"DCEP", 37},   {"DCEP(B)", 38}, {"DCEPS", 39},    {"DCEPS(B)", 40}, {"CW", 41},       {"CWA", 42},
        {"CWB", 43},    {"DSCT", 44},    {"DSCT(B)", 45},  {"DSCTC", 46},    {"DSCTC(B)", 47}, {"L", 48},
        {"LB", 49},     {"LC", 50},      {"LPB", 51},      {"M", 52},        {"PVTEL", 53},    {"RR", 54},
        {"RRA", 55},    {"RRAB", 56},    {"RR(B)", 57},    {"RRC", 59},      {"RV", 60},       {"RVA", 60},
        {"RVB", 61},    {"SR", 62},      {"SRA", 63},      {"SRB", 64},      {"SRC", 65},      {"SRD", 66},
        {"SRS", 67},    {"SXPHE", 68},   {"SXPHE(B)", 69}, {"ZZ", 70},       {"ZZA", 71},      {"ZZB", 72},
        {"ZZO", 73},    {"ACV", 80},     {"ACVO", 81},     {"BY", 82},       {"ELL", 83},      {"FKCOM", 84},
        {"PSR", 85},    {"R", 86},       {"SXARI", 87},    {"AM", 90},       {"N", 91},        {"NA", 92},
        {"NAB", 93},    {"NB", 94},      {"NC", 95},       {"NL", 96},       {"NR", 97},       {"SN", 98},
        {"SNI", 99},    {"SNII", 100},   {"UG", 101},      {"UGSS", 102},    {"UGSU", 103},    {"UGZ", 104},
        {"ZAND", 105},  {"E", 120},      {"EA", 121},      {"EB", 122},      {"EW", 123},      {"EP", 124},
        {"X", 200},     {"XB", 201},     {"XF", 202},      {"XI", 203},      {"XJ", 204},      {"XND", 205},
        {"XNG", 206},   {"XP", 207},     {"XPR", 208},     {"XPRM", 209},    {"XM", 210},      {"XFND", 211},
        {"XNGP", 212},  {"XPM", 213},    {"BLLAC", 220},   {"CST", 221},     {"GAL", 222},     {"QSO", 223},
        {"S", 224},     {"*", 225},
    };
    if (!type) return 0;
    char head[33];
    size_t n = strcspn(type, "+/:");
    // Leaves room for the terminator in head. A type cut here cannot match by accident, since the
    // table's names are far shorter than 32 characters.
    if (n > 32) n = 32;
    memcpy(head, type, n);
    head[n] = 0;
    for (const Entry& entry : kTypes)
        if (strcmp(entry.name, head) == 0) return entry.code;
    return 0;
}

// The buffer is written only when a label is found. Other object types, and stars or deep-sky
// objects with neither name nor number, leave it as it was, so the caller has to preset it.
void FormatObjectLabel(CSkyObject* object, char* buffer, size_t size, int designationFlag, bool starProperNames,
                       bool deepSkyProperNames, bool constellationAbbreviations)
{
    if (!object || !buffer || size == 0) return;
    const int type = CSkyObject::getType(object);
    if (AsPlanet(object) || AsPlanetFeature(object)) {
        CopyText(buffer, size, object->getNameText());
        return;
    }
    if (CConstellation* c = AsConstellation(object)) {
        CopyText(buffer, size, constellationAbbreviations ? c->getAbbreviation() : c->getNameText());
        return;
    }
    if (CMeteorShower* shower = AsMeteorShower(object)) {
        CopyText(buffer, size, constellationAbbreviations ? shower->getAbbreviation() : shower->getNameText());
        return;
    }
    const bool deepSky = type >= 10 && type <= 29;
    if (!deepSky && !IsStarLikeType(type)) return;
    // One slot each is enough, because only the first name and the first number are ever shown.
    const char* names[1] = {nullptr};
    int64_t numbers[1] = {0};
    const int nameCount = GetObjectNames(object, names, 1);
    const int numberCount = GetObjectCatalogNumbers(object, numbers, 1);
    const bool proper = deepSky ? deepSkyProperNames : starProperNames;
    if (proper && nameCount > 0) {
        CopyText(buffer, size, names[0]);
    } else if (numberCount > 0 && numbers[0] != 0) {
        if (deepSky) {
            FormatDeepSkyCatalogNumber(numbers[0], buffer, size, designationFlag != 0);
        } else {
            double p[3];
            object->getPosition(p);
            const Vector3 position = {p[0], p[1], p[2]};
            FormatStarCatalogNumber(numbers[0], &position, buffer, size, designationFlag != 0);
        }
    } else if (nameCount > 0) {
        // Reached when proper names are switched off but there is no catalogue number: the name is
        // still better than no label.
        CopyText(buffer, size, names[0]);
    }
}

// Returns the length of the full escaped text without its terminator, even when the buffer is null
// or too small, so a first call can measure. "a<b" needs 6 and thus a buffer of 7; with size 5
// only "a" is written and 6 is still returned.
size_t EscapeHTML(char* buffer, size_t size, const char* text)
{
    size_t need = 0, used = 0;
    bool stopped = buffer == nullptr || size == 0;
    for (const char* p = text ? text : ""; *p; p++) {
        char one[2] = {*p, 0};
        const char* piece = one;
        switch (*p) {
        case '&': piece = "&amp;"; break;
        case '<': piece = "&lt;"; break;
        case '>': piece = "&gt;"; break;
        case '"': piece = "&quot;"; break;
        case '\'': piece = "&#39;"; break;
        default: break;
        }
        const size_t n = strlen(piece);
        need += n;
        // A piece is written whole or not at all, and nothing after a piece that did not fit, so
        // that a cut never leaves half an entity or half a UTF-8 character behind.
        if (!stopped && used + n < size) {
            memcpy(buffer + used, piece, n);
            used += n;
        } else {
            stopped = true;
        }
    }
    if (buffer && size > 0) {
        // Drop an unfinished UTF-8 sequence at the end.
        size_t end = used;
        while (end > 0 && (static_cast<unsigned char>(buffer[end - 1]) & 0xC0) == 0x80) end--;
        // The loop above has stepped over the trailing continuation bytes, so buffer[end - 1] is
        // the lead byte if the text ends in a multi-byte character. If only the first byte of a
        // two-byte character fitted, one byte is present where two are due, and it is dropped.
        if (end > 0 && (static_cast<unsigned char>(buffer[end - 1]) & 0x80)) {
            const unsigned char lead = static_cast<unsigned char>(buffer[end - 1]);
            const size_t length = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : 2;
            if (used - (end - 1) < length) used = end - 1;
        }
        // Pieces are copied only while used + n stays below size, so this index is always inside
        // the buffer.
        buffer[used] = 0;
    }
    return need;
}

bool IsBundleStyleSheet(const char* name)
{
    static const char* const kSheets[] = {"Onyx.css", "NightVision.css", "Classic.css"};
    if (!name) return false;
    for (const char* sheet : kSheets)
        if (strcmp(sheet, name) == 0) return true;
    return false;
}

// Returns a pointer into a static table, which must not be freed, or null for 0 and codes in no
// range. Code 28 stops at the flare stars before 1 to 29 is tried; code 60 misses RR Lyrae, which
// ends at 59, and falls through to the general pulsating row.
const VariabilityClass* FindVariabilityClass(int code)
{
    // First match wins, so the narrow ranges stand before the wide ones that hold them.
    static const VariabilityClass kClasses[] = {
        {2, 3, ", eruptive, Gamma Cas-type", "an eruptive, Gamma Cas-type variable star"},
        {27, 28, ", eruptive, flare star", "a flare star"},
        {1, 29, ", eruptive", "an eruptive variable star"},
        {35, 40, ", pulsating, Cepheid", "a pulsating Cepheid variable star"},
        {44, 47, ", pulsating, Delta Scuti-type", "a pulsating Delta Scuti-type variable star"},
        {48, 51, ", pulsating, long-period", "a pulsating long-period variable star"},
        {52, 52, ", pulsating, Mira-type", "a pulsating Mira-type variable star"},
        {54, 59, ", pulsating, RR Lyrae-type", "a pulsating RR Lyrae-type variable star"},
        {62, 67, ", pulsating, semi-regular", "a pulsating semi-regular variable star"},
        {30, 73, ", pulsating", "a pulsating variable star"},
        {80, 87, ", rotating", "a rotating variable star"},
        {91, 97, ", nova", "a nova"},
        {98, 100, ", supernova", "a supernova"},
        {90, 105, ", cataclysmic", "a cataclysmic variable"},
        {120, 124, ", eclipsing", "an eclipsing binary star"},
        {200, 213, ", X-ray", "an X-ray variable star"},
    };
    for (const VariabilityClass& c : kClasses)
        if (code >= c.first && code <= c.last) return &c;
    return nullptr;
}
