/*
 * Reads how far an initialisation has come, turning the step text into its number.
 */
#include "InitializationInfoType.h"

#include "RecordReading.h"

namespace Halcyon {

namespace {

constexpr EnumerationText kInitializationStep[] = {
    {"NONE", 0},
    {"MOVING_MOUNT", 1},
    {"ALIGNING", 2},
    {"FOCUSING", 3},
};

}  // namespace

bool InitializationInfoType::parseText(const std::string& text) { return ParseRecordText(*this, text); }

bool InitializationInfoType::fromJson(const nlohmann::json& value)
{
    filled = true;
    if (!value.is_object()) return true;
    ReadEnumeration(value, "CurrentStep", currentStep, kInitializationStep);
    ReadMember(value, "NumPoints", numPoints);
    ReadMember(value, "PercentageComplete", percentageComplete);
    return true;
}

bool InitializationInfoType::hasRequiredFields() const
{
    // A step text outside the table still counts as present, with the value -1, so a complete
    // record can carry an unknown step.
    return filled && currentStep.present && numPoints.present && percentageComplete.present;
}

}  // namespace Halcyon
