/*
 * Draws and sizes a button with an image beside a title, and recolours it with the theme. The
 * theme's colours sit in a KVThemeColors object that has the button as its delegate; the two apply
 * methods turn them into the plain colours that paintEvent reads. The image is held twice,
 * untinted in sourceImage_ and as shown in image_, so that it can be tinted again. titleWidth
 * serves sizeHint, contentRects and drawTitle alike, which keeps measuring and drawing in step.
 */
#include "KVButton.h"

#include "AppTheme.h"
#include "KitAccessibility.h"
#include "LoopAnimation.h"
#include "Sizing.h"

#include <QEvent>
#include <QFontInfo>
#include <QFontMetricsF>
#include <QKeyEvent>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>

namespace kit {

namespace {

// Alpha decides for a colour that is present: at alpha 0 it counts as clear whatever its red,
// green and blue, while at alpha 1 of 255 it does not.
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
    // Colours may depend on isHighlighted(), which follows isDown(), so both edges of a press
    // recolour. The lambda reads colors_ when it runs and so uses an object put in later by
    // setColors.
    connect(this, &QAbstractButton::pressed, this, [this] { colors_->colorize(); });
    connect(this, &QAbstractButton::released, this, [this] { colors_->colorize(); });
}

KVButton::~KVButton() = default;

// Leaves sourceImage_ alone, so storing a tinted copy does not lose the original. The image's size
// enters sizeHint, hence updateGeometry.
void KVButton::storeImage(const QImage& image)
{
    image_ = image;
    updateGeometry();
    update();
}

void KVButton::setImage_forState(const QImage& image, ControlState /*state*/)
{
    // Kept untinted: the apply methods tint from this one, so tints do not pile up over theme
    // changes.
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

void KVButton::crossFadeImage(const QImage& image, double seconds)
{
    // Must be read before setImage_forState replaces image_. At progress 0.3 the old image still
    // has a share of 0.7 and stays the one to fade out; from 0.5 on, or with no fade running
    // (progress 1), it is image_.
    const QImage previous = crossFadeProgress() < 0.5 ? fadingImage_ : image_;
    setImage_forState(image);
    if (seconds <= 0 || previous.isNull()) {
        LoopAnimation::cancel(this, "crossFade");
        fadingImage_ = QImage();
        return;
    }
    // A non-null fadingImage_ is what marks a fade as running; clearing it at the end brings
    // crossFadeProgress back to 1.
    fadingImage_ = previous;
    crossFade_ = 0;
    LoopAnimation::run(
        this, "crossFade", seconds,
        [this](double t) {
            crossFade_ = t;
            update();
        },
        [this] {
            fadingImage_ = QImage();
            update();
        });
}

void KVButton::setColorsForAppTheme(int /*theme*/)
{
    // The theme argument is not used: setSelected asks AppTheme for the tint, so AppTheme must
    // already answer for the new theme when this is called.
    if (selected_) setSelected(true);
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
    // Dropping the earlier connection first keeps it to one when toggling is switched on twice;
    // two would flip the selection twice per click and leave it unchanged.
    disconnect(toggleConnection_);
    if (toggle) toggleConnection_ = connect(this, &QAbstractButton::clicked, this, [this] { toggleSelection(); });
}

void KVButton::toggleSelection()
{
    if (toggleOnOff_) setSelected(!selected_);
}

// An absent theme colour leaves the matching painted colour as it was.
void KVButton::applyStandardColors(KVThemeColors& colors)
{
    const auto& tint = colors.themeTintColor();
    if (!sourceImage_.isNull() && !IsAbsentOrClear(tint))
        storeImage(Sizing::tintedImageUsingColor(sourceImage_, *tint));
    if (tint) setTintColor(*tint);
    if (colors.themeBackgroundColor()) setBackgroundColor(*colors.themeBackgroundColor());
    if (colors.themeTitleColor()) setTitleColor_forState(*colors.themeTitleColor(), ControlState::Normal);
}

// Disabling changes tint and fill, but the title stays full red here because paintEvent halves its
// alpha when disabled. A clear background stays clear, so a button without a fill gets no red
// block.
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
    // Colours for other states are not stored, though the call still returns true.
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

void KVButton::setTitle_withSmallRange(const QString& title, int start, int length)
{
    smallTitle_ = title;
    smallStart_ = start;
    smallLength_ = length;
    setText(title);
    updateGeometry();
    update();
}

bool KVButton::hasSmallPart() const
{
    // For "10:30 PM" with start 6 and length 2, 6 + 2 = 8 fits the 8 characters; start 7 would
    // not. Comparing with text() switches the small part off after a plain setText, without
    // clearing the range.
    return smallLength_ > 0 && smallStart_ >= 0 && smallStart_ + smallLength_ <= smallTitle_.size() &&
           text() == smallTitle_;
}

QFont KVButton::smallFont() const
{
    QFont small = font();
    // The point size is -1 for a font set in pixels. The pixel size is then halved as a whole
    // number (13 gives 6) and held at 1 or more, since Qt rejects 0.
    if (small.pointSizeF() > 0)
        small.setPointSizeF(small.pointSizeF() / 2);
    else
        small.setPixelSize(std::max(1, small.pixelSize() / 2));
    return small;
}

double KVButton::titleWidth() const
{
    if (text().isEmpty()) return 0;
    const QFontMetricsF metrics(font());
    if (!hasSmallPart()) return metrics.horizontalAdvance(text());
    const QString& t = smallTitle_;
    // Measures the same three pieces, in the same fonts, that drawTitle draws one after another; a
    // change to one needs the same change in the other, or the title goes off centre.
    return metrics.horizontalAdvance(t.left(smallStart_)) +
           QFontMetricsF(smallFont()).horizontalAdvance(t.mid(smallStart_, smallLength_)) +
           metrics.horizontalAdvance(t.mid(smallStart_ + smallLength_));
}

void KVButton::drawTitle(QPainter& painter, const QRectF& rect) const
{
    if (!hasSmallPart()) {
        painter.setFont(font());
        painter.drawText(rect, Qt::AlignCenter, text());
        return;
    }
    // One baseline for the pieces, that of the full-size text centred in the rectangle; the small
    // piece sits a quarter of the font's size above it.
    const QFontMetricsF metrics(font());
    const QFont small = smallFont();
    const QFontMetricsF smallMetrics(small);
    // With ascent 12, descent 4 and centre 20 the baseline is 24, so the text spans 12 to 28
    // around the centre.
    const double baseline = rect.center().y() + (metrics.ascent() - metrics.descent()) / 2;
    // QFontInfo gives pixels even for a font set in points. A 20 pixel font with a 10 pixel small
    // part gives 10 - 5 = 5.
    const double raise = QFontInfo(font()).pixelSize() * 0.5 - QFontInfo(small).pixelSize() * 0.5;
    double x = rect.center().x() - titleWidth() / 2;
    const QString& t = smallTitle_;
    const QString pieces[] = {t.left(smallStart_), t.mid(smallStart_, smallLength_), t.mid(smallStart_ + smallLength_)};
    for (int i = 0; i < 3; ++i) {
        const bool isSmall = i == 1;
        painter.setFont(isSmall ? small : font());
        painter.drawText(QPointF(x, isSmall ? baseline - raise : baseline), pieces[i]);
        x += (isSmall ? smallMetrics : metrics).horizontalAdvance(pieces[i]);
    }
}

QSize KVButton::sizeHint() const
{
    const QSizeF imageSize = image_.isNull() ? QSizeF() : image_.deviceIndependentSize();
    const QSize textSize =
        text().isEmpty() ? QSize()
                         : QSize(int(std::ceil(titleWidth())), fontMetrics().size(Qt::TextSingleLine, text()).height());
    // The extra 16 by 12 is default padding, used just while no content insets are set. A 20 by 20
    // image with a title 40 wide and 16 high gives 76 by 32.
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
    const double textWidth = titleWidth();
    // Image and title are centred as one group. With image 20, text 40, left inset 6, right inset
    // 0 and centre 50, the total is 66: the image starts at 17 and the title runs from 43 to 83.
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
    // A pen straddles its path, so the path is moved in by half the border's width: a border of 2
    // then covers the outer 2 units and is not cut off at the widget's edge.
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
    // During a cross-fade the old image shares the new one's place.
    const double share = crossFadeProgress();
    // A pressed button at share 0.3 draws the old image at 0.35 and the new one at 0.15. When
    // fading to no image, imageRect is empty, so the old image is drawn at its own size from the
    // top left corner.
    if (share < 1) {
        painter.setOpacity(imageOpacity * (1 - share));
        painter.drawImage(imageRect.isEmpty() ? QRectF(QPointF(), fadingImage_.deviceIndependentSize()) : imageRect,
                          fadingImage_);
    }
    if (!image_.isNull()) {
        painter.setOpacity(imageOpacity * share);
        painter.drawImage(imageRect, image_);
    }
    // Ends the image's dimming: the title does not dim on a press, and for a disabled button it
    // dims through its own alpha.
    painter.setOpacity(1);
    if (!text().isEmpty()) {
        QColor title = title_;
        if (!isEnabled()) title.setAlphaF(title.alphaF() * 0.5f);
        painter.setPen(title);
        drawTitle(painter, titleRect);
    }
    if (KitAccessibility::showsFocusRing(*this))
        KitAccessibility::drawFocusRing(painter, QRectF(rect()), cornerRadius());
}

void KVButton::keyPressEvent(QKeyEvent* event)
{
    if (!KitAccessibility::clickOnEnter(*this, *event)) QAbstractButton::keyPressEvent(event);
}

void KVButton::changeEvent(QEvent* event)
{
    QAbstractButton::changeEvent(event);
    // The night vision colours depend on isEnabled(), so they are worked out again here.
    if (event->type() == QEvent::EnabledChange) colors_->colorize();
}

}  // namespace kit
