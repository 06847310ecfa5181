/*
 * Shows a two-state box by swapping images on a KVButton. setChecked brings the own flag, Qt's
 * checked state, image and spoken description into line together.
 */
#include "KVCheckbox.h"

#include "AppTheme.h"
#include "KitArtwork.h"
#include "KVTableViewCell.h"
#include "Sizing.h"

#include <mutex>

namespace kit {

namespace {

struct SharedImages {
    QImage checked;
    QImage unchecked;
};

const SharedImages& Images()
{
    static std::once_flag once;
    static SharedImages images;
    // Loaded and scaled once, at first use, then shared by all boxes.
    std::call_once(once, [] {
        const QSizeF side(KVTableViewCell::controlSize(), KVTableViewCell::controlSize());
        images.checked = Sizing::resizedImageUsingSize(KitArtwork::imageNamed("v7-Check-box-checked"), side);
        images.unchecked = Sizing::resizedImageUsingSize(KitArtwork::imageNamed("v7-Check-box-unchecked"), side);
    });
    return images;
}

}  // namespace

const QImage& KVCheckbox::checkedImage() { return Images().checked; }
const QImage& KVCheckbox::uncheckedImage() { return Images().unchecked; }

KVCheckbox::KVCheckbox(QWidget* parent) : KVButton({}, parent)
{
    setAccessibleName("Check box");
    // Checkable, so that assistive technology reads it as a box that is checked or not.
    setCheckable(true);
    setChecked(false);
    connect(this, &QAbstractButton::clicked, this, [this] { toggleCheck(); });
    // The setChecked call above has already coloured the box, before this tint was set, hence the
    // second colorize.
    colors()->setThemeTintColor(AppTheme::themeHighlightColor());
    colorize();
}

void KVCheckbox::setColorsForAppTheme(int theme)
{
    KVButton::setColorsForAppTheme(theme);
    // Set after the base call, which gives a selected button the theme tint instead.
    colors()->setThemeTintColor(AppTheme::themeHighlightColor());
}

void KVCheckbox::setChecked(bool checked)
{
    checked_ = checked;
    // The qualified name reaches the inherited version; a bare setChecked would call this method
    // again without end.
    KVButton::setChecked(checked);
    setImage_forState(checked ? checkedImage() : uncheckedImage());
    setAccessibleDescription(checked ? "checked" : "unchecked");
    colorize();
}

}  // namespace kit
