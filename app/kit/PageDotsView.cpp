/*
 * Draws a centred row of dots and turns a click into a page index. Painting and hit testing both
 * use dotCenter, so they agree. A click only calls onPageSelected; the current dot moves when the
 * owner calls setCurrentPage.
 */
#include "PageDotsView.h"

#include "AppTheme.h"

#include <QMouseEvent>
#include <QPainter>

#include <algorithm>
#include <cmath>

namespace kit {

namespace {

constexpr double kSpacing = 16, kRadius = 3.5;

}  // namespace

PageDotsView::PageDotsView(QWidget* parent) : QWidget(parent)
{
    setAttribute(Qt::WA_TranslucentBackground);
    // Colours are read while painting, so a repaint is enough. The block captures this, so the
    // destructor must remove the observer.
    themeObserver_ = fnd::NotificationCenter::defaultCenter().addObserver(
        this, AppTheme::kDidChangeNotification, nullptr, [this](const fnd::Notification&) { update(); });
}

PageDotsView::~PageDotsView() { fnd::NotificationCenter::defaultCenter().removeObserver(themeObserver_); }

void PageDotsView::setNumberOfPages(int count)
{
    count_ = std::max(0, count);
    // With no pages the upper bound would be -1, below the lower one, which std::clamp forbids;
    // the inner max keeps the index at 0.
    current_ = std::clamp(current_, 0, std::max(0, count_ - 1));
    updateGeometry();
    update();
}

void PageDotsView::setCurrentPage(int page)
{
    current_ = std::clamp(page, 0, std::max(0, count_ - 1));
    update();
}

QSize PageDotsView::sizeHint() const { return QSize(int(count_ * kSpacing + kSpacing), 20); }

QPointF PageDotsView::dotCenter(int page) const
{
    // Three pages in a 64-point width start at 32 - 16 = 16, giving dots at 16, 32 and 48.
    const double left = width() / 2.0 - (count_ - 1) * kSpacing / 2.0;
    return {left + page * kSpacing, height() / 2.0};
}

void PageDotsView::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    QColor dim = AppTheme::themeLabelColor();
    dim.setAlphaF(0.35f);
    for (int i = 0; i < count_; i++) {
        p.setBrush(i == current_ ? AppTheme::themeTintColor() : dim);
        p.drawEllipse(dotCenter(i), kRadius, kRadius);
    }
}

void PageDotsView::mousePressEvent(QMouseEvent* event)
{
    for (int i = 0; i < count_; i++) {
        // Each dot catches 8 points to either side, whatever the height of the click.
        if (std::abs(event->position().x() - dotCenter(i).x()) <= kSpacing / 2) {
            if (onPageSelected) onPageSelected(i);
            event->accept();
            return;
        }
    }
    QWidget::mousePressEvent(event);
}

}  // namespace kit
