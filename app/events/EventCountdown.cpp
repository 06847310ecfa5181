/*
 * Counts down to a Julian date in four figures under a title, with a caption below. The widget has
 * no timer of its own: its owner calls update repeatedly, and each call reads the main run loop's
 * clock and rewrites the labels. past_ and descriptionText_ carry state between calls, so that the
 * caption can switch to the "passed" text and back.
 */
#include "EventCountdown.h"

#include "AppTheme.h"
#include "KVLabel.h"
#include "KVThemeColors.h"
#include "Localized.h"
#include "RunLoop.h"
#include "Utility.h"

#include <QGridLayout>
#include <QVBoxLayout>

#include <cmath>

namespace events {

bool EventCountdown::partsUntil(double julianDate, double now, Parts* parts)
{
    const std::optional<double> date = kit::Utility::NSDateFromJulianDate(julianDate);
    // Parts is left untouched on failure, which lets update return without changing the display.
    if (!std::isfinite(julianDate) || !date) return false;
    const double difference = *date - now;
    // 93784 seconds split into 1 day, 2 hours, 3 minutes and 4 seconds. Integer division truncates
    // towards zero, so a past difference gives parts that are negative or zero: -90 becomes 0, 0,
    // -1 and -30.
    const long total = static_cast<long>(std::trunc(difference));
    parts->days = total / 86400;
    parts->hours = (total % 86400) / 3600;
    parts->minutes = (total % 3600) / 60;
    parts->seconds = total % 60;
    return true;
}

EventCountdown::EventCountdown(QWidget* parent) : QWidget(parent)
{
    setObjectName("eventCountDownView");
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(12, 12, 12, 8);
    title_ = new kit::KVLabel(QString(), this);
    title_->setObjectName("eventCountDownTitle");
    title_->setAlignment(Qt::AlignCenter);
    QFont titleFont = title_->font();
    titleFont.setBold(true);
    titleFont.setPointSizeF(titleFont.pointSizeF() * 1.3);
    title_->setFont(titleFont);
    description_ = new kit::KVLabel(QString(), this);
    description_->setObjectName("eventCountDownDescription");
    description_->setAlignment(Qt::AlignCenter);
    auto* grid = new QGridLayout;
    const char* names[] = {"DAYS", "HRS", "MINS", "SECS"};
    const char* objectNames[] = {"days", "hours", "mins", "secs"};
    for (int i = 0; i < 4; ++i) {
        // Dashes stay until the first update that succeeds.
        values_[i] = new kit::KVLabel("--", this);
        values_[i]->setObjectName(QString(objectNames[i]) + "Value");
        values_[i]->setAlignment(Qt::AlignCenter);
        QFont font = values_[i]->font();
        font.setPointSizeF(font.pointSizeF() * 2.2);
        font.setBold(true);
        values_[i]->setFont(font);
        labels_[i] = new kit::KVLabel(app::Localized(names[i]).toUpper(), this);
        labels_[i]->setObjectName(QString(objectNames[i]) + "Label");
        labels_[i]->setAlignment(Qt::AlignCenter);
        grid->addWidget(values_[i], 0, i);
        grid->addWidget(labels_[i], 1, i);
    }
    layout->addWidget(title_);
    layout->addLayout(grid);
    layout->addWidget(description_);
    applyTheme();
}

void EventCountdown::update(double julianDate)
{
    Parts parts;
    if (!partsUntil(julianDate, fnd::RunLoop::main().date(), &parts)) return;
    // One negative part is enough, as the others may be zero. Truncation means the instant counts
    // as past one full second after it: at -0.5 seconds the parts are still zero.
    past_ = parts.days < 0 || parts.hours < 0 || parts.minutes < 0 || parts.seconds < 0;
    const long values[] = {parts.days, parts.hours, parts.minutes, parts.seconds};
    // A past instant counts nothing down: zeros, and the caption says it has passed.
    for (int i = 0; i < 4; ++i) values_[i]->setText(QString::asprintf("%02ld", past_ ? 0L : values[i]));
    description_->setText(past_ ? app::Localized(kPastText) : descriptionText_);
}

void EventCountdown::setTitle(const QString& title) { title_->setText(title); }

void EventCountdown::setDescription(const QString& description)
{
    // The text is kept even when the event is past, so that it appears if a later update finds the
    // instant ahead again.
    descriptionText_ = description;
    if (!past_) description_->setText(description);
}

void EventCountdown::applyTheme()
{
    // The figures alone take the highlight colour; title, captions and description are left to
    // their labels.
    for (kit::KVLabel* value : values_) {
        value->colors()->setThemeTextColor(kit::AppTheme::themeHighlightColor());
        value->colors()->colorize();
    }
}

}  // namespace events
