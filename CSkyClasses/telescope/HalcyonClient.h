// The message layer of the smart telescope (scope protocol 92), over the telescope's WebSocket.
// A command is one JSON object: the five header members ("Command", "Destination",
// "SequenceID", "Source" "HalcyonMobileApp", "Type" "Command") with its parameters beside them,
// written in the one byte form of HalcyonJson.h. Commands are numbered process-wide 1, 2, 3 ...
// across connections. No reply is awaited or matched to its command: every received message goes
// to the status cache (HalcyonStatusCache.h) and to the telescope's message handler.
#pragma once

#include <atomic>
#include <cstdint>
#include <string>

#include <nlohmann/json.hpp>

class CTelescope;

// Sends a command with the optional parameters (an object; a parameter named like a header member
// is dropped): 0 sent, -1 no open socket, -12 the socket refused the frame, -216 refused by the
// telescope's read-only switch (GoTo, slew, update, halting tasks and initialising).
int HalcyonSendCommand(CTelescope& telescope, int commandId, const nlohmann::json& parameters = nullptr);
// The header object of a new command; takes the next sequence number.
nlohmann::json HalcyonMakeCommandHeaders(int commandId);
// The last sequence number taken (0 before the first command); it wraps from 2147483647 to 1.
std::atomic<int32_t>& HalcyonSequenceCounter();

// The receive path of the telescope's socket: caches the message and calls the telescope's
// message handler. 0, or -214 when the text is not JSON (nothing cached, no call).
int HalcyonHandleMessage(CTelescope& telescope, const std::string& text);

// The status cache through the client: store one message's members, a copy of an entry (null
// when none), the entry copied into out only when it is an object, and emptying it.
void HalcyonCacheMessage(const nlohmann::json& members);
nlohmann::json HalcyonCacheLookup(const std::string& source, const std::string& command);
bool HalcyonCachedObject(const std::string& source, const std::string& command, nlohmann::json& out);
void HalcyonClearCache();
