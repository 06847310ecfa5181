// The telescope panel's hooks that reach the chart: the locate guide (the chart's pointer toward
// the selected object, drawn as the phone dock's guide arrow with a dock telescope), the pan to
// the telescope that a push-to GoTo starts, and the alert with a message alone. The program
// installs them on every panel it makes.
#pragma once

#include "ScopeControlViewController.h"

namespace app {

class ChartViewController;

// Sets the hooks on hooks; the controller outlives the panel that gets them.
void JoinScopePanelToChart(ScopeControlViewController::ChartHooks& hooks, ChartViewController& controller);

}  // namespace app
