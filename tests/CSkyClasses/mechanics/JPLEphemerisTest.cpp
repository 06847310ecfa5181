// The DE reader on DE405 as the build makes it (tools/ephemeris: Debian's DE405 coefficients
// written by JPL's asc2eph), against JPL's testeph of pluto-jpl-eph, ERFA and a byte-swapped copy.
#include "CSkyMechanics.h"
#include "JPLEphemeris.h"
#include "MissingPeer.h"

#include <erfa.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

namespace {

const std::string kDE = ZENITHARA_BINARY_DIR "/SkyData/JPLEph/DE440.1950.eph";
constexpr double kArcsec = kDegToRad / 3600.0;
constexpr const char* kTestEph = "/usr/lib/pluto/jpl-eph/testeph";

struct Closer {
    void operator()(DEEphemeris* h) const { CloseJPLEphemeris(h); }
};
using Handle = std::unique_ptr<DEEphemeris, Closer>;

Handle Open(const std::string& path) { return Handle(OpenJPLEphemeris(path.c_str(), nullptr, nullptr)); }

std::vector<char> ReadAll(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::vector<char>(std::istreambuf_iterator<char>(in), {});
}

void WriteAll(const std::string& path, const std::vector<char>& bytes)
{
    std::ofstream(path, std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

void Reverse(char* p, int size) { std::reverse(p, p + size); }

// The same ephemeris as a machine of the other byte order writes it: the header's numbers, the
// constants and every coefficient reversed; texts stay.
std::vector<char> Swapped(std::vector<char> b, int ncon, long recordBytes)
{
    long at = 2652;
    for (int k = 0; k < 3; k++, at += 8) Reverse(&b[at], 8);
    Reverse(&b[at], 4), at += 4;
    for (int k = 0; k < 2; k++, at += 8) Reverse(&b[at], 8);
    for (int k = 0; k < 36 + 1 + 3; k++, at += 4) Reverse(&b[at], 4);
    for (int k = 0; k < ncon; k++) Reverse(&b[recordBytes + 8L * k], 8);
    for (long p = 2 * recordBytes; p + 8 <= static_cast<long>(b.size()); p += 8) Reverse(&b[p], 8);
    return b;
}

std::string Temp(const char* name)
{
    std::filesystem::create_directories(testing::TempDir() + "de/");
    return testing::TempDir() + "de/" + name;
}

TEST(JPLEphemeris, HeaderOfTheBuiltFile)
{
    Handle h = Open(kDE);
    ASSERT_TRUE(h) << JPLEphemerisLastError();
    EXPECT_EQ(JPLEphemerisLastError(), 0);
    EXPECT_EQ(JPLEphemerisConstant(h.get(), 0), 2436912.5);
    EXPECT_EQ(JPLEphemerisConstant(h.get(), 16), 32.0);
    EXPECT_EQ(JPLEphemerisConstant(h.get(), 28), 149597870.691);
    EXPECT_EQ(JPLEphemerisConstant(h.get(), 36), 81.30056);
    EXPECT_EQ(JPLEphemerisConstant(h.get(), 4), -1.0);
    EXPECT_EQ(JPLEphemerisConstantCount(h.get()), 156);
    std::vector<char> names(6 * 156);
    std::vector<double> values(156);
    Handle withConstants(OpenJPLEphemeris(kDE.c_str(), names.data(), values.data()));
    ASSERT_TRUE(withConstants);
    EXPECT_EQ(std::string(names.data() + 6 * 7, 6), "EMRAT ");
    EXPECT_EQ(values[7], 81.30056);
    EXPECT_EQ(values[0], 405.0);
}

// testeph (JPL's test program, C translation in pluto-jpl-eph) reads the same file with its own
// reader and compares with a test-point file; here the test points are this reader's results.
TEST(JPLEphemeris, AgreesWithJPLsTestProgram)
{
    if (!std::filesystem::exists(kTestEph)) SKIP_MISSING_PEER() << "pluto-jpl-eph is not installed";
    Handle h = Open(kDE);
    ASSERT_TRUE(h);
    const double start = JPLEphemerisConstant(h.get(), 0), end = JPLEphemerisConstant(h.get(), 8);
    const std::string points = Temp("testpo.405");
    FILE* f = fopen(points.c_str(), "w");
    ASSERT_NE(f, nullptr);
    fprintf(f, "Test points of the DE reader\nEOT\n");
    int lines = 0;
    std::vector<double> dates = {start, end, start + 32.0, start + 32.0 * 500};
    for (double jd = start + 0.37; jd < end; jd += 97.3) dates.push_back(jd);
    for (double date : dates) {
        // testeph reads the date from the text: both evaluate the date the text gives.
        char text[32];
        snprintf(text, sizeof text, "%.3f", date);
        const double jd = strtod(text, nullptr);
        if (jd < start || jd > end) continue;
        for (int target = 1; target <= 15; target++) {
            for (int centre : {3, 11, 12, 13}) {
                if (target == centre || (target >= 14 && centre != 3)) continue;
                double out[6];
                ASSERT_EQ(JPLEphemerisState(h.get(), target, target >= 14 ? 0 : centre, out, true, jd), 0);
                const int coordinates = target == 14 ? 4 : 6;
                for (int k = 0; k < coordinates; k++, lines++)
                    fprintf(f, "405  2000.01.01 %s %2d %2d %2d %.20e\n", text, target, target >= 14 ? 0 : centre, k + 1,
                            out[k]);
            }
        }
    }
    fclose(f);
    const std::string command = std::string(kTestEph) + " " + kDE + " -a -f1000000 -t" + points + " </dev/null 2>&1";
    FILE* p = popen(command.c_str(), "r");
    ASSERT_NE(p, nullptr);
    std::string output;
    char line[512];
    while (fgets(line, sizeof line, p)) output += line;
    pclose(p);
    EXPECT_NE(output.find(std::to_string(lines) + " lines read and tested"), std::string::npos) << output;
    EXPECT_EQ(output.find("failed"), std::string::npos)
        << output.substr(output.size() > 3000 ? output.size() - 3000 : 0);
}

TEST(JPLEphemeris, AgreesWithErfa)
{
    Handle h = Open(kDE);
    ASSERT_TRUE(h);
    // plan94's largest errors in heliocentric longitude over 1800-2050, arcseconds (its own
    // documentation), with a margin; epv00 follows DE405 to a few kilometres and millimetres per
    // second (here 15 km and 5 mm/s allowed): testeph above is the exact check.
    const double planetTolerance[9] = {0, 5, 6, 0, 20, 80, 90, 100, 13};
    for (double jd = 2437000.3; jd < 2469000.0; jd += 411.7) {
        double pvh[2][3], pvb[2][3], out[6];
        eraEpv00(jd, 0.0, pvh, pvb);
        ASSERT_EQ(JPLEphemerisState(h.get(), 3, 11, out, true, jd), 0);
        for (int k = 0; k < 3; k++) {
            EXPECT_NEAR(out[k], pvh[0][k], 1e-7) << jd;
            EXPECT_NEAR(out[3 + k], pvh[1][k], 3e-9) << jd;
        }
        ASSERT_EQ(JPLEphemerisState(h.get(), 3, 12, out, false, jd), 0);
        for (int k = 0; k < 3; k++) EXPECT_NEAR(out[k], pvb[0][k], 1e-7) << jd;
        for (int planet : {2, 5, 6, 7, 8}) {
            double pv[2][3];
            ASSERT_LE(eraPlan94(jd, 0.0, planet, pv), 1);
            ASSERT_EQ(JPLEphemerisState(h.get(), planet, 11, out, false, jd), 0);
            EXPECT_LT(eraSepp(out, pv[0]) / kArcsec, planetTolerance[planet]) << planet << " " << jd;
        }
        // The Moon: moon98 is a truncated lunar theory good to some 10" and a few kilometres.
        double moon[2][3];
        eraMoon98(jd, 0.0, moon);
        ASSERT_EQ(JPLEphemerisState(h.get(), 10, 3, out, false, jd), 0);
        EXPECT_LT(eraSepp(out, moon[0]) / kArcsec, 12.0) << jd;
        EXPECT_NEAR(eraPm(out) * 149597870.7, eraPm(moon[0]) * 149597870.7, 15.0) << jd;
    }
}

TEST(JPLEphemeris, BodyPairsAndQuantities)
{
    Handle h = Open(kDE);
    ASSERT_TRUE(h);
    const double jd = 2451545.0, mu = JPLEphemerisConstant(h.get(), 36);
    double moon[6], earth[6], emb[6], sun[6], bary[6];
    ASSERT_EQ(JPLEphemerisState(h.get(), 10, 3, moon, true, jd), 0);
    ASSERT_EQ(JPLEphemerisState(h.get(), 3, 11, earth, true, jd), 0);
    ASSERT_EQ(JPLEphemerisState(h.get(), 13, 11, emb, true, jd), 0);
    ASSERT_EQ(JPLEphemerisState(h.get(), 11, 12, sun, true, jd), 0);
    ASSERT_EQ(JPLEphemerisState(h.get(), 12, 11, bary, true, jd), 0);
    for (int k = 0; k < 6; k++) {
        // The Earth is the barycentre less the Moon's share; the Sun and the barycentre are opposite.
        EXPECT_NEAR(earth[k], emb[k] - moon[k] / (mu + 1.0), 1e-15);
        EXPECT_DOUBLE_EQ(sun[k], -bary[k]);
    }
    double same[6] = {1, 1, 1, 1, 1, 1};
    EXPECT_EQ(JPLEphemerisState(h.get(), 5, 5, same, true, jd), 0);
    EXPECT_EQ(same[0], 0.0);
    EXPECT_EQ(same[5], 0.0);
    // DE405 has nutations (IAU 1980 with corrections) but no mantle or time quantity.
    double nutation[6], dpsi, deps;
    ASSERT_EQ(JPLEphemerisState(h.get(), 14, 0, nutation, false, jd), 0);
    eraNut80(jd, 0.0, &dpsi, &deps);
    EXPECT_NEAR(nutation[0], dpsi, 0.01 * kArcsec);
    EXPECT_NEAR(nutation[1], deps, 0.01 * kArcsec);
    EXPECT_EQ(JPLEphemerisState(h.get(), 16, 0, nutation, false, jd), -3);
    EXPECT_EQ(JPLEphemerisState(h.get(), 17, 0, nutation, false, jd), -3);
    EXPECT_EQ(JPLEphemerisState(h.get(), 0, 3, nutation, false, jd), -5);
    EXPECT_EQ(JPLEphemerisState(h.get(), 3, 14, nutation, false, jd), -5);
}

TEST(JPLEphemeris, RecordBoundariesAndEnds)
{
    Handle h = Open(kDE);
    ASSERT_TRUE(h);
    const double start = JPLEphemerisConstant(h.get(), 0), end = JPLEphemerisConstant(h.get(), 8);
    const double au = JPLEphemerisConstant(h.get(), 28);
    std::vector<char> bytes = ReadAll(kDE);
    // Mercury's x in record n at the end of its last subinterval (tau = 1: the plain sum).
    auto lastValue = [&](long n) {
        const long recordBytes = 8 * 1018;
        const double* record = reinterpret_cast<const double*>(&bytes[(n + 2) * recordBytes]);
        double sum = 0.0;
        for (int k = 0; k < 14; k++) sum += record[2 + 3 * 14 * 3 + k];
        return sum / au;
    };
    auto firstValue = [&](long n) {
        const double* record = reinterpret_cast<const double*>(&bytes[(n + 2) * 8 * 1018]);
        double sum = 0.0;
        for (int k = 0; k < 14; k++) sum += record[2 + k] * (k % 2 ? -1.0 : 1.0);
        return sum / au;
    };
    double out[6];
    // A date on a boundary belongs to the earlier record; the last date to the last record.
    ASSERT_EQ(JPLEphemerisState(h.get(), 1, 12, out, false, start + 32.0 * 10), 0);
    EXPECT_EQ(out[0], lastValue(9));
    const long records = static_cast<long>((end - start) / 32.0);
    ASSERT_EQ(JPLEphemerisState(h.get(), 1, 12, out, false, end), 0);
    EXPECT_EQ(out[0], lastValue(records - 1));
    ASSERT_EQ(JPLEphemerisState(h.get(), 1, 12, out, false, start), 0);
    EXPECT_NEAR(out[0], firstValue(0), 1e-15);
    EXPECT_EQ(JPLEphemerisState(h.get(), 1, 12, out, false, end + 1.0), -1);
    EXPECT_EQ(JPLEphemerisState(h.get(), 1, 12, out, false, start - 1e-6), -1);
}

TEST(JPLEphemeris, OtherByteOrderGivesTheSameStates)
{
    Handle native = Open(kDE);
    ASSERT_TRUE(native);
    const std::string path = Temp("swapped.eph");
    WriteAll(path, Swapped(ReadAll(kDE), 156, 8 * 1018));
    std::vector<double> values(156);
    Handle swapped(OpenJPLEphemeris(path.c_str(), nullptr, values.data()));
    ASSERT_TRUE(swapped) << JPLEphemerisLastError();
    EXPECT_EQ(values[7], 81.30056);
    for (int code : {0, 8, 16, 28, 36})
        EXPECT_EQ(JPLEphemerisConstant(swapped.get(), code), JPLEphemerisConstant(native.get(), code));
    for (double jd : {2440000.5, 2451545.0, 2460000.25}) {
        for (int target : {1, 3, 5, 9, 10, 14}) {
            double a[6], b[6];
            const int centre = target == 14 ? 0 : 11;
            ASSERT_EQ(JPLEphemerisState(native.get(), target, centre, a, true, jd), 0);
            ASSERT_EQ(JPLEphemerisState(swapped.get(), target, centre, b, true, jd), 0);
            for (int k = 0; k < 6; k++) EXPECT_EQ(a[k], b[k]) << target << " " << jd;
        }
    }
}

TEST(JPLEphemeris, DamagedFilesAreRefused)
{
    std::vector<char> bytes = ReadAll(kDE);
    ASSERT_GT(bytes.size(), 100000u);
    // Cut short: the records its dates promise are not all there.
    const std::string cut = Temp("cut.eph");
    WriteAll(cut, std::vector<char>(bytes.begin(), bytes.begin() + static_cast<long>(bytes.size()) - 5000));
    EXPECT_FALSE(Open(cut));
    EXPECT_EQ(JPLEphemerisLastError(), -11);
    // An Earth-Moon mass ratio of 81.3 marks a corrupt file.
    std::vector<char> wrong = bytes;
    const double emrat = 81.3;
    memcpy(&wrong[2688], &emrat, 8);
    const std::string bad = Temp("emrat.eph");
    WriteAll(bad, wrong);
    EXPECT_FALSE(Open(bad));
    EXPECT_EQ(JPLEphemerisLastError(), -5);
    const std::string title = Temp("title.eph");
    WriteAll(title, std::vector<char>(bytes.begin(), bytes.begin() + 50));
    EXPECT_FALSE(Open(title));
    EXPECT_EQ(JPLEphemerisLastError(), -3);
    EXPECT_FALSE(Open(Temp("missing.eph")));
    EXPECT_EQ(JPLEphemerisLastError(), -1);
}

// Location entries (first coefficient, coefficients, subintervals) that do not fit the record are
// refused before any date is evaluated.
TEST(JPLEphemeris, LocationEntriesOutsideTheRecordAreRefused)
{
    const std::vector<char> bytes = ReadAll(kDE);
    auto entryAt = [](int quantity) { return 2696L + 12L * quantity; };  // quantities 0 to 11
    struct Case {
        const char* what;
        long offset;
        std::vector<int32_t> values;
    } cases[] = {
        // The Sun is evaluated at every date: an absent Sun with 200 coefficients used to run the
        // polynomial tables past their end.
        {"the Sun without a first coefficient", entryAt(10), {0, 200, 1}},
        {"the Sun without subintervals", entryAt(10), {753, 11, 0}},
        {"more than 64 coefficients", entryAt(0), {3, 65, 1}},
        {"a first coefficient whose end overflows 32 bits", entryAt(4), {2147483600, 10, 2}},
        {"a first coefficient past the record", entryAt(8), {1000000, 6, 1}},
        {"librations whose end overflows 32 bits", 2844, {1616928864, 538976288, 538976288}},
    };
    for (const Case& c : cases) {
        std::vector<char> damaged = bytes;
        memcpy(&damaged[c.offset], c.values.data(), 4 * c.values.size());
        const std::string path = Temp("location.eph");
        WriteAll(path, damaged);
        Handle h = Open(path);
        EXPECT_FALSE(h) << c.what;
        EXPECT_EQ(JPLEphemerisLastError(), -5) << c.what;
        if (h) {
            double out[6];
            JPLEphemerisState(h.get(), 3, 11, out, true, 2451545.0);
        }
    }
}

TEST(JPLEphemeris, ChartOpensTheCenturyFileOfTheDate)
{
    const std::string dir = testing::TempDir() + "de-years/";
    std::filesystem::create_directories(dir);
    for (const char* name : {"DE440.1550.eph", "DE440.2550.eph"})
        std::filesystem::copy_file(kDE, dir + name, std::filesystem::copy_options::overwrite_existing);
    auto jdOfYear = [](double y) { return 2451545.0 + (y - 2000.0) * 365.25; };
    struct Case {
        double year;
        bool opens;
    };
    // The copies cover 1960-2050 whatever their names say: a file that does not cover the date
    // is still open, and the sources then fall back to the series for that date.
    for (const Case& c :
         {Case{2550.0, true}, Case{2550.1, false}, Case{1549.9, false}, Case{1649.99, true}, Case{1650.0, false}}) {
        CSkyMechanics sky(nullptr);
        sky.setJPLFolder(dir.c_str());
        EXPECT_EQ(sky.loadDE440ForDate(jdOfYear(c.year)), c.opens) << c.year;
    }
    // A file stays open while the date stays strictly inside it.
    CSkyMechanics sky(nullptr);
    sky.setJPLFolder(ZENITHARA_BINARY_DIR "/SkyData/JPLEph/");
    EXPECT_TRUE(sky.loadDE440ForDate(2451545.0));
    EXPECT_TRUE(sky.loadDE440ForDate(2460000.0));
    EXPECT_FALSE(sky.loadDE440ForDate(jdOfYear(2160.0)));  // no file of that century
}

}  // namespace
