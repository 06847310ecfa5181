/*
 * Keeps the untinted source apart from the tinted copy on display, so recolouring starts from the
 * original instead of tinting a tint twice. The two theme callbacks differ only in the colour they
 * hand to showTinted.
 */
#include "KVImageView.h"

#include "Sizing.h"

#include <QPixmap>

namespace kit {

KVImageView::KVImageView(const QImage& image, QWidget* parent) : QLabel(parent), image_(image)
{
    colors_ = std::make_unique<KVThemeColors>(QColor(Qt::white), QColor(Qt::transparent), this);
}

void KVImageView::setImage(const QImage& image)
{
    image_ = image;
    colors_->colorize();
}

void KVImageView::showTinted(const QImage& image)
{
    shown_ = image;
    setPixmap(QPixmap::fromImage(image));
}

void KVImageView::applyStandardColors(KVThemeColors& colors)
{
    // With no source there is nothing to tint, so the pixmap and shown_ keep what they last held.
    if (image_.isNull()) return;
    showTinted(Sizing::tintedImageUsingColor(image_, colors.themeTintColor().value_or(QColor(Qt::white))));
}

void KVImageView::applyNightVisionColors(KVThemeColors& /*colors*/)
{
    if (image_.isNull()) return;
    showTinted(Sizing::tintedImageUsingColor(image_, QColor::fromRgbF(0.7f, 0, 0)));
}

}  // namespace kit
