/*
 * Tests the reading, printing and matching of star and deep-sky designations, which all meet in
 * one 64-bit value made from a catalogue code and a number packed per catalogue. Text goes through
 * the readers to such a value, the value is printed in a long and a short form, and printed text
 * is read again to close the circle. Later tests use values as patterns, in which a zero part can
 * stand for a whole group, and build patterns from a filter list. The discoverer table, case flag
 * and language are global settings, so a test that changes them must see them restored.
 */
#include "CatalogFilter.h"
#include "CatalogNumbers.h"
#include "DeepSkyDesignations.h"
#include "DesignationText.h"
#include "EngineStrings.h"
#include "TestBridge.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Expected values written with this fix each catalogue's inner number layout, but not where the
// code sits in the 64 bits, since MakeCatalogNumber decides that here too.
int64_t Pack(int code, int64_t number) { return MakeCatalogNumber(code, number); }

std::string Format(int64_t value, bool abbreviate)
{
    char buffer[kDesignationBufferSize];
    return FormatCatalogNumber(value, buffer, sizeof buffer, abbreviate);
}

// The array holds 16 values, so maximum must not go above 16. The reader returns how many it
// wrote, and 0 gives an empty vector.
std::vector<int64_t> ParseStar(const char* text, int type, int maximum = 16)
{
    int64_t values[16];
    int n = ParseStarDesignation(text, type, values, maximum);
    return std::vector<int64_t>(values, values + n);
}

std::vector<int64_t> ParseDeepSky(const char* text, int type, int maximum = 16)
{
    int64_t values[16];
    int n = ParseDeepSkyDesignation(text, type, values, maximum);
    return std::vector<int64_t>(values, values + n);
}

// What the star and the deep-sky readers make of a text, with no object type.
std::vector<int64_t> ParseEither(const char* text)
{
    // Star values come first, then deep-sky ones. Neither reader hides the other, so a test can
    // demand that a text has exactly one reading across both.
    std::vector<int64_t> values = ParseStar(text, 0);
    for (int64_t v : ParseDeepSky(text, 0)) values.push_back(v);
    return values;
}

// A small discoverer table for the tests; the real table is installed with the catalogues.
const DoubleStarDiscoverer kDiscoverers[] = {
    {"STF", "Struve,Struve F.G.W."},
    {"STT", "Struve O.,Otto Struve"},
    {"BU", "Burnham"},
    {"TYC", "Tycho Brahe"},
    {"H", "Herschel W."},
    {"HJ", "Herschel J."},
};

// Sets up the discoverer table before each test and undoes the table, case flag, language and
// translations afterwards, even when an assertion has failed. Tests written with plain TEST run
// without the table and must restore any setting they touch themselves.
class Designations : public ::testing::Test {
protected:
    // A row's place in the table, counted from 1, becomes the upper part of the packed number: BU
    // is row 3, so BU 1216 is 3 * 10000 + 1216 = 31216. Reordering the rows would break expected
    // values in several tests, and the 6 must follow the row count.
    void SetUp() override { SetDoubleStarDiscovererTable(kDiscoverers, 6); }
    void TearDown() override
    {
        SetDoubleStarDiscovererTable(nullptr, 0);
        SetDesignationCaseSensitive(false);
        SetEngineLanguage(0);
        testbridge::ClearTranslations();
    }
};

TEST(DesignationText, CompareAndTrimHelpers)
{
    // The fourth argument turns on case sensitivity; the third limits how many characters are
    // compared, 0 meaning the whole text. With 4, "Mess" equals the start of "Messier"; with 8,
    // "Messiers" still differs, as its last s meets the end of the shorter word.
    EXPECT_EQ(CompareDesignationText("Messier", "messier", 0, false), 0);
    EXPECT_NE(CompareDesignationText("Messier", "messier", 0, true), 0);
    EXPECT_EQ(CompareDesignationText("Mess", "Messier", 4, false), 0);
    EXPECT_NE(CompareDesignationText("Mess", "Messier", 0, false), 0);
    EXPECT_NE(CompareDesignationText("Messiers", "Messier", 8, false), 0);
    EXPECT_EQ(TrimSpaces("  NGC 7000 \t"), "NGC 7000");
    EXPECT_EQ(TrimSpaces("   "), "");
    EXPECT_EQ(TrimSpaces(nullptr), "");

    // A writable array is needed because trimming cuts the tail in place. The leading blanks stay
    // and the returned pointer skips them, so it points two characters in and is not the start of
    // the storage. A text of blanks alone comes back untouched.
    char designation[] = "  HD 358  ";
    char* first = TrimSpacesInPlace(designation);
    EXPECT_STREQ(first, "HD 358");
    EXPECT_EQ(first, designation + 2);
    EXPECT_STREQ(designation, "  HD 358");
    char blanks[] = "   ";
    EXPECT_EQ(TrimSpacesInPlace(blanks), blanks);
    EXPECT_STREQ(blanks, "   ");
    EXPECT_EQ(TrimSpacesInPlace(nullptr), nullptr);
}

TEST(CatalogNumbersPacking, SplitsCodeAndNumberAndTreatsNegativesAsGaia)
{
    int code;
    int64_t number;
    SplitCatalogNumber(Pack(kCatalogHD, 358), &code, &number);
    EXPECT_EQ(code, kCatalogHD);
    EXPECT_EQ(number, 358);
    // This number alone takes 62 of the 64 bits, which leaves too little room for a code beside
    // it. A negative value marks Gaia instead, and the split must still give back the full number.
    int64_t gaia = Pack(kCatalogGAIA, 4472832130942575872LL);
    EXPECT_LT(gaia, 0);
    SplitCatalogNumber(gaia, &code, &number);
    EXPECT_EQ(code, kCatalogGAIA);
    EXPECT_EQ(number, 4472832130942575872LL);
    EXPECT_EQ(Format(gaia, false), "GAIA 4472832130942575872");
    EXPECT_EQ(Format(12345, false), "12345");  // plain numbers of bodies and constellations
}

// One designation and what it must become. The text may be a synonym, such as "Yale 15" for HR 15,
// so it need not equal either printed form.
struct RoundTrip {
    const char* text;  // what the user or a settings tree gives
    int code;
    int64_t number;
    const char* longForm;
    const char* shortForm;  // also what ParseCatalogNumberText reads back
};

