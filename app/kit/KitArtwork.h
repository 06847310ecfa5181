// The kit's small pictures (accessory marks, radio buttons, check boxes, the add sign and the
// slider handle): the bundle's image of that name when there is one, otherwise the kit's own
// drawing of it in white on transparent, ready to be tinted. Each is made once per name.
#pragma once

#include <QImage>
#include <QString>

namespace kit {

class KitArtwork {
public:
    KitArtwork() = delete;

    // "Disclosure", "Checkmark", "v7-Radio-button-checked", "v7-Radio-button-unchecked",
    // "v7-Check-box-checked", "v7-Check-box-unchecked", "v7-Add" or "v7-Handle" (a ".png" suffix
    // is ignored); a null image for any other name without a bundle image.
    static QImage imageNamed(const QString& name);
};

}  // namespace kit
