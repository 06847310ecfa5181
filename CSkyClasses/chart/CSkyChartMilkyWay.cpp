// The Milky Way behind everything else: as its outline (the band's edges and the Magellanic
// Clouds drawn as lines), or as an all-sky image in galactic coordinates laid on a 5-degree
// sphere mesh, added onto the sky and faded out in narrow fields, by daylight and as the
// observer leaves the Galaxy.
#include "ChartLayers.h"
#include "CSkyChart.h"
#include "EngineStrings.h"
#include "MilkyWayOutline.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

namespace {

// Image files of the styles 2 to 13, below the image folder.
constexpr const char* kMilkyWayFiles[] = {
    "/MilkyWay/Filled-Ostrel.png",
    "/MilkyWay/Visible-Sandivor.jpg",
    "/MilkyWay/H-Alpha-Quorvale.jpg",
    "/MilkyWay/Infrared-2MASS.jpg",
    "/MilkyWay/Infrared-WISE.jpg",
    "/MilkyWay/Infrared-IRAS-COBE.jpg",
    "/MilkyWay/Microwave-CMB-Planck.jpg",
    "/MilkyWay/Radio-Bretone.jpg",
    "/MilkyWay/Radio-LAB.jpg",
    "/MilkyWay/XRay-ROSAT.jpg",
    "/MilkyWay/GammaRay-Fermi.jpg",
    "/MilkyWay/Microwave-CMB-Planck-ColorCoded.jpg",
};

// The image in use, the path it came from and its mesh: one for the process, as the image is
// the same for every chart.
struct MilkyWayImage {
    TextureData texture = {};
    char path[CSkyChart::kImageDirectorySize] = "";
    MeshGrid* mesh = nullptr;
};
MilkyWayImage gMilkyWay;

// The outline table as unit vectors, filled on first use; headers keep their two numbers.
float gOutlineVectors[kMilkyWayOutlineEntries][3];
bool gOutlineConverted = false;

bool IsOutlineHeader(const int32_t* e) { return std::abs(e[0]) < 400 && std::abs(e[1]) < 400; }

}  // namespace

const float (*CSkyChart::milkyWayOutlineVectors())[3]
{
    if (!gOutlineConverted) {
        for (int i = 0; i < kMilkyWayOutlineEntries; i++) {
            const int32_t* e = kMilkyWayOutline[i];
            float* v = gOutlineVectors[i];
            if (IsOutlineHeader(e)) {
                v[0] = float(e[0]);
                v[1] = float(e[1]);
                v[2] = 0;
                continue;
            }
            const double ra = e[0] / 1000.0 * kDegToRad, dec = e[1] / 1000.0 * kDegToRad;
            v[0] = float(cos(dec) * cos(ra));
            v[1] = float(cos(dec) * sin(ra));
            v[2] = float(sin(dec));
        }
        gOutlineConverted = true;
    }
    return gOutlineVectors;
}

void CSkyChart::drawMilkyWayOutline()
{
    SkyLight& skyLight = layers_->sky.state;
    const float(*table)[3] = milkyWayOutlineVectors();
    float color[3];
    ScaleColorClamped(color, milkyWayColor, document_.milkyWayIntensity);
    if (isObserverUnderAtmosphere()) BlendColors(color, color, skyLight.color, skyLight.daylight);
    // An outline no brighter than the sky behind it would not show.
    if (color[0] + color[1] + color[2] <= skyLight.color[0] + skyLight.color[1] + skyLight.color[2]) return;
    styleColor(color, color);
    setColor(color[0], color[1], color[2], 1);
    setLineWidth(1.5f);
    painter_.pen.thickLines = true;

    int entry = 0;
    for (int c = 0; c < kMilkyWayOutlineContours && entry < kMilkyWayOutlineEntries; c++) {
        const int count = int(table[entry][0]), skip = int(table[entry][1]);
        if (skip <= 0 || entry + count >= kMilkyWayOutlineEntries) break;
        for (int k = 1; k <= count; k++) {
            const float* f = table[entry + k];
            const Vector3 v = {f[0], f[1], f[2]};
            if (k == 1)
                moveTo(&v);
            else
                lineTo(&v);
        }
        strokePath();
        entry += skip;
    }
}

