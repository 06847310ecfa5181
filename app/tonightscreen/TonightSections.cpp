#include "TonightSections.h"

#include "RemoteConfig.h"

#include <UserDefaults.h>

#include <algorithm>
#include <cmath>
#include <numeric>

namespace tonightscreen {

namespace {

using S = Section;

const std::array<SectionInfo, kSectionCount> kSections = {{
    {S::SunAndMoon, "SunAndMoonSection", "", "", "Sun & Moon", "ShowSunAndMoonSection", 200},
    {S::FeaturedEvent, "FeaturedEventSection", "Featured Event", "View More", "Featured Event (If any)",
     "ShowFeaturedEventSection", 350},
    {S::Events, "EventsSection", "Events", "View All", "Events", "ShowEventsSection", 64},
    {S::Article, "ArticleSection", "Featured Story", "View All", "Featured Story", "ShowArticleSection", 350},
    {S::LightPollution, "LightPollutionSection", "Light Pollution", "Expand", "Light Pollution",
     "ShowLightPollutionSection", 260},
    {S::Calendar, "CalendarSection", "Calendar", "View All", "Calendar", "ShowCalendarSection", 94},
    {S::SolarSystem, "SolarSystemSection", "Solar System", "View All", "Solar System", "ShowSolarSystemSection", 88},
    {S::DeepSky, "DeepSkySection", "Deep Sky", "View All", "Deep Sky", "ShowDeepSkySection", 88},
    {S::PictureOfTheDay, "PictureOfTheDaySection", "AstroBin Image of the Day", "View More", "Picture of The Day",
     "ShowPictureOfTheDaySection", 350},
    {S::AstroWeather, "AstroWeatherSection", "Observing Conditions", "7-day, Hour by Hour", "Viewing Conditions",
     "ShowAstroWeatherSection", 350},
}};

// The stored integer of an identifier; false when the dictionary lacks it or holds no number.
bool StoredPosition(const nlohmann::json& ordering, const char* identifier, long long* position)
{
    const auto it = ordering.find(identifier);
    if (it == ordering.end() || !it->is_number()) return false;
    const double value = it->get<double>();
    if (!std::isfinite(value)) return false;
    *position = static_cast<long long>(std::clamp(value, -1e9, 1e9));
    return true;
}

}  // namespace

const std::array<SectionInfo, kSectionCount>& AllSections() { return kSections; }

const SectionInfo& InfoOf(Section section) { return kSections[static_cast<int>(section)]; }

bool SectionForIdentifier(const std::string& identifier, Section* section)
{
    for (const SectionInfo& info : kSections)
        if (identifier == info.identifier) {
            if (section) *section = info.section;
            return true;
        }
    return false;
}

void TonightSections::setDefaultPositions()
{
    std::iota(positions_.begin(), positions_.end(), 0);
    numSections_ = kSectionCount;
}

void TonightSections::loadTonightSectionPositions()
{
    loadPositionsFromOrdering(defaults_->objectForKey(kOrderingKey));
}

void TonightSections::loadPositionsFromOrdering(const nlohmann::json& ordering)
{
    if (!ordering.is_object()) {
        setDefaultPositions();
        return;
    }
    // The positions as stored, shifted for the two sections that older orderings lack: the
    // featured event comes first when it is missing, everything else moves down by one for each
    // missing section.
    std::array<long long, kSectionCount> stored{};
    std::array<bool, kSectionCount> present{};
    for (const SectionInfo& info : kSections)
        present[static_cast<int>(info.section)] =
            StoredPosition(ordering, info.identifier, &stored[static_cast<int>(info.section)]);
    const int featured = static_cast<int>(S::FeaturedEvent);
    long long shift = 0;
    if (!present[featured]) {
        stored[featured] = 0;
        shift = 1;
    }
    if (!present[static_cast<int>(S::AstroWeather)]) shift += 1;
    for (const SectionInfo& info : kSections) {
        const int i = static_cast<int>(info.section);
        if (info.section == S::FeaturedEvent) continue;
        stored[i] = (present[i] ? stored[i] : 0) + shift;
    }
    // Ranked into ten distinct places: by the shifted position, then sections the dictionary
    // named before those it lacked, then the default order.
    std::array<int, kSectionCount> order{};
    std::iota(order.begin(), order.end(), 0);
    std::stable_sort(order.begin(), order.end(), [&](int a, int b) {
        if (stored[a] != stored[b]) return stored[a] < stored[b];
        const bool keptA = present[a] || a == featured, keptB = present[b] || b == featured;
        return keptA && !keptB;
    });
    for (int place = 0; place < kSectionCount; ++place) positions_[order[place]] = place;
    numSections_ = kSectionCount;
}

void TonightSections::updateSectionPositionsFromArray(const std::vector<std::string>& identifiers)
{
    // Named sections first, in the array's order; the others after them in their present order.
    std::vector<Section> order;
    for (const std::string& identifier : identifiers) {
        Section section;
        if (SectionForIdentifier(identifier, &section) && std::find(order.begin(), order.end(), section) == order.end())
            order.push_back(section);
    }
    std::vector<Section> rest;
    for (const SectionInfo& info : kSections)
        if (std::find(order.begin(), order.end(), info.section) == order.end()) rest.push_back(info.section);
    std::stable_sort(rest.begin(), rest.end(), [this](Section a, Section b) { return positionOf(a) < positionOf(b); });
    order.insert(order.end(), rest.begin(), rest.end());
    nlohmann::json ordering = nlohmann::json::object();
    for (size_t i = 0; i < order.size(); ++i) ordering[InfoOf(order[i]).identifier] = static_cast<int>(i);
    defaults_->setObject(kOrderingKey, ordering);
    defaults_->synchronize();
    loadPositionsFromOrdering(ordering);
}

std::vector<std::string> TonightSections::buildSectionSortingArray() const
{
    std::vector<std::string> identifiers(static_cast<size_t>(numSections_));
    for (const SectionInfo& info : kSections) {
        const int position = positionOf(info.section);
        if (position >= 0 && position < numSections_) identifiers[static_cast<size_t>(position)] = info.identifier;
    }
    identifiers.erase(std::remove(identifiers.begin(), identifiers.end(), std::string()), identifiers.end());
    return identifiers;
}

bool TonightSections::sectionAt(int tableSection, Section* section) const
{
    for (const SectionInfo& info : kSections)
        if (positionOf(info.section) == tableSection && tableSection >= 0 && tableSection < numSections_) {
            if (section) *section = info.section;
            return true;
        }
    return false;
}

bool TonightSections::isVisible(Section section) const
{
    const bool on = defaults_->boolForKey(InfoOf(section).visibilityKey);
    if (section == S::FeaturedEvent) return on && app::RemoteConfig::hasFeaturedSkyEvent();
    return on;
}

int TonightSections::numberOfRows(Section section, const Content& content) const
{
    if (!isVisible(section)) return 0;
    switch (section) {
    case S::SunAndMoon: return 1;
    case S::FeaturedEvent: return content.featuredEvent ? 1 : 0;
    case S::Events: return 2 * std::max(content.events, 1);
    case S::Article: return content.article ? 1 : 0;
    case S::LightPollution: return content.lightPollution ? 1 : 0;
    case S::Calendar: return 2 * std::max(content.calendarEntries, 0);
    case S::SolarSystem: return 2 * std::clamp(content.solarSystemRows, 0, kMaxObjectRows);
    case S::DeepSky: return 2 * std::clamp(content.deepSkyRows, 0, kMaxObjectRows);
    case S::PictureOfTheDay: return content.pictureOfTheDay ? 1 : 0;
    case S::AstroWeather: return content.astroWeather ? 1 : 0;
    }
    return 0;
}

double TonightSections::heightForHeader(Section section) const
{
    if (!isVisible(section)) return kHiddenHeaderHeight;
    return section == S::SunAndMoon ? kSunAndMoonGap : kHeaderViewHeight;
}

double TonightSections::heightForRow(Section section, int row) const
{
    return isASpacer(section, row) ? kSpacerHeight : InfoOf(section).rowHeight;
}

bool TonightSections::hasSpacers(Section section)
{
    return section == S::Calendar || section == S::Events || section == S::DeepSky || section == S::SolarSystem;
}

bool TonightSections::isASpacer(Section section, int row) { return hasSpacers(section) && row % 2 == 1; }

}  // namespace tonightscreen
