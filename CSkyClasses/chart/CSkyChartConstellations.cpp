// Constellations and asterisms on the chart: stick figures joined along great circles,
// boundaries, the mythological artwork laid onto the sky through a plate fit of three anchor stars
// per image, and the two hit tests that tell which constellation holds a screen point. The figure
// layers place and draw the figures in view with them (ChartFigureLayers.cpp).
#include "CatalogFileHelpers.h"
#include "CConstellation.h"
#include "ChartLayers.h"
#include "ChartSolarSystem.h"
#include "Constellations.h"
#include "CSkyChart.h"
#include "CSkyDatabase.h"
#include "CSkyDataFile.h"
#include "CSkyDataRegion.h"
#include "CStar.h"
#include "EngineBridge.h"
#include "GImage.h"
#include "SkyConstants.h"
#include "SkyObjects.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <vector>

namespace {

// Matches the fade in artworkFade, which reaches 0 at the constellation's radius plus 10 degrees.
// The distance test in isArtworkVisible therefore drops only pictures that would be drawn with no
// light. Change both together.
constexpr double kArtworkMargin = 10.0 * kDegToRad;  // 10 degrees
// Capacity of the gArt table; ReadConstellationArtIndex stops reading once this many entries are
// stored.
constexpr int kArtworkCount = 88;
// Spacing of the mesh vertices in picture pixels. A picture 512 pixels wide gets 512 / 64 + 1 = 9
// columns of vertices, that is 8 cells.
constexpr int kMeshStep = 64;

struct AsterismRow {
    const char* name;
    // A zero ends the list, and strokeStarFigure lifts the pen at each negative number. The False
    // Cross, -3734, 3307, -3699, 3485, is thus two separate lines. A new row needs room for its
    // closing zero within the 16 places.
    int16_t figure[16];
};

// Figures by HR number; each stroke's first star is negated.
constexpr AsterismRow kAsterisms[kAsterismCount] = {
    {"Big Dipper", {-5191, 5054, 4905, 4660, 4554, 4295, 4301, 4660, 0}},
    {"Butterfly", {-6212, 6324, 6418, 6220, 6212, 6148, 6410, 6324, 0}},
    {"Cassiopeia's Chair", {-542, 403, 264, 168, 21, 130, 264, 0}},
    {"Circlet", {-8916, 8969, 9004, 8984, 8911, 8852, 8878, 8916, 0}},
    {"Great Diamond", {-5056, 5340, 4914, 4534, 5056, 0}},
    {"False Cross", {-3734, 3307, -3699, 3485, 0}},
    {"Fishhook", {-6241, 6247, 6271, 6380, 6553, 6615, 6580, 6527, 6508, 0}},
    {"Great Square", {-15, 8775, 8781, 39, 15, 0}},
    {"Guardians of the Pole", {-5735, 5563, 0}},
    {"Job's Coffin", {-7947, 7906, 7882, 7928, 7947, 0}},
    {"Keystone", {-6418, 6324, 6212, 6220, 6418, 0}},
    {"Kids", {-1605, 1641, 1612, 1605, 0}},
    {"Kite", {-5340, 5505, 5681, 5602, 5435, 5429, 5340, 0}},
    {"Little Dipper", {-424, 6789, 6322, 5903, 6116, 5735, 5563, 5903, 0}},
    {"Milk Dipper", {-6913, 7039, 7194, 7234, 7121, 7039, 0}},
    {"Northern Cross", {-7924, 7796, 7417, -7949, 7796, 7528, 0}},
    {"Orion's Belt", {-1948, 1903, 1852, 0}},
    {"Orion's Shield", {-1580, 1569, 1570, 1544, 1543, 1552, 1567, 0}},
    {"Orion's Sword", {-1901, 1892, 1895, 1897, 1899, 1887, 0}},
    {"Sickle", {-3982, 3975, 4057, 4031, 3905, 3873, 0}},
    {"Summer Triangle", {-7924, 7001, 7557, 7924, 0}},
    {"Teapot", {-7194, 7039, 7121, 7234, 7194, 6879, 6746, 6859, 6879, -6913, 7039, 6859, 6913, 0}},
    {"Water Jar", {-8597, 8558, 8518, -8558, 8539, 0}},
    {"Winter Circle", {-1708, 2088, 2891, 2990, 2943, 2491, 1713, 1457, 1708, 0}},
};

// One artwork image placed on the sky: three anchor stars tie image pixels to J2000 directions.
struct ArtAnchor {
    int16_t hr;
    // Pixel position in the picture at its full size, as given in the index file.
    double x, y;
    // Direction of the star in radians, filled in from the database rather than from the index
    // file.
    double ra, dec;
};

// One line of the index file. An entry may lack a mesh (anchors missing or not fitting) or a
// number (constellation not found, left at 0), and the users of the table test for both before
// drawing.
struct ArtEntry {
    char image[256];
    char abbreviation[4];
    // Size of the picture as the index file states it. Anchors, mesh and texture coordinates are
    // all in these pixels, even when the texture was loaded smaller.
    int width, height;
    ArtAnchor anchors[3];
    double centerRA, centerDec;
    double coefficients[6];  // standard coordinates: xi = c0 + c1 x + c2 y, eta = c3 + c4 x + c5 y
    // Owned by the table and freed in ClearConstellationArtIndex; null when no plate could be
    // fitted.
    MeshGrid* mesh;
    TextureData texture;
    // For each cell of the mesh (row by row), whether its picture has a texel that is not black;
    // empty until the picture was first read. A black cell adds nothing to the sky and is not drawn.
    std::vector<uint8_t> inkedCells;
    // The constellation is looked up by number in each chart's own database when drawn, so that
    // the process-wide table never points into a database that has gone.
    int number;
};

// Entries keep the order of the lines in the index file, and SharedArtwork refers to them by that
// position. Only the first gArtCount entries are filled.
ArtEntry gArt[kArtworkCount];
int gArtCount = 0;

Vector3 ObjectDirection(CSkyObject* object)
{
    double p[3];
    object->getPosition(p);
    return {p[0], p[1], p[2]};
}

// Solves the 3 x 3 system m a = b by Cramer's rule; false when it is singular.
bool Solve3(const double m[3][3], const double b[3], double a[3])
{
    auto det = [](const double k[3][3]) {
        return k[0][0] * (k[1][1] * k[2][2] - k[1][2] * k[2][1]) - k[0][1] * (k[1][0] * k[2][2] - k[1][2] * k[2][0]) +
               k[0][2] * (k[1][0] * k[2][1] - k[1][1] * k[2][0]);
    };
    // With rows of the form 1, x, y this determinant is twice the signed area of the anchors'
    // triangle. Pixels (0, 0), (100, 0) and (0, 100) give 10000, while three anchors in a line
    // give 0 and have no solution.
    const double d = det(m);
    // Written as a negated comparison so that a NaN determinant is rejected too.
    if (!(std::fabs(d) > 1e-12)) return false;
    for (int c = 0; c < 3; c++) {
        double k[3][3];
        // Copies the matrix with column c replaced by the right-hand side; its determinant over d
        // is unknown number c.
        for (int r = 0; r < 3; r++)
            for (int j = 0; j < 3; j++) k[r][j] = j == c ? b[r] : m[r][j];
        a[c] = det(k) / d;
    }
    return true;
}

// Gnomonic standard coordinates of (ra, dec) about a plate centre, and back.
bool StandardCoordinates(double ra, double dec, double ra0, double dec0, double* xi, double* eta)
{
    // Cosine of the angle between the point and the plate centre.
    const double cosc = std::sin(dec0) * std::sin(dec) + std::cos(dec0) * std::cos(dec) * std::cos(ra - ra0);
    // A point 90 degrees or more from the centre has no image on the tangent plane, and dividing
    // by cosc would give a false one. NaN fails here as well.
    if (!(cosc > 0)) return false;
    *xi = std::cos(dec) * std::sin(ra - ra0) / cosc;
    *eta = (std::cos(dec0) * std::sin(dec) - std::sin(dec0) * std::cos(dec) * std::cos(ra - ra0)) / cosc;
    return true;
}

void FromStandardCoordinates(double xi, double eta, double ra0, double dec0, double* ra, double* dec)
{
    // The two-argument arctangents keep the right quadrant when d is negative, as it can be for a
    // plate near a pole. The right ascension is not brought back into 0 to 2 pi, so it may lie
    // outside that range. At xi = eta = 0 the result is the plate centre itself.
    const double d = std::cos(dec0) - eta * std::sin(dec0);
    *ra = ra0 + std::atan2(xi, d);
    *dec = std::atan2(std::sin(dec0) + eta * std::cos(dec0), std::hypot(xi, d));
}

// The first-order fit of the three anchors: pixel (x, y) to standard coordinates.
bool FitPlate(ArtEntry* e)
{
    // Three anchors give exactly three equations for the three unknowns of each coordinate. The
    // fit therefore passes through all the anchors and leaves no residual that could reveal a
    // wrong one.
    double m[3][3], xi[3], eta[3];
    for (int k = 0; k < 3; k++) {
        const ArtAnchor& a = e->anchors[k];
        if (!StandardCoordinates(a.ra, a.dec, e->centerRA, e->centerDec, &xi[k], &eta[k])) return false;
        m[k][0] = 1;
        m[k][1] = a.x;
        m[k][2] = a.y;
    }
    // Both systems share the pixel matrix and differ only in the right-hand side: xi fills
    // coefficients 0 to 2 and eta fills 3 to 5.
    return Solve3(m, xi, e->coefficients) && Solve3(m, eta, e->coefficients + 3);
}

void PixelToRaDec(const ArtEntry* e, double x, double y, double* ra, double* dec)
{
    const double* c = e->coefficients;
    FromStandardCoordinates(c[0] + c[1] * x + c[2] * y, c[3] + c[4] * x + c[5] * y, e->centerRA, e->centerDec, ra, dec);
}

bool BuildArtMesh(ArtEntry* e)
{
    // One more vertex than cells on each axis, since a cell needs a vertex on both of its sides.
    const int columns = e->width / kMeshStep + 1, rows = e->height / kMeshStep + 1;
    MeshGrid* grid = NewMeshGrid(columns, rows);
    if (!grid) return false;
    for (int j = 0; j < rows; j++)
        for (int k = 0; k < columns; k++) {
            MeshVertex& v = grid->vertices[j][k];
            double ra, dec;
            PixelToRaDec(e, kMeshStep * k, kMeshStep * j, &ra, &dec);
            // Vertices lie on the unit sphere, in the same frame as the anchors' catalogue
            // positions.
            SphericalToCartesian(&v.position, ra, dec, 1.0);
            // Texture coordinates stay in full-size picture pixels. drawArtwork passes the same
            // width and height to the texture batch, so they hold at whatever size the texture was
            // loaded.
            v.s = float(kMeshStep * k);
            v.t = float(kMeshStep * j);
            v.visible = 1;
            v.brightness = 255;
        }
    e->mesh = grid;
    return true;
}

// Marks the mesh's cells whose picture has a texel that is not black, as the texture holds the
// picture (possibly scaled down). A fragment of a cell samples its texture coordinates' two
// nearest texels on each axis, which repeat across the picture's edges: a cell is black when the
// texels under it and two more on every side are.
void FindInkedCells(ArtEntry* e, const GImage& image)
{
    const MeshGrid* m = e->mesh;
    const int columns = m->columns - 1, rows = m->rows - 1;
    const int bytes = image.bitsPerPixel / 8;
    // For a pixel format or size it cannot examine, the function leaves inkedCells empty, and
    // drawArtwork then draws every cell.
    if (columns <= 0 || rows <= 0 || (bytes != 1 && bytes != 4) || image.width <= 0 || image.height <= 0) return;
    // Scale from the index file's pixels to those of the loaded image, which may have been reduced
    // to the texture size limit.
    const double sx = double(image.width) / e->width, sy = double(image.height) / e->height;
    e->inkedCells.assign(size_t(columns) * size_t(rows), 0);
    for (int j = 0; j < rows; j++)
        for (int k = 0; k < columns; k++) {
            // For a picture 1024 pixels wide loaded at 512, sx is 0.5. Cell 1 covers pixels 64 to
            // 128, which are texels 32 to 64, and with the margin 30 to 66 are searched.
            const int x0 = int(std::floor(kMeshStep * k * sx)) - 2, x1 = int(std::ceil(kMeshStep * (k + 1) * sx)) + 2;
            const int y0 = int(std::floor(kMeshStep * j * sy)) - 2, y1 = int(std::ceil(kMeshStep * (j + 1) * sy)) + 2;
            bool inked = false;
            for (int y = y0; y <= y1 && !inked; y++) {
                // The margin can run past the picture, and % keeps the sign of a negative number,
                // hence the added height and second %. Row -2 of 512 becomes row 510.
                const unsigned char* row =
                    image.pixels + size_t((y % image.height + image.height) % image.height) * size_t(image.rowBytes);
                for (int x = x0; x <= x1 && !inked; x++) {
                    const unsigned char* p =
                        row + size_t((x % image.width + image.width) % image.width) * size_t(bytes);
                    // In a four-byte pixel only the first three bytes count; the fourth does not
                    // make a cell inked.
                    inked = bytes == 1 ? p[0] != 0 : (p[0] | p[1] | p[2]) != 0;
                }
            }
            e->inkedCells[size_t(j) * size_t(columns) + size_t(k)] = inked;
        }
}

// Carina, Puppis and Vela share one picture, as do Ophiuchus and Serpens.
const int* SharedArtwork(int entry, int* count)
{
    // These are positions in gArt, so they hold only while the index file keeps its order of
    // lines. Each group includes the entry asked about. An entry with a picture of its own gets
    // null and a count of 1, and the callers then use a one-element list.
    static const int kShip[3] = {16, 67, 84};
    static const int kSerpent[2] = {58, 75};
    for (int i : kShip)
        if (entry == i) return *count = 3, kShip;
    for (int i : kSerpent)
        if (entry == i) return *count = 2, kSerpent;
    *count = 1;
    return nullptr;
}

}  // namespace

