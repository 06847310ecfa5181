#include "CatalogFileHelpers.h"
#include "CatalogFixtures.h"
#include "CPlanetFeature.h"
#include "CSettings.h"
#include "CSkyDataFile.h"
#include "CSkyDataWriter.h"
#include "CStar.h"
#include "HTM.h"
#include "SkyObjects.h"
#include "TemporaryPaths.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

using namespace fixtures;
namespace fs = std::filesystem;

namespace {

class TempFolder {
public:
    TempFolder() { path_ = testpaths::MakeTemporaryFolder("skydat"); }
    ~TempFolder() { fs::remove_all(path_); }
    std::string operator/(const std::string& name) const { return path_ + "/" + name; }

private:
    std::string path_;
};

std::vector<uint8_t> ReadAll(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

void WriteAll(const std::string& path, const std::vector<uint8_t>& bytes)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

struct Variant {
    const char* name;
    CSkyDataWriter::ByteOrder order;
    CSkyDataWriter::Form form;
};

const Variant kVariants[] = {
    {"little.skydat", CSkyDataWriter::ByteOrder::kLittle, CSkyDataWriter::Form::kSingleFile},
    {"big.skydat", CSkyDataWriter::ByteOrder::kBig, CSkyDataWriter::Form::kSingleFile},
    {"little-folder.skydat/", CSkyDataWriter::ByteOrder::kLittle, CSkyDataWriter::Form::kFolder},
    {"big-folder.skydat/", CSkyDataWriter::ByteOrder::kBig, CSkyDataWriter::Form::kFolder},
};

// Everything a reader can see of a catalogue, as text, for comparing twins.
std::string Describe(CSkyDataFile& file)
{
    std::string text;
    char line[256];
    snprintf(line, sizeof line, "A%d B%d len%d start%d count%d fourth%d\n", file.formatByteA(), file.formatByteB(),
             file.regionDataLength(), file.dataStart(), file.recordCount(), file.fourthValue());
    text += line;
    std::vector<CSkyDataRegion*> regions;
    VisitRegions(file.root(), regions);
    for (CSkyDataRegion* r : regions) {
        snprintf(line, sizeof line, "region %u mag %g..%g box %g %g %g..%g %g %g records %u size %u\n", r->identifier(),
                 r->brightest(), r->faintest(), r->boxMin()[0], r->boxMin()[1], r->boxMin()[2], r->boxMax()[0],
                 r->boxMax()[1], r->boxMax()[2], r->recordCount(), r->dataSize());
        text += line;
        EXPECT_GE(file.loadRegion(r), 0) << r->identifier();
        for (uint16_t i = 0; i < r->objectCount(); i++) {
            CSkyObject* o = r->object(i);
            snprintf(line, sizeof line, "  %d %u %g '%s'\n", CSkyObject::getType(o), FixtureNumber(o),
                     o->getMagnitude(), FixtureName(o).c_str());
            text += line;
        }
    }
    for (int i = 0; i < file.indexCount(); i++) {
        CSkyDataIndex* index = file.index(i);
        snprintf(line, sizeof line, "index %llu count %u\n", static_cast<unsigned long long>(index->code()),
                 index->count());
        text += line;
    }
    return text;
}

class CatalogueTest : public ::testing::Test {
protected:
    FixtureCodecScope codec;
    TempFolder folder;
};

TEST_F(CatalogueTest, ByteOrdersAndFormsReadIdentically)
{
    for (bool fixed : {false, true}) {
        CSkyDataWriter writer = SmallCatalogue(fixed);
        std::string reference;
        for (const Variant& v : kVariants) {
            std::string path = folder / ((fixed ? "fixed-" : "") + std::string(v.name));
            ASSERT_TRUE(writer.write(path.c_str(), v.order, v.form)) << path;
            CSkyDataFile file(path.c_str());
            ASSERT_GT(file.readHeader(), 0) << path;
            ASSERT_GT(file.readIndices(false), 0) << path;
            EXPECT_EQ(file.isSwapped(), v.order == CSkyDataWriter::ByteOrder::kBig);
            EXPECT_EQ(file.isFolder(), v.form == CSkyDataWriter::Form::kFolder);
            std::string text = Describe(file);
            if (reference.empty())
                reference = text;
            else
                EXPECT_EQ(text, reference) << path;
        }
        EXPECT_NE(reference.find("region 9 mag 2..6"), std::string::npos) << reference;
        EXPECT_NE(reference.find("14 7 '"), std::string::npos) << reference;
    }
}

TEST_F(CatalogueTest, BigEndianMarkerAndFixedLengthLayout)
{
    std::string big = folder / "big.skydat", fixed = folder / "fixed.skydat";
    ASSERT_TRUE(
        SmallCatalogue().write(big.c_str(), CSkyDataWriter::ByteOrder::kBig, CSkyDataWriter::Form::kSingleFile));
    ASSERT_TRUE(SmallCatalogue(true).write(fixed.c_str(), CSkyDataWriter::ByteOrder::kLittle,
                                           CSkyDataWriter::Form::kSingleFile));
    std::vector<uint8_t> bytes = ReadAll(big);
    EXPECT_EQ(bytes[0], 0x08);
    EXPECT_EQ(bytes[1], 0x00);
    CSkyDataFile swapped(big.c_str());
    ASSERT_GT(swapped.readHeader(), 0);
    EXPECT_EQ(swapped.byteOrderMarker(), CSkyDataFile::kSwappedMarker);

    CSkyDataFile stars(fixed.c_str());
    ASSERT_GT(stars.readHeader(), 0);
    EXPECT_EQ(stars.regionDataLength(), -18);
    EXPECT_EQ(stars.recordCount(), 14);
    EXPECT_EQ(stars.indexSectionStart(), stars.dataStart() + 18 * 14);
    ASSERT_GT(stars.readIndices(true), 0);
    bool resident = false;
    CSkyObject* star = stars.getObject(5, 4, &resident);
    ASSERT_NE(star, nullptr);
    EXPECT_TRUE(resident);
    EXPECT_EQ(CSkyObject::getType(star), 1);
    EXPECT_EQ(FixtureNumber(star), 14u);
}

TEST_F(CatalogueTest, MarkerOtherThan2048IsRejected)
{
    std::string path = folder / "bad.skydat";
    ASSERT_TRUE(
        SmallCatalogue().write(path.c_str(), CSkyDataWriter::ByteOrder::kLittle, CSkyDataWriter::Form::kSingleFile));
    std::vector<uint8_t> bytes = ReadAll(path);
    bytes[0] = 0x01;
    WriteAll(path, bytes);
    CSkyDataFile file(path.c_str());
    EXPECT_EQ(file.readHeader(), -1);
    CSkyDataFile missing((folder / "none.skydat").c_str());
    EXPECT_EQ(missing.readHeader(), -1);
    EXPECT_STREQ(missing.path(), "");
}

TEST_F(CatalogueTest, RegionsLoadOnDemandAndReloadAfterPurge)
{
    std::string path = folder / "c.skydat";
    ASSERT_TRUE(
        SmallCatalogue().write(path.c_str(), CSkyDataWriter::ByteOrder::kBig, CSkyDataWriter::Form::kSingleFile));
    CSkyDataFile file(path.c_str());
    ASSERT_GT(file.readHeader(), 0);
    CSkyDataRegion* nine = file.findRegion(9);
    ASSERT_NE(nine, nullptr);
    EXPECT_EQ(nine, file.findRegion(1)->child(0));
    EXPECT_EQ(file.findRegion(1), file.root()->child(0));
    EXPECT_EQ(file.findRegion(4294967295u), nullptr);
    EXPECT_EQ(file.findRegion(2), nullptr);
    EXPECT_EQ(file.loadRegionById(4), 0);  // no records
    EXPECT_EQ(file.findRegion(4)->objectCount(), 0);
    EXPECT_FALSE(nine->isLoaded());

    bool resident = false;
    CSkyObject* object = file.getObject(9, 1, &resident);
    ASSERT_NE(object, nullptr);
    EXPECT_TRUE(resident);
    EXPECT_TRUE(nine->isLoaded());
    EXPECT_FALSE(file.findRegion(1)->isLoaded());
    EXPECT_EQ(FixtureName(object), "Object 9");
    EXPECT_EQ(file.getObject(9, 2, &resident), nullptr);
    EXPECT_EQ(file.getObject(17, 0, &resident), nullptr);

    nine->unloadObjects();
    EXPECT_FALSE(nine->isLoaded());
    object = file.getObject(9, 1, &resident);
    ASSERT_NE(object, nullptr);
    EXPECT_TRUE(resident);
    EXPECT_EQ(FixtureName(object), "Object 9");
}

TEST_F(CatalogueTest, UnloadableRegionYieldsSingleRecordOwnedByCaller)
{
    CSkyDataWriter writer;
    const float box[3] = {0, 0, 0};
    writer.addRegion(0, 0, 1, box, box);
    AddFixtureRecord(writer, 0, 1, 7, 1, "Good");
    const uint8_t noClass[] = {8, 0, 0, 0, 0, 0, 0, 0, 0, 0};  // type 8 has no class
    writer.addRecord(0, noClass, nullptr, sizeof noClass);
    std::string path = folder / "u.skydat";
    ASSERT_TRUE(writer.write(path.c_str(), CSkyDataWriter::ByteOrder::kLittle, CSkyDataWriter::Form::kSingleFile));
    CSkyDataFile file(path.c_str());
    ASSERT_GT(file.readHeader(), 0);
    EXPECT_EQ(file.loadRegion(nullptr), -1);
    EXPECT_FALSE(file.root()->isLoaded());
    bool resident = true;
    CSkyObject* single = file.getObject(0, 0, &resident);
    ASSERT_NE(single, nullptr);
    EXPECT_FALSE(resident);
    EXPECT_EQ(FixtureName(single), "Good");
    delete single;
    EXPECT_EQ(file.getObject(0, 1, &resident), nullptr);
}

// Every number and name found through entries read from the file equals what the loaded index
// finds, in both forms.
TEST_F(CatalogueTest, OnDiskLookupsEqualLoadedIndex)
{
    CSkyDataWriter writer = SmallCatalogue();
    // Two records with one number, and one record reached through two names.
    AddFixtureRecord(writer, 5, 2, 3, 9, "Object 3 twin");
    writer.addNameEntry("Alias of nine", 9, 1);
    writer.addNumberEntry(433, 1, 2);  // a plain number, filed under code 100
    // Flamsteed 61 in three constellations and 62 in one: constellation x 100000 + number.
    const int64_t flamsteed = int64_t(2) << 56;
    for (int64_t c : {9, 1, 5}) writer.addNumberEntry(flamsteed | (c * 100000 + 61), 5, static_cast<uint16_t>(c));
    writer.addNumberEntry(flamsteed | (3 * 100000 + 62), 5, 3);
    for (CSkyDataWriter::Form form : {CSkyDataWriter::Form::kSingleFile, CSkyDataWriter::Form::kFolder}) {
        std::string path = folder / (form == CSkyDataWriter::Form::kFolder ? "f.skydat/" : "s.skydat");
        ASSERT_TRUE(writer.write(path.c_str(), CSkyDataWriter::ByteOrder::kBig, form));
        CSkyDataFile disk(path.c_str()), memory(path.c_str());
        ASSERT_GT(disk.readHeader(), 0);
        ASSERT_GT(disk.readIndices(false), 0);
        ASSERT_GT(memory.readHeader(), 0);
        ASSERT_GT(memory.readIndices(true), 0);
        EXPECT_FALSE(disk.findIndex(4)->isLoaded());
        EXPECT_TRUE(memory.findIndex(4)->isLoaded());

        auto search = [](CSkyDataFile& file, int64_t number, const char* text, int flags, int maximum) {
            CIndexEntry* results[64];
            int n = file.searchIndices(number, text, flags, results, maximum);
            std::string out;
            for (int i = 0; i < n; i++)
                out += std::to_string(results[i]->region) + ":" + std::to_string(results[i]->index) + " ";
            FreeIndexResults(results, n);
            return out;
        };
        for (uint32_t number = 0; number <= 16; number++)
            EXPECT_EQ(search(disk, FixtureCatalogNumber(number), nullptr, 0, 64),
                      search(memory, FixtureCatalogNumber(number), nullptr, 0, 64))
                << number;
        struct NameCase {
            const char* text;
            int flags;
            int maximum;
            const char* expected;
        } cases[] = {
            {"object 1", 0, 64, "0:0 5:0 5:1 5:2 5:3 5:4 "},  // prefix, any case: 1, 10 to 14
            {"object 1", kIndexNameCaseSensitive, 64, ""},
            {"of nine", kIndexNameSubstring, 64, "9:1 "},
            {"Object 9", 0, 64, "9:1 "},
            // The first five names in index order, which the writer sorts: "Alias of nine",
            // "Object 1", "Object 10" to "Object 12".
            {"", 0, 5, "9:1 0:0 5:0 5:1 5:2 "},
            {"object 1", kIndexNameWhole, 64, "0:0 "},
            {"object 1", kIndexNameWhole | kIndexNameCaseSensitive, 64, ""},
        };
        for (const NameCase& c : cases) {
            EXPECT_EQ(search(memory, 0, c.text, c.flags, c.maximum), c.expected) << c.text;
            EXPECT_EQ(search(disk, 0, c.text, c.flags, c.maximum), c.expected) << c.text;
        }
        EXPECT_EQ(search(disk, FixtureCatalogNumber(3), nullptr, 0, 64), "0:2 5:5 ");
        EXPECT_EQ(search(disk, FixtureCatalogNumber(0), nullptr, 0, 3), "0:0 0:1 0:2 ");  // whole catalogue
        EXPECT_EQ(search(disk, 433, nullptr, 0, 8), "1:2 ");
        EXPECT_EQ(search(memory, 433, nullptr, 0, 8), "1:2 ");
        EXPECT_EQ(search(disk, FixtureCatalogNumber(99), nullptr, 0, 8), "");
        // Flamsteed 61 without a constellation stands for every star numbered 61, in index order.
        for (CSkyDataFile* file : {&disk, &memory}) {
            EXPECT_EQ(search(*file, flamsteed | 61, nullptr, 0, 8), "5:1 5:5 5:9 ");
            EXPECT_EQ(search(*file, flamsteed | (5 * 100000 + 61), nullptr, 0, 8), "5:5 ");
        }
    }
}

TEST_F(CatalogueTest, LoadAllReadsEveryRegionAndIndex)
{
    std::string path = folder / "all.skydat";
    ASSERT_TRUE(
        SmallCatalogue().write(path.c_str(), CSkyDataWriter::ByteOrder::kBig, CSkyDataWriter::Form::kSingleFile));
    for (bool reopen : {false, true}) {
        CSkyDataFile file(reopen ? (folder / "none").c_str() : path.c_str());
        ASSERT_GT(file.loadAll(reopen ? path.c_str() : nullptr), 0);
        std::vector<CSkyDataRegion*> regions;
        VisitRegions(file.root(), regions);
        int objects = 0;
        for (CSkyDataRegion* r : regions) objects += r->objectCount();
        EXPECT_EQ(objects, 14);
        EXPECT_TRUE(file.findIndex(0)->isLoaded());
    }
}

bool BrightTest(CSkyDataRegion* region, CSkyObject* object, void* context)
{
    float limit = *static_cast<float*>(context);
    return region ? region->brightest() <= limit : object->getMagnitude() <= limit;
}

TEST_F(CatalogueTest, ScanVisitsRegionsByTestAndRestoresLoadState)
{
    std::string path = folder / "scan.skydat";
    ASSERT_TRUE(
        SmallCatalogue().write(path.c_str(), CSkyDataWriter::ByteOrder::kLittle, CSkyDataWriter::Form::kFolder));
    CSkyDataFile file(path.c_str());
    ASSERT_GT(file.readHeader(), 0);
    float limit = 2.5f;  // objects 1 to 5; region 5 (brightest 3) is skipped whole
    CIndexEntry* results[16];
    int n = file.scanRegions(nullptr, BrightTest, &limit, results, 16);
    ASSERT_EQ(n, 5);
    EXPECT_EQ(results[3]->region, 1);
    EXPECT_EQ(results[4]->index, 1);
    EXPECT_EQ(results[0]->name, nullptr);
    FreeIndexResults(results, n);
    EXPECT_FALSE(file.root()->isLoaded());
    EXPECT_EQ(file.scanRegions(nullptr, BrightTest, &limit, results, 2), 2);
    FreeIndexResults(results, 2);
}

TEST_F(CatalogueTest, InMemoryFileBuildsSortedIndexes)
{
    CSkyDataFile file;
    EXPECT_EQ(file.formatByteB(), 0);
    for (uint32_t number : {30u, 10u, 20u}) {
        CPlanet* body = AsPlanet(CreateSkyObject(kTypeAsteroid));
        ASSERT_NE(body, nullptr);
        body->setNumber(static_cast<int32_t>(number));
        body->setName(("Body " + std::to_string(number)).c_str());
        ASSERT_TRUE(file.root()->addObject(body));
    }
    CSkyDataIndex* names = file.buildIndex(0);
    ASSERT_NE(names, nullptr);
    ASSERT_EQ(names->count(), 3u);
    EXPECT_STREQ(names->entries()[0].name, "Body 10");
    // Plain numbers of minor bodies go to the index of code 100.
    CSkyDataIndex* numbers = file.buildIndex(100);
    ASSERT_EQ(numbers->count(), 3u);
    EXPECT_EQ(numbers->entries()[2].number, 30);
    EXPECT_EQ(numbers->entries()[2].index, 0);
    CIndexEntry* results[4];
    int n = file.searchIndices(20, "Body 3", 0, results, 4);
    ASSERT_EQ(n, 2);
    EXPECT_EQ(results[0]->index, 2);
    EXPECT_EQ(results[1]->index, 0);
    FreeIndexResults(results, n);
    bool resident = false;
    EXPECT_NE(file.getObject(0, 2, &resident), nullptr);
    EXPECT_TRUE(resident);
}

TEST(CatalogueGeometry, CornersCentreAndDiagonal)
{
    CSkyDataRegion flat(0, 0, 1, 0, 1, 2, 3, 5, 5);
    const double expected[4][3] = {{0, 2, 5}, {1, 2, 5}, {1, 3, 5}, {0, 3, 5}};
    for (int k = 0; k < 8; k++) {
        Vector3 c;
        flat.getCorner(c, k);
        EXPECT_EQ(c.x, expected[k % 4][0]) << k;
        EXPECT_EQ(c.y, expected[k % 4][1]) << k;
        EXPECT_EQ(c.z, expected[k % 4][2]) << k;
    }
    CSkyDataRegion box(0, 0, 1, -1, 1, -2, 2, -3, 3);
    Vector3 c;
    box.getCorner(c, 5);
    EXPECT_EQ(c.x, 1);
    EXPECT_EQ(c.y, -2);
    EXPECT_EQ(c.z, 3);
    EXPECT_DOUBLE_EQ(box.getDiagonal(), std::sqrt(4.0 + 16 + 36));
    box.getCenter(c);
    EXPECT_EQ(c.x, 0);
    EXPECT_TRUE(box.contains({1, 2, -3}));
    EXPECT_FALSE(box.contains({1.1, 0, 0}));
}

TEST(CatalogueHelpers, SwapBytesAndFileSize)
{
    uint32_t values[2] = {0x11223344, 0xA0B0C0D0};
    SwapBytes(values, 2, 4);
    EXPECT_EQ(values[0], 0x44332211u);
    EXPECT_EQ(values[1], 0xD0C0B0A0u);
    int64_t position = 5, size = 0;
    FILE* self = OpenFileWithSize("/proc/self/exe", "rb", &position, &size);
    ASSERT_NE(self, nullptr);
    EXPECT_EQ(position, 0);
    EXPECT_EQ(size, static_cast<int64_t>(fs::file_size("/proc/self/exe")));
    fclose(self);
}

TEST(CatalogueHelpers, HierarchicalTriangularMesh)
{
    char name[40];
    EXPECT_TRUE(HTMIDToName(name, 12));
    EXPECT_STREQ(name, "N0");
    EXPECT_TRUE(HTMIDToName(name, 8));
    EXPECT_STREQ(name, "S0");
    EXPECT_FALSE(HTMIDToName(name, 0));
    EXPECT_FALSE(HTMIDToName(name, 16));  // odd bit length
    EXPECT_EQ(HTMNameToID("N0"), 12u);
    EXPECT_EQ(HTMNameToID("N"), 0u);
    EXPECT_EQ(HTMNameToID("N04"), 0u);
    EXPECT_EQ(HTMNameToID("X0"), 0u);
    EXPECT_EQ(HTMLookup(0, 1, 1, 1), 15u);
    // Every direction lies in the trixel it is given at any depth, and names round-trip.
    const double directions[][3] = {{0.3, -0.5, 0.8}, {-0.9, 0.1, -0.4}, {0.01, 0.99, 0.02}, {-0.2, -0.3, -0.93}};
    for (const auto& d : directions) {
        double n = std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]);
        for (int depth = 0; depth <= 8; depth++) {
            uint64_t id = HTMLookup(depth, d[0] / n, d[1] / n, d[2] / n);
            ASSERT_NE(id, 0u);
            ASSERT_TRUE(HTMIDToName(name, id));
            EXPECT_EQ(strlen(name), size_t(depth + 2));
            EXPECT_EQ(HTMNameToID(name), id);
            if (depth > 0) {
                EXPECT_EQ(id >> 2, HTMLookup(depth - 1, d[0] / n, d[1] / n, d[2] / n));
            }
        }
    }
    // Root by octant: x > 0, y <= 0, z > 0 is N0.
    EXPECT_EQ(HTMLookup(0, 0.9, -0.1, 0.1), HTMNameToID("N0"));
}

}  // namespace

