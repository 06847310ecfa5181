// A picture of a sky object shown fitted inside the view (in night vision recoloured red with its
// brightness kept), over an optional background view, with fades. Full screen, a tap fades it
// out.
#pragma once

#include <QImage>
#include <QWidget>

class QGraphicsOpacityEffect;
class QPropertyAnimation;

namespace kit {

class AstroImageView : public QWidget {
public:
    static constexpr int kFadeMilliseconds = 1000;
    static constexpr int kRemoveMilliseconds = 750;

    explicit AstroImageView(QWidget* parent = nullptr);

    void setImage(const QImage& image);
    // The picture as shown (after night-vision recolouring).
    const QImage& image() const { return image_; }
    QWidget* imageView() const { return imageView_; }
    // Takes the view, fills the bounds with it and puts it directly below the picture.
    void setBackgroundView(QWidget* view);
    QWidget* backgroundView() const { return backgroundView_; }
    bool fullScreen = false;

    // Opacity set to 0, then animated to 1 over 1 s.
    void fadeIn();
    // Opacity animated to 0 over 1 s; the view stays in place.
    void fadeOut();
    // Takes the view out of its parent (and deletes it later), at once or after fading over
    // 0.75 s. A view without a parent is left alone.
    void removeViewWithAnimation(bool animated);
    double opacity() const;

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    QPropertyAnimation* animateOpacity(double to, int milliseconds);
    void removeNow();

    QImage image_;
    QWidget* imageView_;
    QWidget* backgroundView_ = nullptr;
    QGraphicsOpacityEffect* effect_;
};

}  // namespace kit
