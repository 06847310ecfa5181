// A schedule target's imaging settings reach the object server: the page writes them into the
// target's entry and saves the schedule through the profile; the record read back from the server
// carries them.
#include "RecordsFixture.h"

#include "ImageObjectSettingsViewController.h"
#include "ImagingSchedule.h"
#include "KVSegmentedControl.h"
#include "QtTestApplication.h"

#include <Query.h>

namespace {

class ScheduleSave : public recordstest::ServerRecordsTestBase {};

// The entry's imaging keys anywhere in the record's stored entries; null when none holds them.
nlohmann::json StoredEntry(const nlohmann::json& skyObjects)
{
    for (const auto& [key, value] : skyObjects.items())
        if (value.is_object() && value.contains("imagingManualCamera")) return value;
    return nullptr;
}

TEST_F(ScheduleSave, TheTargetsSettingsReachTheServer)
{
    appfixture::QtTestApplication();
    auto schedule = std::make_shared<app::ImagingSchedule>();
    schedule->setTitle("Winter targets");
    SkyObjectID id{};
    id.file = 4;
    id.type = 10;
    auto entry = app::SkyObjectDictionary::initWithSkyObjectID(id);
    schedule->addSkyObject_saveImmediately(entry, false);

    app::ImageObjectSettingsViewController page([] { return nullptr; },
                                                []() -> app::UserProfile& { return app::UserProfile::userProfile(); });
    page.setImagingSchedule(schedule);
    page.setSkyObjectDict(entry);
    page.automaticCameraSettingsSegControl()->setSelectedSegmentIndex(1);
    page.isoChanged(1000);
    page.subExposurePicker()->setSelectedSegmentIndex(2);
    page.subExposureChanged();
    ASSERT_TRUE(cloudtest::waitFor([&] { return !schedule->objectId().empty(); }));

    nlohmann::json stored;
    ASSERT_TRUE(cloudtest::waitFor([&] {
        cloud::Query query(app::ImagingSchedule::kClassName);
        query.whereKeyEqualTo("objectId", schedule->objectId());
        bool done = false;
        query.findObjectsInBackground([&](const auto& records, const fnd::Error*) {
            if (!records.empty()) stored = StoredEntry(records.front()->objectForKey("skyObjects"));
            done = true;
        });
        fnd::RunLoop::main().runUntil([&] { return done; }, 30);
        return stored.is_object() && stored.value("imagingSubExposure", 0.0) == 30.0;
    }));
    EXPECT_EQ(stored["imagingManualCamera"], true);
    EXPECT_EQ(stored["imagingManualISO"], 1000);
    EXPECT_EQ(stored["imagingSubExposure"], 30.0);
    EXPECT_FALSE(stored.contains("imagingStartHour"));
}

}  // namespace
