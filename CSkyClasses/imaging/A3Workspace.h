// The buffers the plate solver's stages work in, owned by the image and kept from one frame to the
// next: once they have grown to a frame's needs, solving another frame of that size allocates
// nothing. Made on first use; released with the image's contents (A3InitImage with no data).
#pragma once

#include <cstddef>
#include <cstdint>
#include <unordered_map>
#include <utility>
#include <vector>

#include "A3Records.h"

// A pixel that may be a star: its place and height above its block's median.
struct A3Candidate {
    int32_t row, column;
    int32_t height;  // grey levels above the block's median
};

// A catalogue star as the database walk keeps it: unit vector (J2000) and magnitude.
struct A3CachedStar {
    double direction[3];
    float magnitude;
};

// A catalogue region whose stars the workspace keeps: what it was (identifier and record count, to
// tell it from another region at the same address) and where its stars lie in the kept list.
struct A3CachedRegion {
    uint32_t identifier;
    uint16_t records;
    size_t first, count;
};

// The most candidates the star finder keeps from its scan (12 MB); a frame with more is scanned a
// second time for those it takes.
constexpr size_t kA3StoredCandidates = size_t(1) << 20;

struct A3Workspace {
    std::vector<float> blockMedian, blockSpread;  // the star finder's background, block by block
    std::vector<uint16_t> blockLowest;  // the lowest grey value that can be a candidate there
    // Every candidate of the star finder's scan (up to kA3StoredCandidates), those it measures,
    // and room for sorting them.
    std::vector<A3Candidate> foundCandidates, candidates, sortedCandidates;
    std::vector<A3Separation*> tableRows;  // the reference distance table
    std::vector<A3Separation> tableEntries;
    std::vector<A3Reference> stars;  // catalogue stars collected by a walk of the star files
    // The stars of the regions the walks have read, of one database.
    const void* starDatabase = nullptr;
    std::unordered_map<const void*, A3CachedRegion> starRegions;
    std::vector<A3CachedStar> cachedStars;
    std::vector<A3Reference> sortedReferences;  // room for the stable sort of the references
    std::vector<A3Object> sortedObjects;  // and of the objects
    std::vector<double> residuals;  // the verification's residuals without each pair
    std::vector<std::pair<double, double>> places;  // pixels of the brightest references in the frame
    std::vector<float> objectX, objectY;  // the objects' pixels, for the all-sky pattern search
};

// The image's workspace, made when it has none yet.
A3Workspace& A3ImageWorkspace(A3Image* image);
// Releases the image's workspace.
void A3ReleaseWorkspace(A3Image* image);

// Sorts count elements stably by compare (a qsort comparison: negative, zero or positive) through
// scratch, which must hold count elements: a merge sort that splits and merges as the C library's
// qsort does, so that the order, also of equal elements, is the same as qsort's, without its
// temporary buffer.
template <typename T, typename Compare>
void A3StableSort(T* data, size_t count, T* scratch, Compare compare)
{
    if (count <= 1) return;
    const size_t left = count / 2, right = count - left;
    A3StableSort(data, left, scratch, compare);
    A3StableSort(data + left, right, scratch, compare);
    size_t i = 0, j = left, out = 0;
    while (i < left && j < count) scratch[out++] = compare(&data[i], &data[j]) <= 0 ? data[i++] : data[j++];
    while (i < left) scratch[out++] = data[i++];
    // What is left of the right half is in place already.
    for (size_t k = 0; k < out; k++) data[k] = scratch[k];
}
