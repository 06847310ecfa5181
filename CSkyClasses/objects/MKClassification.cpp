// Spectral-type parsing and the stellar calibration table.
#include "MKClassification.h"

#include <cmath>
#include <cstdint>
#include <cstring>

namespace {

// A letter's index becomes the tens of the spectral code, so the order must match the codes in the
// table below. R, N, S and C give 80 and above, past the last row at 78, and find no parameters.
constexpr char kClassLetters[] = "WOBAFGKMRNSC";

// One calibration point: the two codes form the search key, the remaining values are interpolated
// between neighbouring rows. The luminosity codes present are 3, 6, 8 and 10.
struct StellarParameterRow {
    int32_t spectralCode;
    int32_t luminosityCode;
    float absoluteMagnitude;
    float colorIndex;
    float temperature;
    // In magnitudes; added to the visual absolute magnitude it gives the bolometric one.
    float bolometricCorrection;
    float mass;
};

// Ordered by luminosity code, then by spectral code: supergiants (Iab), giants (III), dwarfs (V)
// and white dwarfs.
constexpr StellarParameterRow kStellarParameters[] = {
    {15, 3, -6.6f, -0.31f, 40300, -3.9f, 70},    {19, 3, -6.5f, -0.27f, 32000, -3.18f, 28},
    {20, 3, -6.4f, -0.23f, 26000, -2.5f, 25},    {22, 3, -6.4f, -0.17f, 17600, -1.58f, 22},
    {25, 3, -6.2f, -0.1f, 13600, -0.95f, 20},    {28, 3, -6.2f, -0.03f, 11100, -0.66f, 17},
    {30, 3, -6.3f, -0.01f, 9980, -0.41f, 16},    {32, 3, -6.5f, 0.03f, 9380, -0.28f, 14},
    {35, 3, -6.6f, 0.09f, 8610, -0.13f, 13},     {40, 3, -6.6f, 0.17f, 7460, -0.01f, 12},
    {42, 3, -6.6f, 0.23f, 7030, 0, 11},          {45, 3, -6.6f, 0.32f, 6370, -0.03f, 10},
    {48, 3, -6.5f, 0.56f, 5750, -0.09f, 10},     {50, 3, -6.4f, 0.76f, 5370, -0.15f, 10},
    {52, 3, -6.3f, 0.87f, 5190, -0.21f, 11},     {55, 3, -6.2f, 1.02f, 4930, -0.33f, 12},
    {58, 3, -6.1f, 1.14f, 4700, -0.42f, 12},     {60, 3, -6, 1.25f, 4550, -0.5f, 13},
    {62, 3, -5.9f, 1.36f, 4310, -0.61f, 13},     {65, 3, -5.8f, 1.6f, 3990, -1.01f, 13},
    {70, 3, -5.6f, 1.67f, 3620, -1.29f, 13},     {72, 3, -5.6f, 1.71f, 3370, -1.62f, 19},
    {75, 3, -5.6f, 1.8f, 2880, -3.47f, 25},

    {20, 6, -5.1f, -0.3f, 29000, -2.9f, 20},     {25, 6, -2.2f, -0.17f, 15000, -1.3f, 7},
    {30, 6, 0, -0.03f, 10100, -0.4f, 4},         {35, 6, 0.5f, 0.15f, 10100, -0.3f, 2},
    {50, 6, 1, 0.65f, 5850, -0.2f, 1},           {55, 6, 0.9f, 0.86f, 5050, -0.34f, 1.1f},
    {58, 6, 0.8f, 0.94f, 4800, -0.42f, 1.1f},    {60, 6, 0.7f, 1, 4660, -0.5f, 1.1f},
    {62, 6, 0.5f, 1.16f, 4390, -0.61f, 1.2f},    {65, 6, -0.2f, 1.5f, 4050, -1.02f, 1.2f},
    {70, 6, -0.4f, 1.56f, 3690, -1.25f, 1.2f},   {72, 6, -0.6f, 1.6f, 3540, -1.62f, 1.2f},
    {75, 6, -0.3f, 1.63f, 3380, -2.48f, 1.2f},

    {15, 8, -5.7f, -0.33f, 42000, -4.4f, 60},    {18, 8, -4.5f, -0.31f, 34000, -3.33f, 23},
    {20, 8, -4, -0.3f, 30000, -3.16f, 17.5f},    {22, 8, -2.45f, -0.24f, 20900, -2.35f, 7.6f},
    {25, 8, -1.2f, -0.17f, 15200, -1.46f, 5.9f}, {28, 8, -0.25f, -0.11f, 11400, -0.8f, 3.8f},
    {30, 8, 0.65f, -0.02f, 9790, -0.3f, 2.9f},   {32, 8, 1.3f, 0.05f, 9000, -0.2f, 2.5f},
    {35, 8, 1.95f, 0.15f, 8180, -0.15f, 2},      {40, 8, 2.7f, 0.3f, 7300, -0.09f, 1.6f},
    {42, 8, 3.5f, 0.35f, 7000, -0.11f, 1.5f},    {45, 8, 3.6f, 0.44f, 6650, -0.14f, 1.4f},
    {48, 8, 4, 0.52f, 6250, -0.16f, 1.2f},       {50, 8, 4.4f, 0.58f, 5940, -0.18f, 1.05f},
    {52, 8, 4.7f, 0.63f, 5790, -0.2f, 1},        {55, 8, 5.1f, 0.68f, 5560, -0.21f, 0.92f},
    {58, 8, 5.5f, 0.74f, 5310, -0.4f, 0.86f},    {60, 8, 5.9f, 0.81f, 5150, -0.31f, 0.79f},
    {62, 8, 6.4f, 0.91f, 4830, -0.42f, 0.74f},   {65, 8, 7.35f, 1.15f, 4410, -0.72f, 0.67f},
    {70, 8, 8.8f, 1.4f, 3840, -1.38f, 0.51f},    {72, 8, 9.9f, 1.49f, 3520, -1.89f, 0.4f},
    {75, 8, 12.3f, 1.64f, 3170, -2.73f, 0.21f},  {78, 8, 16, 1.8f, 2640, -4.1f, 0.06f},

    {20, 10, 11, -0.25f, 30000, -4.1f, 1},       {30, 10, 11.5f, -0.02f, 10000, -0.3f, 1},
    {40, 10, 12, 0.52f, 7300, -0.09f, 1},        {50, 10, 13, 0.68f, 6000, -0.18f, 1},
    {60, 10, 15, 0.81f, 4000, -0.72f, 1},
};
constexpr int kRowCount = sizeof kStellarParameters / sizeof kStellarParameters[0];
// Adding or removing a row requires changing this number too. The row order matters as much as the
// count, since the lookup scans forward and relies on both codes ascending.
static_assert(kRowCount == 65);

// base + fraction x (next - base) in single precision, as one fused operation.
void Interpolate(float* out, float base, float next, float fraction)
{
    // A fraction of 0 gives exactly the base value. A null output is skipped, so callers can ask
    // for just the values they need.
    if (out) *out = fmaf(fraction, next - base, base);
}

}  // namespace

