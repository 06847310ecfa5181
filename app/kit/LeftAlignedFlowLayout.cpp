/*
 * Places widgets in wrapping rows for Qt's layout system. Both the height query and the final
 * placement go through layoutAttributesForElementsInWidth, which takes the items' size hints, runs
 * flowFrames and then leftAlign, so the reported height matches the rows actually laid out. Frames
 * are computed from the origin and shifted to the layout's position only in setGeometry. Changes
 * of spacing or items invalidate the layout so that Qt asks again.
 */
#include "LeftAlignedFlowLayout.h"

#include <algorithm>
#include <cmath>

namespace kit {

// The flow uses the whole rectangle it is given and subtracts no margins, so they are set to zero.
LeftAlignedFlowLayout::LeftAlignedFlowLayout(QWidget* parent) : QLayout(parent) { setContentsMargins(0, 0, 0, 0); }

LeftAlignedFlowLayout::~LeftAlignedFlowLayout()
{
    // The layout owns the items still in it; one handed out by takeAt is no longer in the list and
    // belongs to the caller.
    for (QLayoutItem* item : items_) delete item;
}

void LeftAlignedFlowLayout::setMinimumInteritemSpacing(double spacing)
{
    interitem_ = spacing;
    invalidate();
}

void LeftAlignedFlowLayout::setMinimumLineSpacing(double spacing)
{
    line_ = spacing;
    invalidate();
}

void LeftAlignedFlowLayout::leftAlign(std::vector<QRectF>& frames, double interitemSpacing)
{
    double left = 0;
    double previousBottom = 0;
    for (QRectF& frame : frames) {
        // Works because items centred in one row overlap vertically, while the next row's first
        // item begins at or below the bottom of the last one.
        frame.moveLeft(frame.top() >= previousBottom ? 0 : left);
        left = frame.left() + frame.width() + interitemSpacing;
        previousBottom = frame.bottom();
    }
}

std::vector<QRectF> LeftAlignedFlowLayout::flowFrames(const std::vector<QSizeF>& sizes, double width,
                                                      double interitemSpacing, double lineSpacing)
{
    std::vector<QRectF> frames;
    frames.reserve(sizes.size());
    size_t rowStart = 0;
    double top = 0;
    while (rowStart < sizes.size()) {
        // Fill the row: at least one item, then as many as fit.
        size_t rowEnd = rowStart + 1;
        double used = sizes[rowStart].width();
        // The first item is taken without a width check, so one wider than the row gets a row of
        // its own and the outer loop still advances.
        while (rowEnd < sizes.size() && used + interitemSpacing + sizes[rowEnd].width() <= width) {
            used += interitemSpacing + sizes[rowEnd].width();
            ++rowEnd;
        }
        double rowHeight = 0;
        for (size_t i = rowStart; i < rowEnd; ++i) rowHeight = std::max(rowHeight, sizes[i].height());
        // The last row and rows of one item keep the plain spacing; this also keeps the division
        // below away from zero.
        const bool full = rowEnd < sizes.size() && rowEnd - rowStart > 1;
        // Width 100, spacing 10 and items 30, 30, 30: two fit with 70 used, so the gap is 10 + 30
        // / 1 = 40 and the second item lands at x 70. leftAlign later pulls it back to 40.
        const double gap = full ? interitemSpacing + (width - used) / double(rowEnd - rowStart - 1) : interitemSpacing;
        double x = 0;
        for (size_t i = rowStart; i < rowEnd; ++i) {
            // Items are centred on their row's middle line.
            frames.emplace_back(x, top + (rowHeight - sizes[i].height()) / 2, sizes[i].width(), sizes[i].height());
            x += sizes[i].width() + gap;
        }
        top += rowHeight + lineSpacing;
        rowStart = rowEnd;
    }
    return frames;
}

std::vector<QRectF> LeftAlignedFlowLayout::layoutAttributesForElementsInWidth(double width) const
{
    std::vector<QSizeF> sizes;
    sizes.reserve(items_.size());
    for (QLayoutItem* item : items_) sizes.emplace_back(item->sizeHint());
    auto frames = flowFrames(sizes, width, interitem_, line_);
    leftAlign(frames, interitem_);
    return frames;
}

void LeftAlignedFlowLayout::addItem(QLayoutItem* item)
{
    items_.push_back(item);
    invalidate();
}

QLayoutItem* LeftAlignedFlowLayout::itemAt(int index) const
{
    return index >= 0 && index < count() ? items_[size_t(index)] : nullptr;
}

QLayoutItem* LeftAlignedFlowLayout::takeAt(int index)
{
    if (index < 0 || index >= count()) return nullptr;
    QLayoutItem* item = items_[size_t(index)];
    items_.erase(items_.begin() + index);
    invalidate();
    return item;
}

QSize LeftAlignedFlowLayout::sizeHint() const { return minimumSize(); }

QSize LeftAlignedFlowLayout::minimumSize() const
{
    // Wide enough for the widest item alone; the height needed for wrapped rows comes from
    // heightForWidth.
    QSize size;
    for (QLayoutItem* item : items_) size = size.expandedTo(item->minimumSize());
    return size;
}

int LeftAlignedFlowLayout::heightForWidth(int width) const
{
    // Measured from the frames, so the line spacing added after the last row is not counted; a
    // fraction is rounded up so that nothing is cut off.
    double bottom = 0;
    for (const QRectF& frame : layoutAttributesForElementsInWidth(width)) bottom = std::max(bottom, frame.bottom());
    return int(std::ceil(bottom));
}

void LeftAlignedFlowLayout::setGeometry(const QRect& rect)
{
    QLayout::setGeometry(rect);
    const auto frames = layoutAttributesForElementsInWidth(rect.width());
    for (size_t i = 0; i < items_.size(); ++i) items_[i]->setGeometry(frames[i].translated(rect.topLeft()).toRect());
}

}  // namespace kit
