/*
 * Shows one night from two JSON documents. The document setters store under a lock and post
 * updateUIFromDict to the main loop, which cuts the night's hours and gives the same array to the
 * chart and the table model. A point's index therefore serves as its row number, and selection
 * travels both ways on that basis. The icon's name and the chart's base hour are kept as state, so
 * that a theme change or a label drawn later can use them.
 */
#include "AstroWeatherSingleDayViewController.h"

#include "AppIcons.h"
#include "AppTheme.h"
#include "AstroWeatherHourlyModel.h"
#include "AstroWeatherHourlyTableViewCell.h"
#include "AstroWeatherNight.h"
#include "AstroWeatherTableViewCell.h"
#include "ChartArtwork.h"
#include "CoachMarksView.h"
#include "KVLabel.h"
#include "KVTableView.h"
#include "Localized.h"
#include "OutsideJSON.h"
#include "RunLoop.h"
#include "UserDefaults.h"
#include "Utility.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QIcon>
#include <QItemSelectionModel>
#include <QLabel>
#include <QPainter>
#include <QPointer>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace tonight {

namespace {

constexpr int kChartHeight = 200;
constexpr int kIconSide = 44;
constexpr int kHeaderHeight = 24;
constexpr int kRowHeight = 30;

// The theme's colour is written into the text as it is now, so applyTheme has to build the sheet
// again after a change.
QString HeaderSheet()
{
    return QStringLiteral(
               "QHeaderView { background: %1; border: none; } QHeaderView::section { background: %1; "
               "border: none; padding: 0px; }")
        .arg(kit::AppTheme::viewBackgroundColor().name());
}

// The header row of the hour table: each column's icon centred over its column.
class IconHeaderView : public QHeaderView {
public:
    explicit IconHeaderView(QWidget* parent) : QHeaderView(Qt::Horizontal, parent) {}

protected:
    // The base class is not called, so a section shows nothing but its icon.
    void paintSection(QPainter* painter, const QRect& rect, int logicalIndex) const override
    {
        if (!rect.isValid() || !model()) return;
        const QIcon icon = qvariant_cast<QIcon>(model()->headerData(logicalIndex, orientation(), Qt::DecorationRole));
        // At the header height of 24 the icon is 20 high, which leaves 2 pixels above and below.
        const int side = std::min(rect.height() - 4, 20);
        icon.paint(painter, QRect(rect.center().x() - side / 2, rect.center().y() - side / 2, side, side));
    }
};

}  // namespace

// The page is created without a parent, so the caller has to give it one or delete it.
AstroWeatherSingleDayViewController* AstroWeatherSingleDayViewController::controller(fnd::UserDefaults& defaults)
{
    return new AstroWeatherSingleDayViewController(defaults);
}

