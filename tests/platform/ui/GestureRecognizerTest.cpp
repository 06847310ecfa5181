// Gesture recognisers fed by scripted touches and wheel scrolls through a headless window: each
// recognises its gesture at its thresholds and not below them, and touches reach the frontmost
// view under the finger.
#include "LongPressGestureRecognizer.h"
#include "MissingPeer.h"
#include "PanGestureRecognizer.h"
#include "PinchGestureRecognizer.h"
#include "RunLoop.h"
#include "TapGestureRecognizer.h"
#include "Window.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// Keeps the phase of each touch event handed to it, in order of arrival, so a test can count
// deliveries: a touch with one move leaves three entries.
class Recorder : public ui::View {
public:
    std::vector<ui::TouchPhase> phases;
    void touchesBegan(const ui::TouchEvent&) override { phases.push_back(ui::TouchPhase::kBegan); }
    void touchesMoved(const ui::TouchEvent&) override { phases.push_back(ui::TouchPhase::kMoved); }
    void touchesEnded(const ui::TouchEvent&) override { phases.push_back(ui::TouchPhase::kEnded); }
};

class Gestures : public ::testing::Test {
protected:
    // The run loop goes onto its virtual clock first, so the tests below pass time with runFor
    // instead of waiting. The bodies use window without checking it, so they rely on the skip here
    // when no surface can be made.
    void SetUp() override
    {
        fnd::RunLoop::main().useVirtualClock();
        window = ui::Window::createHeadless(200, 100);
        if (!window) SKIP_MISSING_PEER() << "no OpenGL ES surface";
        window->setRootView(&root);
    }
    // The recogniser appends its state to the caller's vector at each callback, so the vector must
    // outlive whatever touch or run loop turn can still call it. Root takes ownership; the pointer
    // returned is only for reading values and is taken before the move empties r.
    template <class R>
    R* attach(std::vector<ui::GestureState>* states)
    {
        auto r = std::make_unique<R>([states](ui::GestureRecognizer& g) { states->push_back(g.state()); });
        R* raw = r.get();
        root.addGestureRecognizer(std::move(r));
        return raw;
    }
    // Declared before window, so it is destroyed after it: the window holds this view's address.
    Recorder root;
    std::unique_ptr<ui::Window> window;
};

using S = ui::GestureState;

TEST_F(Gestures, PanStartsAtTenPointsAndEndsWithTheLastFinger)
{
    std::vector<S> states;
    auto* pan = attach<ui::PanGestureRecognizer>(&states);
    window->touchDown(1, {50, 50});
    // Nine points from the touch down stay under the threshold; the next move, to x = 60, makes
    // exactly ten and begins the pan.
    window->touchMove(1, {59, 50});
    EXPECT_TRUE(states.empty());
    window->touchMove(1, {60, 50});
    window->touchMove(1, {70, 55});
    // Measured from the touch down at (50, 50), not from where the pan began: 70 - 50 = 20 and 55
    // - 50 = 5.
    EXPECT_EQ(pan->translation(), (ui::Point{20, 5}));
    window->touchUp(1, {70, 55});
    EXPECT_EQ(states, (std::vector<S>{S::kBegan, S::kChanged, S::kEnded}));
    // One down, three moves and one up: the view goes on receiving touches after the pan has
    // begun.
    EXPECT_EQ(root.phases.size(), 5u);
}

TEST_F(Gestures, WheelScrollIsAPanWithoutTouchesThatEndsWhenTheWheelRests)
{
    std::vector<S> states;
    auto* pan = attach<ui::PanGestureRecognizer>(&states);
    window->scroll(10);
    fnd::RunLoop::main().runFor(0.1);
    window->scroll(10);
    EXPECT_EQ(pan->numberOfTouches(), 0);
    EXPECT_EQ(pan->translation().y, 20);
    // The pan is still open 0.15 s after the last scroll and has ended by 0.25 s, so the rest that
    // ends it lies between the two.
    fnd::RunLoop::main().runFor(0.15);
    EXPECT_EQ(states, (std::vector<S>{S::kBegan, S::kChanged}));
    fnd::RunLoop::main().runFor(0.1);
    EXPECT_EQ(states.back(), S::kEnded);
}

TEST_F(Gestures, PinchScaleIsTheSpreadOverTheStartingSpread)
{
    std::vector<S> states;
    auto* pinch = attach<ui::PinchGestureRecognizer>(&states);
    window->touchDown(1, {90, 50});
    window->touchDown(2, {110, 50});
    // The fingers start 20 points apart and are now 40 apart, which gives 40 / 20 = 2.
    window->touchMove(2, {130, 50});
    EXPECT_DOUBLE_EQ(pinch->scale(), 2.0);
    window->touchUp(2, {130, 50});
    window->touchUp(1, {90, 50});
    EXPECT_EQ(states, (std::vector<S>{S::kBegan, S::kEnded}));
}

TEST_F(Gestures, TapToleratesSixPointsOfMovement)
{
    // Six points still make a tap and seven do not. Each case gets its own view and recogniser, so
    // nothing carries over from the one before.
    for (auto [move, taps] : {std::pair{6.0, 1u}, {7.0, 0u}}) {
        std::vector<S> states;
        Recorder view;
        window->setRootView(&view);
        auto r =
            std::make_unique<ui::TapGestureRecognizer>([&](ui::GestureRecognizer& g) { states.push_back(g.state()); });
        view.addGestureRecognizer(std::move(r));
        window->touchDown(1, {20, 20});
        window->touchMove(1, {20 + move, 20});
        window->touchUp(1, {20 + move, 20});
        EXPECT_EQ(states.size(), taps) << move;
    }
}

TEST_F(Gestures, LongPressBeginsAfterHalfASecondAndMovementCancelsIt)
{
    std::vector<S> states;
    attach<ui::LongPressGestureRecognizer>(&states);
    window->touchDown(1, {20, 20});
    // 0.49 s is just short of the half second; the 0.02 s that follow bring the press to 0.51 s.
    fnd::RunLoop::main().runFor(0.49);
    EXPECT_TRUE(states.empty());
    fnd::RunLoop::main().runFor(0.02);
    window->touchUp(1, {20, 20});
    EXPECT_EQ(states, (std::vector<S>{S::kBegan, S::kEnded}));

    states.clear();
    window->touchDown(1, {20, 20});
    // The finger moves 20 points before any time has passed, so even a full second of holding
    // afterwards reports no state at all.
    window->touchMove(1, {40, 20});
    fnd::RunLoop::main().runFor(1);
    window->touchUp(1, {40, 20});
    EXPECT_TRUE(states.empty());
}

TEST_F(Gestures, TouchesGoToTheFrontmostViewUnderTheFinger)
{
    Recorder child, hidden;
    child.setFrame({100, 0, 100, 100});
    hidden.setFrame({100, 0, 100, 100});
    hidden.setHidden(true);
    root.addSubview(&child);
    // Added last with the same frame as child, so it would be in front at (150, 50) if it were not
    // hidden.
    root.addSubview(&hidden);
    window->touchDown(1, {150, 50});
    window->touchMove(1, {10, 50});  // a touch stays with the view it began in
    window->touchUp(1, {10, 50});
    // x = 50 lies left of the child's frame, which starts at 100, so this touch falls to root.
    window->touchDown(2, {50, 50});
    window->touchUp(2, {50, 50});
    EXPECT_EQ(child.phases.size(), 3u);
    EXPECT_EQ(root.phases.size(), 2u);
    EXPECT_TRUE(hidden.phases.empty());
}

}  // namespace
