/*
 * Turns the progress report of an imaging list into typed members, with one nested record for each
 * object of the list.
 */
#include "ImagingInfoType.h"

#include "RecordReading.h"

namespace Halcyon {

namespace {

constexpr EnumerationText kListStatus[] = {
    {"RUNNING", 0},
    {"FINISHED", 1},
};

}  // namespace

bool ImagingInfoType::parseText(const std::string& text) { return ParseRecordText(*this, text); }

bool ImagingInfoType::fromJson(const nlohmann::json& value)
{
    filled = true;
    if (!value.is_object()) return true;
    ReadEnumeration(value, "ListStatus", listStatus, kListStatus);
    ReadMember(value, "TotalObjects", totalObjects);
    ReadMember(value, "ListUuid", listUuid);
    ReadMember(value, "ImageUuid", imageUuid);
    ReadMember(value, "NumObjectsRemaining", numObjectsRemaining);
    // An array of an object, the number 5 and another object yields two records but leaves present
    // false, so the vector can hold data while the flag is off.
    ReadRecordList(value, "ObjectInfoList", objectInfoList);
    return true;
}

bool ImagingInfoType::hasRequiredFields() const
{
    return filled && totalObjects.present && listUuid.present && imageUuid.present && numObjectsRemaining.present;
}

}  // namespace Halcyon
