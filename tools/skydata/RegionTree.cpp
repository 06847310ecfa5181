/*
 * Sorts catalogue objects by magnitude and deals them out recursively: a region keeps the first
 * ones up to its capacity and hands the rest to child cells. build() prepares the starting cell
 * and place() does the recursion, appending regions to one shared output list. Space trees halve a
 * cube along three axes. Sky trees first choose a cube face with faceOf(), then halve that face
 * along its two free axes, using project() to bring directions into its plane.
 */
#include "RegionTree.h"

#include <algorithm>
#include <cmath>

RegionTree::RegionTree(Shape shape, size_t capacity, int maxDepth)
    : shape_(shape), capacity_(capacity), maxDepth_(maxDepth)
{}

// Picks the axis with the largest absolute component; the face is twice the axis, plus 1 on the
// negative side. For (0.2, -0.8, 0.4) that is axis 1, negative, so face 3. The strict comparison
// lets the lower axis win a tie.
int RegionTree::faceOf(const double p[3])
{
    int axis = 0;
    for (int k = 1; k < 3; k++)
        if (std::fabs(p[k]) > std::fabs(p[axis])) axis = k;
    return 2 * axis + (p[axis] < 0 ? 1 : 0);
}

// Scales the vector until its component on the face's axis is +1 or -1; that component must not be
// zero. With a face from faceOf() the other two land in [-1, 1]: (0.2, -0.8, 0.4) on face 3
// becomes (0.25, -1, 0.5).
void RegionTree::project(const double p[3], int face, double out[3])
{
    const double scale = 1.0 / std::fabs(p[face / 2]);
    for (int k = 0; k < 3; k++) out[k] = p[k] * scale;
}

std::vector<RegionTree::Region> RegionTree::build(const std::vector<Item>& items) const
{
    std::vector<size_t> all(items.size());
    for (size_t i = 0; i < all.size(); i++) all[i] = i;
    Cell cell{};
    if (shape_ == Shape::kSpace) {
        // The cube is centred on the origin and reaches the largest coordinate found. Starting at
        // 1 keeps it from having no size when the list is empty or everything lies near the
        // origin.
        double extent = 1.0;
        for (const Item& item : items)
            for (double v : item.position) extent = std::max(extent, std::fabs(v));
        for (int k = 0; k < 3; k++) {
            cell.min[k] = -extent;
            cell.max[k] = extent;
        }
    } else {
        for (int k = 0; k < 3; k++) {
            cell.min[k] = -1;
            cell.max[k] = 1;
        }
    }
    std::vector<Region> out;
    // The root has identifier 0 and depth 0; face -1 means that no cube face has been chosen yet.
    place(items, std::move(all), 0, cell, -1, 0, out);
    return out;
}

