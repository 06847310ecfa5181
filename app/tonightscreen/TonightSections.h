// The tonight screen's ten sections: their identifiers, titles and visibility switches, where each
// stands in the table ("TonightSectionsOrdering" of the user defaults, a dictionary from section
// identifier to position) and the table's layout rules (rows, spacers, header and footer heights).
//
// A stored ordering is always turned into ten distinct positions 0 … 9: the stored integers rank
// the sections (an ordering written before the featured event existed puts it first; one written
// before the observing conditions existed ranks them after the sections stored at the same place),
// so that no two sections share a table section and none falls outside the table.
#pragma once

#include <nlohmann/json.hpp>

#include <array>
#include <string>
#include <vector>

namespace fnd {
class UserDefaults;
}

namespace tonightscreen {

enum class Section : int {
    SunAndMoon,
    FeaturedEvent,
    Events,
    Article,
    LightPollution,
    Calendar,
    SolarSystem,
    DeepSky,
    PictureOfTheDay,
    AstroWeather,
};
constexpr int kSectionCount = 10;

struct SectionInfo {
    Section section;
    const char* identifier;  // key of the ordering dictionary and of the order page
    const char* headerTitle;  // empty: no header view (the sun and moon card)
    const char* viewAllTitle;  // empty: none
    const char* orderTitle;  // the order page's row title
    const char* visibilityKey;  // "Show" + identifier
    double rowHeight;
};

const SectionInfo& InfoOf(Section section);
const std::array<SectionInfo, kSectionCount>& AllSections();
// The section of an identifier; false when there is none.
bool SectionForIdentifier(const std::string& identifier, Section* section);

class TonightSections {
public:
    static constexpr const char* kOrderingKey = "TonightSectionsOrdering";
    static constexpr double kHeaderViewHeight = 44;
    static constexpr double kSunAndMoonGap = 8;
    static constexpr double kHiddenHeaderHeight = 0.01;
    static constexpr double kFooterHeight = 16;
    static constexpr double kSpacerHeight = 8;
    static constexpr int kMaxObjectRows = 10;

    // The ordering and the sections' switches are the store's.
    explicit TonightSections(fnd::UserDefaults& defaults) : defaults_(&defaults) { setDefaultPositions(); }

    // Reads the ordering from the store.
    void loadTonightSectionPositions();
    // The same from a stored value (anything that is not a dictionary: the default order).
    void loadPositionsFromOrdering(const nlohmann::json& ordering);
    // Stores the order of the identifiers (the order page's result) and reloads the positions.
    // Unknown identifiers are ignored; sections the array does not name keep their place after
    // the named ones.
    void updateSectionPositionsFromArray(const std::vector<std::string>& identifiers);
    // The identifiers in table order.
    std::vector<std::string> buildSectionSortingArray() const;

    int numSections() const { return numSections_; }
    int positionOf(Section section) const { return positions_[static_cast<int>(section)]; }
    // The section shown at a table section; false outside the table.
    bool sectionAt(int tableSection, Section* section) const;

    // The section's switch (and, for the featured event, the remote configuration's featured
    // event). The events section follows its switch too.
    bool isVisible(Section section) const;

    // What the table shows, given the number of items a section has (events, calendar entries,
    // object rows; the other sections have one cell when they have content).
    struct Content {
        int events = 0, calendarEntries = 0, solarSystemRows = 0, deepSkyRows = 0;
        bool featuredEvent = false, article = false, lightPollution = false, pictureOfTheDay = false,
             astroWeather = false;
    };
    int numberOfRows(Section section, const Content& content) const;
    double heightForHeader(Section section) const;
    double heightForRow(Section section, int row) const;
    // Every odd row of the calendar, events, deep-sky and solar-system sections.
    static bool isASpacer(Section section, int row);
    static bool hasSpacers(Section section);

private:
    void setDefaultPositions();

    fnd::UserDefaults* defaults_;
    std::array<int, kSectionCount> positions_{};
    int numSections_ = kSectionCount;
};

}  // namespace tonightscreen
