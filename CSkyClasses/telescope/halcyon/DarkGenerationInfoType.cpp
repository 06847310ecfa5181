/*
 * Reads the progress of a dark-frame series from JSON and checks the ISO value on the way in.
 */
#include "DarkGenerationInfoType.h"

#include "HalcyonCachedValues.h"
#include "RecordReading.h"

namespace Halcyon {

bool DarkGenerationInfoType::parseText(const std::string& text) { return ParseRecordText(*this, text); }

bool DarkGenerationInfoType::fromJson(const nlohmann::json& value)
{
    filled = true;
    if (!value.is_object()) return true;
    ReadMember(value, "CurrentExposure", currentExposure);
    ReadMember(value, "CurrentISO", currentISO);
    // Only the value is replaced, not the present flag: an ISO outside the list becomes 0 yet
    // still counts as received.
    if (currentISO.present) currentISO.value = HalcyonValidIsoValue(currentISO.value);
    ReadMember(value, "CurrentBinning", currentBinning);
    ReadMember(value, "MaxDarks", maxDarks);
    ReadMember(value, "NumDarks", numDarks);
    ReadMember(value, "MaxCaptures", maxCaptures);
    ReadMember(value, "NumCaptures", numCaptures);
    ReadMember(value, "PercentageComplete", percentageComplete);
    return true;
}

bool DarkGenerationInfoType::hasRequiredFields() const
{
    // The dark and capture counters are optional, so code using them has to test their own present
    // flags.
    return filled && currentExposure.present && currentISO.present && currentBinning.present &&
           percentageComplete.present;
}

}  // namespace Halcyon
