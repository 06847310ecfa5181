// An option row with a duration: its text on the left, right-aligned over at most two lines, and a
// DurationMillisView as its accessory showing the duration it was made with.
#pragma once

#include "KVTableViewCell.h"

namespace kit {

class DurationMillisView;

class DurationMillisTableViewCell : public KVTableViewCell {
public:
    explicit DurationMillisTableViewCell(CellStyle style = CellStyle::Default, QWidget* parent = nullptr);

    static DurationMillisTableViewCell* cellWithLabel_durationInSeconds(const QString& label, double seconds);
    static DurationMillisTableViewCell* cellWithLabel_durationInSeconds_style(const QString& label, double seconds,
                                                                              CellStyle style);

    DurationMillisView* durationMillisView() const { return durationMillisView_; }
    bool enabled() const { return enabled_; }
    // Spreads the flag over every control of the row (the duration view's field, button and stepper).
    void setEnabled(bool enabled) override;

private:
    DurationMillisView* durationMillisView_ = nullptr;
    bool enabled_ = true;
};

}  // namespace kit
