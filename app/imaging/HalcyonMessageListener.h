// A receiver of the smart telescope's messages: the type (0 command, 1 notification, 2 response),
// the source device as the protocol numbers it (9 Focuser, 19 TaskController ...), the command id
// and the message's text. Registered with HalcyonMessageListeners, it is called on the main
// thread.
#pragma once

#include <string>

namespace app {

class HalcyonMessageListener {
public:
    virtual ~HalcyonMessageListener() = default;
    virtual void halcyonListenerHandleMessageWithType_source_command_jsonMessageAsString(int type, int source,
                                                                                         int command,
                                                                                         const std::string& json) = 0;
};

}  // namespace app
