// A small declarative layout for the widget's views: vertical, horizontal and overlay stacks with
// alignment and spacing, spacers, one-line or wrapping text, images at their natural size, fills
// and a vertical gradient, and the modifiers padding, fixed and flexible frames, fixed size,
// rounded clip and link. A parent proposes a size, the child answers the size it takes, and the
// parent places it; then the tree paints itself with QPainter and reports its link areas and text
// boxes.
#pragma once

#include <QColor>
#include <QRectF>
#include <QString>

#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class QPainter;

namespace widget {

enum class HAlign { leading, center, trailing };
enum class VAlign { top, center, bottom };
struct Alignment {
    HAlign horizontal = HAlign::center;
    VAlign vertical = VAlign::center;
};

struct Edges {
    double top = 0, leading = 0, bottom = 0, trailing = 0;
    static Edges all(double v) { return {v, v, v, v}; }
    static Edges horizontal(double v) { return {0, v, 0, v}; }
    static Edges vertical(double v) { return {v, 0, v, 0}; }
};

struct TextStyle {
    double size = 12;
    QColor color = Qt::white;
    int lineLimit = 0;  // 0: as many lines as the room allows
    double minimumScaleFactor = 1;
};

struct Node;
using View = std::shared_ptr<const Node>;

// The gap a stack puts between its children when it names none (none next to a spacer).
inline constexpr double kDefaultSpacing = 8;
inline constexpr double kUnbounded = std::numeric_limits<double>::infinity();

View VStack(HAlign alignment, std::optional<double> spacing, std::vector<View> children);
View HStack(VAlign alignment, std::optional<double> spacing, std::vector<View> children);
View ZStack(Alignment alignment, std::vector<View> children);
View Spacer();
View Text(std::string text, TextStyle style);
// A named image of the widget's assets, at its natural size.
View Image(std::string name);
View Fill(QColor color);
View LinearGradient(QColor top, QColor bottom);

View Padding(View child, Edges edges);
// A frame of fixed width and/or height, the child placed in it by the alignment.
View Frame(View child, std::optional<double> width, std::optional<double> height, Alignment alignment = {});
// A frame that takes the child's size clamped to the bounds, or the offered size up to a maximum
// (kUnbounded takes all that is offered).
struct FrameBounds {
    std::optional<double> minWidth, maxWidth, minHeight, maxHeight;
};
View FlexibleFrame(View child, FrameBounds bounds, Alignment alignment = {});
View FixedSize(View child);
View ClipRoundedRect(View child, double radius);
View Link(View child, std::string url);

// What a drawn tree shows, in the coordinates of the drawing.
struct LinkArea {
    QRectF rect;
    std::string url;
};
struct TextBox {
    std::string text;
    QRectF rect;
    double fontSize = 0;  // after any shrinking
    int lines = 0;  // lines drawn
    bool truncated = false;  // some of the text is not shown
};
struct ImageBox {
    std::string name;
    QRectF rect;
};
struct Drawing {
    std::vector<LinkArea> links;  // outer areas before the areas nested in them
    std::vector<TextBox> texts;
    std::vector<ImageBox> images;
    // The innermost link area at a point, or none.
    std::optional<std::string> linkAt(QPointF point) const;
};

// The size the tree takes of the proposal.
QSizeF SizeThatFits(const View& view, QSizeF proposal);
// Lays the tree out in the rectangle (the tree centred in it) and paints it when painter is set.
Drawing Draw(const View& view, const QRectF& bounds, QPainter* painter);

}  // namespace widget
