// The gallery's cell ("PhotoGalleryCell"): the picture filling a square with rounded corners of 10
// points, the object's name and the capture date and time over a shade along its bottom, and its
// marks (selection, favourite, the exclamation mark of a picture that cannot be read), each shown
// at alpha 0.8. A delegate of the gallery's list: it paints, it makes no widget per cell.
#pragma once

#include <QStyledItemDelegate>

namespace app {

class PhotoGalleryCell : public QStyledItemDelegate {
public:
    static constexpr const char* kReuseIdentifier = "PhotoGalleryCell";
    static constexpr double kCornerRadius = 10;
    static constexpr double kMarkAlpha = 0.8;

    using QStyledItemDelegate::QStyledItemDelegate;

    // The side of every cell (the gallery computes it from its width).
    void setSide(int side) { side_ = side; }
    int side() const { return side_; }

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;

private:
    int side_ = 124;
};

}  // namespace app
