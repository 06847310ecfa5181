// The camera strip on the chart: it shows only while a smart telescope is connected (another
// mount gets the alert that says why), lies centred above the toolbar, follows the window and the
// toolbar with the view it shows, and goes when the telescope disconnects.
#include "SessionFixture.h"

#include <AdvancedCameraSettings.h>
#include <ChartCameraStrip.h>
#include <QtTestApplication.h>
#include <TelescopeResults.h>
#include <UserDefaults.h>
#include <VisibleAlert.h>

#include <QApplication>
#include <QPointer>
#include <QResizeEvent>

namespace {

class ChartCameraStrip : public sessiontest::SessionFixture {
protected:
    QString shownMessage()
    {
        fnd::RunLoop::main().runUntilIdle();
        QApplication::processEvents();
        const auto [title, message] = alerttest::TakeAlert();
        return message.isEmpty() ? title : message;
    }
};

TEST_F(ChartCameraStrip, ShownOnlyWithASmartTelescopeAndGoneAtTheDisconnect)
{
    appfixture::QtTestApplication();
    QWidget chartView;
    chartView.resize(800, 600);
    chartView.show();
    app::ChartCameraStrip strip(*session, fnd::UserDefaults::standard(), &chartView,
                                [] { return QRect(0, 540, 800, 60); });
    strip.toggle();
    EXPECT_FALSE(strip.isShown());
    EXPECT_EQ(shownMessage(), "Connect to your Halcyon to change its camera settings.");

    sessiontest::Lx200Mount mount;
    useLx200(mount);
    ASSERT_EQ(connect(), ScopeSuccess);
    EXPECT_FALSE(strip.smartTelescopeConnected());
    strip.toggle();
    EXPECT_FALSE(strip.isShown()) << "an LX200 mount has no camera";
    EXPECT_FALSE(shownMessage().isEmpty());

    strip.setShown(true);
    ASSERT_TRUE(strip.isShown());
    const QRect placed = strip.strip()->geometry();
    EXPECT_EQ(placed.bottom() + 1, 540 - app::ChartCameraStrip::kGap);
    EXPECT_EQ(placed.center().x(), 400 - 1 + placed.width() % 2);
    session->disconnectScope();
    EXPECT_FALSE(strip.isShown());
}

// A chart screen's stand-in: like the chart screen it lays its toolbar out along its bottom edge
// in its own resize, after the event filters have seen the resize.
class ToolbarScreen : public QWidget {
public:
    ToolbarScreen() : toolbar(new QWidget(this)) {}
    QWidget* toolbar;

protected:
    void resizeEvent(QResizeEvent* event) override
    {
        QWidget::resizeEvent(event);
        toolbar->setGeometry(10, height() - 70, width() - 20, 60);
    }
};

// The strip is placed again when the window changes size, with the toolbar's new place, and the
// bar or panel it shows fills it, also when the size changed during a slide; without the toolbar
// it stands above the bottom edge.
TEST_F(ChartCameraStrip, FollowsTheWindowAndTheToolbarWithTheViewItShows)
{
    appfixture::QtTestApplication();
    ToolbarScreen screen;
    screen.resize(800, 600);
    screen.show();
    app::ChartCameraStrip strip(
        *session, fnd::UserDefaults::standard(), &screen,
        [&screen] { return screen.toolbar->isVisible() ? screen.toolbar->geometry() : QRect(); }, screen.toolbar);
    strip.setShown(true);
    app::AdvancedCameraSettings* host = strip.strip();
    ASSERT_NE(host, nullptr);
    const auto slide = [] {
        fnd::RunLoop::main().runFor(app::AdvancedCameraSettings::kSlideSeconds + 0.05);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    };
    // The toolbar's top is 70 above the bottom; the strip, 64 high, ends 8 above it.
    EXPECT_EQ(host->geometry(), QRect(170, 458, 460, 64));
    EXPECT_EQ(host->currentView()->geometry(), QRect(0, 0, 460, 64));

    host->displayFocusOptions();
    slide();
    QPointer<app::CameraStripPanel> panel = host->currentView();
    ASSERT_TRUE(panel && panel.data() == host->existingFocusOptions());
    screen.resize(1000, 900);
    EXPECT_EQ(host->geometry(), QRect(270, 758, 460, 64)) << "above the toolbar's new place";
    EXPECT_EQ(panel->geometry(), QRect(0, 0, 460, 64));

    // Narrower than the strip during the slide back to the bar.
    host->backFromFocusOptions();
    fnd::RunLoop::main().runFor(app::AdvancedCameraSettings::kSlideSeconds / 2);
    screen.resize(400, 500);
    EXPECT_EQ(host->geometry(), QRect(8, 358, 384, 64));
    slide();
    ASSERT_NE(host->existingCameraSettingsBar(), nullptr);
    EXPECT_EQ(host->currentView(), host->existingCameraSettingsBar());
    EXPECT_EQ(host->currentView()->geometry(), QRect(0, 0, 384, 64));
    EXPECT_TRUE(panel.isNull()) << "the panel slid out is gone";

    screen.toolbar->hide();
    EXPECT_EQ(host->geometry(), QRect(8, 428, 384, 64)) << "8 above the bottom edge";
    screen.toolbar->show();
    EXPECT_EQ(host->geometry(), QRect(8, 358, 384, 64));
}

}  // namespace