namespace {

// A star file of 160 million 18-byte records (2.9 GB, written sparse): its last region and its
// index section lie beyond 2 GiB, where 32-bit sizes and positions would wrap.
TEST_F(CatalogueTest, FilesBeyondTwoGigabytesAreAddressedWith64BitPositions)
{
    const int32_t records = 160000000;
    const uint32_t lastOffset = 18u * (records - 2);
    std::vector<uint8_t> head;
    auto put = [&head](const void* value, size_t size) {
        head.insert(head.end(), static_cast<const uint8_t*>(value), static_cast<const uint8_t*>(value) + size);
    };
    auto node = [&](uint32_t id, uint16_t count, uint32_t size, uint32_t offset, uint8_t mask) {
        const float values[8] = {0, 1, -1, -1, -1, 1, 1, 1};
        put(&id, 4);
        put(values, sizeof values);
        put(&count, 2);
        put(&size, 4);
        put(&offset, 4);
        put(&mask, 1);
    };
    const uint16_t marker = 2048;
    const int32_t header[4] = {-18, 20 + 2 * 47, records, 1};
    put(&marker, 2);
    head.push_back(3);
    head.push_back(1);
    put(header, sizeof header);
    node(0, 0, 0, 0, 1);
    node(1, 2, 36, lastOffset, 0);

    std::string path = folder / "huge.skydat";
    {
        std::ofstream out(path, std::ios::binary);
        out.write(reinterpret_cast<const char*>(head.data()), static_cast<std::streamsize>(head.size()));
    }
    FILE* file = fopen(path.c_str(), "r+b");
    ASSERT_NE(file, nullptr);
    const int64_t dataStart = header[1];
    std::vector<uint8_t> little, big;
    for (uint32_t number : {7u, 8u}) {
        PutBoth(little, big, number);
        PutBoth(little, big, 9.5f);
        little.resize(little.size() + 10, 0);
    }
    ASSERT_EQ(fseeko(file, dataStart + lastOffset, SEEK_SET), 0);
    ASSERT_EQ(fwrite(little.data(), 1, little.size(), file), little.size());
    // The index section: one HR index of two entries.
    std::vector<uint8_t> section;
    auto putSection = [&section](uint64_t value, size_t size) {
        for (size_t i = 0; i < size; i++) section.push_back(static_cast<uint8_t>(value >> (8 * i)));
    };
    putSection(1, 4);
    putSection(4, 8);
    putSection(2, 4);
    putSection(0, 4);
    for (uint32_t i = 0; i < 2; i++) {
        putSection(static_cast<uint64_t>(FixtureCatalogNumber(7 + i)), 8);
        putSection(1, 4);
        putSection(i, 2);
    }
    ASSERT_EQ(fwrite(section.data(), 1, section.size(), file), section.size());
    fclose(file);
    ASSERT_GT(static_cast<int64_t>(fs::file_size(path)), int64_t(INT32_MAX));

    CSkyDataFile huge(path.c_str());
    ASSERT_GT(huge.readHeader(), 0);
    EXPECT_EQ(huge.indexSectionStart(), dataStart + int64_t(18) * records);
    ASSERT_GT(huge.readIndices(false), 0);
    CIndexEntry* results[2];
    ASSERT_EQ(huge.searchIndices(FixtureCatalogNumber(8), nullptr, 0, results, 2), 1);
    bool resident = false;
    CSkyObject* star = huge.getObjectOfEntry(results[0], &resident);
    FreeIndexResults(results, 1);
    ASSERT_NE(star, nullptr);
    EXPECT_TRUE(resident);
    EXPECT_EQ(FixtureNumber(star), 8u);
    EXPECT_FLOAT_EQ(star->getMagnitude(), 9.5f);
}

}  // namespace

