// Damaged catalogues: truncated, with counts, sizes and offsets far beyond the file, and with
// random bytes changed. Every reading path must come back with a failure or with what it could
// read; the fuzz target runs the same paths under AddressSanitizer.
#include "CatalogFixtures.h"
#include "CSkyDataFile.h"
#include "TemporaryPaths.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

using namespace fixtures;
namespace fs = std::filesystem;

namespace {

// The source tree comes from the build (a compiler cache may make __FILE__ relative).
const fs::path kCorpus = fs::path(ZENITHARA_SOURCE_DIR) / "tests" / "fuzz" / "corpus";

// A file that cannot be opened yields an empty vector, not an error. The truncation tests
// therefore assert on the size before they loop, since a loop over no bytes would pass without
// trying anything.
std::vector<uint8_t> ReadAll(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

// Truncating on open matters because tests rewrite one path with shorter and longer cuts: no tail
// of an earlier write may survive. The stream closes on return, so the bytes are in the file
// before a reader opens it.
void WriteAll(const fs::path& path, const uint8_t* bytes, size_t size)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes), static_cast<std::streamsize>(size));
}

// Clean-up sits in the destructor, so the folder also goes when a failed ASSERT leaves a test body
// early.
class CatalogueHardening : public ::testing::Test {
protected:
    CatalogueHardening() { folder_ = testpaths::MakeTemporaryFolder("skydat-bad"); }
    ~CatalogueHardening() override { fs::remove_all(folder_); }

    FixtureCodecScope codec_;
    fs::path folder_;
};

TEST_F(CatalogueHardening, CommittedCorpusFailsCleanly)
{
    int files = 0;
    for (const auto& item : fs::directory_iterator(kCorpus)) {
        files++;
        std::string name = item.path().filename().string();
        int reached = ExerciseCatalogue(item.path().c_str());
        // A search from the end limited to position 0 is a prefix test. Only the "good-" files
        // must get at least 14 steps far; for the damaged ones it is enough that the call returns.
        if (name.rfind("good-", 0) == 0) {
            EXPECT_GE(reached, 14) << name;
        }
    }
    // Guards against a missing or thinned-out corpus, with which the loop above would pass while
    // checking little.
    EXPECT_GE(files, 20);
}

TEST_F(CatalogueHardening, OversizedFieldsAreRefusedBeforeAllocating)
{
    // The stage at which each file must be refused. indicesRead counts only where headerReads is
    // true; "huge-name-length" passes both stages here and has to fail in the entry loop below.
    struct Case {
        const char* file;
        bool headerReads;
        bool indicesRead;
    } cases[] = {
        {"huge-index-count", true, false}, {"negative-index-count", true, false}, {"huge-name-length", true, true},
        {"huge-data-length", true, false}, {"negative-data-start", true, false},  {"deep-tree", false, false},
        {"bad-marker", false, false},      {"truncated-tree", false, false},
    };
    for (const Case& c : cases) {
        std::string path = (kCorpus / (std::string(c.file) + ".skydat")).string();
        CSkyDataFile file(path.c_str());
        EXPECT_EQ(file.readHeader() > 0, c.headerReads) << c.file;
        if (c.headerReads) {
            EXPECT_EQ(file.readIndices(false) > 0, c.indicesRead) << c.file;
        }
    }
    // Counts that claim more entries or bytes than the file holds load nothing.
    for (const char* name : {"huge-entry-count", "huge-name-length", "entries-offset-past-end"}) {
        CSkyDataFile file((kCorpus / (std::string(name) + ".skydat")).c_str());
        ASSERT_GT(file.readHeader(), 0) << name;
        ASSERT_GT(file.readIndices(false), 0) << name;
        bool failed = false;
        // The |= does not short-circuit, so loading is tried for each index even after a failure.
        // One refused index is enough, as the damage need not touch the others.
        for (int i = 0; i < file.indexCount(); i++) failed |= file.loadIndexEntries(file.index(i)) < 0;
        EXPECT_TRUE(failed) << name;
    }
    for (const char* name : {"huge-region-size", "region-offset-past-end", "record-count-over-data"}) {
        CSkyDataFile file((kCorpus / (std::string(name) + ".skydat")).c_str());
        ASSERT_GT(file.readHeader(), 0) << name;
        EXPECT_EQ(file.loadRegion(nullptr), -1) << name;
        EXPECT_FALSE(file.root()->isLoaded()) << name;
    }
}

