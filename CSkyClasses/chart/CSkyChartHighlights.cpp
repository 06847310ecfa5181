// Highlighted objects with their circles, labels, badges and trails, and the angular measurement
// between the selected object and a second point.
#include "ChartLayers.h"
#include "CSkyChart.h"

#include <cmath>
#include <cstdio>
#include <cstring>

#include "CPlanet.h"
#include "CSkyDatabase.h"
#include "CSkyObject.h"
#include "EngineStrings.h"
#include "SkyObjects.h"

namespace {

constexpr size_t kLabelSize = 256;

bool Finite(const Vector3& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

}  // namespace

// ---- The list

void CSkyChart::setHighlightedObjects(const SkyObjectID* ids, int count)
{
    clearHighlightedObjects();
    if (!ids || count <= 0) return;
    highlights_.objects.resize(count);
    for (int i = 0; i < count; i++) {
        highlights_.objects[i].id = ids[i];
        highlights_.objects[i].path.id = ids[i];
    }
    frame_.skyChanged = true;
}

void CSkyChart::clearHighlightedObjects()
{
    highlights_.objects.clear();
    noteChange(ChartRevision::kSelection);
}

void CSkyChart::setHighlightedObjectLabels(const HighlightBadge* badges, int count)
{
    highlights_.badges.clear();
    if (!badges || count <= 0) return;
    highlights_.badges.assign(badges, badges + count);
    // A badge text always ends inside its record.
    for (HighlightBadge& badge : highlights_.badges) badge.text[sizeof badge.text - 1] = 0;
}

bool CSkyChart::getHighlightedObjectID(SkyObjectID* out, int index) const
{
    if (!out || index < 0 || index >= highlightedCount()) return false;
    *out = highlights_.objects[index].id;
    return true;
}

bool CSkyChart::isHighlighted(int file, int region, int index) const
{
    for (const HighlightRecord& record : highlights_.objects)
        if (record.id.file == uint16_t(file) && record.id.region == uint32_t(region) &&
            record.id.index == uint16_t(index))
            return true;
    return false;
}

// ---- The two highlight passes

void CSkyChart::drawHilitedObjects(bool solarSystem)
{
    if (highlights_.objects.empty() ||
        (document_.showHighlightedObjectCircles != 1 && document_.showHighlightedObjectLabels != 1))
        return;
    float color[3];
    styleColor(style_.highlightColor, color);
    const bool dock = telescope() && telescopeProtocol() == TelescopeController::kPhoneDock;
    if (telescope() && telescopeProtocol() == TelescopeController::kSmartTelescope)
        SetColorRGB(color, 1, 0.5137255f, 0);
    setLineWidth(painter_.scale == 2 ? 1.0f : 1.5f);
    setLabelFont("Arial", style_.starNameFontSize);
    const float s = screen_.symbolSize * 0.5f;

    for (size_t i = 0; i < highlights_.objects.size(); i++) {
        HighlightRecord& record = highlights_.objects[i];
        if ((record.id.file == kSolarSystemFile) != solarSystem) continue;
        bool resident = true;
        CSkyObject* object = database_ ? database_->getSkyObject(&record.id, &resident) : nullptr;
        if (!object) continue;
        Vector3 direction;
        object->getPosition(&direction.x);
        if (!solarSystem || !Finite(direction)) {
            computeObject(object);
            object->getPosition(&direction.x);
        }
        const double r = highlightAngularRadius(object);
        const double R = r >= kHalfPi ? INFINITY : screenRadius(&direction, r);
        float x, y;
        if (project(&direction, &x, &y) && isOnScreenWithMargin(x, y, R)) {
            const bool selected = SkyObjectIDsEqual(&record.id, &selection_.id);
            float rgb[3] = {color[0], color[1], color[2]};
            if (dock) {
                const float orange[3] = {1, 0.5137255f, 0};
                styleColor(selected ? orange : style_.highlightColor, rgb);
            }
            setColor(rgb[0], rgb[1], rgb[2], 1);
            const double c = document_.showHighlightedObjectCircles == 1 ? s + R : R;
            if (document_.showHighlightedObjectCircles == 1 && std::isfinite(c)) drawCircle(false, x, y, float(c), 0);
            if (document_.showHighlightedObjectLabels == 1) {
                char label[kLabelSize] = "";
                if (record.id.name[0])
                    SafeStrCopy(label, record.id.name, sizeof record.id.name);
                else
                    getObjectLabel(object, label, sizeof label, true);
                if (selected) setLabelFont("Arial-BoldMT", style_.starNameFontSize);
                drawLabelAround(label, 1, 1, x, y, float(c + s));
                if (selected) setLabelFont("Arial", style_.starNameFontSize);
            }
            if (highlights_.showBadges && i < highlights_.badges.size() && highlights_.badges[i].text[0]) {
                float white[3];
                const float one[3] = {1, 1, 1};
                styleColor(one, white);
                setColor(white[0], white[1], white[2], 1);
                setLabelFont("Arial", style_.starNameFontSize * 0.8f);
                drawLabelAround(highlights_.badges[i].text, -1, 1, x, y, float(c));
                setLabelFont("Arial", style_.starNameFontSize);
            }
        }
        if (document_.showHighlightedObjectPaths == 1) {
            // Each time-flow step adds the object's place, so the trail grows as time flows.
            if (highlights_.pathsDirty) addPathPoint(object, &record.path, getDisplayCoordSystem());
            drawObjectPath(object, &record.path, false);
        }
        if (!resident) delete object;
    }
}

// ---- Measurement

void CSkyChart::setMeasureMode(bool on)
{
    if (measure_.mode == uint8_t(on)) return;
    measure_.anchor = {INFINITY, INFINITY, INFINITY};
    if (on && selection_.object) selection_.object->getPosition(&measure_.anchor.x);
    measure_.mode = on;
}

void CSkyChart::setMeasureTargetAt(float x, float y)
{
    Vector3 anchor;
    if (!screenToFundamental(&anchor, x, y)) return;
    measure_.anchor = anchor;
    SkyObjectID candidates[kMeasureCandidateCapacity];
    const float point[2] = {x, y};
    if (selectCandidatesAt(point, candidates, kMeasureCandidateCapacity) > 0) {
        SkyObjectID target = candidates[0];
        if (target.type == kTypeFeature && database_) {
            // A feature measures to the body it lies on.
            bool resident = true;
            CSkyObject* feature = database_->getSkyObject(&target, &resident);
            CPlanet* body = feature ? database_->getPlanetOfFeature(AsPlanetFeature(feature)) : nullptr;
            if (body) database_->findSkyObjectIDOfObject(body, &target);
            if (!resident) delete feature;
        }
        if (!SkyObjectIDsEqual(&target, &selection_.id)) {
            measure_.targetID = target;
            return;
        }
    }
    ClearSkyObjectID(&measure_.targetID);
}

bool CSkyChart::getMeasureAnchorScreenPoint(float* x, float* y) const
{
    float px, py;
    if (!Finite(measure_.anchor) || !project(&measure_.anchor, &px, &py)) return false;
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
    const double km = au * 149597870.0;
    const double ly = au * 1.5812507335830604e-5;
    if (au < 6.684587153547039e-9)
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

void CSkyChart::drawMeasurement()
{
    if (!Finite(measure_.anchor) || !selection_.object) return;
    const float blue[3] = {0, 0.6f, 1};
    float rgb[3];
    styleColor(blue, rgb);
    setColor(rgb[0], rgb[1], rgb[2], 1);

    char a[kLabelSize] = "", b[kLabelSize] = "", distance[kLabelSize] = "";
    getObjectLabel(selection_.object, a, sizeof a, true);
    bool keepB = false;
    if (!IsSkyObjectIDEmpty(&measure_.targetID) && database_) {
        bool resident = true;
        CSkyObject* target = database_->getSkyObject(&measure_.targetID, &resident);
        if (target) {
            target->getPosition(&measure_.anchor.x);
            getObjectLabel(target, b, sizeof b, true);
            keepB = b[0] != 0;
            // Both ends in space: the distance between them as well.
            auto heliocentric = [this](CSkyObject* object, Vector3* p) {
                const int type = CSkyObject::getType(object);
                if (IsSolarSystemType(type)) {
                    AsPlanet(object)->getHeliocentricPosition(&p->x);
                    return true;
                }
                if (IsStarType(type)) {
                    starPosition(object, p, nullptr, dynamicalJulianDate());
                    return true;
                }
                return false;
            };
            Vector3 p, q;
            if (heliocentric(selection_.object, &p) && heliocentric(target, &q) && Finite(p) && Finite(q)) {
                snprintf(distance, sizeof distance, "%s from %s", formatDistance(VectorDistance(&p, &q)), a);
            }
            const int type = CSkyObject::getType(target);
            const float m = target->getMagnitude();
            const ChartDocument& k = document_;
            if ((type >= 11 && type <= 29 && k.showDeepSkyNames == 1 && m < k.deepSkyMagLimit) ||
                (IsStarType(type) && k.showStarNames == 1 && m < layers_->stars.state.labelMagLimit) ||
                ((type == kTypePlanet || type == kTypeMoon) && k.showPlanetNames == 1) ||
                (type >= kTypeSpacecraft && type <= kTypeSatellite && k.showMinorPlanetNames == 1))
                keepB = false;  // its own layer labels it already
        }
        if (!resident) delete target;
    }

    Vector3 from;
    selection_.object->getPosition(&from.x);
    const double degrees = AngularSeparation(&from, &measure_.anchor) * kRadToDeg;
    char separation[kLabelSize];
    FormatSeparation(separation, sizeof separation, azFormat(), degrees);
    const size_t used = strlen(separation);
    snprintf(separation + used, sizeof separation - used, " from %s @ %.1f\u00b0", a,
             PositionAngle(&from, &measure_.anchor) * kRadToDeg);

    setLineWidth(painter_.scale == 2 ? 1.0f : 1.5f);
    drawGreatCircle(&from, &measure_.anchor);
    strokePath();

    float x, y;
    if (!project(&measure_.anchor, &x, &y) || !isOnScreen(x, y)) return;
    styleColor(document_.starNameRGB, rgb);
    setColor(rgb[0], rgb[1], rgb[2], 1);
    setLabelFont("Arial", style_.referenceLabelFontSize);
    const float L = style_.starNameFontSize * painter_.scale;
    x += screen_.symbolSize * 0.5f;
    if (keepB) drawLabel(b, 1, false, x, y - 0.5f * L);
    drawLabel(separation, 1, false, x, y + 0.5f * L);
    if (distance[0]) drawLabel(distance, 1, false, x, y + 1.5f * L);
}
