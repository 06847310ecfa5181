// The widget's views: one layout per family and the parts they share, with the links that open
// the application's tonight screens. Each view is a pure function of its values.
#pragma once

#include "Provider.h"
#include "WidgetDailyData.h"
#include "WidgetLayout.h"

#include <QSizeF>

#include <optional>
#include <string>
#include <vector>

namespace widget {

enum class WidgetFamily { small, medium, large };

// The family's size in points.
QSizeF FamilySize(WidgetFamily family);
// "small", "medium", "large".
std::optional<WidgetFamily> FamilyNamed(const std::string& name);

// The application's addresses the views open.
inline constexpr const char* kSunAndMoonURL = "zenithara://tonight/sunandmoon";
inline constexpr const char* kCalendarURL = "zenithara://tonight/calendar";
inline constexpr const char* kEventsURL = "zenithara://tonight/events";
inline constexpr const char* kEventURL = "zenithara://tonight/event";

// The tonight card's greatest height.
inline constexpr double kTonightCardMaxHeight = 66;

struct GradientBackgroundView {
    View body() const;
};

struct TinyInfoView {
    enum class Icon { up, down, illumination };
    Icon icon;
    std::string label;
    View body() const;
};

struct SunInfoView {
    SunInfo info;
    View body() const;
};

struct MoonInfoView {
    MoonInfo info;
    View body() const;
};

struct TonightEventView {
    std::optional<TonightEvent> tonightEvent;
    View body() const;
};

struct UpcomingEventsView {
    std::optional<std::vector<UpcomingEvent>> upcomingEvents;
    View body() const;
};

struct SmallWidgetView {
    SunInfo sunInfo;
    MoonInfo moonInfo;
    View body() const;
};

struct MediumWidgetView {
    SunInfo sunInfo;
    MoonInfo moonInfo;
    std::optional<TonightEvent> tonightEvent;
    View body() const;
};

struct LargeWidgetView {
    SunInfo sunInfo;
    MoonInfo moonInfo;
    std::optional<TonightEvent> tonightEvent;
    std::optional<std::vector<UpcomingEvent>> upcomingEvents;
    View body() const;
};

// The family's layout of the entry's day.
struct ZenitharaWidgetEntryView {
    SkyDailyEntry entry;
    WidgetFamily family;
    View body() const;
};

// Draws the entry in the family's size (painter may be null to lay out only).
Drawing DrawEntry(const SkyDailyEntry& entry, WidgetFamily family, QPainter* painter);

}  // namespace widget
