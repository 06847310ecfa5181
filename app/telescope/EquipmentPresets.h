// The user profile's services for connection presets: the user's presets as one list (the
// profile's collection "equipmentSettings"), finding one by identifier, title or protocol,
// adding and removing one, and the selected telescope preset, remembered by identifier under the
// user-defaults key "SelectedEquipmentSettingsId". Presets are pinned locally, so everything here
// works signed out and offline.
#pragma once

#include "EquipmentSettings.h"

#include <UserProfile.h>

namespace app::presets {

constexpr const char* kSelectedEquipmentSettingsIdKey = "SelectedEquipmentSettingsId";

ZNPFObjectClass::List& EquipmentSettingsList(UserProfile& profile);
EquipmentSettings::Ptr FindEquipmentSettingsWithIdentifier(UserProfile& profile, const std::string& identifier);
EquipmentSettings::Ptr EquipmentSettingsWithTitle(UserProfile& profile, const std::string& title);
EquipmentSettings::Ptr FindEquipmentSettingsWithDeviceProtocolType(UserProfile& profile, int32_t protocol);
bool HasEquipmentSettings(UserProfile& profile, const EquipmentSettings* preset);
// Adds the preset to the list and saves it as a user record (pinned first); the completion reports
// the save.
void AddEquipmentSettings(UserProfile& profile, const EquipmentSettings::Ptr& preset,
                          ZNPFObjectClass::ResultBlock block);
// Removes the preset from the list and deletes the record; removing the selected preset clears
// the selection.
void RemoveEquipmentSettings(UserProfile& profile, const EquipmentSettings::Ptr& preset,
                             ZNPFObjectClass::ResultBlock block);

EquipmentSettings::Ptr SelectedScopeSettings(UserProfile& profile);
void SetSelectedScopeSettings(const EquipmentSettings::Ptr& preset);

}  // namespace app::presets