const char* AsterismName(int index)
{
    // An index out of range gives an empty name here and a null figure in AsterismFigure.
    if (index < 0 || index >= kAsterismCount) return "";
    return LocalizeEngineString(kAsterisms[index].name);
}

const int16_t* AsterismFigure(int index)
{
    return index >= 0 && index < kAsterismCount ? kAsterisms[index].figure : nullptr;
}

int ReadConstellationArtIndex(const char* path, CSkyDatabase* database)
{
    // The table is filled once per process. Later calls succeed without opening the file until
    // ClearConstellationArtIndex has emptied it.
    if (gArtCount > 0) return 1;
    int64_t position = 0, size = 0;
    FILE* file = path ? OpenFileWithSize(path, "r", &position, &size) : nullptr;
    if (!file) return 0;
    char line[256];
    while (gArtCount < kArtworkCount && std::ftell(file) < size && std::fgets(line, sizeof line, file)) {
        ArtEntry e = {};
        int16_t hr[3] = {0, 0, 0};
        // A complete line yields 12 fields: the picture's name, its width and height, then HR
        // number, x and y for each of three stars.
        const int fields = std::sscanf(line, "%255s%d%d%hd%lf%lf%hd%lf%lf%hd%lf%lf", e.image, &e.width, &e.height,
                                       &hr[0], &e.anchors[0].x, &e.anchors[0].y, &hr[1], &e.anchors[1].x,
                                       &e.anchors[1].y, &hr[2], &e.anchors[2].x, &e.anchors[2].y);
        // A blank line is passed over and takes no place in the table.
        if (fields < 1) continue;
        // The picture's file name must begin with the three-letter abbreviation, since that is
        // what finds the constellation below.
        std::memcpy(e.abbreviation, e.image, 3);
        e.abbreviation[3] = 0;
        Vector3 sum = {0, 0, 0};
        int found = 0;
        // Anchors are looked up only for a complete line with a database at hand; otherwise found
        // stays 0 and the entry gets no mesh.
        for (int k = 0; k < 3 && fields == 12 && database; k++) {
            e.anchors[k].hr = hr[k];
            CStar* star = hr[k] > 0 ? database->getStarByHRNumber(hr[k]) : nullptr;
            if (!star) continue;
            double p[3];
            star->getCatalogPosition(p);
            Vector3 v = {p[0], p[1], p[2]};
            // Unit length gives the three stars equal weight in the plate centre, whatever the
            // length of their catalogue vectors.
            VectorNormalize(&v);
            double r;
            CartesianToSpherical(&v, &e.anchors[k].ra, &e.anchors[k].dec, &r);
            VectorAdd(&sum, &v, &sum);
            found++;
        }
        if (found == 3) {
            // The mean direction of the anchors serves as the tangent point, which keeps all three
            // near the middle of the projection.
            VectorScale(&sum, 1.0 / 3);
            double r;
            CartesianToSpherical(&sum, &e.centerRA, &e.centerDec, &r);
            if (FitPlate(&e)) BuildArtMesh(&e);
        }
        if (database)
            if (CConstellation* c = database->findConstellationByName(e.abbreviation)) e.number = c->getNumber();
        // Stored even without a mesh or number, because skipping it would shift the positions that
        // SharedArtwork relies on. The copy takes over the mesh pointer.
        gArt[gArtCount++] = e;
    }
    std::fclose(file);
    return 1;
}

