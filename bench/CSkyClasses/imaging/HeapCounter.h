// Counts every heap allocation of the benchmark program, those of C code (malloc, calloc, realloc)
// as well as operator new's (which goes through malloc): the plate solver's records grow their
// arrays with realloc, which the operator new counter does not see.
#pragma once

#include <cstddef>

// Calls of malloc, calloc and realloc made so far by this process.
size_t HeapAllocationCount();
