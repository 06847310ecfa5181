/*
 * Reads the focuser's state from given JSON or the latest cached message, adding five members to
 * the shared error members.
 */
#include "FocuserGetStatusResponseNotificationPayload.h"

#include "RecordReading.h"

namespace Halcyon {

bool FocuserGetStatusResponseNotificationPayload::parseText(const std::string& text)
{
    return ParseRecordText(*this, text);
}

bool FocuserGetStatusResponseNotificationPayload::fromJson(const nlohmann::json& value)
{
    // Sets filled before the object check, so a non-object gives a filled record whose state
    // members were not read.
    BaseResponsePayload::fromJson(value);
    if (!value.is_object()) return true;
    ReadMember(value, "IsCalibrationComplete", isCalibrationComplete);
    ReadMember(value, "IsMoveToOver", isMoveToOver);
    ReadMember(value, "PercentageCalibrationComplete", percentageCalibrationComplete);
    ReadMember(value, "Position", position);
    ReadMember(value, "Velocity", velocity);
    return true;
}

bool FocuserGetStatusResponseNotificationPayload::hasRequiredFields() const
{
    // All five state members are required; a reply carrying just an error code is filled but
    // incomplete.
    return filled && isCalibrationComplete.present && isMoveToOver.present && percentageCalibrationComplete.present &&
           position.present && velocity.present;
}

bool FocuserGetStatusResponseNotificationPayload::loadLatest() { return loadLatestOf("Focuser", "GetStatus"); }

}  // namespace Halcyon
