// The fan-out of the smart telescope's received messages to the screens that listen while they
// are shown. Attached to the application's telescope, it takes the telescope's message callback
// (called on the WebSocket's thread), posts each message to the main run loop and there hands it
// to every listener registered at that moment, in registration order. A listener removed before
// the message reaches the main loop is not called.
//
// It also lends the attached telescope to the camera screens that send commands; without one
// they send nothing.
#pragma once

#include <string>
#include <vector>

class CTelescope;

namespace app {

class HalcyonMessageListener;

class HalcyonMessageListeners {
public:
    static HalcyonMessageListeners& shared();

    // Installs the message callback on the telescope (null detaches). Call while its socket is
    // closed.
    void attachTo(CTelescope* telescope);
    CTelescope* telescope() const { return telescope_; }

    void addListener(HalcyonMessageListener* listener);
    void removeListener(HalcyonMessageListener* listener);
    bool isListening(const HalcyonMessageListener* listener) const;

    // Main thread: hands one message to the listeners.
    void deliver(int type, int source, int command, const std::string& json);

private:
    HalcyonMessageListeners() = default;

    CTelescope* telescope_ = nullptr;
    std::vector<HalcyonMessageListener*> listeners_;
};

}  // namespace app