TEST_F(CatalogueHardening, EveryTruncationFailsCleanly)
{
    for (const char* name : {"good-little", "good-big", "good-fixed"}) {
        std::vector<uint8_t> bytes = ReadAll(kCorpus / (std::string(name) + ".skydat"));
        ASSERT_GT(bytes.size(), 100u);
        CSkyDataFile whole((kCorpus / (std::string(name) + ".skydat")).c_str());
        // The return value serves as the offset just past the header. With a header of 80 bytes,
        // say, a cut at 79 must fail to read it and a cut at 80 must succeed.
        int64_t headerEnd = whole.readHeader();
        fs::path path = folder_ / "cut.skydat";
        for (size_t size = 0; size < bytes.size(); size++) {
            WriteAll(path, bytes.data(), size);
            CSkyDataFile file(path.c_str());
            EXPECT_EQ(file.readHeader() > 0, int64_t(size) >= headerEnd) << name << " " << size;
            ExerciseCatalogue(path.c_str());
            // A fresh object, so that nothing the header read above left behind affects the full
            // load, which must fail even when only the last byte is gone.
            CSkyDataFile all(path.c_str());
            EXPECT_EQ(all.loadAll(nullptr), -1) << name << " " << size;
        }
    }
}

TEST_F(CatalogueHardening, TruncatedFolderPartsFailCleanly)
{
    fs::path path = folder_ / "parts.skydat/";
    ASSERT_TRUE(SmallCatalogue().write(path.c_str(), CSkyDataWriter::ByteOrder::kBig, CSkyDataWriter::Form::kFolder));
    for (const char* part : {"Header", "Indices", "Region 0", "Region 9", "Index 0", "Index 4"}) {
        std::vector<uint8_t> original = ReadAll(path / part);
        ASSERT_FALSE(original.empty()) << part;
        // Steps of three bytes keep the number of rewrites down; size 0, the empty part, is still
        // tried first.
        for (size_t size = 0; size < original.size(); size += 3) {
            WriteAll(path / part, original.data(), size);
            ExerciseCatalogue(path.c_str());
        }
        // Puts the part back, so that only one part is damaged at a time. The final check after
        // the loop depends on it too.
        WriteAll(path / part, original.data(), original.size());
    }
    EXPECT_GE(ExerciseCatalogue(path.c_str()), 14);
}

TEST_F(CatalogueHardening, RandomlyCorruptedFilesFailCleanly)
{
    // The fixed seed makes the damage the same on every run, so a failing round can be repeated.
    // The three files share the generator: adding or reordering names changes the damage to those
    // after them.
    std::mt19937 random(20261214);
    fs::path path = folder_ / "random.skydat";
    for (const char* name : {"good-little", "good-big", "good-fixed"}) {
        const std::vector<uint8_t> original = ReadAll(kCorpus / (std::string(name) + ".skydat"));
        for (int round = 0; round < 600; round++) {
            std::vector<uint8_t> bytes = original;
            int changes = 1 + static_cast<int>(random() % 4);
            for (int i = 0; i < changes; i++) {
                size_t at = random() % bytes.size();
                // About one change in three writes 0xFF, which tends to turn counts and offsets
                // huge or negative. Changes may hit the same byte or write its old value, so a
                // round can leave the file intact; hence no result is expected from the call
                // below.
                bytes[at] = random() % 3 == 0 ? 0xFF : static_cast<uint8_t>(random());
            }
            WriteAll(path, bytes.data(), bytes.size());
            ExerciseCatalogue(path.c_str());
        }
    }
}

}  // namespace
