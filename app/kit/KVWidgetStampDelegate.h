// Draws a widget into a row instead of placing a widget over the row: the row's own delegate
// paints the row, then the widget, laid out at the row's size, is drawn over it with its
// children (its own background only where it paints one). The widget never shows by itself: one
// widget serves as the picture of its row however often the rows are made anew. A click on a
// button drawn in the row clicks that button, when it is shown and enabled; the pointer resting
// on a drawn widget shows its tool tip. A delegate told to hand on the pointer gives the widget
// drawn under it every press, move, release and wheel turn instead (a map pans, a card takes its
// tap), and draws its rows anew after each.
#pragma once

#include <QPointer>
#include <QStyledItemDelegate>

class QAbstractButton;
class QAbstractItemView;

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
    // From now on the pointer's events over the rows it paints in view go to the stamp's widget
    // under the pointer (a press keeps them until its release), at that widget's own position; a
    // wheel turn the widget does not take scrolls the view.
    void handOnPointer(QAbstractItemView* view);
    // Draws the rows it paints in the view that handed it the pointer anew: the stamp changed.
    void stampChanged();

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    bool editorEvent(QEvent* event, QAbstractItemModel* model, const QStyleOptionViewItem& option,
                     const QModelIndex& index) override;
    bool helpEvent(QHelpEvent* event, QAbstractItemView* view, const QStyleOptionViewItem& option,
                   const QModelIndex& index) override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // The stamp at the row's size, for drawing it (picturing a widget runs its inner layouts).
    void layOut(const QSize& size) const;
    // The same with every inner layout run, for finding what lies under the pointer.
    void layOutWhole(const QSize& size) const;
    void paintBackdrop(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const;
    QAbstractItemView* view() const;

    QPointer<QWidget> stamp_;
    QPointer<QAbstractItemDelegate> backdrop_;
    // The view that hands on the pointer, held as a widget: its viewport is taken apart after
    // the view has stopped being one, and its events still pass the filter then (view() is null).
    QPointer<QWidget> view_;
    // The widget a press went to, which takes the pointer's events until the release, and the
    // top left of its row then.
    QPointer<QWidget> pressed_;
    QPoint pressedRow_;
};

}  // namespace kit
