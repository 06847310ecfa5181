// The message panel over a window on the run loop's virtual clock: its place and size, the text
// taking the title's place, a second message keeping the panel and hiding after its own time,
// the fade and the block run after it, and the night-vision colours.
#include "AppTheme.h"
#include "MessagePanel.h"
#include "QtTestApplication.h"
#include "RunLoop.h"

#include <gtest/gtest.h>
#include <QLabel>
#include <QWidget>

namespace {

class MessagePanelTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        fnd::RunLoop::main().useVirtualClock();
        kit::AppTheme::setAppTheme(kit::AppTheme::kDefault);
        window.resize(900, 600);
        window.show();
    }
    void TearDown() override { kit::AppTheme::setAppTheme(kit::AppTheme::kDefault); }
    // Qt's application comes before the first widget.
    ui::Application& application_ = appfixture::QtTestApplication();
    QWidget window;
    app::MessagePanel panel{&window};
};

TEST_F(MessagePanelTest, ShowsCentredAThirdDownAndFadesAfterItsTime)
{
    const int previousHeight = panel.view()->height();
    int hidden = 0;
    panel.showMessage("Object Not Found", "Mars is below the horizon.", 2.0, [&] { hidden++; });
    ASSERT_TRUE(panel.isShown());
    const QRect frame = panel.view()->geometry();
    EXPECT_EQ(frame.center().x(), 450 - (frame.width() + 1) % 2);
    EXPECT_EQ(frame.top(), (600 - previousHeight) / 3);
    const QRect text = panel.textLabel()->geometry();
    EXPECT_EQ(text.top(), app::MessagePanel::kMargin + app::MessagePanel::kTitleHeight);
    EXPECT_EQ(frame.height(), app::MessagePanel::kTitleHeight + text.height() + 2 * app::MessagePanel::kMargin);
    EXPECT_GT(text.height(), 0);

    fnd::RunLoop::main().runFor(2.25);  // half-way through the fade
    EXPECT_TRUE(panel.isShown());
    EXPECT_NEAR(panel.opacity(), 0.5, 0.05);
    EXPECT_EQ(hidden, 0);
    fnd::RunLoop::main().runFor(0.3);
    EXPECT_FALSE(panel.isShown());
    EXPECT_EQ(hidden, 1);
    EXPECT_DOUBLE_EQ(panel.opacity(), 1.0);
}

TEST_F(MessagePanelTest, SecondMessageKeepsThePanelAndHidesAfterItsOwnTime)
{
    std::vector<std::string> hidden;
    panel.showMessage("First", "one", 2.0, [&] { hidden.push_back("first"); });
    const QRect frame = panel.view()->geometry();
    fnd::RunLoop::main().runFor(1.0);
    panel.showMessage({}, "A message without a title", 3.0, [&] { hidden.push_back("second"); });
    EXPECT_EQ(panel.view()->geometry(), frame);
    EXPECT_FALSE(panel.titleLabel()->isVisible());
    EXPECT_EQ(panel.textLabel()->geometry().top(), app::MessagePanel::kMargin);
    EXPECT_EQ(panel.textLabel()->text(), "A message without a title");
    fnd::RunLoop::main().runFor(2.0);  // the first message's time has passed
    EXPECT_TRUE(panel.isShown());
    EXPECT_DOUBLE_EQ(panel.opacity(), 1.0);
    fnd::RunLoop::main().runFor(1.6);
    EXPECT_FALSE(panel.isShown());
    EXPECT_EQ(hidden, std::vector<std::string>{"second"});
}

TEST_F(MessagePanelTest, NightVisionTextIsRedAndHidingAtOnceRunsNoBlock)
{
    kit::AppTheme::setAppTheme(kit::AppTheme::kNightVision);
    bool ran = false;
    panel.showMessage("Title", "<b>not markup</b>", 1.0, [&] { ran = true; });
    EXPECT_TRUE(panel.titleLabel()->styleSheet().contains("red"));
    EXPECT_TRUE(panel.textLabel()->styleSheet().contains("red"));
    EXPECT_EQ(panel.textLabel()->textFormat(), Qt::PlainText);
    panel.hideMessageImmediately();
    fnd::RunLoop::main().runFor(2.0);
    EXPECT_FALSE(panel.isShown());
    EXPECT_FALSE(ran);
}

}  // namespace
