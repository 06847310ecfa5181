// A read-only list, or a folder of lists, of the shared list repository (cloud class
// "StaticObservingList"): "isAGroup" marks a folder, "parentGroupName" names the folder a record
// is in.
#pragma once

#include "ObservingListBase.h"

namespace app {

class StaticObservingList : public ObservingListBase {
public:
    static constexpr const char* kClassName = "StaticObservingList";
    StaticObservingList() : ObservingListBase(kClassName) {}

    bool isAGroup() const { return objectForKey("isAGroup") == true; }
    // Empty at the top level.
    std::string parentGroupName() const;
};

class StaticObservingListClass : public ZNPFObjectClass {
public:
    StaticObservingListClass();
    // Shared records have no owner.
    bool hasUserField() const override { return false; }
};

}  // namespace app