// Bayer numbers are constellation * 100000 + letter * 100 + superscript: Pi2 Ori has 60, 16 and 2,
// so 6001602. Latin letters follow the 24 Greek ones, b being 26 and A 51. BD is zone * 60000 +
// number * 6 + suffix, with 90 zones (5400000) added for north, which keeps -00 and +00 apart: BD
// +28 4a is 7080025. WDS adds 9000 for north. Gliese numbers are stored times ten, 559.1 as 5591.
const RoundTrip kStarCases[] = {
    {"HD 358", kCatalogHD, 358, "HD 358", "HD 358"},
    {"HR 15", kCatalogHR, 15, "HR 15", "HR 15"},
    {"Yale 15", kCatalogHR, 15, "HR 15", "HR 15"},
    {"SAO 73765", kCatalogSAO, 73765, "SAO 73765", "SAO 73765"},
    {"HIP 677", kCatalogHIP, 677, "HIP 677", "HIP 677"},
    {"Alpha Andromedae", kCatalogBayer, 1 * 100000 + 1 * 100, "Alpha Andromedae", "$a And"},
    {"Pi2 Ori", kCatalogBayer, 60 * 100000 + 16 * 100 + 2, "Pi2 Orionis", "$p2 Ori"},
    {"b Vel", kCatalogBayer, 85 * 100000 + 26 * 100, "b Velorum", "b Vel"},
    {"A Car", kCatalogBayer, 17 * 100000 + 51 * 100, "A Carinae", "A Car"},
    {"61 Cyg", kCatalogFlamsteed, 31 * 100000 + 61, "61 Cygni", "61 Cyg"},
    {"RR Lyr", kCatalogVariableStar, 52 * 100000 + 10, "RR Lyrae", "RR Lyr"},
    {"V335 Sgr", kCatalogVariableStar, 72 * 100000 + 335, "V335 Sagittarii", "V335 Sgr"},
    {"BD +28 4a", kCatalogBD, 5400000 + 28 * 60000 + 4 * 6 + 1, "BD +28 4a", "BD +28 4a"},
    {"BD -00 1", kCatalogBD, 0 * 60000 + 1 * 6, "BD -00 1", "BD -00 1"},
    {"CoD -39 15032", kCatalogCoD, 39 * 60000 + 15032, "CoD -39 15032", "CoD -39 15032"},
    {"CPD -57 4", kCatalogCPD, 57 * 60000 + 4, "CPD -57 4", "CPD -57 4"},
    {"LP 816-60", kCatalogLP, 816060, "LP 816-60", "LP 816-60"},
    {"Luyten 789-6", kCatalogLuyten, 789006, "Luyten 789-6", "Luyten 789-6"},
    {"Giclas 99-49", kCatalogGiclas, 99049, "Giclas 99-49", "Giclas 99-49"},
    {"LTT 1445", kCatalogLTT, 1445, "LTT 1445", "LTT 1445"},
    {"LHS 288", kCatalogLHS, 288, "LHS 288", "LHS 288"},
    {"GJ 551", kCatalogGliese, 5510, "GJ 551", "GJ 551"},
    {"Gliese 559.1", kCatalogGliese, 5591, "GJ 559.1", "GJ 559.1"},
    {"ADS 17180", kCatalogADS, 17180, "ADS 17180", "ADS 17180"},
    {"WDS 00057+4549", kCatalogWDS, 57 * 18000 + 9000 + 4549, "WDS 00057+4549", "WDS 00057+4549"},
    {"WDS 12345-0123", kCatalogWDS, 12345 * 18000 + 123, "WDS 12345-0123", "WDS 12345-0123"},
    {"TYC 2258-1398-1", kCatalogGSC, 2258 * 60610 + 1398 * 5 + 1, "TYC 2258-1398-1", "TYC 2258-1398-1"},
    {"GSC 2258-1398", kCatalogGSC, 2258 * 60610 + 1398 * 5, "GSC 2258-1398", "GSC 2258-1398"},
    {"GSCII 1234", kCatalogGSCII, 1234, "GSCII 1234", "GSCII 1234"},
    {"GAIA 12345678901", kCatalogGAIA, 12345678901LL, "GAIA 12345678901", "GAIA 12345678901"},
    {"STF 2272", kCatalogDiscoverer, 1 * 10000 + 2272, "Struve 2272", "STF 2272"},
    {"BU 1216", kCatalogDiscoverer, 3 * 10000 + 1216, "Burnham 1216", "BU 1216"},
};

TEST_F(Designations, StarCataloguesFormatAndParseBack)
{
    for (const RoundTrip& c : kStarCases) {
        SCOPED_TRACE(c.text);
        // GSC and TYC share one code and layout, region * 60610 + number * 5 + component. TYC
        // 2258-1398-1 is 136864371; with component 0 the same star prints as GSC.
        int64_t expected = Pack(c.code, c.number);
        EXPECT_EQ(ParseStarDesignationValue(c.text, 0), expected);
        EXPECT_EQ(Format(expected, false), c.longForm);
        EXPECT_EQ(Format(expected, true), c.shortForm);
        EXPECT_EQ(ParseCatalogNumberText(c.shortForm), expected);
    }
}

TEST_F(Designations, BayerSpellingsAndTheCaseFlag)
{
    int64_t alphaAnd = Pack(kCatalogBayer, 100100);
    for (const char* text : {"$a And", "Alpha And", "alpha and", "Alp Andromedae", "Alpha Andr"})
        EXPECT_EQ(ParseBayerText(text), alphaAnd) << text;
    EXPECT_EQ(ParseBayerText("Ta Tau"), Pack(kCatalogBayer, 78 * 100000 + 19 * 100));  // Tau, not Theta
    SetDesignationCaseSensitive(true);
    EXPECT_EQ(ParseBayerText("alpha and"), 0);
    EXPECT_EQ(ParseBayerText("Alpha And"), alphaAnd);
    SetDesignationCaseSensitive(false);
    EXPECT_EQ(ParseBayerText("Alpha"), 0);  // no constellation
    EXPECT_EQ(ParseBayerText("Alpha Xyz"), 0);
    EXPECT_EQ(ParseBayerText("$a123 And"), 0);  // superscript beyond two digits
    EXPECT_EQ(ParseBayerText("R Leo"), 0);  // R to Z are variable-star letters
}