void ClearConstellationArtIndex()
{
    // Only the meshes are freed here, and the texture records are then overwritten. Textures must
    // be released beforehand through releaseConstellationArtTextures, while the table still holds
    // them.
    for (int i = 0; i < gArtCount; i++) FreeMeshGrid(gArt[i].mesh);
    std::fill(std::begin(gArt), std::end(gArt), ArtEntry{});
    gArtCount = 0;
}

int ConstellationArtCount() { return gArtCount; }
bool ConstellationArtHasMesh(int entry) { return entry >= 0 && entry < gArtCount && gArt[entry].mesh; }

CConstellation* CSkyChart::constellationRecord(int index)
{
    CSkyDatabase* db = mechanics_.database();
    CSkyDataFile* file = db ? db->getConstellationsFile() : nullptr;
    CSkyDataRegion* root = file ? file->root() : nullptr;
    // The sign is tested before the index is converted to unsigned for the range test below.
    if (!root || index < 0) return nullptr;
    // The region is loaded on first use, before its object count is consulted.
    if (!root->isLoaded() && file->loadRegion(root) < 0) return nullptr;
    if (uint32_t(index) >= root->objectCount()) return nullptr;
    return AsConstellation(root->object(uint32_t(index)));
}

CConstellation* CSkyChart::constellationByNumber(int number)
{
    // Records normally sit at number - 1, which makes this a direct access. The number is checked
    // all the same, and the database is searched when the record there is a different one.
    CConstellation* c = constellationRecord(number - 1);
    if (c && c->getNumber() == number) return c;
    return mechanics_.database() ? mechanics_.database()->findConstellationByNumber(number) : nullptr;
}

