// The shapefile reader on files made by the test writer: shapes in parts with their names, and
// damaged copies (cut short, counts and lengths past the end, parts outside their points, a
// foreign file) refused without reading past the end.
#include "CShapeFile.h"
#include "MissingPeer.h"
#include "ShapeFileWriter.h"
#include "TemporaryPaths.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <functional>

namespace {

using shapefixture::Record;

class ShapeFile : public ::testing::Test {
protected:
    void SetUp() override
    {
        folder_ = testpaths::MakeTemporaryFolder("shapefile");
        records_ = {
            {5, {{{0, 0}, {10, 0}, {10, 10}, {0, 0}}, {{20, 20}, {30, 20}, {20, 30}, {20, 20}}}, "Two Rings"},
            {0, {}, "Nothing"},
            {5, {{{-5, -5}, {5, -5}, {0, 5}, {-5, -5}}}, "Gone", true},
            {5, {{{100, 45}, {101.5, 45}, {101, 46.25}, {100, 45}}}, "Mare Tranquillitatis"},
        };
    }
    void TearDown() override { std::filesystem::remove_all(folder_); }
    std::string base(const char* name) const { return folder_ + "/" + name; }

    std::string folder_;
    std::vector<Record> records_;
};

TEST_F(ShapeFile, ReadsPartsPointsAndNames)
{
    ASSERT_TRUE(shapefixture::Write(base("a"), 5, records_));
    CShapeFile file;
    ASSERT_TRUE(file.open(base("a") + ".shp")) << file.error();
    EXPECT_EQ(file.shapeType(), CShapeFile::kPolygon);
    ASSERT_EQ(file.shapeCount(), 4u);

    const CShapeFile::Shape& two = file.shape(0);
    ASSERT_EQ(two.partCount(), 2u);
    EXPECT_EQ(two.partEnd(0), 4u);
    EXPECT_EQ(two.partEnd(1), 8u);
    EXPECT_EQ(two.x[5], 30);
    EXPECT_EQ(two.y[6], 30);
    EXPECT_EQ(file.shape(1).type, CShapeFile::kNullShape);
    EXPECT_EQ(file.shape(1).partCount(), 0u);
    EXPECT_EQ(file.shape(3).x[1], 101.5);
    EXPECT_EQ(file.shape(3).y[2], 46.25);

    // Fields are found whatever their case; values come without padding; a deleted record's
    // values are empty; out-of-range asks give nothing.
    ASSERT_EQ(file.recordCount(), 4u);
    const int name = file.fieldIndex("name");
    ASSERT_EQ(name, 0);
    EXPECT_EQ(file.fieldName(0), "NAME");
    EXPECT_EQ(file.fieldIndex("clean_name"), -1);
    EXPECT_EQ(file.attribute(0, 0), "Two Rings");
    EXPECT_EQ(file.attribute(2, 0), "");
    EXPECT_EQ(file.attribute(3, 0), "Mare Tranquillitatis");
    EXPECT_EQ(file.attribute(4, 0), "");
    EXPECT_EQ(file.attribute(0, 1), "");
}

TEST_F(ShapeFile, PolylinesAndPointsAndAMissingTable)
{
    const std::vector<Record> lines = {{3, {{{1, 2}, {3, 4}, {5, 6}}}, "Rima"}};
    ASSERT_TRUE(shapefixture::WriteBytes(base("l") + ".shp", shapefixture::ShpBytes(3, lines)));
    CShapeFile file;
    ASSERT_TRUE(file.open(base("l") + ".shp")) << file.error();
    ASSERT_EQ(file.shapeCount(), 1u);
    EXPECT_EQ(file.shape(0).type, CShapeFile::kPolyLine);
    EXPECT_EQ(file.shape(0).x.size(), 3u);
    EXPECT_EQ(file.recordCount(), 0u) << "no table beside it";

    const std::vector<Record> points = {{1, {{{7.5, -8.25}}}, "Lander"}};
    ASSERT_TRUE(shapefixture::Write(base("p"), 1, points));
    ASSERT_TRUE(file.open(base("p") + ".shp")) << file.error();
    ASSERT_EQ(file.shapeCount(), 1u);
    EXPECT_EQ(file.shape(0).x[0], 7.5);
    EXPECT_EQ(file.shape(0).y[0], -8.25);
    EXPECT_EQ(file.attribute(0, 0), "Lander");

    EXPECT_FALSE(file.open(base("absent") + ".shp"));
    EXPECT_EQ(file.shapeCount(), 0u) << "a failed open keeps nothing";
}

// A file written by an independent writer (pyshp, Debian's python3-pyshp): a polygon with Z
// values and a hole, a null shape, a UTF-8 name and a number field.
TEST_F(ShapeFile, ReadsWhatAnotherWriterWrote)
{
    const std::string script = folder_ + "/write.py";
    ASSERT_TRUE(shapefixture::WriteBytes(script, [] {
        const std::string text =
            "import shapefile, sys\n"
            "w = shapefile.Writer(sys.argv[1], shapeType=shapefile.POLYGONZ)\n"
            "w.field('clean_name', 'C', 40)\n"
            "w.field('diameter', 'N', 10, 2)\n"
            "w.polyz([[[0,0,1],[0,10,1],[10,10,1],[10,0,1],[0,0,1]], [[2,2,0],[4,2,0],[4,4,0],[2,2,0]]])\n"
            "w.record('\u00c5ngstr\u00f6m', 9.5)\n"
            "w.null()\n"
            "w.record('Empty', 0)\n"
            "w.close()\n";
        return std::vector<uint8_t>(text.begin(), text.end());
    }()));
    const std::string command = "/usr/bin/python3 " + script + " " + base("peer") + " 2>&1";
    if (std::system(command.c_str()) != 0) SKIP_MISSING_PEER() << "python3-pyshp is not installed";

    CShapeFile file;
    ASSERT_TRUE(file.open(base("peer") + ".shp")) << file.error();
    EXPECT_EQ(file.shapeType(), CShapeFile::kPolygonZ);
    ASSERT_EQ(file.shapeCount(), 2u);
    const CShapeFile::Shape& ring = file.shape(0);
    ASSERT_EQ(ring.partCount(), 2u);
    EXPECT_EQ(ring.partEnd(0), 5u);
    EXPECT_EQ(ring.partEnd(1), 9u);
    const double xs[] = {0, 0, 10, 10, 0, 2, 4, 4, 2}, ys[] = {0, 10, 10, 0, 0, 2, 2, 4, 2};
    for (size_t k = 0; k < 9; k++) {
        EXPECT_EQ(ring.x[k], xs[k]) << k;
        EXPECT_EQ(ring.y[k], ys[k]) << k;
    }
    EXPECT_EQ(file.shape(1).type, CShapeFile::kNullShape);
    ASSERT_EQ(file.recordCount(), 2u);
    EXPECT_EQ(file.attribute(0, size_t(file.fieldIndex("CLEAN_NAME"))), "\xc3\x85ngstr\xc3\xb6m");
    EXPECT_EQ(std::atof(file.attribute(0, size_t(file.fieldIndex("diameter"))).c_str()), 9.5);
    EXPECT_EQ(file.attribute(1, 0), "Empty");
}

// Every damaged copy is refused; none is read past its end (the tests run under the address
// sanitizer in CI's sanitizer build).
TEST_F(ShapeFile, DamagedFilesAreRefused)
{
    std::vector<size_t> at;
    const std::vector<uint8_t> good = shapefixture::ShpBytes(5, records_, &at);
    const std::vector<uint8_t> table = shapefixture::DbfBytes(records_);
    const size_t first = at[0] + 8;  // content of the first record
    struct Case {
        const char* what;
        std::function<void(std::vector<uint8_t>*, std::vector<uint8_t>*)> damage;
    } cases[] = {
        {"not a shapefile", [](auto* s, auto*) { shapefixture::SetBig32(s, 0, 1234); }},
        {"header cut short", [](auto* s, auto*) { s->resize(60); }},
        {"declared length past the end", [](auto* s, auto*) { s->erase(s->end() - 10, s->end()); }},
        {"record length past the end", [&](auto* s, auto*) { shapefixture::SetBig32(s, at[3] + 4, 0x7fffffff); }},
        {"point count past the record", [&](auto* s, auto*) { shapefixture::SetLittle32(s, first + 40, 0x10000000); }},
        {"part count past the record", [&](auto* s, auto*) { shapefixture::SetLittle32(s, first + 36, 0xffffffff); }},
        {"part starting beyond its points", [&](auto* s, auto*) { shapefixture::SetLittle32(s, first + 48, 99); }},
        {"first part not at the first point", [&](auto* s, auto*) { shapefixture::SetLittle32(s, first + 44, 3); }},
        {"shape type foreign to the file", [&](auto* s, auto*) { shapefixture::SetLittle32(s, first, 3); }},
        {"unknown shape type", [](auto* s, auto*) { shapefixture::SetLittle32(s, 32, 77); }},
        {"table records past the end", [](auto*, auto* t) { shapefixture::SetLittle32(t, 4, 0x7fffffff); }},
        {"table field past its record", [](auto*, auto* t) { (*t)[32 + 16] = 200; }},
        {"table header past the end", [](auto*, auto* t) { (*t)[8] = 0xff, (*t)[9] = 0xff; }},
        {"table cut short", [](auto*, auto* t) { t->resize(20); }},
    };
    for (const Case& c : cases) {
        std::vector<uint8_t> shp = good, dbf = table;
        c.damage(&shp, &dbf);
        ASSERT_TRUE(shapefixture::WriteBytes(base("d") + ".shp", shp));
        ASSERT_TRUE(shapefixture::WriteBytes(base("d") + ".dbf", dbf));
        CShapeFile file;
        EXPECT_FALSE(file.open(base("d") + ".shp")) << c.what;
        EXPECT_FALSE(file.error().empty()) << c.what;
        EXPECT_EQ(file.shapeCount(), 0u) << c.what;
    }

    // Cut anywhere, the file is refused (its declared length no longer fits).
    std::filesystem::remove(base("d") + ".dbf");
    for (size_t size = 0; size < good.size(); size += 7) {
        ASSERT_TRUE(shapefixture::WriteBytes(base("d") + ".shp",
                                             std::vector<uint8_t>(good.begin(), good.begin() + ptrdiff_t(size))));
        CShapeFile file;
        EXPECT_FALSE(file.open(base("d") + ".shp")) << "cut at " << size;
    }

    // A file larger than the reader takes is refused before it is read (a sparse file).
    std::filesystem::resize_file(base("d") + ".shp", CShapeFile::kMaxFileBytes + 1);
    CShapeFile file;
    EXPECT_FALSE(file.open(base("d") + ".shp"));
    EXPECT_NE(file.error().find("too large"), std::string::npos);
}

}  // namespace
