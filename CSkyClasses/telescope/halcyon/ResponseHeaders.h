// The headers of a message from the telescope: "SequenceID" may be missing, the others are
// required. The device number and command id follow from the command table.
#pragma once

#include <string>

#include <nlohmann/json_fwd.hpp>

#include "HeaderMembers.h"

namespace Halcyon {

class ResponseHeaders : public HeaderMembers {
public:
    ResponseHeaders() = default;
    explicit ResponseHeaders(const nlohmann::json& value) { fromJson(value); }

    virtual bool parseText(const std::string& text);
    virtual bool fromJson(const nlohmann::json& value);
    virtual bool hasRequiredFields() const;

    int sourceNumber() const;  // -1 when Source names no device
    int commandId() const;  // -1 when (Source, Command) is not in the table

    bool filled = false;
};

}  // namespace Halcyon
