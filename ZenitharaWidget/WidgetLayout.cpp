#include "WidgetLayout.h"

#include "WidgetAssets.h"

#include <QFont>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QSvgRenderer>
#include <QTextLayout>

#include <map>
#include <tuple>

#include <algorithm>
#include <cmath>
#include <numeric>

namespace widget {

enum class Kind {
    VStack,
    HStack,
    ZStack,
    Spacer,
    Text,
    Image,
    Fill,
    Gradient,
    Padding,
    Frame,
    Flexible,
    Fixed,
    Clip,
    Link
};
enum class Axis { none, horizontal, vertical };

struct Node {
    explicit Node(Kind k) : kind(k) {}
    Kind kind;
    std::vector<View> children;
    std::optional<double> spacing;
    Alignment alignment;
    std::string text;  // text, image name or link address
    TextStyle style;
    QColor color, color2;
    Edges edges;
    std::optional<double> width, height;
    FrameBounds bounds;
    double radius = 0;
};

namespace {

View Make(Node node) { return std::make_shared<const Node>(std::move(node)); }

double Finite(double v) { return std::isfinite(v) ? v : 0; }

QFont SystemFont(double size)
{
    QFont font = QGuiApplication::font();
    font.setPixelSize(std::max(1, int(std::lround(size))));
    font.setWeight(QFont::Normal);
    return font;
}

// ---- Text

struct TextLayout {
    double fontSize = 0;
    QSizeF size;
    std::vector<QString> lines;  // the lines drawn, the last one elided when truncated
    bool truncated = false;
};

// The texts laid out in one layout pass, by node and proposal: the stacks ask a text for its size
// at the same proposals many times over.
using TextLayoutKey = std::tuple<const Node*, double, double>;
thread_local std::map<TextLayoutKey, TextLayout>* tLaidOut = nullptr;

// Keeps the layouts of the texts for as long as it lives (the outermost one of a thread).
class TextLayoutPass {
public:
    TextLayoutPass()
    {
        if (!tLaidOut) tLaidOut = owned_ = new std::map<TextLayoutKey, TextLayout>;
    }
    ~TextLayoutPass()
    {
        if (owned_) tLaidOut = nullptr;
        delete owned_;
    }
    TextLayoutPass(const TextLayoutPass&) = delete;
    TextLayoutPass& operator=(const TextLayoutPass&) = delete;

private:
    std::map<TextLayoutKey, TextLayout>* owned_ = nullptr;
};

TextLayout LayOutTextOnce(const Node& node, QSizeF proposal);

TextLayout LayOutText(const Node& node, QSizeF proposal)
{
    if (!tLaidOut || std::isnan(proposal.width()) || std::isnan(proposal.height()))
        return LayOutTextOnce(node, proposal);
    const TextLayoutKey key{&node, proposal.width(), proposal.height()};
    const auto found = tLaidOut->find(key);
    if (found != tLaidOut->end()) return found->second;
    return tLaidOut->emplace(key, LayOutTextOnce(node, proposal)).first->second;
}

TextLayout LayOutTextOnce(const Node& node, QSizeF proposal)
{
    TextLayout out;
    QString text = QString::fromStdString(node.text);
    out.fontSize = node.style.size;
    if (text.isEmpty()) return out;
    // No more of the text than the proposal shows, were every glyph as narrow as a fifth of the
    // smallest size the text may take: the rest would only cost time to lay out.
    const double narrowest = 0.2 * std::max(1.0, node.style.size * std::clamp(node.style.minimumScaleFactor, 0.0, 1.0));
    if (std::isfinite(proposal.width()) && std::isfinite(proposal.height())) {
        const double lines = node.style.lineLimit == 1 ? 1 : std::max(1.0, proposal.height() / (node.style.size * 0.5));
        const double shown = std::ceil(std::max(1.0, proposal.width() / narrowest) * lines);
        if (double(text.size()) > shown) {
            qsizetype cut = qsizetype(shown);
            if (text.at(cut - 1).isHighSurrogate()) --cut;
            text.truncate(cut);
            out.truncated = true;
        }
    }
    QFontMetricsF metrics(SystemFont(out.fontSize));
    const double width = proposal.width();
    if (node.style.lineLimit == 1) {
        const double natural = metrics.horizontalAdvance(text);
        if (natural > width && node.style.minimumScaleFactor < 1) {
            // Shrinks down to the scale factor, then truncates. Fonts come in whole pixels: the
            // size is rounded down, and lowered further while the text still does not fit.
            const double least = node.style.size * node.style.minimumScaleFactor;
            out.fontSize = std::max(least, std::floor(node.style.size * std::max(0.0, width / natural)));
            metrics = QFontMetricsF(SystemFont(out.fontSize));
            while (out.fontSize - 1 >= least && metrics.horizontalAdvance(text) > width) {
                out.fontSize -= 1;
                metrics = QFontMetricsF(SystemFont(out.fontSize));
            }
        }
        const double needed = metrics.horizontalAdvance(text);
        QString line = text;
        if (needed > width + 0.01) {
            line = metrics.elidedText(text, Qt::ElideRight, width);
            out.truncated = true;
        }
        out.lines = {line};
        out.size = QSizeF(std::min(needed, width), metrics.height());
        return out;
    }
    // Wrapping text: as many lines as the height allows (at least one), the last one elided.
    const double lineHeight = metrics.height();
    QTextLayout layout(text, SystemFont(out.fontSize));
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    layout.beginLayout();
    std::vector<std::pair<int, int>> ranges;
    double widest = 0;
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        line.setLineWidth(std::isfinite(width) ? std::max(width, 1.0) : 1e6);
        ranges.emplace_back(line.textStart(), line.textLength());
        widest = std::max(widest, line.naturalTextWidth());
    }
    layout.endLayout();
    size_t shown = ranges.size();
    if (std::isfinite(proposal.height())) {
        const size_t fits = size_t(std::max(1.0, std::floor((proposal.height() + 0.01) / lineHeight)));
        if (fits < shown) {
            shown = fits;
            out.truncated = true;
        }
    }
    for (size_t i = 0; i < shown; ++i) {
        QString line = text.mid(ranges[i].first, ranges[i].second);
        if (out.truncated && i + 1 == shown)
            line = metrics.elidedText(text.mid(ranges[i].first).simplified(), Qt::ElideRight,
                                      std::isfinite(width) ? width : widest);
        out.lines.push_back(line.trimmed());
    }
    out.size = QSizeF(std::isfinite(width) ? std::min(widest, width) : widest, lineHeight * double(shown));
    return out;
}

// ---- Stacks

bool IsSpacer(const View& view) { return view->kind == Kind::Spacer; }

QSizeF Fit(const Node& node, QSizeF proposal, Axis parentAxis);

double Main(QSizeF size, bool horizontal) { return horizontal ? size.width() : size.height(); }
double Cross(QSizeF size, bool horizontal) { return horizontal ? size.height() : size.width(); }
QSizeF Make2(double main, double cross, bool horizontal)
{
    return horizontal ? QSizeF(main, cross) : QSizeF(cross, main);
}

// The gaps between consecutive children.
std::vector<double> Gaps(const Node& node)
{
    std::vector<double> gaps;
    for (size_t i = 1; i < node.children.size(); ++i) {
        if (node.spacing)
            gaps.push_back(*node.spacing);
        else
            gaps.push_back(IsSpacer(node.children[i - 1]) || IsSpacer(node.children[i]) ? 0 : kDefaultSpacing);
    }
    return gaps;
}

// The children's sizes for a proposal: the least flexible child is offered its share of the room
// first, each next one a share of what remains; spacers take what the others leave.
std::vector<QSizeF> StackSizes(const Node& node, QSizeF proposal)
{
    const bool horizontal = node.kind == Kind::HStack;
    const Axis axis = horizontal ? Axis::horizontal : Axis::vertical;
    const size_t n = node.children.size();
    std::vector<QSizeF> sizes(n);
    const std::vector<double> gaps = Gaps(node);
    const double cross = Cross(proposal, horizontal);
    double remaining = Main(proposal, horizontal) - std::accumulate(gaps.begin(), gaps.end(), 0.0);
    if (!std::isfinite(remaining)) {
        for (size_t i = 0; i < n; ++i) sizes[i] = Fit(*node.children[i], proposal, axis);
        return sizes;
    }
    remaining = std::max(0.0, remaining);
    std::vector<double> flexibility(n);
    std::vector<size_t> order, spacers;
    for (size_t i = 0; i < n; ++i) {
        const Node& child = *node.children[i];
        if (child.kind == Kind::Spacer) {
            spacers.push_back(i);
            continue;
        }
        const double least = Main(Fit(child, Make2(0, cross, horizontal), axis), horizontal);
        const double most = Main(Fit(child, Make2(kUnbounded, cross, horizontal), axis), horizontal);
        flexibility[i] = Finite(most) - least;
        order.push_back(i);
    }
    std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t b) { return flexibility[a] < flexibility[b]; });
    size_t left = order.size();
    for (size_t i : order) {
        const double share = remaining / double(left--);
        sizes[i] = Fit(*node.children[i], Make2(share, cross, horizontal), axis);
        remaining = std::max(0.0, remaining - Main(sizes[i], horizontal));
    }
    for (size_t i : spacers)
        sizes[i] = Fit(*node.children[i], Make2(remaining / double(spacers.size()), cross, horizontal), axis);
    return sizes;
}