const TextureData& CSkyChart::milkyWayImageTexture() { return gMilkyWay.texture; }

void CSkyChart::releaseMilkyWayTextures(bool)
{
    releaseTexture(&gMilkyWay.texture);
    gMilkyWay.path[0] = 0;
}

void CSkyChart::drawMilkyWayImage()
{
    const int style = document_.milkyWayStyle;
    if (style < 2 || style > 13) return;
    char path[kImageDirectorySize];
    SafeStrCopy(path, imageDirectory_, sizeof path);
    SafeStrCat(path, kMilkyWayFiles[style - 2], sizeof path);
    if (strcmp(path, gMilkyWay.path) != 0 || frame_.reloadTextures) {
        releaseTexture(&gMilkyWay.texture);
        FreeMeshGrid(gMilkyWay.mesh);
        gMilkyWay.mesh = nullptr;
    }
    if (!TextureIsLoaded(&gMilkyWay.texture)) {
        loadTexture(&gMilkyWay.texture, path);
        if (!TextureIsLoaded(&gMilkyWay.texture)) return;
    }
    SafeStrCopy(gMilkyWay.path, path, sizeof gMilkyWay.path);

    float f = 1;
    if (document_.milkyWayFades) f = std::min(static_cast<float>((getDisplayFOV() * kRadToDeg - 1) / 9), 1.0f);
    f *= document_.milkyWayIntensity;
    if (isObserverUnderAtmosphere()) f *= std::clamp(1 - 2 * layers_->sky.state.daylight, 0.0f, 1.0f);
    const double parsecs = VectorLength(&observerPosition_) / kAUPerParsec;
    if (document_.milkyWayParticleGalaxy == 1 && parsecs > 1000)
        f *= static_cast<float>(std::clamp((2000 - parsecs) / 1000, 0.0, 1.0));
    if (f < 0) return;

    const TextureData& texture = gMilkyWay.texture;
    if (!gMilkyWay.mesh) {
        // Seen from inside: longitude grows to the left. The visible-light and filled maps start
        // their longitudes a sixth of the width later than the others.
        const Vector3 round = {0, 0, 0};
        gMilkyWay.mesh = MakeSphereMesh(-72, &round, 1, double(texture.width), double(texture.width) / 2);
        if (!gMilkyWay.mesh) return;
        RotateMesh(gMilkyWay.mesh, &galacticMatrix(), true);
        if (style <= 3) OffsetMeshTexCoords(gMilkyWay.mesh, -float(texture.width) / 6, 0);
    }
    MeshGrid* mesh = gMilkyWay.mesh;
    for (int i = 0; i < mesh->rows; i++)
        for (int j = 0; j < mesh->columns; j++) {
            MeshVertex& v = mesh->vertices[i][j];
            v.visible = projectWithDepth(&v.position, &v.screenX, &v.screenY, &v.depth);
        }

    TextureBatch batch = {kBatchAdditive, {f, f, f}, {}};
    beginTextureBatch(&batch, &texture);
    MeshVertex** m = mesh->vertices;
    auto cell = [&](int r, int c) { addMeshCell(&batch, m[r][c], m[r][c + 1], m[r + 1][c + 1], m[r + 1][c]); };
    if (style <= 3) {
        // Only the band within 30 degrees of the galactic equator, and the bulge's southern edge.
        for (int r = 12; r <= 23; r++)
            for (int c = 0; c < 72; c++) cell(r, c);
        for (int r = 24; r <= 26; r++)
            for (int c = 50; c <= 53; c++) cell(r, c);
        for (int r = 26; r <= 27; r++)
            for (int c = 47; c <= 48; c++) cell(r, c);
    } else {
        for (int r = 1; r <= 34; r++)
            for (int c = 0; c < 72; c++) cell(r, c);
        for (int k = 1; k <= 72; k++) {
            if (m[0][k].visible && m[1][k].visible && m[1][k - 1].visible)
                addMeshTriangle(&batch, &m[0][k], &m[1][k], &m[1][k - 1]);
            if (m[35][k - 1].visible && m[35][k].visible && m[36][k].visible)
                addMeshTriangle(&batch, &m[35][k - 1], &m[35][k], &m[36][k]);
        }
    }
    drawTextureBatch(&batch);
}
