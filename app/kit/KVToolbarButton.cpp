/*
 * Stacks a button's icon over its title and adds a column of dots and an opacity pulse. Whether
 * there is text decides the path: without it, images, layout and size hint stay with the base
 * class. With it, icons are scaled to one side length held for the whole process, and contentRects
 * places them, also for the dots. The pulse is an animation driving an opacity effect, both made
 * when first needed.
 */
#include "KVToolbarButton.h"

#include "AppTheme.h"
#include "Sizing.h"

#include <QEasingCurve>
#include <QGraphicsOpacityEffect>
#include <QPainter>
#include <QVariantAnimation>

#include <cmath>
#include <mutex>

namespace kit {

namespace {

// Written once, under the flag below, and never reset, so later titled icons take this side
// whatever their own size.
double SharedSide = 0;
std::once_flag SharedSideOnce;

constexpr double kIconTop = 4;

}  // namespace

KVToolbarButton::KVToolbarButton(const QString& title, QWidget* parent) : KVButton(title, parent)
{
    colors()->setThemeBackgroundColor(QColor(Qt::transparent));
    colors()->setThemeTintColor(QColor(Qt::white));
    colors()->setThemeTitleColor(QColor(Qt::white));
    colorize();
}

KVToolbarButton::~KVToolbarButton()
{
    // Stops the animation while the members its callback uses still exist; as a child object it is
    // deleted later, by the base destructor.
    if (pulse_) pulse_->stop();
}

void KVToolbarButton::setSelected(bool /*selected*/) {}

double KVToolbarButton::sharedIconSide() { return SharedSide; }

void KVToolbarButton::setImage_forState(const QImage& image, ControlState state)
{
    // The text must be set before the image: an icon given to an untitled button keeps its size
    // when a title comes later.
    if (text().isEmpty() || image.isNull()) return KVButton::setImage_forState(image, state);
    // Measured once, on the icon the first titled button shows (the new icon when it has none).
    std::call_once(SharedSideOnce, [&] {
        const QImage& shown = currentImage().isNull() ? image : currentImage();
        // An icon 50 wide sets the side to 30, and a later one 100 wide is also resized using 30
        // by 30.
        SharedSide = 0.6 * shown.deviceIndependentSize().width();
    });
    const QImage resized =
        SharedSide > 0 ? Sizing::resizedImageUsingSize(image, QSizeF(SharedSide, SharedSide)) : image;
    KVButton::setImage_forState(resized, state);
}

void KVToolbarButton::setHasMore(bool more)
{
    hasMore_ = more;
    update();
}

void KVToolbarButton::pulsateWithMaxRepeats(float repeats)
{
    // Written as a negation so that NaN is turned away along with zero and negative counts.
    if (!(repeats > 0)) return;
    if (!opacity_) {
        opacity_ = new QGraphicsOpacityEffect(this);
        setGraphicsEffect(opacity_);
    }
    if (!pulse_) {
        pulse_ = new QVariantAnimation(this);
        pulse_->setStartValue(0.0);
        pulse_->setEndValue(1.0);
        // One repeat is the fade from 0.3 to 1 and back, each half eased in and out.
        pulse_->setDuration(1400);
        connect(pulse_, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) {
            const double t = value.toDouble();
            // Folds the run from 0 to 1 into up and down: t = 0.25 gives half = 0.5 and opacity
            // 0.65, t = 0.5 gives 1, and t = 1 is back at 0.3.
            const double half = t < 0.5 ? 2 * t : 2 - 2 * t;
            if (opacity_)
                opacity_->setOpacity(0.3 + 0.7 * QEasingCurve(QEasingCurve::InOutSine).valueForProgress(half));
        });
        connect(pulse_, &QVariantAnimation::finished, this, [this] { stopPulsate(); });
    }
    // Starting a running animation does nothing, so it is stopped first; stop() does not emit
    // finished, so the effect stays in place.
    pulse_->stop();
    const double loops = std::ceil(double(repeats));
    // Part repeats round up, 2.5 to 3. Above a million the count becomes -1, endless in Qt, as the
    // float maximum from pulsate() would not fit an int.
    pulse_->setLoopCount(loops > 1e6 ? -1 : int(loops));
    opacity_->setOpacity(0.3);
    pulse_->start();
}

// Removing the effect deletes it and so clears opacity_, which makes opacity() answer 1 and the
// next pulse create a new one; the animation is kept for reuse.
void KVToolbarButton::stopPulsate()
{
    if (pulse_) pulse_->stop();
    // The final fade to opaque is immediate on the desktop.
    if (opacity_) setGraphicsEffect(nullptr);
    update();
}

bool KVToolbarButton::isPulsating() const { return pulse_ && pulse_->state() == QAbstractAnimation::Running; }

double KVToolbarButton::opacity() const { return opacity_ ? opacity_->opacity() : 1.0; }

void KVToolbarButton::contentRects(QRectF& imageRect, QRectF& titleRect) const
{
    KVButton::contentRects(imageRect, titleRect);
    if (text().isEmpty()) return;
    const QSizeF imageSize = imageRect.size();
    imageRect = QRectF(QPointF((width() - imageSize.width()) / 2, kIconTop), imageSize);
    // An icon 24 high in a button 60 high ends at 28, leaving the title the full width and the
    // lower 32.
    const double top = imageSize.height() + kIconTop;
    titleRect = QRectF(0, top, width(), height() - top);
}

void KVToolbarButton::paintEvent(QPaintEvent* event)
{
    KVButton::paintEvent(event);
    if (!hasMore_) return;
    QRectF imageRect;
    QRectF titleRect;
    contentRects(imageRect, titleRect);
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(AppTheme::defaultTintColor());
    const double x = imageRect.right() + 6;
    for (double y : {16.0, 10.0, 22.0}) painter.drawEllipse(QRectF(x, y, 3, 3));
}

QSize KVToolbarButton::sizeHint() const
{
    const QSize sideBySide = KVButton::sizeHint();
    if (text().isEmpty()) return sideBySide;
    const QSizeF icon = currentImage().isNull() ? QSizeF() : currentImage().deviceIndependentSize();
    const QSize title = fontMetrics().size(Qt::TextSingleLine, text());
    // The title's line under the icon, with the descenders' room below it.
    const double h = kIconTop + icon.height() + title.height() + fontMetrics().descent() + 2;
    return QSize(sideBySide.width(), std::max(sideBySide.height(), int(std::ceil(h))));
}

}  // namespace kit
