// A label in the theme's label colour on a clear background; it takes a new colour object on
// every theme change, so it follows the theme like every themed control. An eliding label shows
// one line of text cut with "…" to its width, and asks for no more width than a short text needs,
// so that a very long name never widens its window.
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

class ElidingLabel : public QLabel {
public:
    explicit ElidingLabel(QWidget* parent = nullptr) : QLabel(parent) {}
    // The widest it asks to be, in pixels.
    static constexpr int kWidestHint = 360;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
};

}  // namespace kit
