/*
 * Carries telescope messages from the telescope's callback to the registered listeners. The
 * callback copies each message into a task on the main run loop, and that task calls deliver. The
 * list has no lock and does not own its entries, so it must be changed on the main thread, and a
 * listener must be removed before it is destroyed.
 */
#include "HalcyonMessageListeners.h"

#include "HalcyonMessageListener.h"

#include "CTelescope.h"
#include "RunLoop.h"

#include <algorithm>

namespace app {

HalcyonMessageListeners& HalcyonMessageListeners::shared()
{
    static HalcyonMessageListeners listeners;
    return listeners;
}

void HalcyonMessageListeners::attachTo(CTelescope* telescope)
{
    if (telescope_ && telescope_ != telescope) telescope_->onHalcyonMessage = nullptr;
    telescope_ = telescope;
    if (!telescope) return;
    telescope->onHalcyonMessage = [](int type, int source, int command, int, const std::string&,
                                     const std::string& json) {
        fnd::RunLoop::main().post(
            [type, source, command, json] { HalcyonMessageListeners::shared().deliver(type, source, command, json); });
    };
}

void HalcyonMessageListeners::addListener(HalcyonMessageListener* listener)
{
    // Null and repeats are refused, so a listener gets each message once.
    if (listener && !isListening(listener)) listeners_.push_back(listener);
}

void HalcyonMessageListeners::removeListener(HalcyonMessageListener* listener) { std::erase(listeners_, listener); }

bool HalcyonMessageListeners::isListening(const HalcyonMessageListener* listener) const
{
    return std::find(listeners_.begin(), listeners_.end(), listener) != listeners_.end();
}

void HalcyonMessageListeners::deliver(int type, int source, int command, const std::string& json)
{
    // A listener may remove itself or another while it handles the message.
    const std::vector<HalcyonMessageListener*> snapshot = listeners_;
    // The live list is asked again at each turn; a listener added during the pass waits for the
    // next message.
    for (HalcyonMessageListener* listener : snapshot)
        if (isListening(listener))
            listener->halcyonListenerHandleMessageWithType_source_command_jsonMessageAsString(type, source, command,
                                                                                              json);
}

}  // namespace app