TEST_F(Designations, GreekLettersTypedAsSuch)
{
    // The letters either side of the final sigma, which is not a Bayer letter, and both ends.
    const struct {
        // Unicode places the final sigma (U+03C2) between rho and sigma. Counting code points from
        // alpha therefore gives the right letter number up to rho, 17, but one too many from sigma
        // on: 19 instead of 18. Rho, sigma and omega would expose such a shift.
        const char* greek;
        const char* spelled;
    } cases[] = {{"α CMa", "Alpha CMa"}, {"ο Cet", "Omicron Cet"}, {"π2 Ori", "Pi2 Ori"},
                 {"ρ Pup", "Rho Pup"},   {"σ Sgr", "Sigma Sgr"},   {"ω Cen", "Omega Cen"}};
    for (const auto& c : cases) {
        // Checked first, because two failed reads would both give 0 and pass the comparison on the
        // next line.
        EXPECT_NE(ParseBayerText(c.greek), 0) << c.greek;
        EXPECT_EQ(ParseBayerText(c.greek), ParseBayerText(c.spelled)) << c.greek;
    }
    EXPECT_EQ(ParseBayerText("ς Sgr"), 0);  // final sigma
    EXPECT_EQ(ParseStarDesignationValue("α CMa", 0), ParseBayerText("Alpha CMa"));
}

TEST_F(Designations, GreekNamesFollowTheEngineLanguage)
{
    testbridge::SetTranslation("Alpha", "Alfa");
    SetEngineLanguage(1);
    EXPECT_STREQ(BayerLetterName(1), "Alfa");
    // The prefix is expanded in place and the text grows here from 7 to 9 characters, so the array
    // needs spare room and its full size must be passed.
    char text[64] = "$a2 And";
    EXPECT_STREQ(ExpandGreekLetterPrefix(text, sizeof text), "Alfa2 And");
    EXPECT_EQ(Format(Pack(kCatalogBayer, 100100), false), "Alfa Andromedae");
    EXPECT_EQ(Format(Pack(kCatalogBayer, 100100), true), "$a And");  // stored form never translated
    SetEngineLanguage(0);
    // "$a And" and its terminator fill this array exactly. "Alpha And" would need 10 bytes, so it
    // is cut to six characters plus the terminator.
    char small[7] = "$a And";
    ExpandGreekLetterPrefix(small, sizeof small);
    EXPECT_STREQ(small, "Alpha ");
    EXPECT_STREQ(BayerLetterName(26), "b");
    EXPECT_STREQ(BayerLetterName(67), "Q");
    EXPECT_STREQ(BayerLetterName(68), "");
}

// R to Z are 1 to 9, RR to ZZ are 10 to 54, AA to QZ are 55 to 334, and from V335 on the name
// carries the index itself. The second letter of a pair never comes before the first, so RZ (18)
// is followed by SS (19), and J is left out, so AI (63) is followed by AK (64).
TEST(VariableStarLetters, ArgelanderSequenceBothWays)
{
    const struct {
        int index;
        const char* letters;
    } cases[] = {{1, "R"},    {9, "Z"},      {10, "RR"},      {11, "RS"},        {18, "RZ"},       {19, "SS"},
                 {54, "ZZ"},  {55, "AA"},    {63, "AI"},      {64, "AK"},        {79, "AZ"},       {80, "BB"},
                 {334, "QZ"}, {335, "V335"}, {9999, "V9999"}, {10000, "V10000"}, {99999, "V99999"}};
    for (const auto& c : cases) {
        EXPECT_STREQ(VariableStarLetters(c.index), c.letters);
        EXPECT_EQ(VariableStarIndexFromLetters(c.letters), c.index) << c.letters;
    }
    for (int i = 1; i <= 334; i++) EXPECT_EQ(VariableStarIndexFromLetters(VariableStarLetters(i)), i);
    EXPECT_STREQ(VariableStarLetters(0), "");
    EXPECT_STREQ(VariableStarLetters(100000), "");
    // AJ and JK use the missing J, RA and BA have their letters in falling order, and single
    // letters start only at R. V4294967297 is 2^32 + 1, which would wrap to 1, the star R, if
    // squeezed into 32 bits.
    for (const char* bad : {"AJ", "JK", "RA", "BA", "RZZ", "Q", "", "A", "V100000", "V4294967297"})
        EXPECT_EQ(VariableStarIndexFromLetters(bad), 0) << bad;
    EXPECT_EQ(VariableStarIndexFromLetters("rr"), 10);
    SetDesignationCaseSensitive(true);
    EXPECT_EQ(VariableStarIndexFromLetters("rr"), 0);
    // This test has no fixture to restore the flag, so tests that run after it depend on this
    // line.
    SetDesignationCaseSensitive(false);
}

TEST_F(Designations, ConstellationNamesAndFirstWords)
{
    EXPECT_EQ(ConstellationIndexFromText("And"), 1);
    EXPECT_EQ(ConstellationIndexFromText("An"), 0);
    EXPECT_EQ(ConstellationIndexFromText("Andr"), 1);
    EXPECT_EQ(ConstellationIndexFromText("Serpentis"), 76);
    EXPECT_EQ(ConstellationIndexFromText("Ursae Minoris"), 84);
    EXPECT_EQ(ConstellationIndexFromText("vul"), 88);
    EXPECT_EQ(ConstellationIndexFromText(""), 0);
    char word[16], rest[16];
    SplitFirstWord("  Pi2  Ori  ", word, sizeof word, rest, sizeof rest);
    EXPECT_STREQ(word, "Pi2");
    EXPECT_STREQ(rest, "Ori");
}

