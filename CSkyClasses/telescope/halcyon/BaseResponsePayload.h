// The members every message from the telescope may carry: "ErrorCode" (0 or a device error code;
// any code the client does not accept, and a missing one, reads as -404) and "ErrorMessage"
// (the device's own text). Complete once filled.
#pragma once

#include <cstdint>
#include <string>

#include <nlohmann/json_fwd.hpp>

#include "Member.h"

namespace Halcyon {

class BaseResponsePayload {
public:
    BaseResponsePayload() = default;
    explicit BaseResponsePayload(const nlohmann::json& value) { fromJson(value); }

    virtual bool parseText(const std::string& text);
    virtual bool fromJson(const nlohmann::json& value);
    virtual bool hasRequiredFields() const { return filled; }

    bool filled = false;
    Member<int32_t> errorCode{-404, false};
    Member<std::string> errorMessage;

protected:
    // Loads the status cache's object of a device and command into the record.
    bool loadLatestOf(const char* device, const char* command);
};

}  // namespace Halcyon
