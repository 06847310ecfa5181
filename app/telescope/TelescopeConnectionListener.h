// What a screen that shows the telescope's connection hears from the telescope session. Every
// call comes on the main thread; the operations a listener does not need do nothing.
#pragma once

namespace app {

class TelescopeConnectionListener {
public:
    virtual ~TelescopeConnectionListener() = default;
    virtual void telescopeConnectionOpening() {}
    virtual void telescopeConnectionOpened() {}
    virtual void telescopeConnectionFailedWithError(int /*code*/) {}
    virtual void telescopeConnectionClosed(bool /*backgroundOnly*/) {}
};

}  // namespace app
