/*
 * Lets the user choose a lower and an upper value on a scale, drawn from small layer records that
 * paintEvent turns into a line, two handles and two labels. Mouse, keyboard, wheel and
 * accessibility input set the selected values and then call commitValues, which corrects them,
 * places everything again and informs the delegate. handleTracking_ tells commitValues that a user
 * is moving a handle; the distance limits and the change callback depend on it.
 */
#include "RangeSeekSlider.h"

#include "AppTheme.h"
#include "TapticEngine.h"

#include <QFontMetricsF>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>

namespace kit {

// --- Layers -----------------------------------------------------------------------------------

QRectF RangeSeekSlider::Layer::frame() const
{
    // The position is the centre and the size is stored unscaled, so a change of scale grows the
    // layer evenly about its middle. A 16-point layer centred at (50, 30) with scale 1.5 has a
    // 24-point frame starting at (38, 18).
    const QSizeF scaled = size * scale;
    return {position.x() - scaled.width() / 2, position.y() - scaled.height() / 2, scaled.width(), scaled.height()};
}

void RangeSeekSlider::Layer::setFrame(const QRectF& frame)
{
    // Dividing by the scale makes frame() return the rectangle given here: 24 points at scale 1.5
    // are stored as 16. The scale must not be zero.
    size = frame.size() / scale;
    position = frame.center();
}

// --- Accessibility elements -------------------------------------------------------------------

void RangeSeekSliderElement::accessibilityIncrement()
{
    if (right_) {
        container_->setSelectedMaxValue(container_->selectedMaxValue() + container_->step);
    } else {
        container_->setSelectedMinValue(container_->selectedMinValue() + container_->step);
    }
    container_->commitValues();
    // commitValues has already replaced this element with a new one. The object stays valid here
    // because rebuildAccessibleElements moves the old elements to retiredElements_ instead of
    // destroying them at once.
    value = (right_ ? container_->maxLabel() : container_->minLabel()).text;
}

void RangeSeekSliderElement::accessibilityDecrement()
{
    if (right_) {
        container_->setSelectedMaxValue(container_->selectedMaxValue() - container_->step);
    } else {
        container_->setSelectedMinValue(container_->selectedMinValue() - container_->step);
    }
    container_->commitValues();
    value = (right_ ? container_->maxLabel() : container_->minLabel()).text;
}

// --- Set-up -----------------------------------------------------------------------------------

RangeSeekSlider::RangeSeekSlider(QWidget* parent) : QWidget(parent)
{
    // The formatter and the tint must be ready before configureLayers, whose last step formats the
    // label texts and applies the colours.
    numberFormatter_.setNumberStyle(fnd::NumberFormatter::Style::Decimal);
    numberFormatter_.setMaximumFractionDigits(0);
    tint_ = AppTheme::defaultTintColor();
    setFocusPolicy(Qt::StrongFocus);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setAccessibleName("Range");
    configureLayers();
}

RangeSeekSlider::RangeSeekSlider(QRectF frame, const std::function<void(RangeSeekSlider*)>& completion, QWidget* parent)
    : RangeSeekSlider(parent)
{
    setGeometry(frame.toRect());
    // The completion runs on a fully built slider that already has its geometry, so it can set any
    // property; it may be empty.
    if (completion) completion(this);
}

RangeSeekSlider::~RangeSeekSlider() = default;

void RangeSeekSlider::configureLayers()
{
    rebuildAccessibleElements();
    for (Layer* handle : {&leftHandle_, &rightHandle_}) {
        handle->cornerRadius = handleDiameter_ / 2;
        handle->borderWidth = handleBorderWidth_;
        // Only the size matters here, since commitValues moves the handles to their values at the
        // end. The label frames below are starting values in the same way.
        handle->setFrame(QRectF(0, 0, handleDiameter_, handleDiameter_));
    }
    QFont font = this->font();
    font.setPixelSize(12);
    setMinLabelFont(font);
    minLabel_.setFrame(QRectF(0, 50, 75, 14));
    setMaxLabelFont(font);
    maxLabel_.setFrame(QRectF(0, 50, 75, 14));
    setupStyle();
    commitValues();
}

// --- Properties -------------------------------------------------------------------------------

void RangeSeekSlider::setMinValue(double value)
{
    // The selection moves only if it now lies outside the scale: raising the minimum to 20 lifts a
    // selected 10 to 20, while lowering it leaves the selection alone.
    minValue_ = value;
    commitValues();
}

void RangeSeekSlider::setMaxValue(double value)
{
    maxValue_ = value;
    commitValues();
}

// Only the lower bound is checked and nothing is redrawn. Callers follow up with commitValues, and
// the drag and key paths limit the value by the other handle before calling.
void RangeSeekSlider::setSelectedMinValue(double value) { selectedMinValue_ = value < minValue_ ? minValue_ : value; }

void RangeSeekSlider::setSelectedMaxValue(double value) { selectedMaxValue_ = value > maxValue_ ? maxValue_ : value; }

void RangeSeekSlider::setMinLabelFont(const QFont& font)
{
    minLabelFont_ = font;
    minLabel_.font = font;
    update();
}

void RangeSeekSlider::setMaxLabelFont(const QFont& font)
{
    maxLabelFont_ = font;
    maxLabel_.font = font;
    update();
}

void RangeSeekSlider::setHideLabels(bool hide)
{
    hideLabels_ = hide;
    minLabel_.hidden = hide;
    maxLabel_.hidden = hide;
    update();
}

void RangeSeekSlider::setDisableRange(bool disable)
{
    // The lower value is kept although its handle and label are hidden; placeHandles still starts
    // the coloured stretch at it.
    disableRange_ = disable;
    leftHandle_.hidden = disable;
    minLabel_.hidden = disable;
    update();
}

void RangeSeekSlider::setHandleImage(const QImage& image)
{
    // A null image is ignored, so an image once set can be replaced but not taken away here.
    if (image.isNull()) return;
    handleImage_ = image;
    // The size is in logical points: a 48-pixel image with a device pixel ratio of 2 makes a
    // 24-point handle.
    const QSizeF size = image.deviceIndependentSize();
    for (Layer* handle : {&leftHandle_, &rightHandle_}) {
        handle->setFrame(QRectF(QPointF(0, 0), size));
        handle->contents = image;
    }
    update();
}

void RangeSeekSlider::setHandleDiameter(double diameter)
{
    handleDiameter_ = diameter;
    for (Layer* handle : {&leftHandle_, &rightHandle_}) {
        handle->cornerRadius = diameter / 2;
        handle->setFrame(QRectF(0, 0, diameter, diameter));
    }
    update();
}

void RangeSeekSlider::setLineHeight(double height)
{
    lineHeight_ = height;
    layoutTrackLine();
}

void RangeSeekSlider::setHandleBorderWidth(double width)
{
    handleBorderWidth_ = width;
    leftHandle_.borderWidth = width;
    rightHandle_.borderWidth = width;
    update();
}

void RangeSeekSlider::setLabelPadding(double padding)
{
    labelPadding_ = padding;
    placeLabels();
}

void RangeSeekSlider::setTintColor(const QColor& color)
{
    tint_ = color;
    applyColors();
}

// The line runs through the middle and the value labels sit below (or above) the handles; a Qt
// widget paints nothing outside itself, so the height leaves room for a label on either side.
QSize RangeSeekSlider::sizeHint() const
{
    // Measured as the labels are (a digit's text box), below a line that starts at mid-height.
    const double labelHeight = std::max(QFontMetricsF(minLabelFont_).size(0, "0").height(),
                                        QFontMetricsF(maxLabelFont_).size(0, "0").height());
    // This is the room needed below mid-height, doubled for the other side. With a 2-point line,
    // 16-point handles, padding 8 and labels 15 high it is 2 + 8 + 8 + 15 = 33, so the hint is 66
    // high; smaller sums end at 65.
    const double half = lineHeight_ + handleDiameter_ / 2 + labelPadding_ + labelHeight;
    return {200, std::max(65, static_cast<int>(std::ceil(2 * half)))};
}

// --- Geometry ---------------------------------------------------------------------------------

void RangeSeekSlider::layoutSubviews()
{
    if (handleTracking_ != HandleTracking::none) return;
    // The order matters: handles are placed along the line, and labels need both their measured
    // texts and the handles' frames.
    layoutTrackLine();
    updateLabelTexts();
    applyColors();
    placeHandles();
    placeLabels();
}

void RangeSeekSlider::layoutTrackLine()
{
    sliderLine_.scale = 1;
    // The line keeps 16 points free at each end and its top edge lies at mid-height. A 200-point
    // widget has a line from 16 to 184.
    sliderLine_.setFrame(QRectF(16, height() / 2.0, width() - 16 - 16, lineHeight_));
    sliderLine_.cornerRadius = lineHeight_ / 2;
    between_.cornerRadius = lineHeight_ / 2;
    update();
}

double RangeSeekSlider::trackPositionForValue(double value) const
{
    // An empty or reversed scale gives 0, which avoids a division by zero and puts the handles at
    // the left end. On a scale of 0 to 100 and a line from 16 to 184, the value 25 lands at 0.25 *
    // 168 + 16 = 58.
    const double fraction = minValue_ < maxValue_ ? (value - minValue_) / (maxValue_ - minValue_) : 0;
    const QRectF line = sliderLine_.frame();
    return fraction * (line.right() - line.left()) + line.left();
}

void RangeSeekSlider::placeHandles()
{
    const QRectF line = sliderLine_.frame();
    leftHandle_.position = QPointF(trackPositionForValue(selectedMinValue_), line.center().y());
    rightHandle_.position = QPointF(trackPositionForValue(selectedMaxValue_), line.center().y());
    // The coloured stretch runs from centre to centre, so its ends lie under the handles.
    between_.setFrame(QRectF(leftHandle_.position.x(), line.top(), rightHandle_.position.x() - leftHandle_.position.x(),
                             lineHeight_));
    update();
}

void RangeSeekSlider::updateLabelTexts()
{
    minLabel_.hidden = hideLabels_ || disableRange_;
    maxLabel_.hidden = hideLabels_;
    std::optional<QString> minText;
    std::optional<QString> maxText;
    // The delegate may decline either text separately by returning none, and the number formatter
    // then supplies that one.
    if (delegate_) {
        minText = delegate_->rangeSeekSlider_stringForMinValue(this, selectedMinValue_);
        maxText = delegate_->rangeSeekSlider_stringForMaxValue(this, selectedMaxValue_);
    }
    minLabel_.text = minText.value_or(QString::fromStdString(numberFormatter_.stringFromNumber(selectedMinValue_)));
    maxLabel_.text = maxText.value_or(QString::fromStdString(numberFormatter_.stringFromNumber(selectedMaxValue_)));
    // An empty text is not measured, so the label keeps the size of its last non-empty text.
    if (!minLabel_.text.isEmpty()) minLabelTextSize_ = QFontMetricsF(minLabelFont_).size(0, minLabel_.text);
    if (!maxLabel_.text.isEmpty()) maxLabelTextSize_ = QFontMetricsF(maxLabelFont_).size(0, maxLabel_.text);
}

void RangeSeekSlider::keepLabelsInside()
{
    // Each label is checked only against the edge on its own side.
    if (minLabel_.frame().left() < 0) minLabel_.setFrameX(0);
    if (maxLabel_.frame().right() > width()) maxLabel_.setFrameX(width() - maxLabel_.frame().width());
}

void RangeSeekSlider::placeLabels()
{
    // The sizes are set first because the code below moves the centres, and frame() derives the
    // edges from centre and size.
    minLabel_.setFrame(QRectF(minLabel_.frame().topLeft(), minLabelTextSize_));
    maxLabel_.setFrame(QRectF(maxLabel_.frame().topLeft(), maxLabelTextSize_));
    update();
    if (labelsFixed) {
        placeFixedLabels();
        return;
    }
    const QRectF left = leftHandle_.frame();
    const QRectF right = rightHandle_.frame();
    // The centre is half a text height plus the padding below the handle, so the label's top edge
    // sits exactly one padding under it. The handle's frame includes its scale, so an enlarged
    // handle pushes its label down.
    const QPointF minCandidate(left.center().x(), left.bottom() + minLabelTextSize_.height() / 2 + labelPadding_);
    const QPointF maxCandidate(right.center().x(), right.bottom() + maxLabelTextSize_.height() / 2 + labelPadding_);
    // This is the space between the facing edges of the labels, negative when they overlap.
    // Handles at 100 and 120 with labels 30 wide give 105 - 115 = -10.
    const double gap =
        (right.center().x() - maxLabelTextSize_.width() / 2) - (left.center().x() + minLabelTextSize_.width() / 2);
    // With the range disabled the lower label is hidden, so the spacing does not matter.
    if (disableRange_ || gap > 8) {
        minLabel_.position = minCandidate;
        maxLabel_.position = maxCandidate;
        keepLabelsInside();
        return;
    }
    // Too close: push both apart symmetrically to an 8-point gap, then keep them inside.
    const double shift = (8 - gap) / 2;
    minLabel_.position = QPointF(minCandidate.x() - shift, minCandidate.y());
    maxLabel_.position = QPointF(maxCandidate.x() + shift, maxCandidate.y());
    // A label stopped at an edge no longer moves symmetrically, so the other one is set 8 points
    // from it. The right edge is checked last and therefore wins where both labels cannot fit.
    if (minLabel_.frame().left() < 0) {
        minLabel_.setFrameX(0);
        maxLabel_.setFrameX(minLabel_.frame().width() + 8);
    }
    if (maxLabel_.frame().right() > width()) {
        maxLabel_.setFrameX(width() - maxLabel_.frame().width());
        minLabel_.setFrameX(maxLabel_.frame().left() - 8 - minLabel_.frame().width());
    }
}

void RangeSeekSlider::placeFixedLabels()
{
    const double top = sliderLine_.frame().top();
    // Fixed labels stand above the two ends of the scale and do not follow the handles, though
    // their texts still show the selected values. With the line at 40, a text 14 high, 16-point
    // handles and padding 8, the centre is 40 - 7 - 8 - 8 = 17.
    minLabel_.position = QPointF(trackPositionForValue(minValue_),
                                 top - minLabelTextSize_.height() / 2 - handleDiameter_ / 2 - labelPadding_);
    maxLabel_.position = QPointF(trackPositionForValue(maxValue_),
                                 top - maxLabelTextSize_.height() / 2 - handleDiameter_ / 2 - labelPadding_);
    keepLabelsInside();
}

void RangeSeekSlider::applyColors()
{
    // Exact comparison suits values that were clamped, because clamping stores the bound itself.
    const bool initial = selectedMinValue_ == minValue_ && selectedMaxValue_ == maxValue_;
    if (initial && initialColor) {
        minLabel_.textColor = *initialColor;
        maxLabel_.textColor = *initialColor;
        between_.background = *initialColor;
        sliderLine_.background = *initialColor;
        for (Layer* handle : {&leftHandle_, &rightHandle_}) {
            // A handle with an image gets a transparent fill and border, so only the image shows.
            const QColor fill = handleImage_.isNull() ? *initialColor : QColor(Qt::transparent);
            handle->background = fill;
            handle->borderColor = fill;
        }
        update();
        return;
    }
    // Each part without a colour of its own takes the tint.
    minLabel_.textColor = minLabelColor.value_or(tint_);
    maxLabel_.textColor = maxLabelColor.value_or(tint_);
    between_.background = colorBetweenHandles.value_or(tint_);
    sliderLine_.background = tint_;
    for (Layer* handle : {&leftHandle_, &rightHandle_}) {
        handle->background = handleImage_.isNull() ? handleColor.value_or(tint_) : QColor(Qt::transparent);
        handle->borderColor = handleBorderColor;
    }
    update();
}

// --- Committing -------------------------------------------------------------------------------

void RangeSeekSlider::commitValues()
{
    if (enableStep && step > 0) {
        // The quotient is rounded in single precision (halves away from zero); the product is
        // formed in double precision.
        const auto snap = [this](double value) { return step * double(std::round(float(value / step))); };
        setSelectedMinValue(snap(selectedMinValue_));
        // Feedback is played only when a handle reaches a different stop. The first commit has no
        // earlier stop to compare with and stays silent.
        if (previousStepMinValue_ && *previousStepMinValue_ != selectedMinValue_) {
            TapticEngine::sharedSelection().play();
        }
        previousStepMinValue_ = selectedMinValue_;
        setSelectedMaxValue(snap(selectedMaxValue_));
        if (previousStepMaxValue_ && *previousStepMaxValue_ != selectedMaxValue_) {
            TapticEngine::sharedSelection().play();
        }
        previousStepMaxValue_ = selectedMaxValue_;
    }
    // The distance limits hold only while a handle is being moved; values set from code are not
    // checked against them. The moving handle gives way and the other stays: with a minimum
    // distance of 10 and the right value at 50, dragging the left to 45 puts it at 40. This
    // follows the snapping, so a limit takes precedence over the step.
    if (handleTracking_ != HandleTracking::none) {
        const double span = selectedMaxValue_ - selectedMinValue_;
        std::optional<double> violated;
        if (span < minDistance_) {
            violated = minDistance_;
        } else if (span > maxDistance_) {
            violated = maxDistance_;
        }
        if (violated) {
            if (handleTracking_ == HandleTracking::left) {
                selectedMinValue_ = selectedMaxValue_ - *violated;
            } else {
                selectedMaxValue_ = selectedMinValue_ + *violated;
            }
        }
    }
    if (selectedMinValue_ < minValue_) selectedMinValue_ = minValue_;
    if (selectedMaxValue_ > maxValue_) selectedMaxValue_ = maxValue_;
    // The texts are measured before the labels are placed, so each label is sized for the text
    // it shows.
    updateLabelTexts();
    placeHandles();
    placeLabels();
    applyColors();
    rebuildAccessibleElements();
    // Values set from code do not trigger this callback. It comes after the layout, so a delegate
    // that reads the slider finds labels and handles already matching the values.
    if (delegate_ && handleTracking_ != HandleTracking::none) {
        delegate_->rangeSeekSlider_didChange_maxValue(this, selectedMinValue_, selectedMaxValue_);
    }
    update();
}

void RangeSeekSlider::rebuildAccessibleElements()
{
    // The previous elements live on until the next rebuild because one of them may be the caller,
    // as in accessibilityIncrement. The explicit clear is needed since a moved-from vector has no
    // guaranteed content.
    retiredElements_ = std::move(accessibleElements_);
    accessibleElements_.clear();
    // Element frames are given in window coordinates; a slider that is its own window needs no
    // offset.
    const QPointF origin = window() && window() != this ? QPointF(mapTo(window(), QPoint(0, 0))) : QPointF();
    // The order fixes the indexes: 0 is the lower handle and 1 the upper.
    for (bool right : {false, true}) {
        auto element = std::make_unique<RangeSeekSliderElement>(this, right);
        element->label = (right ? maxLabelAccessibilityLabel : minLabelAccessibilityLabel).value_or(QString());
        element->hint = (right ? maxLabelAccessibilityHint : minLabelAccessibilityHint).value_or(QString());
        element->value = (right ? maxLabel_ : minLabel_).text;
        element->frame = (right ? rightHandle_ : leftHandle_).frame().translated(origin);
        accessibleElements_.push_back(std::move(element));
    }
    setAccessibleDescription(QStringLiteral("%1 to %2").arg(minLabel_.text, maxLabel_.text));
}

RangeSeekSliderElement* RangeSeekSlider::accessibilityElementAtIndex(int index) const
{
    return index >= 0 && index < accessibilityElementCount() ? accessibleElements_[size_t(index)].get() : nullptr;
}

int RangeSeekSlider::indexOfAccessibilityElement(const RangeSeekSliderElement* element) const
{
    for (size_t i = 0; i < accessibleElements_.size(); ++i) {
        if (accessibleElements_[i].get() == element) return int(i);
    }
    // An element that is not in the list, such as a retired one, also gives 0, so 0 alone does not
    // prove a match.
    return 0;
}

// --- Tracking ---------------------------------------------------------------------------------

bool RangeSeekSlider::beginTrackingAt(QPointF point)
{
    const QRectF left = leftHandle_.frame();
    const QRectF right = rightHandle_.frame();
    // The touch area reaches 30 points beyond each side, so a 16-point handle can be caught within
    // a 76-point square.
    const bool touched =
        left.adjusted(-30, -30, 30, 30).contains(point) || right.adjusted(-30, -30, 30, 30).contains(point);
    if (!touched) return false;
    const double toLeft = std::hypot(point.x() - left.center().x(), point.y() - left.center().y());
    const double toRight = std::hypot(point.x() - right.center().x(), point.y() - right.center().y());
    // When both handles sit at the maximum, the upper one has no room to move right and would
    // cover the lower, so the lower is taken. For other ties the strict comparison picks the upper
    // handle.
    const bool stackedAtMax = selectedMaxValue_ == maxValue_ && left.center().x() == right.center().x();
    const bool chooseLeft = (toLeft < toRight && !disableRange_) || stackedAtMax;
    handleTracking_ = chooseLeft ? HandleTracking::left : HandleTracking::right;
    // The keyboard then goes on with the handle last touched.
    focusRight_ = !chooseLeft;
    (chooseLeft ? leftHandle_ : rightHandle_).scale = selectedHandleDiameterMultiplier;
    // The labels are placed after the scale changes, since they hang from the enlarged handle's
    // frame.
    placeLabels();
    if (delegate_) delegate_->didStartTouchesIn(this);
    return true;
}

bool RangeSeekSlider::continueTrackingAt(QPointF point)
{
    if (handleTracking_ == HandleTracking::none) return false;
    const QRectF line = sliderLine_.frame();
    const double value =
        ((point.x() - line.left() - handleDiameter_ / 2) / (line.right() - line.left())) * (maxValue_ - minValue_) +
        minValue_;
    // Each handle stops at the other one. With the range disabled, the upper handle takes values
    // from the minimum up without regard to the hidden lower one. Points past the ends of the line
    // give values off the scale, which the setters bring back.
    if (handleTracking_ == HandleTracking::left) {
        setSelectedMinValue(std::min(value, selectedMaxValue_));
    } else if (disableRange_ && value >= minValue_) {
        setSelectedMaxValue(value);
    } else {
        setSelectedMaxValue(std::max(value, selectedMinValue_));
    }
    commitValues();
    return true;
}

void RangeSeekSlider::endTracking()
{
    (handleTracking_ == HandleTracking::left ? leftHandle_ : rightHandle_).scale = 1;
    placeLabels();
    // Tracking is cleared before the delegate is told, so values it sets in response do not count
    // as a drag and cause no further change callbacks.
    handleTracking_ = HandleTracking::none;
    if (delegate_) delegate_->didEndTouchesIn(this);
    update();
}

void RangeSeekSlider::stepFocused(int steps)
{
    // A keyboard or wheel step is a short drag of the focused handle: the distance rule holds
    // and the delegate hears of it.
    const bool right = focusRight_ || disableRange_;
    // Without a step, one key press or wheel notch moves a hundredth of the scale: 2.5 on a scale
    // of 0 to 250, and 25 for a page key.
    const double unit = step > 0 ? step : (maxValue_ - minValue_) / 100;
    handleTracking_ = right ? HandleTracking::right : HandleTracking::left;
    if (delegate_) delegate_->didStartTouchesIn(this);
    if (right) {
        // The move stops at the other handle, or at the scale's minimum when the range is
        // disabled.
        setSelectedMaxValue(std::max(selectedMaxValue_ + steps * unit, disableRange_ ? minValue_ : selectedMinValue_));
    } else {
        setSelectedMinValue(std::min(selectedMinValue_ + steps * unit, selectedMaxValue_));
    }
    commitValues();
    handleTracking_ = HandleTracking::none;
    if (delegate_) delegate_->didEndTouchesIn(this);
}

// --- Qt events --------------------------------------------------------------------------------

void RangeSeekSlider::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    layoutSubviews();
}