// The child widgets and the model get this page as parent, and Qt deletes them with it. The setup
// order matters further down: the custom header goes in before it is configured, and the model is
// set before the table's selection model is used.
AstroWeatherSingleDayViewController::AstroWeatherSingleDayViewController(fnd::UserDefaults& defaults, QWidget* parent)
    : kit::KVViewController(parent),
      defaults_(defaults),
      titleLabel_(new kit::KVLabel(app::Localized("Sky Quality Index"), this)),
      summaryLabel_(new kit::KVLabel(QString(), this)),
      iconView_(new QLabel(this)),
      lineChartView_(new kit::LineChartView(this)),
      mainTable_(new kit::KVTableView(this)),
      model_(new AstroWeatherHourlyModel(this))
{
    setObjectName("astroWeatherNightPage");
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(12, 12, 12, 8);
    layout->setSpacing(4);

    // The verdict: icon and text side by side.
    auto* verdict = new QHBoxLayout;
    iconView_->setFixedSize(kIconSide, kIconSide);
    iconView_->setAlignment(Qt::AlignCenter);
    summaryLabel_->setWordWrap(true);
    summaryLabel_->setMinimumHeight(kIconSide);
    summaryLabel_->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    verdict->addWidget(iconView_, 0, Qt::AlignTop);
    verdict->addWidget(summaryLabel_, 1);
    layout->addLayout(verdict);
    layout->addSpacing(8);

    // The chart, 4 points under its title, 200 points high.
    QFont titleFont = titleLabel_->font();
    titleFont.setBold(true);
    titleLabel_->setFont(titleFont);
    layout->addWidget(titleLabel_);
    lineChartView_->setFixedHeight(kChartHeight);
    lineChartView_->setObjectName("skyQualityChart");
    AstroWeatherTableViewCell::configureSkyQualityChart(lineChartView_);
    // The formatter reads baseHour_ when a label is made, not now, so it follows the value that
    // updateChartWithHourlyData stores for each night.
    lineChartView_->setXLabelFormatter(
        [this](double x) { return AstroWeatherTableViewCell::getHourLabelForHour_andBaseHour(x, baseHour_); });
    lineChartView_->setDelegate(this);
    layout->addWidget(lineChartView_);
    layout->addSpacing(4);

    // The hour table: its header row is the columns' icons.
    mainTable_->setHorizontalHeader(new IconHeaderView(mainTable_));
    // setModel gives the table a new selection model. The currentRowChanged connection below must
    // come after it, or it would listen to the wrong object.
    mainTable_->setModel(model_);
    // The arrow keys turn the pager's pages; rows are picked with the pointer.
    mainTable_->setFocusPolicy(Qt::NoFocus);
    // Nine columns share the width: one line each, no sideways scrolling.
    mainTable_->setWordWrap(false);
    mainTable_->setTextElideMode(Qt::ElideNone);
    mainTable_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    mainTable_->verticalHeader()->setDefaultSectionSize(kRowHeight);
    QFont tableFont = mainTable_->font();
    tableFont.setPointSizeF(9);
    mainTable_->setFont(tableFont);
    QHeaderView* header = mainTable_->horizontalHeader();
    header->show();
    header->setSectionResizeMode(QHeaderView::Stretch);
    header->setFixedHeight(kHeaderHeight);
    // A header view made by hand is not clickable by default, and sectionClicked would not be
    // sent.
    header->setSectionsClickable(true);
    header->setHighlightSections(false);
    header->setDefaultAlignment(Qt::AlignCenter);
    header->setStyleSheet(HeaderSheet());
    mainTable_->setIconSize(QSize(kHeaderHeight - 4, kHeaderHeight - 4));
    connect(header, &QHeaderView::sectionClicked, this, [this](int column) { didTapHeader(column); });
    // The table-to-chart half of the link. selectRow and chartValueSelected also end up here,
    // since both set the current row. Setting a row that is already current sends no signal, so
    // the two halves do not call each other without end.
    connect(mainTable_->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            [this](const QModelIndex& current, const QModelIndex&) {
                const std::vector<QPointF>& points = lineChartView_->points();
                if (!current.isValid() || current.row() >= model_->rowCount()) return;
                // The chart may hold fewer points than the table has rows; such a row is selected
                // without a highlight.
                if (size_t(current.row()) < points.size()) {
                    const QPointF p = points[size_t(current.row())];
                    lineChartView_->highlightValue(p.x(), p.y(), 0);
                }
            });
    layout->addWidget(mainTable_, 1);

    setIcon(nullptr);
    summaryLabel_->setText(app::Localized(kWaitingText));
}

AstroWeatherSingleDayViewController::~AstroWeatherSingleDayViewController() = default;

nlohmann::json AstroWeatherSingleDayViewController::hourlyEntriesFromAllData_withNightlySummary(
    const nlohmann::json& hourly, const nlohmann::json& nightlySummary)
{
    return CutNight(hourly, nightlySummary);
}