QSizeF StackSize(const Node& node, const std::vector<QSizeF>& sizes)
{
    const bool horizontal = node.kind == Kind::HStack;
    const std::vector<double> gaps = Gaps(node);
    double main = std::accumulate(gaps.begin(), gaps.end(), 0.0), cross = 0;
    for (const QSizeF& size : sizes) {
        main += Main(size, horizontal);
        cross = std::max(cross, Cross(size, horizontal));
    }
    return Make2(main, cross, horizontal);
}

// ---- Frames

double FlexibleAxis(double child, double proposal, std::optional<double> least, std::optional<double> most)
{
    double result = child;
    if (least) result = std::max(*least, std::min(result, proposal));
    if (most) {
        result = std::min(*most, std::max(result, proposal));
        if (!std::isfinite(result)) result = child;
    }
    if (least) result = std::max(result, *least);
    return result;
}

double Clamp(double proposal, std::optional<double> least, std::optional<double> most)
{
    if (most) proposal = std::min(proposal, *most);
    if (least) proposal = std::max(proposal, *least);
    return proposal;
}

QSizeF FlexibleChildProposal(const Node& node, QSizeF proposal)
{
    return {Clamp(proposal.width(), node.bounds.minWidth, node.bounds.maxWidth),
            Clamp(proposal.height(), node.bounds.minHeight, node.bounds.maxHeight)};
}

