// The chart's object information: CObjectInfo run with this chart's settings.
#include "ChartLayers.h"
#include "CSkyChart.h"

// Gathers the chart's present settings, selection and sky state into a snapshot for CObjectInfo,
// built anew on each objectInfo call.
ObjectInfoSettings CSkyChart::objectInfoSettings()
{
    ObjectInfoSettings settings;
    settings.horizonAltitude = document_.horizonAltitude;
    settings.orbitMode = isInOrbitMode();
    settings.showStarProperNames = document_.showStarProperNames;
    settings.showDeepSkyProperNames = document_.showDeepSkyProperNames;
    settings.showConstellationAbbreviations = document_.showConstellationAbbreviations;
    settings.recompute = frame_.skyChanged;
    settings.previousSelected = selection_.previousID;
    settings.sunAltitudeDegrees = layers_->sky.state.sunAltitude;
    // Captures the chart by pointer, so the settings must not be used after the chart is gone.
    settings.spacecraftHasOrbit = [this](CSkyObject* object) { return spacecraftHasOrbit(object); };
    return settings;
}

// The result points at the chart's mechanics and must not outlive them.
CObjectInfo CSkyChart::objectInfo() { return CObjectInfo(&mechanics_, objectInfoSettings()); }
