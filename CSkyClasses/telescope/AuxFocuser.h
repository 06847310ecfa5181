// The focus motor (AUX device 18) of a Wi-Fi AUX mount: probe, calibration and moves. Every
// move ends travelling upward onto its target: a move that starts at or above the target first
// goes 500 counts below it. The poll (about once a second) advances calibration and moves; its
// state lives in the telescope. Called from the main thread only.
#pragma once

#include <cstdint>

class CTelescope;

bool AuxFocuserProbe(CTelescope& t);
int AuxFocuserStartCalibration(CTelescope& t);
int AuxFocuserCancelCalibration(CTelescope& t);
bool AuxFocuserIsCalibrated(CTelescope& t);
bool AuxFocuserIsCalibrating(const CTelescope& t);
int AuxFocuserCalibrationPercent(CTelescope& t, int& percent);
// 0 and 60000 unless the focuser is calibrated and reports its own limits.
int AuxFocuserPositionLimits(CTelescope& t, int32_t& minimum, int32_t& maximum);
int AuxFocuserPosition(CTelescope& t, int32_t& position);
int AuxFocuserMoveTo(CTelescope& t, int32_t target);
// rate 0-3, direction 0 none, 1 outward, 2 inward.
int AuxFocuserMoveAtRate(CTelescope& t, int rate, int direction);
// The target of the last move (target may be null); returns whether a move is in progress.
bool AuxFocuserTarget(const CTelescope& t, int32_t* target);
bool AuxFocuserSlewDone(const CTelescope& t);
int AuxFocuserPoll(CTelescope& t);
