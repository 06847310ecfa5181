// The smart telescope's (scope protocol 92) routines that the telescope object calls from its
// WebSocket events and from close: the driver's own (HalcyonDefaultHooks) unless replaced. An
// empty entry is skipped, so the link can be tested apart from the driver.
#pragma once

#include <string>

#include "WebSocketClient.h"

class CTelescope;

struct HalcyonHooks {
    int (*handleMessage)(CTelescope& telescope, const std::string& text) = nullptr;  // each text received
    void (*refreshStatus)(CTelescope& telescope) = nullptr;  // after each open
    int (*logSocketError)(CTelescope& telescope, const net::WebSocketErrorInfo& error) = nullptr;  // the result
    void (*clearCache)() = nullptr;  // on close
};

// The process-wide hooks; change them only while no socket is open.
HalcyonHooks& GetHalcyonHooks();
// The driver's routines: the receive path, the status refresh, the error report, the cache.
HalcyonHooks HalcyonDefaultHooks();
