// Two-way synchronisation against a real object server on 127.0.0.1: how many new records one
// synchronisation uploads (and recognises as its own in the pull that follows) per second, and
// how long a new device takes to pull 10,000 records into an empty local datastore. Beside each,
// in the same rounds, the same work done as plain HTTP on the same server: the records sent as
// batch requests of the client's size, and read as pages of the client's size. The counters give
// the client's share of that ceiling (push goal 0.8, pull goal 0.9) and the records the client
// read more than once (goal 0).
#include "CloudRest.h"
#include "CloudServer.h"
#include "OwnCloudServer.h"
#include "TestRecords.h"

#include <CloudLog.h>
#include <PagedQuery.h>
#include <UserProfile.h>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <stdexcept>
#include <string>

using namespace cloudtest;
using app::ZNPFObjectClass;

namespace {

constexpr const char* kPassword = "bench-password";

bool wait(const std::function<bool()>& done) { return fnd::RunLoop::main().runUntil(done, 600); }

// A fresh client (an empty local datastore) signed in as name; signs up when asked.
void startDevice(const std::string& name, bool signUpFirst)
{
    cloud::Client::configure(configuration(temporaryStore()));
    app::UserProfile::userProfile().setParseServerConnected(true);
    app::UserProfile::userProfile().setLoadedForCurrentUser(false);
    bool finished = false;
    std::optional<fnd::Error> error;
    if (signUpFirst) {
        auto user = cloud::User::create();
        user->setUsername(name);
        user->setPassword(kPassword);
        user->signUpInBackground([&](bool, const fnd::Error* e) {
            if (e) error = *e;
            finished = true;
        });
    } else {
        cloud::User::logInWithUsernameInBackground(name, kPassword, [&](const cloud::User::Ptr&, const fnd::Error* e) {
            if (e) error = *e;
            finished = true;
        });
    }
    if (!wait([&] { return finished; }) || error)
        throw std::runtime_error("cannot sign in: " + (error ? error->message : std::string("no answer")));
}

struct Outcome {
    ZNPFObjectClass::List records;
    long added = 0;
};

Outcome synchronise(const ZNPFObjectClass::List& local)
{
    Outcome outcome;
    bool finished = false;
    std::optional<fnd::Error> error;
    app::ZNPFObject::clearCancellationState();
    sites().synchronizeObjects_since_pullFromServer_toAndFromServer(
        local, std::nullopt, true,
        [&](const ZNPFObjectClass::List& records, long added, long, std::optional<double>, const fnd::Error* e) {
            outcome.records = records;
            outcome.added = added;
            if (e) error = *e;
            finished = true;
        });
    if (!wait([&] { return finished; }) || error)
        throw std::runtime_error("synchronisation failed: " + (error ? error->message : std::string("no answer")));
    return outcome;
}

ZNPFObjectClass::List newSites(long count, const std::string& prefix)
{
    ZNPFObjectClass::List list;
    list.reserve(static_cast<size_t>(count));
    for (long i = 0; i < count; ++i) {
        auto site = sites().makeRecord();
        site->setObject("title", prefix + std::to_string(i));
        site->setObject("latitude", 48.0 + static_cast<double>(i % 100) / 100.0);
        site->setObject("longitude", 11.0 + static_cast<double>(i % 37) / 37.0);
        site->setPointer("user", cloud::User::currentUser());
        list.push_back(site);
    }
    return list;
}

// New records uploaded by one synchronisation of a device whose datastore holds only them; the
// pull that follows finds them all as the device's own uploads.
void BM_SynchroniseNewRecords(benchmark::State& state)
{
    const long count = state.range(0);
    for (auto _ : state) {
        state.PauseTiming();
        startDevice(uniqueName("bench-up-"), true);
        ZNPFObjectClass::List local = newSites(count, "Site ");
        state.ResumeTiming();
        Outcome outcome = synchronise(local);
        if (outcome.records.size() != static_cast<size_t>(count) || outcome.added != 0)
            state.SkipWithError("the synchronisation did not end with the uploaded records alone");
    }
    state.SetItemsProcessed(state.iterations() * count);
}
BENCHMARK(BM_SynchroniseNewRecords)->Arg(1000)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

double secondsOf(const std::function<void()>& work)
{
    const auto start = std::chrono::steady_clock::now();
    work();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// The records' bodies as the client sends them.
nlohmann::json siteBody(long i, const std::string& prefix, const nlohmann::json& owner)
{
    return {{"title", prefix + std::to_string(i)},
            {"latitude", 48.0 + static_cast<double>(i % 100) / 100.0},
            {"longitude", 11.0 + static_cast<double>(i % 37) / 37.0},
            {"uuid", cloud::makeUUID()},
            {"deleted", false},
            {"user", owner}};
}

// Plain HTTP: count records sent in batch requests of the client's batch size.
void rawPush(long count, const std::string& session, const nlohmann::json& owner)
{
    Rest rest;
    for (long first = 0; first < count; first += static_cast<long>(cloud::Object::kBatchSize)) {
        nlohmann::json requests = nlohmann::json::array();
        for (long i = first; i < std::min(count, first + static_cast<long>(cloud::Object::kBatchSize)); ++i)
            requests.push_back(
                {{"method", "POST"}, {"path", "/1/classes/UserObservingSite"}, {"body", siteBody(i, "Raw ", owner)}});
        Rest::Reply r = rest.send("POST", "batch", {{"requests", requests}}, session);
        if (!r.body.is_array()) throw std::runtime_error("a raw batch failed: " + r.body.dump().substr(0, 200));
    }
}

// Plain HTTP: every record of the user, in pages of the client's size by identifier; the number read.
long rawPull(const std::string& session, const nlohmann::json& owner)
{
    Rest rest;
    long read = 0;
    std::string after;
    for (;;) {
        nlohmann::json where = {{"user", owner}};
        if (!after.empty()) where["objectId"] = {{"$gt", after}};
        Rest::Reply r = rest.send("GET",
                                  "classes/UserObservingSite?limit=" + std::to_string(app::PagedQuery::kPageLimit) +
                                      "&order=objectId&where=" + httplib::detail::encode_query_param(where.dump()),
                                  nullptr, session);
        const nlohmann::json& page = r.body["results"];
        read += static_cast<long>(page.size());
        if (page.size() < static_cast<size_t>(app::PagedQuery::kPageLimit)) return read;
        after = page.back().value("objectId", "");
    }
}

// Counts the client's reads of the class: query pages and refreshes of records by identifier.
struct ReadCounter {
    int pages = 0, refreshes = 0;
    void install()
    {
        cloud::Client::shared().setRequestObserver(
            [this](const std::string& method, const std::string& path, const nlohmann::json& body) {
                if (method != "GET" || path != "classes/UserObservingSite") return;
                (body.value("where", "").find("$in") != std::string::npos ? refreshes : pages)++;
            });
    }
};

// Paired rounds: the client's push of count new records (what a synchronisation uploads: pinned,
// then saved in batches), and the same records sent as plain batch requests by another user of
// the same server.
void BM_PushBesideRawBatches(benchmark::State& state)
{
    const long count = state.range(0);
    double client = 0, raw = 0;
    for (auto _ : state) {
        startDevice(uniqueName("bench-raw-"), true);
        const std::string session = cloud::User::currentUser()->sessionToken();
        const nlohmann::json owner = cloud::User::currentUser()->pointer();
        raw += secondsOf([&] { rawPush(count, session, owner); });
        startDevice(uniqueName("bench-push-"), true);
        ZNPFObjectClass::List local = newSites(count, "Site ");
        bool finished = false, saved = false;
        const double t = secondsOf([&] {
            sites().pinAndSaveAll_block(local, [&](bool ok, const fnd::Error*) {
                saved = ok;
                finished = true;
            });
            wait([&] { return finished; });
        });
        client += t;
        state.SetIterationTime(t);
        if (!saved || std::any_of(local.begin(), local.end(), [](auto& r) { return r->isDirty(); }))
            state.SkipWithError("the push did not save every record");
    }
    state.SetItemsProcessed(state.iterations() * count);
    state.counters["raw_s"] = raw / static_cast<double>(state.iterations());
    state.counters["share_of_batch_ceiling"] = client > 0 ? raw / client : 0;
}
BENCHMARK(BM_PushBesideRawBatches)->Arg(10000)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(2);

// Paired rounds: a new device's cold pull of count records, and the same records read as plain
// pages; reads of the client beyond one per record are counted.
void BM_ColdPullBesideRawPaging(benchmark::State& state)
{
    const long count = state.range(0);
    const std::string name = uniqueName("bench-pull-");
    startDevice(name, true);
    synchronise(newSites(count, "Pulled "));
    double client = 0, raw = 0;
    long extraReads = 0;
    for (auto _ : state) {
        startDevice(name, false);
        const std::string session = cloud::User::currentUser()->sessionToken();
        const nlohmann::json owner = cloud::User::currentUser()->pointer();
        long rawRead = 0;
        raw += secondsOf([&] { rawRead = rawPull(session, owner); });
        ReadCounter reads;
        reads.install();
        Outcome outcome;
        const double t = secondsOf([&] { outcome = synchronise({}); });
        client += t;
        state.SetIterationTime(t);
        // Each record read once: as many page reads as plain paging needs, no refreshes.
        extraReads += reads.refreshes + (reads.pages - (count / app::PagedQuery::kPageLimit + 1)) *
                                            static_cast<long>(app::PagedQuery::kPageLimit);
        if (outcome.added != count || rawRead != count) state.SkipWithError("the pull did not bring every record");
    }
    state.SetItemsProcessed(state.iterations() * count);
    state.counters["raw_s"] = raw / static_cast<double>(state.iterations());
    state.counters["share_of_raw_paging"] = client > 0 ? raw / client : 0;
    state.counters["records_read_twice"] = static_cast<double>(extraReads) / static_cast<double>(state.iterations());
}
BENCHMARK(BM_ColdPullBesideRawPaging)->Arg(10000)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(2);

}  // namespace

int main(int argc, char** argv) { return cloudbench::RunOnOwnServer("bench_CloudSync", argc, argv); }