TEST_F(Designations, KeywordEdgeCases)
{
    // Number 0 is not a failed read: the value still holds the catalogue code, so it differs from
    // plain 0, and CatalogNumberMatches takes it as the pattern for the whole catalogue.
    EXPECT_EQ(ParseStarDesignationValue("HR", 0), Pack(kCatalogHR, 0));  // a missing number is 0
    EXPECT_TRUE(ParseStar("HR 9111", 0).empty());
    EXPECT_TRUE(ParseStar("HD -5", 0).empty());
    EXPECT_TRUE(ParseStar("M 1-92", 0).empty());
    EXPECT_TRUE(ParseStar("GSCII N0123210-1234", 0).empty());
    EXPECT_TRUE(ParseStar("TYC 9538-1-1", 1).empty());
    EXPECT_EQ(ParseStarDesignationValue("Gliese 559.12", 0), Pack(kCatalogGliese, 5590));  // decimal dropped
    // A lower-case p after a blank is ignored and leaves suffix 0, while a P attached to the
    // number is kept as suffix 4, giving 4 * 6 + 4 = 28 in the low part.
    EXPECT_EQ(ParseStarDesignationValue("BD +28 4 p", 0), Pack(kCatalogBD, 5400000 + 28 * 60000 + 24));
    EXPECT_EQ(ParseStarDesignationValue("BD +28 4P", 0), Pack(kCatalogBD, 5400000 + 28 * 60000 + 24 + 4));
    EXPECT_EQ(ParseStarDesignationValue("hd 358", 0), Pack(kCatalogHD, 358));
    SetDesignationCaseSensitive(true);
    EXPECT_EQ(ParseStarDesignationValue("hd 358", 0), 0);
}

TEST_F(Designations, DiscovererParseDependsOnTheObjectType)
{
    EXPECT_EQ(ParseStar("STF 2272", 11).size(), 0u);  // open cluster: no discoverer parse
    EXPECT_EQ(ParseStar("STF 2272", 2).size(), 1u);
    EXPECT_EQ(ParseStar("STF 2272", 0).size(), 1u);
    int64_t values[4];
    // Full names compare with the first name of every row and may match several rows.
    EXPECT_EQ(ParseDoubleStarDiscovererDesignation("Struve 5", values, 4, false), 1);
    // "Struve" equals the first name of row 1 only; row 2 starts with "Struve O.", which is a
    // different name. The value is 1 * 10000 + 5.
    EXPECT_EQ(values[0], Pack(kCatalogDiscoverer, 10005));
    EXPECT_EQ(ParseDoubleStarDiscovererDesignation("Str 5", values, 4, false), 0);
    // The pair's number has four decimal places. STF 10000 would give 1 * 10000 + 10000 = 20000,
    // which already means all of row 2, so it is refused.
    EXPECT_EQ(ParseDoubleStarDiscovererDesignation("STF 10000", values, 4, false), 0);
    EXPECT_EQ(ParseDoubleStarDiscovererDesignation("123", values, 4, false), 0);
    EXPECT_EQ(ParseDiscovererNumber("123"), Pack(kCatalogDiscoverer, 123));
    EXPECT_EQ(Format(Pack(kCatalogDiscoverer, 7 * 10000 + 5), true), "");  // no such row
    EXPECT_EQ(Format(Pack(kCatalogFlamsteed, 3100000), false), "");  // all of Cygnus
    EXPECT_EQ(Format(Pack(kCatalogFlamsteed, 61), false), "61");  // no constellation
    EXPECT_EQ(Format(Pack(kCatalogVariableStar, 5200000 + 100000), true), "");  // index beyond V99999
    // Number part 0, all of one discoverer's pairs, is the discoverer alone and reads back so.
    EXPECT_EQ(Format(Pack(kCatalogDiscoverer, 10000), true), "STF");
    EXPECT_EQ(Format(Pack(kCatalogDiscoverer, 10000), false), "Struve");
    EXPECT_EQ(ParseStarDesignationValue("Struve", 2), Pack(kCatalogDiscoverer, 10000));
}

TEST(NumberOnlyParsers, RangeChecks)
{
    EXPECT_EQ(ParseHRNumber("9110"), Pack(kCatalogHR, 9110));
    EXPECT_EQ(ParseHRNumber("9111"), 0);
    EXPECT_EQ(ParseHDNumber("359083"), Pack(kCatalogHD, 359083));
    EXPECT_EQ(ParseHDNumber("359084"), 0);
    EXPECT_EQ(ParseSAONumber("258997"), 0);
    EXPECT_EQ(ParseHIPNumber("120416"), Pack(kCatalogHIP, 120416));
    EXPECT_EQ(ParseADSNumber("17181"), 0);
    // With true, a number without a constellation is accepted, but only from 335 on. Index 334 is
    // the last lettered name, QZ, so the text "334" names no star.
    EXPECT_EQ(ParseVariableStarText("335", true), Pack(kCatalogVariableStar, 335));
    EXPECT_EQ(ParseVariableStarText("334", true), 0);
    EXPECT_EQ(ParseFlamsteedText("61", true), Pack(kCatalogFlamsteed, 61));
    EXPECT_EQ(ParseFlamsteedText("61", false), 0);
    EXPECT_EQ(ParseMessierNumber("110"), Pack(kCatalogMessier, 110));
    EXPECT_EQ(ParseMessierNumber("111"), 0);
    // NGC numbers are stored times ten to leave the last digit for a suffix letter: 7840 becomes
    // 78400, while NGC 1234A is 12341.
    EXPECT_EQ(ParseNGCNumber("7840"), Pack(kCatalogNGC, 78400));
    EXPECT_EQ(ParseICNumber("5387"), 0);
    EXPECT_EQ(ParsePGCNumber("9999999"), Pack(kCatalogPGC, 9999999));
}

TEST_F(Designations, NameListsJoinNamesLongFirstNumberAndShortRest)
{
    // The empty name and the HR value with number 0 are there to be skipped: neither leaves a
    // stray comma in the four-value list. "21 And" shows that only the first catalogue value gets
    // the long form.
    const char* names[] = {"Alpheratz", ""};
    int64_t numbers[] = {Pack(kCatalogBayer, 100100), Pack(kCatalogHD, 358), Pack(kCatalogHR, 0),
                         Pack(kCatalogFlamsteed, 100021)};
    char buffer[kDesignationBufferSize];
    EXPECT_STREQ(FormatStarNameList(numbers, 2, names, 1, buffer, sizeof buffer),
                 "Alpheratz, Alpha Andromedae, HD 358");
    EXPECT_STREQ(FormatStarNameList(numbers, 4, names, 2, buffer, sizeof buffer),
                 "Alpheratz, Alpha Andromedae, HD 358, 21 And");
    // Twelve bytes hold "Alpheratz, " and the terminator exactly, so the list is cut right after
    // the separator.
    char tiny[12];
    EXPECT_STREQ(FormatStarNameList(numbers, 2, names, 1, tiny, sizeof tiny), "Alpheratz, ");
    const char* m31[] = {"Andromeda Galaxy"};
    int64_t deepSky[] = {Pack(kCatalogMessier, 31), Pack(kCatalogNGC, 2240)};
    EXPECT_STREQ(FormatDeepSkyNameList(deepSky, 2, m31, 1, buffer, sizeof buffer),
                 "Andromeda Galaxy, Messier 31, NGC 224");
    EXPECT_STREQ(FormatStarNameList(numbers, 1, nullptr, 0, nullptr, 0), "Alpha Andromedae");  // own buffer
}