int ParseSpectralClass(const char* text)
{
    if (!text) return 0;
    // The first capital class letter decides, and lower-case prefixes are passed over: "dM4" skips
    // the d and gives 74. The loop ends before the terminator, which strchr would otherwise match.
    for (const char* c = text; *c; c++) {
        const char* letter = strchr(kClassLetters, *c);
        if (!letter) continue;
        int code = 10 * static_cast<int>(letter - kClassLetters);
        // Just one digit directly after the letter counts, so "G2.5V" gives 52 and a letter
        // without a digit gets subclass 0.
        if (c[1] >= '0' && c[1] <= '9') code += c[1] - '0';
        return code;
    }
    return 0;
}

int ParseLuminosityClass(const char* text)
{
    if (!text) return 0;
    for (const char* c = text; *c; c++) {
        switch (*c) {
        case 'g': return 6;
        case 'd':
        case 'V': return 8;
        case 'I':
            // Longer forms are told apart by looking ahead from the I, before the loop could see a
            // later V: "IV" gives 7, not 8. The third character is examined just when the second
            // matched a letter, so the lookahead stays within the terminated text.
            switch (c[1]) {
            case 'A':
            case 'a': return c[2] == 'B' || c[2] == 'b' ? 3 : 2;
            case 'B':
            case 'b': return 4;
            case 'I': return c[2] == 'I' ? 6 : 5;
            case 'V': return 7;
            default: return 2;
            }
        default: break;
        }
    }
    return 0;
}

