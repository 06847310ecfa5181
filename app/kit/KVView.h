// A plain view on the theme's view background of the moment it was made (the night-vision
// background in night vision), following theme changes.
#pragma once

#include "KVThemeColors.h"

#include <QWidget>

#include <memory>

namespace kit {

class KVView : public QWidget, public KVThemeColorsDelegate {
public:
    explicit KVView(QWidget* parent = nullptr);

    KVThemeColors* colors() override { return colors_.get(); }
    void applyNightVisionColors(KVThemeColors& colors) override;
    bool setBackgroundColor(const QColor& color) override;
    QColor backgroundColor() const { return palette().color(QPalette::Window); }

private:
    std::unique_ptr<KVThemeColors> colors_;
};

}  // namespace kit
