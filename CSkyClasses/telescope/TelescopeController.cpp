#include "TelescopeController.h"

#include "BuiltInObjectTables.h"
#include "CSkyMechanics.h"
#include "CTelescope.h"
#include "ObserverSky.h"
#include "ObserverState.h"
#include "ResolvedSkyObject.h"
#include "SkyConstants.h"
#include "SkyMath.h"

namespace {

constexpr double kTenSecondsInDays = 10.0 / kSecondsPerDay;

Vector3 UnitVector(double lon, double lat)
{
    Vector3 v;
    SphericalToCartesian(&v, lon, lat, 1.0);
    return v;
}

void RaDecOf(CSkyObject* body, double* ra, double* dec)
{
    Vector3 v;
    body->getPosition(&v.x);
    double r;
    CartesianToSpherical(&v, ra, dec, &r);
}

}  // namespace

TelescopeController::TelescopeController() { ClearSkyObjectID(&targetID_); }

bool TelescopeController::isOpen() const { return telescope_ && telescope_->connected; }
bool TelescopeController::isSlewing() const { return telescope_ && telescope_->isSlewing; }
int TelescopeController::protocol() const { return telescope_ ? telescope_->scopeId : 0; }

bool TelescopeController::aimAtObject(CSkyMechanics& sky, const SkyObjectID* id, Vector3* v) const
{
    ResolvedSkyObject held(sky.database(), id);
    CSkyObject* object = held.get();
    if (!object || !telescope_) return false;
    sky.computeObject(object);
    object->getPosition(&v->x);
    // The smart telescope aims a named nebula at the place that frames it best.
    if (protocol() == kSmartTelescope) {
        const int count = GetNamedNebulaCount();
        for (int i = 0; i < count; i++) {
            NamedNebulaRow row;
            if (GetNamedNebulaPosition(i, &row) && row.number == id->catalogNumber) {
                *v = UnitVector(row.ra, row.dec);
                break;
            }
        }
    }
    return true;
}

Vector3 TelescopeController::AimAtRaDec(const CSkyMechanics& sky, double ra, double dec)
{
    const Vector3 ofDate = UnitVector(ra, dec);
    Vector3 j2000;
    sky.convertVector(kCoordEquatorial, kCoordFundamental, &ofDate, &j2000);
    return j2000;
}

int TelescopeController::GoTo(CTelescope& telescope, const Vector3& v)
{
    double ra, dec, r;
    CartesianToSpherical(&v, &ra, &dec, &r);
    double azimuth, altitude;
    telescope.j2000ToHorizon(ra, dec, &azimuth, &altitude);
    if (altitude < 0) return kBelowHorizon;
    return telescope.gotoRaDec(ra, dec);
}

void TelescopeController::goToSucceeded(const SkyObjectID* object)
{
    if (object)
        targetID_ = *object;
    else
        ClearSkyObjectID(&targetID_);
}

int TelescopeController::slewToObject(CSkyMechanics& sky, const SkyObjectID* id)
{
    Vector3 v;
    if (!aimAtObject(sky, id, &v)) return -1;
    const int result = GoTo(*telescope_, v);
    if (result == 0) goToSucceeded(id);
    return result;
}

int TelescopeController::slewToRaDec(const CSkyMechanics& sky, double ra, double dec)
{
    const Vector3 j2000 = AimAtRaDec(sky, ra, dec);
    return slewToVector(&j2000);
}

int TelescopeController::slewToVector(const Vector3* v)
{
    if (!telescope_ || !v) return -1;
    const int result = GoTo(*telescope_, *v);
    if (result == 0) goToSucceeded(nullptr);
    return result;
}

void TelescopeController::updateSatelliteTracking(CSkyMechanics& sky)
{
    SatelliteAim aim;
    if (satelliteAim(sky, &aim)) ApplySatelliteAim(*telescope_, aim);
}

bool TelescopeController::satelliteAim(CSkyMechanics& sky, SatelliteAim* aim) const
{
    if (!isSlewing()) return false;
    *aim = SatelliteAim{};
    ResolvedSkyObject held(sky.database(), &targetID_);
    CSkyObject* object = held.get();
    if (CSkyObject::getType(object) != kTypeSatellite) return true;
    aim->satellite = true;
    sky.computeObject(object);
    RaDecOf(object, &aim->ra, &aim->dec);
    // A satellite moves fast enough that the mount is sent where it will be in 10 s; that place
    // comes from a sky of its own, so that the caller's sky keeps its time.
    ObserverSky ahead{ObserverState(sky)};
    ahead.setJulianDate(sky.julianDate() + kTenSecondsInDays);
    if (CSkyObject* later = ahead.compute(object)) {
        RaDecOf(later, &aim->raAhead, &aim->decAhead);
        aim->ahead = true;
    }
    return true;
}

void TelescopeController::ApplySatelliteAim(CTelescope& telescope, const SatelliteAim& aim)
{
    if (!aim.satellite) {
        telescope.setGotoTargetAhead(0, 0);
        return;
    }
    telescope.setGotoTarget(aim.ra, aim.dec);
    if (aim.ahead) telescope.setGotoTargetAhead(aim.raAhead, aim.decAhead);
}
