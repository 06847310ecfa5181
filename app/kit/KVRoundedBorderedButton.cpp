#include "KVRoundedBorderedButton.h"

#include "KVColor.h"

namespace kit {

KVRoundedBorderedButton::KVRoundedBorderedButton(const QString& title, QWidget* parent) : KVRoundedButton(title, parent)
{
    addBorder();
}

void KVRoundedBorderedButton::addBorder()
{
    setBorder(KVColor::white8(), 1);
    setCornerRadius(height() / 3.0);
}

void KVRoundedBorderedButton::resizeEvent(QResizeEvent* event)
{
    KVRoundedButton::resizeEvent(event);
    setCornerRadius(height() / 3.0);
}

}  // namespace kit
