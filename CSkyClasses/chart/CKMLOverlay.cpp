/*
 * Collects lines, bands, markers and labels as unit vectors on the globe and draws all but the
 * labels from parallel arrays of screen points. Each added point appends a slot to its screen
 * array, which has to be filled with projected coordinates before drawOverlay runs. Lines and
 * markers are cut out of their arrays by start indices, bands by index pairs. The GL program is
 * loaded by initShaders and, after a release, once more by the next draw.
 */
#include "CKMLOverlay.h"

#include "ChartMatrices.h"
#include "FrameFingerprint.h"
#include "GLErrorCheck.h"
#include "OrientationFrame.h"
#include "SkyConstants.h"

#include <cmath>
#include <cstring>

namespace {

constexpr const char* kSource = "CSkyClasses/CKMLOverlay";
// A macro, so that __LINE__ gives the line of the check itself.
#define OVERLAY_CHECK(label) CheckForOpenGLErrorAt(label, kSource, "drawOverlay", __LINE__)

constexpr double kDegrees = kPiFull / 180.0;

// Reserves the three floats that go with a new globe point; the zeros are placeholders until the
// point is projected.
void AppendScreenPoint(std::vector<float>* points) { points->insert(points->end(), {0.0f, 0.0f, 0.0f}); }

}  // namespace

// Latitude 0 and longitude 90 give (0, 1, 0); latitude 90 gives (0, 0, 1) up to rounding.
Vector3 GlobePoint(double latitude, double longitude)
{
    const double phi = latitude * kDegrees, lambda = longitude * kDegrees;
    return {cos(phi) * cos(lambda), cos(phi) * sin(lambda), sin(phi)};
}

CKMLOverlay::CKMLOverlay()
{
    lineStarts.reserve(50);
    lineStyles.reserve(25);
    pointStarts.reserve(10);
    pointStyles.reserve(10);
}

CKMLOverlay::~CKMLOverlay() { clear(); }

// Leaves the shader program, its folder and the saved GL state alone, so an emptied overlay can be
// filled and drawn again.
void CKMLOverlay::clear()
{
    for (auto* v : {&lineStarts, &polygonRanges, &pointStarts}) v->clear();
    for (auto* v : {&lineStyles, &polygonStyles, &pointStyles}) v->clear();
    for (auto* v : {&lineGlobePoints, &polygonGlobePoints, &pointGlobePoints, &labelGlobePoints}) v->clear();
    for (auto* v : {&lineScreenPoints, &polygonScreenPoints, &pointScreenPoints, &labelScreenPoints}) v->clear();
    labels.clear();
    linePointCount = 0;
    pointVertexCount = 0;
    memset(sourcePath, 0, sizeof sourcePath);
}

void CKMLOverlay::reset(int linePointReserve)
{
    // The source path is carried across clear(), which would wipe it.
    char path[kSourcePathSize];
    memcpy(path, sourcePath, sizeof path);
    clear();
    memcpy(sourcePath, path, sizeof path);
    // A negative count would turn into a huge size_t, so it reserves nothing.
    const size_t lines = linePointReserve > 0 ? size_t(linePointReserve) : 0;
    lineGlobePoints.reserve(lines);
    lineScreenPoints.reserve(3 * lines);
    pointGlobePoints.reserve(200);
    pointScreenPoints.reserve(600);
    polygonGlobePoints.reserve(1000);
    polygonScreenPoints.reserve(3000);
    lineStarts.reserve(50);
    lineStyles.reserve(25);
    pointStarts.reserve(10);
    pointStyles.reserve(10);
    labels.reserve(30);
}

// Must come before the line's points. Only the start is stored; a line ends where the next one
// starts or at linePointCount. Lines of 3 and 4 points give starts 0 and 3 and a count of 7.
void CKMLOverlay::beginLineString(const KMLStyle& style)
{
    lineStyles.push_back(style);
    lineStarts.push_back(linePointCount);
}

void CKMLOverlay::addLineStringPoint(double latitude, double longitude)
{
    lineGlobePoints.push_back(GlobePoint(latitude, longitude));
    AppendScreenPoint(&lineScreenPoints);
    linePointCount++;
}

