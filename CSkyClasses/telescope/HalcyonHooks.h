// The smart telescope's (scope protocol 92) routines that the telescope object calls from its
// WebSocket events and from close. The smart-telescope driver fills them in; an empty entry is
// skipped, so the link works (and is tested) without that driver.
#pragma once

#include <string>

#include "WebSocketClient.h"

class CTelescope;

struct HalcyonHooks {
    int (*handleMessage)(CTelescope& telescope, const std::string& text) = nullptr;  // each text received
    void (*refreshStatus)(CTelescope& telescope) = nullptr;  // after each open
    int (*logSocketError)(const net::WebSocketErrorInfo& error) = nullptr;  // returns the result
    void (*clearCache)() = nullptr;  // on close
};

// The process-wide hooks; set them once at start-up, before any socket opens.
HalcyonHooks& GetHalcyonHooks();
