// GoTo on a push-to mount through the telescope panel joined to the chart as the program joins it
// (JoinScopePanelToChart): the scripted LX200 mount, set up as push-to, is never commanded; the
// chart pans to the telescope and draws the locate guide, the pointer toward the selection, in its
// frames until GoTo is pressed again. The panel's alert hook shows the kit's alert.
#include "SessionFixture.h"

#include <ChartView.h>
#include <Frame.h>
#include <QtTestApplication.h>
#include <ReticlePixels.h>
#include <ScopeControlViewController.h>
#include <ScopePanelChartHooks.h>
#include <VisibleAlert.h>

#include <QApplication>
#include <QPushButton>

#include <gtest/gtest.h>

#include <cstdlib>

using namespace sessiontest;

namespace {

class LocateGuide : public SessionFixture {
protected:
    pgl::Frame drawFrame() { return reticletest::DrawFrame(*window, *view); }
};

TEST_F(LocateGuide, PushToGoToPansAndDrawsTheGuideOnTheChart)
{
    appfixture::QtTestApplication();
    Lx200Mount mount;
    useLx200(mount);
    preset->setScopeMountType(0);  // push-to
    QWidget host;
    host.resize(800, 480);
    auto* panel = new app::ScopeControlViewController(
        *session, [this] { return preset; }, &host, &host);
    app::ScopeControlViewController::ChartHooks hooks;
    app::JoinScopePanelToChart(hooks, *controller);
    panel->setChartHooks(std::move(hooks));
    host.show();
    ASSERT_EQ(connect(), ScopeSuccess);
    fnd::RunLoop::main().runFor(0.3);
    panel->updateScopeController();
    ASSERT_EQ(panel->goToButton()->text(), "Locate");
    ASSERT_TRUE(panel->goToButton()->isEnabled());
    const auto motions = [&mount] {
        const auto commands = mount.commands();
        return std::count_if(commands.begin(), commands.end(), [](const std::string& c) {
            return c.rfind(":S", 0) == 0 || c.rfind(":M", 0) == 0 || c.rfind(":C", 0) == 0;
        });
    };
    const auto before = motions();

    // GoTo: the guide is on and the chart pans to the telescope, where the pan ends locked.
    panel->goToButton()->click();
    EXPECT_TRUE(chart()->screen().showSelectionPointer);
    EXPECT_TRUE(view->panningInProgress());
    panel->updateScopeController();
    EXPECT_EQ(panel->goToButton()->text(), "Stop");
    fnd::RunLoop::main().runFor(4);
    EXPECT_FALSE(view->panningInProgress());
    EXPECT_TRUE(chart()->telescopeLocked());
    EXPECT_EQ(motions(), before) << "a push-to mount is never commanded";

    // The guide in the chart's frames: a pointer from the centre toward the selection (the Sun,
    // far from where the mount points).
    SkyObjectID sun;
    sky.database()->fillSkyObjectID(&sun, kSolarSystemFile, 0, 0, 0, "", 0);
    chart()->setSelectedObject(&sun);
    const pgl::Frame guided = drawFrame();
    EXPECT_TRUE(chart()->screen().showSelectionPointer);

    // GoTo again: the guide goes, and with it the pointer's pixels.
    panel->goToButton()->click();
    EXPECT_FALSE(chart()->screen().showSelectionPointer);
    EXPECT_EQ(panel->goToButton()->text(), "Locate");
    const pgl::Frame plain = drawFrame();
    EXPECT_GT(reticletest::ChangedPixels(guided, plain), 15) << "the guide's pointer was drawn";

    // The panel's alert with a message alone is the kit's alert.
    app::ScopeControlViewController::ChartHooks more;
    app::JoinScopePanelToChart(more, *controller);
    ASSERT_TRUE(more.showAlertWithMessage);
    more.showAlertWithMessage("Alignment complete.");
    fnd::RunLoop::main().runFor(0.1);
    QApplication::processEvents();
    const auto [title, message] = alerttest::TakeAlert();
    EXPECT_TRUE(title.contains("Alignment complete.") || message.contains("Alignment complete."))
        << title.toStdString() << " / " << message.toStdString();
}

}  // namespace