void RangeSeekSlider::mousePressEvent(QMouseEvent* event)
{
    // A press away from both handles is ignored and passes on to the parent; it does not make a
    // handle jump there.
    if (event->button() == Qt::LeftButton && beginTrackingAt(event->position())) {
        event->accept();
    } else {
        event->ignore();
    }
}

void RangeSeekSlider::mouseMoveEvent(QMouseEvent* event)
{
    if (continueTrackingAt(event->position())) event->accept();
}

void RangeSeekSlider::mouseReleaseEvent(QMouseEvent* event)
{
    // Without this check a release that ends no drag would still tell the delegate that touches
    // ended.
    if (handleTracking_ == HandleTracking::none) return;
    endTracking();
    event->accept();
}

void RangeSeekSlider::keyPressEvent(QKeyEvent* event)
{
    switch (event->key()) {
    case Qt::Key_Left:
    case Qt::Key_Down: stepFocused(-1); break;
    case Qt::Key_Right:
    case Qt::Key_Up: stepFocused(1); break;
    case Qt::Key_PageDown: stepFocused(-10); break;
    case Qt::Key_PageUp: stepFocused(10); break;
    // Other keys return before the accept below, so the base class decides whether they travel on
    // to the parent.
    default: QWidget::keyPressEvent(event); return;
    }
    event->accept();
}

