// Two-way synchronisation against a real object server on 127.0.0.1: how many new records one
// synchronisation uploads (and recognises as its own in the pull that follows) per second, and
// how long a new device takes to pull 10,000 records into an empty local datastore.
#include "CloudServer.h"
#include "TestRecords.h"

#include <CloudLog.h>
#include <UserProfile.h>

#include <benchmark/benchmark.h>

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

// A device that signs in for the first time and pulls all of a user's 10,000 records into its
// empty local datastore.
void BM_ColdFirstPull(benchmark::State& state)
{
    const long count = state.range(0);
    const std::string name = uniqueName("bench-pull-");
    startDevice(name, true);
    synchronise(newSites(count, "Pulled "));
    for (auto _ : state) {
        state.PauseTiming();
        startDevice(name, false);
        state.ResumeTiming();
        Outcome outcome = synchronise({});
        if (outcome.added != count) state.SkipWithError("the pull did not bring every record");
    }
    state.SetItemsProcessed(state.iterations() * count);
}
BENCHMARK(BM_ColdFirstPull)->Arg(10000)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(2);

}  // namespace

int main(int argc, char** argv)
{
    // An object server of its own, on free loopback ports, in a temporary state folder.
    std::string state = temporaryStore("cloud-server");
    setenv("ZENITHARA_CLOUD_STATE", state.c_str(), 1);
    setenv("ZENITHARA_CLOUD_PORT", "0", 1);
    setenv("ZENITHARA_HOME", temporaryStore("home").c_str(), 1);
    if (!serverCommand("start")) {
        std::fprintf(stderr, "bench_CloudSync: the object server did not start (scripts/cloud-server)\n");
        return 1;
    }
    app::SetCloudLogSink([](const std::string&) {});
    benchmark::Initialize(&argc, argv);
    int status = 0;
    try {
        benchmark::RunSpecifiedBenchmarks();
    } catch (const std::exception& e) {
        std::fprintf(stderr, "bench_CloudSync: %s\n", e.what());
        status = 1;
    }
    benchmark::Shutdown();
    cloud::Client::reset();
    serverCommand("stop");
    return status;
}