// The three label arrays run in step, so index i means the same label in each, with its screen
// values at 3 * i.
void CKMLOverlay::addLabel(const KMLLabel& label)
{
    labels.push_back(label);
    labelGlobePoints.push_back(GlobePoint(label.latitude, label.longitude));
    AppendScreenPoint(&labelScreenPoints);
}

// Opens a pair in polygonRanges that endPolygonRing closes. Polygons of 4 and 6 points give 0, 4,
// 4, 10. Each begin needs exactly one end before the next begin, or the later pairs and styles
// shift against each other.
void CKMLOverlay::beginPolygon(const KMLStyle& style)
{
    polygonStyles.push_back(style);
    polygonRanges.push_back(int32_t(polygonGlobePoints.size()));
}

void CKMLOverlay::addPolygonPoint(double latitude, double longitude)
{
    polygonGlobePoints.push_back(GlobePoint(latitude, longitude));
    AppendScreenPoint(&polygonScreenPoints);
}

void CKMLOverlay::endPolygonRing() { polygonRanges.push_back(int32_t(polygonGlobePoints.size())); }

void CKMLOverlay::addPointMarker(const KMLStyle& style, double latitude, double longitude, double radius)
{
    pointStyles.push_back(style);
    pointStarts.push_back(pointVertexCount);
    OrientationFrame frame;
    ResetFrame(&frame);
    RotateFrame(&frame, float((latitude + 90) * kDegrees), 0, 1, 0);
    RotateFrame(&frame, float((longitude + 180) * kDegrees), 0, 0, 1);
    // F points at the marker's place, and R = U x F completes the frame. The circle is spanned by
    // R and U around F, so it lies in the plane touching the globe there, slightly outside the
    // unit sphere.
    const double F[3] = {frame.forward[0], frame.forward[1], frame.forward[2]};
    const double U[3] = {frame.up[0], frame.up[1], frame.up[2]};
    const double R[3] = {U[1] * F[2] - U[2] * F[1], U[2] * F[0] - U[0] * F[2], U[0] * F[1] - U[1] * F[0]};
    // The step is a full turn divided by 31, rounded up slightly. The loop therefore stops after i
    // = 30 with 31 points, and add(0) repeats the first as the 32nd to close the strip.
    constexpr double kStep = 0.20268340408802032, kFullTurn = kTwoPiFull;
    auto add = [&](double d) {
        const double c = cos(d) * radius, s = sin(d) * radius;
        pointGlobePoints.push_back(
            {F[0] + c * R[0] + s * U[0], F[1] + c * R[1] + s * U[1], F[2] + c * R[2] + s * U[2]});
        AppendScreenPoint(&pointScreenPoints);
        pointVertexCount++;
    };
    for (int i = 0; i * kStep < kFullTurn; i++) add(i * kStep);
    add(0);
}

// Markers or labels alone do not count, while a line string that was begun counts even without
// points.
bool CKMLOverlay::hasContent() const { return !polygonGlobePoints.empty() || !lineStarts.empty(); }

bool CKMLOverlay::initShaders(const std::string& folder)
{
    // Remembered before loading, because drawOverlay needs the folder for a later reload.
    shaderFolder_ = folder;
    shaderLoader = CShaderPairLoader::shared();
    // Binds vVertex to attribute 0, the index the draw methods use.
    program = shaderLoader->load(folder, "GlobeOverlay", {{0, "vVertex"}});
    if (!program) return false;
    mvMatrixLocation = glGetUniformLocation(program, "mvMatrix");
    projMatrixLocation = glGetUniformLocation(program, "projMatrix");
    colorLocation = glGetUniformLocation(program, "vColor");
    return mvMatrixLocation != -1 && projMatrixLocation != -1 && colorLocation != -1;
}

void CKMLOverlay::releaseShaders(bool deleteProgram)
{
    if (deleteProgram && program) glDeleteProgram(program);
    program = 0;
    // Allows drawOverlay one new attempt at loading.
    reloadTried_ = false;
}

// Needs a matching popRenderingState, since the saved state has room for one level only as used
// here.
void CKMLOverlay::pushRenderingState()
{
    saved_.save();
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
}

void CKMLOverlay::popRenderingState() { saved_.restore(); }

void CKMLOverlay::setColor(const KMLStyle& style) const
{
    glUniform4f(colorLocation, style.red, style.green, style.blue, style.alpha);
}

