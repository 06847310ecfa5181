/*
 * Reads the two polar alignment errors, both of which are required.
 */
#include "PolarAlignInfoType.h"

#include "RecordReading.h"

namespace Halcyon {

bool PolarAlignInfoType::parseText(const std::string& text) { return ParseRecordText(*this, text); }

bool PolarAlignInfoType::fromJson(const nlohmann::json& value)
{
    filled = true;
    // Only an object changes the errors; another value leaves them and their flags alone.
    if (!value.is_object()) return true;
    ReadMember(value, "AzimuthError", azimuthError);
    ReadMember(value, "AltitudeError", altitudeError);
    return true;
}

bool PolarAlignInfoType::hasRequiredFields() const { return filled && azimuthError.present && altitudeError.present; }

}  // namespace Halcyon
