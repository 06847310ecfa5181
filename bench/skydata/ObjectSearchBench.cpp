// Name searches of the sky database (index candidates, the whole filter on each, duplicates
// removed) over the default catalogues of build/SkyData: texts that find one object, short
// beginnings that find many, and free texts as the search field passes them.
#include <benchmark/benchmark.h>

#include "CSkyDatabase.h"

namespace {

CSkyDatabase& Database()
{
    static CSkyDatabase* db = [] {
        auto* opened = new CSkyDatabase("");
        opened->setDataDirectory(SKYDATA_DIR);
        opened->openSolarSystemFile("SolarSystem.skydat", true);
        opened->openStarsFile("Stars.skydat");
        opened->openTychoStarsFile("TychoStars.skydat");
        opened->openDeepSkyDataFile("DeepSky.skydat");
        opened->openConstellationsFile("Constellations.skydat");
        return opened;
    }();
    return *db;
}

// Runs one round of searches per iteration with every match listed once; search returns the
// number found.
template <typename Search>
void RunSearches(benchmark::State& state, Search search)
{
    CSkyDatabase& db = Database();
    db.resetSearchFilter();
    db.setListAllMatches(false);
    static SkyObjectID ids[1000];
    int found = 0;
    for (auto _ : state) {
        found = search(db, ids, 1000);
        benchmark::DoNotOptimize(found);
    }
    state.counters["found"] = found;
}

void SearchNames(benchmark::State& state, const char* const* texts, int count)
{
    RunSearches(state, [&](CSkyDatabase& db, SkyObjectID* ids, int maximum) {
        int found = 0;
        for (int i = 0; i < count; i++)
            for (int file : {kSolarSystemFile, kStarsFile, kDeepSkyFile, kConstellationsFile})
                found += db.searchByName(texts[i], file, ids, maximum);
        return found;
    });
}

void BM_SearchWholeNames(benchmark::State& state)
{
    static const char* const kTexts[] = {"Sirius",   "Vega",       "Andromeda Galaxy", "Orion Nebula", "Jupiter",
                                         "Pleiades", "Betelgeuse", "Ursa Major",       "Halley",       "Ceres"};
    SearchNames(state, kTexts, 10);
}
BENCHMARK(BM_SearchWholeNames)->Unit(benchmark::kMillisecond);

void BM_SearchShortBeginnings(benchmark::State& state)
{
    static const char* const kTexts[] = {"Al", "Be", "Ca", "Ma", "Sa"};
    SearchNames(state, kTexts, 5);
}
BENCHMARK(BM_SearchShortBeginnings)->Unit(benchmark::kMillisecond);

// What the search field does with a typed text: numbers, names and designations across every
// catalogue file in turn.
void BM_SearchFreeText(benchmark::State& state)
{
    static const char* const kTexts[] = {"Sirius", "Orion", "M 42", "31", "NGC 7000", "HD 48915", "Alpha Cen", "Ve"};
    RunSearches(state, [](CSkyDatabase& db, SkyObjectID* ids, int maximum) {
        int found = 0;
        for (const char* text : kTexts) found += db.searchByText(text, ids, maximum);
        return found;
    });
}
BENCHMARK(BM_SearchFreeText)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
