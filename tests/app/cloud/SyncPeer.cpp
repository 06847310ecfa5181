// A second device for the synchronisation tests: a program of its own with its own local
// datastore, that logs in, runs commands and prints the synchronised records as one JSON line.
//
//   cloud_sync_peer STORE USER PASSWORD COMMAND...
//     create:TITLE        a new site, pinned and saved
//     upload:N            N new sites ("Upload 0" ...), pinned and saved 250 at a time
//     set:TITLE:KEY:VALUE  changes a field of the site so titled (a number when VALUE is one)
//     delete:TITLE        deletes the site so titled (tombstone)
//     sync                uploads, then pulls and merges (since: the newest time of the last sync)
// The output: {"records": [{"title", "objectId", fields...}], "new": n, "modified": m}.
#include "CloudServer.h"
#include "TestRecords.h"

#include <CloudLog.h>
#include <UserDefaults.h>

#include <cstdio>
#include <iostream>

using namespace cloudtest;

namespace {

// Runs the main loop until the block has delivered, so that the asynchronous load reads as a plain
// call. If the block has not run within 60 seconds the list comes back empty, just as for a user
// without records.
app::ZNPFObjectClass::List load()
{
    app::ZNPFObjectClass::List result;
    bool done = false;
    // Cleared first so that the profile does not count as loaded already and the records are read
    // again.
    app::UserProfile::userProfile().setLoadedForCurrentUser(false);
    sites().loadForUserProfile_withBlock(app::UserProfile::userProfile(),
                                         [&](const app::ZNPFObjectClass::List& r, const fnd::Error*) {
                                             result = r;
                                             done = true;
                                         });
    fnd::RunLoop::main().runUntil([&] { return done; }, 60);
    return result;
}

// When two sites share a title the first in list order wins; null makes main exit with 4.
app::ZNPFObject::Ptr named(const app::ZNPFObjectClass::List& list, const std::string& title)
{
    for (auto& r : list)
        if (r->objectForKey("title") == title) return r;
    return nullptr;
}

// Takes the flag by reference because a block sets it while the loop runs here. After 120 seconds
// it returns with the flag still false, so a caller that needs the outcome checks a variable of
// its own.
void wait(bool& done)
{
    fnd::RunLoop::main().runUntil([&] { return done; }, 120);
}

}  // namespace

// Exit codes: 2 for bad usage or an unknown command, 3 for a failed login, 4 for a title not in
// the list, 5 for a chunk that was not saved. The JSON is printed after the last command, so a run
// that stops early prints none.
int main(int argc, char** argv)
{
    if (argc < 4) return 2;
    // The log goes to the error stream, which leaves standard output to the one JSON line that the
    // test parses.
    app::SetCloudLogSink([](const std::string& line) { std::fprintf(stderr, "%s\n", line.c_str()); });
    cloud::Client::configure(configuration(argv[1]));
    app::UserProfile::userProfile().setParseServerConnected(true);
    bool done = false;
    bool ok = false;
    cloud::User::logInWithUsernameInBackground(argv[2], argv[3], [&](const cloud::User::Ptr& u, const fnd::Error*) {
        ok = u != nullptr;
        done = true;
    });
    wait(done);
    if (!ok) return 3;
    auto& store = *cloud::Client::shared().localDatastore();
    long added = 0, modified = 0;
    // Sites pinned by an earlier run on the same STORE are found here, so a run may start with set
    // or delete without a sync before it.
    app::ZNPFObjectClass::List records = load();
    for (int i = 4; i < argc; ++i) {
        std::string command = argv[i];
        // The n-th field between colons, counted from 0: in "set:Alpha:note:clear sky" part(1)
        // starts at 4 and ends before the colon at 9, giving "Alpha", and part(3) runs to the end.
        // A value thus ends at its first colon.
        auto part = [&](int n) {
            size_t start = 0;
            for (int k = 0; k < n; ++k) start = command.find(':', start) + 1;
            size_t end = command.find(':', start);
            return command.substr(start, end == std::string::npos ? std::string::npos : end - start);
        };
        // The commands share this flag; left true by the one before, it would let wait return at
        // once.
        done = false;
        if (command.rfind("create:", 0) == 0) {
            auto site = sites().makeRecord();
            site->setObject("title", part(1));
            site->setPointer("user", cloud::User::currentUser());
            site->pinAndSaveWithBlock([&](bool, const fnd::Error*) { done = true; });
            wait(done);
            records.push_back(site);
        } else if (command.rfind("upload:", 0) == 0) {
            const int count = std::stoi(part(1));
            // upload:600 makes chunks of 250, 250 and 100, each waited for before the next is
            // built.
            for (int first = 0; first < count; first += 250) {
                app::ZNPFObjectClass::List chunk;
                for (int i = first; i < std::min(count, first + 250); ++i) {
                    auto site = sites().makeRecord();
                    site->setObject("title", "Upload " + std::to_string(i));
                    site->setPointer("user", cloud::User::currentUser());
                    chunk.push_back(site);
                }
                bool saved = false;
                done = false;
                sites().pinAndSaveAll_block(chunk, [&](bool ok, const fnd::Error*) {
                    saved = ok;
                    done = true;
                });
                wait(done);
                if (!saved) return 5;
                records.insert(records.end(), chunk.begin(), chunk.end());
            }
        } else if (command.rfind("set:", 0) == 0) {
            auto site = named(records, part(1));
            if (!site) return 4;
            // Parsed without exceptions: 120 becomes a number, while "clear sky" is no JSON, is
            // discarded and goes in as a string.
            nlohmann::json value = nlohmann::json::parse(part(3), nullptr, false);
            site->setObject(part(2), value.is_discarded() ? nlohmann::json(part(3)) : value);
            site->pinAndSaveWithBlock([&](bool, const fnd::Error*) { done = true; });
            wait(done);
        } else if (command.rfind("delete:", 0) == 0) {
            auto site = named(records, part(1));
            if (!site) return 4;
            site->unpinAndDeleteWithBlock([&](bool, const fnd::Error*) { done = true; });
            wait(done);
            records.erase(std::find(records.begin(), records.end(), site));
        } else if (command == "sync") {
            // No stored time, as on a new STORE, means a pull from the beginning.
            auto since = store.value("since");
            std::optional<double> t = since ? std::optional<double>(std::stod(*since)) : std::nullopt;
            app::ZNPFObject::clearCancellationState();
            sites().synchronizeObjects_since_pullFromServer_toAndFromServer(
                records, t, true,
                [&](const app::ZNPFObjectClass::List& r, long n, long m, std::optional<double> newest,
                    const fnd::Error*) {
                    records = r;
                    added += n;
                    modified += m;
                    // Kept in the datastore, so the next run on this STORE goes on from here;
                    // without a new time the old one stays.
                    if (newest) store.setValue("since", std::to_string(*newest));
                    done = true;
                });
            wait(done);
        } else {
            return 2;
        }
    }
    nlohmann::json out = {{"records", nlohmann::json::array()}, {"new", added}, {"modified", modified}};
    for (auto& r : records) {
        nlohmann::json item = r->estimatedData();
        item.erase("ACL");
        item.erase("user");
        item["objectId"] = r->objectId();
        out["records"].push_back(item);
    }
    std::cout << out.dump() << std::endl;
    cloud::Client::reset();
    return 0;
}
