// A two-handle range control, painted by itself: a thin track, the segment between the handles,
// two round (or image) handles and the two values as labels below them (or fixed over the ends
// of the track). It snaps to steps (with a selection tick when a snapped value changes), keeps
// the handles between a minimum and a maximum distance while one is dragged (the dragged handle
// yields), can work with one handle, shows an initial colour while the whole range is selected,
// and reports drags to its delegate. Keyboard (arrows, Page Up/Down; Tab from the left handle to
// the right one), the wheel and assistive tools move a handle by one step (a hundredth of the
// range without steps).
#pragma once

#include "NumberFormatter.h"

#include <QColor>
#include <QFont>
#include <QImage>
#include <QRectF>
#include <QWidget>

#include <functional>
#include <limits>
#include <memory>
#include <optional>
#include <vector>

namespace kit {

class RangeSeekSlider;

class RangeSeekSliderDelegate {
public:
    virtual ~RangeSeekSliderDelegate() = default;
    virtual void rangeSeekSlider_didChange_maxValue(RangeSeekSlider* slider, double minValue, double maxValue) = 0;
    virtual void didStartTouchesIn(RangeSeekSlider* slider) = 0;
    virtual void didEndTouchesIn(RangeSeekSlider* slider) = 0;
    // The label text of a value; none: the slider's number formatter.
    virtual std::optional<QString> rangeSeekSlider_stringForMinValue(RangeSeekSlider* slider, double value) = 0;
    virtual std::optional<QString> rangeSeekSlider_stringForMaxValue(RangeSeekSlider* slider, double value) = 0;
};

// One adjustable element per handle for assistive tools.
class RangeSeekSliderElement {
public:
    RangeSeekSliderElement(RangeSeekSlider* container, bool right) : container_(container), right_(right) {}
    RangeSeekSlider* container() const { return container_; }
    bool isRight() const { return right_; }
    QString label;
    QString hint;
    QString value;
    QRectF frame;  // in the window's coordinates
    // One step up / down of the handle's value, then the slider commits.
    void accessibilityIncrement();
    void accessibilityDecrement();

private:
    RangeSeekSlider* container_;
    bool right_;
};

class RangeSeekSlider : public QWidget {
public:
    enum class HandleTracking : unsigned char { none = 0, left = 1, right = 2 };

    // A painted element: a rectangle (its centre is its position), its scale about the centre
    // while dragged, fill, border, corner radius, an optional image, and for labels a text.
    struct Layer {
        QPointF position;
        QSizeF size;
        double scale = 1;
        double cornerRadius = 0;
        double borderWidth = 0;
        QColor background = Qt::transparent;
        std::optional<QColor> borderColor;
        QImage contents;
        bool hidden = false;
        // Text layers.
        QString text;
        QFont font;
        QColor textColor = Qt::white;

        QRectF frame() const;
        void setFrame(const QRectF& frame);
        void setFrameX(double x) { setFrame(QRectF(QPointF(x, frame().top()), frame().size())); }
    };

    explicit RangeSeekSlider(QWidget* parent = nullptr);
    RangeSeekSlider(QRectF frame, const std::function<void(RangeSeekSlider*)>& completion, QWidget* parent = nullptr);
    ~RangeSeekSlider() override;

    RangeSeekSliderDelegate* delegate() const { return delegate_; }
    void setDelegate(RangeSeekSliderDelegate* delegate) { delegate_ = delegate; }
    double minValue() const { return minValue_; }
    void setMinValue(double value);
    double maxValue() const { return maxValue_; }
    void setMaxValue(double value);
    double selectedMinValue() const { return selectedMinValue_; }
    void setSelectedMinValue(double value);
    double selectedMaxValue() const { return selectedMaxValue_; }
    void setSelectedMaxValue(double value);
    const QFont& minLabelFont() const { return minLabelFont_; }
    void setMinLabelFont(const QFont& font);
    const QFont& maxLabelFont() const { return maxLabelFont_; }
    void setMaxLabelFont(const QFont& font);
    fnd::NumberFormatter& numberFormatter() { return numberFormatter_; }
    void setNumberFormatter(const fnd::NumberFormatter& formatter) { numberFormatter_ = formatter; }
    bool hideLabels() const { return hideLabels_; }
    void setHideLabels(bool hide);
    bool labelsFixed = false;
    double minDistance() const { return minDistance_; }
    void setMinDistance(double distance) { minDistance_ = distance < 0 ? 0 : distance; }
    double maxDistance() const { return maxDistance_; }
    void setMaxDistance(double distance)
    {
        maxDistance_ = distance < 0 ? std::numeric_limits<double>::max() : distance;
    }
    std::optional<QColor> minLabelColor;
    std::optional<QColor> maxLabelColor;
    std::optional<QColor> handleColor;
    std::optional<QColor> handleBorderColor;
    std::optional<QColor> colorBetweenHandles;
    std::optional<QColor> initialColor;
    bool disableRange() const { return disableRange_; }
    void setDisableRange(bool disable);
    bool enableStep = false;
    double step = 0;
    const QImage& handleImage() const { return handleImage_; }
    void setHandleImage(const QImage& image);
    double handleDiameter() const { return handleDiameter_; }
    void setHandleDiameter(double diameter);
    double selectedHandleDiameterMultiplier = 1.7;
    double lineHeight() const { return lineHeight_; }
    void setLineHeight(double height);
    double handleBorderWidth() const { return handleBorderWidth_; }
    void setHandleBorderWidth(double width);
    double labelPadding() const { return labelPadding_; }
    void setLabelPadding(double padding);
    std::optional<QString> minLabelAccessibilityLabel;
    std::optional<QString> maxLabelAccessibilityLabel;
    std::optional<QString> minLabelAccessibilityHint;
    std::optional<QString> maxLabelAccessibilityHint;
    // The tint (the regular colour of line, labels and handles).
    QColor tintColor() const { return tint_; }
    void setTintColor(const QColor& color);