namespace {

// A surface feature whose record is its type, a 32-bit value in the file's order and its name.
class RecordedFeature : public CPlanetFeature {
public:
    RecordedFeature() : CPlanetFeature(kTypeFeature) {}
    uint32_t value = 0;

    size_t readRecord(const uint8_t* bytes, size_t length, bool swap) override
    {
        const void* end = length > 5 ? memchr(bytes + 5, 0, length - 5) : nullptr;
        if (!end) return 0;
        value = TakeSwapped<uint32_t>(bytes + 1, swap);
        setName(reinterpret_cast<const char*>(bytes + 5));
        return static_cast<size_t>(static_cast<const uint8_t*>(end) - bytes) + 1;
    }
    size_t writeRecord(uint8_t* bytes, size_t length, bool swap) override
    {
        const char* name = getNameText();
        size_t n = 6 + strlen(name);
        if (n > length) return 0;
        bytes[0] = kTypeFeature;
        uint32_t v = value;
        if (swap) v = __builtin_bswap32(v);
        memcpy(bytes + 1, &v, 4);
        memcpy(bytes + 5, name, strlen(name) + 1);
        return n;
    }
};

CSkyObject* DecodeRecordedFeature(const uint8_t* bytes, size_t length, bool, bool swap, size_t* consumed)
{
    auto* feature = new RecordedFeature;
    *consumed = feature->readRecord(bytes, length, swap);
    return feature;
}

const SkyRecordCodec kRecordedFeatureCodec = {DecodeRecordedFeature, DeleteObject, ObjectType, GetObjectNames,
                                              GetObjectCatalogNumbers};

TEST(CatalogueWriter, ObjectsWriteTheirOwnRecordsInBothOrders)
{
    SetSkyRecordCodec(&kRecordedFeatureCodec);
    std::string folder = testpaths::MakeTemporaryFolder("skydat-objects");
    CSkyDataWriter writer;
    const float box[3] = {0, 0, 0};
    writer.addRegion(0, 0, 0, box, box);
    for (uint32_t i = 0; i < 3; i++) {
        RecordedFeature feature;
        feature.value = 0x01020304u * (i + 1);
        feature.setName(("Crater " + std::to_string(i)).c_str());
        EXPECT_EQ(writer.addObject(0, &feature), int(i));
    }
    RecordedFeature unnamed;
    EXPECT_EQ(writer.addObject(7, &unnamed), -1);  // no such region
    for (auto order : {CSkyDataWriter::ByteOrder::kLittle, CSkyDataWriter::ByteOrder::kBig}) {
        std::string path = folder + (order == CSkyDataWriter::ByteOrder::kBig ? "/big" : "/little");
        ASSERT_TRUE(writer.write(path.c_str(), order, CSkyDataWriter::Form::kSingleFile));
        CSkyDataFile file(path.c_str());
        ASSERT_GT(file.readHeader(), 0);
        ASSERT_GT(file.readIndices(true), 0);
        CIndexEntry* results[1];
        ASSERT_EQ(file.searchIndices(0, "Crater 2", kIndexNameCaseSensitive, results, 1), 1);
        bool resident = false;
        auto* feature = static_cast<RecordedFeature*>(file.getObjectOfEntry(results[0], &resident));
        FreeIndexResults(results, 1);
        ASSERT_NE(feature, nullptr);
        EXPECT_EQ(feature->value, 0x01020304u * 3);
        EXPECT_STREQ(feature->getNameText(), "Crater 2");
    }
    fs::remove_all(folder);
    SetSkyRecordCodec(nullptr);
}

}  // namespace

