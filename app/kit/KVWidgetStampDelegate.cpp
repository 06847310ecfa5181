/*
 * Paints one hidden widget into the rows of an item view and carries pointer input back to it.
 * Drawing goes through layOut and an off-screen picture, while finding the widget under a point
 * goes through layOutWhole, because the two need different amounts of layout work. Input comes in
 * one of two ways: the view calls editorEvent, which only clicks buttons, or, after handOnPointer,
 * the filter on the viewport catches events before the view does and forwards them. One stamp may
 * serve several rows, so its size is that of the row last laid out, and a new hit test sizes it to
 * its own row first.
 */
#include "KVWidgetStampDelegate.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QCoreApplication>
#include <QHelpEvent>
#include <QLayout>
#include <QMouseEvent>
#include <QPainter>
#include <QPixmap>
#include <QResizeEvent>
#include <QToolTip>
#include <QWheelEvent>

namespace kit {

KVWidgetStampDelegate::KVWidgetStampDelegate(QWidget* stamp, QAbstractItemDelegate* backdrop, QObject* parent)
    : QStyledItemDelegate(parent), stamp_(stamp), backdrop_(backdrop)
{
    if (stamp_) stamp_->hide();
}

void KVWidgetStampDelegate::setStamp(QWidget* stamp)
{
    stamp_ = stamp;
    if (stamp_) stamp_->hide();
}

// The caller must have checked that stamp_ is not null. The method is const but does resize the
// widget; equal sizes are skipped, so repainting a row of unchanged size causes no new resize.
void KVWidgetStampDelegate::layOut(const QSize& size) const
{
    stamp_->ensurePolished();
    if (stamp_->size() != size) stamp_->resize(size);
    if (QLayout* layout = stamp_->layout()) layout->activate();
}

void KVWidgetStampDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    if (!stamp_ || option.rect.isEmpty()) {
        paintBackdrop(painter, option, index);
        return;
    }
    layOut(option.rect.size());
    // The row is drawn apart first, the widget over it, and then the whole into the view: the
    // view's painter may itself be redirected while a window is pictured.
    const qreal ratio = painter->device() ? painter->device()->devicePixelRatio() : 1.0;
    // The picture is made in device pixels and then given the ratio, so drawing still uses row
    // coordinates: a 300 by 44 row at ratio 2 gets 600 by 88 pixels. Without the ratio the content
    // would fill only a quarter of it.
    QPixmap picture(option.rect.size() * ratio);
    picture.setDevicePixelRatio(ratio);
    picture.fill(Qt::transparent);
    {
        // The block ends this painter before render() opens its own on the same picture; a paint
        // device takes only one active painter at a time.
        QPainter apart(&picture);
        apart.setFont(painter->font());
        // The picture's origin is the row's top left. With its rectangle left at, say, y = 88, a
        // 44 high row would be painted wholly outside the picture.
        QStyleOptionViewItem moved(option);
        moved.rect.moveTo(0, 0);
        paintBackdrop(&apart, moved, index);
    }
    // DrawChildren alone leaves out the window background, which would otherwise cover the
    // backdrop painted just before.
    stamp_->render(&picture, QPoint(), QRegion(), QWidget::DrawChildren);
    painter->drawPixmap(option.rect.topLeft(), picture);
}

void KVWidgetStampDelegate::paintBackdrop(QPainter* painter, const QStyleOptionViewItem& option,
                                          const QModelIndex& index) const
{
    if (backdrop_) backdrop_->paint(painter, option, index);
}

QSize KVWidgetStampDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    if (backdrop_) return backdrop_->sizeHint(option, index);
    return stamp_ ? stamp_->sizeHint() : QStyledItemDelegate::sizeHint(option, index);
}

