// The user profile's services for connection presets: the user's presets as one ordered list
// (the profile's collection "equipmentSettings", telescope and camera presets together, each
// carrying its place as sortOrder), finding one by identifier, name, protocol or place, adding,
// removing, moving and sharing one, and the selected telescope and camera presets, remembered by
// identifier under the user-defaults keys "SelectedEquipmentSettingsId" and
// "SelectedCameraEquipmentSettingsId". Presets are pinned locally, so everything here but adding
// and sharing works signed out, and everything but sharing works offline.
#pragma once

#include "EquipmentSettings.h"

#include <UserProfile.h>

#include <functional>
#include <optional>
#include <string>

class CTelescope;

namespace app {
class ChartViewController;
}

namespace app::presets {

constexpr const char* kSelectedEquipmentSettingsIdKey = "SelectedEquipmentSettingsId";
constexpr const char* kSelectedCameraEquipmentSettingsIdKey = "SelectedCameraEquipmentSettingsId";

ZNPFObjectClass::List& EquipmentSettingsList(UserProfile& profile);
EquipmentSettings::Ptr FindEquipmentSettingsWithIdentifier(UserProfile& profile, const std::string& identifier);
// The first preset whose name is exactly the text (letter case and spaces count).
EquipmentSettings::Ptr EquipmentSettingsWithTitle(UserProfile& profile, const std::string& title);
bool EquipmentSettingsNameStrInUse(UserProfile& profile, const std::string& name);
bool EquipmentSettingsNameInUse(UserProfile& profile, const EquipmentSettings* preset);
EquipmentSettings::Ptr EquipmentSettingsAtIndex(UserProfile& profile, size_t index);
EquipmentSettings::Ptr FindEquipmentSettingsWithDeviceProtocolType(UserProfile& profile, int32_t protocol);
bool HasEquipmentSettings(UserProfile& profile, const EquipmentSettings* preset);
// Adds the preset at the end of the list, owned by the signed-in account, and saves it as a user
// record (pinned first); the list is then renumbered. The completion reports the save; with nobody
// signed in nothing is added and it reports the profile's error "Cannot add object to your saved
// data. No current user." (domain "ZenitharaParse", code -1).
void AddEquipmentSettings(UserProfile& profile, const EquipmentSettings::Ptr& preset,
                          ZNPFObjectClass::ResultBlock block);
// Removes the preset from the list, renumbers the rest and deletes the record; removing the
// selected telescope or camera preset clears that selection first (also when the deletion fails).
void RemoveEquipmentSettings(UserProfile& profile, const EquipmentSettings::Ptr& preset,
                             ZNPFObjectClass::ResultBlock block);
// Moves `moved` to the place `target` holds in the list (so that a screen showing a filtered part
// of the list moves what it shows), renumbers and saves the presets whose place changed. False
// when either is not in the list.
bool MoveEquipmentSettings(UserProfile& profile, const EquipmentSettings::Ptr& moved,
                           const EquipmentSettings::Ptr& target);

// Makes the preset readable by anyone, saves it and asks the server's "Share" function for the
// shared record; the link is https://<webHost>/shared.html#EquipmentSettings/<id> with the id of
// the first record the function returns. When the save or the function fails, the preset's access
// list is put back as it was (and saved again), so that a failed share leaves nothing public.
using ShareBlock = std::function<void(const std::optional<std::string>& link, const fnd::Error* error)>;
void ShareEquipmentSettings(UserProfile& profile, const EquipmentSettings::Ptr& preset, const std::string& webHost,
                            ShareBlock block);
// Whether the access list lets anyone read the preset.
bool IsPubliclyReadable(const EquipmentSettings& preset);

// The profile's data-listener key of the presets, under which a change is told.
constexpr const char* kEquipmentSettingsKey = "equipmentSettings";
// Tells the profile's listeners of the presets (the chart screen among them) that one changed.
void PostEquipmentSettingsChanged(UserProfile& profile);
// After the presets changed, both selections are read again from their user-defaults keys: an
// identifier that no preset carries clears the telescope selection; a camera preset is never the
// telescope selection, and the camera selection only ever becomes a camera preset.
void ResolveSelectedPresets(UserProfile& profile);
// Joins the chart screen's controller to the presets: when they change, the selections are
// resolved again and then `changed` runs (the control panel's preset menu, for one); the
// field-of-view indicators take the selected telescope preset's protocol and mount type.
void JoinChartToPresets(ChartViewController& controller, std::function<void()> changed);

// The selected telescope preset: the one stored under "SelectedEquipmentSettingsId" while it
// exists, is not deleted and is not a camera preset; otherwise the first preset that is not the
// demonstration telescope (the last one when all are) becomes the selection, unless it is a
// camera preset, which leaves none. Safe to call from the telescope connect thread.
EquipmentSettings::Ptr SelectedScopeSettings(UserProfile& profile);
// Stores the selection in the profile's settings store (a deleted preset as none) and gives the telescope, when one is given (the
// application's), the preset's protocol and mount type. A camera preset is refused (false) and
// nothing changes.
bool SetSelectedScopeSettings(UserProfile& profile, const EquipmentSettings::Ptr& preset,
                              CTelescope* telescope = nullptr);
// The selected camera preset: the stored one while it is a camera preset that exists, else the
// first camera preset of the list, which is then selected.
EquipmentSettings::Ptr SelectedCameraSettings(UserProfile& profile);
// Stores any preset as the profile's camera selection (a deleted one as none).
void SetSelectedCameraSettings(UserProfile& profile, const EquipmentSettings::Ptr& preset);
// The user's camera preset of the Glimmera camera and the Wi-Fi AUX module's preset, while the
// profile is loaded for the current user.
EquipmentSettings::Ptr GlimmeraCameraSettings(UserProfile& profile);
EquipmentSettings::Ptr WifiAuxModuleSettings(UserProfile& profile);

}  // namespace app::presets
