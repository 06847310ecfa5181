// The sessions list's rebuild (gathering the sessions, counting and naming their observations,
// filtering and sorting) over 500 sessions and 5,000 observations held in the profile: once as the
// screen shows it, once sorted by count with "Only Sessions With Observations" and a search text
// found only in the observed names. The goal is under 50 ms.
#include <benchmark/benchmark.h>

#include <ObservingSession.h>
#include <ProfileCollections.h>
#include <RecordClasses.h>
#include <SessionRows.h>
#include <SkyObjectDictionary.h>
#include <SkyObjectObservation.h>

#include <string>

namespace {

void FillProfile()
{
    static bool filled = false;
    if (filled) return;
    filled = true;
    app::RegisterObservingRecordClasses();
    app::UserProfile& profile = app::UserProfile::userProfile();
    app::ZNPFObject::List& all = profile.collectionForKey(app::UserProfile::kObservingSessionsKey);
    for (int s = 0; s < 500; ++s) {
        app::ZNPFObject::Ptr session = app::ZNPFObject::object(app::ObservingSession::kClassName);
        session->setObject("name", "Session " + std::to_string(s));
        session->setObject("startJD", 2460000.5 + (s * 37 % 500));
        all.push_back(session);
    }
    for (int o = 0; o < 5000; ++o) {
        auto observation = std::make_shared<app::SkyObjectObservation>();
        SkyObjectID id{};
        id.file = 2;
        id.region = uint16_t(o % 97);
        id.index = uint16_t(o);
        nlohmann::json dict = app::SkyObjectDictionary::initWithSkyObjectID(id)->parseDict();
        dict["commonNames"] = "Star " + std::to_string(o) + "%%HR " + std::to_string(o);
        observation->setSkyObjectDictionary(app::SkyObjectDictionary::initWithParseDict(dict));
        // Uneven sessions: a few busy nights, many quiet ones.
        observation->setPointer("session", all[size_t((o * o) % 500)]);
        observation->setBeginJD(2460000.5 + o * 0.01);
        app::records::Observations(profile).push_back(observation);
    }
}

void BM_SessionsRebuild(benchmark::State& state)
{
    FillProfile();
    for (auto _ : state) {
        sessions::SessionRows rows = sessions::BuildSessionRows(app::UserProfile::userProfile(), 0, 0, "");
        benchmark::DoNotOptimize(rows.sessions.data());
    }
}
BENCHMARK(BM_SessionsRebuild)->Unit(benchmark::kMillisecond);

void BM_SessionsRebuildSortedFilteredSearched(benchmark::State& state)
{
    FillProfile();
    for (auto _ : state) {
        sessions::SessionRows rows =
            sessions::BuildSessionRows(app::UserProfile::userProfile(), sessions::kSessionsByObservationCount,
                                       sessions::kOnlySessionsWithObservations, "hr 49");
        benchmark::DoNotOptimize(rows.sessions.data());
    }
}
BENCHMARK(BM_SessionsRebuildSortedFilteredSearched)->Unit(benchmark::kMillisecond);

}  // namespace
