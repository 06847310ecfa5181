// The range slider's geometry, snapping, distance rules, label placement and colours, its
// keyboard, wheel and accessibility input, the manager that binds it to two text fields, and the
// cube-root slider, on the offscreen platform.
#include "CubeRootSlider.h"
#include "KitTestSupport.h"
#include "KVColor.h"
#include "KVRangeSliderWithFieldsManager.h"
#include "RangeSeekSlider.h"
#include "TapticEngine.h"

#include <QLineEdit>
#include <QTest>
#include <QWheelEvent>

#include <limits>

namespace {

using kit::RangeSeekSlider;

// A slider 300 points wide: its track runs from x 16 to x 284.
std::unique_ptr<RangeSeekSlider> MakeSlider()
{
    // Qt needs its application object before the first widget is built, so this comes before the
    // slider.
    kittest::TestApplication();
    auto slider = std::make_unique<RangeSeekSlider>();
    slider->resize(300, 65);
    // Qt holds back the resize event of a widget that is not shown, so the layout is run by hand.
    // Without it the frames would not be sure to match the new size.
    slider->layoutSubviews();
    return slider;
}

// Where a drag must be for continueTracking to read value (the track maps from its left end
// plus half a handle).
double DragX(const RangeSeekSlider& slider, double value)
{
    // On the 300 point slider with 16 point handles and a range of 0 to 100, the value 50 gives 16
    // + 8 + 0.5 * 268 = 158, half a handle to the right of where that handle is drawn. The range
    // must not be empty, as its width is the divisor.
    const QRectF line = slider.sliderLine().frame();
    return line.left() + slider.handleDiameter() / 2 +
           (value - slider.minValue()) / (slider.maxValue() - slider.minValue()) * line.width();
}

// Stands in for the haptic hardware and counts how often the slider asks for a tick; the value
// passed along is ignored.
struct TickCounter : kit::HapticGenerator {
    Kind kind() const override { return Kind::Selection; }
    void prepare() override {}
    void fire(int /*value*/) override { ++ticks; }
    int ticks = 0;
};

class RangeSliders : public kittest::ThemedTest {};

TEST_F(RangeSliders, NewSliderShowsTheWholeDefaultRange)
{
    auto slider = MakeSlider();
    EXPECT_EQ(slider->minValue(), 0);
    EXPECT_EQ(slider->maxValue(), 100);
    EXPECT_EQ(slider->selectedMinValue(), 0);
    EXPECT_EQ(slider->selectedMaxValue(), 100);
    EXPECT_EQ(slider->minLabel().text, "0");
    EXPECT_EQ(slider->maxLabel().text, "100");
    EXPECT_EQ(slider->leftHandle().frame().size(), QSizeF(16, 16));
    // At least the 65 points asked for; more where the labels need it (see below).
    EXPECT_GE(slider->sizeHint().height(), 65);
    // The centres of the handles, not their edges, lie on the ends of the track.
    EXPECT_DOUBLE_EQ(slider->leftHandle().frame().center().x(), 16);
    EXPECT_DOUBLE_EQ(slider->rightHandle().frame().center().x(), 284);
    // Labels below the handles; the maximum label kept inside the right edge.
    EXPECT_GT(slider->minLabel().frame().top(), slider->leftHandle().frame().bottom());
    EXPECT_LE(slider->maxLabel().frame().right(), 300);
    // One element per handle; index 1 is the right one.
    EXPECT_EQ(slider->accessibilityElementCount(), 2);
}

// A widget paints nothing outside itself: at its preferred height the value labels below the
// handles must lie wholly inside, for small and large handles.
TEST_F(RangeSliders, ThePreferredHeightHoldsTheLabelsBelowTheHandles)
{
    for (double diameter : {16.0, 25.0, 40.0}) {
        auto slider = MakeSlider();
        slider->setHandleDiameter(diameter);
        // The hint depends on the handle size, so it is read after the diameter is set, and the
        // layout runs again at the new height.
        slider->resize(300, slider->sizeHint().height());
        slider->layoutSubviews();
        EXPECT_LE(slider->minLabel().frame().bottom(), slider->height()) << diameter;
        EXPECT_LE(slider->maxLabel().frame().bottom(), slider->height()) << diameter;
        EXPECT_GT(slider->minLabel().frame().top(), slider->leftHandle().frame().bottom()) << diameter;
    }
}

TEST_F(RangeSliders, PropertyRulesAndAnEmptyRange)
{
    auto slider = MakeSlider();
    // A negative distance switches its rule off: the minimum becomes 0 and the maximum becomes the
    // largest double, which no selection can exceed.
    slider->setMinDistance(-5);
    EXPECT_EQ(slider->minDistance(), 0);
    slider->setMaxDistance(-1);
    EXPECT_EQ(slider->maxDistance(), std::numeric_limits<double>::max());
    // The clamping happens in the setter itself, without a commit.
    slider->setSelectedMinValue(-20);
    EXPECT_EQ(slider->selectedMinValue(), 0) << "clamped to minValue when set";

    // The minimum goes up to 40 while the maximum is still 100, so the two do not cross on the way
    // to the empty range.
    slider->setMinValue(40);
    slider->setMaxValue(40);
    // With no width to divide by, each value sits at the left end of the track, including 0 and
    // 100, which lie outside the range.
    for (double value : {0.0, 40.0, 100.0}) EXPECT_DOUBLE_EQ(slider->trackPositionForValue(value), 16);
}

TEST_F(RangeSliders, StepsSnapAndTickOnlyWhenTheSnappedValueChanges)
{
    // Shared, so the test can go on reading the count after it has handed the counter over.
    auto ticks = std::make_shared<TickCounter>();
    // The selection generator is shared by the whole process, which is why the test takes its
    // counter out again at the end.
    kit::TapticEngine::sharedSelection().setGenerator(ticks);
    auto slider = MakeSlider();
    slider->enableStep = true;
    slider->step = 0.5;
    ASSERT_TRUE(slider->beginTrackingAt(slider->rightHandle().frame().center()));
    ASSERT_EQ(slider->handleTracking(), RangeSeekSlider::HandleTracking::right);
    // The handle jumps from 100 to 3.5 here, yet there is no tick: a tick needs an earlier snapped
    // value in the same drag to differ from.
    slider->continueTrackingAt(QPointF(DragX(*slider, 3.26), 30));
    EXPECT_DOUBLE_EQ(slider->selectedMaxValue(), 3.5) << "3.26 / 0.5 = 6.52 rounds to 7";
    EXPECT_EQ(ticks->ticks, 0) << "the first snap never ticks";
    // 3.3 / 0.5 = 6.6 also rounds to 7, so the pointer moves but the snapped value does not.
    slider->continueTrackingAt(QPointF(DragX(*slider, 3.3), 30));
    EXPECT_EQ(ticks->ticks, 0) << "still 3.5";
    // 4.1 / 0.5 = 8.2 rounds to 8, which is 4.0 and the first change between two snapped values.
    slider->continueTrackingAt(QPointF(DragX(*slider, 4.1), 30));
    EXPECT_DOUBLE_EQ(slider->selectedMaxValue(), 4.0);
    EXPECT_EQ(ticks->ticks, 1);
    slider->endTracking();
    EXPECT_EQ(slider->handleTracking(), RangeSeekSlider::HandleTracking::none);
    kit::TapticEngine::sharedSelection().setGenerator(nullptr);
}

TEST_F(RangeSliders, TheDraggedHandleYieldsToTheDistanceRules)
{
    auto slider = MakeSlider();
    slider->setSelectedMinValue(20);
    // The setters change the values; the commit brings handles, labels and colours up to date with
    // them.
    slider->commitValues();
    slider->setMinDistance(10);
    slider->setMaxDistance(50);
    ASSERT_TRUE(slider->beginTrackingAt(slider->rightHandle().frame().center()));
    // 25 would be 5 away from the left handle at 20. The handle being dragged gives way, so it
    // stops at 20 + 10 = 30.
    slider->continueTrackingAt(QPointF(DragX(*slider, 25), 30));
    EXPECT_DOUBLE_EQ(slider->selectedMinValue(), 20) << "the left handle stays";
    EXPECT_DOUBLE_EQ(slider->selectedMaxValue(), 30) << "10 above the left one";
    // 90 would be 70 away, so the handle stops at 20 + 50 = 70.
    slider->continueTrackingAt(QPointF(DragX(*slider, 90), 30));
    EXPECT_DOUBLE_EQ(slider->selectedMaxValue(), 70) << "no more than 50 apart";
    slider->endTracking();

    // Programmatic changes outside a drag are not held to the rules.
    slider->setSelectedMaxValue(21);
    slider->commitValues();
    EXPECT_DOUBLE_EQ(slider->selectedMaxValue(), 21);
}

TEST_F(RangeSliders, GrabbingChoosesTheNearerHandleAndStackedHandlesAtTheTopGiveTheLeft)
{
    struct Recorder : kit::RangeSeekSliderDelegate {
        void rangeSeekSlider_didChange_maxValue(RangeSeekSlider*, double min, double max) override
        {
            changes.emplace_back(min, max);
        }
        void didStartTouchesIn(RangeSeekSlider*) override { ++starts; }
        void didEndTouchesIn(RangeSeekSlider*) override { ++ends; }
        // An empty optional means that the delegate has no text of its own to offer for this
        // label.
        std::optional<QString> rangeSeekSlider_stringForMinValue(RangeSeekSlider*, double) override { return {}; }
        std::optional<QString> rangeSeekSlider_stringForMaxValue(RangeSeekSlider*, double v) override
        {
            return QString("%1 m").arg(v);
        }
        std::vector<std::pair<double, double>> changes;
        int starts = 0;
        int ends = 0;
    } recorder;
    // Built after the recorder and so destroyed before it; the slider must not outlive the
    // delegate it points to.
    auto slider = MakeSlider();
    slider->setDelegate(&recorder);
    slider->commitValues();
    EXPECT_EQ(slider->maxLabel().text, "100 m") << "the delegate's text wins";
    // The handles are at x 16 and 284, so this point is 134 from either one even before the height
    // is counted. A refused touch does not reach the delegate.
    EXPECT_FALSE(slider->beginTrackingAt(QPointF(150, 5))) << "more than 30 points from both handles";
    EXPECT_EQ(recorder.starts, 0);

    slider->setSelectedMinValue(100);
    slider->commitValues();
    const QPointF stacked = slider->rightHandle().frame().center();
    // Both handles are at 284. The right one cannot go higher and is blocked below by the left
    // one, so taking the left is what lets the user pull the two apart.
    ASSERT_TRUE(slider->beginTrackingAt(stacked));
    EXPECT_EQ(slider->handleTracking(), RangeSeekSlider::HandleTracking::left);
    EXPECT_DOUBLE_EQ(slider->leftHandle().frame().width(), 16 * 1.7) << "the grabbed handle grows";
    slider->continueTrackingAt(QPointF(DragX(*slider, 60), 30));
    EXPECT_DOUBLE_EQ(slider->selectedMinValue(), 60);
    slider->endTracking();
    EXPECT_DOUBLE_EQ(slider->leftHandle().frame().width(), 16);
    EXPECT_EQ(recorder.starts, 1);
    EXPECT_EQ(recorder.ends, 1);
    // One drag step gives one report; the two commits made before the drag add nothing.
    ASSERT_EQ(recorder.changes.size(), 1u) << "only drags are reported";
    EXPECT_EQ(recorder.changes[0], std::make_pair(60.0, 100.0));
}

TEST_F(RangeSliders, LabelsKeepAnEightPointGap)
{
    auto slider = MakeSlider();
    // Close together in the middle: pushed apart symmetrically.
    slider->setSelectedMinValue(50);
    slider->setSelectedMaxValue(51);
    slider->commitValues();
    const QRectF min = slider->minLabel().frame();
    const QRectF max = slider->maxLabel().frame();
    EXPECT_NEAR(max.left() - min.right(), 8, 1e-9);
    const double leftX = slider->leftHandle().frame().center().x();
    const double rightX = slider->rightHandle().frame().center().x();
    // Both labels move outwards by the same amount, so the pair stays centred on the two handles.
    EXPECT_NEAR((leftX - min.center().x()), (max.center().x() - rightX), 1e-9) << "symmetric";

    // At the left edge the minimum label starts at 0 and the maximum one 8 points after it (large
    // labels, so that the pushed-apart minimum label would stick out).
    QFont large = slider->minLabelFont();
    large.setPointSizeF(28);
    slider->setMinLabelFont(large);
    slider->setMaxLabelFont(large);
    // The minimum goes down first and the maximum follows, so the two do not cross on the way to
    // 0.
    slider->setSelectedMinValue(0);
    slider->setSelectedMaxValue(0);
    slider->commitValues();
    EXPECT_DOUBLE_EQ(slider->minLabel().frame().left(), 0);
    // The minimum label starts at 0, so its text width plus the gap is where the maximum label
    // begins.
    EXPECT_DOUBLE_EQ(slider->maxLabel().frame().left(), slider->minLabelTextSize().width() + 8);

    // At the right edge the mirror.
    slider->setSelectedMaxValue(100);
    slider->setSelectedMinValue(100);
    slider->commitValues();
    EXPECT_DOUBLE_EQ(slider->maxLabel().frame().right(), 300);
    EXPECT_NEAR(slider->maxLabel().frame().left() - slider->minLabel().frame().right(), 8, 1e-9);

    // Fixed labels sit above the line over the ends whatever the selection.
    large.setPointSizeF(12);
    slider->setMinLabelFont(large);
    slider->setMaxLabelFont(large);
    // A plain field without a setter, so it takes effect with the commit below.
    slider->labelsFixed = true;
    slider->setSelectedMinValue(30);
    slider->commitValues();
    const double lineTop = slider->sliderLine().frame().top();
    EXPECT_LT(slider->minLabel().frame().bottom(), lineTop);
    // A label that followed its handle would be centred at 16 + 0.3 * 268 = 96.4.
    EXPECT_DOUBLE_EQ(slider->minLabel().frame().center().x(), 16);
    EXPECT_DOUBLE_EQ(slider->maxLabel().frame().center().x(), 284);
}

TEST_F(RangeSliders, InitialColourWhileTheWholeRangeIsSelected)
{
    auto slider = MakeSlider();
    const QColor initial = kit::KVColor::white20();
    // While the selection covers the whole range, this colour wins over both the tint and the
    // colour between the handles. All three are given different values so that a mix-up would
    // show.
    slider->initialColor = initial;
    slider->colorBetweenHandles = QColor(Qt::green);
    slider->setTintColor(QColor(Qt::blue));
    slider->commitValues();
    EXPECT_EQ(slider->sliderLine().background, initial);
    EXPECT_EQ(slider->sliderLineBetweenHandles().background, initial);
    EXPECT_EQ(slider->minLabel().textColor, initial);
    EXPECT_EQ(slider->leftHandle().background, initial);
    // The pixels are not filled in, because it matters here that there is an image and not what it
    // shows.
    slider->setHandleImage(QImage(24, 24, QImage::Format_ARGB32));
    slider->commitValues();
    EXPECT_EQ(slider->leftHandle().background.alpha(), 0) << "clear behind an image";

    // Moving one end is enough to leave the initial colour: the line and the labels take the tint,
    // and the stretch between the handles its own colour.
    slider->setSelectedMaxValue(80);
    slider->commitValues();
    EXPECT_EQ(slider->sliderLine().background, QColor(Qt::blue));
    EXPECT_EQ(slider->sliderLineBetweenHandles().background, QColor(Qt::green));
    EXPECT_EQ(slider->maxLabel().textColor, QColor(Qt::blue));
}

TEST_F(RangeSliders, KeyboardWheelAndAssistiveStepsMoveOneHandle)
{
    auto slider = MakeSlider();
    slider->step = 5;
    slider->show();
    slider->setFocus();
    QTest::keyClick(slider.get(), Qt::Key_Right);
    EXPECT_DOUBLE_EQ(slider->selectedMinValue(), 5) << "the left handle has the keyboard first";
    QTest::keyClick(slider.get(), Qt::Key_Tab);
    QTest::keyClick(slider.get(), Qt::Key_Left);
    EXPECT_DOUBLE_EQ(slider->selectedMaxValue(), 95) << "Tab passes to the right handle";
    // Hands the input back to the left handle. The wheel moves the handle that has the focus, not
    // the one nearest the pointer, which is halfway along here.
    QTest::keyClick(slider.get(), Qt::Key_Backtab);
    // Qt counts 120 per wheel notch, so 240 is two notches, or two steps of 5: the left handle
    // goes from 5 to 15.
    QWheelEvent wheel(QPointF(150, 30), QPointF(150, 30), QPoint(), QPoint(0, 240), Qt::NoButton, Qt::NoModifier,
                      Qt::NoScrollPhase, false);
    QCoreApplication::sendEvent(slider.get(), &wheel);
    EXPECT_DOUBLE_EQ(slider->selectedMinValue(), 15);

    auto* right = slider->accessibilityElementAtIndex(1);
    ASSERT_NE(right, nullptr);
    EXPECT_EQ(slider->accessibilityElementAtIndex(2), nullptr);
    // One step of 5, the same as a key press: 95 becomes 90.
    right->accessibilityDecrement();
    EXPECT_DOUBLE_EQ(slider->selectedMaxValue(), 90);
    EXPECT_EQ(right->label, "") << "no accessibility label was set";
    // The test still holds the element from before the decrement, and it reports the new value
    // although the slider has since replaced it.
    EXPECT_EQ(right->value, "90");
    EXPECT_EQ(slider->indexOfAccessibilityElement(slider->accessibilityElementAtIndex(1)), 1);
    // An element that is no longer in the current set gives 0, which is also the left handle's
    // index, so 0 alone does not show that an element was found.
    EXPECT_EQ(slider->indexOfAccessibilityElement(right), 0) << "elements are rebuilt on every commit";
}

TEST_F(RangeSliders, FieldsManagerClampsCommittedEditsAndFollowsDrags)
{
    auto slider = MakeSlider();
    QLineEdit minField;
    QLineEdit maxField;
    // The slider and both fields are declared before the manager, so they outlive it.
    auto manager = kit::KVRangeSliderWithFieldsManager::managerForSlider_minField_maxField_setStyle(
        slider.get(), &minField, &maxField, true);
    // The manager takes the delegate's place, since that is how it hears of drags.
    EXPECT_EQ(slider->delegate(), manager.get());
    EXPECT_DOUBLE_EQ(slider->handleDiameter(), 24);
    // The selection follows the new bounds too, which is why the maximum field already reads 10.0.
    manager->setAbsoluteMin_max(0, 10);
    EXPECT_EQ(maxField.text(), "10.0");
    EXPECT_EQ(maxField.property("keyboardType").toInt(), kit::KVRangeSliderWithFieldsManager::kKeyboardDecimalPad);

    maxField.setText("  12.5\t");
    // Reason 0 stands for a committed edit; with any other reason given here, 1, the typed text
    // stays as it is.
    manager->textFieldDidEndEditing_reason(&maxField, 1);
    EXPECT_DOUBLE_EQ(slider->selectedMaxValue(), 10) << "an edit ended without committing changes nothing";
    EXPECT_EQ(maxField.text(), "  12.5\t");
    // Now the text is trimmed, read as 12.5 and clamped to 10, and the field is rewritten with the
    // value that was accepted.
    manager->textFieldDidEndEditing_reason(&maxField, 0);
    EXPECT_DOUBLE_EQ(slider->selectedMaxValue(), 10);
    EXPECT_EQ(maxField.text(), "10.0");
    minField.setText("2.25");
    // The field's own signal takes the same path as a committed edit, so the test needs no focus
    // change.
    emit minField.editingFinished();
    EXPECT_FLOAT_EQ(manager->selectedMin(), 2.25f);
    EXPECT_EQ(minField.text(), "2.2") << "printf rounding of 2.25 (exact in binary) to even";

    // A value set from code is dropped when out of range, whereas a typed one is clamped to the
    // nearest bound.
    manager->setSelectedMin(-1);
    EXPECT_FLOAT_EQ(manager->selectedMin(), 2.25f) << "below the range: neither slider nor field changes";
    EXPECT_EQ(minField.text(), "2.2");

    ASSERT_TRUE(slider->beginTrackingAt(slider->rightHandle().frame().center()));
    slider->continueTrackingAt(QPointF(DragX(*slider, 7.5), 30));
    slider->endTracking();
    EXPECT_EQ(maxField.text(), "7.5");
    EXPECT_EQ(slider->maxLabel().text, "8") << "the labels keep the slider's own formatter";
}

TEST(CubeRootSlider, TrackIsTheCubeRootAndTheEndsAreExact)
{
    // This test does without the themed fixture, so it sets up the application itself.
    kittest::TestApplication();
    // The arguments are the minimum, the maximum and the starting value. The track works in cube
    // roots: 1 to 1000 becomes 1 to 10, and 8 sits at 2.
    kit::CubeRootSlider slider(1, 1000, 8);
    EXPECT_FLOAT_EQ(slider.trackMinimum(), 1);
    EXPECT_NEAR(slider.trackMaximum(), 10, 1e-5);
    EXPECT_NEAR(slider.trackValue(), 2, 1e-6);
    // The cube root of 1000 may be slightly off 10 in floating point, and cubing it could miss
    // 1000, so the end of the track has to give back the stored bound.
    slider.setTrackValue(slider.trackMaximum());
    EXPECT_EQ(slider.sliderValue(), 1000.0f) << "exactly the configured bound";
    // 5.5 and its cube, 166.375, are both exact in binary, so an exact comparison is fair here.
    slider.setTrackValue(5.5f);
    EXPECT_EQ(slider.sliderValue(), 166.375f);
    EXPECT_EQ(kit::CubeRootSlider::cubeRoot(0), 0);
    // The user drags the thumb to the left end.
    slider.setValue(slider.minimum());
    EXPECT_EQ(slider.sliderValue(), 1.0f);
}

}  // namespace