QSizeF Fit(const Node& node, QSizeF proposal, Axis parentAxis)
{
    switch (node.kind) {
    case Kind::VStack:
    case Kind::HStack: return StackSize(node, StackSizes(node, proposal));
    case Kind::ZStack: {
        QSizeF size;
        for (const View& child : node.children) size = size.expandedTo(Fit(*child, proposal, Axis::none));
        return size;
    }
    case Kind::Spacer:
        if (parentAxis == Axis::horizontal) return {Finite(proposal.width()), 0};
        if (parentAxis == Axis::vertical) return {0, Finite(proposal.height())};
        return {Finite(proposal.width()), Finite(proposal.height())};
    case Kind::Text: return LayOutText(node, proposal).size;
    case Kind::Image: {
        QSvgRenderer* renderer = WidgetAssets::image(node.text);
        return renderer ? QSizeF(renderer->defaultSize()) : QSizeF();
    }
    case Kind::Fill:
    case Kind::Gradient: return {Finite(proposal.width()), Finite(proposal.height())};
    case Kind::Padding: {
        const Edges& e = node.edges;
        const QSizeF inner(std::max(0.0, proposal.width() - e.leading - e.trailing),
                           std::max(0.0, proposal.height() - e.top - e.bottom));
        const QSizeF child = Fit(*node.children[0], inner, Axis::none);
        return {child.width() + e.leading + e.trailing, child.height() + e.top + e.bottom};
    }
    case Kind::Frame: {
        const QSizeF child =
            Fit(*node.children[0], {node.width.value_or(proposal.width()), node.height.value_or(proposal.height())},
                Axis::none);
        return {node.width.value_or(child.width()), node.height.value_or(child.height())};
    }
    case Kind::Flexible: {
        const QSizeF child = Fit(*node.children[0], FlexibleChildProposal(node, proposal), Axis::none);
        return {FlexibleAxis(child.width(), proposal.width(), node.bounds.minWidth, node.bounds.maxWidth),
                FlexibleAxis(child.height(), proposal.height(), node.bounds.minHeight, node.bounds.maxHeight)};
    }
    case Kind::Fixed: return Fit(*node.children[0], {kUnbounded, kUnbounded}, Axis::none);
    case Kind::Clip:
    case Kind::Link: return Fit(*node.children[0], proposal, parentAxis);
    }
    return {};
}

