/*
 * Checks the conversion of angles to text and back, and the naming of compass points. Tables of
 * flags, angles and expected strings pin down the exact output, including the carry when a rounded
 * field fills up, and a pseudo-random sweep then feeds the printed text to ParseSexagesimal and
 * compares it with the original angle. The remaining tests cover typed input, short buffers,
 * values that cannot be printed, the numeric locale and translation. Locale, engine language and
 * translations are shared by the whole process, so tests that change them must put them back.
 */
#include "AngleFormats.h"
#include "EngineStrings.h"
#include "MissingPeer.h"
#include "SkyMath.h"
#include "TestBridge.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cmath>
#include <cstdlib>
#include <string>

namespace {

constexpr double kHour = kHourToRad;
constexpr double kDegree = kDegToRad;

double Hms(double h, double m, double s) { return (h + m / 60.0 + s / 3600.0) * kHour; }
// The sign of d applies to the whole angle: Dms(-123, 4, 5.6) lies beyond -123 degrees, not short
// of it. An integer 0 cannot carry a minus, so angles between 0 and -1 degree are written as
// -Dms(0, ...) or with fractional degrees. Hms has no such handling, so negative hours are always
// negated outside.
double Dms(double d, double m, double s) { return std::copysign(std::fabs(d) + m / 60.0 + s / 3600.0, d) * kDegree; }

using Formatter = int (*)(int, char*, size_t, double);

std::string Format(Formatter format, int flags, double angle)
{
    char text[64];
    format(flags, text, sizeof text, angle);
    return text;
}

struct FormatCase {
    Formatter format;
    int flags;
    double angle;
    const char* expected;
};

TEST(AngleFormats, PrintsEveryForm)
{
    // The flags combine as bits: 1 prints seconds, 2 decimal or whole minutes, 4 a sign and 8 a
    // direction letter; with neither 1 nor 2 the value is decimal. Without sign or direction,
    // hours and three-digit degrees wrap into the circle, so -90 prints as 270, while two-digit
    // degrees just lose their sign. In the decimal forms the sign takes the place of a leading
    // zero: 05.125000h but -5.125000h.
    const FormatCase cases[] = {
        {FormatHours, 1, Hms(5, 7, 9.25), "05h 07m 09.25s"},
        {FormatHours, 5, -Hms(5, 7, 9.25), "-05h 07m 09.25\""},
        {FormatHours, 9, -Hms(5, 7, 9.25), "05h 07m 09.25s W"},
        {FormatHours, 13, Hms(5, 7, 9.25), "05h 07m 09.25s E"},  // direction wins over sign
        {FormatHours, 2, Hms(5, 7, 30), "05h 07.5m"},
        {FormatHours, 6, -Hms(5, 7, 30), "-05h 07.5m"},
        {FormatHours, 10, -Hms(5, 7, 30), "05h 07.5m W"},
        {FormatHours, 3, Hms(5, 7, 30), "05h 07m 30.00s"},  // seconds win over decimal minutes
        {FormatHours, 0, Hms(5, 7, 30), "05.125000h"},
        {FormatHours, 4, -Hms(5, 7, 30), "-5.125000h"},
        {FormatHours, 8, -Hms(5, 7, 30), "05.125000h W"},
        {FormatHours, 1, -Hms(1, 0, 0), "23h 00m 00.00s"},  // circular: taken in [0, 24)
        {FormatDegrees3, 1, Dms(123, 4, 5.6), "123° 04' 05.6\""},
        {FormatDegrees3, 5, Dms(-123, 4, 5.6), "-123° 04' 05.6\""},
        {FormatDegrees3, 9, Dms(-12.5, 0, 0), "012° 30' 00.0\" W"},
        {FormatDegrees3, 2, Dms(123, 4, 20), "123° 04'"},
        {FormatDegrees3, 6, Dms(-123, 4, 40), "-123° 05'"},
        {FormatDegrees3, 10, Dms(12, 30, 0), "012° 30' E"},
        {FormatDegrees3, 0, Dms(12.5, 0, 0), "012.500000°"},
        {FormatDegrees3, 4, Dms(-12.5, 0, 0), "-12.500000°"},
        {FormatDegrees3, 8, Dms(-12.5, 0, 0), "012.500000° W"},
        {FormatDegrees3, 1, Dms(-90, 0, 0), "270° 00' 00.0\""},
        {FormatDegrees2, 5, Dms(-0.5, 0, 0), "-00° 30' 00.0\""},
        {FormatDegrees2, 9, Dms(45, 0, 0), "45° 00' 00.0\" N"},
        {FormatDegrees2, 9, Dms(-45, 0, 0), "45° 00' 00.0\" S"},
        {FormatDegrees2, 1, Dms(-45, 0, 0), "45° 00' 00.0\""},  // always signed: never wrapped
        {FormatDegrees2, 10, Dms(-5, 30, 0), "05° 30' S"},
        {FormatDegrees2, 0, Dms(-5.5, 0, 0), "05.500000°"},
        {FormatDegrees2, 4, Dms(5.5, 0, 0), "+5.500000°"},
        {FormatDegrees2, 8, Dms(5.5, 0, 0), "05.500000° N"},
    };
    for (const FormatCase& c : cases) EXPECT_EQ(Format(c.format, c.flags, c.angle), c.expected) << c.expected;
}

TEST(AngleFormats, RoundingCarries)
{
    // Rounding has to happen before the value is split into fields, or 59.996 seconds would print
    // as 60.00. Here 23h 59m 59.996s carries through minutes and hours to 24h, which wraps to 00h
    // in the unsigned form but stays 24h with a sign or direction. The neighbouring rows stay just
    // below the carry: 59.994 prints as 59.99, and 359.99 degrees is 59.4 minutes and prints as
    // 59.
    const FormatCase cases[] = {
        {FormatHours, 1, Hms(23, 59, 59.996), "00h 00m 00.00s"},
        {FormatHours, 5, Hms(23, 59, 59.996), "+24h 00m 00.00\""},
        {FormatHours, 1, Hms(23, 59, 59.9995), "00h 00m 00.00s"},
        {FormatHours, 9, -Hms(23, 59, 59.9995), "24h 00m 00.00s W"},
        {FormatHours, 1, Hms(7, 59, 59.994), "07h 59m 59.99s"},
        {FormatHours, 2, Hms(3, 59, 57.5), "04h 00.0m"},
        {FormatHours, 2, Hms(23, 59, 58), "00h 00.0m"},
        {FormatHours, 0, Hms(23, 59, 59.9999999), "00.000000h"},
        {FormatHours, 4, Hms(23, 59, 59.9999999), "+24.000000h"},
        {FormatDegrees2, 5, Dms(10, 59, 59.99995), "+11° 00' 00.0\""},
        {FormatDegrees2, 5, Dms(-10, 59, 59.99995), "-11° 00' 00.0\""},
        {FormatDegrees2, 5, Dms(0, 59, 59.96), "+01° 00' 00.0\""},
        {FormatDegrees2, 5, -Dms(0, 59, 59.96), "-01° 00' 00.0\""},
        {FormatDegrees2, 1, Dms(89, 59, 59.94), "89° 59' 59.9\""},
        {FormatDegrees3, 1, Dms(359, 59, 59.99995), "000° 00' 00.0\""},
        {FormatDegrees3, 9, Dms(-179, 59, 59.97), "180° 00' 00.0\" W"},
        {FormatDegrees3, 2, Dms(359.995, 0, 0), "000° 00'"},
        {FormatDegrees3, 2, Dms(359.99, 0, 0), "359° 59'"},
        {FormatDegrees3, 0, Dms(359.99999999, 0, 0), "000.000000°"},
    };
    for (const FormatCase& c : cases) EXPECT_EQ(Format(c.format, c.flags, c.angle), c.expected) << c.expected;
}

TEST(AngleFormats, EveryFormReadsBack)
{
    struct Kind {
        Formatter format;
        double unit;  // radians per printed unit
        double period;  // of the circular forms; 0 when always signed
    } kinds[] = {{FormatHours, kHour, 24.0}, {FormatDegrees3, kDegree, 360.0}, {FormatDegrees2, kDegree, 0.0}};
    struct Form {
        int flags;
        // This is the largest error rounding may cause. Hours with two decimals of a second allow
        // 0.005 s, hence 0.005 / 3600 hours; six decimals allow 5e-7.
        double resolution;  // half a unit of the last printed digit, in hours or degrees
    };
    const Form hourForms[] = {{1, 0.005 / 3600}, {5, 0.005 / 3600}, {9, 0.005 / 3600}, {2, 0.05 / 60}, {6, 0.05 / 60},
                              {10, 0.05 / 60},   {0, 5e-7},         {4, 5e-7},         {8, 5e-7}};
    const Form degreeForms[] = {{1, 0.05 / 3600}, {5, 0.05 / 3600}, {9, 0.05 / 3600}, {2, 0.5 / 60}, {6, 0.5 / 60},
                                {10, 0.5 / 60},   {0, 5e-7},        {4, 5e-7},        {8, 5e-7}};
    // A fixed seed repeats the same sequence on each run with a given C library, so a failure can
    // be reproduced.
    srand(3);
    for (const Kind& kind : kinds) {
        const Form* forms = kind.format == FormatHours ? hourForms : degreeForms;
        for (int f = 0; f < 9; f++) {
            for (int i = 0; i < 400; i++) {
                double limit = kind.period != 0.0 ? kind.period : 90.0;
                double value = (2.0 * rand() / RAND_MAX - 1.0) * limit;
                // The first three values are zero and the two ends of the range. The ends lie 1e-9
                // inside the limit, closer than any form can print, so they force the carry to a
                // full 24, 360 or 90.
                if (i < 3) value = i == 0 ? 0.0 : i == 1 ? limit - 1e-9 : -limit + 1e-9;
                std::string text = Format(kind.format, forms[f].flags, value * kind.unit);
                double back = ParseSexagesimal(text.c_str());
                double error = back - value;
                bool unsignedForm = !(forms[f].flags & (kAngleSign | kAngleDirection));
                // A value just under 24h prints as 00h and reads back as 0. The raw error is
                // almost -24, but modulo the period it is only 1e-9.
                if (unsignedForm && kind.period != 0.0) error = std::remainder(error, kind.period);
                if (unsignedForm && kind.period == 0.0) error = back - std::fabs(value);  // no sign printed
                // The small factor leaves room for floating-point error when a value falls almost
                // exactly halfway between two printed ones.
                EXPECT_LE(std::fabs(error), forms[f].resolution * 1.000001) << text << " for " << value;
            }
        }
    }
}

TEST(AngleFormats, ParsesTypedText)
{
    // A minus and a W or S each negate, so together they cancel. The letter's case matters: the
    // hour forms end their seconds in a small s, which must not be read as south. The sign must be
    // taken from the text, since the number in "-0 30" is zero. Fields after the third are
    // ignored, and the long number is cut to its first 31 digits; the 1/60 added there is too
    // small to alter a double of that size.
    struct Case {
        const char* text;
        double expected;
    } cases[] = {
        {"12 30 00 W", -12.5},
        {"-12 30 00", -12.5},
        {"-12 30 00 W", 12.5},
        {"45", 45.0},
        {"12 30 00 S", -12.5},
        {"12 30 00 w", 12.5},
        {"  -12 30  \n", -12.5},
        {"-0 30", -0.5},
        {"12.5", 12.5},
        {"1 2 3 4", 1 + 2 / 60.0 + 3 / 3600.0},
        {"", 0.0},
        {"   ", 0.0},
        {"abc", 0.0},
        {"1234567890123456789012345678901234567890 1", 1234567890123456789012345678901.0 + 1 / 60.0},
    };
    for (const Case& c : cases) EXPECT_DOUBLE_EQ(ParseSexagesimal(c.text), c.expected) << c.text;
    EXPECT_EQ(ParseSexagesimal(nullptr), 0.0);
}

TEST(AngleFormats, NumbersIgnoreTheProcessNumericLocale)
{
    // The name is copied into a string because a later setlocale call may overwrite the storage
    // the returned pointer refers to.
    std::string saved = setlocale(LC_NUMERIC, nullptr);
    if (!setlocale(LC_NUMERIC, "de_DE.UTF-8")) SKIP_MISSING_PEER() << "de_DE.UTF-8 is not installed";
    EXPECT_EQ(Format(FormatHours, 0, Hms(5, 7, 30)), "05.125000h");
    EXPECT_EQ(Format(FormatDegrees2, 5, Dms(-0.5, 0, 0)), "-00° 30' 00.0\"");
    // The German locale uses a decimal comma, so a locale-dependent parser would stop at the point
    // and read 12. The expected 13 is 12.5 degrees plus 30 minutes.
    EXPECT_DOUBLE_EQ(ParseSexagesimal("12.5 30"), 13.0);
    setlocale(LC_NUMERIC, saved.c_str());
}

TEST(AngleFormats, CutOffAtTheBufferSize)
{
    char text[8];
    // The return value is the length of the full text, 14 characters, even though only seven and
    // the terminator fit. A caller can detect a cut by comparing it with the buffer size.
    EXPECT_EQ(FormatHours(1, text, sizeof text, Hms(5, 7, 9.25)), 14);
    EXPECT_STREQ(text, "05h 07m");
}

TEST(AngleFormats, ValuesBeyondTheFieldsPrintAsDashes)
{
    // Each of these flag sets has a sign or a direction, so the finite values are not wrapped into
    // the circle and stay too large: -40000 radians is about -2.3 million degrees. The unsigned
    // hour form is tried separately with NAN, which no wrapping can bring into range.
    for (double value : {double(NAN), double(INFINITY), -double(INFINITY), 1e300, -40000.0})
        for (int flags : {kAngleSexagesimal | kAngleSign, kAngleDecimalMinutes | kAngleDirection, kAngleSign}) {
            EXPECT_EQ(Format(FormatDegrees2, flags, value), "---") << value << " " << flags;
            EXPECT_EQ(Format(FormatHours, flags, value), "---") << value << " " << flags;
        }
    EXPECT_EQ(Format(FormatHours, kAngleSexagesimal, NAN), "---");
}

class CompassPoints : public ::testing::Test {
protected:
    // Runs even when an assertion has ended the test early, so a changed language or translation
    // cannot reach the tests that follow.
    void TearDown() override
    {
        SetEngineLanguage(0);
        testbridge::ClearTranslations();
    }
};

TEST_F(CompassPoints, NamesTheNearestPoint)
{
    // Each point owns a sector of 45 degrees centred on it, and a boundary belongs to the next
    // point clockwise: 22.4 is still N, 22.5 is NE and 337.5 is N again. Angles outside one turn
    // wrap first, so -45 counts as 315.
    struct Case {
        bool shortForm;
        double degrees;
        const char* expected;
    } cases[] = {
        {true, 337.5, "N"},        {false, 100, "east"}, {true, 22.4, "N"}, {true, 22.5, "NE"},
        {false, 135, "southeast"}, {true, 180, "S"},     {true, 225, "SW"}, {false, 270, "west"},
        {true, 315, "NW"},         {true, -45, "NW"},    {true, 720, "N"},  {false, 359.9, "north"},
    };
    for (const Case& c : cases) {
        // The name is allocated with malloc and belongs to the caller, who must free it. That also
        // holds for the empty string returned for an unknown direction.
        char* name = CompassPointName(c.shortForm, c.degrees * kDegree);
        ASSERT_NE(name, nullptr);
        EXPECT_STREQ(name, c.expected) << c.degrees;
        free(name);
    }
    // An unknown direction names no point.
    for (double unknown : {NAN, INFINITY, -INFINITY}) {
        char* name = CompassPointName(true, unknown);
        ASSERT_NE(name, nullptr);
        EXPECT_STREQ(name, "") << unknown;
        free(name);
    }
}

TEST_F(CompassPoints, DirectionsAreTranslated)
{
    SetEngineLanguage(2);
    // Translations are looked up by their English text, so the letter after an angle and the long
    // compass name need separate entries.
    testbridge::SetTranslation("W", "O");
    testbridge::SetTranslation("west", "ouest");
    testbridge::SetTranslation("S", "S");
    EXPECT_EQ(Format(FormatDegrees3, 9, Dms(-12.5, 0, 0)), "012° 30' 00.0\" O");
    EXPECT_EQ(Format(FormatHours, 9, -Hms(1, 0, 0)), "01h 00m 00.00s W");  // hours keep E and W
    char* name = CompassPointName(false, 270 * kDegree);
    EXPECT_STREQ(name, "ouest");
    free(name);
}

}  // namespace
