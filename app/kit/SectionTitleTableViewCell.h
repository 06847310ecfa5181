// A table row that shows only a section title: white 22-point text, no accessory.
#pragma once

#include "KVTableViewCell.h"

namespace kit {

class KVLabel;

class SectionTitleTableViewCell : public KVTableViewCell {
public:
    explicit SectionTitleTableViewCell(QWidget* parent = nullptr);
    KVLabel* sectionTitleLabel() const { return sectionTitleLabel_; }

protected:
    void layoutSubviews() override;

private:
    KVLabel* sectionTitleLabel_ = nullptr;
};

}  // namespace kit
