// The altitude graph: the switches choose the chart's graphed objects (packed from slot 0 in the
// order selected object, Sun, Moon; the rest emptied), the choice is kept, the borrowed chart goes
// back with its frame, offsets, zoom and lock however the screen closes, the chart's entries open
// it, and its curves cross every hour at the altitude astropy gives (a table written at build
// time by tools/make_altitude_table.py). Pictures by day and in night vision go to the build
// tree's pictures/chart-screen.
#include "AltitudeTable.h"
#include "ChartScreenFixture.h"
#include "ChartScreenVoice.h"
#include "GraphViewController.h"
#include "NightVisionPicture.h"
#include "ScreenPicture.h"
#include "Utility.h"

#include <QCheckBox>
#include <QDialog>
#include <QLabel>

#include <cmath>
#include <functional>

namespace {

using chartscreen::ChartScreenFixture;

class GraphViewTest : public ChartScreenFixture {
protected:
    // The chart's frame as the headless surface holds it after a drawing.
    QImage drawnFrame()
    {
        view->drawImmediately(true);
        EXPECT_TRUE(window->surface().makeCurrent());
        const pgl::Frame frame = pgl::ReadFrame(window->surface());
        return QImage(frame.rgba.data(), frame.width, frame.height, frame.width * 4, QImage::Format_RGBA8888)
            .convertToFormat(QImage::Format_RGB32);
    }
    // Where a curve crosses a column: the middle of the run of pixels that differ from the frame
    // without curves, the run nearest to the row expected; NaN when the column has none.
    static double curveRow(const QImage& withCurve, const QImage& axesOnly, int column, double expected)
    {
        double best = NAN;
        int runStart = -1;
        const auto differs = [&](int row) {
            const QColor a = withCurve.pixelColor(column, row), b = axesOnly.pixelColor(column, row);
            return std::max({std::abs(a.red() - b.red()), std::abs(a.green() - b.green()),
                             std::abs(a.blue() - b.blue())}) > 40;
        };
        for (int row = 0; row <= withCurve.height(); ++row) {
            const bool inRun = row < withCurve.height() && differs(row);
            if (inRun && runStart < 0) runStart = row;
            if (!inRun && runStart >= 0) {
                const double middle = (runStart + row - 1) / 2.0;
                if (std::isnan(best) || std::fabs(middle - expected) < std::fabs(best - expected)) best = middle;
                runStart = -1;
            }
        }
        return best;
    }
    // The graph screens over the chart screen (the class has no meta-object of its own).
    std::vector<app::GraphViewController*> openGraphs() const
    {
        std::vector<app::GraphViewController*> graphs;
        for (QWidget* w : screen->findChildren<QWidget*>())
            if (auto* graph = dynamic_cast<app::GraphViewController*>(w)) graphs.push_back(graph);
        return graphs;
    }
    // The screen shown with the chart at the reference table's site and time, Jupiter selected.
    void showAtTheTablesPlaceAndTime()
    {
        showAt(900, 600);
        chart()->setLocation(altitudetable::kLongitudeDegrees * chartscreen::kDegree,
                             altitudetable::kLatitudeDegrees * chartscreen::kDegree, 0);
        controller->setJulianDate(altitudetable::kCentreJD);
        const SkyObjectID jupiter = sky.bodyID(5);
        chart()->setSelectedObject(&jupiter);
    }
    void setSwitches(app::GraphViewController& graph, bool selected, bool sun, bool moon)
    {
        graph.selectedObjectSwitch()->setChecked(selected);
        graph.sunSwitch()->setChecked(sun);
        graph.moonSwitch()->setChecked(moon);
    }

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
        chart()->mechanics().database()->resetSearchFilter();
        EXPECT_GE(chart()->mechanics().database()->searchByText("Jupiter", ids, 4), 1);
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
    app::GraphViewController graph(screen.get(), screen->defaults());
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
    app::GraphViewController again(screen.get(), screen->defaults());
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

TEST_F(GraphViewTest, CurvesCrossEachHourAtTheAltitudesOfAnIndependentEphemeris)
{
    showAtTheTablesPlaceAndTime();
    app::GraphViewController graph(screen.get(), screen->defaults());
    graph.resize(400, 400);
    graph.show();
    QCoreApplication::sendPostedEvents();
    // The holder made the size of the headless surface, so that the whole graph is drawn there.
    graph.resize(400, 300 + graph.height() - graph.chartHolderView()->height());
    QCoreApplication::sendPostedEvents();
    ASSERT_EQ(graph.chartHolderView()->size(), QSize(400, 300));
    const float* rect = chart()->graphRect();
    const double L = rect[0], T = rect[1], W = rect[2], H = rect[3];
    ASSERT_EQ(W, 400 * chart()->getScreenScale());
    ASSERT_EQ(H, 300 * chart()->getScreenScale());
    const double span = chart()->graphTimeSpan(), start = altitudetable::kCentreJD - span / 2;

    setSwitches(graph, false, false, false);
    const QImage axes = drawnFrame();
    const struct {
        const char* name;
        bool selected, sun, moon;
        double altitudetable::Row::*altitude;
    } curves[] = {{"Jupiter", true, false, false, &altitudetable::Row::jupiter},
                  {"the Moon", false, false, true, &altitudetable::Row::moon},
                  {"the Sun", false, true, false, &altitudetable::Row::sun}};
    int crossings = 0;
    for (const auto& curve : curves) {
        setSwitches(graph, curve.selected, curve.sun, curve.moon);
        const QImage frame = drawnFrame();
        for (const altitudetable::Row& row : altitudetable::kRows) {
            const double altitude = row.*curve.altitude;
            // Clear of the horizon and the zenith, where the curve meets the frame's edges.
            if (altitude < 3 || altitude > 87) continue;
            const double x = L + (row.jd - start) * W / span;
            const double y = T + H * (1 - altitude / 90);
            // Pixel (c, r) covers [c, c + 1) x [r, r + 1): the curve at x lies between the
            // crossings of the two columns whose centres surround it.
            const int left = int(std::floor(x - 0.5));
            const double f = x - 0.5 - left;
            const double a = curveRow(frame, axes, left, y) + 0.5, b = curveRow(frame, axes, left + 1, y) + 0.5;
            const double drawn = a + f * (b - a);
            EXPECT_NEAR(drawn, y, 1.0) << curve.name << " at JD " << row.jd << ", altitude " << altitude;
            ++crossings;
        }
    }
    EXPECT_GE(crossings, 25);
    // All switches off: the frame holds the band and the axes only, as before any curve.
    setSwitches(graph, false, false, false);
    EXPECT_EQ(drawnFrame(), axes);
}

TEST_F(GraphViewTest, TheChartsEntriesOpenTheGraph)
{
    showAt(900, 600);
    const SkyObjectID jupiter = sky.bodyID(5);
    chart()->setSelectedObject(&jupiter);
    const std::pair<const char*, std::function<void()>> entries[] = {
        {"showGraphView", [&] { controller->showGraphView(); }},
        {"the selection menu", [&] { controller->handleSelectedObjectMenuAction("Selection-Graph"); }},
        {"the voice command", [&] { screen->voice()->pressButton("graphButton"); }},
    };
    for (const auto& [name, open] : entries) {
        SCOPED_TRACE(name);
        open();
        QCoreApplication::sendPostedEvents();
        const auto graphs = openGraphs();
        ASSERT_EQ(graphs.size(), 1u);
        EXPECT_TRUE(graphs[0]->chartInstalled());
        EXPECT_TRUE(chart()->graphMode());
        graphs[0]->doneTouched();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_TRUE(openGraphs().empty());
        EXPECT_FALSE(chart()->graphMode());
    }
}

TEST_F(GraphViewTest, PicturesByDayAndInNightVision)
{
    showAtTheTablesPlaceAndTime();
    // Names are read through the chart, as the program joins it: the first switch's label names
    // the selection.
    kit::Utility::ChartHooks hooks;
    hooks.chart = [this] { return chart(); };
    kit::Utility::setChartHooks(hooks);
    const std::string folder = ZENITHARA_BINARY_DIR "/pictures/chart-screen/";
    for (const bool night : {false, true}) {
        if (night != kit::AppTheme::isNightVision()) delegate->toggleNightVision();
        app::GraphViewController* graph = app::ShowGraphView(screen.get(), screen.get());
        QWidget* dialog = graph->window();
        QCoreApplication::sendPostedEvents();
        // The chart's frame fills the holder at its own size.
        dialog->resize(400, 300 + dialog->height() - graph->chartHolderView()->height());
        QCoreApplication::sendPostedEvents();
        ASSERT_TRUE(graph->chartInstalled());
        showChartFrame();
        QCoreApplication::sendPostedEvents();
        std::string error;
        ASSERT_TRUE(ui::ScreenPicture::write(*dialog, folder + (night ? "graph-night.png" : "graph-day.png"), &error))
            << error;
        const QImage picture = ui::ScreenPicture::grab(*dialog);
        if (night)
            EXPECT_TRUE(nighttest::ShowsOnlyRedOnBlack(picture));
        else
            EXPECT_FALSE(nighttest::ShowsOnlyRedOnBlack(picture));
        EXPECT_EQ(graph->selectedObjectLabel()->text(), "Jupiter");
        graph->doneTouched();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    kit::Utility::setChartHooks({});
}

}  // namespace