// PK adds 900 for a northern latitude in tenths of a degree: 064+05.1 is 64 * 1800 + 900 + 51 =
// 116151. MCG adds 1000000 for a negative zone. ESO is field * 10000 + kind * 1000 + number, with
// EN 1, N 2, PN 3 and SC 4. Clusters are table row * 10000 + number and nebulae row * 100000 +
// number, where some rows split the number again: Ced 214a ends in 214 * 27 + 1, and BDN shifts
// the latitude by 90, so 123+5 ends in 123 * 180 + 95.
const RoundTrip kDeepSkyCases[] = {
    {"M 31", kCatalogMessier, 31, "Messier 31", "M 31"},
    {"Mess 13", kCatalogMessier, 13, "Messier 13", "M 13"},
    {"Caldwell 14", kCatalogCaldwell, 14, "Caldwell 14", "C 14"},
    {"Cald 14", kCatalogCaldwell, 14, "Caldwell 14", "C 14"},
    {"NGC 1234a", kCatalogNGC, 12341, "NGC 1234A", "NGC 1234A"},
    {"NGC 7000", kCatalogNGC, 70000, "NGC 7000", "NGC 7000"},
    {"IC 434", kCatalogIC, 4340, "IC 434", "IC 434"},
    {"LBN 1125", kCatalogLBN, 1125, "LBN 1125", "LBN 1125"},
    {"B 86a", kCatalogBarnard, 86 * 2 + 1, "Barnard 86a", "B 86a"},
    {"Barnard 33", kCatalogBarnard, 66, "Barnard 33", "B 33"},
    {"LDN 1622", kCatalogLDN, 1622, "LDN 1622", "LDN 1622"},
    {"PK 104-29.1", kCatalogPK, 104 * 1800 + 291, "PK 104-29.1", "PK 104-29.1"},
    {"PK 064+05.1", kCatalogPK, 64 * 1800 + 900 + 51, "PK 064+05.1", "PK 064+05.1"},
    {"PN G010.8-01.8", kCatalogPNG, 108 * 1800 + 18, "PN G010.8-01.8", "PN G010.8-01.8"},
    {"PNG 359.3+01.4", kCatalogPNG, 3593 * 1800 + 900 + 14, "PN G359.3+01.4", "PN G359.3+01.4"},
    {"UGC 12921", kCatalogUGC, 12921, "UGC 12921", "UGC 12921"},
    {"UGCA 86", kCatalogUGCA, 86, "UGCA 86", "UGCA 86"},
    {"PGC 2557", kCatalogPGC, 2557, "PGC 2557", "PGC 2557"},
    {"MCG -2-33-4", kCatalogMCG, 1000000 + 2 * 10000 + 33 * 100 + 4, "MCG -2-33-4", "MCG -2-33-4"},
    {"MCG 5-3-12", kCatalogMCG, 5 * 10000 + 3 * 100 + 12, "MCG 5-3-12", "MCG 5-3-12"},
    {"CGCG 540-67", kCatalogCGCG, 540067, "CGCG 540-67", "CGCG 540-67"},
    {"ESO 123-45", kCatalogESO, 1230045, "ESO 123-45", "ESO 123-45"},
    {"ESO 123-EN45", kCatalogESO, 1231045, "ESO 123-EN45", "ESO 123-EN45"},
    {"ESO 97-N13", kCatalogESO, 972013, "ESO 97-N13", "ESO 97-N13"},
    {"ESO 97-PN13", kCatalogESO, 973013, "ESO 97-PN13", "ESO 97-PN13"},
    {"ESO 97-SC13", kCatalogESO, 974013, "ESO 97-SC13", "ESO 97-SC13"},
    {"ESO-LV 1234", kCatalogESOLV, 1234, "ESO-LV 1234", "ESO-LV 1234"},
    {"Arp 244", kCatalogArp, 244, "Arp 244", "Arp 244"},
    {"Abell 2151", kCatalogAbell, 2151, "Abell 2151", "ACO 2151"},
    {"HCG 92", kCatalogHickson, 92, "Hickson 92", "HCG 92"},
    {"VV 28", kCatalogVV, 28, "VV 28", "VV 28"},
    {"Mk 421", kCatalogMarkarian, 421, "Markarian 421", "Mk 421"},
    {"Mark 421", kCatalogMarkarian, 421, "Markarian 421", "Mk 421"},
    {"Arak 50", kCatalogArakelian, 50, "Arakelian 50", "Arak 50"},
    {"IRAS 05327+3404", kCatalogIRAS, 5327 * 18000 + 9000 + 3404, "IRAS 05327+3404", "IRAS 05327+3404"},
    {"SDSS J123456.78+123456.7", kCatalogSDSS, 12345678LL * 100000000 + 10000000 + 1234567, "SDSS 123456.78+123456.7",
     "SDSS 123456.78+123456.7"},
    {"2MASS 05352744-0523456", kCatalog2MASS, 5352744LL * 100000000 + 523456, "2MASS 05352744-0523456",
     "2MASS 05352744-0523456"},
    {"Collinder 399", kCatalogCluster, 22 * 10000 + 399, "Collinder 399", "Cr 399"},
    {"Cr 399", kCatalogCluster, 22 * 10000 + 399, "Collinder 399", "Cr 399"},
    {"Sh 2-155", kCatalogNebula, 114 * 100000 + 2155, "Sharpless 2-155", "Sh 2-155"},
    {"Terzan 5", kCatalogNebula, 126 * 100000 + 5, "Terzan 5", "Te 5"},
    {"Ced 214a", kCatalogNebula, 21 * 100000 + 214 * 27 + 1, "Cederblad 214a", "Ced 214a"},
    {"Ced 214", kCatalogNebula, 21 * 100000 + 214 * 27, "Cederblad 214", "Ced 214"},
    {"Bl 1-22", kCatalogNebula, 10 * 100000 + 1022, "Blanco 1-22", "Bl 1-22"},
    {"Blanco C", kCatalogNebula, 10 * 100000 + 3, "Blanco C", "Bl C"},
    {"Al 2-K", kCatalogNebula, 2 * 100000 + 2 * 27 + 11, "Allen 2-K", "Al 2-K"},
    {"BDN 123 +5", kCatalogNebula, 6 * 100000 + 123 * 180 + 95, "BDN 123+5", "BDN 123+5"},
    {"vdB 130", kCatalogNebula, 141 * 100000 + 130, "van den Bergh 130", "vdB 130"},
};

