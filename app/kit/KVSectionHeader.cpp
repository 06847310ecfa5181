/*
 * Lays out a bold title at fixed coordinates and colours it once, at construction, by the number
 * of the current theme.
 */
#include "KVSectionHeader.h"

#include "AppTheme.h"
#include "KVColor.h"

#include <QLabel>

namespace kit {

KVSectionHeader::KVSectionHeader(const QString& title, QWidget* parent) : QWidget(parent)
{
    setGeometry(0, 0, 320, 36);
    setMinimumHeight(36);
    textLabel_ = new QLabel(title, this);
    // The label reaches exactly to the strip's right edge, 20 + 300 = 320. No layout manages it,
    // so it keeps this size when the header grows.
    textLabel_->setGeometry(20, 0, 300, 36);
    QFont font = textLabel_->font();
    font.setPixelSize(17);
    font.setBold(true);
    textLabel_->setFont(font);
    QPalette palette = textLabel_->palette();
    palette.setColor(QPalette::WindowText, textColorForTheme(AppTheme::appTheme()));
    textLabel_->setPalette(palette);
}

QColor KVSectionHeader::textColorForTheme(int theme)
{
    switch (theme) {
    case 2: return KVColor::colorWithRed_green_blue_alpha(0.75, 0.75, 0.75, 1);
    case 3: return QColor(255, 0, 0);
    case 4: return AppTheme::corvantaOrange();
    case 5: return QColor(Qt::white);
    // Covers all theme numbers outside 2 to 5.
    default: return KVColor::colorWithRed_green_blue_alpha(75 / 255.0, 86 / 255.0, 140 / 255.0, 1);
    }
}

}  // namespace kit
