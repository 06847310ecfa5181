#include "EquipmentPresets.h"

#include <UserDefaults.h>

#include <algorithm>

namespace app::presets {

namespace {

template <typename Match>
EquipmentSettings::Ptr FindPreset(UserProfile& profile, Match match)
{
    for (const auto& record : EquipmentSettingsList(profile)) {
        auto preset = std::dynamic_pointer_cast<EquipmentSettings>(record);
        if (preset && !preset->isDeleted() && match(*preset)) return preset;
    }
    return nullptr;
}

}  // namespace

ZNPFObjectClass::List& EquipmentSettingsList(UserProfile& profile)
{
    EquipmentSettings::registerRecordClass();
    return profile.collectionForKey("equipmentSettings");
}

EquipmentSettings::Ptr FindEquipmentSettingsWithIdentifier(UserProfile& profile, const std::string& identifier)
{
    if (identifier.empty()) return nullptr;
    // A preset selected before its first save is remembered by its uuid, which it keeps.
    return FindPreset(
        profile, [&](EquipmentSettings& p) { return p.matchesId(identifier) || p.objectForKey("uuid") == identifier; });
}

EquipmentSettings::Ptr EquipmentSettingsWithTitle(UserProfile& profile, const std::string& title)
{
    return FindPreset(profile, [&](EquipmentSettings& p) { return p.titleString() == title; });
}

EquipmentSettings::Ptr FindEquipmentSettingsWithDeviceProtocolType(UserProfile& profile, int32_t protocol)
{
    return FindPreset(profile, [&](EquipmentSettings& p) { return p.deviceProtocolType() == protocol; });
}

bool HasEquipmentSettings(UserProfile& profile, const EquipmentSettings* preset)
{
    const auto& list = EquipmentSettingsList(profile);
    return std::any_of(list.begin(), list.end(), [&](const auto& r) { return r.get() == preset; });
}

void AddEquipmentSettings(UserProfile& profile, const EquipmentSettings::Ptr& preset,
                          ZNPFObjectClass::ResultBlock block)
{
    auto& list = EquipmentSettingsList(profile);
    if (!HasEquipmentSettings(profile, preset.get())) {
        preset->setSortOrder(list.size());
        list.push_back(preset);
    }
    preset->pinAndSaveWithBlock(std::move(block));
}

void RemoveEquipmentSettings(UserProfile& profile, const EquipmentSettings::Ptr& preset,
                             ZNPFObjectClass::ResultBlock block)
{
    auto& defaults = fnd::UserDefaults::standard();
    if (auto selected = defaults.stringForKey(kSelectedEquipmentSettingsIdKey);
        selected && (preset->matchesId(*selected) || preset->objectForKey("uuid") == *selected))
        defaults.removeObjectForKey(kSelectedEquipmentSettingsIdKey);
    std::erase(EquipmentSettingsList(profile), preset);
    preset->deleteLocally(std::move(block));
}

EquipmentSettings::Ptr SelectedScopeSettings(UserProfile& profile)
{
    const auto identifier = fnd::UserDefaults::standard().stringForKey(kSelectedEquipmentSettingsIdKey);
    return identifier ? FindEquipmentSettingsWithIdentifier(profile, *identifier) : nullptr;
}

void SetSelectedScopeSettings(const EquipmentSettings::Ptr& preset)
{
    auto& defaults = fnd::UserDefaults::standard();
    if (preset)
        defaults.setString(kSelectedEquipmentSettingsIdKey, preset->getUniqueId());
    else
        defaults.removeObjectForKey(kSelectedEquipmentSettingsIdKey);
}

}  // namespace app::presets
