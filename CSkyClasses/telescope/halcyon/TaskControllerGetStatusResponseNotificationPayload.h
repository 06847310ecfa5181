// The task controller's state (TaskController GetStatus): the progress record of each kind of
// task, readiness, and the stage and state of the current task ("IDLE" 0 ... "FACTORY_UPDATE" 20,
// "UNKNOWN" and unknown texts -1).
#pragma once

#include <cstdint>
#include <string>

#include <nlohmann/json_fwd.hpp>

#include "AlignmentInfoType.h"
#include "BaseResponsePayload.h"
#include "CenteringInfoType.h"
#include "DarkGenerationInfoType.h"
#include "ImagingInfoType.h"
#include "InitializationInfoType.h"
#include "ManualFocusInfoType.h"
#include "PolarAlignInfoType.h"

namespace Halcyon {

class TaskControllerGetStatusResponseNotificationPayload : public BaseResponsePayload {
public:
    bool parseText(const std::string& text) override;
    bool fromJson(const nlohmann::json& value) override;
    bool hasRequiredFields() const override;
    // The latest cached TaskController GetStatus message; false, with the record unchanged, when none.
    virtual bool loadLatest();

    Member<AlignmentInfoType> alignmentInfo;
    Member<PolarAlignInfoType> polarAlignInfo;
    Member<CenteringInfoType> centeringInfo;
    Member<DarkGenerationInfoType> darkGenerationInfo;
    Member<ImagingInfoType> imagingInfo;
    Member<InitializationInfoType> initializationInfo;
    Member<ManualFocusInfoType> manualFocusInfo;
    Member<bool> isReady;
    Member<bool> isFakeInitialized;
    Member<int32_t> stage{-1, false};
    Member<int32_t> state{-1, false};
};

}  // namespace Halcyon
