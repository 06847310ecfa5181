/*
 * Copies the catalogue values of a region's stars into parallel arrays, where index i stands for
 * object i throughout. Sizing comes first and is the guarded step; the fill then writes only
 * entries of array stars, and the others keep +infinity.
 */
#include "StarBatch.h"

#include "CStar.h"
#include "SkyObjects.h"

#include <cmath>
#include <new>

namespace {

// Being star-like is tested first, so a deep-sky type reaches the single-star test only if it also
// counts as star-like and converts to a star.
StarBatch::Kind KindOf(CSkyObject* object)
{
    const int type = CSkyObject::getType(object);
    if (!IsStarLikeType(type) || !AsStar(object)) return StarBatch::kNotStar;
    if (IsDeepSkyType(type) || IsBinaryStarType(type) || type == kTypeSupernova) return StarBatch::kSingleStar;
    return StarBatch::kArrayStar;
}

}  // namespace

bool StarBatch::build(const std::vector<CSkyObject*>& objects)
{
    const size_t n = objects.size();
    try {
        kind.resize(n);
        for (std::vector<float>* a :
             {&ux, &uy, &uz, &mx, &my, &mz, &parsecs, &magnitude, &flux, &placeMagnitude, &sx, &sy})
            a->assign(n, INFINITY);
        for (std::vector<double>* a : {&px, &py, &pz, &distance}) a->assign(n, INFINITY);
        shown.assign(n, 0);
    } catch (const std::bad_alloc&) {
        *this = StarBatch();
        return false;
    }
    // Rebuilding resets the place arrays above, so places computed for earlier objects no longer
    // count.
    placesComputed = false;
    for (size_t i = 0; i < n; i++) {
        kind[i] = KindOf(objects[i]);
        if (kind[i] != kArrayStar) continue;
        CStar* star = AsStar(objects[i]);
        double u[3], m[3];
        star->getCatalogPosition(u);
        star->getMotion(m);
        // The accessors widen the record's floats, so narrowing them back loses nothing.
        ux[i] = float(u[0]);
        uy[i] = float(u[1]);
        uz[i] = float(u[2]);
        mx[i] = float(m[0]);
        my[i] = float(m[1]);
        mz[i] = float(m[2]);
        parsecs[i] = float(star->getStarDistance());
        magnitude[i] = star->getStarMagnitude();
        flux[i] = star->getFlux();
    }
    return true;
}
