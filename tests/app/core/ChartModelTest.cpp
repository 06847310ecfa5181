// The chart model the screens are handed: each typed setter changes the chart and announces its
// group, a change made on the chart behind the model's back is announced the same way, and a
// model not yet attached reads defaults and changes nothing. The chart screen's controller
// follows the chart's announcements itself, and a batch announces its changes once, at its end.
#include "AppCoreFixture.h"
#include "ChartModel.h"
#include "ChartState.h"
#include "ChartViewController.h"
#include "CSkyChart.h"
#include "LocationDatabase.h"
#include "RunLoop.h"
#include "Settings.h"
#include "SkyConstants.h"
#include "TemporaryPaths.h"

#include <QSignalSpy>

#include <filesystem>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace {

class ChartModelTest : public appfixture::ChartViewFixture {
protected:
    void SetUp() override
    {
        ChartViewFixture::SetUp();
        if (IsSkipped()) return;
        model = std::make_unique<app::ChartModel>();
        model->attach(controller.get());
    }
    void TearDown() override
    {
        model.reset();
        ChartViewFixture::TearDown();
    }
    std::unique_ptr<app::ChartModel> model;
};

TEST_F(ChartModelTest, EachSetterChangesTheChartAndAnnouncesItsGroupOnly)
{
    using Signal = void (app::ChartModel::*)();
    struct Case {
        const char* what;
        std::function<void(app::ChartModel&)> set;
        Signal announced;
        std::function<bool(const CSkyChart&)> changed;
    };
    const double jd = chart()->mechanics().julianDate() + 10.25;
    SkyObjectID sun{};
    MakeSunSkyObjectID(&sun);
    const Case cases[] = {
        {"time", [jd](app::ChartModel& m) { m.setJulianDate(jd); }, &app::ChartModel::timeChanged,
         [jd](const CSkyChart& c) { return c.mechanics().julianDate() == jd; }},
        {"place",
         [](app::ChartModel& m) {
             m.setPlace({0.2, -0.6, 1500});
         },
         &app::ChartModel::placeChanged,
         [](const CSkyChart& c) { return c.mechanics().longitude() == 0.2 && c.mechanics().latitude() == -0.6; }},
        {"document", [](app::ChartModel& m) { m.changeDocument([](ChartDocument& d) { d.showGrid = !d.showGrid; }); },
         &app::ChartModel::layersChanged, nullptr},
        {"style", [](app::ChartModel& m) { m.changeStyle([](ChartStyle& s) { s.telescopeColor[0] = 0.25f; }); },
         &app::ChartModel::layersChanged, [](const CSkyChart& c) { return c.style().telescopeColor[0] == 0.25f; }},
        {"selection", [sun](app::ChartModel& m) { m.setSelection(sun); }, &app::ChartModel::selectionChanged,
         [sun](const CSkyChart& c) { return SkyObjectIDsEqual(&c.selectedObjectID(), &sun); }},
    };
    const Signal groups[] = {&app::ChartModel::timeChanged, &app::ChartModel::placeChanged,
                             &app::ChartModel::layersChanged, &app::ChartModel::selectionChanged};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const bool gridWas = model->document().showGrid;
        const uint64_t revision = model->revision();
        QSignalSpy announced(model.get(), c.announced);
        std::vector<std::unique_ptr<QSignalSpy>> others;
        for (Signal group : groups)
            if (group != c.announced) others.push_back(std::make_unique<QSignalSpy>(model.get(), group));
        c.set(*model);
        EXPECT_EQ(announced.count(), 1);
        for (const auto& other : others) EXPECT_EQ(other->count(), 0);
        EXPECT_GT(model->revision(), revision);
        if (c.changed)
            EXPECT_TRUE(c.changed(*model->chart()));
        else
            EXPECT_NE(model->document().showGrid, gridWas);
    }
}

TEST_F(ChartModelTest, ChangesMadeOnTheChartAreAnnouncedAndTheClockFollows)
{
    QSignalSpy time(model.get(), &app::ChartModel::timeChanged);
    QSignalSpy clock(model.get(), &app::ChartModel::clockChanged);
    chart()->setJulianDate(chart()->mechanics().julianDate() + 1);
    EXPECT_EQ(time.count(), 1);
    EXPECT_EQ(clock.count(), 1);
    EXPECT_EQ(model->clock().julianDate, chart()->mechanics().julianDate());

    ASSERT_FALSE(model->realTime());
    model->setRealTime(true);
    EXPECT_TRUE(model->realTime());
    EXPECT_TRUE(controller->realTime());
    EXPECT_GE(clock.count(), 2);
    model->setRealTime(false);
    EXPECT_FALSE(model->clock().realTime);
    EXPECT_EQ(model->rate(), 0.0);
}

TEST_F(ChartModelTest, RequestedFramesReachTheAttachedViewOnlyOneAtATime)
{
    fnd::RunLoop::main().runFor(0.1);
    const int before = view->frameCount();
    for (int i = 0; i < 5; ++i) model->requestFrame();
    fnd::RunLoop::main().runFor(0.1);
    EXPECT_EQ(view->frameCount(), before + 1);
    model->attach(nullptr);
    model->requestFrame();
    fnd::RunLoop::main().runFor(0.1);
    EXPECT_EQ(view->frameCount(), before + 1);
}

