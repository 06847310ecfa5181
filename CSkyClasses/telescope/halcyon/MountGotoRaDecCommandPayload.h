// The parameters of a GoTo (Mount GotoRaDec): the J2000 target in radians, both required.
#pragma once

#include <nlohmann/json_fwd.hpp>

#include "Member.h"

class CTelescope;

namespace Halcyon {

class MountGotoRaDecCommandPayload {
public:
    MountGotoRaDecCommandPayload() = default;
    MountGotoRaDecCommandPayload(double ra, double dec);

    virtual bool hasRequiredFields() const;
    nlohmann::json toJson() const;  // the present members
    // Sends the command with these parameters; 0 without a telescope, else the send result.
    int send(CTelescope* telescope) const;

    Member<double> dec;
    Member<double> ra;
};

}  // namespace Halcyon
