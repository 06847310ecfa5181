#pragma once

#include <GlimmeraApi/GlimmeraEnumModel.h>

// The state of a software update. Words: AVAILABLE, DOWNLOADING, INSTALLING, COMPLETE, FAILED.
class GlimmeraSystemUpdateState : public GlimmeraEnumModel {
protected:
    const std::vector<nlohmann::json>& jsonValues() const override;
};
