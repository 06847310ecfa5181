/*
 * Translates between the names used in messages and the numbers used in the program, for devices,
 * commands and message types, and turns device error codes into accepted codes and user texts. Two
 * constant tables drive the names and ids: the position of a device and of a command in its list
 * make up the id, so their order is part of the meaning. HalcyonCommandId and HalcyonCommandNames
 * are inverses over that table. Error codes go through a table of ranges and a separate table of
 * texts. Nothing here changes after start-up.
 */
#include "HalcyonVocabulary.h"

#include <array>
#include <vector>

namespace {

// One device with its commands. Places count from 0, so "Slew", at place 13 of "Mount", the 15th
// device, has id 15013. The lists are not strictly alphabetical and must not be sorted: an entry
// put in or moved renumbers those after it, so new ones belong at the end. A list has to stay
// below 1001 entries, or its ids would run into those of the next device.
struct DeviceCommands {
    const char* device;
    std::vector<const char*> commands;  // in id order
};

// Device n is entry n - 1; a command's id is n * 1000 plus its place in the list.
const std::array<DeviceCommands, 19> kDevices = {{
    {"Autoguider", {"GetStatus"}},
    {"Camera",
     {"GetCameraInfo", "GetCaptureParameters", "GetFilter", "GetSavePlateSolves", "SetCaptureParameters", "SetFilter",
      "SetSavePlateSolves"}},
    {"DewHeater", {"EnableAuto", "EnableManual", "GetStatus"}},
    {"Disk", {"GetStatus", "LowSpaceWarning"}},
    {"ElPanel", {"IsLightOn", "GetLightLevel", "GetStatus", "TurnOnLight", "TurnOffLight", "SetLightLevel"}},
    {"Environment", {"GetFans", "GetSensors", "GetStatus", "RecalibrateEnvironmentSensor", "SetFans"}},
    {"Error", {"Error"}},
    {"FactoryCalibrationController",
     {"BeginFactoryCalibration",
      "CalibrationTimeRemaining",
      "CancelAutoCapture",
      "CancelAutoFocus",
      "CaptureFAImage",
      "CheckCameraOrientation",
      "ClearFAImages",
      "DisableLiveStream",
      "FakeFactoryCalibration",
      "FATImageTransferComplete",
      "FAImagesExist",
      "FATestCompleted",
      "FactoryCollimationCompleted",
      "GenerateFAImagesZipFile",
      "GetCertification",
      "GetCurrentLocation",
      "GetFAImageCaptureMode",
      "GetMountId",
      "GetRtcTime",
      "GetSKUNumber",
      "GetSerialNumber",
      "GetStatus",
      "GetVersionInfo",
      "HotSpotCentered",
      "SetHotSpotAnalysisParameters",
      "HaltTasks",
      "ImageDownloadLink",
      "MoveStar",
      "Ping",
      "RunAutoFAImageCapture",
      "RunFactoryAutoFocus",
      "RunFocuserCalibration",
      "RunManualFAImageCapture",
      "SetSKUNumber",
      "SetSerialNumber",
      "TransferFAImagesToFlashdrive",
      "VerifiedCamera",
      "VerifiedFans",
      "VerifiedLedRing",
      "VerifiedOrientationSensor",
      "VerifiedWiFi"}},
    {"Focuser",
     {"AutoFocusAfterGoto", "AutoFocusOnTemperatureChange", "GetFocuserAdvancedSettings", "GetPosition", "GetVelocity",
      "GetPositionLimits", "GetStatus", "HaltCalibration", "IsCalibrationComplete", "IsMoveToOver", "Move", "MoveTo",
      "RunCalibration"}},
    {"HostController", {"GetDeviceIsHost", "GetPin", "ResetPin", "SetDeviceIsHost", "SetPin"}},
    {"ImageServer",
     {"GetAvailableStackedMasters", "GetFinalStackedMaster", "GetListOfAvailableDirectories", "GetStretch",
      "SetStretch", "GetStackedMasterFromDirectory", "DeleteAllImageDirectories", "DeleteImageDirectory",
      "NewImageReady"}},
    {"LampController", {"GetBrightnessLevel", "SetBrightnessLevel"}},
    {"LedRing", {"GetBrightnessLevel", "SetBrightnessLevel"}},
    {"LiveStream",
     {"GetDisableLiveStream", "GetEnableManual", "SetDisableLiveStream", "SetEnableAuto", "SetEnableManual",
      "CloseLiveStream"}},
    {"Mount",
     {"AddAlignRef", "DeleteAllAlignRefs", "EnableTracking", "GetMountConfig", "GetPosition", "GetStatus", "GotoAltAzm",
      "GotoEnc", "GotoRaDec", "IsAligned", "IsGotoOver", "IsTracking", "SetMountConfig", "Slew"}},
    {"Network",
     {"5GHzAccessPoint", "AddWiFiNetwork", "ConnectToSpecificNetwork", "DeleteWiFiNetwork", "ForceDirectConnect",
      "Get5GHzAccessPoint", "GetDirectConnectPassword", "GetForceDirectConnect", "GetVisibleWiFi", "GetWiFiNetworks",
      "HasInternetConnection", "ReconnectDirectConnect", "ReconnectWiFi", "RemoveAllKnownNetworks",
      "SetDirectConnectPassword", "SetRegulatoryDomain"}},
    {"OrientationSensor", {"GetAccelerometer", "GetStatus", "ZeroCalibrate"}},
    {"System",
     {"CriticalError", "EnableCustomerMode", "EnableFTPAccess", "GetAutomaticUpdates", "GetLogs", "GetModel",
      "GetUpdateChannel", "GetVersion", "HasUpdateAvailable", "LogsReady", "PowerDownHalcyon", "Reboot",
      "RunFactoryReset", "SetAutomaticUpdates", "SetUpdateChannel", "ShutDownCore", "SwapBootPartition", "Update",
      "UpdateStatus"}},
    {"TaskController",
     {"CalibrateFocuser",
      "CancelImaging",
      "CaptureMosaic",
      "ComposeMosaic",
      "CopyAllDirectoriesToFlashDrive",
      "CopyDirectoryToFlashDrive",
      "FileTransferStatus",
      "GetObservingListInfo",
      "GetStatus",
      "HaltTasks",
      "ImageNextTarget",
      "MeasureDarkCurrent",
      "PolarAlign",
      "RunTerrestrialAutoFocus",
      "RestoreDarksToFactory",
      "RestoreFlatsToFactory",
      "RunAddReference",
      "RunCenterTarget",
      "RunGenerateNewDarks",
      "RunGenerateAmplitudeVsGain",
      "RunGenerateNewFlat",
      "RunImaging",
      "RunInfinityAutoFocus",
      "RunInitialize",
      "RunManualFocus",
      "RunObservingList",
      "RunSampleCapture",
      "RunTemperatureShiftAutoFocus",
      "SafeToRemoveFlashDrive"}},
}};

// The accepted device error codes as closed ranges, lowest first.
struct CodeRange {
    // Both ends belong to the range; a single code has low equal to high, as -711 does.
    int low, high;
};
// The gaps matter as much as the ranges: -405 lies in one and is normalised to -404. The last
// range includes 0, so a report of no error stays 0. An accepted code need not have a text: -700
// is accepted but has none in kErrorTexts.
constexpr CodeRange kAcceptedCodes[] = {
    {-911, -900}, {-811, -804}, {-802, -801}, {-711, -711}, {-709, -708}, {-706, -700},
    {-606, -600}, {-512, -509}, {-505, -505}, {-404, -400}, {-303, -298}, {-284, -280},
    {-212, -200}, {-117, -114}, {-111, -98},  {-81, -59},   {-57, -20},   {-17, 0},
};

// The text points to a string literal, which lives as long as the program, so nothing has to be
// freed.
struct ErrorText {
    int code;
    const char* text;
};
// Each code stands here once, since the search stops at the first match. Codes -911 to -900 are
// left out because HalcyonErrorText builds their text from the number. A text for a code outside
// kAcceptedCodes would not be found with a normalised code.
constexpr ErrorText kErrorTexts[] = {
    {-711,
     "You should regenerate your dark frames. To do this, select \"Recapture complete set of dark frames\" under "
     "Menu > Settings > Advanced."},
    {-709,
     "You should regenerate your flat frame. To do this, select \"Recapture flat frame\" under Menu > Settings > "
     "Advanced."},
    {-708, "Hot spot is not properly centered."},
    {-706, "Flat image is too dark. Check lens cap and light source for flat generation."},
    {-705, "Too many hot pixels detected in dark image; something is wrong with dark image. Check for light leaks."},
    {-704, "Really low number of hot pixels detected in dark image; something is wrong with dark image."},
    {-284, "There is already a flash drive file transfer in progress."},
    {-283, "File transfer to flash drive was interrupted."},
    {-282, "The flash drive could not be read. Please insert a FAT32-formatted flash drive into Halcyon's USB port."},
    {-281, "Not enough space on removable media."},
    {-280, "No removable media were detected. Please insert a FAT32-formatted flash drive into Halcyon's USB port."},
    {-117, "The software update failed. Please try again."},
    {-116, "The software update did not finish installing. Please try again."},
    {-115, "The update is not ready to install. It may not be completely downloaded."},
    {-110, "The country code is invalid. Please enter a valid 2-letter country code and try again."},
    {-109, "Battery level is critically low. Halcyon will shut down in less than 5 minutes. Please connect a charger."},
    {-104, "Failed to download update! Check your internet connection and try again."},
    {-102,
     "Halcyon can't join the WiFi network because it is unknown to the system. Please configure the network and try "
     "joining again."},
    {-101, "Password length must be between 8 and 63 characters."},
    {-100, "Could not join WiFi network. Check the password and try again."},
    {-99,
     "Using ethernet and an external Wi-Fi module at the same time is not supported. Connection may be unreliable."},
    {-98,
     "Halcyon is incompatible with WiFi 6 and WiFi 7 networks that only allow WPA3 authentication. Please choose "
     "another network."},
    {-81,
     "Can't identify the field of view. The target object may not be centered. Please check whether the field of "
     "view is obstructed, and make sure your mount clutches are tight."},
    {-80,
     "The GoTo target coordinates were below the horizon, too close to zenith, or out of range of the mount. Please "
     "choose a different target."},
    {-79,
     "Initial alignment failed. Please manually point the telescope at a clear patch of sky containing stars, and try "
     "again."},
    {-78,
     "Can't see stars! Please point the scope away from any bright lights, buildings, clouds, or the Moon, and try "
     "again."},
    {-77, "Can't see stars! Please remove the lens cap if it is attached, and try again."},
    {-75, "Sun is above horizon, will not attempt initialization. Try Demo mode at bottom of Advanced Settings."},
    {-71,
     "The camera's field of view does not match the mount's position. Your mount clutches may be loose. Please "
     "tighten them and re-initialize."},
    {-70,
     "Ran out of disk space while imaging. Go to Manage Remote Files under Settings, and delete some old image data "
     "to free up disk space."},
    {-69, "Imaging list is completed and Halcyon is now shutting down."},
    {-66,
     "Imaging session failed. Please check to see if the telescope is pointing at clouds, trees, or other "
     "obstructions. Make sure your mount is free from vibrations and wind, and its clutches are tightened. Then try "
     "again."},
    {-65,
     "Imaging session failed because streaking stars were found in 5 consecutive images. Please make sure your "
     "clutches are tightened, that your mount is free from vibrations and wind, and try again."},
    {-61, "The telescope is upside down. Please flip it over and try initializing again."},
    {-60, "Failed to move mount to initial position. Please make sure your clutches are tightened."},
    {-59,
     "Failed to combine 5 consecutive images. Imaging has stopped. Please check to see if the telescope is pointing "
     "at clouds, trees, or other obstructions and try again."},
    {-57,
     "Failed to detect any stars and camera appears saturated. Try reducing your exposure or ISO, and make sure your "
     "telescope is pointing away from clouds, bright lights, or the Moon."},
    {-54,
     "Telescope must be pointing more than 15 degrees from zenith, due east, and due west, to begin polar "
     "alignment."},
    {-51,
     "Halcyon can't find enough stars in the image to identify the field of view. Please check to see if the "
     "telescope is pointing at clouds, trees, or other obstructions and try again."},
    {-49,
     "Polar alignment errors are larger than 15 degrees. Initialization can't continue. Check your wedge and tripod "
     "position."},
    {-48, "Polar alignment errors are larger than 3 degrees, advise running polar alignment."},
    {-47, "Camera sensor temperature is out of operating range. Imaging will be degraded. Please check camera."},
    {-45, "Lost camera connection. Please check camera USB cable and reboot."},
    {-36, "Failed to find focus. Try focussing manually."},
    {-35,
     "Dark generation failed due to light leakage. Please make sure your environment is completely dark and try "
     "again."},
    {-34, "Failed to initialize the camera. Please check camera USB cable connections, and reboot."},
    {-32, "Failed to initialize fan controllers. Please reboot."},
    {-31, "Failed to initialize dew heater. Please reboot."},
    {-30, "Failed to initialize environment sensor. Please reboot."},
    {-29, "Failed to initialize orientation sensor. Please reboot."},
    {-28, "Failed to initialize LED Ring. Please reboot."},
    {-27, "Failed to initialize focus motor. Please reboot."},
    {-24, "Failed to initialize Aux Bus. Please reboot."},
    {-17, "Factory QA status has been reset."},
    {-16, "Factory QA period has expired."},
    {-15, "The mount for this Halcyon unit has not completed factory QA."},
    {-13, "This Halcyon unit has not completed factory QA. Please contact Corvanta technical support."},
    {-9, "Failed to communicate with mount during initialization. Please contact Corvanta technical support."},
};

}  // namespace

