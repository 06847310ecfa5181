// The chart screen hears the user's presets and field-of-view indicators change through the
// profile's data listeners: the selections are resolved again, the telescope takes the selected
// preset's protocol and mount type (never under an open link), and the indicators are drawn anew.
#include "SessionFixture.h"

#include <ChartViewController.h>
#include <EquipmentPresets.h>
#include <FOVIndicator.h>
#include <RecordClasses.h>
#include <Settings.h>
#include <TelescopeResults.h>
#include <UserDefaults.h>
#include <UserProfile.h>

#include <gtest/gtest.h>

using namespace sessiontest;
namespace presets = app::presets;

namespace {

class ChartPresetEvents : public SessionFixture {
protected:
    void SetUp() override
    {
        SessionFixture::SetUp();
        if (IsSkipped()) return;
        app::RegisterObservingRecordClasses();
        presets::SetSelectedScopeSettings(app::UserProfile::userProfile(), nullptr);
        presets::SetSelectedCameraSettings(app::UserProfile::userProfile(), nullptr);
        presets::JoinChartToPresets(*controller, [this] { ++refreshes; });
    }
    void TearDown() override
    {
        installPresets({});
        app::FOVIndicatorClass().installObjects_intoUserProfile({}, profile());
        presets::SetSelectedScopeSettings(app::UserProfile::userProfile(), nullptr);
        presets::SetSelectedCameraSettings(app::UserProfile::userProfile(), nullptr);
        SessionFixture::TearDown();
    }
    static app::UserProfile& profile() { return app::UserProfile::userProfile(); }
    // The profile's presets loaded anew, told to its listeners as a load tells them.
    static void installPresets(const app::ZNPFObjectClass::List& list)
    {
        presets::EquipmentSettingsList(profile()) = list;
        profile().callFetchedDataListenersForKey(presets::kEquipmentSettingsKey);
    }
    static app::EquipmentSettings::Ptr Scope(int protocol, int mountType)
    {
        auto p = app::EquipmentSettings::createDefaultEquipmentSettings();
        p->setDeviceProtocolType(protocol);
        p->setScopeMountType(mountType);
        return p;
    }
    static app::FOVIndicator::Ptr Indicator(float degrees, bool on)
    {
        auto fov = app::FOVIndicator::create();
        fov->makeCustomWithFOV(degrees);
        fov->setFovOn(on);
        return fov;
    }
    int refreshes = 0;
};

TEST_F(ChartPresetEvents, PresetAndIndicatorChangesReachTheChart)
{
    const auto scope = Scope(7, 2);
    auto camera = app::EquipmentSettings::createDefaultEquipmentSettings();
    camera->initForGlimmera();
    presets::SetSelectedScopeSettings(app::UserProfile::userProfile(), scope);
    presets::SetSelectedCameraSettings(app::UserProfile::userProfile(), camera);
    installPresets({scope, camera});
    EXPECT_EQ(refreshes, 1) << "a loaded preset list is heard";
    EXPECT_EQ(telescope->scopeId, 7);
    EXPECT_EQ(telescope->mountType, 2);

    // The indicators that are on fill the telescope's fields in order.
    app::FOVIndicatorClass().installObjects_intoUserProfile({Indicator(2, false), Indicator(1, true)}, profile());
    EXPECT_NEAR(telescope->telescopeFields[0].width, kDegree, 1e-6);
    EXPECT_EQ(telescope->telescopeFields[1].width, 0);

    // A preset edited and told (as the preset screens do after a save): the telescope follows.
    scope->setDeviceProtocolType(1);
    presets::PostEquipmentSettingsChanged(profile());
    EXPECT_EQ(refreshes, 2);
    EXPECT_EQ(telescope->scopeId, 1);

    // Other keys change nothing on the chart.
    scope->setDeviceProtocolType(3);
    controller->dataUpdatedWithEventKey("observingLists");
    EXPECT_EQ(refreshes, 2);
    EXPECT_EQ(telescope->scopeId, 1);

    // The selected telescope preset gone: its selection clears and the telescope has no protocol;
    // the camera selection stays.
    installPresets({camera});
    EXPECT_FALSE(fnd::UserDefaults::standard().stringForKey(presets::kSelectedEquipmentSettingsIdKey));
    EXPECT_EQ(presets::SelectedCameraSettings(profile()), camera);
    EXPECT_EQ(telescope->scopeId, 0);
    EXPECT_EQ(telescope->mountType, 0);
    EXPECT_NEAR(telescope->telescopeFields[0].width, kDegree, 1e-6) << "the indicators are applied again";
}

// A camera preset's identifier under the telescope's key never gives the telescope its protocol
// (the first telescope preset is taken instead), and a camera identifier that no preset carries leaves the camera selection as it was.
TEST_F(ChartPresetEvents, SelectionsKeepTheirKinds)
{
    auto camera = app::EquipmentSettings::createDefaultEquipmentSettings();
    camera->initForGlimmera();
    installPresets({Scope(1, 1), camera});
    auto& defaults = fnd::UserDefaults::standard();
    defaults.setString(presets::kSelectedEquipmentSettingsIdKey, camera->getUniqueId());
    defaults.setString(presets::kSelectedCameraEquipmentSettingsIdKey, "gone");
    presets::PostEquipmentSettingsChanged(profile());
    // A camera is not the telescope: it is passed over and the first telescope preset is taken.
    EXPECT_EQ(telescope->scopeId, 1) << "a camera is not the telescope";
    EXPECT_EQ(defaults.stringForKey(presets::kSelectedCameraEquipmentSettingsIdKey), "gone");
}

// The selected preset's protocol never replaces the one an open link was made with.
TEST_F(ChartPresetEvents, AnOpenLinkKeepsItsProtocol)
{
    Lx200Mount mount;
    useLx200(mount);
    ASSERT_EQ(connect(), ScopeSuccess);
    const uint16_t protocol = telescope->scopeId;
    const auto other = Scope(7, 2);
    installPresets({other});
    presets::SetSelectedScopeSettings(app::UserProfile::userProfile(), other);
    presets::PostEquipmentSettingsChanged(profile());
    EXPECT_EQ(telescope->scopeId, protocol);
    session->disconnectScope();
    session->waitForLink();  // the telescope closes on the link queue
    presets::PostEquipmentSettingsChanged(profile());
    EXPECT_EQ(telescope->scopeId, 7);
}

}  // namespace