void AstroWeatherSingleDayViewController::setNightlySummary(nlohmann::json summary)
{
    {
        std::lock_guard<std::mutex> lock(mutex_);
        nightlySummary_ = std::move(summary);
    }
    // The lock is released before the refresh is queued, because updateUIFromDict takes the same
    // non-recursive mutex again through the getters.
    queueUpdate();
}

void AstroWeatherSingleDayViewController::setHourByHourWeather(nlohmann::json document)
{
    {
        std::lock_guard<std::mutex> lock(mutex_);
        hourByHourWeather_ = std::move(document);
    }
    queueUpdate();
}

// Returns a copy made under the lock, so the caller can read it while another thread stores a new
// document.
nlohmann::json AstroWeatherSingleDayViewController::nightlySummary() const
{
    std::lock_guard<std::mutex> lock(mutex_);
    return nightlySummary_;
}

nlohmann::json AstroWeatherSingleDayViewController::hourByHourWeather() const
{
    std::lock_guard<std::mutex> lock(mutex_);
    return hourByHourWeather_;
}

void AstroWeatherSingleDayViewController::queueUpdate()
{
    // The page may be deleted before the posted call runs; the guarded pointer is then null and
    // the call does nothing.
    QPointer<AstroWeatherSingleDayViewController> self(this);
    fnd::RunLoop::main().post([self] {
        if (self) self->updateUIFromDict();
    });
}

// Null clears both the picture and the remembered name. Otherwise the name is kept so that
// applyTheme can draw the same icon in new colours.
void AstroWeatherSingleDayViewController::setIcon(const char* name)
{
    if (!name) {
        iconName_.clear();
        iconView_->clear();
        return;
    }
    iconName_ = QString::fromUtf8(name);
    // Night vision uses one tint for both verdicts. Otherwise the observable icon gets the
    // highlight colour and other icons the label colour.
    const QColor tint =
        kit::AppTheme::isNightVision()
            ? kit::AppTheme::themeTintColor()
            : (iconName_ == kObservableIcon ? kit::AppTheme::themeHighlightColor() : kit::AppTheme::themeLabelColor());
    iconView_->setPixmap(
        QPixmap::fromImage(app::ChartArtwork::tinted(app::AppIcons::image(iconName_, kIconSide - 4), tint)));
}

// Refreshes at once instead of posting, so unlike the document setters it must be called on the
// main thread. The text stays stored but is displayed only while one of the documents is not an
// object.
void AstroWeatherSingleDayViewController::setUnavailableText(const QString& text)
{
    unavailableText_ = text;
    updateUIFromDict();
}

// Works on copies, so the lock is not held while widgets change. Each call rebuilds the whole
// page, which makes repeated calls harmless: two setters in a row simply lead to two refreshes.
void AstroWeatherSingleDayViewController::updateUIFromDict()
{
    const nlohmann::json summary = nightlySummary();
    const nlohmann::json hourly = hourByHourWeather();
    const bool both = summary.is_object() && hourly.is_object();
    if (!both) {
        // No night to show: no chart, no rows and, in place of a verdict, what went wrong.
        hourByHourForToday_ = nlohmann::json::array();
        updateChartWithHourlyData(hourByHourForToday_);
        model_->setNight(hourByHourForToday_, nlohmann::json::object());
        setIcon(nullptr);
        // The pager's reason wins if there is one. With both documents still null the page is
        // waiting. With just one of them present, say a summary but no hourly document, it reports
        // that there is no forecast.
        summaryLabel_->setText(!unavailableText_.isEmpty()             ? unavailableText_
                               : summary.is_null() && hourly.is_null() ? app::Localized(kWaitingText)
                                                                       : app::Localized(kNoForecastText));
        return;
    }
    // The member is tested first because indexing a const JSON object with a missing key is
    // undefined. A null list passes through CutNight as an empty night.
    hourByHourForToday_ = hourlyEntriesFromAllData_withNightlySummary(
        hourly.contains("hourly") ? hourly["hourly"] : nlohmann::json(), summary);
    updateChartWithHourlyData(hourByHourForToday_);
    model_->setNight(hourByHourForToday_,
                     hourly.contains("hourly_units") ? hourly["hourly_units"] : nlohmann::json::object());
    // The verdict comes from the summary alone, so it is shown even when the cut night has no
    // hours. The fallback for the flag is false, the "not possible" side.
    if (fnd::jsonMemberOr(summary, "is_observable", false)) {
        setIcon(kObservableIcon);
        summaryLabel_->setText(QString::fromStdString(fnd::jsonMemberOr(summary, "observation_text", "")));
    } else {
        setIcon(kNotObservableIcon);
        summaryLabel_->setText(app::Localized(kNotPossibleText));
    }
}