// ---- Placing and painting

QRectF Aligned(QSizeF size, const QRectF& in, Alignment alignment)
{
    double x = in.left(), y = in.top();
    if (alignment.horizontal == HAlign::center) x += (in.width() - size.width()) / 2;
    if (alignment.horizontal == HAlign::trailing) x += in.width() - size.width();
    if (alignment.vertical == VAlign::center) y += (in.height() - size.height()) / 2;
    if (alignment.vertical == VAlign::bottom) y += in.height() - size.height();
    return {QPointF(x, y), size};
}

struct Painter {
    QPainter* painter;
    Drawing drawing;

    void place(const Node& node, const QRectF& rect, Axis parentAxis);
    void placeChild(const Node& child, const QRectF& in, Alignment alignment, QSizeF proposal)
    {
        place(child, Aligned(Fit(child, proposal, Axis::none), in, alignment), Axis::none);
    }
    void drawText(const Node& node, const QRectF& rect);
};

void Painter::drawText(const Node& node, const QRectF& rect)
{
    const TextLayout layout = LayOutText(node, rect.size());
    if (layout.lines.empty()) return;
    drawing.texts.push_back(
        {node.text, QRectF(rect.topLeft(), layout.size), layout.fontSize, int(layout.lines.size()), layout.truncated});
    if (!painter) return;
    const QFont font = SystemFont(layout.fontSize);
    const QFontMetricsF metrics(font);
    painter->save();
    painter->setFont(font);
    painter->setPen(node.style.color);
    double y = rect.top() + metrics.ascent();
    for (const QString& line : layout.lines) {
        painter->drawText(QPointF(rect.left(), y), line);
        y += metrics.height();
    }
    painter->restore();
}

void Painter::place(const Node& node, const QRectF& rect, Axis parentAxis)
{
    (void)parentAxis;
    switch (node.kind) {
    case Kind::VStack:
    case Kind::HStack: {
        const bool horizontal = node.kind == Kind::HStack;
        const std::vector<QSizeF> sizes = StackSizes(node, rect.size());
        const std::vector<double> gaps = Gaps(node);
        double at = horizontal ? rect.left() : rect.top();
        for (size_t i = 0; i < node.children.size(); ++i) {
            QRectF slot;
            if (horizontal) {
                slot = Aligned(sizes[i], QRectF(at, rect.top(), sizes[i].width(), rect.height()),
                               {HAlign::leading, node.alignment.vertical});
            } else {
                slot = Aligned(sizes[i], QRectF(rect.left(), at, rect.width(), sizes[i].height()),
                               {node.alignment.horizontal, VAlign::top});
            }
            place(*node.children[i], slot, horizontal ? Axis::horizontal : Axis::vertical);
            at += Main(sizes[i], horizontal) + (i < gaps.size() ? gaps[i] : 0);
        }
        return;
    }
    case Kind::ZStack:
        for (const View& child : node.children) placeChild(*child, rect, node.alignment, rect.size());
        return;
    case Kind::Spacer: return;
    case Kind::Text: drawText(node, rect); return;
    case Kind::Image: {
        drawing.images.push_back({node.text, rect});
        if (QSvgRenderer* renderer = WidgetAssets::image(node.text); renderer && painter)
            renderer->render(painter, rect);
        return;
    }
    case Kind::Fill:
        if (painter) painter->fillRect(rect, node.color);
        return;
    case Kind::Gradient:
        if (painter) {
            QLinearGradient gradient(rect.topLeft(), rect.bottomLeft());
            gradient.setColorAt(0, node.color);
            gradient.setColorAt(1, node.color2);
            painter->fillRect(rect, gradient);
        }
        return;
    case Kind::Padding: {
        const Edges& e = node.edges;
        place(*node.children[0], rect.adjusted(e.leading, e.top, -e.trailing, -e.bottom), Axis::none);
        return;
    }
    case Kind::Frame: placeChild(*node.children[0], rect, node.alignment, rect.size()); return;
    case Kind::Flexible:
        placeChild(*node.children[0], rect, node.alignment, FlexibleChildProposal(node, rect.size()));
        return;
    case Kind::Fixed:
        place(*node.children[0], Aligned(Fit(*node.children[0], {kUnbounded, kUnbounded}, Axis::none), rect, {}),
              Axis::none);
        return;
    case Kind::Clip: {
        if (painter) {
            painter->save();
            QPainterPath path;
            path.addRoundedRect(rect, node.radius, node.radius);
            painter->setClipPath(path, Qt::IntersectClip);
        }
        place(*node.children[0], rect, parentAxis);
        if (painter) painter->restore();
        return;
    }
    case Kind::Link:
        drawing.links.push_back({rect, node.text});
        place(*node.children[0], rect, parentAxis);
        return;
    }
}

}  // namespace

