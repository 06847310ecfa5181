#include "WidgetDailyData.h"

#include <OutsideJSON.h>

namespace widget {

namespace {

using nlohmann::json;

// Cuts text to at most limit bytes without splitting a UTF-8 sequence.
std::string Bounded(const std::string& text, size_t limit)
{
    if (text.size() <= limit) return text;
    size_t end = limit;
    while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) --end;
    return text.substr(0, end);
}

// A required text member: false when it is missing, null or not a string.
bool ReadText(const json& object, const char* key, std::string* out)
{
    const std::optional<std::string> text = fnd::jsonMember<std::string>(object, key);
    if (!text) return false;
    *out = Bounded(*text, WidgetData::kMaxTextBytes);
    return true;
}

// An optional member: absent when missing or null; otherwise it must be of the kind.
enum class Optional { Absent, Present, Bad };
Optional Member(const json& object, const char* key, bool (json::*kind)() const, const json** out)
{
    const auto it = object.find(key);
    if (it == object.end() || it->is_null()) return Optional::Absent;
    if (!((*it).*kind)()) return Optional::Bad;
    *out = &*it;
    return Optional::Present;
}

bool DecodeDay(const json& day, WidgetDailyData* out)
{
    if (!day.is_object()) return false;
    if (!ReadText(day, "date", &out->date)) return false;
    const auto sun = day.find("sun");
    if (sun == day.end() || !sun->is_object()) return false;
    if (!ReadText(*sun, "riseTime", &out->sun.riseTime) || !ReadText(*sun, "setTime", &out->sun.setTime)) return false;
    const auto moon = day.find("moon");
    if (moon == day.end() || !moon->is_object()) return false;
    if (!ReadText(*moon, "riseTime", &out->moon.riseTime) || !ReadText(*moon, "setTime", &out->moon.setTime) ||
        !ReadText(*moon, "illumination", &out->moon.illumination))
        return false;

    const json* tonight = nullptr;
    switch (Member(day, "tonight", &json::is_object, &tonight)) {
    case Optional::Bad: return false;
    case Optional::Present: {
        TonightEvent event;
        if (!ReadText(*tonight, "title", &event.title) || !ReadText(*tonight, "body", &event.body)) return false;
        out->tonight = std::move(event);
        break;
    }
    case Optional::Absent: break;
    }

    const json* events = nullptr;
    switch (Member(day, "upcomingEvents", &json::is_array, &events)) {
    case Optional::Bad: return false;
    case Optional::Present: {
        if (events->size() > WidgetData::kMaxEventsPerDay) return false;
        std::vector<UpcomingEvent> list;
        list.reserve(events->size());
        for (const json& item : *events) {
            if (!item.is_object()) return false;
            UpcomingEvent event;
            // A fresh identifier first; an "id" in the document is not read.
            event.id = QUuid::createUuid();
            if (!ReadText(item, "title", &event.title) || !ReadText(item, "formattedTime", &event.formattedTime))
                return false;
            list.push_back(std::move(event));
        }
        out->upcomingEvents = std::move(list);
        break;
    }
    case Optional::Absent: break;
    }
    return true;
}

}  // namespace

std::optional<WidgetData> WidgetData::decode(std::string_view text)
{
    if (text.size() > kMaxDocumentBytes) return std::nullopt;
    const json document = fnd::parseOutsideJSON(text);
    if (!document.is_object()) return std::nullopt;
    const auto dates = document.find("dates");
    if (dates == document.end() || !dates->is_array() || dates->size() > kMaxDays) return std::nullopt;
    WidgetData data;
    data.dates.reserve(dates->size());
    for (const json& day : *dates) {
        WidgetDailyData decoded;
        if (!DecodeDay(day, &decoded)) return std::nullopt;
        data.dates.push_back(std::move(decoded));
    }
    return data;
}

}  // namespace widget
