/*
 * Reads the centring step, which arrives as text, into a number by way of a fixed table.
 */
#include "CenteringInfoType.h"

#include "RecordReading.h"

namespace Halcyon {

namespace {

constexpr EnumerationText kCentering[] = {
    {"SLEWING", 0},
    {"ALIGNING", 1},
    {"FOCUSING", 2},
};

}  // namespace

bool CenteringInfoType::parseText(const std::string& text) { return ParseRecordText(*this, text); }

bool CenteringInfoType::fromJson(const nlohmann::json& value)
{
    filled = true;
    if (!value.is_object()) return true;
    ReadEnumeration(value, "CenteringStatus", centeringStatus, kCentering);
    return true;
}

// Being filled is not enough: a fresh record given a non-object is filled but has no status, so it
// is incomplete.
bool CenteringInfoType::hasRequiredFields() const { return filled && centeringStatus.present; }

}  // namespace Halcyon
