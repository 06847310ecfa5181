// The camera strip on the chart: it shows only while a smart telescope is connected (another
// mount gets the alert that says why), lies centred above the toolbar, and goes when the
// telescope disconnects.
#include "SessionFixture.h"

#include <AdvancedCameraSettings.h>
#include <ChartCameraStrip.h>
#include <QtTestApplication.h>
#include <TelescopeResults.h>
#include <VisibleAlert.h>

#include <QApplication>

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
    app::ChartCameraStrip strip(*session, &chartView, [] { return QRect(0, 540, 800, 60); });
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

}  // namespace
