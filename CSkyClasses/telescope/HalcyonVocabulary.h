// The vocabulary of the smart telescope's JSON protocol: its devices (numbered 1 to 19), the
// message types, the numeric command ids (device number * 1000 + the command's place in the
// device's list), the device error codes the client accepts and the English text of the known
// ones. Every lookup compares texts exactly, byte for byte.
#pragma once

#include <string>

// Device numbers that the driver names.
enum HalcyonDevice : int {
    HalcyonCamera = 2,
    HalcyonFocuser = 9,
    HalcyonMount = 15,
    HalcyonSystem = 18,
    HalcyonTaskController = 19,
};

// Message types: the "Type" member.
enum HalcyonMessageType : int {
    HalcyonUnknownType = -1,
    HalcyonCommandType = 0,
    HalcyonNotificationType = 1,
    HalcyonResponseType = 2,
};

// Command ids that the client sends or reads.
enum HalcyonCommandIds : int {
    HalcyonCameraGetCameraInfo = 2000,
    HalcyonCameraGetCaptureParameters = 2001,
    HalcyonDewHeaterGetStatus = 3002,
    HalcyonEnvironmentGetSensors = 6001,
    HalcyonFactoryGetSerialNumber = 8020,
    HalcyonFactoryGetStatus = 8021,
    HalcyonFocuserGetFocuserAdvancedSettings = 9002,
    HalcyonFocuserGetPositionLimits = 9005,
    HalcyonFocuserGetStatus = 9006,
    HalcyonHostControllerGetPin = 10001,
    HalcyonHostControllerResetPin = 10002,
    HalcyonHostControllerSetPin = 10004,
    HalcyonImageServerGetAvailableStackedMasters = 11000,
    HalcyonImageServerGetStretch = 11003,
    HalcyonLedRingGetBrightnessLevel = 13000,
    HalcyonLiveStreamGetEnableManual = 14001,
    HalcyonMountGetMountConfig = 15003,
    HalcyonMountGetStatus = 15005,
    HalcyonMountGotoRaDec = 15008,
    HalcyonMountSlew = 15013,
    HalcyonNetworkGetForceDirectConnect = 16007,
    HalcyonNetworkHasInternetConnection = 16010,
    HalcyonNetworkSetRegulatoryDomain = 16015,
    HalcyonSystemGetModel = 18005,
    HalcyonSystemGetUpdateChannel = 18006,
    HalcyonSystemGetVersion = 18007,
    HalcyonSystemHasUpdateAvailable = 18008,
    HalcyonSystemRunFactoryReset = 18012,
    HalcyonSystemUpdate = 18017,
    HalcyonTaskControllerGetStatus = 19008,
    HalcyonTaskControllerHaltTasks = 19009,
    HalcyonTaskControllerRunInitialize = 19023,
};

// The device number of a device name, -1 for any other text.
int HalcyonDestinationNumber(const std::string& device);
// The device name of a number, "UNKNOWN" outside 1 to 19.
const char* HalcyonDestinationText(int device);
// 0, 1 or 2 for "Command", "Notification", "Response"; -1 for any other text.
int HalcyonMessageTypeNumber(const std::string& type);
// The device and command names of an id; both empty for an id not in the table.
void HalcyonCommandNames(int commandId, std::string& device, std::string& command);
// The id of a device's command, -1 when the pair is not in the table.
int HalcyonCommandId(const std::string& device, const std::string& command);
// Number of ids in the table.
int HalcyonCommandCount();
// The code when the client accepts it, else -404.
int HalcyonNormalizeErrorCode(int code);
// The English text of a device error code; empty when the code has none.
std::string HalcyonErrorText(int code);
