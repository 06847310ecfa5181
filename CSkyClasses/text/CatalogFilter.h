// The observing planner's catalogue filter: a comma-separated list of catalogue names or
// designations ("Messier, NGC, Caldwell", "Collinder 399, Sh 2-155") to packed catalogue numbers.
#pragma once

#include <cstdint>
#include <vector>

// Values in the order found, duplicates kept; a value with number 0 stands for the whole catalogue.
std::vector<int64_t> ParseCatalogFilterList(const char* text);
