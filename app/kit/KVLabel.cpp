#include "KVLabel.h"

#include "AppTheme.h"

namespace kit {

KVLabel::KVLabel(const QString& text, QWidget* parent) : QLabel(text, parent)
{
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

}  // namespace kit
