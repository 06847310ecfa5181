/*
 * Draws paths, images and text into a Bitmap through Cairo. Path calls add to Cairo's current
 * path, which painting or clipping then consumes. Colours, alpha and image interpolation live in
 * state_ and are applied at the moment of painting, while the matrix, clip, line style and blend
 * mode live in cr_; save() and restore() therefore move both together. Cairo contexts keep their
 * first error for good, so non-finite numbers and unusable matrices are stopped before they reach
 * it. A null target leaves cr_ null, and painting then does nothing.
 */
#include "Context.h"

#include <cairo.h>
#include <pango/pangocairo.h>

#include <algorithm>
#include <cmath>

namespace gfx {

namespace {

bool finite(double a) { return std::isfinite(a); }
bool finite(double a, double b) { return std::isfinite(a) && std::isfinite(b); }
bool finite(const Rect& r) { return finite(r.x, r.y) && finite(r.width, r.height); }

// Cairo takes its values in the order xx, yx, xy, yy, x0, y0, so x' = a * x + c * y + tx and y' =
// b * x + d * y + ty. transform() reads them back in the same order.
cairo_matrix_t toCairo(const Matrix& m)
{
    cairo_matrix_t c;
    cairo_matrix_init(&c, m.a, m.b, m.c, m.d, m.tx, m.ty);
    return c;
}

cairo_operator_t toCairo(BlendMode mode)
{
    switch (mode) {
    case BlendMode::Normal: return CAIRO_OPERATOR_OVER;
    case BlendMode::Multiply: return CAIRO_OPERATOR_MULTIPLY;
    case BlendMode::Overlay: return CAIRO_OPERATOR_OVERLAY;
    case BlendMode::SourceAtop: return CAIRO_OPERATOR_ATOP;
    case BlendMode::DestinationIn: return CAIRO_OPERATOR_DEST_IN;
    case BlendMode::Copy: return CAIRO_OPERATOR_SOURCE;
    case BlendMode::Clear: return CAIRO_OPERATOR_CLEAR;
    }
    // Reached only by a value outside the enumeration, which then blends as Normal.
    return CAIRO_OPERATOR_OVER;
}

cairo_fill_rule_t toCairo(FillRule rule)
{
    return rule == FillRule::EvenOdd ? CAIRO_FILL_RULE_EVEN_ODD : CAIRO_FILL_RULE_WINDING;
}

}  // namespace

Context::Context(Bitmap& target)
{
    if (target.isNull()) return;
    cairo_t* cr = cairo_create(target.surface());
    // cairo_create() returns a context in an error state rather than null, so the status decides.
    // cr_ is set only for a working one.
    if (cairo_status(cr) != CAIRO_STATUS_SUCCESS) {
        cairo_destroy(cr);
        return;
    }
    cr_ = cr;
    size_ = target.size();
    stack_.reserve(16);
}

Context::~Context()
{
    if (!cr_) return;
    // Finishes pending drawing, so that the bitmap's pixels are complete once the context is gone.
    cairo_surface_flush(cairo_get_target(cr_));
    cairo_destroy(cr_);
}

void Context::save()
{
    if (!cr_) return;
    // Each entry of stack_ pairs with one cairo_save(); pushing or popping one without the other
    // would put colours and matrix out of step.
    cairo_save(cr_);
    stack_.push_back(state_);
}

void Context::restore()
{
    // A restore() without a matching save() is ignored, since an unmatched cairo_restore() would
    // put the context into its lasting error state.
    if (!cr_ || stack_.empty()) return;
    cairo_restore(cr_);
    state_ = stack_.back();
    stack_.pop_back();
}

// Puts m in front of the current matrix, after checking that Cairo can work with the result. An
// unusable product leaves Cairo's matrix as it was and marks state_ as collapsed; as the flag is
// part of state_, restore() brings back the value it had at the matching save().
void Context::applyTransform(const Matrix& m)
{
    if (!drawable() || !finite(m.a, m.b) || !finite(m.c, m.d) || !finite(m.tx, m.ty)) return;
    cairo_matrix_t current, next, step = toCairo(m);
    cairo_get_matrix(cr_, &current);
    // The step acts on coordinates first and the current matrix after it: translate(10, 0)
    // followed by scale(2, 2) takes (1, 0) to (2, 0) and then to (12, 0).
    cairo_matrix_multiply(&next, &step, &current);
    // Cairo needs an invertible matrix. scale(0, 1) on an identity gives a determinant of 0, and
    // scaling both axes by 1e-7 gives 1e-14; both count as collapsed.
    double det = next.xx * next.yy - next.xy * next.yx;
    bool usable =
        finite(next.xx, next.yy) && finite(next.xy, next.yx) && finite(next.x0, next.y0) && std::fabs(det) > 1e-12;
    if (!usable) {
        state_.collapsed = true;
        return;
    }
    cairo_set_matrix(cr_, &next);
}

void Context::translate(double x, double y) { applyTransform(Matrix::translation(x, y)); }
void Context::scale(double sx, double sy) { applyTransform(Matrix::scaling(sx, sy)); }
void Context::rotate(double radians) { applyTransform(Matrix::rotation(radians)); }
void Context::concat(const Matrix& m) { applyTransform(m); }

void Context::flipVertically()
{
    // The order matters: the move is in unflipped units and the mirror follows inside it. On a
    // fresh context of height 100, y = 30 lands at 100 - 30 = 70.
    translate(0, size_.height);
    scale(1, -1);
}

Matrix Context::transform() const
{
    if (!cr_) return {};
    cairo_matrix_t m;
    cairo_get_matrix(cr_, &m);
    return {m.xx, m.yx, m.xy, m.yy, m.x0, m.y0};
}

void Context::beginPath()
{
    // Tests only cr_, so that an old path is dropped even where drawing is not possible.
    if (cr_) cairo_new_path(cr_);
}

void Context::moveTo(double x, double y)
{
    if (drawable() && finite(x, y)) cairo_move_to(cr_, x, y);
}

void Context::lineTo(double x, double y)
{
    if (drawable() && finite(x, y)) cairo_line_to(cr_, x, y);
}

void Context::curveTo(double c1x, double c1y, double c2x, double c2y, double x, double y)
{
    if (drawable() && finite(c1x, c1y) && finite(c2x, c2y) && finite(x, y))
        cairo_curve_to(cr_, c1x, c1y, c2x, c2y, x, y);
}

// Cairo has only cubic curves, so each cubic control point is set two thirds of the way from an
// end point to the quadratic one. From (0, 0) with control (3, 3) to (6, 0), they are (2, 2) and
// (4, 2).
void Context::quadCurveTo(double cx, double cy, double x, double y)
{
    if (!drawable() || !finite(cx, cy) || !finite(x, y)) return;
    // Without a current point the curve starts at its control point.
    if (!cairo_has_current_point(cr_)) cairo_move_to(cr_, cx, cy);
    double x0, y0;
    cairo_get_current_point(cr_, &x0, &y0);
    cairo_curve_to(cr_, x0 + 2.0 / 3.0 * (cx - x0), y0 + 2.0 / 3.0 * (cy - y0), x + 2.0 / 3.0 * (cx - x),
                   y + 2.0 / 3.0 * (cy - y), x, y);
}

void Context::arc(double cx, double cy, double radius, double a0, double a1, ArcDirection direction)
{
    if (!drawable() || !finite(cx, cy) || !finite(radius) || !finite(a0, a1) || radius < 0) return;
    if (direction == ArcDirection::IncreasingAngle)
        cairo_arc(cr_, cx, cy, radius, a0, a1);
    else
        cairo_arc_negative(cr_, cx, cy, radius, a0, a1);
}

// Rounds the corner at (x1, y1) with a circle touching both of its sides: a line to the first
// tangent point, then an arc to the second. From (0, 0) with corner (10, 0), second point (10, 10)
// and radius 2, the tangent points are (8, 0) and (10, 2) and the centre is (8, 2). The path ends
// at the second tangent point, not at (x2, y2).
void Context::arcTo(double x1, double y1, double x2, double y2, double radius)
{
    if (!drawable() || !finite(x1, y1) || !finite(x2, y2) || !finite(radius)) return;
    if (!cairo_has_current_point(cr_)) {
        cairo_move_to(cr_, x1, y1);
        return;
    }
    double x0, y0;
    cairo_get_current_point(cr_, &x0, &y0);
    // Unit vectors from the corner toward the current point and toward the second point.
    double ux = x0 - x1, uy = y0 - y1, vx = x2 - x1, vy = y2 - y1;
    double lu = std::hypot(ux, uy), lv = std::hypot(vx, vy);
    double cross = ux * vy - uy * vx;
    // With no radius, a side of no length or sides on one line there is no circle to fit, and the
    // divisions below would be by zero or close to it. Scaling the limit by both lengths makes it
    // a test of the angle, whatever the size of the shape.
    if (radius <= 0 || lu == 0 || lv == 0 || std::fabs(cross) < 1e-12 * lu * lv) {
        cairo_line_to(cr_, x1, y1);
        return;
    }
    ux /= lu, uy /= lu, vx /= lv, vy /= lv;
    // Rounding can push the product of two unit vectors slightly past 1, where acos() gives NaN;
    // hence the clamp.
    double half = std::acos(std::clamp(ux * vx + uy * vy, -1.0, 1.0)) / 2;  // half the corner angle
    double along = radius / std::tan(half);  // corner to tangent points
    // The sum of the unit vectors points along the bisector of the corner, on which the centre
    // lies.
    double bx = ux + vx, by = uy + vy, lb = std::hypot(bx, by);
    double centreDistance = radius / std::sin(half);
    double cx = x1 + bx / lb * centreDistance, cy = y1 + by / lb * centreDistance;
    double t1x = x1 + ux * along, t1y = y1 + uy * along, t2x = x1 + vx * along, t2y = y1 + vy * along;
    double a0 = std::atan2(t1y - cy, t1x - cx), a1 = std::atan2(t2y - cy, t2x - cx);
    cairo_line_to(cr_, t1x, t1y);
    // The short way round: the sense in which the path turns at the corner.
    if ((t1x - cx) * (t2y - cy) - (t1y - cy) * (t2x - cx) > 0)
        cairo_arc(cr_, cx, cy, radius, a0, a1);
    else
        cairo_arc_negative(cr_, cx, cy, radius, a0, a1);
}

void Context::closePath()
{
    if (drawable()) cairo_close_path(cr_);
}

void Context::addRect(const Rect& r)
{
    if (drawable() && finite(r)) cairo_rectangle(cr_, r.x, r.y, r.width, r.height);
}

void Context::addRoundedRect(const Rect& r, double radius)
{
    if (!drawable() || !finite(r) || !finite(radius)) return;
    // The radius is held to half the shorter side, so that the corners cannot overlap: a 10 x 4
    // rectangle asked for 5 gets 2.
    double rad = std::clamp(radius, 0.0, std::min(std::fabs(r.width), std::fabs(r.height)) / 2);
    if (rad == 0) {
        addRect(r);
        return;
    }
    // A negative width or height is turned into the same area measured from its smaller corner, as
    // the arcs below need positive sides.
    double x = std::min(r.x, r.maxX()), y = std::min(r.y, r.maxY());
    double w = std::fabs(r.width), h = std::fabs(r.height);
    // Starts a fresh subpath; otherwise cairo_arc() would draw a line from the previous point to
    // the first corner. The straight sides come from the lines Cairo adds between one arc and the
    // next.
    cairo_new_sub_path(cr_);
    cairo_arc(cr_, x + w - rad, y + rad, rad, -M_PI / 2, 0);
    cairo_arc(cr_, x + w - rad, y + h - rad, rad, 0, M_PI / 2);
    cairo_arc(cr_, x + rad, y + h - rad, rad, M_PI / 2, M_PI);
    cairo_arc(cr_, x + rad, y + rad, rad, M_PI, 3 * M_PI / 2);
    cairo_close_path(cr_);
}

void Context::addEllipse(const Rect& r)
{
    // A zero side is refused because it would make the scale below singular, which is an error in
    // Cairo.
    if (!drawable() || !finite(r) || r.width == 0 || r.height == 0) return;
    cairo_matrix_t saved;
    cairo_get_matrix(cr_, &saved);
    cairo_translate(cr_, r.x + r.width / 2, r.y + r.height / 2);
    cairo_scale(cr_, std::fabs(r.width) / 2, std::fabs(r.height) / 2);
    cairo_new_sub_path(cr_);
    cairo_arc(cr_, 0, 0, 1, 0, 2 * M_PI);
    cairo_close_path(cr_);
    // Cairo has already transformed the points it stored, so the ellipse keeps its shape. Putting
    // the matrix back before any stroke keeps the line width even all round.
    cairo_set_matrix(cr_, &saved);
}

void Context::addLines(std::span<const Point> points)
{
    if (points.empty()) return;
    // Points go through moveTo() and lineTo(), so a non-finite one is skipped and the line joins
    // its neighbours.
    moveTo(points[0].x, points[0].y);
    for (size_t i = 1; i < points.size(); ++i) lineTo(points[i].x, points[i].y);
}

bool Context::hasCurrentPoint() const { return cr_ && cairo_has_current_point(cr_); }

// Alpha is multiplied in at painting time, so setAlpha() also affects colours set earlier: a
// colour alpha of 0.5 under a global 0.5 paints at 0.25. Callers must have checked cr_.
void Context::setSource(const Color& c) { cairo_set_source_rgba(cr_, c.r, c.g, c.b, c.a * state_.alpha); }

// Fills first and strokes second, so the outline lies over the edge of the fill. Both calls
// preserve the path so that they can share it, and it is cleared at the end, or at once when
// nothing can be drawn, so that it does not leak into the next shape.
void Context::paintPath(bool fill, bool stroke, FillRule rule)
{
    if (!cr_) return;
    if (!drawable()) {
        cairo_new_path(cr_);
        return;
    }
    if (fill) {
        cairo_set_fill_rule(cr_, toCairo(rule));
        setSource(state_.fill);
        cairo_fill_preserve(cr_);
    }
    if (stroke) {
        setSource(state_.stroke);
        cairo_stroke_preserve(cr_);
    }
    cairo_new_path(cr_);
}

void Context::fill(FillRule rule) { paintPath(true, false, rule); }
void Context::stroke() { paintPath(false, true, FillRule::NonZero); }

void Context::drawPath(PathMode mode)
{
    switch (mode) {
    case PathMode::Fill: paintPath(true, false, FillRule::NonZero); break;
    case PathMode::EvenOddFill: paintPath(true, false, FillRule::EvenOdd); break;
    case PathMode::Stroke: paintPath(false, true, FillRule::NonZero); break;
    case PathMode::FillStroke: paintPath(true, true, FillRule::NonZero); break;
    case PathMode::EvenOddFillStroke: paintPath(true, true, FillRule::EvenOdd); break;
    }
}

void Context::fillRect(const Rect& r)
{
    beginPath();
    addRect(r);
    fill();
}

void Context::strokeRect(const Rect& r)
{
    beginPath();
    addRect(r);
    stroke();
}

void Context::clearRect(const Rect& r)
{
    if (!drawable() || !finite(r)) return;
    // The operator change is undone by the restore below. The current path is not part of Cairo's
    // saved state, so whatever the caller had begun is lost.
    cairo_save(cr_);
    cairo_set_operator(cr_, CAIRO_OPERATOR_CLEAR);
    cairo_new_path(cr_);
    cairo_rectangle(cr_, r.x, r.y, r.width, r.height);
    cairo_fill(cr_);
    cairo_restore(cr_);
}

void Context::fillEllipse(const Rect& r)
{
    beginPath();
    addEllipse(r);
    fill();
}

void Context::strokeEllipse(const Rect& r)
{
    beginPath();
    addEllipse(r);
    stroke();
}

void Context::strokeLine(Point a, Point b)
{
    beginPath();
    moveTo(a.x, a.y);
    lineTo(b.x, b.y);
    stroke();
}

// Cairo intersects the path with the existing clip, so the area can only shrink; widening it again
// takes a restore() to an earlier save(). cairo_clip() also consumes the path.
void Context::clip(FillRule rule)
{
    if (!cr_) return;
    if (!drawable()) {
        cairo_new_path(cr_);
        return;
    }
    cairo_set_fill_rule(cr_, toCairo(rule));
    cairo_clip(cr_);
}

// A rectangle with a non-finite value adds nothing to the path, and clipping to an empty path
// hides all later drawing until restore().
void Context::clipToRect(const Rect& r)
{
    beginPath();
    addRect(r);
    clip();
}

void Context::setFillColor(const Color& c) { state_.fill = c; }
void Context::setStrokeColor(const Color& c) { state_.stroke = c; }
Color Context::fillColor() const { return state_.fill; }
Color Context::strokeColor() const { return state_.stroke; }

void Context::setLineWidth(double width)
{
    // A negative width becomes 0, and a non-finite one leaves the previous width in force.
    if (cr_ && finite(width)) cairo_set_line_width(cr_, std::max(0.0, width));
}

double Context::lineWidth() const { return cr_ ? cairo_get_line_width(cr_) : 0; }

void Context::setLineCap(LineCap cap)
{
    if (!cr_) return;
    cairo_set_line_cap(cr_, cap == LineCap::Round    ? CAIRO_LINE_CAP_ROUND
                            : cap == LineCap::Square ? CAIRO_LINE_CAP_SQUARE
                                                     : CAIRO_LINE_CAP_BUTT);
}

void Context::setLineJoin(LineJoin join)
{
    if (!cr_) return;
    cairo_set_line_join(cr_, join == LineJoin::Round   ? CAIRO_LINE_JOIN_ROUND
                             : join == LineJoin::Bevel ? CAIRO_LINE_JOIN_BEVEL
                                                       : CAIRO_LINE_JOIN_MITER);
}

void Context::setMiterLimit(double limit)
{
    if (cr_ && finite(limit)) cairo_set_miter_limit(cr_, std::max(1.0, limit));
}

void Context::setLineDash(double phase, std::span<const double> lengths)
{
    if (!cr_) return;
    // A pattern with a negative or non-finite length, or with nothing but zeros, would put Cairo
    // into an error state for good; such patterns draw solid lines instead.
    bool usable = !lengths.empty() && finite(phase);
    // Single zeros are allowed as long as one length is positive: {4, 0} is kept, {0, 0} is not.
    bool anyPositive = false;
    for (double l : lengths) {
        if (!finite(l) || l < 0) usable = false;
        if (l > 0) anyPositive = true;
    }
    if (usable && anyPositive)
        cairo_set_dash(cr_, lengths.data(), int(lengths.size()), phase);
    else
        cairo_set_dash(cr_, nullptr, 0, 0);
}

void Context::setAlpha(double alpha)
{
    // Touches only state_, so it needs no cr_; NaN and infinity leave the old value.
    if (finite(alpha)) state_.alpha = std::clamp(alpha, 0.0, 1.0);
}

void Context::setBlendMode(BlendMode mode)
{
    if (cr_) cairo_set_operator(cr_, toCairo(mode));
}

void Context::setShouldAntialias(bool on)
{
    if (cr_) cairo_set_antialias(cr_, on ? CAIRO_ANTIALIAS_DEFAULT : CAIRO_ANTIALIAS_NONE);
}

void Context::setImageInterpolation(ImageInterpolation interpolation) { state_.interpolation = interpolation; }

void Context::drawImage(const Bitmap& image, const Rect& into)
{
    // Zero sides are refused because they would give a scale of 0, which Cairo cannot invert.
    if (!drawable() || image.isNull() || !finite(into) || into.width == 0 || into.height == 0) return;
    cairo_save(cr_);
    // An unfinished path would otherwise become part of the clip below.
    cairo_new_path(cr_);
    cairo_translate(cr_, into.x, into.y);
    // From here one unit is one image pixel: an image 100 wide drawn into a width of 50 is scaled
    // by 0.5.
    cairo_scale(cr_, into.width / image.width(), into.height / image.height());
    cairo_rectangle(cr_, 0, 0, image.width(), image.height());
    // The clip is what bounds the image, since the paint below covers everything it can reach and
    // the padded source has no end. The final restore removes clip, source and scale together.
    cairo_clip(cr_);
    cairo_set_source_surface(cr_, image.surface(), 0, 0);
    cairo_pattern_t* pattern = cairo_get_source(cr_);
    // Padding keeps the edge pixels of a stretched image opaque instead of fading them out.
    cairo_pattern_set_extend(pattern, CAIRO_EXTEND_PAD);
    cairo_pattern_set_filter(
        pattern, state_.interpolation == ImageInterpolation::Nearest ? CAIRO_FILTER_NEAREST : CAIRO_FILTER_GOOD);
    cairo_paint_with_alpha(cr_, state_.alpha);
    cairo_restore(cr_);
}

void Context::showLayout(PangoLayout* layout, Point at, double yOffset)
{
    if (!drawable() || !layout || !finite(at.x, at.y)) return;
    cairo_save(cr_);
    cairo_new_path(cr_);
    cairo_translate(cr_, at.x, at.y);
    // In a mirrored space the glyphs are mirrored back, so that text reads upright on the bitmap
    // and still starts at the given point.
    cairo_matrix_t m;
    cairo_get_matrix(cr_, &m);
    if (m.xx * m.yy - m.xy * m.yx < 0) cairo_scale(cr_, 1, -1);
    // Set after any mirroring, so that yOffset is measured in the upright space of the glyphs.
    cairo_move_to(cr_, 0, yOffset);
    setSource(state_.fill);
    pango_cairo_show_layout(cr_, layout);
    cairo_restore(cr_);
}

double Context::drawText(std::string_view text, const Font& font, Point baselineStart)
{
    TextLayout layout(text, font);
    // Layouts are placed by their top edge, so moving up by the baseline puts the baseline on the
    // given point. The width is returned even when nothing could be drawn.
    showLayout(layout.native(), baselineStart, -layout.baseline());
    return layout.size().width;
}

void Context::drawLayout(const TextLayout& layout, Point topLeft) { showLayout(layout.native(), topLeft, 0); }

void Context::drawTextInRect(std::string_view text, const Font& font, const Rect& rect, TextAlignment alignment)
{
    // An empty or non-finite rectangle is refused before the cost of building a layout.
    if (!finite(rect) || rect.width <= 0 || rect.height <= 0) return;
    TextLayout layout(text, font);
    layout.setWidth(rect.width);
    layout.setHeightLimit(rect.height);
    layout.setAlignment(alignment);
    showLayout(layout.native(), {rect.x, rect.y}, 0);
}

}  // namespace gfx