void KVWidgetStampDelegate::layOutWhole(const QSize& size) const
{
    stamp_->ensurePolished();
    if (stamp_->size() != size) stamp_->resize(size);
    // The stamp never shows, and a hidden widget's layouts run only when it is shown or pictured:
    // a click or a tool tip may come before the row was first painted (a window shown on a busy
    // machine), so the layouts of the stamp and its widgets run here, from the stamp down, as
    // picturing it would run them.
    QList<QWidget*> widgets = stamp_->findChildren<QWidget*>();
    // findChildren leaves out the stamp itself, and it must come first: a parent's layout sets the
    // sizes its children then lay themselves out in.
    widgets.prepend(stamp_);
    for (QWidget* widget : widgets) {
        // Qt holds back the resize event of a hidden widget and marks it with this attribute. The
        // event is delivered here so that code in resizeEvent places its children, and the mark is
        // cleared so that it is not delivered twice.
        if (widget->testAttribute(Qt::WA_PendingResizeEvent)) {
            widget->setAttribute(Qt::WA_PendingResizeEvent, false);
            QResizeEvent resized(widget->size(), QSize());
            QCoreApplication::sendEvent(widget, &resized);
        }
        if (QLayout* layout = widget->layout()) layout->activate();
    }
}

QAbstractButton* KVWidgetStampDelegate::buttonAt(const QRect& row, const QPoint& pos) const
{
    if (!stamp_ || !row.contains(pos)) return nullptr;
    layOutWhole(row.size());
    const QPoint local = pos - row.topLeft();
    // childAt gives the deepest child, perhaps a label inside a button, so the search climbs
    // through the parents and stops after the stamp. Where no child lies under the point, the loop
    // does not run and the last line tests the stamp itself.
    for (QWidget* w = stamp_->childAt(local); w; w = w == stamp_ ? nullptr : w->parentWidget())
        if (auto* button = qobject_cast<QAbstractButton*>(w)) return button;
    return qobject_cast<QAbstractButton*>(stamp_.data());
}

bool KVWidgetStampDelegate::editorEvent(QEvent* event, QAbstractItemModel* model, const QStyleOptionViewItem& option,
                                        const QModelIndex& index)
{
    const QEvent::Type type = event->type();
    if (type != QEvent::MouseButtonPress && type != QEvent::MouseButtonRelease && type != QEvent::MouseButtonDblClick)
        return QStyledItemDelegate::editorEvent(event, model, option, index);
    const auto* mouse = static_cast<QMouseEvent*>(event);
    QAbstractButton* button = buttonAt(option.rect, mouse->position().toPoint());
    // False leaves the event to the view, so a press beside a button, or on a disabled one, acts
    // on the row as usual.
    if (mouse->button() != Qt::LeftButton || !button || !button->isEnabled()) return false;
    // The button takes the click once the view is done with it: what it opens may make the rows
    // anew.
    if (type == QEvent::MouseButtonRelease)
        QMetaObject::invokeMethod(button, &QAbstractButton::click, Qt::QueuedConnection);
    // Press and double click over an enabled button are claimed too, though only the release
    // clicks it.
    return true;
}

QAbstractItemView* KVWidgetStampDelegate::view() const { return qobject_cast<QAbstractItemView*>(view_.data()); }

void KVWidgetStampDelegate::handOnPointer(QAbstractItemView* view)
{
    // The old filter goes first, so calling this again for the same view leaves one filter in
    // place, and a null view just ends the forwarding.
    if (QAbstractItemView* old = this->view()) old->viewport()->removeEventFilter(this);
    view_ = view;
    if (!view) return;
    view->viewport()->installEventFilter(this);
    // What the stamp's widgets leave untaken stays with them: the viewport is not their parent.
    if (stamp_) stamp_->setAttribute(Qt::WA_NoMousePropagation);
}

void KVWidgetStampDelegate::stampChanged()
{
    QAbstractItemView* view = this->view();
    if (!view || !view->model()) return;
    const QAbstractItemModel* model = view->model();
    // Only rows directly under the root index that were given this delegate by
    // setItemDelegateForRow match, and only their first column is repainted. A delegate set for
    // the whole view is not reported by itemDelegateForRow.
    for (int row = 0; row < model->rowCount(view->rootIndex()); ++row)
        if (view->itemDelegateForRow(row) == this)
            view->viewport()->update(view->visualRect(model->index(row, 0, view->rootIndex())));
}