bool CSkyChart::isConstellationInView(CConstellation* c)
{
    const Vector3 centre = ObjectDirection(c);
    // True while a circle around the field and one around the constellation overlap. With a field
    // diagonal of 60 degrees and a diameter of 20, the centre may be up to 40 degrees away. The
    // negation makes an angle that is NaN count as in view.
    return !(mechanics_.angleFromCenter(&centre) > mechanics_.getFieldDiagonal() / 2 + c->getAngularDiameter() / 2);
}

const int16_t* CSkyChart::constellationFigure(CConstellation* c, bool modern, int* length)
{
    const int index = c->getNumber() - 1;
    const int16_t* figure = modern ? GetConstellationFigureAlt(index) : nullptr;
    *length = kConstellationFigureAltLength;
    // A constellation without a modern figure falls back to the standard one. The two tables have
    // different row lengths, so the length must always change with the pointer.
    if (!figure || figure[0] == 0) {
        figure = GetConstellationFigure(index);
        *length = kConstellationFigureLength;
    }
    return figure;
}

void CSkyChart::drawConstellationFigure(CConstellation* c, bool modern)
{
    int length = 0;
    const int16_t* figure = constellationFigure(c, modern, &length);
    if (figure) strokeStarFigure(figure, length);
}

void CSkyChart::strokeStarFigure(const int16_t* figure, int length)
{
    CSkyDatabase* db = mechanics_.database();
    // Stops at the closing zero or at the row's length, so a row filled to the end is not overrun.
    for (int i = 0; db && i < length && figure[i] != 0; i++) {
        CStar* star = db->getStarByHRNumber(std::abs(figure[i]));
        // A star missing from the database is passed over, and the line runs on to the next one
        // found.
        if (!star) continue;
        // The figure's layer computed its stars for this frame; a star never computed is now.
        Vector3 v = ObjectDirection(star);
        if (!IsFiniteVector(v)) {
            mechanics_.computeStar(star);
            v = ObjectDirection(star);
        }
        if (figure[i] < 0)
            moveTo(&v);
        else
            greatCircleTo(&v);
    }
    // The strokes are gathered into one path and drawn together here.
    strokePath();
}

