// Draws a widget into a row instead of placing a widget over the row: the row's own delegate
// paints the row, then the widget, laid out at the row's size, is drawn over it with its
// children (its own background only where it paints one). The widget never shows by itself: one
// widget serves as the picture of its row however often the rows are made anew. A click on a
// button drawn in the row clicks that button, when it is shown and enabled; the pointer resting
// on a drawn widget shows its tool tip.
#pragma once

#include <QPointer>
#include <QStyledItemDelegate>

class QAbstractButton;

namespace kit {

class KVWidgetStampDelegate : public QStyledItemDelegate {
public:
    // backdrop paints the row and gives its size (without one the widget alone is drawn, at its
    // own size hint); the stamp stays hidden.
    KVWidgetStampDelegate(QWidget* stamp, QAbstractItemDelegate* backdrop, QObject* parent = nullptr);

    QWidget* stamp() const { return stamp_; }
    // Another widget (hidden from now on) in its place.
    void setStamp(QWidget* stamp);
    // The button drawn at pos of a row's rectangle, if any.
    QAbstractButton* buttonAt(const QRect& row, const QPoint& pos) const;

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    bool editorEvent(QEvent* event, QAbstractItemModel* model, const QStyleOptionViewItem& option,
                     const QModelIndex& index) override;
    bool helpEvent(QHelpEvent* event, QAbstractItemView* view, const QStyleOptionViewItem& option,
                   const QModelIndex& index) override;

private:
    // The stamp at the row's size, for drawing it (picturing a widget runs its inner layouts).
    void layOut(const QSize& size) const;
    // The same with every inner layout run, for finding what lies under the pointer.
    void layOutWhole(const QSize& size) const;
    void paintBackdrop(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const;

    QPointer<QWidget> stamp_;
    QPointer<QAbstractItemDelegate> backdrop_;
};

}  // namespace kit
