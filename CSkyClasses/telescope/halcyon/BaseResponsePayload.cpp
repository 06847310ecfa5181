/*
 * Reads the error members shared by the telescope's messages and lets derived payloads load
 * themselves from the status cache.
 */
#include "BaseResponsePayload.h"

#include "HalcyonClient.h"
#include "HalcyonVocabulary.h"
#include "RecordReading.h"

namespace Halcyon {

bool BaseResponsePayload::parseText(const std::string& text) { return ParseRecordText(*this, text); }

bool BaseResponsePayload::fromJson(const nlohmann::json& value)
{
    filled = true;
    if (!value.is_object()) return true;
    ReadMember(value, "ErrorCode", errorCode);
    if (errorCode.present) errorCode.value = HalcyonNormalizeErrorCode(errorCode.value);
    ReadMember(value, "ErrorMessage", errorMessage);
    return true;
}

bool BaseResponsePayload::loadLatestOf(const char* device, const char* command)
{
    nlohmann::json cached;
    if (!HalcyonCachedObject(device, command, cached)) return false;
    // The call is virtual, so a derived payload's override runs and fills its own members as well
    // as the error members.
    fromJson(cached);
    return true;
}

}  // namespace Halcyon