bool ParseSpectralType(const char* text, int* spectralCode, int* luminosityCode)
{
    int spectral = ParseSpectralClass(text);
    int luminosity = ParseLuminosityClass(text);
    if (spectralCode) *spectralCode = spectral;
    if (luminosityCode) *luminosityCode = luminosity;
    // The codes are already stored when this is false, so a caller can still use a spectral class
    // that came without a luminosity class.
    return spectral > 0 && luminosity != 0;
}

bool FindStellarParameterRow(int spectralCode, int luminosityCode, int* row, float* fraction)
{
    // Start of the luminosity group: the first row whose luminosity code is not below the
    // requested one.
    int first = 0;
    while (first < kRowCount && kStellarParameters[first].luminosityCode < luminosityCode) first++;
    // First row from there with a spectral code at or above the requested one. This scan does not
    // stop at the end of the group, hence the group check further down.
    int found = first;
    while (found < kRowCount && kStellarParameters[found].spectralCode < spectralCode) found++;
    // Also covers a luminosity code above 10: first then equals kRowCount, and leaving here keeps
    // it from being used as an index.
    if (found >= kRowCount) return false;

    int base = found;
    // An exact match is its own base; otherwise the base is the row before. When that row belongs
    // to an earlier group or does not exist, the class is hotter than the group's first row. An O5
    // giant (15, 6) stops at the B0 row and is refused instead of being paired with the M5
    // supergiant before it.
    if (kStellarParameters[found].spectralCode > spectralCode) {
        if (found == 0 || kStellarParameters[found - 1].luminosityCode < luminosityCode) return false;
        base = found - 1;
    }
    // A class later than the last row of its luminosity group would otherwise be answered from the
    // next group's rows (an M8 giant with a dwarf's absolute magnitude): the table does not cover it.
    if (kStellarParameters[base].luminosityCode != kStellarParameters[first].luminosityCode) return false;

    float f = 0;
    // Interpolation needs a following row of the same group; the last row of a group keeps 0.
    // Spectral codes rise strictly within a group, so the divisor is not zero. For G3V (53, 8) the
    // base is 52 and the next row 55, giving 1/3.
    if (base + 1 < kRowCount && kStellarParameters[base + 1].luminosityCode == luminosityCode) {
        f = static_cast<float>(spectralCode - kStellarParameters[base].spectralCode) /
            static_cast<float>(kStellarParameters[base + 1].spectralCode - kStellarParameters[base].spectralCode);
    }
    if (row) *row = base;
    if (fraction) *fraction = f;
    return true;
}

bool GetStellarParameters(int spectralCode, int luminosityCode, float* absoluteMagnitude, float* colorIndex,
                          float* temperature, float* bolometricCorrection, float* mass)
{
    // Replaced before the lookup, because interpolation there requires the row's luminosity code
    // to equal the requested one.
    if (luminosityCode == 7)
        luminosityCode = 8;
    else if (luminosityCode < 5)
        luminosityCode = 3;

    int row;
    float fraction;
    // The lookup sets row and fraction just on success, so neither may be used before this check.
    if (!FindStellarParameterRow(spectralCode, luminosityCode, &row, &fraction)) return false;
    const StellarParameterRow& base = kStellarParameters[row];
    // With a fraction of 0 the row after the base does not matter (and may not exist).
    const StellarParameterRow& next = fraction != 0 ? kStellarParameters[row + 1] : base;
    Interpolate(absoluteMagnitude, base.absoluteMagnitude, next.absoluteMagnitude, fraction);
    Interpolate(colorIndex, base.colorIndex, next.colorIndex, fraction);
    // For G3V: 5790 + 1/3 x (5560 - 5790), about 5713 K.
    Interpolate(temperature, base.temperature, next.temperature, fraction);
    Interpolate(bolometricCorrection, base.bolometricCorrection, next.bolometricCorrection, fraction);
    Interpolate(mass, base.mass, next.mass, fraction);
    return true;
}
