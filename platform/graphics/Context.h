#pragma once

// A 2-D drawing context on a Bitmap, over Cairo: a current path (lines, arcs, curves,
// rectangles, rounded rectangles, ellipses) that a fill, stroke or clip consumes; a graphics
// state (colours, line width, dash, caps, joins, global alpha, blend mode, clip, transform)
// that save and restore push and pop; images and text drawn at the transform in force.
//
// User space starts as the bitmap's pixels, origin at the top-left corner, y downwards.
// flipVertically() turns it into a y-up space with the origin at the bottom-left corner, as
// code written for bottom-up bitmaps expects. Text always comes out upright on the bitmap, also
// in a flipped space; images follow the transform (their first row goes to the rectangle's
// minimum-y edge).

#include "Bitmap.h"
#include "Font.h"
#include "GraphicsTypes.h"
#include "TextLayout.h"

#include <span>
#include <string_view>
#include <vector>

typedef struct _cairo cairo_t;

namespace gfx {

enum class LineCap { Butt, Round, Square };
enum class LineJoin { Miter, Round, Bevel };
enum class FillRule { NonZero, EvenOdd };
enum class PathMode { Fill, EvenOddFill, Stroke, FillStroke, EvenOddFillStroke };
enum class ArcDirection { IncreasingAngle, DecreasingAngle };
enum class ImageInterpolation { Smooth, Nearest };

enum class BlendMode {
    Normal,  // source over destination
    Multiply,
    Overlay,
    SourceAtop,  // source only where the destination is opaque, keeping its alpha
    DestinationIn,  // keeps the destination where the source is opaque
    Copy,  // replaces the destination
    Clear,
};

class Context {
public:
    // Draws into the bitmap, which must outlive the context; a null bitmap gives a context in
    // which every operation does nothing.
    explicit Context(Bitmap& target);
    ~Context();
    Context(const Context&) = delete;
    Context& operator=(const Context&) = delete;

    bool isValid() const { return cr_ != nullptr; }
    Size targetSize() const { return size_; }

    // State stack.
    void save();
    void restore();

    // Transforms, applied before the current one (they change user space, as in any 2-D API).
    // One with a non-finite number is ignored; one that collapses user space (a zero scale)
    // makes everything up to the matching restore draw nothing.
    void translate(double x, double y);
    void scale(double sx, double sy);
    void rotate(double radians);
    void concat(const Matrix& m);
    void flipVertically();  // y up, origin at the bitmap's bottom-left corner
    Matrix transform() const;  // user space to bitmap pixels

    // Path construction (coordinates in user space at the time of the call).
    void beginPath();
    void moveTo(double x, double y);
    void lineTo(double x, double y);
    void curveTo(double c1x, double c1y, double c2x, double c2y, double x, double y);
    void quadCurveTo(double cx, double cy, double x, double y);
    // An arc around (cx, cy) from angle a0 to a1 (radians from the x axis toward the y axis),
    // joined to the current point by a line when there is one.
    void arc(double cx, double cy, double radius, double a0, double a1,
             ArcDirection direction = ArcDirection::IncreasingAngle);
    // A line from the current point toward (x1, y1) ending in an arc of the radius that turns
    // toward (x2, y2), tangent to both lines (the rounded corner of two segments).
    void arcTo(double x1, double y1, double x2, double y2, double radius);
    void closePath();
    void addRect(const Rect& r);
    void addRoundedRect(const Rect& r, double radius);
    void addEllipse(const Rect& r);
    void addLines(std::span<const Point> points);  // a polyline: moveTo the first, lineTo the rest
    bool hasCurrentPoint() const;

    // Painting the current path, which is consumed.
    void fill(FillRule rule = FillRule::NonZero);
    void stroke();
    void drawPath(PathMode mode);
    void fillRect(const Rect& r);
    void strokeRect(const Rect& r);
    void clearRect(const Rect& r);  // transparent black, whatever the blend mode
    void fillEllipse(const Rect& r);
    void strokeEllipse(const Rect& r);
    void strokeLine(Point a, Point b);

    // Clipping: intersects the clip with the current path (consumed) or a rectangle.
    void clip(FillRule rule = FillRule::NonZero);
    void clipToRect(const Rect& r);

    // Graphics state.
    void setFillColor(const Color& c);
    void setStrokeColor(const Color& c);
    Color fillColor() const;
    Color strokeColor() const;
    void setLineWidth(double width);
    double lineWidth() const;
    void setLineCap(LineCap cap);
    void setLineJoin(LineJoin join);
    void setMiterLimit(double limit);
    // Dash lengths alternate on, off, ...; an empty list draws solid lines.
    void setLineDash(double phase, std::span<const double> lengths);
    void setAlpha(double alpha);  // multiplies everything painted
    void setBlendMode(BlendMode mode);
    void setShouldAntialias(bool on);
    void setImageInterpolation(ImageInterpolation interpolation);

    // Images: the bitmap stretched into the rectangle.
    void drawImage(const Bitmap& image, const Rect& into);

    // Text in the fill colour. drawText starts a single line at a baseline point and returns
    // its advance; drawLayout puts a layout's top-left corner at a point; drawTextInRect wraps
    // text to the rectangle's width, drops lines below its bottom and aligns each line.
    double drawText(std::string_view text, const Font& font, Point baselineStart);
    void drawLayout(const TextLayout& layout, Point topLeft);
    void drawTextInRect(std::string_view text, const Font& font, const Rect& rect,
                        TextAlignment alignment = TextAlignment::Left);

    cairo_t* native() const { return cr_; }

private:
    struct State {
        Color fill = Color::black();
        Color stroke = Color::black();
        double alpha = 1;
        ImageInterpolation interpolation = ImageInterpolation::Smooth;
        // Set by a transform that collapses user space (a zero scale): nothing is drawn until
        // the state is restored, as nothing could be seen.
        bool collapsed = false;
    };

    bool drawable() const { return cr_ && !state_.collapsed; }
    void applyTransform(const Matrix& m);
    void setSource(const Color& c);
    void paintPath(bool fill, bool stroke, FillRule rule);
    void showLayout(PangoLayout* layout, Point at, double yOffset);

    cairo_t* cr_ = nullptr;
    Size size_;
    State state_;
    std::vector<State> stack_;
};

}  // namespace gfx
