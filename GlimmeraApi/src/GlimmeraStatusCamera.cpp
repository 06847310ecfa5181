#include <GlimmeraApi/GlimmeraStatusCamera.h>

const GlimmeraPropertyList& GlimmeraStatusCamera::properties() const
{
    using M = GlimmeraStatusCamera;
    static const GlimmeraPropertyList list = {
        glimmeraProperty("canResumeStack", &M::canResumeStack_, kGlimmeraOptional),
        glimmeraProperty("fanPower", &M::fanPower_, kGlimmeraOptional),
        glimmeraProperty("gain", &M::gain_, kGlimmeraOptional),
        glimmeraProperty("saveRawFITS", &M::saveRawFITS_, kGlimmeraOptional),
        glimmeraProperty("subExposureTime", &M::subExposureTime_),
        glimmeraProperty("totalAccumulatedTime", &M::totalAccumulatedTime_),
        glimmeraProperty("currentTemp", &M::currentTemp_),
        glimmeraProperty("targetTemp", &M::targetTemp_, kGlimmeraOptional),
        glimmeraProperty("validTemps", &M::validTemps_),
        glimmeraProperty("validExposureTimes", &M::validExposureTimes_),
    };
    return list;
}