TEST(DeepSkyDesignations, EveryCatalogueFormatsAndParsesBack)
{
    for (const RoundTrip& c : kDeepSkyCases) {
        SCOPED_TRACE(c.text);
        int64_t expected = Pack(c.code, c.number);
        // A name shared by a cluster and a nebula catalogue ("Terzan", "Bl") yields both values.
        EXPECT_THAT(ParseDeepSky(c.text, 0), ::testing::Contains(expected));
        EXPECT_EQ(Format(expected, false), c.longForm);
        EXPECT_EQ(Format(expected, true), c.shortForm);
        // The short form can be as ambiguous as the input, "M 31" being Messier or Minkowski, so
        // the expected value only has to be among the results.
        EXPECT_THAT(ParseDeepSky(c.shortForm, 0), ::testing::Contains(expected));
    }
}

TEST(DeepSkyDesignations, TypeDecidesWhichTablesAreSearched)
{
    // With type 0 both Messier and the nebula table answer to the prefix M, Messier first. Type 11
    // leaves the nebula reading out, and a maximum of 1 keeps just the first value.
    std::vector<int64_t> m31 = ParseDeepSky("M 31", 0);
    ASSERT_EQ(m31.size(), 2u);
    EXPECT_EQ(m31[0], Pack(kCatalogMessier, 31));
    EXPECT_EQ(m31[1], Pack(kCatalogNebula, 75 * 100000 + 31));  // Minkowski 31
    EXPECT_EQ(ParseDeepSky("M 31", 11), std::vector<int64_t>{Pack(kCatalogMessier, 31)});
    EXPECT_EQ(ParseDeepSky("M 31", 0, 1).size(), 1u);

    // A two-part number cannot be a Messier number, so only the Minkowski reading is left.
    std::vector<int64_t> minkowski = ParseDeepSky("M 1-92", 0);
    ASSERT_EQ(minkowski.size(), 1u);
    EXPECT_EQ(Format(minkowski[0], false), "Minkowski 1-92");
    EXPECT_EQ(Format(minkowski[0], true), "M 1-92");

    int64_t bar[4];
    ASSERT_EQ(ParseClusterDesignation("Bar 1", bar, 4), 2);
    EXPECT_EQ(Format(bar[0], false), "Baractova 1");
    EXPECT_EQ(Format(bar[1], false), "Barkhatova 1");
    EXPECT_EQ(ParseClusterDesignation("Coll 399", bar, 4), 1);
    EXPECT_EQ(bar[0], Pack(kCatalogCluster, 220399));
    // Cluster numbers have four decimal places; 22 * 10000 + 10000 would be 230000, the whole of
    // row 23.
    EXPECT_EQ(ParseClusterDesignation("Cr 10000", bar, 4), 0);
}

TEST(DeepSkyDesignations, EdgeCasesOfTheReaders)
{
    EXPECT_EQ(ParseDeepSkyDesignationValue("NGC", 0), Pack(kCatalogNGC, 0));
    EXPECT_EQ(ParseDeepSkyDesignationValue("M 111", 16), 0);
    EXPECT_EQ(ParseDeepSkyDesignationValue("NGC 7841", 16), 0);
    EXPECT_EQ(ParseDeepSkyDesignationValue("ngc 224", 16), Pack(kCatalogNGC, 2240));
    EXPECT_EQ(ParseDeepSkyDesignationValue("ESO 123-1500", 16), 0);  // would read back as EN500
    EXPECT_EQ(ParseDeepSkyDesignationValue("Sharpless", 13), Pack(kCatalogNebula, 114 * 100000));
    EXPECT_EQ(ParseDeepSkyDesignationValue("MCG -100-1-1", 16), 0);
    // The kind digit is 5 here, one past SC, so the number has no spelling and prints as empty
    // text.
    EXPECT_EQ(Format(Pack(kCatalogESO, 1235000), false), "");
    EXPECT_EQ(Format(Pack(kCatalogCluster, 1030001), false), "");  // row 103
    EXPECT_EQ(Format(Pack(kCatalogCluster, 220000), false), "Collinder");  // number 0: the whole catalogue
    EXPECT_EQ(Format(Pack(kCatalogNebula, 15000001), false), "");  // row 150
    EXPECT_EQ(Format(Pack(55, 1), false), "");  // unassigned deep-sky code
    // Eight bytes hold "Messier" and the terminator, so the number is cut off.
    char buffer[8];
    EXPECT_STREQ(FormatDeepSkyDesignation(kCatalogMessier, 31, buffer, sizeof buffer, false), "Messier");
    EXPECT_STREQ(FormatDeepSkyCatalogNumber(Pack(kCatalogMessier, 0), buffer, sizeof buffer, false), "");
}

