// The chart's floating speed panel: rounded, on a translucent dark purple, its controls drawn in a
// white tint; in night vision the tint turns pure red and the panel keeps its own background.
#pragma once

#include "KVThemeColors.h"
#include "OpaqueToTouchView.h"

#include <memory>

namespace kit {

class SpeedPanelView : public OpaqueToTouchView, public KVThemeColorsDelegate {
public:
    explicit SpeedPanelView(QWidget* parent = nullptr);

    KVThemeColors* colors() override { return colors_.get(); }
    void applyNightVisionColors(KVThemeColors& colors) override;
    bool setTintColor(const QColor& color) override;
    bool setBackgroundColor(const QColor& color) override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void speedPanelViewCommonInit();

    QColor background_;
    std::unique_ptr<KVThemeColors> colors_;
};

}  // namespace kit
