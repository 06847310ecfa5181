// The highlighted objects as the screens set them (the list and the badges, kept by the highlight
// layers, ChartHighlightLayer.cpp, which draw them), and the measurement between the selected
// object and a second point as the screens set it (kept and drawn by the measurement layer,
// ChartMeasurementLayer.cpp), with its texts.
#include "ChartLayers.h"
#include "CSkyChart.h"

#include <cmath>
#include <cstdio>
#include <cstring>

#include "CPlanet.h"
#include "CSkyDatabase.h"
#include "CSkyObject.h"
#include "EngineStrings.h"
#include "SkyConstants.h"
#include "SkyObjects.h"

// ---- The list

void CSkyChart::setHighlightedObjects(const SkyObjectID* ids, int count)
{
    // Clearing first drops the old records with their paths and notes the selection change, so a
    // null or empty list simply removes the highlights.
    clearHighlightedObjects();
    if (!ids || count <= 0) return;
    layers_->highlighted.objects.resize(count);
    for (int i = 0; i < count; i++) {
        // The ID is stored twice, in the record and in its path; keep the two equal.
        layers_->highlighted.objects[i].id = ids[i];
        layers_->highlighted.objects[i].path.id = ids[i];
    }
    frame_.skyChanged = true;
}

void CSkyChart::clearHighlightedObjects()
{
    layers_->highlighted.objects.clear();
    noteChange(ChartRevision::kSelection);
}

// Replaces all badges with copies of the caller's records and leaves the object list alone. A null
// pointer or a count of zero or less just removes them.
void CSkyChart::setHighlightedObjectLabels(const HighlightBadge* badges, int count)
{
    layers_->highlighted.badges.clear();
    if (!badges || count <= 0) return;
    layers_->highlighted.badges.assign(badges, badges + count);
    // A badge text always ends inside its record.
    for (HighlightBadge& badge : layers_->highlighted.badges) badge.text[sizeof badge.text - 1] = 0;
}

bool CSkyChart::getHighlightedObjectID(SkyObjectID* out, int index) const
{
    // On failure out is left as it was, so the caller must check the result.
    if (!out || index < 0 || index >= highlightedCount()) return false;
    *out = layers_->highlighted.objects[index].id;
    return true;
}

// Compares file, region and index, but not the type. The arguments are narrowed to the widths of
// the stored fields, so a file of -1 matches a stored 65535.
bool CSkyChart::isHighlighted(int file, int region, int index) const
{
    for (const HighlightRecord& record : layers_->highlighted.objects)
        if (record.id.file == uint16_t(file) && record.id.region == uint32_t(region) &&
            record.id.index == uint16_t(index))
            return true;
    return false;
}

// ---- Measurement

void CSkyChart::setMeasureMode(bool on)
{
    // Setting the mode it already has changes nothing, which keeps an anchor placed since the mode
    // was turned on.
    if (layers_->measurement.state.mode == uint8_t(on)) return;
    // Infinity marks a missing anchor, and getMeasureAnchorScreenPoint refuses it. With an object
    // selected, its position replaces all three components through the address of x, which needs
    // x, y and z to lie next to each other in Vector3.
    layers_->measurement.state.anchor = {INFINITY, INFINITY, INFINITY};
    if (on && selection_.object) selection_.object->getPosition(&layers_->measurement.state.anchor.x);
    layers_->measurement.state.mode = on;
}

