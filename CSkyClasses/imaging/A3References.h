// The reference objects the plate solver's detected objects may be: bright stars of the
// built-in table, stars of the sky database, and the Sun, Moon and bright planets.
// Failure: A3AddReference returns -1 (below the altitude floor), -2 (outside the frame's half
// diagonal) or 0 (the array could not grow); nothing is stored then.
#pragma once

#include "A3Records.h"

class CSkyMechanics;

// One row of the built-in bright-star table (generated from the default star catalogue). The
// category is 20 plus the star's kind in the catalogue (0 single, 1 double, 2 variable, 3
// variable double); the two further values are the B-V colour index and the parallax (mas),
// 0 where the catalogue has none.
struct A3BrightStar {
    int32_t category;
    float ra;  // J2000, hours
    float dec;  // J2000, degrees
    float magnitude;  // V
    float colorIndex;
    float parallax;
    int32_t hr;  // Bright Star Catalogue number
    const char* designation;  // "Alpha And"
    const char* name;  // proper name or ""
    const char* spectralType;
};
extern const A3BrightStar kA3BrightStars[];
extern const int kA3BrightStarCount;

// Computes the reference's unit vector and appends it; returns the new count.
int A3AddReference(A3Image* image, const A3Reference* reference, double altitudeFloor);
// Empties the image's references, keeping the array's room (clearing every object's match).
void A3ClearReferences(A3Image* image);
// Sorts the references brightest first, keeping the order of equal magnitudes as qsort with
// SkyImageCompareReferences does, without a temporary buffer of its own. Matches made before
// would point at other references: sort before matching.
void A3SortReferences(A3Image* image);
// Adds the Sun, Mercury, Venus, Moon, Mars, Jupiter and Saturn (those above the floor and in the
// frame), recomputing the process-wide position cache when the image's date is more than the
// tolerance (days) from its date; returns the reference count. An image without a finite date
// gets none.
int A3AddSolarSystemReferences(A3Image* image, double dateTolerance, double altitudeFloor);
// Offers catalogue stars: the built-in table for a magnitude limit of 4.5 or less, otherwise the
// sky database's stars down to the limit (within the frame's circle when the image's centre and
// scale are known; when more than 10000 stars lie there the limit is raised a magnitude at a time
// until they are all offered). Returns how many were offered.
int SkyImageAddCatalogReferences(CSkyMechanics* chart, A3Image* image, float altitudeFloor, float magnitudeLimit);
// qsort order of references: brighter first.
int SkyImageCompareReferences(const void* a, const void* b);
