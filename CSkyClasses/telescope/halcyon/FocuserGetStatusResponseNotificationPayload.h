// The focuser's state (Focuser GetStatus): calibration, whether a move is over, position and
// velocity.
#pragma once

#include <cstdint>
#include <string>

#include <nlohmann/json_fwd.hpp>

#include "BaseResponsePayload.h"

namespace Halcyon {

class FocuserGetStatusResponseNotificationPayload : public BaseResponsePayload {
public:
    bool parseText(const std::string& text) override;
    bool fromJson(const nlohmann::json& value) override;
    bool hasRequiredFields() const override;
    // The latest cached Focuser GetStatus message; false, with the record unchanged, when none.
    virtual bool loadLatest();

    Member<bool> isCalibrationComplete;
    Member<bool> isMoveToOver;
    Member<int32_t> percentageCalibrationComplete;
    Member<int32_t> position;
    Member<double> velocity;
};

}  // namespace Halcyon
