/*
 * Turns theme colours into palette entries for a label, and separately paints a one-line label
 * that shortens its text to fit. In KVLabel the colour object holds the colours, and the two
 * setters write them into the palette.
 */
#include "KVLabel.h"

#include "AppTheme.h"

#include <QPainter>
#include <QStyle>

#include <algorithm>

namespace kit {

KVLabel::KVLabel(const QString& text, QWidget* parent) : QLabel(text, parent)
{
    // This call comes first because it creates colors_, which the next line dereferences.
    setColorsForAppTheme(AppTheme::appTheme());
    colors_->colorize();
}

QColor KVLabel::defaultTintColor() { return AppTheme::themeLabelColor(); }

void KVLabel::setColorsForAppTheme(int /*theme*/)
{
    // Runs inside the colour object's own theme handler, so the object is kept and only given
    // the label colour of the new theme (the same colours a fresh object would hold).
    if (!colors_) colors_ = std::make_unique<KVThemeColors>(std::nullopt, QColor(Qt::transparent), this);
    colors_->setThemeTextColor(AppTheme::themeLabelColor());
}

void KVLabel::applyNightVisionColors(KVThemeColors& /*colors*/) { setTextColor(AppTheme::themeLabelColor()); }

bool KVLabel::setBackgroundColor(const QColor& color)
{
    QPalette palette = this->palette();
    palette.setColor(QPalette::Window, color);
    setPalette(palette);
    // QLabel paints its Window colour only with auto-fill on; a fully transparent colour turns it
    // off so the parent shows through.
    setAutoFillBackground(color.alpha() > 0);
    return true;
}

bool KVLabel::setTextColor(const QColor& color)
{
    QPalette palette = this->palette();
    palette.setColor(QPalette::WindowText, color);
    setPalette(palette);
    return true;
}

QSize ElidingLabel::sizeHint() const
{
    QSize size = QLabel::sizeHint();
    // Only a cap: a text 900 pixels wide asks for 360, one of 200 still asks for 200.
    size.setWidth(std::min(size.width(), kWidestHint));
    return size;
}

QSize ElidingLabel::minimumSizeHint() const
{
    QSize size = QLabel::minimumSizeHint();
    const QMargins margins = contentsMargins();
    // Lets a layout squeeze the label down to about one letter and the ellipsis, while a text
    // narrower than that keeps its own smaller minimum.
    size.setWidth(std::min(size.width(), fontMetrics().horizontalAdvance(QStringLiteral("W…")) + margins.left() +
                                             margins.right() + 2 * margin()));
    return size;
}

void ElidingLabel::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    const QRect area = contentsRect().adjusted(margin(), margin(), -margin(), -margin());
    // Only the text before the first newline is drawn, since the elision and the drawing below
    // both work on a single line.
    const QString firstLine = text().section(QLatin1Char('\n'), 0, 0);
    const QString shown = fontMetrics().elidedText(firstLine, Qt::ElideRight, area.width());
    style()->drawItemText(&painter, area, int(alignment()) | Qt::TextSingleLine, palette(), isEnabled(), shown,
                          foregroundRole());
}

}  // namespace kit
