// The days that the application publishes for the widget, as the widget reads them: every text is
// finished display text (the widget formats and translates nothing).
#pragma once

#include <QUuid>

#include <optional>
#include <string>
#include <vector>

namespace widget {

struct SunInfo {
    std::string riseTime;
    std::string setTime;
};

struct MoonInfo {
    std::string riseTime;
    std::string setTime;
    std::string illumination;
};

// The calendar entry of the night.
struct TonightEvent {
    std::string title;
    std::string body;
};

// One sky event of the day. The identifier is never read from the document: each decode gives
// every event a fresh random one, so that a list keeps per-row identity within one decoded value.
struct UpcomingEvent {
    QUuid id;
    std::string title;
    std::string formattedTime;
};

struct WidgetDailyData {
    std::string date;  // "yyyy-MM-dd" as stored; not checked here
    SunInfo sun;
    MoonInfo moon;
    std::optional<TonightEvent> tonight;
    std::optional<std::vector<UpcomingEvent>> upcomingEvents;
};

struct WidgetData {
    std::vector<WidgetDailyData> dates;

    // The days of the document's JSON text, all or nothing: text that is not JSON, a missing or
    // null required key, a value of the wrong type anywhere, or a document beyond the bounds
    // below gives nothing. Keys the document does not declare are ignored; "tonight" and
    // "upcomingEvents" missing or null are absent. Texts longer than kMaxTextBytes are cut at a
    // character boundary.
    static std::optional<WidgetData> decode(std::string_view json);

    // Bounds of what is read from the shared document (the application writes 31 days of at most
    // three events, with texts of a few hundred characters).
    static constexpr size_t kMaxDocumentBytes = 4u << 20;
    static constexpr size_t kMaxDays = 1000;
    static constexpr size_t kMaxEventsPerDay = 100;
    static constexpr size_t kMaxTextBytes = 2000;
};

}  // namespace widget