void CSkyChart::drawConstellationBoundary(CConstellation* c)
{
    strokeClosedOutline(c->getPointCount(), [c](int i, double* p) { return c->getPoint(i, p); });
}

void CSkyChart::fillConstellation(CConstellation* c)
{
    const int n = c->getPointCount();
    // The polygon buffer belongs to the painter and is shared, so points left from an earlier
    // shape must be dropped first.
    painter_.vertices.polygonCount = 0;
    for (int i = 0; i < n; i++) {
        double p[3];
        if (!c->getPoint(i, p)) continue;
        const Vector3 v = {p[0], p[1], p[2]};
        addPolygonPoint(&v);
    }
    fillPolygon(true);
}

void CSkyChart::drawAsterismFigure(int index)
{
    const int16_t* figure = AsterismFigure(index);
    // 16 is the size of the figure array in AsterismRow.
    if (figure) strokeStarFigure(figure, 16);
}

// ---- Artwork

bool CSkyChart::isArtworkVisible(int entry)
{
    int count = 0;
    const int* shared = SharedArtwork(entry, &count);
    const int single[1] = {entry};
    if (!shared) shared = single;
    // One visible member is enough to keep a shared picture, so its entries appear and disappear
    // together.
    for (int k = 0; k < count; k++) {
        const int i = shared[k];
        if (i >= gArtCount || !gArt[i].mesh || !gArt[i].number) continue;
        CConstellation* c = constellationByNumber(gArt[i].number);
        if (!c) continue;
        // A selected constellation skips the distance test, but its picture must still reach into
        // the view. Records are numbered from 0 in the selection and constellations from 1.
        const bool selected = selection_.id.file == kConstellationsFile && selection_.id.index == gArt[i].number - 1;
        const Vector3 centre = ObjectDirection(c);
        if (!selected && mechanics_.angleFromCenter(&centre) > c->getAngularDiameter() / 2 + kArtworkMargin) continue;
        MeshGrid* m = gArt[i].mesh;
        // The corners are copies, so this test leaves the mesh's own vertices untouched;
        // drawArtwork projects the whole mesh later.
        MeshVertex corners[4] = {m->vertices[0][0], m->vertices[0][m->columns - 1],
                                 m->vertices[m->rows - 1][m->columns - 1], m->vertices[m->rows - 1][0]};
        for (MeshVertex& v : corners) mechanics_.projectWithDepth(&v.position, &v.screenX, &v.screenY, &v.depth);
        if (triangleInView(&corners[0], &corners[1], &corners[2]) ||
            triangleInView(&corners[2], &corners[3], &corners[0]))
            return true;
    }
    return false;
}

