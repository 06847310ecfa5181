/*
 * Reads one object's entry in an imaging list, turning its stacking status into a number.
 */
#include "ObjectImagingInfoType.h"

#include "RecordReading.h"

namespace Halcyon {

namespace {

// The numbers are not in order of progress: RUNNING is 4 and COMPLETED is 3, so compare for
// equality and not with less or greater.
constexpr EnumerationText kStackingStatus[] = {
    {"WAITING", 0},   {"MOVING_TO_OBJECT", 1}, {"FOCUSING_AND_MOVING_TO_OBJECT", 2},
    {"COMPLETED", 3}, {"RUNNING", 4},          {"FAILED", 5},
};

}  // namespace

bool ObjectImagingInfoType::parseText(const std::string& text) { return ParseRecordText(*this, text); }

bool ObjectImagingInfoType::fromJson(const nlohmann::json& value)
{
    filled = true;
    if (!value.is_object()) return true;
    ReadMember(value, "ObjectName", objectName);
    ReadMember(value, "Uuid", uuid);
    ReadMember(value, "StackDepth", stackDepth);
    ReadMember(value, "TotalTime", totalTime);
    ReadMember(value, "RemainingTime", remainingTime);
    ReadMember(value, "ExposedTime", exposedTime);
    ReadMember(value, "MinimumStartTime", minimumStartTime);
    ReadEnumeration(value, "StackingStatus", stackingStatus, kStackingStatus);
    return true;
}

bool ObjectImagingInfoType::hasRequiredFields() const
{
    // Every member is required here; a StackingStatus text outside the table still passes, with
    // the value -1.
    return filled && objectName.present && uuid.present && stackDepth.present && totalTime.present &&
           remainingTime.present && exposedTime.present && minimumStartTime.present && stackingStatus.present;
}

}  // namespace Halcyon