// Texts that parse print back to a text that parses to the same number; the others name nothing.
TEST_F(Designations, ReadValuesPrintBackToThemselves)
{
    // 4294967297 is 2^32 + 1: cut to 32 bits it would read as 1 and name a real object, HD 1 for
    // instance. Such texts must give no value at all, not a wrong one.
    const struct {
        const char* text;
        int64_t value;  // 0: nothing may be read
        const char* longForm;
        const char* shortForm;
    } cases[] = {
        // Values far beyond an integer, or not numbers at all, are refused before any conversion.
        {"SDSS 1e300+1", 0, "", ""},
        {"SDSS 1+1e300", 0, "", ""},
        {"BDN 5 1e300", 0, "", ""},
        {"BDN 1e300 5", 0, "", ""},
        {"BDN nan 5", 0, "", ""},
        // Numbers longer than an int are not wrapped into one.
        {"V 4294967297", 0, "", ""},
        {"HD 4294967297", 0, "", ""},
        {"NGC 4294967297", 0, "", ""},
        {"Bl", Pack(kCatalogNebula, 10 * 100000), "Blanco", "Bl"},
        {"BDN", Pack(kCatalogNebula, 6 * 100000), "BDN", "BDN"},
        {"The 5", Pack(kCatalogNebula, 128 * 100000 + 5), "The 5", "Th 5"},
        {"Gum 12", Pack(kCatalogNebula, 43 * 100000 + 12), "Gum 12", "Gum 12"},
        {"V10000 Sgr", Pack(kCatalogVariableStar, 72 * 100000 + 10000), "V10000 Sagittarii", "V10000 Sgr"},
        {"V99999 Sgr", Pack(kCatalogVariableStar, 72 * 100000 + 99999), "V99999 Sagittarii", "V99999 Sgr"},
        {"V100000 Sgr", 0, "", ""},
        // A two-digit superscript prints whole and reads back whole.
        {"$p12 Ori", Pack(kCatalogBayer, 60 * 100000 + 16 * 100 + 12), "Pi12 Orionis", "$p12 Ori"},
        {"Alpha123 Ori", 0, "", ""},
        {"V4294967297 Sgr", 0, "", ""},
    };
    // Blanco's nebulae are lettered or numbered in two parts: a plain number is none of them
    // (and not the whole catalogue either). "Bl 98" remains Blanco's cluster 98.
    int64_t blanco[4];
    // A lettered Blanco nebula is stored as its letter's place, C as 3, and a two-part one as
    // first * 1000 + second. A plain 98 fits neither form, and 0-5 would come out as 5, the value
    // of the letter E.
    EXPECT_EQ(ParseNebulaDesignation("Bl 98", blanco, 4), 0);
    EXPECT_EQ(ParseNebulaDesignation("Bl 0-5", blanco, 4), 0);
    // ElementsAre demands exactly this list, so an extra nebula reading beside the cluster would
    // fail.
    EXPECT_THAT(ParseEither("Bl 98"), ::testing::ElementsAre(Pack(kCatalogCluster, 16 * 10000 + 98)));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        std::vector<int64_t> read = ParseEither(c.text);
        if (c.value == 0) {
            EXPECT_THAT(read, ::testing::IsEmpty());
            continue;
        }
        EXPECT_THAT(read, ::testing::Contains(c.value));
        EXPECT_EQ(Format(c.value, false), c.longForm);
        EXPECT_EQ(Format(c.value, true), c.shortForm);
        // Here the long form is read back as well, where the two round-trip tables read back only
        // the short one.
        for (const char* form : {c.longForm, c.shortForm}) {
            EXPECT_THAT(ParseEither(form), ::testing::Contains(c.value)) << form;
        }
    }
}

// The two numbers are not interchangeable: the pattern may be general, while the value is one
// object's number. Pi Ori as a pattern accepts Pi1 Ori, but Pi1 Ori does not accept Pi Ori.
struct MatchCase {
    int64_t pattern;
    int64_t value;
    bool matches;
};

TEST_F(Designations, CatalogNumberMatchesTable)
{
    const int64_t pi1Ori = Pack(kCatalogBayer, 60 * 100000 + 16 * 100 + 1);
    const int64_t pi2Ori = Pack(kCatalogBayer, 60 * 100000 + 16 * 100 + 2);
    const int64_t piOri = Pack(kCatalogBayer, 60 * 100000 + 16 * 100);
    // A zero field in the pattern is left open. Flamsteed 3100000 has star 0 and takes all of
    // constellation 31; 61 has constellation 0 and takes star 61 of constellation 31. A missing
    // suffix works alike: NGC 12340 takes 12341, while 12342 asks for suffix 2 and does not. The
    // codes must agree, so IC 4340 does not take NGC 4340.
    const MatchCase cases[] = {
        {Pack(kCatalogHD, 358), Pack(kCatalogHD, 358), true},
        {Pack(kCatalogHD, 358), Pack(kCatalogHD, 359), false},
        {Pack(kCatalogHD, 0), Pack(kCatalogHD, 359), true},
        {Pack(kCatalogHD, 0), Pack(kCatalogHIP, 359), false},
        {Pack(kCatalogSAO, 0), Pack(kCatalogSAO, 73765), true},
        {piOri, pi1Ori, true},
        {piOri, pi2Ori, true},
        {pi1Ori, pi2Ori, false},
        {pi1Ori, piOri, false},
        {Pack(kCatalogGSC, 1234 * 60610 + 567 * 5), Pack(kCatalogGSC, 1234 * 60610 + 567 * 5 + 1), true},
        {Pack(kCatalogGSC, 1234 * 60610 + 567 * 5 + 1), Pack(kCatalogGSC, 1234 * 60610 + 567 * 5 + 2), false},
        {Pack(kCatalogBD, 5400000 + 28 * 60000 + 24), Pack(kCatalogBD, 5400000 + 28 * 60000 + 25), true},
        {Pack(kCatalogNGC, 12340), Pack(kCatalogNGC, 12341), true},
        {Pack(kCatalogNGC, 12342), Pack(kCatalogNGC, 12341), false},
        {Pack(kCatalogIC, 4340), Pack(kCatalogNGC, 4340), false},
        {Pack(kCatalogFlamsteed, 3100000), Pack(kCatalogFlamsteed, 3100061), true},  // all of Cygnus
        {Pack(kCatalogFlamsteed, 61), Pack(kCatalogFlamsteed, 3100061), true},  // 61 anywhere
        {Pack(kCatalogFlamsteed, 61), Pack(kCatalogFlamsteed, 3100062), false},
        {Pack(kCatalogFlamsteed, 0), Pack(kCatalogFlamsteed, 3100062), true},  // whole catalogue
        {Pack(kCatalogVariableStar, 5200000), Pack(kCatalogVariableStar, 5200010), true},
        {Pack(kCatalogVariableStar, 5200000), Pack(kCatalogVariableStar, 5300010), false},
        {Pack(kCatalogCluster, 220000), Pack(kCatalogCluster, 220399), true},
        {Pack(kCatalogCluster, 220000), Pack(kCatalogCluster, 230399), false},
        {Pack(kCatalogNebula, 11400000), Pack(kCatalogNebula, 11402155), true},
        {Pack(kCatalogNebula, 11402155), Pack(kCatalogNebula, 11402156), false},
        {Pack(kCatalogDiscoverer, 10000), Pack(kCatalogDiscoverer, 12272), true},  // all of STF
        {Pack(kCatalogDiscoverer, 2272), Pack(kCatalogDiscoverer, 12272), true},  // no row
        {Pack(kCatalogDiscoverer, 2272), Pack(kCatalogDiscoverer, 12273), false},
        {Pack(kCatalogGAIA, 0), Pack(kCatalogGAIA, 42), true},
        {Pack(kCatalogGAIA, 41), Pack(kCatalogGAIA, 42), false},
        {Pack(kCatalogMessier, 31), Pack(kCatalogMessier, 32), false},
    };
    for (const MatchCase& c : cases)
        EXPECT_EQ(CatalogNumberMatches(c.pattern, c.value), c.matches)
            << Format(c.pattern, false) << " vs " << Format(c.value, false);
}

