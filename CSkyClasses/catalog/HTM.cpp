/*
 * Finds the triangle of the sphere that holds a direction, and converts identifiers to names and
 * back. A lookup picks a root from the signs of the coordinates, goes down one level at a time by
 * testing the four children, and gathers the digits as a name that HTMNameToID packs into bits. No
 * state outlives a call.
 */
#include "HTM.h"

#include <cmath>
#include <cstring>

namespace {

struct Triangle {
    double v[3][3];
};

const double kAxes[6][3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}, {-1, 0, 0}, {0, -1, 0}, {0, 0, -1}};
enum { kPX, kPY, kPZ, kNX, kNY, kNZ };

// Root triangles in the order S0..S3, N0..N3 with their standard vertices.
const int kRootVertices[8][3] = {
    {kPX, kNZ, kPY}, {kPY, kNZ, kNX}, {kNX, kNZ, kNY}, {kNY, kNZ, kPX},
    {kPX, kPZ, kNY}, {kNY, kPZ, kNX}, {kNX, kPZ, kPY}, {kPY, kPZ, kPX},
};
// Octant 4 (x > 0) + 2 (y > 0) + (z > 0) to the root: S2, N1, S1, N2, S3, N0, S0, N3.
const int kOctantRoot[8] = {2, 5, 1, 6, 3, 4, 0, 7};

// The sign of (a x b) . p: positive when p lies to the left of the arc from a to b.
double TripleProduct(const double* a, const double* b, const double* p)
{
    double cx = a[1] * b[2] - a[2] * b[1];
    double cy = a[2] * b[0] - a[0] * b[2];
    double cz = a[0] * b[1] - a[1] * b[0];
    return cx * p[0] + cy * p[1] + cz * p[2];
}

// Opposite vectors add up to zero and give a zero vector instead of a division by zero.
void Midpoint(const double* a, const double* b, double* out)
{
    double s[3] = {a[0] + b[0], a[1] + b[1], a[2] + b[2]};
    double n = std::sqrt(s[0] * s[0] + s[1] * s[1] + s[2] * s[2]);
    for (int i = 0; i < 3; i++) out[i] = n > 0 ? s[i] / n : 0;
}

void SetTriangle(Triangle& t, const double* a, const double* b, const double* c)
{
    memcpy(t.v[0], a, sizeof t.v[0]);
    memcpy(t.v[1], b, sizeof t.v[1]);
    memcpy(t.v[2], c, sizeof t.v[2]);
}

}  // namespace

// The small negative tolerance keeps points on a shared side from falling between two triangles
// through rounding; such a point may lie in both.
bool IsPointInTrixel(const double* p, const double* a, const double* b, const double* c)
{
    return TripleProduct(a, b, p) >= -1e-15 && TripleProduct(b, c, p) >= -1e-15 && TripleProduct(c, a, p) >= -1e-15;
}

uint64_t HTMLookup(int depth, double x, double y, double z)
{
    // Depth 30 gives 2 + 2 + 60 = 64 bits, the most an identifier can hold.
    if (depth < 0 || depth > 30) return 0;
    // A zero coordinate counts as negative, so (1, 0, 0) gives octant 4 and root S3.
    int root = kOctantRoot[4 * (x > 0) + 2 * (y > 0) + (z > 0)];
    char name[34];
    name[0] = root < 4 ? 'S' : 'N';
    name[1] = static_cast<char>('0' + root % 4);
    Triangle t;
    SetTriangle(t, kAxes[kRootVertices[root][0]], kAxes[kRootVertices[root][1]], kAxes[kRootVertices[root][2]]);
    const double p[3] = {x, y, z};
    for (int level = 1; level <= depth; level++) {
        double bc[3], ac[3], ab[3];
        Midpoint(t.v[1], t.v[2], bc);
        Midpoint(t.v[0], t.v[2], ac);
        Midpoint(t.v[0], t.v[1], ab);
        Triangle children[4];
        // Children 0 to 2 keep one corner each and child 3 is the middle; all keep the
        // counter-clockwise order that the containment test needs.
        SetTriangle(children[0], t.v[0], ab, ac);
        SetTriangle(children[1], t.v[1], bc, ab);
        SetTriangle(children[2], t.v[2], ac, bc);
        SetTriangle(children[3], bc, ac, ab);
        int found = -1;
        // The first match wins, so a point on a shared side gets the lowest digit.
        for (int k = 0; k < 4 && found < 0; k++)
            if (IsPointInTrixel(p, children[k].v[0], children[k].v[1], children[k].v[2])) found = k;
        // Coordinates that are not numbers end here, as every comparison with them fails; depth 0
        // makes no such test.
        if (found < 0) return 0;
        name[level + 1] = static_cast<char>('0' + found);
        t = children[found];
    }
    name[depth + 2] = '\0';
    return HTMNameToID(name);
}

bool HTMIDToName(char* buffer, uint64_t identifier)
{
    if (!buffer) return false;
    buffer[0] = '\0';
    if (identifier == 0) return false;
    int bits = 64 - __builtin_clzll(identifier);
    // The leading pair must be 10 or 11, so a valid length is even; 2 and 3 lack a root digit.
    if (bits % 2 != 0 || bits < 4) return false;
    int digits = bits / 2 - 1;
    buffer[0] = ((identifier >> (bits - 2)) & 3) == 3 ? 'N' : 'S';
    for (int i = 0; i < digits; i++)
        buffer[1 + i] = static_cast<char>('0' + ((identifier >> (2 * (digits - 1 - i))) & 3));
    buffer[1 + digits] = '\0';
    return true;
}

uint64_t HTMNameToID(const char* name)
{
    if (!name || (name[0] != 'N' && name[0] != 'S')) return 0;
    size_t length = strlen(name);
    if (length < 2 || length > 32) return 0;
    uint64_t id = name[0] == 'N' ? 3 : 2;
    for (size_t i = 1; i < length; i++) {
        if (name[i] < '0' || name[i] > '3') return 0;
        // "N01" goes 3, 12, 49.
        id = (id << 2) | static_cast<uint64_t>(name[i] - '0');
    }
    return id;
}
