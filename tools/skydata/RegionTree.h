// Shares the objects of a catalogue out among the regions of its region tree. Each region keeps
// the brightest objects that reach it (up to its capacity) and passes the others down to its
// children, so the root holds the brightest of all and a region's magnitude range and box cover
// its whole subtree. Two shapes:
//  - space: an octree over positions in parsecs (child k: bit 0 the upper x half, bit 1 upper y,
//    bit 2 upper z of the parent's cell), for the main star file;
//  - sky: the root's children 0 to 5 are the faces +x, -x, +y, -y, +z, -z of the cube around the
//    sky, each split in four again and again (children 0 to 3: lower/upper halves of the face's two
//    other axes); a region's box lies in the plane of its face (flat on the face's axis) and holds
//    the central projections of its objects.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

class RegionTree {
public:
    enum class Shape { kSpace, kSky };

    struct Item {
        double position[3];  // parsecs (space) or any vector along the direction (sky)
        float magnitude;  // decides which objects a region keeps: brightest first
        float treeMagnitude;  // the magnitude the region ranges are made of (absolute for space)
    };
    struct Region {
        uint32_t identifier;
        float brightest, faintest;
        float boxMin[3], boxMax[3];
        std::vector<size_t> items;  // indexes into the item list, brightest first
    };

    RegionTree(Shape shape, size_t capacity, int maxDepth);

    // Regions in depth-first order (parents before children, children 0 to 7); regions
    // without objects in their whole subtree are left out.
    std::vector<Region> build(const std::vector<Item>& items) const;

private:
    struct Cell {
        double min[3], max[3];
    };
    void place(const std::vector<Item>& items, std::vector<size_t> members, uint32_t identifier, const Cell& cell,
               int face, int depth, std::vector<Region>& out) const;
    static int faceOf(const double p[3]);
    static void project(const double p[3], int face, double out[3]);

    Shape shape_;
    size_t capacity_;
    int maxDepth_;
};