// A number that matches only itself is looked up in a sorted index as a plain equal number: the
// claim is checked against CatalogNumberMatches over every number near it.
TEST_F(Designations, NumbersThatMatchOnlyThemselves)
{
    // A number qualifies when no field is left open: Pi1 Ori does, Pi Ori does not. The cluster
    // and nebula numbers here answer false although they are complete, so false is no proof that
    // some other number matches.
    const struct {
        int64_t pattern;
        bool onlyItself;
    } cases[] = {
        {Pack(kCatalogHR, 5), true},
        {Pack(kCatalogHD, 0), false},
        {Pack(kCatalogBayer, 60 * 100000 + 16 * 100 + 1), true},
        {Pack(kCatalogBayer, 60 * 100000 + 16 * 100), false},
        {Pack(kCatalogFlamsteed, 3100061), true},
        {Pack(kCatalogFlamsteed, 61), false},
        {Pack(kCatalogFlamsteed, 3100000), false},
        {Pack(kCatalogVariableStar, 5200010), true},
        {Pack(kCatalogDiscoverer, 12272), true},
        {Pack(kCatalogDiscoverer, 2272), false},
        {Pack(kCatalogDiscoverer, 10000), false},
        {Pack(kCatalogBD, 5400000 + 28 * 60000 + 25), true},
        {Pack(kCatalogBD, 5400000 + 28 * 60000 + 24), false},
        {Pack(kCatalogGSC, 1234 * 60610 + 567 * 5 + 1), true},
        {Pack(kCatalogGSC, 1234 * 60610 + 567 * 5), false},
        {Pack(kCatalogNGC, 12341), true},
        {Pack(kCatalogNGC, 12340), false},
        {Pack(kCatalogIC, 4340), false},
        {Pack(kCatalogCluster, 220399), false},
        {Pack(kCatalogNebula, 11402155), false},
        {Pack(kCatalogGAIA, 41), true},
        {Pack(kCatalogMessier, 31), true},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(CatalogNumberMatchesOnlyItself(c.pattern), c.onlyItself) << Format(c.pattern, false);
        // A wrong true would make the index lookup miss matches, so only numbers that claim to
        // match themselves alone are tried against their neighbours.
        if (!CatalogNumberMatchesOnlyItself(c.pattern)) continue;
        int code;
        int64_t number;
        SplitCatalogNumber(c.pattern, &code, &number);
        // The span is wider than the steps between groups, 100000 for constellations, 60610 for
        // GSC regions, 60000 for BD zones and 10000 for discoverers, so the same star number one
        // group away is tried too. Sums of 0 or less are left out: HR 5 starts at d = -4.
        for (int64_t d = -120000; d <= 120000; d++)
            if (d != 0 && number + d > 0)
                ASSERT_FALSE(CatalogNumberMatches(c.pattern, Pack(code, number + d)))
                    << Format(c.pattern, false) << " matches " << number + d;
    }
}

TEST_F(Designations, PlannerFilterTable)
{
    // A bare catalogue name becomes its code with number 0, the pattern for the whole catalogue.
    // TYC gives two values, being a name for the GSC code and also row 4 of the discoverer table,
    // 4 * 10000. Blank items between commas add nothing, and neither does "HD 1234", whereas
    // cluster, nebula and discoverer designations keep their numbers.
    const struct {
        const char* text;
        std::vector<int64_t> values;
    } cases[] = {
        {"messier, ngc", {Pack(kCatalogMessier, 0), Pack(kCatalogNGC, 0)}},
        {"SAO", {Pack(kCatalogSAO, 0)}},
        {"Collinder 399", {Pack(kCatalogCluster, 220399)}},
        {"Collinder", {Pack(kCatalogCluster, 220000)}},
        {"TYC", {Pack(kCatalogGSC, 0), Pack(kCatalogDiscoverer, 40000)}},
        {"Sh 2-155", {Pack(kCatalogNebula, 11402155)}},
        {"", {}},
        {" , ", {}},
        {"HD 1234", {}},
        {"gaia,2mass,", {Pack(kCatalogGAIA, 0), Pack(kCatalog2MASS, 0)}},
        {"  Tycho 2 ,Guide Star Catalog II", {Pack(kCatalogGSC, 0), Pack(kCatalogGSCII, 0)}},
        {"STF 2272", {Pack(kCatalogDiscoverer, 12272)}},
    };
    for (const auto& c : cases) EXPECT_EQ(ParseCatalogFilterList(c.text), c.values) << '"' << c.text << '"';
    EXPECT_TRUE(ParseCatalogFilterList(nullptr).empty());

    // Joins the two halves: what the list reader makes of "SAO" must work as a pattern for a
    // numbered SAO star.
    std::vector<int64_t> filter = ParseCatalogFilterList("SAO");
    EXPECT_TRUE(CatalogNumberMatches(filter[0], Pack(kCatalogSAO, 73765)));
}

}  // namespace
