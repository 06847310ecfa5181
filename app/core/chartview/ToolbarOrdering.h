// The chart toolbar's order: a list of button tags (a negative tag counts as its absolute
// value), stored in the user defaults under "ToolbarOrdering2". A stored order keeps its own
// sequence and gains, at its end and in default order, every default tag it lacks.
#pragma once

#include <nlohmann/json.hpp>

#include <vector>

namespace app {

// Main Menu, Tonight, Calendar, Night Vision, Search, Info, Center, Selection, Settings,
// Time Flow, Help.
inline const std::vector<int> kDefaultToolbarOrder = {100, 118, 112, 111, 101, 102, 113, 120, 103, 104, 106};

// The order to use for a stored value: the default when it is not an array; otherwise its
// numbers (other entries are skipped) followed by the default tags it does not contain.
std::vector<int> MergedToolbarOrder(const nlohmann::json& stored);

}  // namespace app