float CSkyChart::artworkFade(int entry)
{
    int count = 0;
    const int* shared = SharedArtwork(entry, &count);
    const int single[1] = {entry};
    if (!shared) shared = single;
    float fade = 0;
    for (int k = 0; k < count; k++) {
        const int i = shared[k];
        if (i >= gArtCount || !gArt[i].number) continue;
        CConstellation* c = constellationByNumber(gArt[i].number);
        if (!c) continue;
        const Vector3 centre = ObjectDirection(c);
        // In degrees: full strength while the view centre is within the constellation's radius,
        // falling to 0 over the next 10. With a diameter of 30 and a distance of 20, (15 + 10 -
        // 20) / 10 = 0.5.
        const double f =
            (c->getAngularDiameter() / 2 / kDegToRadFull + 10 - mechanics_.angleFromCenter(&centre) / kDegToRadFull) /
            10;
        // The strongest member sets the fade, so the entries of a shared picture are equally
        // bright and show no step between them.
        fade = std::max(fade, float(std::clamp(f, 0.0, 1.0)));
    }
    return fade;
}

void CSkyChart::drawConstellationArt()
{
    if (mechanics_.getDisplayFOV() < kDegToRadFull || gArtCount == 0) return;
    // From this level of daylight on, the factor in drawArtwork is 0, so no picture needs to be
    // loaded or tested.
    if (isObserverUnderAtmosphere() && layers_->sky.state.daylight > 0.5f) return;
    for (int i = 0; i < gArtCount; i++) {
        ArtEntry& e = gArt[i];
        if (!isArtworkVisible(i)) {
            // Pictures out of view give up their textures, which limits texture memory to those
            // near the view.
            releaseTexture(&e.texture);
            continue;
        }
        // Must come before the loaded test, which then finds the texture gone and reads the
        // picture again in this same pass.
        if (frame_.reloadTextures) releaseTexture(&e.texture);
        if (!TextureIsLoaded(&e.texture)) {
            char path[kImageDirectorySize + 300];
            std::snprintf(path, sizeof path, "%s/Constellations/%s", imageDirectory_, e.image);
            e.texture = {};
            if (GImage* image = GImageReadFile(path, painter_.maxTextureSize)) {
                // Done once per entry, while the pixels are still in memory. The result describes
                // the picture in mesh cells, so it stays valid when the texture is released and
                // read again.
                if (e.inkedCells.empty() && e.mesh) FindInkedCells(&e, *image);
                makeTexture(&e.texture, image, painter_.colorStyle != ChartColorStyle::kFullColor);
                GImageFree(image);
            }
        }
        if (TextureIsLoaded(&e.texture)) drawArtwork(i);
    }
}

