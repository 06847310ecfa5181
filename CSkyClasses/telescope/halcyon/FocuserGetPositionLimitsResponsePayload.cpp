/*
 * Reads the focuser's travel limits, together with the shared error members, from given JSON or
 * the latest cached message.
 */
#include "FocuserGetPositionLimitsResponsePayload.h"

#include "RecordReading.h"

namespace Halcyon {

bool FocuserGetPositionLimitsResponsePayload::parseText(const std::string& text)
{
    return ParseRecordText(*this, text);
}

bool FocuserGetPositionLimitsResponsePayload::fromJson(const nlohmann::json& value)
{
    BaseResponsePayload::fromJson(value);
    if (!value.is_object()) return true;
    ReadMember(value, "Min", min);
    ReadMember(value, "Max", max);
    return true;
}

// Presence alone decides: Min without Max is incomplete, and the two values are not compared.
bool FocuserGetPositionLimitsResponsePayload::hasRequiredFields() const { return filled && min.present && max.present; }

bool FocuserGetPositionLimitsResponsePayload::loadLatest() { return loadLatestOf("Focuser", "GetPositionLimits"); }

}  // namespace Halcyon
