#include "HalcyonClient.h"

#include <limits>
#include <mutex>

#include "CTelescope.h"
#include "EngineBridge.h"
#include "halcyon/BaseResponsePayload.h"
#include "halcyon/CommandHeaders.h"
#include "halcyon/ResponseHeaders.h"
#include "HalcyonJson.h"
#include "HalcyonStatusCache.h"
#include "HalcyonVocabulary.h"
#include "TelescopeResults.h"

namespace {

constexpr const char* kSender = "HalcyonMobileApp";

// What the read-only switch refuses: commands that move the mount, change the firmware or stop
// what the telescope is doing.
bool RefusedWhenReadOnly(int commandId)
{
    switch (commandId) {
    case HalcyonMountGotoRaDec:
    case HalcyonMountSlew:
    case HalcyonSystemUpdate:
    case HalcyonTaskControllerHaltTasks:
    case HalcyonTaskControllerRunInitialize: return true;
    default: return false;
    }
}

// Keeps the communication log's records whole when the socket's thread and the main thread
// send at once.
std::mutex gLogMutex;

}  // namespace

std::atomic<int32_t>& HalcyonSequenceCounter()
{
    static std::atomic<int32_t> counter{0};
    return counter;
}

nlohmann::json HalcyonMakeCommandHeaders(int commandId)
{
    std::atomic<int32_t>& counter = HalcyonSequenceCounter();
    int32_t current = counter.load(), next;
    do {
        next = current == std::numeric_limits<int32_t>::max() ? 1 : current + 1;
    } while (!counter.compare_exchange_weak(current, next));
    return Halcyon::CommandHeaders(commandId, next, kSender, HalcyonCommandType).toJson();
}

int HalcyonSendCommand(CTelescope& t, int commandId, const nlohmann::json& parameters)
{
    if (t.halcyonReadOnly && RefusedWhenReadOnly(commandId)) return ScopeSmartTelescopeRefused;
    if (!t.webSocket || t.webSocket->readyState() != net::WebSocketReadyState::Open) return ScopeLinkNotConfigured;
    nlohmann::json message = HalcyonMakeCommandHeaders(commandId);
    if (parameters.is_object())
        for (const auto& [name, value] : parameters.items()) message.emplace(name, value);  // headers win
    const std::string text = HalcyonJsonText(message);
    const int result = t.webSocket->sendText(text) ? ScopeSuccess : ScopeShortSend;
    if (t.commLog && (t.commLogFlags & CDeviceConnection::LogSent)) {
        std::lock_guard lock(gLogMutex);
        t.logData(t.commLogFlags & ~CDeviceConnection::LogReceived, text.data(), static_cast<long>(text.size()),
                  result);
    }
    return result;
}

int HalcyonHandleMessage(CTelescope& t, const std::string& text)
{
    nlohmann::json value;
    if (!HalcyonParseJson(text, value)) return ScopeNotJson;
    const nlohmann::json members = value.is_object() ? value : nlohmann::json::object();
    HalcyonCacheMessage(members);
    if (t.onHalcyonMessage) {
        const Halcyon::ResponseHeaders headers(members);
        const Halcyon::BaseResponsePayload payload(members);
        const int errorCode = payload.errorCode.present ? payload.errorCode.value : 0;
        std::string errorText;
        if (errorCode != 0) {
            const std::string english = HalcyonErrorText(errorCode);
            if (!english.empty()) errorText = LocalizeEngineString(english.c_str());
        }
        t.onHalcyonMessage(headers.type.value, headers.sourceNumber(), headers.commandId(), errorCode, errorText,
                           HalcyonJsonText(value));
    }
    return ScopeSuccess;
}

void HalcyonCacheMessage(const nlohmann::json& members) { HalcyonStatusCache::shared().store(members); }

nlohmann::json HalcyonCacheLookup(const std::string& source, const std::string& command)
{
    return HalcyonStatusCache::shared().lookup(source, command);
}

bool HalcyonCachedObject(const std::string& source, const std::string& command, nlohmann::json& out)
{
    nlohmann::json cached = HalcyonCacheLookup(source, command);
    if (!cached.is_object()) return false;
    out = std::move(cached);
    return true;
}

void HalcyonClearCache() { HalcyonStatusCache::shared().clear(); }