void CSkyChart::drawArtwork(int entry)
{
    if (entry < 0 || entry >= gArtCount) return;
    ArtEntry& e = gArt[entry];
    CConstellation* c = e.number ? constellationByNumber(e.number) : nullptr;
    if (!c) return;
    // Artwork fades with zoom: nothing at a field of 10 degrees, half at 15, full from 20.
    // Narrower fields give a negative value, which the tests below reject.
    double a = std::min((mechanics_.getDisplayFOV() / kDegToRadFull - 10) / 10, 1.0);
    // A daylight of 0.25 halves the strength, and 0.5 or more removes the picture.
    if (isObserverUnderAtmosphere()) a *= std::clamp(1 - 2 * double(layers_->sky.state.daylight), 0.0, 1.0);
    const bool selected = selection_.id.file == kConstellationsFile && selection_.id.index == e.number - 1;
    float color[3];
    // A selected constellation gets a fixed grey, even with constellations switched off; here the
    // strength only decides whether it is drawn.
    if (selected) {
        if (a <= 0) return;
        SetColorRGB(color, 0.5f, 0.5f, 0.5f);
    } else {
        // The weaker of the two fades applies, rather than their product.
        a = std::min(a, double(artworkFade(entry)));
        if (a <= 0 || !document_.showConstellations) return;
        ScaleColorClamped(color, style_.constellationArtColor, float(a) * document_.constellationIntensity);
    }
    // The zodiac filter also holds for a selected constellation. Without a mesh, neither picture
    // nor name is drawn.
    if ((document_.zodiacConstellationsOnly && !c->isZodiacal()) || !e.mesh) return;

    // Brings the vertices' screen positions up to date for the current view; the triangles below
    // are built from them.
    projectMesh(e.mesh);
    TextureBatch batch = {kBatchAdditive, {0, 0, 0}, {}};
    // Mesh texture coordinates are image pixels, whatever size the texture was loaded at.
    const TextureData pixels = {e.texture.texture, uint64_t(e.width), uint64_t(e.height)};
    beginTextureBatch(&batch, &pixels);
    styleColor(color, batch.tint);
    MeshGrid* m = e.mesh;
    const size_t cells = size_t(m->rows - 1) * size_t(m->columns - 1);
    for (int j = 0; j + 1 < m->rows; j++)
        for (int k = 1; k < m->columns; k++) {
            // The flags are used only when there is one per cell; otherwise the whole picture is
            // drawn. The loop runs over right-hand columns, so the cell is k - 1.
            if (e.inkedCells.size() == cells && !e.inkedCells[size_t(j) * size_t(m->columns - 1) + size_t(k - 1)])
                continue;
            // The two triangles share the diagonal from the cell's first corner to the opposite
            // one, so they cover it without gap or overlap.
            addMeshTriangle(&batch, &m->vertices[j][k - 1], &m->vertices[j][k], &m->vertices[j + 1][k]);
            addMeshTriangle(&batch, &m->vertices[j + 1][k], &m->vertices[j + 1][k - 1], &m->vertices[j][k - 1]);
        }
    drawTextureBatch(&batch);

    const Vector3 centre = ObjectDirection(c);
    float x, y;
    if ((selected || document_.showConstellationNames) && mechanics_.project(&centre, &x, &y)) {
        float name[3];
        styleColor(style_.constellationNameColor, name);
        setColor(name[0], name[1], name[2], 1);
        setLabelFont(selected ? "Arial-BoldMT" : "Arial", style_.starNameFontSize);
        drawLabelAround(document_.showConstellationAbbreviations ? c->getAbbreviation() : c->getLocalizedName(), 1, 1,
                        x, y, 0);
        // Sets the regular face again, so that labels drawn later do not inherit the bold one.
        setLabelFont("Arial", style_.starNameFontSize);
    }
}

