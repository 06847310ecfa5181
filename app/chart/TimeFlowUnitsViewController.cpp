/*
 * Lists six flow units and passes a clicked one to the chart controller. The selection is not kept
 * here: reload reads the controller's current unit and selects the matching row, after a click as
 * well as when the controller is set or the panel is shown. kRows ties each row to its unit index,
 * and the static lookups also serve the time-flow bar's button title. Closing is left to the owner
 * through onDone.
 */
#include "TimeFlowUnitsViewController.h"

#include "AppTheme.h"
#include "ChartViewController.h"
#include "KVColor.h"
#include "KVLabel.h"
#include "Localized.h"

#include <QListView>
#include <QPushButton>
#include <QStringListModel>
#include <QVBoxLayout>

namespace app {

namespace {

struct UnitRow {
    const char* label;
    int index;
};
// In screen order, which runs against the unit indexes: row 0 is Seconds with index 5, row 5 is
// Years with index 0. The labels are also the keys given to Localized.
constexpr UnitRow kRows[TimeFlowUnitsViewController::kRowCount] = {
    {"Seconds", 5}, {"Minutes", 4}, {"Hours", 3}, {"Days", 2}, {"Months", 1}, {"Years", 0},
};

}  // namespace

TimeFlowUnitsViewController::TimeFlowUnitsViewController(QWidget* parent) : kit::KVViewController(parent)
{
    setObjectName("TimeFlowUnitsView");
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(4, 4, 4, 4);
    QStringList labels;
    for (const UnitRow& row : kRows) labels << Localized(row.label);
    list_ = new QListView(this);
    list_->setModel(new QStringListModel(labels, list_));
    list_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    list_->setFrameShape(QFrame::NoFrame);
    list_->setSpacing(2);
    layout->addWidget(list_);
    done_ = new QPushButton(Localized("Done"), this);
    layout->addWidget(done_);
    connect(list_, &QAbstractItemView::clicked, this, [this](const QModelIndex& index) {
        const int row = index.isValid() ? index.row() : -1;
        if (row < 0 || !chartViewController_) return;
        chartViewController_->timeFlowUnitPressed(kRows[row].index);
        // Selects by the chart's state rather than by the click, so the list shows the unit the
        // chart really uses.
        reload();
    });
    connect(done_, &QPushButton::clicked, this, [this] {
        if (onDone) onDone();
    });
    resize(220, 6 * 36 + 56);
    colorize();
}

void TimeFlowUnitsViewController::setChartViewController(ChartViewController* controller)
{
    chartViewController_ = controller;
    reload();
}

int TimeFlowUnitsViewController::rowForTimeFlowIndex(int index)
{
    // Index 3 gives row 2, Hours; index 100 matches no row and gives -1.
    for (int row = 0; row < kRowCount; row++)
        if (kRows[row].index == index) return row;
    return -1;
}

QString TimeFlowUnitsViewController::unitLabelForTimeFlowIndex(int index)
{
    const int row = rowForTimeFlowIndex(index);
    // The empty string tells TimeFlowView::UnitsButtonTitle that the unit has no row and needs its
    // plural form.
    return row < 0 ? QString() : Localized(kRows[row].label);
}

void TimeFlowUnitsViewController::showViewAt(QPoint point, QWidget* parent)
{
    setParent(parent);
    int height = this->height();
    if (point.y() < 0) {
        height += point.y();
        point.setY(0);
    }
    setGeometry(point.x(), point.y(), width(), std::max(0, height));
    reload();
    show();
    raise();
    fadeViewOn();
}

// Only starts the fade; TimeFlowView hides and deletes the panel.
void TimeFlowUnitsViewController::hideTimeFlowUnitsView() { fadeViewOff(); }

void TimeFlowUnitsViewController::reload()
{
    colorize();
    const int row = chartViewController_ ? rowForTimeFlowIndex(chartViewController_->currentTimeFlowIndex()) : -1;
    // Cleared before the row is tested, since a unit without a row, such as index 7, must leave no
    // old row selected.
    list_->clearSelection();
    list_->setCurrentIndex(QModelIndex());
    if (row >= 0) {
        const QModelIndex index = list_->model()->index(row, 0);
        list_->selectionModel()->select(index, QItemSelectionModel::Select);
        list_->scrollTo(index, QAbstractItemView::PositionAtTop);
    }
}

void TimeFlowUnitsViewController::colorize()
{
    const bool night = kit::AppTheme::isNightVision();
    QColor background = kit::AppTheme::viewBackgroundColor();
    background.setAlphaF(1);
    const QColor text = kit::KVLabel::defaultTintColor();
    const QColor border = night ? QColor(255, 0, 0) : kit::KVColor::white8();
    const QColor selected = night ? kit::KVColor::red700() : kit::AppTheme::themeTintColor();
    const QColor highlightedText = night ? QColor(255, 0, 0) : QColor(Qt::white);
    // The first selector relies on the object name set in the constructor. The border is written
    // with HexArgb because its colour may be translucent, and the plain name() drops the alpha.
    setStyleSheet(QString("QWidget#TimeFlowUnitsView { background: %1; }"
                          "QListView { background: transparent; font-size: 12pt; }"
                          "QListView::item { color: %2; border: 1px solid %3; border-radius: 8px; padding: 4px; }"
                          "QListView::item:selected { background: %4; color: %5; }"
                          "QPushButton { color: %2; background: transparent; border: 1px solid %3;"
                          " border-radius: 6px; padding: 4px; }")
                      .arg(background.name(), text.name(), border.name(QColor::HexArgb), selected.name(),
                           highlightedText.name()));
    // Qt paints a style sheet background on a QWidget subclass like this one only with this
    // attribute.
    setAttribute(Qt::WA_StyledBackground, true);
}

}  // namespace app
