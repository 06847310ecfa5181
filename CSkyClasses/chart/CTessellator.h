// The polygon tessellator of the chart: libGLU's tessellator with the painter's callbacks, kept in
// a source of its own because GLU's header brings the desktop GL declarations, which clash with
// OpenGL ES. Non-zero winding; every reported primitive, vertex, crossing and error goes back to
// the painter.
#pragma once

class ChartPainter;
struct Vector3;

class CTessellator {
public:
    // Null when GLU cannot make a tessellator.
    static CTessellator* create();
    ~CTessellator();

    // Tessellates one contour of count points (three doubles each, x, y, 0).
    void tessellate(ChartPainter* painter, Vector3* points, int count);

private:
    CTessellator() = default;
    void* tess_ = nullptr;
};
