// Catalogue lookups against SQLite on the same million rows with the same indexes. Every row is a
// star with an HR-coded catalogue number and the name "Star <n>"; the catalogue file, written with
// the writer's defaults, holds its number index and its name index, the SQLite table a covering
// index on the number and one on the name (NOCASE, as the engine's name lookups ignore case), each
// holding the region and record a lookup returns. Each lookup is asked of both sides, with the
// index in memory (a loaded index; an in-memory database) and on disk (entries left in the file;
// a database file, both then served from the page cache):
//   number: the star with a number;
//   name: the stars whose whole name is a text typed in lower case;
//   prefix: up to 16 stars whose name starts with a text typed in lower case.
// Benchmarks come in paired rounds, ".../zenithara/<round>" and ".../sqlite/<round>" (PeerRounds.h);
// compare.py prints their ratios.
#include <benchmark/benchmark.h>

#include <sqlite3.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "AllocationCounter.h"
#include "CSkyDataFile.h"
#include "CSkyDataWriter.h"
#include "CStar.h"
#include "PeerRounds.h"

namespace {

constexpr uint32_t kRows = 1000000;
constexpr uint32_t kLeaves = 64;
constexpr int kMaxResults = 16;
// The files of this process: benchmarks run side by side on a shared machine write their own.
std::string TemporaryPath(const char* suffix)
{
    const char* folder = getenv("TMPDIR");
    return std::string(folder && *folder ? folder : "/tmp") + "/zenithara-peers-1M-" + std::to_string(getpid()) +
           suffix;
}
const std::string kCatalogue = TemporaryPath(".skydat");
const std::string kDatabase = TemporaryPath(".sqlite");
const char* kCataloguePath = kCatalogue.c_str();
const char* kDatabasePath = kDatabase.c_str();

int64_t HRNumber(uint32_t n) { return (int64_t(4) << 56) | n; }

// The row asked for by lookup i: spread over the whole table, the same on both sides.
uint32_t RowOf(uint32_t i) { return 1 + static_cast<uint32_t>((uint64_t(i) * 104729u) % kRows); }

void WriteCatalogue()
{
    CSkyDataWriter writer;
    writer.setFixedRecordLength(CStar::kCompactRecordLength);
    const float lo[3] = {-1, -1, -1}, hi[3] = {1, 1, 1};
    writer.addRegion(0, -1.5f, 12, lo, hi);
    for (uint32_t id = 1; id <= 8 + kLeaves; id++) writer.addRegion(id, -1.5f, 12, lo, hi);
    for (uint32_t n = 1; n <= kRows; n++) {
        const uint32_t region = 9 + n % kLeaves;
        const int record = writer.addCompactStar(region, HRNumber(n), 0.001f * n, 0.5f, 8.0f);
        if (record >= 0)
            writer.addNameEntry(("Star " + std::to_string(n)).c_str(), region, static_cast<uint16_t>(record));
    }
    writer.write(kCataloguePath, CSkyDataWriter::ByteOrder::kLittle, CSkyDataWriter::Form::kSingleFile);
}

void Execute(sqlite3* db, const char* sql)
{
    if (sqlite3_exec(db, sql, nullptr, nullptr, nullptr) != SQLITE_OK) {
        fprintf(stderr, "sqlite: %s\n", sqlite3_errmsg(db));
        abort();
    }
}

void FillDatabase(sqlite3* db)
{
    Execute(db,
            "PRAGMA journal_mode=OFF; PRAGMA synchronous=OFF; BEGIN;"
            "CREATE TABLE stars(number INTEGER, name TEXT COLLATE NOCASE, region INTEGER, record INTEGER);");
    sqlite3_stmt* insert = nullptr;
    sqlite3_prepare_v2(db, "INSERT INTO stars VALUES(?1, ?2, ?3, ?4)", -1, &insert, nullptr);
    uint32_t perRegion[kLeaves] = {};
    for (uint32_t n = 1; n <= kRows; n++) {
        const std::string name = "Star " + std::to_string(n);
        sqlite3_bind_int64(insert, 1, HRNumber(n));
        sqlite3_bind_text(insert, 2, name.c_str(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_int(insert, 3, static_cast<int>(9 + n % kLeaves));
        sqlite3_bind_int(insert, 4, static_cast<int>(perRegion[n % kLeaves]++));
        sqlite3_step(insert);
        sqlite3_reset(insert);
    }
    sqlite3_finalize(insert);
    // Covering indexes: each lookup is answered from its index alone, as the engine's are.
    Execute(db,
            "CREATE INDEX stars_number ON stars(number, region, record);"
            "CREATE INDEX stars_name ON stars(name, region, record); COMMIT;");
}

// Both sides' data, made once per process and removed at exit.
struct Data {
    CSkyDataFile* loaded = nullptr;
    sqlite3* memory = nullptr;
};

const Data& Shared()
{
    static Data data = [] {
        Data d;
        WriteCatalogue();
        unlink(kDatabasePath);
        sqlite3* file = nullptr;
        sqlite3_open(kDatabasePath, &file);
        FillDatabase(file);
        sqlite3_close(file);
        std::atexit([] {
            unlink(kCataloguePath);
            unlink(kDatabasePath);
        });
        d.loaded = new CSkyDataFile(kCataloguePath);
        d.loaded->readHeader();
        d.loaded->readIndices(false);
        d.loaded->loadIndex(0);
        d.loaded->loadIndex(4);
        sqlite3_open(":memory:", &d.memory);
        FillDatabase(d.memory);
        return d;
    }();
    return data;
}

enum Kind { kNumber, kName, kPrefix };

// The lower-case text a user types for lookup i.
void LookupText(Kind kind, uint32_t i, char* text, size_t size)
{
    snprintf(text, size, "star %u", kind == kPrefix ? RowOf(i) / 100 + 1 : RowOf(i));
}

void EngineLookups(benchmark::State& state, Kind kind, bool inMemory)
{
    const Data& data = Shared();
    CSkyDataFile onDisk(kCataloguePath);
    onDisk.readHeader();
    onDisk.readIndices(false);
    CSkyDataFile& file = inMemory ? *data.loaded : onDisk;
    CIndexEntry* results[kMaxResults];
    char text[32];
    uint32_t i = 0;
    int64_t found = 0;
    auto lookup = [&] {
        int n;
        if (kind == kNumber) {
            n = file.searchIndices(HRNumber(RowOf(i)), nullptr, 0, results, kMaxResults);
        } else {
            LookupText(kind, i, text, sizeof text);
            n = file.searchIndices(0, text, kind == kName ? kIndexNameWhole : 0, results, kMaxResults);
        }
        FreeIndexResults(results, n);
        i++;
        return n;
    };
    // The first lookup builds what later ones use (the name order and the name or number table in
    // memory, the sample and mapping of an index on disk); it is left out of the timing, as
    // SQLite's first query is.
    lookup();
    const size_t before = AllocationCount();
    for (auto _ : state) found += lookup();
    if (found < static_cast<int64_t>(state.iterations())) state.SkipWithError("lookups found nothing");
    // Allocations other than the result copies the caller frees.
    state.counters["allocs/lookup"] =
        benchmark::Counter(static_cast<double>(AllocationCount() - before - static_cast<size_t>(found)),
                           benchmark::Counter::kAvgIterations);
    state.SetItemsProcessed(state.iterations());
}

void SqliteLookups(benchmark::State& state, Kind kind, bool inMemory)
{
    const Data& data = Shared();
    sqlite3* onDisk = nullptr;
    if (!inMemory) sqlite3_open_v2(kDatabasePath, &onDisk, SQLITE_OPEN_READONLY, nullptr);
    sqlite3* db = inMemory ? data.memory : onDisk;
    const char* sql[] = {"SELECT region, record FROM stars WHERE number = ?1",
                         "SELECT region, record, name FROM stars WHERE name = ?1",
                         "SELECT region, record, name FROM stars WHERE name >= ?1 AND name < ?2 LIMIT 16"};
    sqlite3_stmt* query = nullptr;
    sqlite3_prepare_v2(db, sql[kind], -1, &query, nullptr);
    char text[32], end[32];
    uint32_t i = 0;
    int64_t found = 0;
    // One query before the timing, as the engine's side makes one lookup first.
    sqlite3_bind_int64(query, 1, HRNumber(RowOf(kRows)));
    while (sqlite3_step(query) == SQLITE_ROW) {}
    sqlite3_reset(query);
    for (auto _ : state) {
        if (kind == kNumber) {
            sqlite3_bind_int64(query, 1, HRNumber(RowOf(i)));
        } else {
            LookupText(kind, i, text, sizeof text);
            sqlite3_bind_text(query, 1, text, -1, SQLITE_STATIC);
            if (kind == kPrefix) {
                // Every name with the prefix sorts below the prefix with its last byte raised.
                memcpy(end, text, sizeof text);
                end[strlen(end) - 1]++;
                sqlite3_bind_text(query, 2, end, -1, SQLITE_STATIC);
            }
        }
        while (sqlite3_step(query) == SQLITE_ROW) {
            benchmark::DoNotOptimize(sqlite3_column_int(query, 0) + sqlite3_column_int(query, 1));
            if (kind != kNumber) benchmark::DoNotOptimize(sqlite3_column_text(query, 2));
            found++;
        }
        sqlite3_reset(query);
        i++;
    }
    if (found < static_cast<int64_t>(state.iterations())) state.SkipWithError("lookups found nothing");
    sqlite3_finalize(query);
    if (onDisk) sqlite3_close(onDisk);
    state.SetItemsProcessed(state.iterations());
}

const bool kRegistered = [] {
    struct Pair {
        const char* comparison;
        Kind kind;
        bool inMemory;
    } pairs[] = {{"catalogue_number_in_memory", kNumber, true}, {"catalogue_name_in_memory", kName, true},
                 {"catalogue_prefix_in_memory", kPrefix, true}, {"catalogue_number_on_disk", kNumber, false},
                 {"catalogue_name_on_disk", kName, false},      {"catalogue_prefix_on_disk", kPrefix, false}};
    for (const Pair& p : pairs)
        RegisterPeerRounds(
            p.comparison, "sqlite", [p](benchmark::State& state) { EngineLookups(state, p.kind, p.inMemory); },
            [p](benchmark::State& state) { SqliteLookups(state, p.kind, p.inMemory); });
    return true;
}();

}  // namespace
