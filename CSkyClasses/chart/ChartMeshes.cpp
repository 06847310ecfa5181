// Grid meshes of the chart's textured layers: spheres for bodies and the Milky Way, flat rings.
#include "SkyConstants.h"
#include "TextureBatch.h"

#include <cmath>
#include <cstdlib>

namespace {}

MeshGrid* NewMeshGrid(int columns, int rows)
{
    // The counts are kept in 16-bit fields, so larger ones are refused instead of being cut off.
    if (columns <= 0 || rows <= 0 || columns > 65535 || rows > 65535) return nullptr;
    auto* grid = static_cast<MeshGrid*>(calloc(1, sizeof(MeshGrid)));
    if (!grid) return nullptr;
    grid->vertices = static_cast<MeshVertex**>(calloc(rows, sizeof(MeshVertex*)));
    if (!grid->vertices) {
        free(grid);
        return nullptr;
    }
    // Set before the rows are allocated, because FreeMeshGrid relies on the row count when an
    // allocation fails halfway; the rows not reached are null from calloc, which free accepts.
    grid->columns = static_cast<uint16_t>(columns);
    grid->rows = static_cast<uint16_t>(rows);
    for (int i = 0; i < rows; i++) {
        grid->vertices[i] = static_cast<MeshVertex*>(calloc(columns, sizeof(MeshVertex)));
        if (!grid->vertices[i]) {
            FreeMeshGrid(grid);
            return nullptr;
        }
    }
    return grid;
}

void FreeMeshGrid(MeshGrid* grid)
{
    if (!grid) return;
    if (grid->vertices)
        for (int i = 0; i < grid->rows; i++) free(grid->vertices[i]);
    free(grid->vertices);
    free(grid);
}

// Rows run from the north pole to the south and the last column repeats the first place with its
// own texture coordinate, so the seam closes. A negative n turns the columns the other way, for a
// sphere seen from inside. An n of -72 gives 73 columns and 37 rows, 5 degrees apart; n should be
// even, or the last row misses the south pole.
MeshGrid* MakeSphereMesh(int n, const Vector3* f, double r, double S, double T)
{
    if (n == 0) return nullptr;
    const int k = std::abs(n), h = std::abs(n) / 2;
    MeshGrid* grid = NewMeshGrid(k + 1, h + 1);
    if (!grid) return nullptr;
    const double delta = kTwoPiFull / n;
    const double cd = cos(delta), sd = sin(delta);
    for (int i = 0; i <= h; i++) {
        const double alpha = kTwoPiFull / 4 - std::fabs(delta) * i;
        const double ca = cos(alpha), sa = sin(alpha);
        double c = 1, s = 0;
        for (int j = 0; j <= k; j++) {
            MeshVertex& v = grid->vertices[i][j];
            v.position.x = -ca * c * r * (1 - f->x);
            v.position.y = -ca * s * r * (1 - f->y);
            v.position.z = sa * r * (1 - f->z);
            v.s = static_cast<float>(j * S / k);
            v.t = static_cast<float>(h ? i * T / h : 0);
            // Steps the angle by delta without calling cos and sin again; nc holds the new cosine
            // because the sine still needs the old one.
            const double nc = c * cd - s * sd;
            s = s * cd + c * sd;
            c = nc;
        }
    }
    return grid;
}

MeshGrid* MakeSphereMeshFlattened(int n, double r, double flattening, double S, double T)
{
    const Vector3 f = {0, 0, flattening};
    return MakeSphereMesh(n, &f, r, S, T);
}

MeshGrid* MakeRingMesh(int segments, int rings, int sExtent, int tExtent, double inner, double outer, double startAngle)
{
    if (segments <= 0 || rings <= 0) return nullptr;
    MeshGrid* grid = NewMeshGrid(segments + 1, rings + 1);
    if (!grid) return nullptr;
    const double step = kTwoPiFull / segments;
    for (int i = 0; i <= rings; i++) {
        const double radius = inner + (outer - inner) * i / rings;
        // Shifts successive rows back by a fraction of a segment: with 60 segments and one ring,
        // the outer edge lags the inner one by 3 degrees.
        const double start = startAngle - step * i / (rings + 1);
        for (int j = 0; j <= segments; j++) {
            MeshVertex& v = grid->vertices[i][j];
            const double a = start + step * j;
            v.position = {radius * cos(a), radius * sin(a), 0};
            // Integer division keeps the coordinates whole: an extent of 100 over 3 rings gives 0,
            // 33, 66 and 100.
            v.s = static_cast<float>((i * sExtent) / rings);
            v.t = static_cast<float>((j * tExtent) / segments);
        }
    }
    return grid;
}

void OffsetMeshTexCoords(MeshGrid* grid, float ds, float dt)
{
    if (!grid) return;
    for (int i = 0; i < grid->rows; i++)
        for (int j = 0; j < grid->columns; j++) {
            grid->vertices[i][j].s += ds;
            grid->vertices[i][j].t += dt;
        }
}

void RotateMesh(MeshGrid* grid, const Matrix3* m, bool transposed)
{
    if (!grid) return;
    for (int i = 0; i < grid->rows; i++)
        for (int j = 0; j < grid->columns; j++) {
            Vector3& p = grid->vertices[i][j].position;
            // For a rotation the transposed matrix is the inverse, so one matrix serves both
            // directions.
            if (transposed)
                MatrixTransformTransposed(m, &p);
            else
                MatrixTransform(m, &p);
            // Leaves the position with float precision, so turning back does not restore the exact
            // values.
            p = {double(float(p.x)), double(float(p.y)), double(float(p.z))};
        }
}
