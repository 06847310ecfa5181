// The chart's settings members, which ChartSettingsKeys reads and writes, and the H-R diagram's
// rectangle and the horizon panorama's name.
#include <cstring>

#include "ChartLayers.h"
#include "ChartSettingsKeys.h"
#include "CSkyChart.h"

int CSkyChart::writeToCSettings(CSettings* list, bool userLocations, bool objects)
{
    return ChartSettingsKeys::write(*this, list, userLocations, objects);
}

int CSkyChart::readFromCSettings(const CSettings* list, bool userLocations, bool objects)
{
    // The result is held back so that the change is noted after the members have been read, and it
    // is noted whatever the read returned.
    const int result = ChartSettingsKeys::read(*this, list, userLocations, objects);
    noteChange(ChartRevision::kAll);
    return result;
}

void CSkyChart::setHRDiagramRect(bool absolute, float left, float top, float width, float height)
{
    changeDocument([&](ChartDocument& d) { d.setHRDiagramRect(absolute, left, top, width, height); });
}

void CSkyChart::getHRDiagramRect(bool absolute, float* left, float* top, float* width, float* height) const
{
    // The document keeps the rectangle in one form, and this flag says which. The viewport comes
    // in only when the caller asks for the other form.
    const bool stored = document_.hrDiagramUsesAbsoluteRect;
    const float* rect = document_.hrDiagramRect(stored);
    const float vl = mechanics_.getViewportLeft(), vt = mechanics_.getViewportTop(), vw = mechanics_.getViewportWidth(),
                vh = mechanics_.getViewportHeight();
    // With a viewport left of 100 and width of 800, a relative left of 0.25 becomes 100 + 0.25 *
    // 800 = 300, and 300 goes back to 0.25. Sizes are scaled without the offset.
    if (absolute == stored) {
        *left = rect[0], *top = rect[1], *width = rect[2], *height = rect[3];
    } else if (absolute) {
        *left = vl + rect[0] * vw, *top = vt + rect[1] * vh, *width = rect[2] * vw, *height = rect[3] * vh;
    } else {
        *left = (rect[0] - vl) / vw, *top = (rect[1] - vt) / vh, *width = rect[2] / vw, *height = rect[3] / vh;
    }
}

bool CSkyChart::hasHRDiagramRect() const
{
    // The rectangle is tested as stored, without conversion. A zero or negative width or height
    // means there is none.
    const float* rect = document_.hrDiagramRect(document_.hrDiagramUsesAbsoluteRect);
    return rect[2] > 0 && rect[3] > 0;
}

void CSkyChart::setHorizonTexture(const char* name)
{
    if (document_.setHorizonTexture(name)) {
        layers_->horizon.state.textureChanged = 1;
        noteChange(ChartRevision::kLayers);
    }
}
