/*
 * Keeps the chart's field-of-view indicators in step with the equipment data in the user profile.
 * One listener is registered for two keys: the indicator key reapplies the FOVs directly, and any
 * other key is passed to the controller, which acts on the equipment key alone and runs its
 * equipmentSettingsChanged callback before reapplying them.
 */
#include "ChartViewController.h"
#include "Settings.h"

#include <PFObjectUpdateListener.h>
#include <UserProfile.h>

namespace app {

namespace {
constexpr const char* kEquipmentSettingsKey = "equipmentSettings";
constexpr const char* kFOVIndicatorsKey = "fovIndicators";
}  // namespace

// The profile holds its listeners weakly, so the controller keeps this one alive and lets it go
// when it goes.
class ChartViewController::DataListener : public PFObjectUpdateListener {
public:
    explicit DataListener(ChartViewController& controller) : controller_(controller) {}
    void dataUpdatedWithEventKey(const std::string& key) override
    {
        if (key == kFOVIndicatorsKey)
            controller_.settings()->applyFOVs();
        else
            controller_.dataUpdatedWithEventKey(key);
    }

private:
    ChartViewController& controller_;
};

void ChartViewController::listenToProfile(bool listen)
{
    UserProfile& profile = profile_;
    // The pointer doubles as the "registered" flag, so repeating a call with the same value does
    // nothing.
    if (listen && !dataListener_) {
        dataListener_ = std::make_shared<DataListener>(*this);
        profile.addFetchedDataListener_forKeys(dataListener_, {kEquipmentSettingsKey, kFOVIndicatorsKey});
    } else if (!listen && dataListener_) {
        // Removal needs the raw pointer, so it comes before the reset.
        profile.removeFetchedDataListener_forKeys(dataListener_.get(), {kEquipmentSettingsKey, kFOVIndicatorsKey});
        dataListener_.reset();
    }
}

void ChartViewController::dataUpdatedWithEventKey(const std::string& key)
{
    if (key != kEquipmentSettingsKey) return;
    if (equipmentSettingsChanged) equipmentSettingsChanged();
    settings_->applyFOVs();
}

}  // namespace app
