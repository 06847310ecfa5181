/*
 * Gives the button its one-point border at construction, through the setter inherited from its
 * base.
 */
#include "KVRoundedBorderedButton.h"

#include "KVColor.h"

namespace kit {

KVRoundedBorderedButton::KVRoundedBorderedButton(const QString& title, QWidget* parent) : KVRoundedButton(title, parent)
{
    addBorder();
}

void KVRoundedBorderedButton::addBorder() { setBorder(KVColor::white8(), 1); }

}  // namespace kit