int HalcyonDestinationNumber(const std::string& device)
{
    // The comparison is exact, including case. Numbers start at 1, so "Camera", at index 1, gives
    // 2.
    for (size_t i = 0; i < kDevices.size(); i++)
        if (device == kDevices[i].device) return static_cast<int>(i) + 1;
    // Device numbers are positive, so HalcyonCommandId can take any negative result as unknown.
    return -1;
}

const char* HalcyonDestinationText(int device)
{
    // Both ends are tested before the table is indexed: with 19 devices, 0 and 20 give "UNKNOWN".
    // That is not a name in the table, so HalcyonDestinationNumber turns it into -1.
    if (device < 1 || device > static_cast<int>(kDevices.size())) return "UNKNOWN";
    return kDevices[device - 1].device;
}

int HalcyonMessageTypeNumber(const std::string& type)
{
    // Matched exactly: "command" in lower case counts as an unknown type.
    if (type == "Command") return HalcyonCommandType;
    if (type == "Notification") return HalcyonNotificationType;
    if (type == "Response") return HalcyonResponseType;
    return HalcyonUnknownType;
}

void HalcyonCommandNames(int commandId, std::string& device, std::string& command)
{
    // Cleared first, so each early return below leaves both names empty; the caller recognises an
    // unknown id by that, as there is no result value.
    device.clear();
    command.clear();
    // Ids below 1000 have no device: 999 would give number 0 and so index -1. Negative ids stop
    // here too, before the division and remainder could yield negative places.
    if (commandId < 1000) return;
    // Id 15008 splits into device 15 and place 8, which is "Mount" and "GotoRaDec".
    const int number = commandId / 1000, place = commandId % 1000;
    // Id 20000 gives device 20, one past the last.
    if (number > static_cast<int>(kDevices.size())) return;
    const DeviceCommands& entry = kDevices[number - 1];
    // "Mount" has 14 commands at places 0 to 13, so 15014 is refused here. The names are assigned
    // only after this test, so they are either both set or both empty.
    if (place >= static_cast<int>(entry.commands.size())) return;
    device = entry.device;
    command = entry.commands[place];
}

