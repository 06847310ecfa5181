// A segmented control: checkable buttons side by side, one selected, on black with the selected
// segment in the theme highlight colour (dark red segments with red titles in night vision). With
// sendsEventForTapOnSelected a tap on the already selected segment reports itself like a change.
#pragma once

#include "KVThemeColors.h"

#include <QWidget>

#include <functional>
#include <memory>
#include <vector>

class QButtonGroup;
class QToolButton;

namespace kit {

class KVSegmentedControl : public QWidget, public KVThemeColorsDelegate {
public:
    explicit KVSegmentedControl(const QStringList& titles = {}, QWidget* parent = nullptr);
    ~KVSegmentedControl() override;

    int selectedSegmentIndex() const { return selected_; }
    // An index outside the segments selects none.
    void setSelectedSegmentIndex(int index);
    int numberOfSegments() const { return int(segments_.size()); }
    QToolButton* segmentAt(int index) const { return segments_.at(size_t(index)); }
    bool sendsEventForTapOnSelected = false;
    // The value-changed actions.
    void setValueChangedHandler(std::function<void(int)> handler) { valueChanged_ = std::move(handler); }

    KVThemeColors* colors() override { return colors_.get(); }
    // The selected segment takes the new theme's highlight colour.
    void setColorsForAppTheme(int theme) override;
    void applyNightVisionColors(KVThemeColors& colors) override;
    void applyStandardColors(KVThemeColors& colors) override;
    const QColor& selectedSegmentTint() const { return selectedTint_; }
    const QColor& titleColor() const { return title_; }

private:
    void tapped(int index);
    void paintSegments(const QColor& background, const QColor& selected, const QColor& title,
                       const QColor& selectedTitle);

    std::vector<QToolButton*> segments_;
    QButtonGroup* group_;
    int selected_ = -1;
    std::function<void(int)> valueChanged_;
    std::unique_ptr<KVThemeColors> colors_;
    QColor selectedTint_;
    QColor title_;
};

}  // namespace kit
