// The application's button: painted by itself (so the theme's style sheet does not override
// it), with an image and a title, coloured by its KVThemeColors in the standard themes and in
// dim red in night vision. It can act as an on/off toggle (toggleOnOff): a click then flips its
// selected state, which fills it with the theme tint colour.
#pragma once

#include "KVThemeColors.h"

#include <QAbstractButton>
#include <QImage>
#include <QMargins>

class QPainter;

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
    // Sets the image through a cross-fade on the run loop: the image shown so far fades out over
    // the given seconds while the new one fades in. A change during a cross-fade fades out the
    // image that was then shown the more.
    void crossFadeImage(const QImage& image, double seconds);
    // How far the running cross-fade has come (1 when none runs).
    double crossFadeProgress() const { return fadingImage_.isNull() ? 1.0 : crossFade_; }
    bool isSelected() const { return selected_; }
    virtual void setSelected(bool selected);
    bool toggleOnOff() const { return toggleOnOff_; }
    void setToggleOnOff(bool toggle);
    void toggleSelection();

    KVThemeColors* colors() override { return colors_.get(); }
    void setColors(std::unique_ptr<KVThemeColors> colors) { colors_ = std::move(colors); }
    void colorize() { colors_->colorize(); }
    // A selected button takes the new theme's tint colour.
    void setColorsForAppTheme(int theme) override;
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
    // A title with one part drawn small (a 12-hour clock's AM/PM marker): that part takes half the
    // font's size and is raised by a quarter of it, so that it sits level with the middle of the
    // rest. The whole title stays the button's text, which is what accessibility reads. The small
    // part holds while the text stays this title; a range outside it draws the title plainly.
    void setTitle_withSmallRange(const QString& title, int start, int length);
    // The width the title is drawn in (small part included).
    double titleWidth() const;
    QSize sizeHint() const override;
    // Makes the button its preferred size.
    void sizeToFit() { resize(sizeHint()); }

protected:
    void paintEvent(QPaintEvent* event) override;
    void changeEvent(QEvent* event) override;
    // Return and Enter click the button as Space does.
    void keyPressEvent(QKeyEvent* event) override;
    // Stores an image as it is (no tinting).
    void storeImage(const QImage& image);
    // The rectangles of image and title for the current size.
    virtual void contentRects(QRectF& imageRect, QRectF& titleRect) const;
    // Draws the title centred in the rectangle, its small part small.
    void drawTitle(QPainter& painter, const QRectF& rect) const;

private:
    // True when the text is the title with a small part.
    bool hasSmallPart() const;
    QFont smallFont() const;

    std::unique_ptr<KVThemeColors> colors_;
    QImage image_;
    QImage sourceImage_;
    // The image fading out during a cross-fade, and the new image's share (0 to 1).
    QImage fadingImage_;
    double crossFade_ = 1;
    QColor tint_ = Qt::white;
    QColor background_ = Qt::transparent;
    QColor title_ = Qt::white;
    QColor borderColor_;
    double borderWidth_ = 0;
    double cornerRadius_ = 0;
    QMargins contentInsets_;
    QMargins titleInsets_;
    // The title the small part belongs to, and where the part lies in it.
    QString smallTitle_;
    int smallStart_ = 0;
    int smallLength_ = 0;
    bool selected_ = false;
    bool toggleOnOff_ = false;
    QMetaObject::Connection toggleConnection_;
};

}  // namespace kit
