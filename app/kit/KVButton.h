// The application's button: painted by itself (so the theme's style sheet does not override
// it), with an image and a title, coloured by its KVThemeColors in the standard themes and in
// dim red in night vision. It can act as an on/off toggle (toggleOnOff): a click then flips its
// selected state, which fills it with the theme tint colour.
#pragma once

#include "KVThemeColors.h"

#include <QAbstractButton>
#include <QImage>
#include <QMargins>

#include <memory>
#include <optional>

namespace kit {

class KVButton : public QAbstractButton, public KVThemeColorsDelegate {
public:
    explicit KVButton(const QString& title = {}, QWidget* parent = nullptr);
    ~KVButton() override;

    // The image shown (tinted: dim red in night vision, else the theme tint colour when that is
    // neither absent nor clear); the normal state is the only state the kit's buttons use.
    virtual void setImage_forState(const QImage& image, ControlState state = ControlState::Normal);
    const QImage& currentImage() const { return image_; }
    bool isSelected() const { return selected_; }
    virtual void setSelected(bool selected);
    bool toggleOnOff() const { return toggleOnOff_; }
    void setToggleOnOff(bool toggle);
    void toggleSelection();

    KVThemeColors* colors() override { return colors_.get(); }
    void setColors(std::unique_ptr<KVThemeColors> colors) { colors_ = std::move(colors); }
    void colorize() { colors_->colorize(); }
    void applyNightVisionColors(KVThemeColors& colors) override;
    void applyStandardColors(KVThemeColors& colors) override;
    std::optional<bool> isHighlighted() const override { return isDown(); }
    bool setTintColor(const QColor& color) override;
    bool setBackgroundColor(const QColor& color) override;
    bool setTitleColor_forState(const QColor& color, ControlState state) override;

    const QColor& tintColor() const { return tint_; }
    const QColor& backgroundColor() const { return background_; }
    const QColor& titleColor() const { return title_; }
    virtual double cornerRadius() const { return cornerRadius_; }
    void setCornerRadius(double radius);
    void setBorder(const QColor& color, double width);
    const QColor& borderColor() const { return borderColor_; }
    double borderWidth() const { return borderWidth_; }
    void setContentInsets(const QMargins& insets);
    void setTitleInsets(const QMargins& insets);
    QSize sizeHint() const override;
    // Makes the button its preferred size.
    void sizeToFit() { resize(sizeHint()); }

protected:
    void paintEvent(QPaintEvent* event) override;
    void changeEvent(QEvent* event) override;
    // Stores an image as it is (no tinting).
    void storeImage(const QImage& image);
    // The rectangles of image and title for the current size.
    virtual void contentRects(QRectF& imageRect, QRectF& titleRect) const;

private:
    std::unique_ptr<KVThemeColors> colors_;
    QImage image_;
    QImage sourceImage_;
    QColor tint_ = Qt::white;
    QColor background_ = Qt::transparent;
    QColor title_ = Qt::white;
    QColor borderColor_;
    double borderWidth_ = 0;
    double cornerRadius_ = 0;
    QMargins contentInsets_;
    QMargins titleInsets_;
    bool selected_ = false;
    bool toggleOnOff_ = false;
    QMetaObject::Connection toggleConnection_;
};

}  // namespace kit