int HalcyonCommandId(const std::string& device, const std::string& command)
{
    // The device has to be found first because command names repeat between devices: "GetStatus"
    // is 9006 for "Focuser" and 15005 for "Mount".
    const int number = HalcyonDestinationNumber(device);
    if (number < 0) return -1;
    // Starts at 0, so a device's first command has the round id: "GetCameraInfo" of "Camera" is
    // 2000.
    int place = 0;
    for (const char* name : kDevices[number - 1].commands) {
        // The reverse of the split in HalcyonCommandNames, which turns this id back into the same
        // two names.
        if (command == name) return number * 1000 + place;
        place++;
    }
    // A known device with an unknown command gives the same -1 as an unknown device.
    return -1;
}

int HalcyonCommandCount()
{
    size_t count = 0;
    // Counts the commands that exist, not the span of ids. Ids have gaps between devices, the
    // highest being 19028, so the count cannot serve as an upper bound for a loop over ids.
    for (const DeviceCommands& entry : kDevices) count += entry.commands.size();
    return static_cast<int>(count);
}

int HalcyonNormalizeErrorCode(int code)
{
    // The ranges do not overlap, so at most one can match and their order does not affect the
    // result.
    for (const CodeRange& range : kAcceptedCodes)
        if (code >= range.low && code <= range.high) return code;
    // Any other code, positive ones included, becomes -404. That value is itself accepted, so
    // normalising twice gives the same result as once.
    return -404;
}

std::string HalcyonErrorText(int code)
{
    // This whole span shares one text with the number added, so -905 ends in "specific error =
    // -905". It is tested before the table, which has no entries for these codes.
    if (code >= -911 && code <= -900)
        return "Firmware update failure. Please power cycle your Halcyon. specific error = " + std::to_string(code);
    // The code is looked up as given, without normalising it first.
    for (const ErrorText& entry : kErrorTexts)
        if (entry.code == code) return entry.text;
    // An empty text means that there is nothing to show for the code: this holds for 0 as well as
    // for accepted codes without an entry, such as -700. Callers have to allow for it.
    return {};
}
