// The telescope's WebSocket: open, the handler of its events and close.
#include "CTelescope.h"
#include "HalcyonClient.h"
#include "HalcyonDriver.h"
#include "HalcyonHooks.h"
#include "TelescopeResults.h"

HalcyonHooks HalcyonDefaultHooks()
{
    HalcyonHooks hooks;
    hooks.handleMessage = HalcyonHandleMessage;
    hooks.refreshStatus = [](CTelescope& telescope) { HalcyonRefreshStatus(telescope); };
    hooks.logSocketError = HalcyonLogSocketError;
    hooks.clearCache = HalcyonClearCache;
    return hooks;
}

HalcyonHooks& GetHalcyonHooks()
{
    static HalcyonHooks hooks = HalcyonDefaultHooks();
    return hooks;
}

namespace {

constexpr uint16_t kHalcyonScopeId = 92;
constexpr std::chrono::seconds kHeartbeatInterval{10};

// Runs on the socket's thread: the smart-telescope receive path first, then the listeners.
void HandleWebSocketEvent(CTelescope& telescope, const net::WebSocketMessage& message)
{
    const HalcyonHooks& hooks = GetHalcyonHooks();
    const bool halcyon = telescope.scopeId == kHalcyonScopeId;
    switch (message.type) {
    case net::WebSocketMessageType::Message:
        if (halcyon && hooks.handleMessage) hooks.handleMessage(telescope, message.str);
        if (telescope.onMessage) telescope.onMessage(message.str);
        break;
    case net::WebSocketMessageType::Open:
        if (halcyon && hooks.refreshStatus) hooks.refreshStatus(telescope);
        if (telescope.onOpen) telescope.onOpen(message.openInfo);
        break;
    case net::WebSocketMessageType::Close:
        if (telescope.onClose) telescope.onClose(message.closeInfo);
        break;
    case net::WebSocketMessageType::Error: {
        int result = ScopeWebSocketError;
        if (halcyon && hooks.logSocketError) result = hooks.logSocketError(telescope, message.errorInfo);
        if (telescope.onError) telescope.onError(result, message.errorInfo);
        break;
    }
    default:  // ping, pong and fragments
        break;
    }
}

}  // namespace

int CTelescope::OpenTelescopeWebSocket()
{
    if (webSocketURL.empty()) return ScopeMissingAddress;
    if (webSocket) return ScopeSuccess;
    const int result = testConnection();
    if (result != ScopeSuccess) return result;
    webSocket = std::make_unique<net::WebSocketClient>();
    webSocket->setUrl(webSocketURL);
    webSocket->setOnMessageCallback(
        [this](const net::WebSocketMessage& message) { HandleWebSocketEvent(*this, message); });
    webSocket->setPingInterval(kHeartbeatInterval);
    // A device that takes the connection but never completes the upgrade fails within the link's
    // time-out, as a silent serial mount does.
    if (timeoutMs > 0) webSocket->setHandshakeTimeout(std::chrono::milliseconds(timeoutMs));
    if (!webSocket->isAutomaticReconnectionEnabled()) webSocket->enableAutomaticReconnection();
    webSocket->start();
    return ScopeSuccess;
}

int CTelescope::closeTelescopeWebSocket()
{
    if (!webSocket) return ScopeSuccess;
    connected = false;
    webSocket->stop(net::WebSocketClient::NormalClosureCode, net::WebSocketClient::NormalClosureReason);
    webSocket.reset();
    return ScopeSuccess;
}

int CTelescope::closeLink()
{
    if (webSocket) return closeTelescopeWebSocket();
    return CDeviceConnection::closeLink();
}
