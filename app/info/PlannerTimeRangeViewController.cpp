/*
 * Shows three radio rows and, for a specific range, a fourth row with two date pickers. The caller
 * sets the planner first and then calls one of the init methods, because the tonight range is
 * asked of the planner. Those methods store a row and two Julian dates, which updateControls
 * writes to the pickers and updateRows shows as checks and picker visibility. In the other
 * direction, a tapped row or a moved picker goes straight to the planner's matching setter.
 */
#include "PlannerTimeRangeViewController.h"

#include "ChartModel.h"
#include "ChartViewController.h"
#include "CSkyChart.h"
#include "KVDatePicker.h"
#include "KVTableView.h"
#include "ObserverState.h"
#include "PlannerViewController.h"
#include "RadioButtonTableViewCell.h"

#include <QGridLayout>
#include <QLabel>
#include <QTimeZone>

#include <cmath>

namespace info {

namespace {

// Julian days begin at noon, hence the half day at midnight UTC on 1 January 1970.
constexpr double kUnixEpochJD = 2440587.5;
constexpr double kMillisecondsPerDay = 86400000.0;

// The chart's local civil offset in seconds (0 without a chart).
int ChartOffsetSeconds(const CSkyChart* chart)
{
    // The offset is a fraction of a day: five hours behind UTC is -0.208333, which rounds to
    // -18000 seconds.
    return chart ? int(std::lround(ObserverState(chart->mechanics()).civilOffset() * 86400)) : 0;
}

QDateTime DateTimeOfJD(double jd, const CSkyChart* chart)
{
    // JD 2451545.0 is 10957.5 days after the epoch, so 946728000000 ms, noon UTC on 1 January
    // 2000. The date must be finite, as an infinity or NaN has no integer value here.
    const auto ms = static_cast<qint64>(std::llround((jd - kUnixEpochJD) * kMillisecondsPerDay));
    return QDateTime::fromMSecsSinceEpoch(ms, QTimeZone(ChartOffsetSeconds(chart)));
}

// The millisecond count is in UTC whatever zone the picker shows, so the chart's offset needs no
// undoing.
double JDOf(const QDateTime& date) { return double(date.toMSecsSinceEpoch()) / kMillisecondsPerDay + kUnixEpochJD; }

double ChartJD(const CSkyChart* chart)
{
    return chart ? ObserverState(chart->mechanics()).julianDate() : JDOf(QDateTime::currentDateTimeUtc());
}

}  // namespace

PlannerTimeRangeViewController::PlannerTimeRangeViewController(const app::ChartModel& model, QWidget* parent)
    : KVViewController(parent),
      model_(model),
      mainTable_(new kit::KVTableView(this)),
      startDatePicker_(new kit::KVDatePicker),
      endDatePicker_(new kit::KVDatePicker)
{
    setObjectName("PlannerTimeRangeViewController");
    setWindowTitle(tr("Visibility"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(mainTable_);
    const char* texts[] = {"Tonight", "On Any Date", "Specific Time Range:"};
    // These cells are added before the pickers so that their table rows 0 to 2 equal the Row
    // values, which didSelectRow relies on.
    for (int row = 0; row < 3; ++row) {
        cells_[row] = kit::RadioButtonTableViewCell::cellWithText_checked(tr(texts[row]), true);
        mainTable_->addCell(cells_[row]);
    }
    auto* pickers = new kit::KVTableViewCell;
    pickers->setIndentationLevel(1);
    pickers->setSelectionStyle(kit::KVTableViewCell::SelectionStyle::None);
    auto* grid = new QGridLayout(pickers->contentView());
    grid->setContentsMargins(32, 6, 16, 6);
    grid->addWidget(new QLabel(tr("Start Date"), pickers->contentView()), 0, 0);
    grid->addWidget(new QLabel(tr("End Date"), pickers->contentView()), 1, 0);
    startDatePicker_->setParent(pickers->contentView());
    endDatePicker_->setParent(pickers->contentView());
    startDatePicker_->setObjectName("startDatePicker");
    endDatePicker_->setObjectName("endDatePicker");
    grid->addWidget(startDatePicker_, 0, 1);
    grid->addWidget(endDatePicker_, 1, 1);
    grid->setColumnStretch(1, 1);
    pickerRow_ = mainTable_->addCell(pickers);
    mainTable_->setRowHeight(pickerRow_, 100);
    mainTable_->setRowSelectedHandler([this](int row) { didSelectRow(row); });
    for (kit::KVDatePicker* picker : {startDatePicker_, endDatePicker_})
        connect(picker, &QDateTimeEdit::dateTimeChanged, this, [this] { dateTimeDidChange(); });
    updateRows();
}

kit::RadioButtonTableViewCell* PlannerTimeRangeViewController::cellForRow(Row row) const { return cells_[row]; }

bool PlannerTimeRangeViewController::pickersShown() const { return !mainTable_->isRowHidden(pickerRow_); }

// With no planner, or no night to offer, the range falls back to the chart's time and one day
// more, so that the pickers still get finite dates.
void PlannerTimeRangeViewController::initToTonight()
{
    selectedRow_ = kTonight;
    std::optional<PlannerTimeRange> range = plannerView_ ? plannerView_->tonight() : std::nullopt;
    if (!range) {
        const double now = ChartJD(model_.chart());
        range = PlannerTimeRange{now, now + 1};
    }
    initialStartJD_ = range->beginJD;
    initialEndJD_ = range->endJD;
    updateControls();
    updateRows();
}

// On any date the planner's range is infinite, which a picker cannot show. Tonight's dates are
// loaded first, and then the chosen row is replaced.
void PlannerTimeRangeViewController::initToAnyDate()
{
    initToTonight();
    selectedRow_ = kAnyDate;
    updateRows();
}

void PlannerTimeRangeViewController::initToStart_endDate(double beginJD, double endJD)
{
    selectedRow_ = kSpecific;
    initialStartJD_ = beginJD;
    initialEndJD_ = endJD;
    updateControls();
    updateRows();
}

// Read from the pickers rather than the initial dates, so the user's edits count.
double PlannerTimeRangeViewController::startJD() const { return JDOf(startDatePicker_->dateTime()); }
double PlannerTimeRangeViewController::endJD() const { return JDOf(endDatePicker_->dateTime()); }

void PlannerTimeRangeViewController::updateControls()
{
    // Set without reporting: the planner learns of a picker only when the user moves it.
    const QSignalBlocker blockStart(startDatePicker_);
    const QSignalBlocker blockEnd(endDatePicker_);
    startDatePicker_->setDateTime(DateTimeOfJD(initialStartJD_, model_.chart()));
    endDatePicker_->setDateTime(DateTimeOfJD(initialEndJD_, model_.chart()));
}

void PlannerTimeRangeViewController::updateRows()
{
    // The pickers stay in the table and are just hidden, so they keep their dates while another
    // row is chosen.
    for (int row = 0; row < 3; ++row) cells_[row]->setChecked(row == selectedRow_);
    mainTable_->setRowHidden(pickerRow_, selectedRow_ != kSpecific);
}

void PlannerTimeRangeViewController::didSelectRow(int row)
{
    // The picker row comes after kSpecific, so a tap on it changes nothing.
    if (row < 0 || row > kSpecific) return;
    selectedRow_ = row;
    if (plannerView_) {
        if (row == kTonight) plannerView_->setTimeRangeToTonight();
        if (row == kAnyDate) plannerView_->setTimeRangeToAnyDate();
        // The pickers' present dates are sent at once, so the planner has a complete range even if
        // the user moves neither picker.
        if (row == kSpecific) plannerView_->setTimeRangeToStart_end(startJD(), endJD());
    }
    updateRows();
}

void PlannerTimeRangeViewController::dateTimeDidChange()
{
    // A date change counts only while the specific range is chosen; otherwise it would replace
    // tonight or any date in the planner.
    if (plannerView_ && selectedRow_ == kSpecific) plannerView_->setTimeRangeToStart_end(startJD(), endJD());
}

void PlannerTimeRangeViewController::showEvent(QShowEvent* event)
{
    KVViewController::showEvent(event);
    updateControls();
    updateRows();
}

}  // namespace info
