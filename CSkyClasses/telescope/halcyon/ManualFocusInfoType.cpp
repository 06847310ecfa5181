/*
 * Reads one manual focusing report into typed members, each with its own presence flag.
 */
#include "ManualFocusInfoType.h"

#include "RecordReading.h"

namespace Halcyon {

bool ManualFocusInfoType::parseText(const std::string& text) { return ParseRecordText(*this, text); }

bool ManualFocusInfoType::fromJson(const nlohmann::json& value)
{
    filled = true;
    // filled is already true here, so a value that is not an object gives a filled record with its
    // earlier members and flags.
    if (!value.is_object()) return true;
    ReadMember(value, "FocusPosition", focusPosition);
    ReadMember(value, "NumberOfStars", numberOfStars);
    ReadMember(value, "AverageStarSize", averageStarSize);
    ReadMember(value, "MinStarSize", minStarSize);
    return true;
}

bool ManualFocusInfoType::hasRequiredFields() const
{
    return filled && focusPosition.present && numberOfStars.present && averageStarSize.present && minStarSize.present;
}

}  // namespace Halcyon
