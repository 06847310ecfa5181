/*
 * Borrows the chart screen's live chart widget, switches its chart to graph mode and later undoes
 * both. Showing the screen fills the graphed objects, moves the widget into the holder and sees
 * that the clock's timers run; hiding, Done and destruction all lead to restoreChartView().
 * Whether the chart is borrowed is read from the widget's parent, so install and restore can be
 * called repeatedly. The old frame, offsets and lock are saved on install and are meaningful just
 * until the restore. The switches write the user defaults and refill the graphed objects at once.
 */
#include "GraphViewController.h"

#include "AppTheme.h"
#include "ChartScreen.h"
#include "ChartView.h"
#include "ChartViewController.h"
#include "CSkyChart.h"
#include "KVTableViewCell.h"
#include "Settings.h"
#include "UserDefaults.h"
#include "Utility.h"

#include <QAction>
#include <QCheckBox>
#include <QDialog>
#include <QGridLayout>
#include <QLabel>
#include <QResizeEvent>
#include <QVBoxLayout>

#include <cmath>

namespace app {

namespace {

// Keeps the borrowed chart widget filling its holder.
class GraphHolder : public QWidget {
public:
    // Called after the children have their new size, so updateGraphRect() measures the final
    // holder.
    std::function<void()> resized;
    using QWidget::QWidget;

protected:
    void resizeEvent(QResizeEvent* event) override
    {
        QWidget::resizeEvent(event);
        // The borrowed chart is a direct child while installed and is in no layout, so its size
        // has to be set by hand here.
        for (QWidget* child : findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) child->setGeometry(rect());
        if (resized) resized();
    }
};

}  // namespace

GraphViewController::GraphViewController(ChartScreen* screen, fnd::UserDefaults& defaults, QWidget* parent)
    : kit::KVViewController(parent),
      screen_(screen),
      defaults_(defaults),
      chartHolderView_(new GraphHolder(this)),
      dividerView_(new QWidget(this)),
      sunSwitch_(new QCheckBox(this)),
      moonSwitch_(new QCheckBox(this)),
      selectedObjectSwitch_(new QCheckBox(this)),
      selectedObjectLabel_(new QLabel(this))
{
    setObjectName("GraphViewController");
    setWindowTitle(tr("Graphing Tool"));
    // Registered values answer for keys the user has not set, so all three curves are on at first.
    // This has to come before the boolForKey() calls below.
    defaults_.registerDefaults({{kGraphSunKey, true}, {kGraphMoonKey, true}, {kGraphSelectedObjectKey, true}});
    // The holder's type is local to this source, so the member is a plain QWidget pointer; the
    // cast holds because the constructor itself made it a GraphHolder.
    static_cast<GraphHolder*>(chartHolderView_)->resized = [this] { updateGraphRect(); };
    chartHolderView_->setObjectName("chartHolderView");
    dividerView_->setFixedHeight(1);
    dividerView_->setAutoFillBackground(true);

    auto* layout = new QGridLayout(this);
    layout->setContentsMargins(0, 0, 0, 8);
    layout->addWidget(chartHolderView_, 0, 0, 1, 2);
    layout->setRowStretch(0, 1);
    layout->addWidget(dividerView_, 1, 0, 1, 2);
    const CSkyChart* chart = screen && screen->controller() ? screen->controller()->pSkyChart() : nullptr;
    selectedObjectLabel_->setText(
        chart ? QString::fromStdString(kit::Utility::nameForObject_style(chart->selectedObjectID(), 1)) : QString());
    auto* sunLabel = new QLabel(tr("Sun"), this);
    auto* moonLabel = new QLabel(tr("Moon"), this);
    int row = 2;
    for (auto [label, box] :
         {std::pair{selectedObjectLabel_, selectedObjectSwitch_}, {sunLabel, sunSwitch_}, {moonLabel, moonSwitch_}}) {
        label->setContentsMargins(16, 0, 0, 0);
        layout->addWidget(label, row, 0);
        layout->addWidget(box, row++, 1, Qt::AlignRight);
        box->setChecked(false);
    }
    selectedObjectSwitch_->setObjectName("selectedObjectSwitch");
    sunSwitch_->setObjectName("sunSwitch");
    moonSwitch_->setObjectName("moonSwitch");
    sunSwitch_->setChecked(defaults_.boolForKey(kGraphSunKey));
    moonSwitch_->setChecked(defaults_.boolForKey(kGraphMoonKey));
    selectedObjectSwitch_->setChecked(defaults_.boolForKey(kGraphSelectedObjectKey));
    // Joined after the stored states are set. Joined earlier, setting the Sun's box would run
    // switchChanged(), which stores all three boxes and would overwrite the other two settings
    // with their still unchecked state.
    for (QCheckBox* box : {sunSwitch_, moonSwitch_, selectedObjectSwitch_})
        connect(box, &QCheckBox::toggled, this, [this] { switchChanged(); });
    doneAction_ = new QAction(tr("Done"), this);
    doneAction_->setShortcut(Qt::Key_Escape);
    connect(doneAction_, &QAction::triggered, this, [this] { doneTouched(); });
    addAction(doneAction_);
    // Comes last because applyTheme() colours the labels it finds as children, so they have to
    // exist already.
    applyTheme();
}

// The chart must leave before the base class's destructor deletes the child widgets, or the chart
// screen's widget would be destroyed together with the holder.
GraphViewController::~GraphViewController() { restoreChartView(); }

// The widget's parent is the one record of the loan; there is no separate flag that could disagree
// with it. False also when the chart screen is gone, as screen_ then reads null.
bool GraphViewController::chartInstalled() const
{
    QWidget* chart = screen_ ? screen_->chartWidget() : nullptr;
    return chart && chart->parentWidget() == chartHolderView_;
}

void GraphViewController::updateGraphedObjects()
{
    ChartViewController* controller = screen_ ? screen_->controller() : nullptr;
    CSkyChart* chart = controller ? controller->pSkyChart() : nullptr;
    if (!chart) return;
    SkyObjectID selected = chart->selectedObjectID(), sun{}, moon{};
    MakeSunSkyObjectID(&sun);
    MakeMoonSkyObjectID(&moon);
    // slot advances just for checked switches. With the Sun off, the selected object takes slot 0
    // and the Moon slot 1, and the loop below clears from slot 2, so curves from an earlier choice
    // don't remain.
    int slot = 0;
    if (selectedObjectSwitch_->isChecked()) chart->setGraphedObject(slot++, &selected);
    if (sunSwitch_->isChecked()) chart->setGraphedObject(slot++, &sun);
    if (moonSwitch_->isChecked()) chart->setGraphedObject(slot++, &moon);
    SkyObjectID empty{};
    ClearSkyObjectID(&empty);
    while (slot < CSkyChart::kGraphedObjectCount) chart->setGraphedObject(slot++, &empty);
}

void GraphViewController::updateGraphRect()
{
    ChartViewController* controller = screen_ ? screen_->controller() : nullptr;
    CSkyChart* chart = controller ? controller->pSkyChart() : nullptr;
    // Resizes also arrive before the chart is installed and after it has gone back; the chart's
    // rectangle must not be touched then.
    if (!chart || !chart->graphMode() || !chartInstalled()) return;
    // Widget sizes are in logical pixels and are multiplied by the chart's scale: a holder 520
    // wide at scale 2 gives a graph 1040 wide.
    const float s = chart->getScreenScale();
    chart->setGraphRect(0, 0, float(chartHolderView_->width()) * s, float(chartHolderView_->height()) * s);
    controller->requestFrame();
}

void GraphViewController::installChartView()
{
    QWidget* widget = screen_ ? screen_->chartWidget() : nullptr;
    ChartViewController* controller = screen_ ? screen_->controller() : nullptr;
    CSkyChart* chart = controller ? controller->pSkyChart() : nullptr;
    // A second call must stop here, or it would save the zeroed offsets and the holder's geometry
    // over the real ones.
    if (!widget || !chart || chartInstalled()) return;
    if (ChartView* view = controller->chartView()) {
        oldChartXOffset_ = view->chartXOffset();
        oldChartYOffset_ = view->chartYOffset();
        view->setChartXOffset(0);
        view->setChartYOffset(0);
    }
    selectedObjectWasLocked_ = chart->selectedObjectLocked();
    // Geometry is relative to the parent, so it is read before the widget changes parents.
    oldChartFrame_ = widget->geometry();
    widget->setParent(chartHolderView_);
    widget->setGeometry(chartHolderView_->rect());
    widget->lower();
    // QWidget::setParent() hides the widget, so it has to be shown again.
    widget->show();
    // Graph mode and the new parent both come before updateGraphRect(), which returns early
    // without either of them.
    chart->setGraphMode(true);
    updateGraphRect();
    // While this is set, ChartScreenVoice::adjustRecordBtnVisibility() keeps the record button
    // hidden.
    controller->setDoingLiveAdjust(true);
}

void GraphViewController::restoreChartView()
{
    // Done, the hide event and the destructor can each get here for one closing. The first gives
    // the chart back; the later ones find it gone from the holder and stop. Passing this test also
    // means screen_ is not null.
    if (!chartInstalled()) return;
    QWidget* widget = screen_->chartWidget();
    ChartViewController* controller = screen_->controller();
    CSkyChart* chart = controller ? controller->pSkyChart() : nullptr;
    if (chart) {
        // Sets the lock again if it was on at install; a lock that was off then is left as it is
        // now.
        if (selectedObjectWasLocked_) chart->setSelectedObjectLocked(true);
        chart->setGraphRect(0, 0, 0, 0);
        chart->setGraphMode(false);
    }
    screen_->restoreChartWidget();
    // The saved frame is in the chart screen's coordinates, so it is applied after the widget has
    // gone back to it.
    widget->setGeometry(oldChartFrame_);
    if (!controller) return;
    if (ChartView* view = controller->chartView()) {
        view->setChartXOffset(oldChartXOffset_);
        view->setChartYOffset(oldChartYOffset_);
    }
    controller->setDoingLiveAdjust(false);
    if (ChartView* view = controller->chartView()) view->enableZoom(true);
    controller->requestFrame();
}

void GraphViewController::switchChanged()
{
    // All three are stored whichever box changed, which is harmless because the boxes already hold
    // the stored values.
    defaults_.setBool(kGraphSunKey, sunSwitch_->isChecked());
    defaults_.setBool(kGraphMoonKey, moonSwitch_->isChecked());
    defaults_.setBool(kGraphSelectedObjectKey, selectedObjectSwitch_->isChecked());
    updateGraphedObjects();
    ChartViewController* controller = screen_ ? screen_->controller() : nullptr;
    if (controller) controller->requestFrame();
}

void GraphViewController::doneTouched()
{
    // Done gives the chart back before any window closes. The search then starts at the parent and
    // closes the nearest window; if there is none, this screen closes itself.
    restoreChartView();
    // The screen stands in a dialog of its own, or alone.
    for (QWidget* w = parentWidget(); w; w = w->parentWidget())
        if (w->isWindow()) {
            w->close();
            return;
        }
    close();
}

void GraphViewController::showEvent(QShowEvent* event)
{
    kit::KVViewController::showEvent(event);
    // The objects are set before the chart enters graph mode, so its graph starts with the current
    // selection and switches.
    updateGraphedObjects();
    installChartView();
    ChartViewController* controller = screen_ ? screen_->controller() : nullptr;
    if (!controller) return;
    ChartView* view = controller->chartView();
    if (view && controller->settings() && controller->settings()->realTime) view->startUpdateTimer();
    // The flow timer is started just when time is flowing and its timer isn't running, so a
    // running one is not started again.
    if (controller->timeFlowIsFlowing() && !controller->isTimeFlowTimerRunning())
        controller->timeFlowStartTimeFlowTimer();
}

void GraphViewController::hideEvent(QHideEvent* event)
{
    kit::KVViewController::hideEvent(event);
    // Covers closings that don't pass through doneTouched(), such as the window's close button.
    restoreChartView();
}

void GraphViewController::resizeEvent(QResizeEvent* event)
{
    kit::KVViewController::resizeEvent(event);
    updateGraphRect();
}

GraphViewController* ShowGraphView(ChartScreen* screen, QWidget* from)
{
    auto* dialog = new QDialog(from ? from->window() : screen);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    auto* graph = new GraphViewController(screen, screen->defaults(), dialog);
    dialog->setWindowTitle(graph->windowTitle());
    auto* layout = new QVBoxLayout(dialog);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(graph);
    dialog->resize(520, 760);
    // Opening shows the graph inside, and its showEvent() borrows the chart. The dialog owns the
    // graph and deletes itself on closing, so the returned pointer is good only until then.
    dialog->open();
    return graph;
}

void GraphViewController::applyTheme()
{
    kit::KVViewController::applyTheme();
    QPalette palette = dividerView_->palette();
    palette.setColor(QPalette::Window,
                     kit::AppTheme::isNightVision() ? QColor::fromRgbF(0.75f, 0, 0) : QColor(Qt::darkGray));
    dividerView_->setPalette(palette);
    for (QLabel* label : findChildren<QLabel*>()) {
        QPalette p = label->palette();
        p.setColor(QPalette::WindowText, kit::KVTableViewCell::textColor());
        label->setPalette(p);
    }
}

}  // namespace app
