// A single-choice row: a radio mark (the theme highlight colour, dim red in night vision) before
// its text. The row knows nothing of its siblings: the owner keeps one choice per group.
#pragma once

#include "KVTableViewCell.h"

#include <QImage>

namespace kit {

class RadioButtonTableViewCell : public KVTableViewCell {
public:
    explicit RadioButtonTableViewCell(CellStyle style = CellStyle::Default, QWidget* parent = nullptr);

    static RadioButtonTableViewCell* cellWithText_checked(const QString& text, bool checked);
    static RadioButtonTableViewCell* cellWithText_andStyle_checked(const QString& text, CellStyle style, bool checked);

    bool checked() const { return checked_; }
    void setChecked(bool checked);
    // indentation level x indentation width + 16.
    double radioButtonLeft() const;
    const QImage& checkedImage() const { return checkedImage_; }
    const QImage& unCheckedImage() const { return unCheckedImage_; }
    // The mark takes the new theme's highlight colour.
    void setColorsForAppTheme(int theme) override;
    void applyStandardColors(KVThemeColors& colors) override;
    void applyNightVisionColors(KVThemeColors& colors) override;

protected:
    void layoutSubviews() override;

private:
    void showMark();

    bool checked_ = false;
    QImage checkedImage_;
    QImage unCheckedImage_;
};

}  // namespace kit