    // Snapping, distance rule, clamp, placement, label texts, colours, accessibility elements,
    // and (while a handle is dragged) the delegate.
    void commitValues();
    // Overridable hook run once before the first commit.
    virtual void setupStyle() {}
    // The platform's layout pass: track, texts, colours, handles and labels unless dragging.
    void layoutSubviews();
    double trackPositionForValue(double value) const;

    // Dragging, in the slider's coordinates.
    bool beginTrackingAt(QPointF point);
    bool continueTrackingAt(QPointF point);
    void endTracking();
    HandleTracking handleTracking() const { return handleTracking_; }

    int accessibilityElementCount() const { return int(accessibleElements_.size()); }
    RangeSeekSliderElement* accessibilityElementAtIndex(int index) const;
    int indexOfAccessibilityElement(const RangeSeekSliderElement* element) const;

    // The painted parts, for drawing and for tests.
    const Layer& sliderLine() const { return sliderLine_; }
    const Layer& sliderLineBetweenHandles() const { return between_; }
    const Layer& leftHandle() const { return leftHandle_; }
    const Layer& rightHandle() const { return rightHandle_; }
    const Layer& minLabel() const { return minLabel_; }
    const Layer& maxLabel() const { return maxLabel_; }
    QSizeF minLabelTextSize() const { return minLabelTextSize_; }
    QSizeF maxLabelTextSize() const { return maxLabelTextSize_; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return {100, sizeHint().height()}; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    // Tab moves from the left handle to the right one before leaving the slider.
    bool focusNextPrevChild(bool next) override;

private:
    friend class RangeSeekSliderElement;
    void configureLayers();
    void layoutTrackLine();
    void placeHandles();
    void updateLabelTexts();
    void placeLabels();
    void placeFixedLabels();
    void applyColors();
    void rebuildAccessibleElements();
    void keepLabelsInside();
    // Moves the focused handle by steps (keyboard, wheel).
    void stepFocused(int steps);

    RangeSeekSliderDelegate* delegate_ = nullptr;
    double minValue_ = 0;
    double maxValue_ = 100;
    double selectedMinValue_ = 0;
    double selectedMaxValue_ = 100;
    QFont minLabelFont_;
    QFont maxLabelFont_;
    fnd::NumberFormatter numberFormatter_;
    bool hideLabels_ = false;
    double minDistance_ = 0;
    double maxDistance_ = std::numeric_limits<double>::max();
    bool disableRange_ = false;
    QImage handleImage_;
    double handleDiameter_ = 16;
    double lineHeight_ = 1;
    double handleBorderWidth_ = 0;
    double labelPadding_ = 8;
    QColor tint_;

    HandleTracking handleTracking_ = HandleTracking::none;
    Layer sliderLine_;
    Layer between_;
    Layer leftHandle_;
    Layer rightHandle_;
    Layer minLabel_;
    Layer maxLabel_;
    QSizeF minLabelTextSize_;
    QSizeF maxLabelTextSize_;
    std::optional<double> previousStepMinValue_;
    std::optional<double> previousStepMaxValue_;
    std::vector<std::unique_ptr<RangeSeekSliderElement>> accessibleElements_;
    // The pair replaced by the last rebuild, kept until the next one: an element may still be
    // running its own increment when the commit it started replaces it.
    std::vector<std::unique_ptr<RangeSeekSliderElement>> retiredElements_;
    bool focusRight_ = false;
};

}  // namespace kit
