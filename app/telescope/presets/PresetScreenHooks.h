// What the preset screens need of the program around them: the user profile that holds the
// presets, the telescope and camera connections (whether open, how to close them), the chart
// screen's preset selection, the pages of the wizard that live elsewhere (the first page of a
// new telescope preset, the scope type and mount page, the adapter's web page), the telescope's
// question whether a protocol can set date, time and place, and how alerts are shown. The program
// fills them once (EquipmentScreens.cpp); tests fill them with recorders. An empty hook does nothing (and a
// question answers no).
#pragma once

#include "EquipmentSettings.h"
#include "TelescopeSession.h"

#include <functional>
#include <memory>
#include <string>

class QWidget;

namespace app {

class UserProfile;

struct PresetScreenHooks {
    using Preset = EquipmentSettings::Ptr;

    UserProfile* profile = nullptr;  // the profile the screens work on, set by whoever makes them

    std::function<bool()> telescopeOpen;
    std::function<void()> disconnectScope;
    std::function<bool()> cameraConnected;
    std::function<void()> disconnectCamera;
    std::function<void()> dropCameraConnection;

    // The chart screen's selection; the default stores the preset's identifier under the
    // selection's user-defaults key. Selecting a telescope preset also copies its protocol and
    // mount type into the telescope (the chart screen's part).
    std::function<void(const Preset&)> setSelectedScopeSettings;
    std::function<void(const Preset&)> setSelectedCameraSettings;
    // The chart screen re-resolves its selected presets after a change of the list.
    std::function<void()> equipmentSettingsChanged;
    // The chart screen refreshes its settings panel (a preset's name or time-out changed).
    std::function<void()> updateSettingsViewController;

    // Pages made elsewhere: the first wizard page of a new telescope preset, and the scope type
    // and mount page that edits an existing one; each gets the preset and whether it is new.
    std::function<QWidget*(const Preset&, bool creating)> makeScopeConfigurationPage;
    std::function<QWidget*(const Preset&, bool creating)> makeScopeTypeAndMountPage;
    // Opens the Wi-Fi adapter's own settings page (auto-detect type, automatic and manual address,
    // the page it opens from).
    std::function<void(int autoDetectType, const std::string& automaticAddress, const std::string& manualAddress,
                       QWidget* from)>
        showWirloSettingsWebPage;

    // CTelescope::canSetTimeAndLocation for a protocol (the application's telescope when it runs
    // that protocol, else a telescope made for the question).
    std::function<bool(int32_t protocol)> canSetTimeAndLocation;

    // Why the phone dock cannot connect on this computer (no camera, no motion sensors); empty
    // when it can.
    std::function<std::string()> phoneDockUnavailableReason;

    // Alerts and action sheets; the interface kit's alert when empty.
    std::function<void(const SessionAlert&)> presentAlert;

    UserProfile& userProfile() const;
    void alert(SessionAlert a) const;
};

}  // namespace app
