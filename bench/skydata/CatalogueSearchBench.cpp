// Opening the default catalogues of build/SkyData and finding 1,000 names in them: cold (a new
// database that opens every file, then the searches) and warm (the searches alone, with the
// database open and the regions the searches touched loaded).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <string>
#include <vector>

#include "CSkyDatabase.h"
#include "CSkyDataFile.h"
#include "CSkyDataIndex.h"
#include "CSkyObject.h"

namespace {

CSkyDatabase* OpenDefaultCatalogues()
{
    CSkyDatabase* db = new CSkyDatabase("");
    db->setDataDirectory(SKYDATA_DIR);
    db->openSolarSystemFile("SolarSystem.skydat", true);
    db->openStarsFile("Stars.skydat");
    db->openTychoStarsFile("TychoStars.skydat");
    db->openDeepSkyDataFile("DeepSky.skydat");
    db->openConstellationsFile("Constellations.skydat");
    return db;
}

// 1,000 names spread evenly over the sorted names of the star, deep-sky and solar-system name
// indexes: the same names whatever order the files keep their indexes in.
const std::vector<std::string>& Names()
{
    static std::vector<std::string> names;
    if (!names.empty()) return names;
    std::vector<std::string> all;
    CSkyDatabase* db = OpenDefaultCatalogues();
    for (CSkyDataFile* file : {db->getStarsFile(), db->getDeepSkyDataFile(), db->getSolarSystemFile()}) {
        if (!file) continue;
        CSkyDataIndex* index = file->findIndex(0);
        if (!index || file->loadIndexEntries(index) < 0) continue;
        for (const CIndexEntry& entry : index->entries())
            if (entry.name) all.push_back(entry.name);
    }
    delete db;
    std::sort(all.begin(), all.end());
    all.erase(std::unique(all.begin(), all.end()), all.end());
    const size_t count = std::min<size_t>(1000, all.size());
    for (size_t i = 0; i < count; i++) names.push_back(all[i * all.size() / count]);
    return names;
}

// Finds every name as a whole name in the star, deep-sky and solar-system files and fetches the
// object of the first match; the number of objects found.
int FindAll(CSkyDatabase* db, const std::vector<std::string>& names)
{
    int found = 0;
    CIndexEntry* results[8];
    for (const std::string& name : names)
        for (CSkyDataFile* file : {db->getStarsFile(), db->getDeepSkyDataFile(), db->getSolarSystemFile()}) {
            if (!file) continue;
            const int n = file->searchIndices(0, name.c_str(), 0, results, 8);
            if (n > 0) {
                bool resident = false;
                CSkyObject* object = file->getObjectOfEntry(results[0], &resident);
                if (object) found++;
                if (object && !resident) delete object;
            }
            FreeIndexResults(results, n);
            if (n > 0) break;
        }
    return found;
}

void OpenAndFindCold(benchmark::State& state)
{
    const std::vector<std::string>& names = Names();
    for (auto _ : state) {
        CSkyDatabase* db = OpenDefaultCatalogues();
        benchmark::DoNotOptimize(FindAll(db, names));
        delete db;
    }
    state.counters["names"] = static_cast<double>(names.size());
}
BENCHMARK(OpenAndFindCold)->Unit(benchmark::kMillisecond);

void FindWarm(benchmark::State& state)
{
    const std::vector<std::string>& names = Names();
    CSkyDatabase* db = OpenDefaultCatalogues();
    int found = FindAll(db, names);
    for (auto _ : state) benchmark::DoNotOptimize(found = FindAll(db, names));
    state.counters["names"] = static_cast<double>(names.size());
    state.counters["found"] = found;
    delete db;
}
BENCHMARK(FindWarm)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
