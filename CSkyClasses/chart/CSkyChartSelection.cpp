// The selected object, the locks on it and the highlighted list, as far as the settings keys and
// the frame need them.
#include "CSkyChart.h"

#include "CSkyDatabase.h"
#include "CSkyObject.h"

void CSkyChart::forgetSelectedObject()
{
    if (!selectedObjectResident_) delete selectedObject_;
    selectedObject_ = nullptr;
    selectedObjectResident_ = 0;
}

void CSkyChart::setSelectedObject(const SkyObjectID* id)
{
    if (!id || IsSkyObjectIDEmpty(id)) return;
    if (!SkyObjectIDsEqual(id, &selectedObjectID_)) {
        selectedObjectLocked_ = 0;
        previousSelectedObjectID_ = selectedObjectID_;
        selectedObjectID_ = *id;
        selectedObjectPath_.id = *id;
        selectedObjectPath_.points.clear();
        skyChanged_ = 1;
        if (CSkyObject::getType(selectedObject_) == kTypeMeteorShower) freeMeteors();
    }
    forgetSelectedObject();
    bool resident = false;
    selectedObject_ = database_ ? database_->getSkyObject(&selectedObjectID_, &resident) : nullptr;
    selectedObjectResident_ = resident;
    if (!selectedObject_) return;
    computeObject(selectedObject_);
    if (layers_.showSelectedObjectPath) skyChanged_ = 1;
}

void CSkyChart::setSelectedObjectLocked(bool locked)
{
    selectedObjectLocked_ = locked;
    if (locked) telescopeLocked_ = 0;
    if (SkyObjectIDsEqual(&selectedObjectID_, &homeObjectID_)) homePlanetLocked_ = locked;
}

void CSkyChart::setHomePlanetLocked(bool locked)
{
    const bool value = locked && homeObject_;
    homePlanetLocked_ = value;
    if (value) telescopeLocked_ = 0;
    if (SkyObjectIDsEqual(&selectedObjectID_, &homeObjectID_)) selectedObjectLocked_ = value;
}

void CSkyChart::setHighlightedObjects(const SkyObjectID* ids, int count)
{
    clearHighlightedObjects();
    if (!ids || count <= 0) return;
    highlightedObjects_.resize(count);
    for (int i = 0; i < count; i++) {
        highlightedObjects_[i].id = ids[i];
        highlightedObjects_[i].path.id = ids[i];
    }
    skyChanged_ = 1;
}

void CSkyChart::clearHighlightedObjects() { highlightedObjects_.clear(); }
