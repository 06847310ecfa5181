/*
 * Keeps a checked and an unchecked image at control size and shows one of them, tinted, in the
 * cell's image view. setChecked stores the state and asks for a recolour; showMark runs from the
 * two colour hooks, after the base class has applied its own colours.
 */
#include "RadioButtonTableViewCell.h"

#include "AppTheme.h"
#include "KitArtwork.h"
#include "Sizing.h"

#include <QLabel>
#include <QPixmap>

namespace kit {

RadioButtonTableViewCell::RadioButtonTableViewCell(CellStyle style, QWidget* parent) : KVTableViewCell(style, parent)
{
    colors()->setThemeTintColor(AppTheme::themeHighlightColor());
    const QSizeF side(controlSize(), controlSize());
    checkedImage_ = Sizing::resizedImageUsingSize(KitArtwork::imageNamed("v7-Radio-button-checked"), side);
    unCheckedImage_ = Sizing::resizedImageUsingSize(KitArtwork::imageNamed("v7-Radio-button-unchecked"), side);
    setIndentationWidth(controlSize());
    // This comes last because showMark needs both images and the tint set above.
    setChecked(false);
}

RadioButtonTableViewCell* RadioButtonTableViewCell::cellWithText_checked(const QString& text, bool checked)
{
    return cellWithText_andStyle_checked(text, CellStyle::Default, checked);
}

RadioButtonTableViewCell* RadioButtonTableViewCell::cellWithText_andStyle_checked(const QString& text, CellStyle style,
                                                                                  bool checked)
{
    // The cell is created without a parent, so the caller has to place it in one or delete it.
    auto* cell = new RadioButtonTableViewCell(style);
    cell->textLabel()->setText(text);
    cell->setSelectionStyle(SelectionStyle::None);
    cell->setAccessoryType(kAccessoryNone);
    cell->setChecked(checked);
    return cell;
}

void RadioButtonTableViewCell::setChecked(bool checked)
{
    checked_ = checked;
    setAccessibleDescription(checked ? "selected" : "not selected");
    colorize();
    layoutSubviews();
}

void RadioButtonTableViewCell::showMark()
{
    const QImage& image = checked_ ? checkedImage_ : unCheckedImage_;
    // A missing image leaves the image view as it was.
    if (image.isNull()) return;
    // In night vision the filled mark is no brighter than the theme's darkest text.
    QColor tint = QColor::fromRgbF(0.4f, 0, 0);
    // White stands in both when the cell has no colours object and when that object has no tint.
    if (!AppTheme::isNightVision()) tint = colors() ? colors()->themeTintColor().value_or(Qt::white) : Qt::white;
    imageView()->setPixmap(QPixmap::fromImage(Sizing::tintedImageUsingColor(image, tint)));
}

void RadioButtonTableViewCell::setColorsForAppTheme(int /*theme*/)
{
    // This only stores the tint; the mark changes when a colour hook next runs showMark.
    colors()->setThemeTintColor(AppTheme::themeHighlightColor());
}

void RadioButtonTableViewCell::applyStandardColors(KVThemeColors& colors)
{
    KVTableViewCell::applyStandardColors(colors);
    showMark();
}

void RadioButtonTableViewCell::applyNightVisionColors(KVThemeColors& colors)
{
    KVTableViewCell::applyNightVisionColors(colors);
    showMark();
}

// At level 2 with an indentation width of 20 the mark starts at 2 * 20 + 16 = 56.
double RadioButtonTableViewCell::radioButtonLeft() const { return indentationLevel() * indentationWidth() + 16; }

void RadioButtonTableViewCell::layoutSubviews()
{
    // The base class places the image view first; then only its left edge is changed, keeping its
    // size and height in the row.
    KVTableViewCell::layoutSubviews();
    QRect frame = imageView()->geometry();
    frame.moveLeft(int(radioButtonLeft()));
    imageView()->setGeometry(frame);
}

}  // namespace kit
