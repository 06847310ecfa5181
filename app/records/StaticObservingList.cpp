/*
 * Supplies the factory for shared list records and reads a record's folder name, treating a
 * missing or non-text value as empty.
 */
#include "StaticObservingList.h"

namespace app {

StaticObservingListClass::StaticObservingListClass()
    : ZNPFObjectClass(StaticObservingList::kClassName, [] { return std::make_shared<StaticObservingList>(); })
{}

std::string StaticObservingList::parentGroupName() const
{
    nlohmann::json name = objectForKey("parentGroupName");
    return name.is_string() ? name.get<std::string>() : std::string();
}

}  // namespace app
