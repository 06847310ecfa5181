/*
 * Draws a picture through a child widget that reads the owner's image directly, and fades the
 * whole view, background included, through one opacity effect. Each fade goes through
 * animateOpacity, which lets only one run at a time. An animated removal is such a fade with
 * removeNow attached to its end.
 */
#include "AstroImageView.h"

#include "AppTheme.h"
#include "Sizing.h"

#include <QGraphicsOpacityEffect>
#include <QMouseEvent>
#include <QPainter>
#include <QPropertyAnimation>

namespace kit {

namespace {

// The image view: the picture scaled to fit inside, centred, its proportions kept.
class FittedImage : public QWidget {
public:
    FittedImage(QWidget* parent, const QImage& image) : QWidget(parent), image_(image) {}

protected:
    void paintEvent(QPaintEvent* /*event*/) override
    {
        if (image_.isNull()) return;
        // The size in points is scaled up or down until one side touches the bounds. A 400 x 200
        // image at pixel ratio 2 counts as 200 x 100. In a 300 x 300 view it becomes 300 x 150,
        // drawn from y = 75.
        const QSizeF fitted = (QSizeF(image_.size()) / image_.devicePixelRatio()).scaled(size(), Qt::KeepAspectRatio);
        const QRectF target(QPointF((width() - fitted.width()) / 2, (height() - fitted.height()) / 2), fitted);
        QPainter painter(this);
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        painter.drawImage(target, image_);
    }

private:
    // Refers to the owner's image_, so setImage only has to replace that image and ask for a
    // repaint.
    const QImage& image_;
};

}  // namespace

AstroImageView::AstroImageView(QWidget* parent)
    : QWidget(parent), imageView_(new FittedImage(this, image_)), effect_(new QGraphicsOpacityEffect(this))
{
    effect_->setOpacity(1);
    setGraphicsEffect(effect_);
    imageView_->setGeometry(rect());
    // Lets presses on the picture through, so that mousePressEvent of the outer view can handle
    // them.
    imageView_->setAttribute(Qt::WA_TransparentForMouseEvents);
}

void AstroImageView::setImage(const QImage& image)
{
    // Recoloured once, here. A picture set before a theme change keeps its colours until it is set
    // again.
    image_ =
        AppTheme::isNightVision() ? Sizing::tintedOpaqueImageUsingColor(image, AppTheme::defaultTintColor()) : image;
    imageView_->update();
}

void AstroImageView::setBackgroundView(QWidget* view)
{
    backgroundView_ = view;
    if (!view) return;
    view->setParent(this);
    view->setGeometry(rect());
    // stackUnder works only between siblings, so the view is reparented first. Reparenting also
    // hides a widget, hence the show() that follows.
    view->stackUnder(imageView_);
    view->show();
}

double AstroImageView::opacity() const { return effect_->opacity(); }

QPropertyAnimation* AstroImageView::animateOpacity(double to, int milliseconds)
{
    // A new fade replaces the one running.
    for (auto* running : findChildren<QPropertyAnimation*>(Qt::FindDirectChildrenOnly)) delete running;
    // With no start value set, the fade begins at the current opacity: one interrupted at 0.4 goes
    // on from 0.4. The animation is a direct child of this view so that the search above finds it
    // next time.
    auto* animation = new QPropertyAnimation(effect_, "opacity", this);
    animation->setDuration(milliseconds);
    animation->setEndValue(to);
    animation->start(QAbstractAnimation::DeleteWhenStopped);
    return animation;
}

void AstroImageView::fadeIn()
{
    effect_->setOpacity(0);
    animateOpacity(1, kFadeMilliseconds);
}

void AstroImageView::fadeOut() { animateOpacity(0, kFadeMilliseconds); }

void AstroImageView::removeViewWithAnimation(bool animated)
{
    // Also makes a second removal harmless, since removeNow clears the parent.
    if (!parentWidget()) return;
    if (!animated) {
        removeNow();
        return;
    }
    // Deleting a running animation does not emit finished, so another fade started meanwhile
    // cancels the removal.
    QObject::connect(animateOpacity(0, kRemoveMilliseconds), &QAbstractAnimation::finished, this,
                     [this] { removeNow(); });
}

void AstroImageView::removeNow()
{
    hide();
    setParent(nullptr);
    // Deferred because this can run inside the finished signal of an animation that the view owns.
    deleteLater();
}

void AstroImageView::mousePressEvent(QMouseEvent* event)
{
    if (fullScreen) fadeOut();
    // Accepted in either mode, so the press does not travel on to the parent.
    event->accept();
}

void AstroImageView::resizeEvent(QResizeEvent* /*event*/)
{
    imageView_->setGeometry(rect());
    if (backgroundView_) backgroundView_->setGeometry(rect());
}

}  // namespace kit