void CKMLOverlay::drawAllLines()
{
    if (lineStarts.empty()) return;
    // GL reads straight from the vector's memory, so the array must not grow between this call and
    // the draws.
    glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, 0, lineScreenPoints.data());
    for (size_t k = 0; k < lineStarts.size(); k++) {
        const int32_t first = lineStarts[k];
        const int32_t end = k + 1 < lineStarts.size() ? lineStarts[k + 1] : linePointCount;
        setColor(lineStyles[k]);
        glLineWidth(lineStyles[k].width + 1);
        FrameFingerprint::noteDraw(GL_LINE_STRIP, first, end - first);
        glDrawArrays(GL_LINE_STRIP, first, end - first);
    }
}

void CKMLOverlay::drawTriangleStrips()
{
    if (polygonGlobePoints.empty()) return;
    glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, 0, polygonScreenPoints.data());
    // Entries k and k + 1 bound one polygon and k / 2 is its style. A polygon without its end has
    // no second entry and is not drawn.
    for (size_t k = 0; k + 1 < polygonRanges.size() && k / 2 < polygonStyles.size(); k += 2) {
        setColor(polygonStyles[k / 2]);
        FrameFingerprint::noteDraw(GL_TRIANGLE_STRIP, polygonRanges[k], polygonRanges[k + 1] - polygonRanges[k]);
        glDrawArrays(GL_TRIANGLE_STRIP, polygonRanges[k], polygonRanges[k + 1] - polygonRanges[k]);
    }
}

void CKMLOverlay::drawAllPoints()
{
    if (pointStarts.empty()) return;
    // Markers have a fixed line width and ignore the one in their style; the width goes back to 1
    // at the end.
    glLineWidth(4);
    glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, 0, pointScreenPoints.data());
    for (size_t k = 0; k < pointStarts.size(); k++) {
        const int32_t first = pointStarts[k];
        const int32_t end = k + 1 < pointStarts.size() ? pointStarts[k + 1] : pointVertexCount;
        setColor(pointStyles[k]);
        FrameFingerprint::noteDraw(GL_LINE_STRIP, first, end - first);
        glDrawArrays(GL_LINE_STRIP, first, end - first);
    }
    glLineWidth(1);
}

void CKMLOverlay::drawOverlay(float width, float height)
{
    // The flag is set before the attempt, so a failing load is not repeated on each frame.
    if (!program && !shaderFolder_.empty() && !reloadTried_) {
        reloadTried_ = true;
        initShaders(shaderFolder_);
    }
    if (!program) return;
    pushRenderingState();
    OVERLAY_CHECK("after pushRenderingState");
    float projection[16], identity[16];
    // Bottom is height and top is 0, so y grows downward from the upper left corner, in pixels.
    // The wide depth range keeps the points' third value from clipping them.
    Matrix44fOrtho(projection, 0, width, height, 0, -10000, 10000);
    Matrix44fIdentity(identity);
    glUseProgram(program);
    OVERLAY_CHECK("after glUseProgram");
    glUniformMatrix4fv(mvMatrixLocation, 1, GL_FALSE, identity);
    OVERLAY_CHECK("after glUniformMatrix4fv(iUniformMVMatrix)");
    glUniformMatrix4fv(projMatrixLocation, 1, GL_FALSE, projection);
    OVERLAY_CHECK("after glUniformMatrix4fv(iUniformProjMatrix)");
    // Client-side arrays: no vertex array object and no buffer bound.
    glBindVertexArray(0);
    // With a buffer bound, GL would take the vectors' addresses as offsets into that buffer.
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    glEnableVertexAttribArray(0);
    OVERLAY_CHECK("after glEnableVertexAttribArray");
    drawAllLines();
    OVERLAY_CHECK("after drawAllLines");
    drawTriangleStrips();
    OVERLAY_CHECK("after drawTriangleStrips");
    drawAllPoints();
    OVERLAY_CHECK("after drawAllPoints");
    // Left enabled, attribute 0 would still point into these vectors in later draws.
    glDisableVertexAttribArray(0);
    OVERLAY_CHECK("after glDisableVertexAttribArray");
    popRenderingState();
    OVERLAY_CHECK("after popRenderingState");
}