bool KVWidgetStampDelegate::eventFilter(QObject* watched, QEvent* event)
{
    const QEvent::Type type = event->type();
    const bool mouse = type == QEvent::MouseButtonPress || type == QEvent::MouseButtonRelease ||
                       type == QEvent::MouseButtonDblClick || type == QEvent::MouseMove;
    if (!mouse && type != QEvent::Wheel) return QStyledItemDelegate::eventFilter(watched, event);
    QAbstractItemView* list = view();
    if (!list || watched != list->viewport() || !stamp_) return QStyledItemDelegate::eventFilter(watched, event);
    const auto* pointer = static_cast<QSinglePointEvent*>(event);
    const QPoint pos = pointer->position().toPoint();
    QWidget* target = nullptr;
    QPoint rowOrigin;
    // While a press is held, moves and releases stay with its widget and are measured from the row
    // origin saved at the press, even outside the row. With the origin at (0, 88), a pointer at
    // (10, 200) becomes stamp point (10, 112). If the pressed widget has been deleted, the
    // QPointer is null and the target is looked up afresh.
    if (pressed_ && mouse && type != QEvent::MouseButtonPress) {
        target = pressed_;
        rowOrigin = pressedRow_;
    } else {
        const QModelIndex index = list->indexAt(pos);
        // A move with no press held goes nowhere.
        if (!index.isValid() || list->itemDelegateForRow(index.row()) != this || type == QEvent::MouseMove)
            return false;
        const QRect row = list->visualRect(index);
        layOutWhole(row.size());
        rowOrigin = row.topLeft();
        target = stamp_->childAt(pos - rowOrigin);
        if (!target) target = stamp_;
    }
    const QPointF local = target->mapFrom(stamp_.data(), QPointF(pos - rowOrigin));
    bool taken = true;
    if (mouse) {
        const auto* m = static_cast<QMouseEvent*>(event);
        QMouseEvent forwarded(type, local, local, m->globalPosition(), m->button(), m->buttons(), m->modifiers(),
                              m->pointingDevice());
        if (type == QEvent::MouseButtonPress) {
            // Stored before the event is sent: should the handler delete the widget, the QPointer
            // becomes null by itself.
            pressed_ = target;
            pressedRow_ = rowOrigin;
        }
        QCoreApplication::sendEvent(target, &forwarded);
        // With two buttons down, releasing the first keeps the hold; it ends when none is left.
        if (type == QEvent::MouseButtonRelease && !m->buttons()) pressed_ = nullptr;
    } else {
        const auto* w = static_cast<QWheelEvent*>(event);
        QWheelEvent forwarded(local, w->globalPosition(), w->pixelDelta(), w->angleDelta(), w->buttons(),
                              w->modifiers(), w->phase(), w->inverted(), w->source(), w->pointingDevice());
        // The turn starts out refused, so only an explicit accept keeps it from the view. Mouse
        // events, in contrast, count as taken whatever the target did with them.
        forwarded.setAccepted(false);
        QCoreApplication::sendEvent(target, &forwarded);
        taken = forwarded.isAccepted();
    }
    stampChanged();
    return taken;
}

bool KVWidgetStampDelegate::helpEvent(QHelpEvent* event, QAbstractItemView* view, const QStyleOptionViewItem& option,
                                      const QModelIndex& index)
{
    if (event->type() != QEvent::ToolTip || !stamp_ || !option.rect.contains(event->pos()))
        return QStyledItemDelegate::helpEvent(event, view, option, index);
    layOutWhole(option.rect.size());
    // The innermost widget with a tip wins; one without a tip passes the question to its parent,
    // up to and including the stamp.
    for (QWidget* w = stamp_->childAt(event->pos() - option.rect.topLeft()); w; w = w->parentWidget()) {
        if (!w->toolTip().isEmpty()) {
            QToolTip::showText(event->globalPos(), w->toolTip(), view);
            return true;
        }
        if (w == stamp_) break;
    }
    return QStyledItemDelegate::helpEvent(event, view, option, index);
}

}  // namespace kit
