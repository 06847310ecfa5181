// The equipment presets and the connection wizard joined to the program: the Observe menu's
// "Telescope Mount Configuration" opens the preset list, and the wizard's steps, made by two folders, reach each
// other through the makers set here. The screens reach the telescope session and the chart
// screen through the application delegate.
#pragma once

#include <functional>
#include <string>

namespace app {

class ScreenDirectory;
class ZenitharaAppDelegate;

// Sets the preset list's opener and the wizard's page makers; the phone dock's page says why the
// dock cannot connect through phoneDockUnavailableReason.
void JoinEquipmentScreens(ZenitharaAppDelegate& delegate, ScreenDirectory& screens,
                          std::function<std::string()> phoneDockUnavailableReason = nullptr);
// Takes them back (before the delegate goes: the makers hold hooks that reach into it).
void LeaveEquipmentScreens(ScreenDirectory& screens);

}  // namespace app
