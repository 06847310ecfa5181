// The telescope on the chart: what the frame asks of it, its position, centring or locking the
// chart on the telescope, picking a highlighted object in its field and the reticle's fading.
// The telescope is borrowed; the telescope layer draws it (ChartTelescopeLayer.cpp).
#include "ChartLayers.h"
#include "ChartSolarSystem.h"
#include "CSkyChart.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "AngleFormats.h"
#include "CSkyDatabase.h"
#include "CSkyObject.h"
#include "CTelescope.h"
#include "EngineStrings.h"
#include "ResolvedSkyObject.h"
#include "SkyConstants.h"
#include "SkyMath.h"

namespace {

// The radius of 1 makes this a pure direction, ready to be compared with an object's position by
// angle.
Vector3 UnitVectorCSkyChartTelescope(double lon, double lat)
{
    Vector3 v;
    SphericalToCartesian(&v, lon, lat, 1.0);
    return v;
}

}  // namespace

// ---- What the frame asks of the telescope

bool CSkyChart::telescopeIsOpen() const { return telescope_.device && telescope_.device->connected; }
bool CSkyChart::telescopeIsSlewing() const { return telescope_.device && telescope_.device->isSlewing; }
// Without a device the protocol reads as 0, so callers need no null test of their own.
int CSkyChart::telescopeProtocol() const { return telescope_.device ? telescope_.device->scopeId : 0; }

void CSkyChart::setTelescopePosition(double ra, double dec)
{
    telescope_.ra = ra;
    telescope_.dec = dec;
}

// ---- Centre, lock and pick

int CSkyChart::centerOnTelescope()
{
    if (!telescope_.device) return 0;
    // The reading goes into the chart's own telescope position, so that is refreshed along with
    // the centring.
    telescope_.device->getLastRaDec(&telescope_.ra, &telescope_.dec);
    double lon, lat;
    mechanics_.convertLonLat(kCoordFundamental, mechanics_.getDisplayCoordSystem(), &lon, &lat, telescope_.ra,
                             telescope_.dec);
    // The current rotation is passed back in, so only the centre moves.
    setDisplayCenterLonLatRot(lon, lat, mechanics_.getDisplayRotation());
    return 1;
}

void CSkyChart::setTelescopeLocked(bool locked)
{
    telescopeLocked_ = locked;
    if (locked) {
        // Locking on the telescope ends the lock on the selection. Unlocking does not bring that
        // lock back.
        selection_.locked = 0;
        frameInputsStale_ = true;
    }
}

bool CSkyChart::selectHighlightedObjectInTelescopeField()
{
    // The open test also covers the device pointer, which is used below without another check.
    if (!telescopeIsOpen() || layers_->highlighted.objects.empty()) return false;
    double ra, dec;
    telescope_.device->getLastRaDec(&ra, &dec);
    const Vector3 aim = UnitVectorCSkyChartTelescope(ra, dec);
    // Separation is measured from the centre of the field, hence half its width.
    const double halfWidth = telescope_.device->telescopeFields[0].width / 2.0;
    for (int i = 0; i < highlightedCount(); i++) {
        SkyObjectID id;
        getHighlightedObjectID(&id, i);
        double separation;
        {
            // The inner block ends the hold on the object before setSelectedObject runs. Only the
            // separation outlives it.
            ResolvedSkyObject held(mechanics_.database_, &id);
            CSkyObject* object = held.get();
            if (!object) continue;
            Vector3 v;
            object->getPosition(&v.x);
            // A position that is not finite is computed on the spot and read again.
            if (!IsFiniteVector(v)) {
                mechanics_.computeObject(object);
                object->getPosition(&v.x);
            }
            separation = AngularSeparation(&v, &aim);
        }
        // The first match in list order wins, not the nearest. Skipping the current selection lets
        // a repeated call move on: with A and B in the field and A selected, B is taken.
        if (separation < halfWidth && !SkyObjectIDsEqual(&id, &selection_.id)) {
            setSelectedObject(&id);
            return true;
        }
    }
    return false;
}

// ---- The reticle

float CSkyChart::telescopeReticleAlpha() const
{
    if (telescopeProtocol() != ChartTelescope::kSmartTelescope) return 1.0f;
    const double width = telescope_.device->telescopeFields[0].width;
    // Written this way round, the test also catches a NaN width before the division.
    if (!(width > 0)) return 1.0f;
    // A view as wide as the field gives t = 0 and alpha 0.2, one 2.5 times as wide gives 0.5 and
    // 0.6, and from 4 times the reticle is fully opaque.
    const double t = std::clamp((mechanics_.getDisplayFOV() / width - 1.0) / 3.0, 0.0, 1.0);
    return float(0.2 + 0.8 * t);
}
