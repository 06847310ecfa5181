// What a direction pad tells its owner: a direction (one of the direction bits 1 north, 2 south,
// 4 east, 8 west) pressed or released. A press is always followed by its release.
#pragma once

namespace app {

// One press or release on its way to the telescope.
struct ScopeButtonMoveParams {
    int direction = 0;
    bool pressed = false;
};

class ScopeSlewButtonDelegate {
public:
    virtual ~ScopeSlewButtonDelegate() = default;
    virtual void handleMoveButton(int direction, bool pressed) = 0;
};

}  // namespace app
