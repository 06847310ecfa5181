// A floating panel over the chart: rounded by 8 points, on a translucent dark purple (the view
// background of the theme in night vision), swallowing every touch that lands on it. Its four
// properties are stored for the screens that configure it; its look does not depend on them.
#pragma once

#include "KVThemeColors.h"
#include "OpaqueToTouchView.h"

#include <memory>

namespace kit {

class RoundedRectView : public OpaqueToTouchView, public KVThemeColorsDelegate {
public:
    explicit RoundedRectView(QWidget* parent = nullptr);

    bool hideBottomEdge = false;
    bool hideTopEdge = false;
    bool drawBackground = false;
    double cornerRadius = 0;

    KVThemeColors* colors() override { return colors_.get(); }
    void applyNightVisionColors(KVThemeColors& colors) override;
    bool setBackgroundColor(const QColor& color) override;
    QColor backgroundColor() const { return background_; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void initParams();

    QColor background_;
    std::unique_ptr<KVThemeColors> colors_;
};

}  // namespace kit
