/*
 * Fills an alignment progress record from JSON; reading returns true even when members are
 * missing, so completeness is asked separately through hasRequiredFields.
 */
#include "AlignmentInfoType.h"

#include "RecordReading.h"

namespace Halcyon {

bool AlignmentInfoType::parseText(const std::string& text) { return ParseRecordText(*this, text); }

bool AlignmentInfoType::fromJson(const nlohmann::json& value)
{
    filled = true;
    // A non-object still leaves the record filled, but reads no members.
    if (!value.is_object()) return true;
    ReadMember(value, "NumPoints", numPoints);
    ReadMember(value, "PercentageComplete", percentageComplete);
    return true;
}

bool AlignmentInfoType::hasRequiredFields() const { return filled && numPoints.present && percentageComplete.present; }

}  // namespace Halcyon