// Stores the base hour for the label formatter, then highlights the night's first point. An empty
// night has no point to highlight.
void AstroWeatherSingleDayViewController::updateChartWithHourlyData(const nlohmann::json& night)
{
    baseHour_ = AstroWeatherTableViewCell::updateSkyQualityChart_withHourlyData(lineChartView_, night);
    const std::vector<QPointF>& points = lineChartView_->points();
    if (!points.empty()) lineChartView_->highlightValue(points.front().x(), points.front().y(), 0);
}

// In Qt, resetting a view also drops its selection and scroll position.
void AstroWeatherSingleDayViewController::reloadData() { mainTable_->reset(); }

// Rows outside the table are ignored. Setting the current index fires currentRowChanged, and the
// handler made in the constructor highlights the point.
void AstroWeatherSingleDayViewController::selectRow(int row)
{
    if (row < 0 || row >= model_->rowCount()) return;
    const QModelIndex index = model_->index(row, 0);
    mainTable_->selectionModel()->setCurrentIndex(index,
                                                  QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
}

// The chart-to-table half of the link. A point's x is its row number, so x = 3.0 selects the
// fourth row. Unlike selectRow it also scrolls, since the row for a picked point may lie out of
// view.
void AstroWeatherSingleDayViewController::chartValueSelected(kit::LineChartView&, QPointF entry, int)
{
    const int row = static_cast<int>(entry.x());
    if (row < 0 || row >= model_->rowCount()) return;
    const QModelIndex index = model_->index(row, 0);
    mainTable_->selectionModel()->setCurrentIndex(index,
                                                  QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    mainTable_->scrollTo(index, QAbstractItemView::PositionAtCenter);
}

QHeaderView* AstroWeatherSingleDayViewController::hourByHourHeaderView() const
{
    return mainTable_->horizontalHeader();
}

void AstroWeatherSingleDayViewController::didTapHeader(int column)
{
    // The column indexes the help table, so anything outside it is dropped first.
    if (column < 0 || column >= AstroWeatherHourlyTableViewCell::kColumns) return;
    const AstroWeatherHourlyModel::ColumnHelp& help = AstroWeatherHourlyModel::columnHelp(column);
    kit::Utility::showAlertWithTitle_message(app::Localized(help.title), app::Localized(help.message));
}

// Rectangles are measured from the widgets as they stand, so the layout must have run; showEvent
// posts the call for that reason. With nine columns the list has 16 marks: five for the page and
// its parts, nine for the icons, one for the header row and a closing one.
std::vector<app::CoachMark> AstroWeatherSingleDayViewController::coachMarks() const
{
    using app::CoachMark;
    auto mark = [](QRect rect, const char* caption, bool arrow = true) {
        CoachMark m;
        m.rect = rect;
        m.caption = app::Localized(caption);
        m.showArrow = arrow;
        return m;
    };
    // Maps through the parents, because the header sits inside the table and its own position is
    // not relative to the page.
    auto frameOf = [this](const QWidget* view) { return QRect(view->mapTo(this, QPoint(0, 0)), view->size()); };
    const QRect whole = rect();
    // Moves the caption area of the full-page marks down: on a page 500 high it starts at 200, and
    // the intersection keeps the lower 300.
    const QRect lowered = whole.translated(0, int(whole.height() / 2.5)) & whole;
    std::vector<CoachMark> marks;
    CoachMark first = mark(whole, "This view presents detailed, daily observing conditions.\n\n", false);
    first.captionRect = lowered;
    marks.push_back(first);
    marks.push_back(mark(frameOf(iconView_),
                         "A quick glance here will tell you whether observing is likely or "
                         "impossible. Clouds are bad, telescopes are good!"));
    marks.push_back(mark(frameOf(summaryLabel_),
                         "This AI generated text provides a summary of the best observing window for tonight... or a "
                         "message if observing won't be possible."));
    marks.push_back(mark(frameOf(lineChartView_),
                         "An interactive chart provides Sky Quality Index, hour by hour. Click a data point to see its "
                         "corresponding row in the table for more details."));
    marks.push_back(mark(frameOf(mainTable_),
                         "Detailed, hour-by-hour predictions for several weather metrics of interest to astronomers.",
                         false));
    // Each column's icon: its header section, placed by the header row inside the table.
    const QHeaderView* header = hourByHourHeaderView();
    const QRect headerFrame = frameOf(header);
    for (int column = 0; column < AstroWeatherHourlyTableViewCell::kColumns; column++) {
        // Sections share the width, so in a header 360 wide with nine columns, column 3 starts 120
        // from the header's left edge and is 40 wide.
        const QRect section(headerFrame.left() + header->sectionViewportPosition(column), headerFrame.top(),
                            header->sectionSize(column), headerFrame.height());
        marks.push_back(mark(section, AstroWeatherHourlyModel::columnHelp(column).title));
    }
    marks.push_back(mark(headerFrame, "Click any column header icon for a description of its data."));
    CoachMark last = mark(whole, "Drag the page sideways to move to the next day.");
    last.captionRect = lowered;
    last.swipeRightToLeft = true;
    marks.push_back(last);
    return marks;
}

app::CoachMarksView* AstroWeatherSingleDayViewController::showCoachMarks()
{
    // The flag lives in the shared defaults, so one page showing the hints silences the others
    // too. It is set before the overlay exists, and a second call in the meantime returns null.
    if (defaults_.boolForKey(kCoachMarksShownKey)) return nullptr;
    defaults_.setBool(kCoachMarksShownKey, true);
    defaults_.synchronize();
    auto* overlay = new app::CoachMarksView(coachMarks(), this);
    // On a page 600 wide, captions take at most 400.
    overlay->setMaxCaptionWidth(width() * 2 / 3);
    overlay->start(1.0);
    return overlay;
}

void AstroWeatherSingleDayViewController::showEvent(QShowEvent* event)
{
    kit::KVViewController::showEvent(event);
    // Runs directly, so the page appears with its current content and does not wait for a posted
    // refresh.
    updateUIFromDict();
    QPointer<AstroWeatherSingleDayViewController> self(this);
    // After the layout has placed the views the hints point at.
    fnd::RunLoop::main().post([self] {
        // The pager may have turned on before this runs. A hidden page must not use up the one
        // showing of the hints.
        if (self && self->isVisible()) self->showCoachMarks();
    });
}

void AstroWeatherSingleDayViewController::applyTheme()
{
    kit::KVViewController::applyTheme();
    mainTable_->colorize();
    // The old sheet still holds the previous theme's colour.
    hourByHourHeaderView()->setStyleSheet(HeaderSheet());
    model_->themeChanged();
    // Tints the current icon again by its stored name; an empty name means no verdict and stays
    // cleared. The temporary byte array lives until setIcon returns, and setIcon copies the name.
    setIcon(iconName_.isEmpty() ? nullptr : iconName_.toUtf8().constData());
    lineChartView_->update();
}

}  // namespace tonight
