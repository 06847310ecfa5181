// Lines, filled bands, point markers and labels from a KML file, drawn over a globe (an eclipse
// path over the Earth). Points are kept as unit vectors of the Earth-fixed frame; the solar-system
// pass projects them onto the drawn globe each frame (filling the screen-point arrays) and calls
// drawOverlay, which draws them in screen pixels with the "GlobeOverlay" program.
#pragma once

#include "CShaderPairLoader.h"
#include "SavedGLState.h"
#include "SkyMath.h"

#include <GLES3/gl3.h>

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

// Colour (red, green, blue, alpha 0..1) and line width.
struct KMLStyle {
    float red, green, blue, alpha;
    float width;
};

struct KMLLabel {
    std::string name;
    double latitude, longitude;  // degrees
};

class CKMLOverlay {
public:
    static constexpr size_t kSourcePathSize = 1024;

    CKMLOverlay();
    ~CKMLOverlay();
    CKMLOverlay(const CKMLOverlay&) = delete;
    CKMLOverlay& operator=(const CKMLOverlay&) = delete;

    // Empties everything, the source path too.
    void clear();
    // Empties everything and makes room for the given number of line points (and fixed amounts
    // of the rest).
    void reset(int linePointReserve);

    void beginLineString(const KMLStyle& style);
    void addLineStringPoint(double latitude, double longitude);
    void addLabel(const KMLLabel& label);
    void beginPolygon(const KMLStyle& style);
    void addPolygonPoint(double latitude, double longitude);
    void endPolygonRing();
    // A circle of 32 points (the last closing it) of the given radius (unit-sphere units) around
    // the point.
    void addPointMarker(const KMLStyle& style, double latitude, double longitude, double radius);
    // A polygon point or a line string.
    bool hasContent() const;

    // Loads "GlobeOverlay" from folder + "/Planet/v300es/"; true when its uniforms are found.
    bool initShaders(const std::string& folder);
    // Gives the program up (a chart does so when it reloads its GL objects); the next draw loads
    // it again from the folder initShaders was given.
    void releaseShaders(bool deleteProgram);
    // Draws the screen points over a view of the given right and bottom edges.
    void drawOverlay(float width, float height);
    void pushRenderingState();
    void popRenderingState();
    void drawAllLines();
    void drawTriangleStrips();
    void drawAllPoints();

    char sourcePath[kSourcePathSize] = {};

    std::vector<int32_t> lineStarts;
    std::vector<KMLStyle> lineStyles;
    std::vector<Vector3> lineGlobePoints;
    std::vector<float> lineScreenPoints;  // three per point
    int32_t linePointCount = 0;

    std::vector<int32_t> polygonRanges;  // first and one-past-last point of each polygon
    std::vector<KMLStyle> polygonStyles;
    std::vector<Vector3> polygonGlobePoints;
    std::vector<float> polygonScreenPoints;

    std::vector<int32_t> pointStarts;
    std::vector<KMLStyle> pointStyles;
    std::vector<Vector3> pointGlobePoints;
    std::vector<float> pointScreenPoints;
    int32_t pointVertexCount = 0;

    std::vector<KMLLabel> labels;
    std::vector<Vector3> labelGlobePoints;
    std::vector<float> labelScreenPoints;  // x, y and 1 when the label's point faces the viewer

    std::shared_ptr<CShaderPairLoader> shaderLoader;
    GLuint program = 0;
    GLint colorLocation = -1, projMatrixLocation = -1, mvMatrixLocation = -1;

private:
    void setColor(const KMLStyle& style) const;

    std::string shaderFolder_;  // empty until initShaders
    bool reloadTried_ = false;  // a load after a release was tried (a failed one is not repeated)

    SavedGLState saved_;
};

// The unit vector of the Earth-fixed frame at a latitude and east longitude (degrees).
Vector3 GlobePoint(double latitude, double longitude);
