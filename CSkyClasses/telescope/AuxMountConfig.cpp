/*
 * Keeps one mount configuration for the whole process and hands out copies of it.
 */
#include "AuxMountConfig.h"

sTelescopeConfigTg& AuxMountConfig()
{
    static sTelescopeConfigTg config;
    return config;
}

int AuxGetTelescopeConfig(CTelescope*, sTelescopeConfigTg* out)
{
    if (!out) return 0;
    // Saved because the copy below overwrites the whole structure, and this field stays the
    // caller's.
    const uint32_t precise = out->telUsePreciseGotoB;
    *out = AuxMountConfig();
    out->telUsePreciseGotoB = precise;
    return 0;
}
