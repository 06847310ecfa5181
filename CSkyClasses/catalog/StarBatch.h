// The stars of one loaded catalogue region as arrays (a structure of arrays), one entry per object
// in the region's order: what a star's apparent place is made from (catalogue direction and its
// change per Julian year, distance, magnitude, flux, as the records hold them), the place once
// computed (direction, distance, magnitude), and the place on the view. A frame brings a whole
// region to its apparent places in one pass over contiguous memory instead of one object at a
// time through its accessors. Objects the arrays do not stand for (binary stars, whose place
// follows their orbit; supernovae, whose light follows their curve; deep-sky objects) are marked
// to be computed one by one, objects that are no stars to be passed over.
// Failure: build returns false when memory runs out; see README.md.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

class CSkyObject;

class StarBatch {
public:
    enum Kind : uint8_t { kArrayStar, kSingleStar, kNotStar };

    // Fills the arrays from the objects; false (and empty arrays) when memory runs out.
    bool build(const std::vector<CSkyObject*>& objects);
    size_t size() const { return kind.size(); }

    std::vector<Kind> kind;
    // The catalogue part: J2000 unit direction, its change per Julian year, distance in parsecs
    // (+infinity when unknown), magnitude and flux (10^(-0.4 m)).
    std::vector<float> ux, uy, uz, mx, my, mz, parsecs, magnitude, flux;
    // The apparent place (CSkyMechanics::computeStarBatch): unit direction, distance and
    // magnitude, all +infinity where the star has no place (fainter than the flux floor).
    // placesComputed says whether they were ever computed.
    std::vector<double> px, py, pz, distance;
    std::vector<float> placeMagnitude;
    bool placesComputed = false;
    // The place on the view (CSkyProjection::projectDirections) and whether the projection shows it.
    std::vector<float> sx, sy;
    std::vector<uint8_t> shown;
};