namespace {
View MakeStack(Kind kind, Alignment alignment, std::optional<double> spacing, std::vector<View> children)
{
    Node node(kind);
    node.alignment = alignment;
    node.spacing = spacing;
    node.children = std::move(children);
    return Make(std::move(node));
}
}  // namespace

View VStack(HAlign alignment, std::optional<double> spacing, std::vector<View> children)
{
    return MakeStack(Kind::VStack, {alignment, VAlign::center}, spacing, std::move(children));
}

View HStack(VAlign alignment, std::optional<double> spacing, std::vector<View> children)
{
    return MakeStack(Kind::HStack, {HAlign::center, alignment}, spacing, std::move(children));
}

View ZStack(Alignment alignment, std::vector<View> children)
{
    Node node(Kind::ZStack);
    node.alignment = alignment;
    node.children = std::move(children);
    return Make(std::move(node));
}

View Spacer() { return Make(Node(Kind::Spacer)); }

View Text(std::string text, TextStyle style)
{
    Node node(Kind::Text);
    node.text = std::move(text);
    node.style = style;
    return Make(std::move(node));
}

View Image(std::string name)
{
    Node node(Kind::Image);
    node.text = std::move(name);
    return Make(std::move(node));
}

View Fill(QColor color)
{
    Node node(Kind::Fill);
    node.color = color;
    return Make(std::move(node));
}

View LinearGradient(QColor top, QColor bottom)
{
    Node node(Kind::Gradient);
    node.color = top;
    node.color2 = bottom;
    return Make(std::move(node));
}

namespace {
Node Wrapping(Kind kind, View child)
{
    Node node(kind);
    node.children = {std::move(child)};
    return node;
}
}  // namespace

View Padding(View child, Edges edges)
{
    Node node = Wrapping(Kind::Padding, std::move(child));
    node.edges = edges;
    return Make(std::move(node));
}

View Frame(View child, std::optional<double> width, std::optional<double> height, Alignment alignment)
{
    Node node = Wrapping(Kind::Frame, std::move(child));
    node.width = width;
    node.height = height;
    node.alignment = alignment;
    return Make(std::move(node));
}

View FlexibleFrame(View child, FrameBounds bounds, Alignment alignment)
{
    Node node = Wrapping(Kind::Flexible, std::move(child));
    node.bounds = bounds;
    node.alignment = alignment;
    return Make(std::move(node));
}

View FixedSize(View child) { return Make(Wrapping(Kind::Fixed, std::move(child))); }

View ClipRoundedRect(View child, double radius)
{
    Node node = Wrapping(Kind::Clip, std::move(child));
    node.radius = radius;
    return Make(std::move(node));
}

View Link(View child, std::string url)
{
    Node node = Wrapping(Kind::Link, std::move(child));
    node.text = std::move(url);
    return Make(std::move(node));
}

std::optional<std::string> Drawing::linkAt(QPointF point) const
{
    for (auto it = links.rbegin(); it != links.rend(); ++it)
        if (it->rect.contains(point)) return it->url;
    return std::nullopt;
}

QSizeF SizeThatFits(const View& view, QSizeF proposal)
{
    const TextLayoutPass pass;
    return Fit(*view, proposal, Axis::none);
}

Drawing Draw(const View& view, const QRectF& bounds, QPainter* painter)
{
    const TextLayoutPass pass;
    Painter p{painter, {}};
    p.placeChild(*view, bounds, {}, bounds.size());
    return std::move(p.drawing);
}

}  // namespace widget
