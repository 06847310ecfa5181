// What the record tests share: a small catalogue (every object resolves but those of file 999),
// a client configured without a reachable server (records are only pinned), the user profile's
// collections emptied, and entries made from catalogue places.
#pragma once

#include "CloudServer.h"
#include "MissingPeer.h"

#include <URLSession.h>

#include <CloudLog.h>
#include <ObservingList.h>
#include <ProfileCollections.h>
#include <RecordClasses.h>
#include <SkyObjectCatalogue.h>
#include <SkyObjectDictionary.h>
#include <ZNPFObject.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <sstream>

namespace recordstest {

constexpr uint16_t kMissingFile = 999;

class SmallCatalogue : public app::SkyObjectCatalogue {
public:
    // Objects of file 3 have moved to file 2 (a catalogue rebuilt since they were stored); the
    // object at index i of file 2 is the star "Star i", numbered "HR i"; file 999 holds nothing.
    std::optional<Found> lookUp(const SkyObjectID& id) const override
    {
        if (id.file != 2 || id.index == UINT16_MAX) return std::nullopt;
        return Found{1, "Star " + std::to_string(id.index)};
    }
    bool matches(const SkyObjectID& id, const std::vector<std::string>& names, const std::vector<std::string>&,
                 int) const override
    {
        auto found = lookUp(id);
        return found && (names.empty() || names.front() == found->name);
    }
    bool resolve(SkyObjectID& id, const std::vector<std::string>& names, const std::vector<std::string>&,
                 bool) const override
    {
        if (id.file == 3) id.file = 2;
        if (lookUp(id)) return true;
        // Found again by its name.
        for (const std::string& name : names)
            if (name.rfind("Star ", 0) == 0) {
                id.file = 2;
                id.region = 7;
                id.index = static_cast<uint16_t>(std::stoi(name.substr(5)));
                return true;
            }
        return false;
    }
    std::optional<Names> names(const SkyObjectID& id) const override
    {
        if (!lookUp(id)) return std::nullopt;
        return Names{"Sxxx", "Star " + std::to_string(id.index), "HR " + std::to_string(id.index)};
    }
    // By index, highest first.
    void sort(std::vector<SkyObjectID>& ids, int) const override
    {
        std::stable_sort(ids.begin(), ids.end(), [](auto& a, auto& b) { return a.index > b.index; });
    }
};

inline SkyObjectID place(uint16_t index, uint16_t file = 2)
{
    SkyObjectID id{};
    id.file = file;
    id.region = 7;
    id.index = index;
    std::snprintf(id.name, sizeof id.name, "Star %u", index);
    return id;
}

inline app::SkyObjectDictionary::Ptr entry(uint16_t index)
{
    return app::SkyObjectDictionary::initWithSkyObjectID(place(index));
}

inline void clearProfile()
{
    auto& profile = app::UserProfile::userProfile();
    for (const char* key : {"observingLists", "observingListAuxLists", "observations", "fovIndicators", "telescopes",
                            "barlowReducers", "binoculars", "cameras", "eyepieces", "imagingSchedules"})
        profile.collectionForKey(key).clear();
}

class RecordsTestBase : public ::testing::Test {
protected:
    void SetUp() override
    {
        app::RegisterObservingRecordClasses();
        app::SkyObjectCatalogue::install(std::make_shared<SmallCatalogue>());
        setenv("ZENITHARA_HOME", cloudtest::temporaryStore("home").c_str(), 1);
        clearProfile();
        app::SetCloudLogSink([this](const std::string& line) { log_.push_back(line); });
        app::ZNPFObject::clearCancellationState();
    }
    void TearDown() override
    {
        app::SetCloudLogSink(nullptr);
        clearProfile();
        cloud::Client::reset();
    }
    bool logged(const std::string& part) const
    {
        for (const auto& line : log_)
            if (line.find(part) != std::string::npos) return true;
        return false;
    }
    std::vector<std::string> log_;
};

// A client whose server is never reached (records are only pinned) and a profile that knows it.
inline void configureOfflineClient()
{
    cloud::Client::Configuration c;
    c.server = "http://127.0.0.1:9/1/";
    c.localDatastorePath = cloudtest::temporaryStore();
    cloud::Client::configure(c);
    app::UserProfile::userProfile().setParseServerConnected(false);
}

// The same against the object server of CTest's fixture, with a newly signed-up user.
class ServerRecordsTestBase : public RecordsTestBase {
protected:
    void SetUp() override
    {
        REQUIRE_CLOUD_SERVER();
        if (fnd::RunLoop::main().usesVirtualClock()) SKIP_MISSING_PEER() << "the main loop runs on a virtual clock";
        RecordsTestBase::SetUp();
        cloud::Client::configure(cloudtest::configuration(cloudtest::temporaryStore()));
        app::UserProfile::userProfile().setParseServerConnected(true);
        user_ = cloudtest::signUp("records");
        ASSERT_TRUE(user_);
    }
    cloud::User::Ptr user_;

    // A record of the equipment catalogue, written with the server's master key as only the
    // server's keepers can; its identifier.
    static std::string addCatalogueItem(const nlohmann::json& fields)
    {
        std::ifstream in(cloudtest::stateFolder() + "/master.key");
        std::stringstream key;
        key << in.rdbuf();
        std::string master = key.str();
        while (!master.empty() && std::isspace(static_cast<unsigned char>(master.back()))) master.pop_back();
        auto env = cloudtest::serverEnv();
        net::HTTPRequest request("POST", env["ZN_CLOUD_SERVER_URL"] + "classes/StaticEquipment");
        request.header("X-Parse-Application-Id", env["ZN_CLOUD_APP_ID"])
            .header("X-Parse-Master-Key", master)
            .header("Content-Type", "application/json");
        request.body = fields.dump();
        net::URLSession::Result result = net::URLSession::perform(request);
        EXPECT_EQ(result.response.statusCode, 201) << result.response.body;
        nlohmann::json answer = nlohmann::json::parse(result.response.body, nullptr, false);
        return answer.is_object() ? answer.value("objectId", "") : "";
    }

    static bool done(const std::function<void(app::ZNPFObjectClass::ResultBlock)>& start)
    {
        std::optional<bool> result;
        start([&](bool ok, const fnd::Error* error) {
            EXPECT_TRUE(ok) << (error ? error->message : "");
            result = ok;
        });
        cloudtest::waitFor([&] { return result.has_value(); });
        return result.value_or(false);
    }
};

}  // namespace recordstest
