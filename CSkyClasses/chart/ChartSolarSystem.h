// The bodies of the sky database's solar-system data set, as the chart walks them.
#pragma once

#include <cstdint>

#include "CPlanet.h"
#include "CSkyDataFile.h"
#include "CSkyDataRegion.h"
#include "CSkyDatabase.h"
#include "CSkyObject.h"

// Calls visit(body, record index) for every body of the data set, in data-set order.
template <typename Visit>
void ForEachSolarSystemBody(CSkyDatabase* database, Visit visit)
{
    CSkyDataFile* file = database ? database->getSolarSystemFile() : nullptr;
    CSkyDataRegion* root = file ? file->root() : nullptr;
    if (!root) return;
    for (uint32_t i = 0; i < root->objectCount(); i++) {
        CSkyObject* object = root->object(i);
        if (IsSolarSystemType(CSkyObject::getType(object))) visit(static_cast<CPlanet*>(object), i);
    }
}
