/*
 * Works out where each part of a right-aligned date and time text is drawn, so that a click can
 * choose a unit of time and the chosen unit can be underlined. A new text or a resize measures the
 * parts again into spans_, which unitAt and paintEvent then read. The order of the date parts is
 * taken from the chart's date format, so the text has to be written in that format.
 */
#include "SelectableTimeLabel.h"

#include "ChartViewController.h"
#include "CSkyChart.h"

#include <QFontMetricsF>
#include <QMouseEvent>
#include <QPainter>
#include <QRegularExpression>

#include <cmath>

namespace app {

namespace {

// The values index spans_ and are also passed to the chart view controller as the chosen unit.
enum Unit { kYear = 0, kMonth = 1, kDay = 2, kHour = 3, kMinute = 4, kSecond = 5 };

// The order of the date's components in each date format the settings offer.
struct DateOrder {
    const char* format;
    Unit pieces[3];
};
// Compared as whole strings. With a format not listed here the date spans keep their old values
// and only the time is located.
constexpr DateOrder kDateOrders[] = {
    {"%a %b %d, %Y BC", {kMonth, kDay, kYear}}, {"%a %m/%d/%Y BC", {kMonth, kDay, kYear}},
    {"%a %d/%m/%Y BC", {kDay, kMonth, kYear}},  {"%a %Y/%m/%d BC", {kYear, kMonth, kDay}},
    {"%a %Y, %b %d BC", {kYear, kMonth, kDay}}, {"%a %Y/%d/%m BC", {kYear, kDay, kMonth}},
};

}  // namespace

SelectableTimeLabel::SelectableTimeLabel(QWidget* parent) : kit::KVLabel({}, parent)
{
    setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    forceUpdate = false;
}

std::string SelectableTimeLabel::dateFormat() const
{
    if (!dateFormatForTesting_.empty()) return dateFormatForTesting_;
    const CSkyChart* chart = chartViewController_ ? chartViewController_->pSkyChart() : nullptr;
    return chart ? chart->mechanics().dateFormat() : "";
}

void SelectableTimeLabel::setText(const QString& text)
{
    if (text == QLabel::text()) return;
    QLabel::setText(text);
    locateComponents();
    update();
}

void SelectableTimeLabel::resizeEvent(QResizeEvent* event)
{
    kit::KVLabel::resizeEvent(event);
    locateComponents();
}

// Returns the position after the piece, for the next search; a piece not found leaves the span and
// the position as they were.
int SelectableTimeLabel::locate(const QString& piece, int from, Span& span) const
{
    const QString all = text();
    const int found = all.indexOf(piece, from);
    if (found < 0) return from;
    const QFontMetricsF metrics(font());
    span.width = std::ceil(metrics.horizontalAdvance(piece));
    // Measured back from the right edge: if the text from the piece to the end is 60 wide in a
    // label of 200 with no margin, the span starts at 140.
    span.start = width() - contentsMargins().right() - std::ceil(metrics.horizontalAdvance(all.mid(found)));
    return found + int(piece.size());
}

void SelectableTimeLabel::locateComponents()
{
    static const QRegularExpression kSeparators("[ ,:/]");
    const QStringList pieces = text().split(kSeparators, Qt::SkipEmptyParts);
    if (pieces.size() <= 3) return;
    // Each search begins after the previous piece, so in "10/10/2024 10:10" equal numbers get
    // their own places.
    int after = 0;
    const std::string format = dateFormat();
    for (const DateOrder& order : kDateOrders) {
        if (format != order.format) continue;
        // Piece 0 is the weekday, hence i + 1.
        for (int i = 0; i < 3; i++) after = locate(pieces[i + 1], after, spans_[order.pieces[i]]);
        break;
    }
    if (pieces.size() <= 6) return;
    // "Tue Mar 5, 2024 10:15:30" splits into seven pieces with the hour at 4; an era after the
    // year moves it to 5.
    const int first = pieces[4] == "BC" || pieces[4] == "AD" ? 5 : 4;
    const Unit timeUnits[] = {kHour, kMinute, kSecond};
    for (int i = 0; i < 3 && first + i < pieces.size(); i++)
        after = locate(pieces[first + i], after, spans_[timeUnits[i]]);
}

int SelectableTimeLabel::unitAt(double x) const
{
    for (int unit : {kSecond, kMinute, kHour, kDay, kMonth, kYear})
        if (spans_[unit].contains(x)) return unit;
    return -1;
}

void SelectableTimeLabel::mousePressEvent(QMouseEvent* event)
{
    const int unit = unitAt(event->position().x());
    if (unit >= 0 && chartViewController_) chartViewController_->timeFlowUnitsChanged(unit);
    // Accepted even when no unit was hit, so the click does not pass to the parent.
    event->accept();
}

void SelectableTimeLabel::setSelectedTimeUnit(int unit)
{
    selectedTimeUnit_ = unit;
    update();
}

void SelectableTimeLabel::setDrawUnderline(bool draw)
{
    drawUnderline_ = draw;
    update();
}

void SelectableTimeLabel::paintEvent(QPaintEvent* event)
{
    kit::KVLabel::paintEvent(event);
    if (!drawUnderline_ || selectedTimeUnit_ < 0 || selectedTimeUnit_ > 5) return;
    const Span& s = spans_[selectedTimeUnit_];
    // A part that begins left of the label or has no width gets no underline.
    if (s.start < 0 || s.width <= 0) return;
    QPainter painter(this);
    painter.fillRect(QRectF(s.start, height() - 3 - 2, s.width, 2), kit::KVLabel::defaultTintColor());
}

}  // namespace app
