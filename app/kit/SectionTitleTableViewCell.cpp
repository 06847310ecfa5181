/*
 * Creates the title label once, then refits it to the row on each layout pass.
 */
#include "SectionTitleTableViewCell.h"

#include "KVLabel.h"

namespace kit {

SectionTitleTableViewCell::SectionTitleTableViewCell(QWidget* parent) : KVTableViewCell(CellStyle::Default, parent)
{
    sectionTitleLabel_ = new KVLabel({}, contentView());
    QFont font = sectionTitleLabel_->font();
    font.setPixelSize(22);
    sectionTitleLabel_->setFont(font);
    sectionTitleLabel_->colors()->setThemeTextColor(QColor(Qt::white));
    setAccessoryType(kAccessoryNone);
    layoutSubviews();
}

void SectionTitleTableViewCell::layoutSubviews()
{
    KVTableViewCell::layoutSubviews();
    // The width takes off the 16 left inset plus 8 on the right: a content view 320 wide gives x
    // 16 to 312.
    if (sectionTitleLabel_) sectionTitleLabel_->setGeometry(16, 0, contentView()->width() - 24, height());
}

}  // namespace kit
