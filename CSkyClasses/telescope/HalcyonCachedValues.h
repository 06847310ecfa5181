// Single values of the smart telescope's latest cached messages, for the driver and the screens.
// Each accessor reads a fresh record from the status cache; when the member is there it writes
// the output and returns true, otherwise it leaves the output alone and returns false: the caller
// chooses the default.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

// Task states of TaskController GetStatus that the driver and the screens test.
enum HalcyonTaskState : int {
    HalcyonTaskUnknown = -1,
    HalcyonTaskIdle = 0,
    HalcyonTaskCenteringTarget = 3,
    HalcyonTaskImagingList = 4,
    HalcyonTaskImagingObject = 5,
    HalcyonTaskInitializing = 7,
    HalcyonTaskFocusing = 9,
};

// The value when the camera offers it (100, 200, 500, 1000, 2000, 5000, 10000, 20000), else 0.
int32_t HalcyonValidIsoValue(int32_t iso);
// The camera's ISO values within its cached MinIso..MaxIso, ascending; 100, 200, 2000 when that
// gives none (nothing cached, a limit missing, or no value in range).
std::vector<int32_t> HalcyonSupportedIsoValues();

bool HalcyonCachedDefaultIso(int32_t* iso);  // Camera GetCameraInfo "DefaultIso"
bool HalcyonCachedFocuserMin(int32_t* position);  // Focuser GetPositionLimits "Min"
bool HalcyonCachedFocuserMax(int32_t* position);  // Focuser GetPositionLimits "Max"
bool HalcyonCachedStretchBackground(double* background);  // ImageServer GetStretch
bool HalcyonCachedStretchStrength(double* strength);
bool HalcyonCachedOnWedge(bool* onWedge);  // Mount GetMountConfig "OnWedge"
bool HalcyonCachedStackedMasters(std::map<std::string, nlohmann::json>* masters);

// The "State" of the cached TaskController GetStatus, -1 when none is cached or it lacks one.
int32_t HalcyonCachedTaskState();
// True while the telescope images a list or an object.
bool HalcyonIsImaging();
