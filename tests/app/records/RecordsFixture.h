// What the record tests share: a small catalogue (every object resolves but those of file 999),
// a client configured without a reachable server (records are only pinned), the user profile's
// collections emptied, and entries made from catalogue places.
#pragma once

#include "CloudServer.h"

#include <CloudLog.h>
#include <ObservingList.h>
#include <ProfileCollections.h>
#include <RecordClasses.h>
#include <SkyObjectCatalogue.h>
#include <SkyObjectDictionary.h>
#include <ZNPFObject.h>

#include <gtest/gtest.h>

#include <cstring>

namespace recordstest {

constexpr uint16_t kMissingFile = 999;

class SmallCatalogue : public app::SkyObjectCatalogue {
public:
    // Objects of file 3 have moved to file 2 (a catalogue rebuilt since they were stored).
    bool resolve(SkyObjectID& id) const override
    {
        if (id.file == 3) id.file = 2;
        return id.file != kMissingFile;
    }
    std::optional<Names> names(const SkyObjectID& id) const override
    {
        if (id.file == kMissingFile) return std::nullopt;
        return Names{"Sxxx", "Star " + std::to_string(id.index), "HR " + std::to_string(id.index)};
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

}  // namespace recordstest
