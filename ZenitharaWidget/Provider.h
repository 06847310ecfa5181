// The widget's timeline: the stored days become entries that start at the local midnights of the
// machine's time zone, and the entry to show now, the snapshot and the placeholder. Every request
// reads the shared document anew and keeps nothing.
#pragma once

#include "WidgetDailyData.h"
#include "WidgetStorage.h"

#include <QDateTime>
#include <QTimeZone>

#include <functional>
#include <optional>
#include <vector>

namespace widget {

// The widget's configuration: it has no options.
struct ConfigurationIntent {};

struct SkyDailyEntry {
    QDateTime date;  // when the entry starts to be shown
    WidgetDailyData dailyData;
    ConfigurationIntent configuration;
};

struct Timeline {
    // A new timeline is asked for once the last entry's date has passed.
    enum class ReloadPolicy { atEnd };
    std::vector<SkyDailyEntry> entries;
    ReloadPolicy policy = ReloadPolicy::atEnd;

    // The entry shown at the time: the last whose date has come, else the first; none when the
    // timeline is empty.
    const SkyDailyEntry* entryAt(const QDateTime& now) const;
    // The entry of the day that holds the moment in the zone (the day a picture of that moment
    // shows), or none when no stored day is that day.
    const SkyDailyEntry* entryOfDay(const QDateTime& moment, const QTimeZone& zone) const;
    // The first entry date after now (when the shown entry changes), or none.
    std::optional<QDateTime> nextDateAfter(const QDateTime& now) const;
};

class Provider {
public:
    static constexpr const char* kKind = "ZenitharaWidget";

    // Reads the storage that makeStorage opens anew for each request; dates are taken in the zone
    // (the machine's own unless a test names another).
    explicit Provider(std::function<WidgetStorage()> makeStorage = &WidgetStorage::shared,
                      QTimeZone zone = QTimeZone::systemTimeZone());

    // The blank day: empty texts everywhere, an empty tonight card and three empty event rows.
    static WidgetDailyData blankDay();
    // The start (00:00 in the zone) of a "yyyy-MM-dd" date, or none when the text is not one.
    std::optional<QDateTime> parseDate(const std::string& text) const;

    SkyDailyEntry placeholder(const QDateTime& now) const;
    // Today's day, else the first stored day, else the blank day; dated now.
    void getSnapshot(const ConfigurationIntent& configuration, const QDateTime& now,
                     const std::function<void(SkyDailyEntry)>& completion) const;
    // One entry per stored day whose date parses, in stored order.
    void getTimeline(const ConfigurationIntent& configuration, const std::function<void(Timeline)>& completion) const;

    const QTimeZone& zone() const { return zone_; }

private:
    std::function<WidgetStorage()> makeStorage_;
    QTimeZone zone_;
};

}  // namespace widget
