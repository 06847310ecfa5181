// Index lookups through every path (entries loaded or on disk; names written in the order added or
// sorted; one file or a folder) against a plain scan of the entries in index order, which is what
// a lookup must give.
#include "CatalogFixtures.h"
#include "CatalogNumbers.h"
#include "CSkyDataFile.h"
#include "CSkyDataWriter.h"
#include "TemporaryPaths.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <strings.h>
#include <vector>

using namespace fixtures;
namespace fs = std::filesystem;

namespace {

struct Entry {
    std::string name;
    int64_t number;
    uint32_t region;
    uint16_t record;
};

int64_t Bayer(int64_t star, int letter) { return MakeCatalogNumber(kCatalogBayer, star * 100 + letter); }

// Names with shared prefixes in every case, a name reached twice for one record, names of sixteen
// bytes and more that differ only in case or in a last byte, and numbers with runs of one number
// longer than the on-disk sample's stride and one number far above the rest.
std::vector<Entry> Entries()
{
    std::vector<Entry> entries;
    const char* stems[] = {
        "Alpha", "alpha", "ALPHA", "Alphard", "Beta", "beta Lyrae", "Alpha Centauri AB", "M", "m", "Alpha Centauri Ab"};
    uint16_t record = 0;
    for (int i = 0; i < 700; i++) {
        const uint32_t region = 1 + i % 3;
        // Scrambled, so that the order added is not the sorted one.
        const int k = (i * 337) % 700;
        std::string name = std::string(stems[k % 10]) + " " + std::to_string(k / 10);
        int64_t number = MakeCatalogNumber(kCatalogHR, k < 100 ? 5000 : k);
        if (k % 7 == 0) number = Bayer(k % 11, k % 5);
        entries.push_back({name, number, region, record++});
    }
    entries.push_back({"Alpha 3", MakeCatalogNumber(kCatalogHR, 9999), 2, 7});  // record 2:7 again
    entries.push_back({"Sixteen bytes xx", MakeCatalogNumber(kCatalogHR, 1LL << 40), 3, record++});
    entries.push_back({"Sixteen bytes xxy", MakeCatalogNumber(kCatalogHR, 7001), 1, record++});
    entries.push_back({"SIXTEEN BYTES XX", MakeCatalogNumber(kCatalogHR, 7002), 2, record++});
    return entries;
}

std::string Text(CIndexEntry** results, int n)
{
    std::string out;
    for (int i = 0; i < n; i++)
        out += std::to_string(results[i]->region) + ":" + std::to_string(results[i]->index) + " ";
    return out;
}

// The matches of a plain scan in index order: what findName and findNumber must give.
std::string ScanNames(const std::vector<Entry>& order, const std::string& text, int flags, int maximum)
{
    std::vector<std::pair<uint32_t, uint16_t>> seen;
    std::string out;
    for (const Entry& e : order) {
        if ((int)seen.size() == maximum) break;
        const bool cs = flags & kIndexNameCaseSensitive;
        bool match;
        if (flags & kIndexNameWhole)
            match = (cs ? strcmp(e.name.c_str(), text.c_str()) : strcasecmp(e.name.c_str(), text.c_str())) == 0;
        else if (flags & kIndexNameSubstring)
            match = (cs ? strstr(e.name.c_str(), text.c_str()) : strcasestr(e.name.c_str(), text.c_str())) != nullptr;
        else
            match = (cs ? strncmp(e.name.c_str(), text.c_str(), text.size())
                        : strncasecmp(e.name.c_str(), text.c_str(), text.size())) == 0;
        if (!match || std::count(seen.begin(), seen.end(), std::make_pair(e.region, e.record))) continue;
        seen.emplace_back(e.region, e.record);
        out += std::to_string(e.region) + ":" + std::to_string(e.record) + " ";
    }
    return out;
}

std::string ScanNumbers(const std::vector<Entry>& sorted, int64_t number, int maximum)
{
    std::vector<Entry> matches;
    for (const Entry& e : sorted)
        if ((int)matches.size() < maximum && CatalogNumberMatches(number, e.number)) matches.push_back(e);
    std::string out;
    for (const Entry& e : matches) out += std::to_string(e.region) + ":" + std::to_string(e.record) + " ";
    return out;
}

std::string FoldedCopy(std::string s)
{
    for (char& c : s) c = static_cast<char>(tolower(static_cast<unsigned char>(c)));
    return s;
}

class IndexLookups : public ::testing::Test {
protected:
    void SetUp() override { folder_ = testpaths::MakeTemporaryFolder("skydat-index"); }
    void TearDown() override { fs::remove_all(folder_); }
    std::string folder_;
};

TEST_F(IndexLookups, EveryPathGivesThePlainScanResults)
{
    const std::vector<Entry> entries = Entries();
    std::vector<Entry> numbersSorted = entries, namesSorted = entries;
    std::stable_sort(numbersSorted.begin(), numbersSorted.end(),
                     [](const Entry& a, const Entry& b) { return a.number < b.number; });
    std::stable_sort(namesSorted.begin(), namesSorted.end(),
                     [](const Entry& a, const Entry& b) { return FoldedCopy(a.name) < FoldedCopy(b.name); });

    struct NameCase {
        const char* text;
        int flags, maximum;
    } nameCases[] = {
        {"alpha 1", 0, 64},
        {"ALPHA 1", kIndexNameCaseSensitive, 64},
        {"alpha", 0, 8},
        {"alpha 3", kIndexNameWhole, 64},
        {"Alpha 3", kIndexNameWhole | kIndexNameCaseSensitive, 64},
        {"m ", 0, 200},
        {"lyrae 6", kIndexNameSubstring, 64},
        {"", 0, 5},
        {"alpha centauri ab 69", kIndexNameWhole, 64},
        {"m 699", 0, 64},
        {"a", 0, 64},
        {"\xff", 0, 64},
        {"Alphard 1", 0, 2},
        {"alpha centauri ab 1", 0, 64},
        {"Alpha Centauri Ab 6", kIndexNameCaseSensitive, 64},
        {"alpha centauri", 0, 300},
        {"alpha 3", kIndexNameWhole, 1},
        {"alpha 1", kIndexNameWhole, 64},
        {"alpha 70", kIndexNameWhole, 64},
        {"ALPHA CENTAURI AB 6", kIndexNameWhole | kIndexNameCaseSensitive, 64},
        {"sixteen bytes xx", kIndexNameWhole, 64},
        {"SIXTEEN BYTES XX", kIndexNameWhole | kIndexNameCaseSensitive, 64},
        {"sixteen bytes xxy", kIndexNameWhole, 64},
        {"ALPHARD 4", kIndexNameWhole, 64},
        {"alphard 4", kIndexNameWhole | kIndexNameCaseSensitive, 64},
        {"Alphard 4", kIndexNameWhole | kIndexNameCaseSensitive, 64},
        {"beta lyrae 5", kIndexNameWhole, 64},
    };
    const int64_t numberCases[] = {MakeCatalogNumber(kCatalogHR, 5000),
                                   MakeCatalogNumber(kCatalogHR, 101),
                                   MakeCatalogNumber(kCatalogHR, 699),
                                   MakeCatalogNumber(kCatalogHR, 4),
                                   MakeCatalogNumber(kCatalogHR, 9999),
                                   Bayer(3, 0),
                                   Bayer(7, 2),
                                   Bayer(12, 0),
                                   MakeCatalogNumber(kCatalogHR, 0),
                                   MakeCatalogNumber(kCatalogHR, 1),
                                   MakeCatalogNumber(kCatalogHR, 1LL << 40),
                                   MakeCatalogNumber(kCatalogHR, (1LL << 40) + 1),
                                   MakeCatalogNumber(kCatalogHR, 7001)};

    for (bool sorted : {false, true}) {
        for (CSkyDataWriter::Form form : {CSkyDataWriter::Form::kSingleFile, CSkyDataWriter::Form::kFolder}) {
            CSkyDataWriter writer;
            const float lo[3] = {-1, -1, -1}, hi[3] = {1, 1, 1};
            for (uint32_t id = 0; id <= 3; id++) writer.addRegion(id, 0, 9, lo, hi);
            for (const Entry& e : entries) {
                writer.addNameEntry(e.name.c_str(), e.region, e.record);
                writer.addNumberEntry(e.number, e.region, e.record);
            }
            writer.setNamesSorted(sorted);
            const bool isFolder = form == CSkyDataWriter::Form::kFolder;
            const std::string path = folder_ + (isFolder ? "/f.skydat/" : "/s.skydat");
            ASSERT_TRUE(writer.write(path.c_str(), CSkyDataWriter::ByteOrder::kLittle, form));
            CSkyDataFile disk(path.c_str()), memory(path.c_str());
            ASSERT_GT(disk.readHeader(), 0);
            ASSERT_GT(disk.readIndices(false), 0);
            ASSERT_GT(memory.readHeader(), 0);
            ASSERT_GT(memory.readIndices(true), 0);
            const std::vector<Entry>& nameOrder = sorted ? namesSorted : entries;

            for (CSkyDataFile* file : {&disk, &memory}) {
                const std::string where = std::string(file == &disk ? "disk" : "memory") + (sorted ? " sorted " : " ") +
                                          (isFolder ? "folder" : "file");
                CIndexEntry* results[256];
                // Asked twice: the second lookup runs on the aids the first one built.
                for (int pass = 0; pass < 2; pass++) {
                    for (const NameCase& c : nameCases) {
                        const int n = file->searchIndices(0, c.text, c.flags, results, c.maximum);
                        EXPECT_EQ(Text(results, n), ScanNames(nameOrder, c.text, c.flags, c.maximum))
                            << where << " '" << c.text << "' flags " << c.flags;
                        FreeIndexResults(results, n);
                    }
                    for (int64_t number : numberCases)
                        for (int maximum : {3, 64}) {
                            const int n = file->searchIndices(number, nullptr, 0, results, maximum);
                            EXPECT_EQ(Text(results, n), ScanNumbers(numbersSorted, number, maximum))
                                << where << " number " << number << " max " << maximum;
                            FreeIndexResults(results, n);
                        }
                }
            }
        }
    }
}

// A writer left at its defaults writes the name index in folded order, so that a lookup on disk
// bisects the index rather than reading all of it.
TEST_F(IndexLookups, WriterSortsNamesByDefault)
{
    const std::vector<Entry> entries = Entries();
    CSkyDataWriter writer;
    const float lo[3] = {-1, -1, -1}, hi[3] = {1, 1, 1};
    for (uint32_t id = 0; id <= 3; id++) writer.addRegion(id, 0, 9, lo, hi);
    for (const Entry& e : entries) writer.addNameEntry(e.name.c_str(), e.region, e.record);
    const std::string path = folder_ + "/d.skydat";
    ASSERT_TRUE(writer.write(path.c_str(), CSkyDataWriter::ByteOrder::kLittle, CSkyDataWriter::Form::kSingleFile));
    CSkyDataFile file(path.c_str());
    ASSERT_GT(file.readHeader(), 0);
    ASSERT_GT(file.readIndices(true), 0);
    const CSkyDataIndex* names = file.findIndex(0);
    ASSERT_NE(names, nullptr);
    ASSERT_EQ(names->entries().size(), entries.size());
    std::vector<Entry> namesSorted = entries;
    std::stable_sort(namesSorted.begin(), namesSorted.end(),
                     [](const Entry& a, const Entry& b) { return FoldedCopy(a.name) < FoldedCopy(b.name); });
    for (size_t i = 0; i < entries.size(); i++) {
        ASSERT_STREQ(names->entries()[i].name, namesSorted[i].name.c_str()) << i;
        EXPECT_EQ(names->entries()[i].index, namesSorted[i].record) << i;
    }
}

// An index built in memory is in byte order, not folded order: prefix runs longer than the
// lookup's small buffer and runs spread over the index still come back in index order.
TEST_F(IndexLookups, IndexBuiltInMemoryAnswersInIndexOrder)
{
    CSkyDataIndex index(0, nullptr);
    std::vector<Entry> added;
    for (int i = 0; i < 900; i++) {
        const int k = (i * 577) % 900;
        const std::string name = (k % 2 ? "star " : "Star ") + std::to_string(k);
        ASSERT_TRUE(index.addNameEntry(name.c_str(), k % 5, static_cast<uint16_t>(k)));
        added.push_back({name, 0, static_cast<uint32_t>(k % 5), static_cast<uint16_t>(k)});
    }
    index.sort();
    std::vector<Entry> byBytes = added;
    std::stable_sort(byBytes.begin(), byBytes.end(), [](const Entry& a, const Entry& b) { return a.name < b.name; });
    std::vector<CIndexEntry*> results(900);
    for (const char* text : {"star 1", "STAR", "star 89", "Star 4"})
        for (int maximum : {1, 10, 900}) {
            const int n = index.findName(text, 0, results.data(), 0, maximum);
            EXPECT_EQ(Text(results.data(), n), ScanNames(byBytes, text, 0, maximum)) << text << " " << maximum;
            FreeIndexResults(results.data(), n);
        }
}

// A loaded index answers from memory and a lookup on disk reads with positioned reads: neither
// moves the stream that region loading shares.
TEST_F(IndexLookups, LookupsLeaveTheFilePositionAlone)
{
    CSkyDataWriter writer = SmallCatalogue();
    const std::string path = folder_ + "/p.skydat";
    ASSERT_TRUE(writer.write(path.c_str(), CSkyDataWriter::ByteOrder::kLittle, CSkyDataWriter::Form::kSingleFile));
    for (bool load : {true, false}) {
        CSkyDataFile file(path.c_str());
        ASSERT_GT(file.readHeader(), 0);
        ASSERT_GT(file.readIndices(load), 0);
        FILE* stream = file.findIndex(0)->stream();
        ASSERT_NE(stream, nullptr);
        ASSERT_EQ(fseeko(stream, 7, SEEK_SET), 0);
        CIndexEntry* results[8];
        int n = file.searchIndices(FixtureCatalogNumber(5), "object 1", 0, results, 8);
        EXPECT_EQ(Text(results, n), "1:1 0:0 5:0 5:1 5:2 5:3 5:4 ") << load;
        FreeIndexResults(results, n);
        // Loaded, the stream is never positioned; on disk it is positioned at the index once.
        if (load) {
            EXPECT_EQ(ftello(stream), 7);
        }
        const off_t placed = ftello(stream);
        n = file.searchIndices(0, "object 14", kIndexNameWhole, results, 8);
        EXPECT_EQ(Text(results, n), "5:4 ");
        FreeIndexResults(results, n);
        EXPECT_EQ(ftello(stream), placed);
    }
}

// A catalogue cut short while it is open (a copy over it, an install writing in place): the next
// lookups on disk find fewer entries or none; none of them ends the program (it read the mapped
// entries past the file's new end).
TEST_F(IndexLookups, ACatalogueCutShortUnderTheLookupsIsNoSignal)
{
    CSkyDataWriter writer;
    const float lo[3] = {-1, -1, -1}, hi[3] = {1, 1, 1};
    writer.addRegion(0, 0, 9, lo, hi);
    for (uint32_t i = 1; i <= 20000; i++) {
        writer.addNumberEntry(FixtureCatalogNumber(i), 0, i % 10);
        writer.addNameEntry(("object " + std::to_string(i)).c_str(), 0, i % 10);
    }
    const std::string path = folder_ + "/cut.skydat";
    ASSERT_TRUE(writer.write(path.c_str(), CSkyDataWriter::ByteOrder::kLittle, CSkyDataWriter::Form::kSingleFile));
    CSkyDataFile file(path.c_str());
    ASSERT_GT(file.readHeader(), 0);
    ASSERT_GT(file.readIndices(false), 0);
    CIndexEntry* results[8];
    int n = file.searchIndices(FixtureCatalogNumber(19999), nullptr, 0, results, 8);
    EXPECT_EQ(n, 1);
    FreeIndexResults(results, n);
    n = file.searchIndices(0, "object 19999", kIndexNameWhole, results, 8);
    EXPECT_EQ(n, 1);
    FreeIndexResults(results, n);

    fs::resize_file(path, 4096);
    n = file.searchIndices(FixtureCatalogNumber(19998), nullptr, 0, results, 8);
    EXPECT_EQ(n, 0);
    FreeIndexResults(results, n);
    n = file.searchIndices(0, "object 19998", kIndexNameWhole, results, 8);
    EXPECT_EQ(n, 0);
    FreeIndexResults(results, n);
}

}  // namespace
