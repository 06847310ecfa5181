// The chart toolbar's button: icon above title when titled, never selected, clear background,
// white tint and title. It can pulse its opacity (0.3 to 1 and back, 0.7 s each way) as a hint,
// and show a "more" marker (three dots right of the icon) when it opens further choices.
#pragma once

#include "KVButton.h"

#include <QPointer>

#include <limits>

class QGraphicsOpacityEffect;
class QVariantAnimation;

namespace kit {

class KVToolbarButton : public KVButton {
public:
    explicit KVToolbarButton(const QString& title = {}, QWidget* parent = nullptr);
    ~KVToolbarButton() override;

    // A toolbar button never becomes selected.
    void setSelected(bool selected) override;
    // Titled buttons resize the icon to the side every titled toolbar button shares.
    void setImage_forState(const QImage& image, ControlState state = ControlState::Normal) override;
    // The icon side shared by titled toolbar buttons (0 until the first titled icon is set).
    static double sharedIconSide();

    bool hasMore() const { return hasMore_; }
    void setHasMore(bool more);

    void pulsate() { pulsateWithMaxRepeats(std::numeric_limits<float>::max()); }
    // Repeats of the full fade out and in; a count beyond what a timer can hold repeats for ever.
    void pulsateWithMaxRepeats(float repeats);
    // Ends the pulse and leaves the button fully opaque.
    void stopPulsate();
    bool isPulsating() const;
    // The opacity the button is drawn with (1 when not pulsing).
    double opacity() const;
    // A titled button stacks its icon over its title: room for both, one above the other.
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void contentRects(QRectF& imageRect, QRectF& titleRect) const override;

private:
    bool hasMore_ = false;
    QPointer<QVariantAnimation> pulse_;
    QPointer<QGraphicsOpacityEffect> opacity_;
};

}  // namespace kit