// The anchor moves to the direction under the point whether or not an object is found there; the
// target ID is then set or cleared. A point that has no direction on the sky leaves both as they
// were.
void CSkyChart::setMeasureTargetAt(float x, float y)
{
    Vector3 anchor;
    if (!mechanics_.screenToFundamental(&anchor, x, y)) return;
    layers_->measurement.state.anchor = anchor;
    SkyObjectID candidates[kMeasureCandidateCapacity];
    const float point[2] = {x, y};
    if (selectCandidatesAt(point, candidates, kMeasureCandidateCapacity) > 0) {
        SkyObjectID target = candidates[0];
        if (target.type == kTypeFeature && mechanics_.database_) {
            // A feature measures to the body it lies on.
            bool resident = true;
            // When resident comes back false the feature belongs to this method, which deletes it
            // below, after the body has been looked up from it. If no body is found, the feature
            // itself remains the target.
            CSkyObject* feature = mechanics_.database_->getSkyObject(&target, &resident);
            CPlanet* body = feature ? mechanics_.database_->getPlanetOfFeature(AsPlanetFeature(feature)) : nullptr;
            if (body) mechanics_.database_->findSkyObjectIDOfObject(body, &target);
            if (!resident) delete feature;
        }
        // The selected object is the other end of the measurement, so it is not taken as its own
        // target; the ID is cleared and only the anchor point remains.
        if (!SkyObjectIDsEqual(&target, &selection_.id)) {
            layers_->measurement.state.targetID = target;
            return;
        }
    }
    ClearSkyObjectID(&layers_->measurement.state.targetID);
}

// False when no anchor is set or it does not project. The outputs are written only on success, and
// either may be null.
bool CSkyChart::getMeasureAnchorScreenPoint(float* x, float* y) const
{
    float px, py;
    if (!IsFiniteVector(layers_->measurement.state.anchor) ||
        !mechanics_.project(&layers_->measurement.state.anchor, &px, &py))
        return false;
    if (x) *x = px;
    if (y) *y = py;
    return true;
}

void CSkyChart::FormatSeparation(char* buffer, size_t size, int flags, double c)
{
    short d = 0, m = 0;
    double s = 0;
    char sign = '+';
    DecimalToSexagesimal(c, &d, &m, &s, &sign);
    const double minutes = m + s / 60;
    if (d >= 1) {
        if (flags & 1)
            snprintf(buffer, size, "%hd\u00b0 %02hd' %04.1f\"", d, m, s);
        else if (flags & 2)
            snprintf(buffer, size, "%hd\u00b0 %04.1f'", d, minutes);
        else
            snprintf(buffer, size, "%.1f\u00b0", c);
    } else if (m >= 1) {
        if (flags & 1)
            snprintf(buffer, size, "%hd' %04.1f\"", m, s);
        else if (flags & 2)
            snprintf(buffer, size, "%.1f'", minutes);
        else
            snprintf(buffer, size, "%.3f\u00b0", c);
    } else {
        if (flags & 1)
            snprintf(buffer, size, "%.1f\"", s);
        else if (flags & 2)
            snprintf(buffer, size, "%.3f'", minutes);
        else
            snprintf(buffer, size, "%.6f\u00b0", c);
    }
}

const char* CSkyChart::formatDistance(double au)
{
    static char text[256];
    const double km = au * kKmPerAU;
    const double ly = au * 1.5812507335830604e-5;
    if (au < kAUPerKm)
        snprintf(text, sizeof text, "%.3f km", km);
    else if (km < 10)
        snprintf(text, sizeof text, "%.2f km", km);
    else if (km < 100)
        snprintf(text, sizeof text, "%.1f km", km);
    else if (au < 0.0066845871535470384)
        snprintf(text, sizeof text, "%.0f km", km);
    else if (au < 0.01)
        snprintf(text, sizeof text, "%.5f AU", au);
    else if (au < 0.1)
        snprintf(text, sizeof text, "%.4f AU", au);
    else if (au < 1)
        snprintf(text, sizeof text, "%.3f AU", au);
    else if (au < 10)
        snprintf(text, sizeof text, "%.2f AU", au);
    else if (au < 100)
        snprintf(text, sizeof text, "%.1f AU", au);
    else if (au < 1000)
        snprintf(text, sizeof text, "%.0f AU", au);
    else if (au < 6324.1077380184615)
        snprintf(text, sizeof text, "%.4f ly", ly);
    else if (ly < 1)
        snprintf(text, sizeof text, "%.3f ly", ly);
    else if (ly < 10)
        snprintf(text, sizeof text, "%.2f ly", ly);
    else if (ly < 100)
        snprintf(text, sizeof text, "%.1f ly", ly);
    else
        snprintf(text, sizeof text, "%.0f ly", ly);
    return text;
}
