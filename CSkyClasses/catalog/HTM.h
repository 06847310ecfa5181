// Cells of the Hierarchical Triangular Mesh: eight root triangles spanned by the unit vectors
// +-x, +-y, +-z, each split into four children by the normalised midpoints of its sides. A cell
// (trixel) is named by "N" or "S", the root digit and one digit 0 to 3 per further level; its
// identifier is 3 (N) or 2 (S) followed by two bits per digit, so roots are 8 to 15.
// Failure: 0 (no trixel), false (no name); see README.md.
#pragma once

#include <cstdint>

// The identifier of the trixel of the given depth (0 for a root) containing the direction
// (x, y, z); 0 when no child at some level contains it.
uint64_t HTMLookup(int depth, double x, double y, double z);
// Writes the trixel name into buffer (at least 33 bytes); false for 0 or an odd bit length.
bool HTMIDToName(char* buffer, uint64_t identifier);
// The identifier of a name of 2 to 32 characters ("N" or "S", then digits 0 to 3); 0 otherwise.
uint64_t HTMNameToID(const char* name);
// True when P lies inside the spherical triangle A, B, C (vertices counter-clockwise).
bool IsPointInTrixel(const double* p, const double* a, const double* b, const double* c);
