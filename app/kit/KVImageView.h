// An image view that shows its image as a template: tinted with its theme tint colour (white
// unless a screen changes it), dim red in night vision, again on every theme change.
#pragma once

#include "KVThemeColors.h"

#include <QImage>
#include <QLabel>

#include <memory>

namespace kit {

class KVImageView : public QLabel, public KVThemeColorsDelegate {
public:
    explicit KVImageView(const QImage& image = {}, QWidget* parent = nullptr);

    void setImage(const QImage& image);
    // The image as given and as shown.
    const QImage& image() const { return image_; }
    const QImage& shownImage() const { return shown_; }

    KVThemeColors* colors() override { return colors_.get(); }
    void applyNightVisionColors(KVThemeColors& colors) override;
    void applyStandardColors(KVThemeColors& colors) override;

private:
    void showTinted(const QImage& image);

    QImage image_;
    QImage shown_;
    std::unique_ptr<KVThemeColors> colors_;
};

}  // namespace kit
