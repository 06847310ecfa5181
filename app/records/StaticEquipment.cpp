#include "StaticEquipment.h"

namespace app {

std::string StaticEquipment::logName() const
{
    std::string id = objectId().empty() ? storedText("uuid") : objectId();
    std::string n = isDataAvailable() ? name() : std::string();
    return std::string(kClassName) + " " + (isDataAvailable() ? type() : std::string()) + " " +
           (n.empty() ? id : "'" + n + "' (" + id + ")");
}

}  // namespace app
