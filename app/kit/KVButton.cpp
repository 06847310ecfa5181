#include "KVButton.h"

#include "AppTheme.h"
#include "Sizing.h"

#include <QEvent>
#include <QPainter>
#include <QPainterPath>

namespace kit {

namespace {

bool IsAbsentOrClear(const std::optional<QColor>& color)
{
    return !color || color->alpha() == 0 || *color == QColor(Qt::transparent);
}

QColor Red(double level) { return QColor::fromRgbF(float(level), 0, 0); }

}  // namespace

KVButton::KVButton(const QString& title, QWidget* parent) : QAbstractButton(parent)
{
    setText(title);
    setCursor(Qt::PointingHandCursor);
    colors_ = std::make_unique<KVThemeColors>(QColor(Qt::white), QColor(Qt::transparent), this);
    colors_->setThemeTitleColor(QColor(Qt::white));
    connect(this, &QAbstractButton::pressed, this, [this] { colors_->colorize(); });
    connect(this, &QAbstractButton::released, this, [this] { colors_->colorize(); });
}

KVButton::~KVButton() = default;

void KVButton::storeImage(const QImage& image)
{
    image_ = image;
    updateGeometry();
    update();
}

void KVButton::setImage_forState(const QImage& image, ControlState /*state*/)
{
    sourceImage_ = image;
    if (image.isNull()) {
        storeImage(image);
    } else if (AppTheme::isNightVision()) {
        storeImage(Sizing::tintedImageUsingColor(image, Red(0.7)));
    } else if (!IsAbsentOrClear(colors_ ? colors_->themeTintColor() : std::nullopt)) {
        storeImage(Sizing::tintedImageUsingColor(image, *colors_->themeTintColor()));
    } else {
        storeImage(image);
    }
}

void KVButton::setSelected(bool selected)
{
    if (selected) {
        colors_->setThemeTitleColor(QColor(Qt::white));
        colors_->setThemeTintColor(AppTheme::themeTintColor());
        colors_->setThemeBackgroundColor(AppTheme::themeTintColor());
    } else {
        colors_->setThemeTintColor(QColor(Qt::white));
        colors_->setThemeBackgroundColor(QColor(Qt::transparent));
    }
    selected_ = selected;
    update();
}

void KVButton::setToggleOnOff(bool toggle)
{
    toggleOnOff_ = toggle;
    disconnect(toggleConnection_);
    if (toggle) toggleConnection_ = connect(this, &QAbstractButton::clicked, this, [this] { toggleSelection(); });
}

void KVButton::toggleSelection()
{
    if (toggleOnOff_) setSelected(!selected_);
}

void KVButton::applyStandardColors(KVThemeColors& colors)
{
    const auto& tint = colors.themeTintColor();
    if (!sourceImage_.isNull() && !IsAbsentOrClear(tint))
        storeImage(Sizing::tintedImageUsingColor(sourceImage_, *tint));
    if (tint) setTintColor(*tint);
    if (colors.themeBackgroundColor()) setBackgroundColor(*colors.themeBackgroundColor());
    if (colors.themeTitleColor()) setTitleColor_forState(*colors.themeTitleColor(), ControlState::Normal);
}

void KVButton::applyNightVisionColors(KVThemeColors& colors)
{
    const bool enabled = isEnabled();
    if (!sourceImage_.isNull()) storeImage(Sizing::tintedImageUsingColor(sourceImage_, Red(0.7)));
    setTintColor(enabled ? Red(0.7) : Red(0.5));
    const bool clear = IsAbsentOrClear(colors.themeBackgroundColor());
    setBackgroundColor(clear ? QColor(Qt::transparent) : (enabled ? Red(0.3) : Red(0.5)));
    setTitleColor_forState(QColor(255, 0, 0), ControlState::Normal);
}

bool KVButton::setTintColor(const QColor& color)
{
    tint_ = color;
    update();
    return true;
}

bool KVButton::setBackgroundColor(const QColor& color)
{
    background_ = color;
    update();
    return true;
}

bool KVButton::setTitleColor_forState(const QColor& color, ControlState state)
{
    if (state == ControlState::Normal) title_ = color;
    update();
    return true;
}

void KVButton::setCornerRadius(double radius)
{
    cornerRadius_ = radius;
    update();
}

void KVButton::setBorder(const QColor& color, double width)
{
    borderColor_ = color;
    borderWidth_ = width;
    update();
}

void KVButton::setContentInsets(const QMargins& insets)
{
    contentInsets_ = insets;
    updateGeometry();
}

void KVButton::setTitleInsets(const QMargins& insets)
{
    titleInsets_ = insets;
    updateGeometry();
}

QSize KVButton::sizeHint() const
{
    const QSizeF imageSize = image_.isNull() ? QSizeF() : image_.deviceIndependentSize();
    const QSize textSize = text().isEmpty() ? QSize() : fontMetrics().size(Qt::TextSingleLine, text());
    const double w = imageSize.width() + textSize.width() + titleInsets_.left() + titleInsets_.right() +
                     contentInsets_.left() + contentInsets_.right() + (contentInsets_.isNull() ? 16 : 0);
    const double h = std::max(imageSize.height(), double(textSize.height())) + contentInsets_.top() +
                     contentInsets_.bottom() + (contentInsets_.isNull() ? 12 : 0);
    return QSize(int(std::ceil(w)), int(std::ceil(h)));
}

void KVButton::contentRects(QRectF& imageRect, QRectF& titleRect) const
{
    const QRectF area = QRectF(rect()).marginsRemoved(QMarginsF(contentInsets_));
    const QSizeF imageSize = image_.isNull() ? QSizeF() : image_.deviceIndependentSize();
    const double textWidth = text().isEmpty() ? 0 : fontMetrics().horizontalAdvance(text());
    const double total = imageSize.width() + textWidth + titleInsets_.left() - titleInsets_.right();
    double x = area.center().x() - total / 2;
    imageRect = QRectF(QPointF(x, area.center().y() - imageSize.height() / 2), imageSize);
    x += imageSize.width() + titleInsets_.left();
    titleRect = QRectF(x, area.top(), textWidth, area.height());
}

void KVButton::paintEvent(QPaintEvent* /*event*/)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath path;
    const QRectF frame =
        QRectF(rect()).adjusted(borderWidth_ / 2, borderWidth_ / 2, -borderWidth_ / 2, -borderWidth_ / 2);
    path.addRoundedRect(frame, cornerRadius(), cornerRadius());
    if (background_.alpha() > 0) painter.fillPath(path, background_);
    if (borderWidth_ > 0 && borderColor_.isValid()) painter.strokePath(path, QPen(borderColor_, borderWidth_));
    QRectF imageRect;
    QRectF titleRect;
    contentRects(imageRect, titleRect);
    // The image dims while pressed and while disabled.
    const double imageOpacity = (isDown() || !isEnabled()) ? 0.5 : 1.0;
    if (!image_.isNull()) {
        painter.setOpacity(imageOpacity);
        painter.drawImage(imageRect, image_);
        painter.setOpacity(1);
    }
    if (!text().isEmpty()) {
        QColor title = title_;
        if (!isEnabled()) title.setAlphaF(title.alphaF() * 0.5f);
        painter.setPen(title);
        painter.setFont(font());
        painter.drawText(titleRect, Qt::AlignCenter, text());
    }
}

void KVButton::changeEvent(QEvent* event)
{
    QAbstractButton::changeEvent(event);
    if (event->type() == QEvent::EnabledChange) colors_->colorize();
}

}  // namespace kit
