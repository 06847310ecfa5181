/*
 * Steps through a list of hints drawn over the parent widget. start() waits, shows the overlay and
 * calls next(), which raises index_ from -1 to the first mark; each mouse press calls next()
 * again, and paintEvent() draws whatever mark index_ points at. After the last mark the overlay
 * hides and deletes itself, so a holder of a plain pointer must not use it after that.
 */
#include "CoachMarksView.h"

#include "AppTheme.h"
#include "RunLoop.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>

namespace app {

CoachMarksView::CoachMarksView(std::vector<CoachMark> marks, QWidget* parent)
    : QWidget(parent), marks_(std::move(marks))
{
    setAttribute(Qt::WA_TranslucentBackground);
    if (parent) setGeometry(parent->rect());
    hide();
}

void CoachMarksView::start(double delay)
{
    // The delayed function holds a guarded pointer, so an overlay destroyed during the delay, with
    // its parent for instance, is found null and not touched.
    QPointer<CoachMarksView> self(this);
    fnd::RunLoop::main().performAfter(delay, this, "start", [self] {
        if (!self) return;
        self->show();
        self->raise();
        self->next();
    });
}

void CoachMarksView::next()
{
    // With three marks, index 2 gives 3 >= 3 and closes; an empty list closes on the first call,
    // since -1 + 1 >= 0. The deletion is deferred because this may run inside the overlay's own
    // mousePressEvent().
    if (index_ + 1 >= int(marks_.size())) {
        fnd::RunLoop::main().cancelPreviousPerformRequests(this);
        hide();
        deleteLater();
        return;
    }
    // Called while index() still gives the previous mark, so the receiver can correct the coming
    // mark with setMarkRect() before it is painted.
    if (willNavigateToIndex) willNavigateToIndex(index_ + 1);
    ++index_;
    update();
}

void CoachMarksView::mousePressEvent(QMouseEvent* event)
{
    event->accept();
    next();
}

void CoachMarksView::paintEvent(QPaintEvent*)
{
    if (index_ < 0 || index_ >= int(marks_.size())) return;
    const CoachMark& mark = marks_[size_t(index_)];
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath dim;
    dim.addRect(QRectF(rect()));
    QPainterPath hole;
    const QRectF r = QRectF(mark.rect).adjusted(-4, -4, 4, 4);
    switch (mark.shape) {
    case CoachMark::Shape::Circle: hole.addEllipse(r); break;
    case CoachMark::Shape::RoundedRectangle: hole.addRoundedRect(r, 8, 8); break;
    case CoachMark::Shape::Default: hole.addRoundedRect(r, 4, 4); break;
    }
    p.fillPath(dim.subtracted(hole), QColor(0, 0, 0, 170));
    // The caption bubble: below the mark (or inside its caption rectangle), above when no room.
    const int maxWidth = maxCaptionWidth_ > 0 ? maxCaptionWidth_ : std::min(width() - 40, 420);
    QRect text = p.fontMetrics().boundingRect(QRect(0, 0, maxWidth, 1000), Qt::TextWordWrap, mark.caption);
    QRect bubble = text.adjusted(-10, -8, 10, 8);
    const QRect anchor = mark.captionRect.value_or(mark.rect);
    int y = mark.captionRect ? anchor.top() : anchor.bottom() + 16;
    // In a view 600 high, a mark from 520 to 560 with a bubble 60 high starts at 576 and would end
    // at 636, so it moves up to 520 - 16 - 60 = 444. It never starts above 0.
    if (y + bubble.height() > height()) y = std::max(0, mark.rect.top() - 16 - bubble.height());
    // std::clamp needs its lower bound not to exceed the upper one; the inner max ensures that
    // when the bubble is wider than the view, which then starts at 4.
    const int x = std::clamp(anchor.center().x() - bubble.width() / 2, 4, std::max(4, width() - bubble.width() - 4));
    bubble.moveTo(x, y);
    // Night vision: a dark red bubble with red text, nothing brighter than red.
    const bool night = kit::AppTheme::isNightVision();
    p.setPen(Qt::NoPen);
    p.setBrush(night ? QColor(70, 0, 0, 235) : QColor(255, 255, 255, 235));
    p.drawRoundedRect(bubble, 10, 10);
    if (mark.showArrow && !mark.captionRect) {
        // A bubble lower than the mark's top gets its arrow on the upper edge, otherwise on the
        // lower. The tip follows the mark's centre but stays 12 inside the bubble's sides, clear
        // of the corners rounded by 10.
        const QPointF tip(std::clamp(mark.rect.center().x(), bubble.left() + 12, bubble.right() - 12),
                          y > mark.rect.top() ? bubble.top() - 8 : bubble.bottom() + 8);
        const double base = y > mark.rect.top() ? bubble.top() : bubble.bottom();
        const QPointF poly[] = {tip, {tip.x() - 8, base}, {tip.x() + 8, base}};
        p.drawPolygon(poly, 3);
    }
    p.setPen(night ? QColor(255, 0, 0) : QColor(Qt::black));
    p.drawText(bubble.adjusted(10, 8, -10, -8), Qt::TextWordWrap, mark.caption);
    if (mark.swipeRightToLeft) {
        p.setPen(QPen(night ? QColor(200, 0, 0, 220) : QColor(255, 255, 255, 220), 3, Qt::SolidLine, Qt::RoundCap));
        const QPointF from(rect().center().x() + 80, rect().center().y()), to(from.x() - 160, from.y());
        p.drawLine(from, to);
        p.drawLine(to, to + QPointF(12, -8));
        p.drawLine(to, to + QPointF(12, 8));
    }
}

}  // namespace app
