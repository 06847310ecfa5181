// The control layer: views painted into a bitmap at their alpha, buttons that act on a touch
// lifted inside them, alpha animations on the run loop's virtual clock, and subviews composed
// over a GL drawing without disturbing the GL state of the drawing.
#include "Bitmap.h"
#include "Button.h"
#include "Context.h"
#include "Frame.h"
#include "MissingPeer.h"
#include "OverlayCompositor.h"
#include "RunLoop.h"
#include "Window.h"

#include <GLES3/gl3.h>
#include <gtest/gtest.h>

#include <vector>

namespace {

TEST(ViewDrawing, SubviewsPaintAtTheirPlaceAndAlphaHiddenOnesNot)
{
    ui::View root({0, 0, 40, 20});
    root.setBackgroundColor({1, 0, 0, 1});
    ui::View half({10, 0, 10, 10});
    half.setBackgroundColor({0, 0, 1, 1});
    half.setAlpha(0.5);
    ui::View inner({0, 5, 5, 5});  // inside half: its alpha multiplies
    inner.setBackgroundColor({0, 1, 0, 1});
    ui::View hidden({30, 0, 10, 20});
    hidden.setBackgroundColor({1, 1, 1, 1});
    hidden.setHidden(true);
    root.addSubview(&half);
    half.addSubview(&inner);
    root.addSubview(&hidden);

    gfx::Bitmap bitmap(80, 40);  // two pixels a point
    gfx::Context context(bitmap);
    context.scale(2, 2);
    root.drawHierarchy(context);

    auto near = [](gfx::Rgba8 p, int r, int g, int b) {
        return std::abs(p.r - r) <= 3 && std::abs(p.g - g) <= 3 && std::abs(p.b - b) <= 3 && p.a == 255;
    };
    EXPECT_TRUE(near(bitmap.straightPixel(2, 2), 255, 0, 0));
    EXPECT_TRUE(near(bitmap.straightPixel(25, 3), 128, 0, 128)) << "blue at half alpha over red";
    EXPECT_TRUE(near(bitmap.straightPixel(22, 15), 64, 128, 64)) << "green at the parent's half alpha over it";
    EXPECT_TRUE(near(bitmap.straightPixel(70, 20), 255, 0, 0)) << "a hidden view paints nothing";
}

TEST(ViewDrawing, ButtonActsOnATouchLiftedInsideAndTintsItsImage)
{
    fnd::RunLoop::main().useVirtualClock();
    auto window = ui::Window::createHeadless(100, 100);
    if (!window) SKIP_MISSING_PEER() << "no OpenGL ES surface";
    ui::View root;
    ui::Button button({10, 10, 22, 22});
    int actions = 0;
    button.setAction([&](ui::Button&) { ++actions; });
    root.addSubview(&button);
    window->setRootView(&root);

    window->touchDown(1, {20, 20});
    EXPECT_TRUE(button.isHighlighted());
    window->touchUp(1, {25, 25});
    EXPECT_EQ(actions, 1);
    EXPECT_FALSE(button.isHighlighted());
    // Dragged far away before lifting: no action.
    window->touchDown(1, {20, 20});
    window->touchMove(1, {90, 90});
    window->touchUp(1, {90, 90});
    EXPECT_EQ(actions, 1);
    // A faded-out button lets touches through to the view beneath.
    button.setAlpha(0);
    EXPECT_EQ(root.hitTest({20, 20}), &root);

    // The tint fills the image where it is opaque and leaves its clear parts clear.
    gfx::Bitmap image(4, 4);
    {
        gfx::Context c(image);
        c.setFillColor(gfx::Color::white());
        c.fillRect({0, 0, 2, 4});
    }
    button.setImage(std::move(image));
    button.setTintColor({1, 0, 0, 1});
    button.setAlpha(1);
    gfx::Bitmap out(44, 44);
    gfx::Context c(out);
    button.drawHierarchy(c);
    EXPECT_EQ(out.straightPixel(2, 20), (gfx::Rgba8{255, 0, 0, 255}));
    EXPECT_EQ(out.straightPixel(40, 20).a, 0);
    window->setRootView(nullptr);
}

TEST(ViewDrawing, AlphaAnimationRunsOnTheVirtualClockFromTheShownAlpha)
{
    fnd::RunLoop& loop = fnd::RunLoop::main();
    loop.useVirtualClock();
    ui::View view;
    std::vector<bool> ends;
    view.animateAlpha(0, 0.5, 0.1, [&](bool finished) { ends.push_back(finished); });
    loop.runFor(0.09);
    EXPECT_EQ(view.alpha(), 1) << "the delay holds the alpha";
    loop.runFor(0.26);  // 0.25 s into the fade
    EXPECT_NEAR(view.alpha(), 0.5, 0.05);
    loop.runFor(0.3);
    EXPECT_EQ(view.alpha(), 0);
    EXPECT_EQ(ends, std::vector<bool>{true});
    EXPECT_FALSE(view.alphaAnimating());

    // A new animation replaces a running one (which reports it did not finish) and starts from
    // where the first one had got to.
    view.animateAlpha(1, 1.0, 0, [&](bool finished) { ends.push_back(finished); });
    loop.runFor(0.5);
    const double halfway = view.alpha();
    EXPECT_NEAR(halfway, 0.5, 0.05);
    view.animateAlpha(0, 0.2, 0, [&](bool finished) { ends.push_back(finished); });
    EXPECT_EQ(ends, (std::vector<bool>{true, false}));
    loop.runFor(0.1);
    EXPECT_NEAR(view.alpha(), halfway / 2, 0.05);
    // Setting the alpha stops the animation.
    view.setAlpha(0.8);
    EXPECT_EQ(ends, (std::vector<bool>{true, false, false}));
    loop.runFor(0.5);
    EXPECT_EQ(view.alpha(), 0.8);
}

TEST(ViewDrawing, OverlayIsComposedOverTheGLDrawingAndKeepsItsState)
{
    auto window = ui::Window::createHeadless(64, 48);
    if (!window) SKIP_MISSING_PEER() << "no OpenGL ES surface";
    pgl::Surface& surface = window->surface();
    ASSERT_TRUE(surface.makeCurrent());
    ui::View host({0, 0, 32, 24});  // two pixels a point
    ui::View patch({4, 2, 8, 6});
    patch.setBackgroundColor({1, 0, 0, 0.5});
    host.addSubview(&patch);

    // The drawing's own state, which composing must leave alone.
    GLuint buffer = 0;
    glGenBuffers(1, &buffer);
    glBindBuffer(GL_ARRAY_BUFFER, buffer);
    glEnable(GL_DEPTH_TEST);
    glViewport(1, 2, 30, 20);
    glClearColor(0, 0, 1, 1);
    glClear(GL_COLOR_BUFFER_BIT);

    ui::OverlayCompositor overlay;
    ASSERT_TRUE(overlay.compose(host, 64, 48, 2.0));
    EXPECT_EQ(overlay.lastRect(), (ui::Rect{8, 4, 16, 12}));
    const pgl::Frame frame = pgl::ReadFrame(surface);
    ASSERT_FALSE(frame.empty());
    const uint8_t* inside = frame.pixel(10, 6);
    EXPECT_NEAR(inside[0], 128, 3);
    EXPECT_NEAR(inside[2], 127, 3);
    const uint8_t* outside = frame.pixel(30, 30);
    EXPECT_EQ(outside[0], 0);
    EXPECT_EQ(outside[2], 255);

    GLint bound = 0, viewport[4];
    glGetIntegerv(GL_ARRAY_BUFFER_BINDING, &bound);
    glGetIntegerv(GL_VIEWPORT, viewport);
    EXPECT_EQ(GLuint(bound), buffer);
    EXPECT_TRUE(glIsEnabled(GL_DEPTH_TEST));
    EXPECT_FALSE(glIsEnabled(GL_BLEND));
    EXPECT_EQ(viewport[2], 30);
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));

    // Nothing to show: nothing composed.
    patch.setHidden(true);
    EXPECT_FALSE(overlay.compose(host, 64, 48, 2.0));
    overlay.releaseGL();
    glDeleteBuffers(1, &buffer);
}

}  // namespace