TEST_F(ChartModelTest, DetachedModelReadsDefaultsAndChangesNothing)
{
    model->attach(nullptr);
    const double jd = chart()->mechanics().julianDate();
    QSignalSpy any(model.get(), &app::ChartModel::changed);
    model->setJulianDate(jd + 3);
    model->changeDocument([](ChartDocument& d) { d.showGrid = !d.showGrid; });
    chart()->setJulianDate(jd + 5);
    EXPECT_EQ(any.count(), 0);
    EXPECT_EQ(model->chart(), nullptr);
    EXPECT_EQ(model->revision(), 0u);
    EXPECT_EQ(chart()->mechanics().julianDate(), jd + 5);
}

// Changes made on the chart directly, as the chart view's gestures and the screens make them: the
// controller hears each and does what follows it (the place's daylight-saving rule, the
// read-outs' hooks), once; a change of the view that every frame makes (the labels' rectangles)
// reaches no hook.
TEST_F(ChartModelTest, TheControllerFollowsTheChartsOwnChanges)
{
    const double degree = kDegToRadFull;
    chart()->editableMechanics().setAutoDST(true);
    struct Counts {
        int time, place, centre, fov;
    };
    const auto counts = [this] {
        return Counts{controller->timeChanges(), controller->locationChanges(), controller->centerChanges(),
                      controller->fovChanges()};
    };
    const struct {
        const char* what;
        std::function<void(CSkyChart&)> change;
        Counts added;
    } cases[] = {
        {"time", [](CSkyChart& c) { c.setJulianDate(c.mechanics().julianDate() + 0.5); }, {1, 0, 0, 0}},
        // A new place takes its rule and tells the times (the local time depends on the rule).
        {"place", [degree](CSkyChart& c) { c.setLocation(-74.0 * degree, 40.7 * degree, 10); }, {1, 1, 0, 0}},
        {"centre", [](CSkyChart& c) { c.setDisplayCenterLonLat(2.0, -0.2); }, {0, 0, 1, 0}},
        {"field", [degree](CSkyChart& c) { c.setFieldOfView(20 * degree); }, {0, 0, 0, 1}},
        {"labels",
         [](CSkyChart& c) {
             c.setLabelExclusionRects({{0, 0, 10, 10}});
         },
         {0, 0, 0, 0}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const Counts before = counts();
        c.change(*chart());
        const Counts after = counts();
        EXPECT_EQ(after.time - before.time, c.added.time);
        EXPECT_EQ(after.place - before.place, c.added.place);
        EXPECT_EQ(after.centre - before.centre, c.added.centre);
        EXPECT_EQ(after.fov - before.fov, c.added.fov);
    }
    EXPECT_EQ(chart()->mechanics().dstRule(), DSTRuleForLocation(-74.0 * degree, 40.7 * degree));
}

// A settings document sets the time, the zone, the place and the view one after another: the
// model hears the time once, when the whole document has been read; nested batches announce
// at the outermost end, what changed in them together.
TEST_F(ChartModelTest, ABatchAnnouncesItsChangesOnceAtItsEnd)
{
    const std::string folder = testpaths::MakeTemporaryFolder("zenithara-chart-batch");
    ASSERT_FALSE(folder.empty());
    const std::string document = folder + "/evening.skyset";
    chart()->setJulianDate(2460676.25);
    chart()->setLocation(0.3, 0.8, 100);
    ASSERT_TRUE(controller->settings()->saveToPath(document));
    chart()->setJulianDate(2460000.5);
    chart()->setLocation(-1.0, -0.5, 0);

    QSignalSpy time(model.get(), &app::ChartModel::timeChanged);
    QSignalSpy place(model.get(), &app::ChartModel::placeChanged);
    controller->settings()->readFromPath(document, false);
    EXPECT_EQ(time.count(), 1);
    EXPECT_EQ(place.count(), 1);
    EXPECT_DOUBLE_EQ(chart()->mechanics().julianDate(), 2460676.25);

    QSignalSpy changed(model.get(), &app::ChartModel::changed);
    {
        app::ChartState::Batch outer(controller->chartState());
        {
            app::ChartState::Batch inner(controller->chartState());
            chart()->setJulianDate(2460700.5);
        }
        chart()->setFieldOfView(0.5);
        EXPECT_EQ(changed.count(), 0) << "held while a batch lives";
    }
    ASSERT_EQ(changed.count(), 1);
    EXPECT_EQ(changed.at(0).at(0).toUInt(), unsigned(ChartRevision::kTime | ChartRevision::kView));
    // A batch on no state holds nothing.
    app::ChartState::Batch none(nullptr);
    chart()->setJulianDate(2460701.5);
    EXPECT_EQ(changed.count(), 2);
    std::filesystem::remove_all(folder);
}

}  // namespace
