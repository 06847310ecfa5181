/*
 * Paints a text button with an optional icon from its own state, without the platform style. The
 * setters store a value and ask for a repaint; paintEvent then draws the icon, the title, the
 * selection wash and the focus ring in that order.
 */
#include "KVHighlightButton.h"

#include "AppTheme.h"
#include "KitAccessibility.h"

#include <QKeyEvent>
#include <QPainter>

namespace kit {

KVHighlightButton::KVHighlightButton(const QString& title, QWidget* parent) : QAbstractButton(parent)
{
    setText(title);
    setCursor(Qt::PointingHandCursor);
    setTintColor(AppTheme::defaultTintColor());
}

void KVHighlightButton::setSelected(bool selected)
{
    selected_ = selected;
    update();
}

void KVHighlightButton::setTintColor(const QColor& color)
{
    tint_ = color;
    // The title takes the tint too, replacing the colour it had.
    title_ = color;
    update();
}

QSize KVHighlightButton::sizeHint() const
{
    const QSize text = fontMetrics().size(Qt::TextSingleLine, this->text());
    QSize size = text + QSize(16, 12);
    // With text 50 wide and an icon 16 wide the hint is 50 + 16 + 16 + 4 = 86; the icon does not
    // raise the height.
    if (!icon().isNull()) size.rwidth() += iconSize().width() + 4;
    return size;
}

void KVHighlightButton::paintEvent(QPaintEvent* /*event*/)
{
    QPainter painter(this);
    QRect content = rect();
    if (!icon().isNull()) {
        const QSize size = iconSize();
        const QRect iconRect(4, (height() - size.height()) / 2, size.width(), size.height());
        icon().paint(&painter, iconRect, Qt::AlignCenter, isEnabled() ? QIcon::Normal : QIcon::Disabled);
        content.setLeft(iconRect.right() + 4);
    }
    QColor title = title_;
    if (!isEnabled() || isDown()) title.setAlphaF(title.alphaF() * 0.5f);
    painter.setPen(title);
    painter.drawText(content, Qt::AlignCenter, text());
    if (selected_) {
        QColor fill = AppTheme::defaultTintColor();
        // The wash lies over icon and title, so it has to stay translucent; it takes the theme's
        // tint, not the button's own.
        fill.setAlphaF(0.2f);
        painter.fillRect(rect(), fill);
    }
    if (KitAccessibility::showsFocusRing(*this)) KitAccessibility::drawFocusRing(painter, QRectF(rect()), 4);
}

void KVHighlightButton::keyPressEvent(QKeyEvent* event)
{
    // Keys the helper does not take go to QAbstractButton, which handles Space.
    if (!KitAccessibility::clickOnEnter(*this, *event)) QAbstractButton::keyPressEvent(event);
}

}  // namespace kit