void RegionTree::place(const std::vector<Item>& items, std::vector<size_t> members, uint32_t identifier,
                       const Cell& cell, int face, int depth, std::vector<Region>& out) const
{
    // An empty cell adds no region, so identifiers in the result may have gaps. An empty catalogue
    // gives an empty list, without even a root.
    if (members.empty()) return;
    // Brightest first; equal magnitudes keep the input order, so the same input gives the same tree.
    std::stable_sort(members.begin(), members.end(),
                     [&](size_t a, size_t b) { return items[a].magnitude < items[b].magnitude; });
    // The region is appended before its children are visited, which puts parents first. It is
    // addressed by index because the list may move in memory as it grows.
    const size_t at = out.size();
    out.push_back(
        Region{identifier, INFINITY, -INFINITY, {INFINITY, INFINITY, INFINITY}, {-INFINITY, -INFINITY, -INFINITY}, {}});

    // The region's own range and box cover every object of its subtree.
    for (size_t m : members) {
        Region& r = out[at];
        r.brightest = std::min(r.brightest, items[m].treeMagnitude);
        r.faintest = std::max(r.faintest, items[m].treeMagnitude);
        double p[3];
        // The sky root has no face to project on, so it goes through the other branch and its box
        // is replaced below.
        if (shape_ == Shape::kSky && face >= 0)
            project(items[m].position, face, p);
        else
            for (int k = 0; k < 3; k++) p[k] = items[m].position[k];
        for (int k = 0; k < 3; k++) {
            r.boxMin[k] = std::min(r.boxMin[k], static_cast<float>(p[k]));
            r.boxMax[k] = std::max(r.boxMax[k], static_cast<float>(p[k]));
        }
    }
    if (shape_ == Shape::kSky && face < 0)
        for (int k = 0; k < 3; k++) {
            out[at].boxMin[k] = -1;
            out[at].boxMax[k] = 1;
        }

    // At the depth limit a region keeps everything that reaches it, so it may hold more than
    // capacity_ objects.
    const bool leaf = members.size() <= capacity_ || depth >= maxDepth_;
    const size_t keep = leaf ? members.size() : capacity_;
    out[at].items.assign(members.begin(), members.begin() + static_cast<long>(keep));
    if (leaf) return;

    std::vector<size_t> children[8];
    Cell cells[8];
    for (size_t i = keep; i < members.size(); i++) {
        const Item& item = items[members[i]];
        int child = 0;
        if (shape_ == Shape::kSky && face < 0) {
            child = faceOf(item.position);
        } else if (shape_ == Shape::kSky) {
            double p[3];
            project(item.position, face, p);
            int bit = 0;
            for (int k = 0; k < 3; k++) {
                // The face's own axis is constant and gets no bit. On face 3 (-y), x sets bit 0
                // and z sets bit 1.
                if (k == face / 2) continue;
                // A point exactly on the middle goes to the upper half. The cells computed further
                // down must use the same midpoint and the same bit numbering.
                if (p[k] >= (cell.min[k] + cell.max[k]) / 2) child |= 1 << bit;
                bit++;
            }
        } else {
            for (int k = 0; k < 3; k++)
                if (item.position[k] >= (cell.min[k] + cell.max[k]) / 2) child |= 1 << k;
        }
        children[child].push_back(members[i]);
    }
    // The sky's root splits into the cube's six faces; every other cell into eight.
    const int childCount = (shape_ == Shape::kSky && face < 0) ? 6 : 8;
    // Below a sky face only children 0 to 3 can receive members; 4 to 7 are empty and return at
    // once from place().
    for (int child = 0; child < childCount; child++) {
        Cell& c = cells[child];
        c = cell;
        if (shape_ == Shape::kSky && face < 0) {
            // A face of the cube: its own axis at +1 or -1, the other two over [-1, 1].
            const int axis = child / 2;
            c.min[axis] = c.max[axis] = (child % 2) ? -1 : 1;
        } else if (shape_ == Shape::kSky) {
            int bit = 0;
            for (int k = 0; k < 3; k++) {
                if (k == face / 2) continue;
                const double mid = (cell.min[k] + cell.max[k]) / 2;
                if (child & (1 << bit))
                    c.min[k] = mid;
                else
                    c.max[k] = mid;
                bit++;
            }
        } else {
            for (int k = 0; k < 3; k++) {
                const double mid = (cell.min[k] + cell.max[k]) / 2;
                if (child & (1 << k))
                    c.min[k] = mid;
                else
                    c.max[k] = mid;
            }
        }
        // Once chosen, a face holds for the whole subtree; space trees stay at -1.
        const int childFace = (shape_ == Shape::kSky) ? (face < 0 ? child : face) : -1;
        // Children of region n are numbered 8n + 1 to 8n + 8, so no two regions share an
        // identifier: child 2 of region 3 is 27. Down to depth 10 these numbers fit in 32 bits.
        place(items, std::move(children[child]), 8 * identifier + 1 + static_cast<uint32_t>(child), c, childFace,
              depth + 1, out);
    }
}
