/*
 * Keeps the equipment presets of a user profile: finds, adds, removes, reorders and shares them,
 * and remembers which telescope and which camera preset are selected. The presets live in one list
 * owned by the profile, while a selection is only an identifier string in the user defaults,
 * looked up in that list whenever it is asked for. Asking for a selection can therefore also write
 * one, when the stored identifier leads nowhere and a fallback is taken. Lookups by identifier,
 * title or protocol share one walk that passes over deleted presets.
 */
#include "EquipmentPresets.h"

#include <ChartViewController.h>
#include <CloudError.h>
#include <CloudFunction.h>
#include <OutsideJSON.h>
#include <User.h>
#include <UserDefaults.h>

#include <CTelescope.h>

#include <algorithm>
#include <mutex>

namespace app::presets {

namespace {

// Walks in list order, so the first match wins when several presets fit. Records of another class
// fail the cast and are skipped, as are deleted presets still in the list.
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

// Returns the profile's own list, not a copy: the callers below push to it and erase from it
// directly. The record class is registered ahead of each fetch, so nobody reaches the list through
// here before that.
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
    // The comparison is exact, including case. A preset without a name matches no title, not even
    // an empty one.
    return FindPreset(profile, [&](EquipmentSettings& p) { return p.name() == title; });
}

bool EquipmentSettingsNameStrInUse(UserProfile& profile, const std::string& name)
{
    return EquipmentSettingsWithTitle(profile, name) != nullptr;
}

bool EquipmentSettingsNameInUse(UserProfile& profile, const EquipmentSettings* preset)
{
    // The search does not leave out the preset itself, so a named one that is already in the list
    // finds its own name in use.
    return preset && EquipmentSettingsWithTitle(profile, preset->name().value_or("")) != nullptr;
}

EquipmentSettings::Ptr EquipmentSettingsAtIndex(UserProfile& profile, size_t index)
{
    // The index counts each record of the list, deleted ones included, unlike the lookups above.
    // Past the end, or on a record of another class, the result is null.
    const auto& list = EquipmentSettingsList(profile);
    return index < list.size() ? std::dynamic_pointer_cast<EquipmentSettings>(list[index]) : nullptr;
}

EquipmentSettings::Ptr FindEquipmentSettingsWithDeviceProtocolType(UserProfile& profile, int32_t protocol)
{
    return FindPreset(profile, [&](EquipmentSettings& p) { return p.deviceProtocolType() == protocol; });
}

bool HasEquipmentSettings(UserProfile& profile, const EquipmentSettings* preset)
{
    const auto& list = EquipmentSettingsList(profile);
    // Compares object identity, not identifiers: a second object loaded for the same preset does
    // not count as present.
    return std::any_of(list.begin(), list.end(), [&](const auto& r) { return r.get() == preset; });
}

void AddEquipmentSettings(UserProfile& profile, const EquipmentSettings::Ptr& preset,
                          ZNPFObjectClass::ResultBlock block)
{
    // A preset belongs to an account: with nobody signed in the profile takes no new one (those
    // already stored stay usable).
    cloud::User::Ptr user = cloud::User::currentUser();
    // The refusal comes before the list is touched, and the block runs before this function
    // returns.
    if (!user) {
        fnd::Error error = cloud::makeError(-1, "Cannot add object to your saved data. No current user.");
        error.domain = "ZenitharaParse";
        if (block) block(false, &error);
        return;
    }
    auto& list = EquipmentSettingsList(profile);
    // Adding a preset that is already listed only saves it again. A new one gets the size before
    // the push as its sort order, which equals its index: with three presets stored it gets 3.
    if (!HasEquipmentSettings(profile, preset.get())) {
        preset->setSortOrder(list.size());
        list.push_back(preset);
    }
    preset->setPointer("user", user);
    UserProfile* p = &profile;
    // The order is reconciled whether or not the save succeeded, and before the caller's block
    // runs, so the block sees the settled list. The profile is held by plain pointer and must
    // outlive the save.
    preset->pinAndSaveWithBlock([p, block = std::move(block)](bool ok, const fnd::Error* error) {
        p->reconcileObjectsOrderInArray(&EquipmentSettingsList(*p));
        if (block) block(ok, error);
    });
}

void RemoveEquipmentSettings(UserProfile& profile, const EquipmentSettings::Ptr& preset,
                             ZNPFObjectClass::ResultBlock block)
{
    fnd::UserDefaults& defaults = profile.defaults();
    // A selection may hold either the identifier or the uuid, so both are compared. With its key
    // removed, the next request for that selection takes the fallback.
    for (const char* key : {kSelectedEquipmentSettingsIdKey, kSelectedCameraEquipmentSettingsIdKey}) {
        if (auto selected = defaults.stringForKey(key);
            selected && (preset->matchesId(*selected) || preset->objectForKey("uuid") == *selected))
            defaults.removeObjectForKey(key);
    }
    auto& list = EquipmentSettingsList(profile);
    std::erase(list, preset);
    // Closes the gap in the order of the remaining presets before the removed one is deleted.
    profile.reconcileObjectsOrderInArray(&list);
    preset->deleteLocally(std::move(block));
}

bool MoveEquipmentSettings(UserProfile& profile, const EquipmentSettings::Ptr& moved,
                           const EquipmentSettings::Ptr& target)
{
    auto& list = EquipmentSettingsList(profile);
    const auto from = std::find(list.begin(), list.end(), moved);
    const auto to = std::find(list.begin(), list.end(), target);
    // Both presets must be in the list, otherwise nothing moves. For a list A, B, C, moving A onto
    // C passes indexes 0 and 2, both taken before anything shifts.
    if (from == list.end() || to == list.end()) return false;
    if (from == to) return true;
    return profile.moveOrderedObjectFromIndex_toIndex_inArray(from - list.begin(), to - list.begin(), &list);
}

bool IsPubliclyReadable(const EquipmentSettings& preset)
{
    // Public means an access list such as {"*": {"read": true}}. A preset with no access list, or
    // with no "*" entry, is not public.
    const nlohmann::json acl = preset.objectForKey("ACL");
    return acl.is_object() && acl.contains("*") && fnd::jsonMemberOr(acl["*"], "read", false);
}

void ShareEquipmentSettings(UserProfile& profile, const EquipmentSettings::Ptr& preset, const std::string& webHost,
                            ShareBlock block)
{
    if (!preset) {
        const fnd::Error error{"ZenitharaErrorDomain", -1, "Cannot share an empty preset.", {}};
        if (block) block(std::nullopt, &error);
        return;
    }
    // Copied before the change below, because a failed share puts exactly this value back.
    const nlohmann::json previousAcl = preset->objectForKey("ACL");
    const bool wasPublic = IsPubliclyReadable(*preset);
    if (!wasPublic) {
        // Starts from the existing entries so that granting public read keeps the rights already
        // given to others.
        nlohmann::json acl = previousAcl.is_object() ? previousAcl : nlohmann::json::object();
        acl["*"]["read"] = true;
        preset->setObject("ACL", acl);
    }
    UserProfile* p = &profile;
    // A failed share takes back the public read it granted, so that nothing stays public by accident.
    auto fail = [p, preset, previousAcl, wasPublic, block](const fnd::Error* error) {
        // A preset that was public before this call stays public when the share fails.
        if (!wasPublic) {
            // Null means there was no access list, so the key is removed instead of storing a null
            // under it.
            if (previousAcl.is_null())
                preset->removeObjectForKey("ACL");
            else
                preset->setObject("ACL", previousAcl);
            // The granted read may already have been saved, so the restored value is saved too.
            // The caller gets the first error without waiting for this save.
            preset->persistForUserProfile_withBlock(*p, nullptr);
        }
        if (block) block(std::nullopt, error);
    };
    // The cloud function is called only after the save succeeds, since it finds the preset by its
    // objectId and the access list has to be stored by then.
    preset->persistForUserProfile_withBlock(profile, [preset, webHost, block, fail](bool ok, const fnd::Error* error) {
        if (!ok || error) return fail(error);
        const nlohmann::json params = {{"className", EquipmentSettings::kClassName}, {"objectId", preset->objectId()}};
        cloud::CloudFunction::callFunctionInBackground(
            "Share", params, [webHost, block, fail](const nlohmann::json& result, const fnd::Error* error) {
                const bool hasFirst = !error && result.is_array() && !result.empty() && result[0].is_object() &&
                                      result[0].contains("objectId") && result[0]["objectId"].is_string();
                // The error is null here when the call succeeded but its answer has no usable
                // first entry, so a block must recognise failure by the missing link.
                if (!hasFirst) return fail(error);
                // The link carries the objectId from the answer, not the preset's own: an answer
                // of [{"objectId": "abc"}] gives a link ending in "/abc".
                const std::string link = "https://" + webHost + "/shared.html#" + EquipmentSettings::kClassName + "/" +
                                         result[0]["objectId"].get<std::string>();
                if (block) block(link, nullptr);
            });
    });
}

namespace {

void StoreSelection(fnd::UserDefaults& defaults, const char* key, const EquipmentSettings::Ptr& preset)
{
    if (preset)
        defaults.setString(key, preset->getUniqueId());
    else
        defaults.removeObjectForKey(key);
    defaults.synchronize();
}

// The telescope connect thread asks for the selected preset too: one resolution at a time.
std::mutex& SelectionLock()
{
    // Not recursive: SetSelectedScopeSettings runs while SelectedScopeSettings holds this lock, so
    // it must not take the lock itself.
    static std::mutex lock;
    return lock;
}

}  // namespace

EquipmentSettings::Ptr SelectedScopeSettings(UserProfile& profile)
{
    std::lock_guard<std::mutex> hold(SelectionLock());
    if (const auto identifier = profile.defaults().stringForKey(kSelectedEquipmentSettingsIdKey);
        identifier && !identifier->empty()) {
        // FindEquipmentSettingsWithIdentifier passes over deleted presets.
        const EquipmentSettings::Ptr found = FindEquipmentSettingsWithIdentifier(profile, *identifier);
        // A stored identifier that leads to a camera preset is ignored, and the fallback below
        // decides.
        if (found && !found->isImagerSettings()) return found;
    }
    // None stored, or the stored one is gone: the first preset that is not the demonstration
    // telescope, or the last one when all of them are.
    EquipmentSettings::Ptr taken;
    for (const auto& record : EquipmentSettingsList(profile)) {
        auto preset = std::dynamic_pointer_cast<EquipmentSettings>(record);
        if (!preset || preset->isDeleted()) continue;
        // Set before the demonstration test, so a list of nothing but demonstration presets still
        // yields one. With a demonstration preset followed by a real telescope, the walk replaces
        // the first by the second and stops.
        taken = preset;
        if (preset->deviceProtocolType() != EquipmentSettings::kDemo) break;
    }
    if (!taken || taken->isImagerSettings()) return nullptr;
    // Stored so that the next request finds the same preset by its identifier, even if the list is
    // reordered meanwhile.
    SetSelectedScopeSettings(profile, taken);
    return taken;
}

bool SetSelectedScopeSettings(UserProfile& profile, const EquipmentSettings::Ptr& preset, CTelescope* telescope)
{
    // A camera preset is refused and the current selection stays. A null or deleted preset is
    // accepted and clears the selection.
    if (preset && preset->isImagerSettings()) return false;
    const EquipmentSettings::Ptr kept = preset && !preset->isDeleted() ? preset : nullptr;
    StoreSelection(profile.defaults(), kSelectedEquipmentSettingsIdKey, kept);
    // The application's telescope takes the preset's protocol and mount type at once, so that
    // its controls match the preset before it connects.
    if (telescope && kept) {
        telescope->scopeId = static_cast<uint16_t>(kept->deviceProtocolType());
        telescope->mountType = static_cast<uint16_t>(kept->scopeMountType());
    }
    return true;
}

EquipmentSettings::Ptr SelectedCameraSettings(UserProfile& profile)
{
    if (const auto identifier = profile.defaults().stringForKey(kSelectedCameraEquipmentSettingsIdKey);
        identifier && !identifier->empty()) {
        const EquipmentSettings::Ptr found = FindEquipmentSettingsWithIdentifier(profile, *identifier);
        if (found && found->isImagerSettings()) return found;
    }
    // Otherwise the first camera preset of the list becomes the selection.
    const EquipmentSettings::Ptr first = FindPreset(profile, [](EquipmentSettings& p) { return p.isImagerSettings(); });
    // With no camera preset in the list, nothing is written and the stored identifier stays as it
    // was.
    if (first) SetSelectedCameraSettings(profile, first);
    return first;
}

void SetSelectedCameraSettings(UserProfile& profile, const EquipmentSettings::Ptr& preset)
{
    // The kind is not checked here, unlike for telescopes. A preset that is no camera would be
    // stored, but SelectedCameraSettings passes over it when reading.
    StoreSelection(profile.defaults(), kSelectedCameraEquipmentSettingsIdKey,
                   preset && !preset->isDeleted() ? preset : nullptr);
}

EquipmentSettings::Ptr GlimmeraCameraSettings(UserProfile& profile)
{
    // Null until the profile is loaded for the current user, so presets are not looked up in a
    // list that belongs to another state.
    return profile.isLoadedForCurrentUser()
               ? FindEquipmentSettingsWithDeviceProtocolType(profile, EquipmentSettings::kGlimmera)
               : nullptr;
}

EquipmentSettings::Ptr WifiAuxModuleSettings(UserProfile& profile)
{
    return profile.isLoadedForCurrentUser()
               ? FindEquipmentSettingsWithDeviceProtocolType(profile, EquipmentSettings::kCorvantaAux)
               : nullptr;
}

void PostEquipmentSettingsChanged(UserProfile& profile)
{
    // Adding, removing and moving presets above do not call this themselves.
    profile.callFetchedDataListenersForKey(kEquipmentSettingsKey);
}

void ResolveSelectedPresets(UserProfile& profile)
{
    fnd::UserDefaults& defaults = profile.defaults();
    if (const auto identifier = defaults.stringForKey(kSelectedEquipmentSettingsIdKey);
        identifier && !identifier->empty()) {
        const EquipmentSettings::Ptr found = FindEquipmentSettingsWithIdentifier(profile, *identifier);
        // A telescope identifier that no longer leads to a preset is cleared. One that is found is
        // stored again, which replaces a uuid kept from before the first save if the preset now
        // answers with another identifier.
        if (!found)
            SetSelectedScopeSettings(profile, nullptr);
        else if (!found->isImagerSettings())
            SetSelectedScopeSettings(profile, found);
    }
    if (const auto identifier = defaults.stringForKey(kSelectedCameraEquipmentSettingsIdKey);
        identifier && !identifier->empty()) {
        const EquipmentSettings::Ptr found = FindEquipmentSettingsWithIdentifier(profile, *identifier);
        // A camera identifier that is not found is left stored, and SelectedCameraSettings picks a
        // fallback when next asked.
        if (found && found->isImagerSettings()) SetSelectedCameraSettings(profile, found);
    }
}

void JoinChartToPresets(ChartViewController& controller, std::function<void()> changed)
{
    UserProfile& profile = controller.profile();
    // The selections are resolved first, so that the changed handler already reads the current
    // ones. Both handlers hold the profile by reference, so it must outlive them.
    controller.equipmentSettingsChanged = [&profile, changed = std::move(changed)] {
        ResolveSelectedPresets(profile);
        if (changed) changed();
    };
    // Looks the preset up at each call instead of keeping one, so a changed selection shows at
    // once. The pair is protocol first, then mount type.
    controller.selectedScopeProtocolAndMount = [&profile]() -> std::optional<std::pair<int, int>> {
        const EquipmentSettings::Ptr preset = SelectedScopeSettings(profile);
        if (!preset || preset->isImagerSettings()) return std::nullopt;
        return std::pair<int, int>(preset->deviceProtocolType(), preset->scopeMountType());
    };
}

}  // namespace app::presets
