// The Wi-Fi AUX mount's feature flags, one set per process: the mount's open fills them from its
// model and from probes of the devices on its bus, and the telescope, the control panel and the
// hand-control settings read them.
#pragma once

#include <cstdint>

class CTelescope;

struct sTelescopeConfigTg {
    uint32_t telIsGemB = 0;
    uint32_t telIsDravB = 0;
    uint32_t telHasLightControlsB = 0;
    uint32_t telHasSwitchesB = 0;
    uint32_t telHasPecB = 0;
    uint32_t telHasRaLimitsB = 0;
    uint32_t telCanDoLumisightB = 0;
    uint32_t telCanDoLumisightAutoGuiderB = 0;
    uint32_t telCanDoWedgeB = 0;
    uint32_t telHasCustomRate9B = 0;
    uint32_t telIsEqAlignB = 0;
    uint32_t telHasFocusMotorB = 0;
    uint32_t telUsePreciseGotoB = 0;
};

// The flags of the mount opened last (all zero until a mount is opened).
sTelescopeConfigTg& AuxMountConfig();

// Copies the first twelve flags (all but the precise-GoTo option) into out; 0.
int AuxGetTelescopeConfig(CTelescope* telescope, sTelescopeConfigTg* out);
