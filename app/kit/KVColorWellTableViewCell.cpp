/*
 * Keeps one opaque colour and shows it as the fill of a round button. Setting the colour from code
 * only restyles the swatch, while a pick in the dialog goes through selectedColorChanged, which
 * also tells the handler.
 */
#include "KVColorWellTableViewCell.h"

#include "AppTheme.h"

#include <QColorDialog>
#include <QLabel>
#include <QToolButton>

namespace kit {

KVColorWellTableViewCell::KVColorWellTableViewCell(CellStyle style, QWidget* parent) : KVTableViewCell(style, parent)
{
    well_ = new QToolButton;
    well_->setFixedSize(25, 25);
    setAccessoryView(well_);
    setSelectedColor(color_);
    connect(well_, &QToolButton::clicked, this, [this] {
        const QColor picked = QColorDialog::getColor(color_, this, textLabel()->text());
        // A cancelled dialog returns an invalid colour, which keeps the old one and calls no
        // handler.
        if (picked.isValid()) selectedColorChanged(picked);
    });
}

void KVColorWellTableViewCell::setSelectedColor(const QColor& color)
{
    color_ = color;
    // Dropping the alpha keeps selectedColor equal to the swatch, since name() writes no alpha.
    color_.setAlpha(255);
    // The outline is dim red in night vision, as everything then is.
    well_->setStyleSheet(QStringLiteral("QToolButton { background-color: %1; border: 1px solid %2;"
                                        " border-radius: 12px; }")
                             .arg(color_.name(), AppTheme::isNightVision() ? "#600000" : "#808080"));
}

void KVColorWellTableViewCell::selectedColorChanged(const QColor& color)
{
    setSelectedColor(color);
    if (changed_) changed_(color_);
}

}  // namespace kit
