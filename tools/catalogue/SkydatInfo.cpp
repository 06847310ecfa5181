// Prints the header, region tree summary and indexes of a catalogue file or folder; with --check
// it also decodes every region and loads every index, and exits with 1 when any of them fails.
// With --ids it writes the table of record types and first names beside the catalogue
// ("<catalogue>.ids"), which number searches read instead of decoding regions.
#include "CSkyDataFile.h"
#include "CSkyRecordIdentities.h"

#include <cstdio>
#include <cstring>
#include <string>

namespace {

// Totals that one walk adds up for the whole tree; main also adds index failures to the same
// failure count, which decides the exit status.
struct TreeSummary {
    int regions = 0;
    int depth = 0;
    int64_t records = 0;
    int64_t bytes = 0;
    int failures = 0;
    int64_t decoded = 0;
};

// Counts a region before its children and passes the one summary down by reference. The root is at
// depth 0, so a root with children but no grandchildren gives depth 1. The region must not be
// null: only the children are tested.
void Walk(CSkyDataFile& file, CSkyDataRegion* region, int depth, bool check, TreeSummary& summary)
{
    summary.regions++;
    summary.depth = depth > summary.depth ? depth : summary.depth;
    summary.records += region->recordCount();
    summary.bytes += region->dataSize();
    // A region without records is not decoded, so it can't count as a failure.
    if (check && region->recordCount() > 0) {
        if (file.loadRegion(region) < 0) {
            summary.failures++;
            fprintf(stderr, "region %u: %u records do not decode\n", region->identifier(), region->recordCount());
        } else {
            summary.decoded += region->objectCount();
        }
        // Runs after a failed load too, and before the children are visited, so decoded objects
        // don't pile up down the tree. The object count has to be read before this.
        region->unloadObjects();
    }
    for (int k = 0; k < 8; k++)
        if (CSkyDataRegion* child = region->child(k)) Walk(file, child, depth + 1, check, summary);
}

}  // namespace

int main(int argc, char** argv)
{
    // An option counts only with a path after it: a lone "--check" is taken as the path, and an
    // unknown option before a path ends in the usage text.
    bool check = argc == 3 && strcmp(argv[1], "--check") == 0;
    bool ids = argc == 3 && strcmp(argv[1], "--ids") == 0;
    if (argc != 2 && !check && !ids) {
        fprintf(stderr, "usage: %s [--check | --ids] <catalogue.skydat>\n", argv[0]);
        return 2;
    }
    const char* path = argv[argc - 1];
    CSkyDataFile file(path);
    if (file.readHeader() < 0) {
        fprintf(stderr, "%s: not a readable catalogue\n", path);
        return 1;
    }
    if (ids) {
        const std::string table = std::string(path) + ".ids";
        // The table is read back after writing, so success means that it also loads.
        if (CSkyRecordIdentities::write(file, table) && file.loadRecordIdentities(table.c_str())) return 0;
        fprintf(stderr, "%s: the record table was not written\n", table.c_str());
        return 1;
    }
    printf("%s: %s form, %s-endian, format bytes %d %d, %d records, ", path, file.isFolder() ? "folder" : "single-file",
           file.isSwapped() ? "big" : "little", file.formatByteA(), file.formatByteB(), file.recordCount());
    // A negative length carries the size of fixed records: -32 prints as "fixed record length 32".
    if (file.regionDataLength() < 0)
        printf("fixed record length %d\n", -file.regionDataLength());
    else
        printf("%d bytes of records\n", file.regionDataLength());
    TreeSummary summary;
    Walk(file, file.root(), 0, check, summary);
    printf("regions %d, depth %d, records in the tree %lld, record bytes %lld\n", summary.regions, summary.depth,
           static_cast<long long>(summary.records), static_cast<long long>(summary.bytes));
    // This counts as a failure even without --check, so a plain listing can also exit with 1.
    if (file.readIndices(false) < 0) {
        fprintf(stderr, "index section does not read\n");
        summary.failures++;
    }
    for (int i = 0; i < file.indexCount(); i++) {
        CSkyDataIndex* index = file.index(i);
        printf("index %llu: %u entries", static_cast<unsigned long long>(index->code()), index->count());
        // Without --check the entries stay unread and only the count is printed.
        if (check && file.loadIndexEntries(index) < 0) {
            printf(" (do not read)");
            summary.failures++;
        }
        printf("\n");
    }
    if (check) printf("%lld objects decoded, %d failures\n", static_cast<long long>(summary.decoded), summary.failures);
    return summary.failures ? 1 : 0;
}
