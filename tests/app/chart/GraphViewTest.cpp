// The altitude graph: the switches choose the chart's graphed objects (packed from slot 0 in the
// order selected object, Sun, Moon; the rest emptied), the choice is kept, and the borrowed chart
// goes back with its frame, offsets, zoom and lock however the screen closes.
#include "ChartScreenFixture.h"
#include "GraphViewController.h"

#include <QCheckBox>
#include <QDialog>

namespace {

using chartscreen::ChartScreenFixture;

class GraphViewTest : public ChartScreenFixture {
protected:
    void SetUp() override
    {
        ChartScreenFixture::SetUp();
        for (const char* key : {app::GraphViewController::kGraphSunKey, app::GraphViewController::kGraphMoonKey,
                                app::GraphViewController::kGraphSelectedObjectKey})
            fnd::UserDefaults::standard().removeObjectForKey(key);
    }
    SkyObjectID jupiterID() const
    {
        SkyObjectID ids[4];
        chart()->database()->resetSearchFilter();
        EXPECT_GE(chart()->database()->searchByText("Jupiter", ids, 4), 1);
        return ids[0];
    }
    // The ten slots: 'S' the selected object, 'U' the Sun, 'M' the Moon, '-' empty.
    std::string slotText() const
    {
        SkyObjectID sun{}, moon{};
        MakeSunSkyObjectID(&sun);
        MakeMoonSkyObjectID(&moon);
        std::string out;
        for (int i = 0; i < CSkyChart::kGraphedObjectCount; ++i) {
            const SkyObjectID& id = chart()->graphedObject(i);
            out += SkyObjectIDsEqual(&id, &chart()->selectedObjectID()) ? 'S'
                   : SkyObjectIDsEqual(&id, &sun)                       ? 'U'
                   : SkyObjectIDsEqual(&id, &moon)                      ? 'M'
                   : IsSkyObjectIDEmpty(&id)                            ? '-'
                                                                        : '?';
        }
        return out;
    }
};

TEST_F(GraphViewTest, SwitchesFillTheGraphedSlotsAndAreKept)
{
    showAt(900, 600);
    const SkyObjectID jupiter = jupiterID();
    chart()->setSelectedObject(&jupiter);
    app::GraphViewController graph(screen.get());
    graph.resize(500, 700);
    graph.show();
    // First use: everything on.
    EXPECT_EQ(slotText(), "SUM-------");
    const struct {
        bool selected, sun, moon;
        const char* expected;
    } cases[] = {
        {false, false, true, "M---------"},
        {false, false, false, "----------"},
        {true, false, true, "SM--------"},
        {false, true, true, "UM--------"},
    };
    for (const auto& c : cases) {
        graph.selectedObjectSwitch()->setChecked(c.selected);
        graph.sunSwitch()->setChecked(c.sun);
        graph.moonSwitch()->setChecked(c.moon);
        EXPECT_EQ(slotText(), c.expected);
    }
    EXPECT_FALSE(fnd::UserDefaults::standard().boolForKey(app::GraphViewController::kGraphSelectedObjectKey));
    EXPECT_TRUE(fnd::UserDefaults::standard().boolForKey(app::GraphViewController::kGraphSunKey));
    // A later opening starts from the stored switches.
    graph.hide();
    app::GraphViewController again(screen.get());
    EXPECT_FALSE(again.selectedObjectSwitch()->isChecked());
    EXPECT_TRUE(again.moonSwitch()->isChecked());
}

TEST_F(GraphViewTest, TheChartComesBackHoweverTheScreenCloses)
{
    showAt(900, 600);
    const SkyObjectID jupiter = jupiterID();
    chart()->setSelectedObject(&jupiter);
    const QRect frame = chartWidget->geometry();
    for (const char* how : {"Done", "the window's close button", "deletion"}) {
        SCOPED_TRACE(how);
        chart()->setSelectedObjectLocked(true);
        view->setChartXOffset(12);
        view->setChartYOffset(-7);
        app::GraphViewController* graph = app::ShowGraphView(screen.get(), screen.get());
        auto* dialog = qobject_cast<QDialog*>(graph->parentWidget());
        ASSERT_NE(dialog, nullptr);
        QCoreApplication::sendPostedEvents();
        ASSERT_TRUE(graph->chartInstalled());
        EXPECT_TRUE(chart()->graphMode());
        EXPECT_EQ(view->chartXOffset(), 0);
        EXPECT_TRUE(controller->doingLiveAdjust());
        const float* rect = chart()->graphRect();
        EXPECT_EQ(rect[2], float(graph->chartHolderView()->width()) * chart()->getScreenScale());
        EXPECT_EQ(rect[3], float(graph->chartHolderView()->height()) * chart()->getScreenScale());
        // Dragging the graph may unlock the chart: it is locked again afterwards.
        chart()->setSelectedObjectLocked(false);
        if (std::string(how) == "Done")
            graph->doneTouched();
        else if (std::string(how) == "deletion")
            delete dialog;
        else
            dialog->close();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_EQ(chartWidget->parentWidget(), screen.get());
        EXPECT_EQ(chartWidget->geometry(), frame);
        EXPECT_EQ(view->chartXOffset(), 12);
        EXPECT_EQ(view->chartYOffset(), -7);
        EXPECT_FALSE(chart()->graphMode());
        EXPECT_EQ(chart()->graphRect()[2], 0);
        EXPECT_TRUE(chart()->selectedObjectLocked());
        EXPECT_FALSE(controller->doingLiveAdjust());
        EXPECT_TRUE(screen->zoomInButton()->isVisible() || !screen->zoomInButton()->isVisibleTo(screen.get()));
    }
}

}  // namespace
