// The chart engine: the last class of the chart chain, one object per chart view. It holds
// time, observer, projection and mechanics through its bases and the drawing state on top.
// This class so far holds the state that the sky database and the object information read.
#pragma once

#include "CSkyMechanics.h"

class CSkyChart : public CSkyMechanics {
public:
    static constexpr size_t kImageDirectorySize = 256;

    // The database is borrowed; the image folder is copied (at most 255 characters).
    CSkyChart(CSkyDatabase* database, const char* imageDirectory);
    ~CSkyChart() override;

    // The Sun's altitude in degrees as computed for the last drawn frame.
    float getSunAltitude() const { return sunAltitude_; }
    // A home object is set and it is an Earth satellite or a spacecraft, or the display is not
    // in the horizon system; never on the Earth's surface.
    bool isInOrbitMode() const;

    const char* imageDirectory() const { return imageDirectory_; }

    // Label switches, settings keys "ShowStarProperNames", "ShowDeepSkyProperNames" and
    // "ShowConstellationAbbreviations".
    bool showStarProperNames() const { return showStarProperNames_; }
    void setShowStarProperNames(bool on) { showStarProperNames_ = on; }
    bool showDeepSkyProperNames() const { return showDeepSkyProperNames_; }
    void setShowDeepSkyProperNames(bool on) { showDeepSkyProperNames_ = on; }
    bool showConstellationAbbreviations() const { return showConstellationAbbreviations_; }
    void setShowConstellationAbbreviations(bool on) { showConstellationAbbreviations_ = on; }

    // The horizon's altitude in radians (settings key "HorizonAltitude", in degrees there).
    double horizonAltitude() const { return horizonAltitude_; }
    void setHorizonAltitude(double radians) { horizonAltitude_ = radians; }

    // Set whenever time, place, selection or options change; cleared at the end of each frame.
    // While it is set, cached positions are recomputed before they are used.
    bool skyChanged() const { return skyChanged_; }
    void setSkyChanged(bool changed) { skyChanged_ = changed; }

protected:
    char imageDirectory_[kImageDirectorySize];
    float sunAltitude_ = 0.0f;
    bool showStarProperNames_ = true;
    bool showDeepSkyProperNames_ = true;
    bool showConstellationAbbreviations_ = false;
    double horizonAltitude_ = 0.0;
    bool skyChanged_ = true;
};
