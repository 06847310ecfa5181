/*
 * Adds a tint fill and an add sign to the base button, and remembers in a flag that the tint was
 * asked for.
 */
#include "KVRoundedButton.h"

#include "AppTheme.h"
#include "KitArtwork.h"
#include "Sizing.h"

namespace kit {

KVRoundedButton::KVRoundedButton(const QString& title, QWidget* parent) : KVButton(title, parent) { update(); }

void KVRoundedButton::styleAsRoundedButton()
{
    styledAsRounded_ = true;
    colors()->setThemeBackgroundColor(AppTheme::themeTintColor());
    update();
}

void KVRoundedButton::setColorsForAppTheme(int theme)
{
    KVButton::setColorsForAppTheme(theme);
    // Only a button styled as rounded is refilled; without the test a plain one would turn tinted
    // at its first theme change.
    if (styledAsRounded_) colors()->setThemeBackgroundColor(AppTheme::themeTintColor());
}

void KVRoundedButton::styleAsAddButton()
{
    styleAsRoundedButton();
    setImage_forState(Sizing::resizedImageUsingSize(KitArtwork::imageNamed("v7-Add"), QSizeF(20, 20)));
    setContentInsets(QMargins(14, 10, 20, 10));
    setTitleInsets(QMargins(6, 0, -6, 0));
    sizeToFit();
}

}  // namespace kit
