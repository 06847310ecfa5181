#include "MKClassification.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

TEST(MKClassification, ParsesClassAndLuminosity)
{
    struct Case {
        const char* text;
        int spectral;
        int luminosity;
        bool complete;
    } cases[] = {
        {"G2V", 52, 8, true},    {"O5", 15, 0, false},  {"M0III", 70, 6, true}, {"K0III", 60, 6, true},
        {"M5V", 75, 8, true},    {"dM5", 75, 8, true},  {"gK2", 62, 6, true},   {"B8Iab", 28, 3, true},
        {"B8IAB", 28, 3, true},  {"B1Ia", 21, 2, true}, {"A2Ib", 32, 4, true},  {"K2II", 62, 5, true},
        {"F5IV", 45, 7, true},   {"A0", 30, 0, false},  {"C", 110, 0, false},   {"WN7", 0, 0, false},
        {"W7", 7, 0, false},     {"k0v", 0, 0, false},  {"", 0, 0, false},      {"F8I", 48, 2, true},
        {"G8IIIb", 58, 6, true},
    };
    for (const Case& c : cases) {
        int spectral = -1, luminosity = -1;
        EXPECT_EQ(ParseSpectralType(c.text, &spectral, &luminosity), c.complete) << c.text;
        EXPECT_EQ(spectral, c.spectral) << c.text;
        EXPECT_EQ(luminosity, c.luminosity) << c.text;
    }
    int spectral = -1, luminosity = -1;
    EXPECT_FALSE(ParseSpectralType(nullptr, &spectral, &luminosity));
    EXPECT_EQ(spectral, 0);
    EXPECT_EQ(luminosity, 0);
}

TEST(MKClassification, RowLookupAndInterpolation)
{
    int row = -1;
    float fraction = -1;
    ASSERT_TRUE(FindStellarParameterRow(52, 8, &row, &fraction));  // G2V is a row of its own
    EXPECT_EQ(row, 50);
    EXPECT_EQ(fraction, 0.0f);
    ASSERT_TRUE(FindStellarParameterRow(53, 8, &row, &fraction));  // G3V lies a third of the way to G5V
    EXPECT_EQ(row, 50);
    EXPECT_FLOAT_EQ(fraction, 1.0f / 3.0f);
    ASSERT_TRUE(FindStellarParameterRow(62, 5, &row, &fraction));  // bright giants use giant rows unblended
    EXPECT_EQ(row, 31);
    EXPECT_EQ(fraction, 0.0f);
    ASSERT_TRUE(FindStellarParameterRow(78, 8, &row, &fraction));  // the last row has nothing after it
    EXPECT_EQ(row, 59);
    EXPECT_EQ(fraction, 0.0f);

    EXPECT_FALSE(FindStellarParameterRow(15, 6, &row, &fraction));  // O5III: before the first giant row
    EXPECT_FALSE(FindStellarParameterRow(10, 3, &row, &fraction));  // before the first row of the table
    EXPECT_FALSE(FindStellarParameterRow(0, 8, &row, &fraction));  // no spectral class
    EXPECT_FALSE(FindStellarParameterRow(76, 6, &row, &fraction));  // beyond the giants: not a dwarf row
    EXPECT_FALSE(FindStellarParameterRow(78, 6, &row, &fraction));
    EXPECT_FALSE(FindStellarParameterRow(80, 8, &row, &fraction));  // R and later are not calibrated
    EXPECT_FALSE(FindStellarParameterRow(50, 11, &row, &fraction));
}

TEST(MKClassification, StellarParameters)
{
    float mv = 0, bv = 0, teff = 0, bc = 0, mass = 0;
    ASSERT_TRUE(GetStellarParameters(52, 8, &mv, &bv, &teff, &bc, &mass));
    EXPECT_EQ(teff, 5790.0f);
    EXPECT_EQ(mv, 4.7f);
    EXPECT_EQ(bv, 0.63f);
    EXPECT_EQ(bc, -0.2f);
    EXPECT_EQ(mass, 1.0f);

    ASSERT_TRUE(GetStellarParameters(55, 8, nullptr, nullptr, &teff, nullptr, nullptr));
    EXPECT_EQ(teff, 5560.0f);
    ASSERT_TRUE(GetStellarParameters(53, 8, nullptr, nullptr, &teff, nullptr, nullptr));
    EXPECT_NEAR(teff, 5790.0 + (5560.0 - 5790.0) / 3.0, 1e-3);

    // Subgiants take the dwarf rows; Ia, Ib and unclassed stars the Iab rows.
    float subgiant = 0, dwarf = 0;
    ASSERT_TRUE(GetStellarParameters(45, 7, nullptr, nullptr, &subgiant, nullptr, nullptr));
    ASSERT_TRUE(GetStellarParameters(45, 8, nullptr, nullptr, &dwarf, nullptr, nullptr));
    EXPECT_EQ(subgiant, dwarf);
    for (int luminosity : {0, 2, 4}) {
        ASSERT_TRUE(GetStellarParameters(28, luminosity, nullptr, nullptr, &teff, nullptr, nullptr));
        EXPECT_EQ(teff, 11100.0f) << luminosity;
    }
    ASSERT_TRUE(GetStellarParameters(62, 5, nullptr, nullptr, &teff, nullptr, nullptr));
    EXPECT_EQ(teff, 4390.0f);
    ASSERT_TRUE(GetStellarParameters(60, 10, nullptr, nullptr, &teff, nullptr, nullptr));
    EXPECT_EQ(teff, 4000.0f);

    // A failed lookup leaves the outputs alone.
    teff = -1;
    EXPECT_FALSE(GetStellarParameters(15, 6, nullptr, nullptr, &teff, nullptr, nullptr));
    EXPECT_EQ(teff, -1.0f);
}

}  // namespace
