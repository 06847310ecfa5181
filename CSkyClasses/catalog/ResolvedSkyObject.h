// The object an ID refers to, held for one scope: the database hands out either an object it keeps
// (resident) or a fresh copy that the caller must delete; this deletes the copy on leaving the
// scope and leaves a resident object alone. A null database or ID, or an ID that no longer
// resolves, holds no object.
#pragma once

#include "CSkyDatabase.h"
#include "CSkyObject.h"
#include "SkyObjects.h"

class ResolvedSkyObject {
public:
    ResolvedSkyObject(CSkyDatabase* database, const SkyObjectID* id)
    {
        if (database && id) object_ = database->getSkyObject(id, &resident_);
    }
    ~ResolvedSkyObject()
    {
        if (!resident_) delete object_;
    }
    ResolvedSkyObject(const ResolvedSkyObject&) = delete;
    ResolvedSkyObject& operator=(const ResolvedSkyObject&) = delete;

    CSkyObject* get() const { return object_; }

private:
    CSkyObject* object_ = nullptr;
    bool resident_ = true;
};

// Whether the ID names the Earth (a planet record whose body number is 3).
inline bool IsEarthID(CSkyDatabase* database, const SkyObjectID* id)
{
    if (!id || id->type != kTypePlanet) return false;
    ResolvedSkyObject body(database, id);
    return body.get() && IsEarthObject(body.get());
}
