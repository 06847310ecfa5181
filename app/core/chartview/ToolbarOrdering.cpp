#include "ToolbarOrdering.h"

#include <algorithm>

namespace app {

std::vector<int> MergedToolbarOrder(const nlohmann::json& stored)
{
    if (!stored.is_array()) return kDefaultToolbarOrder;
    std::vector<int> order;
    for (const nlohmann::json& entry : stored)
        if (entry.is_number()) order.push_back(static_cast<int>(entry.get<double>()));
    // Only an exact tag counts as present: a stored -104 does not stand for 104 here, so 104 is
    // appended and the later of the two places the time button (the layout keeps the last).
    for (int tag : kDefaultToolbarOrder)
        if (std::find(order.begin(), order.end(), tag) == order.end()) order.push_back(tag);
    return order;
}

}  // namespace app
