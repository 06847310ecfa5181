// Polar alignment errors: "AzimuthError" and "AltitudeError", in the telescope's units.
#pragma once

#include <string>

#include <nlohmann/json_fwd.hpp>

#include "Member.h"

namespace Halcyon {

class PolarAlignInfoType {
public:
    virtual bool parseText(const std::string& text);
    virtual bool fromJson(const nlohmann::json& value);
    virtual bool hasRequiredFields() const;

    bool filled = false;
    Member<double> azimuthError;
    Member<double> altitudeError;
};

}  // namespace Halcyon
