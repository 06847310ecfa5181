#include "HalcyonCachedValues.h"

#include <algorithm>

#include "halcyon/CameraGetCameraInfoResponsePayload.h"
#include "halcyon/FocuserGetPositionLimitsResponsePayload.h"
#include "halcyon/ImageServerGetAvailableStackedMastersResponsePayload.h"
#include "halcyon/ImageServerGetStretchResponsePayload.h"
#include "halcyon/MountGetMountConfigResponsePayload.h"
#include "halcyon/TaskControllerGetStatusResponseNotificationPayload.h"

namespace {

constexpr int32_t kIsoValues[] = {100, 200, 500, 1000, 2000, 5000, 10000, 20000};

// Loads a fresh record of the payload type and copies one member out when it is present.
template <typename Payload, typename Value, typename Out>
bool CachedMember(Halcyon::Member<Value> Payload::*member, Out* out)
{
    Payload payload;
    if (!payload.loadLatest() || !(payload.*member).present) return false;
    *out = (payload.*member).value;
    return true;
}

}  // namespace

int32_t HalcyonValidIsoValue(int32_t iso)
{
    return std::find(std::begin(kIsoValues), std::end(kIsoValues), iso) != std::end(kIsoValues) ? iso : 0;
}

std::vector<int32_t> HalcyonSupportedIsoValues()
{
    std::vector<int32_t> values;
    Halcyon::CameraGetCameraInfoResponsePayload camera;
    if (camera.loadLatest() && camera.minIso.present && camera.maxIso.present)
        for (int32_t iso : kIsoValues)
            if (iso >= camera.minIso.value && iso <= camera.maxIso.value) values.push_back(iso);
    if (values.empty()) values = {100, 200, 2000};
    return values;
}

bool HalcyonCachedDefaultIso(int32_t* iso)
{
    return CachedMember(&Halcyon::CameraGetCameraInfoResponsePayload::defaultIso, iso);
}

bool HalcyonCachedFocuserMin(int32_t* position)
{
    return CachedMember(&Halcyon::FocuserGetPositionLimitsResponsePayload::min, position);
}

bool HalcyonCachedFocuserMax(int32_t* position)
{
    return CachedMember(&Halcyon::FocuserGetPositionLimitsResponsePayload::max, position);
}

bool HalcyonCachedStretchBackground(double* background)
{
    return CachedMember(&Halcyon::ImageServerGetStretchResponsePayload::background, background);
}

bool HalcyonCachedStretchStrength(double* strength)
{
    return CachedMember(&Halcyon::ImageServerGetStretchResponsePayload::strength, strength);
}

bool HalcyonCachedOnWedge(bool* onWedge)
{
    return CachedMember(&Halcyon::MountGetMountConfigResponsePayload::onWedge, onWedge);
}

bool HalcyonCachedStackedMasters(std::map<std::string, nlohmann::json>* masters)
{
    return CachedMember(&Halcyon::ImageServerGetAvailableStackedMastersResponsePayload::availableStackedMasters,
                        masters);
}

int32_t HalcyonCachedTaskState()
{
    int32_t state = HalcyonTaskUnknown;
    CachedMember(&Halcyon::TaskControllerGetStatusResponseNotificationPayload::state, &state);
    return state;
}

bool HalcyonIsImaging()
{
    const int32_t state = HalcyonCachedTaskState();
    return state == HalcyonTaskImagingList || state == HalcyonTaskImagingObject;
}
