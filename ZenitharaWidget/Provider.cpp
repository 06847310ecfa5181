#include "Provider.h"

#include <QDate>

namespace widget {

const SkyDailyEntry* Timeline::entryAt(const QDateTime& now) const
{
    if (entries.empty()) return nullptr;
    const SkyDailyEntry* shown = nullptr;
    for (const SkyDailyEntry& entry : entries)
        if (entry.date <= now) shown = &entry;
    return shown ? shown : &entries.front();
}

const SkyDailyEntry* Timeline::entryOfDay(const QDateTime& moment, const QTimeZone& zone) const
{
    const std::string day = moment.toTimeZone(zone).date().toString(Qt::ISODate).toStdString();
    for (const SkyDailyEntry& entry : entries)
        if (entry.dailyData.date == day) return &entry;
    return nullptr;
}

std::optional<QDateTime> Timeline::nextDateAfter(const QDateTime& now) const
{
    std::optional<QDateTime> next;
    for (const SkyDailyEntry& entry : entries)
        if (entry.date > now && (!next || entry.date < *next)) next = entry.date;
    return next;
}

Provider::Provider(std::function<WidgetStorage()> makeStorage, QTimeZone zone)
    : makeStorage_(std::move(makeStorage)), zone_(std::move(zone))
{}

WidgetDailyData Provider::blankDay()
{
    WidgetDailyData day;
    day.tonight = TonightEvent{};
    day.upcomingEvents = std::vector<UpcomingEvent>(3);
    for (UpcomingEvent& event : *day.upcomingEvents) event.id = QUuid::createUuid();
    return day;
}

std::optional<QDateTime> Provider::parseDate(const std::string& text) const
{
    const QDate date = QDate::fromString(QString::fromStdString(text), QStringLiteral("yyyy-MM-dd"));
    if (!date.isValid()) return std::nullopt;
    // A midnight that the zone skips (a daylight-saving change at 00:00) starts at the first
    // moment of the day that exists.
    return date.startOfDay(zone_);
}

SkyDailyEntry Provider::placeholder(const QDateTime& now) const { return {now, blankDay(), ConfigurationIntent{}}; }

void Provider::getSnapshot(const ConfigurationIntent& configuration, const QDateTime& now,
                           const std::function<void(SkyDailyEntry)>& completion) const
{
    const std::vector<WidgetDailyData> days = makeStorage_().readDailyData();
    SkyDailyEntry entry{now, days.empty() ? blankDay() : days.front(), configuration};
    const QDate today = now.toTimeZone(zone_).date();
    for (const WidgetDailyData& day : days) {
        const std::optional<QDateTime> date = parseDate(day.date);
        if (date && date->toTimeZone(zone_).date() == today) {
            entry.dailyData = day;
            break;
        }
    }
    completion(std::move(entry));
}

void Provider::getTimeline(const ConfigurationIntent& configuration,
                           const std::function<void(Timeline)>& completion) const
{
    Timeline timeline;
    for (WidgetDailyData& day : makeStorage_().readDailyData()) {
        const std::optional<QDateTime> date = parseDate(day.date);
        if (!date) continue;
        timeline.entries.push_back({*date, std::move(day), configuration});
    }
    completion(std::move(timeline));
}

}  // namespace widget
