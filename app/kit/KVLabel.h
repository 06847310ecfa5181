// A label in the theme's label colour on a clear background; it takes a new colour object on
// every theme change, so it follows the theme like every themed control.
#pragma once

#include "KVThemeColors.h"

#include <QLabel>

#include <memory>

namespace kit {

class KVLabel : public QLabel, public KVThemeColorsDelegate {
public:
    explicit KVLabel(const QString& text = {}, QWidget* parent = nullptr);

    static QColor defaultTintColor();

    KVThemeColors* colors() override { return colors_.get(); }
    void setColorsForAppTheme(int theme) override;
    void applyNightVisionColors(KVThemeColors& colors) override;
    bool setBackgroundColor(const QColor& color) override;
    bool setTextColor(const QColor& color) override;

private:
    std::unique_ptr<KVThemeColors> colors_;
};

}  // namespace kit