void RangeSeekSlider::wheelEvent(QWheelEvent* event)
{
    // One wheel notch is 120 units. The division drops fractions, so 240 gives two steps, while 90
    // gives none and the event is left to the parent, for example to scroll.
    const int notches = event->angleDelta().y() / 120;
    if (notches == 0) {
        event->ignore();
        return;
    }
    stepFocused(notches);
    event->accept();
}

void RangeSeekSlider::focusInEvent(QFocusEvent* event)
{
    QWidget::focusInEvent(event);
    // Tabbing in starts at the end one comes from: the lower handle going forward, the upper going
    // back. Other reasons, such as a click, keep the current handle.
    if (event->reason() == Qt::TabFocusReason) focusRight_ = false;
    if (event->reason() == Qt::BacktabFocusReason) focusRight_ = true;
    update();
}

bool RangeSeekSlider::focusNextPrevChild(bool next)
{
    // Tab visits both handles before leaving. Going forward from the lower handle moves to the
    // upper and stays here; from the upper, the base class passes the focus on. Going back mirrors
    // this, and with the range disabled the slider is a single stop.
    if (!disableRange_ && focusRight_ != next) {
        focusRight_ = next;
        update();
        return true;
    }
    return QWidget::focusNextPrevChild(next);
}

void RangeSeekSlider::paintEvent(QPaintEvent* /*event*/)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const auto fill = [&painter](const Layer& layer) {
        if (layer.hidden) return;
        QPainterPath path;
        const QRectF frame = layer.frame();
        // The radius grows with the scale, so an enlarged round handle stays round.
        const double radius = layer.cornerRadius * layer.scale;
        path.addRoundedRect(frame, radius, radius);
        if (layer.background.alpha() > 0) painter.fillPath(path, layer.background);
        if (!layer.contents.isNull()) painter.drawImage(frame, layer.contents);
        if (layer.borderWidth > 0 && layer.borderColor)
            painter.strokePath(path, QPen(*layer.borderColor, layer.borderWidth));
    };
    // Later layers cover earlier ones: the coloured stretch lies over the line, the handles over
    // both, and the upper handle over the lower.
    fill(sliderLine_);
    fill(between_);
    fill(leftHandle_);
    fill(rightHandle_);
    if (hasFocus()) {
        // The handle the keyboard moves gets a ring.
        const Layer& focused = (focusRight_ || disableRange_) ? rightHandle_ : leftHandle_;
        painter.setPen(QPen(tint_, 1, Qt::DotLine));
        painter.setBrush(Qt::NoBrush);
        painter.drawEllipse(focused.frame().adjusted(-3, -3, 3, 3));
    }
    for (const Layer* label : {&minLabel_, &maxLabel_}) {
        if (label->hidden) continue;
        painter.setFont(label->font);
        painter.setPen(label->textColor);
        // The 2 points added at each side leave slack around the measured text, and being equal
        // they do not shift its centre.
        painter.drawText(label->frame().adjusted(-2, 0, 2, 0), Qt::AlignCenter, label->text);
    }
}

}  // namespace kit
