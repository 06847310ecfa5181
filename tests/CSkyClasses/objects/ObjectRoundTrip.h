// Test helpers of the sky-object classes: objects from the factory, owned, and the settings-tree
// round trip that documents depend on.
#pragma once

#include "CSettings.h"
#include "CSkyObject.h"
#include "SkyObjects.h"

#include <gtest/gtest.h>

#include <memory>

using ObjectPtr = std::unique_ptr<CSkyObject>;

inline ObjectPtr MakeObject(int type) { return ObjectPtr(CreateSkyObject(type)); }

// Writes the object to a list and reads a fresh object of the written type from it; the list is
// handed back through written when asked for (the caller deletes it).
inline ObjectPtr SettingsRoundTrip(CSkyObject* object, CSettings** written = nullptr)
{
    CSettings* list = new CSettings("Object", "");
    EXPECT_TRUE(object->writeToCSettings(list));
    ObjectPtr copy = MakeObject(ObjectTypeCodeFromName(CSettings::getString(list, "Type", 0, "")));
    EXPECT_NE(copy, nullptr);
    if (copy) {
        EXPECT_TRUE(copy->readFromCSettings(list));
    }
    if (written)
        *written = list;
    else
        DeleteCSettingsTree(list);
    return copy;
}
