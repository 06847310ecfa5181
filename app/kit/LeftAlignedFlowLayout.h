// A flow of items in rows, each row starting at the left edge with the items packed at the
// layout's spacing (the object-type chips of the planner). The flow first places items as a
// justified flow does (rows filled up to the width, the gaps of full rows spread evenly), then
// moves every item of a row left against its predecessor.
#pragma once

#include <QLayout>
#include <QRectF>

#include <vector>

namespace kit {

class LeftAlignedFlowLayout : public QLayout {
public:
    explicit LeftAlignedFlowLayout(QWidget* parent = nullptr);
    ~LeftAlignedFlowLayout() override;

    double minimumInteritemSpacing() const { return interitem_; }
    void setMinimumInteritemSpacing(double spacing);
    double minimumLineSpacing() const { return line_; }
    void setMinimumLineSpacing(double spacing);

    // The left alignment over frames in flow order: an item whose top is at or below the previous
    // item's bottom starts a row at x 0; any other item follows the previous one at the spacing.
    static void leftAlign(std::vector<QRectF>& frames, double interitemSpacing);
    // The justified flow's frames for items of the given sizes in a row width.
    static std::vector<QRectF> flowFrames(const std::vector<QSizeF>& sizes, double width, double interitemSpacing,
                                          double lineSpacing);
    // The frames the layout gives its items in a width (flow, then left alignment).
    std::vector<QRectF> layoutAttributesForElementsInWidth(double width) const;

    void addItem(QLayoutItem* item) override;
    QLayoutItem* itemAt(int index) const override;
    QLayoutItem* takeAt(int index) override;
    int count() const override { return int(items_.size()); }
    QSize sizeHint() const override;
    QSize minimumSize() const override;
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    void setGeometry(const QRect& rect) override;

private:
    std::vector<QLayoutItem*> items_;
    double interitem_ = 10;
    double line_ = 10;
};

}  // namespace kit