namespace {

// Stars written by the star class (full records) and compact faint stars, read back through the
// object classes in both byte orders and both forms.
TEST(CatalogueRealRecords, StarTwinsReadIdentically)
{
    std::string folder = testpaths::MakeTemporaryFolder("skydat-stars");
    const float lo[3] = {-1, -1, -1}, hi[3] = {1, 1, 1};
    CSkyDataWriter full, compact;
    compact.setFixedRecordLength(CStar::kCompactRecordLength);
    for (CSkyDataWriter* writer : {&full, &compact})
        for (uint32_t region : {0u, 1u, 9u}) writer->addRegion(region, 0, 12, lo, hi);
    for (int i = 0; i < 30; i++) {
        uint32_t region = i < 10 ? 0 : i < 20 ? 1 : 9;
        double ra = 0.2 * i, dec = -1.2 + 0.08 * i;
        std::unique_ptr<CSkyObject> star(CreateSkyObject(kTypeStar));
        CSettings* list = new CSettings("CommonName", ("Star " + std::to_string(i)).c_str());
        CSettings::appendDouble(list, "RA", ra);
        CSettings::appendDouble(list, "Dec", dec);
        CSettings::appendString(list, "CatalogNumber", ("HR " + std::to_string(100 + i)).c_str());
        ASSERT_TRUE(star->readFromCSettings(list));
        DeleteCSettingsTree(list);
        ASSERT_GE(full.addObject(region, star.get()), 0);
        ASSERT_GE(
            compact.addCompactStar(region, (int64_t(41) << 56) | (5000 + i), float(ra), float(dec), 9.5f + 0.1f * i),
            0);
    }
    for (CSkyDataWriter* writer : {&full, &compact}) {
        std::string reference;
        for (const Variant& v : kVariants) {
            std::string path = folder + "/" + (writer == &full ? "full-" : "compact-") + v.name;
            ASSERT_TRUE(writer->write(path.c_str(), v.order, v.form));
            CSkyDataFile file(path.c_str());
            ASSERT_GT(file.readHeader(), 0) << path;
            ASSERT_GT(file.readIndices(true), 0) << path;
            std::string text;
            for (uint32_t region : {0u, 1u, 9u}) {
                ASSERT_GT(file.loadRegionById(region), 0) << path;
                CSkyDataRegion* r = file.findRegion(region);
                for (uint16_t i = 0; i < r->objectCount(); i++) {
                    CStar* star = AsStar(r->object(i));
                    ASSERT_NE(star, nullptr);
                    double p[3];
                    star->getCatalogPosition(p);
                    char line[200];
                    snprintf(line, sizeof line, "%s %.6f %.6f %.6f %.2f\n", star->getNameText(), p[0], p[1], p[2],
                             star->getMagnitude());
                    text += line;
                }
            }
            if (reference.empty())
                reference = text;
            else
                EXPECT_EQ(text, reference) << path;
        }
        EXPECT_NE(reference.find(writer == &full ? "Star 29" : "9.60"), std::string::npos) << reference;
    }
    fs::remove_all(folder);
}

}  // namespace
