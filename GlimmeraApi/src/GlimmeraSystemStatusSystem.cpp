#include <GlimmeraApi/GlimmeraSystemStatusSystem.h>

const GlimmeraPropertyList& GlimmeraSystemStatusSystem::properties() const
{
    using M = GlimmeraSystemStatusSystem;
    static const GlimmeraPropertyList list = {
        glimmeraProperty("firmwareVersion", &M::firmwareVersion_, kGlimmeraOptional),
        glimmeraProperty("modelName", &M::modelName_, kGlimmeraOptional),
        glimmeraProperty("modelNumber", &M::modelNumber_, kGlimmeraOptional),
        glimmeraProperty("serialNumber", &M::serialNumber_, kGlimmeraOptional),
        glimmeraProperty("coreSoftwareVersion", &M::coreSoftwareVersion_, kGlimmeraOptional),
    };
    return list;
}