void CSkyChart::releaseConstellationArtTextures(bool)
{
    // Meshes and cell flags stay in the table, so the next drawConstellationArt has only to read
    // the pictures again.
    for (int i = 0; i < gArtCount; i++) releaseTexture(&gArt[i].texture);
}

// ---- Hit tests

int CSkyChart::findConstellationAt(float x, float y, SkyObjectID* id)
{
    Vector3 v;
    CSkyDatabase* db = mechanics_.database();
    // A screen point that corresponds to no direction on the sky belongs to no constellation.
    if (!db || !mechanics_.screenToFundamental(&v, x, y)) return 0;
    const int number = GetConstellationAtPosition(&v);
    CConstellation* c = number > 0 ? db->findConstellationByNumber(number) : nullptr;
    // Constellations that the database's current criteria exclude are not reported as hits.
    if (!c || !db->objectMatchesCriteria(c)) return 0;
    // The index is the number less 1, the form that constellationRecord and the selection tests
    // expect. A caller that wants only the answer may pass a null id.
    if (id) db->makeSkyObjectID(id, kConstellationsFile, 0, uint16_t(number - 1), c);
    return 1;
}

bool CSkyChart::isPointInConstellation(float x, float y, CConstellation* c)
{
    Vector3 v;
    // The test follows the sky position under the point, not the drawn figure or artwork, and a
    // null constellation gives false.
    return c && mechanics_.screenToFundamental(&v, x, y) && GetConstellationAtPosition(&v) == c->getNumber();
}
