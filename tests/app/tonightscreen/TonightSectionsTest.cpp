// The tonight screen's sections: where a stored ordering puts them (the order page's own, and the
// older orderings that lack the featured event or the observing conditions), what the table shows
// of a section that is hidden, and the section page's switches, modes and the order it hands back.
#include "ChartModel.h"
#include "KVSwitch.h"
#include "KVTableView.h"
#include "QtTestApplication.h"
#include "SwitchedTableViewCell.h"
#include "TonightAtAGlanceViewController.h"
#include "TonightOrderViewController.h"
#include "TonightSections.h"
#include "UserDefaults.h"
#include "UserProfile.h"

#include <gtest/gtest.h>
#include <QAbstractButton>
#include <QAction>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QLabel>

#include <algorithm>
#include <array>
#include <string>
#include <vector>

namespace {

using tonightscreen::Section;
using tonightscreen::TonightSections;

constexpr const char* kNineKeys[] = {
    "ShowSunAndMoonSection",     "ShowFeaturedEventSection",   "ShowArticleSection",
    "ShowLightPollutionSection", "ShowCalendarSection",        "ShowSolarSystemSection",
    "ShowDeepSkySection",        "ShowPictureOfTheDaySection", "ShowAstroWeatherSection"};

class TonightSectionsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        appfixture::QtTestApplication();
        // As the application core registers them: every section shown.
        nlohmann::json shown = nlohmann::json::object();
        for (const auto& info : tonightscreen::AllSections()) shown[info.visibilityKey] = true;
        fnd::UserDefaults::standard().registerDefaults(shown);
        clear();
    }
    void TearDown() override { clear(); }
    static void clear()
    {
        fnd::UserDefaults& defaults = fnd::UserDefaults::standard();
        defaults.removeObjectForKey(TonightSections::kOrderingKey);
        for (const char* key : kNineKeys) defaults.removeObjectForKey(key);
        defaults.removeObjectForKey("ShowEventsSection");
    }
    // Positions in the order sun and moon, featured event, events, article, light pollution,
    // calendar, solar system, deep sky, picture of the day, observing conditions.
    static std::array<int, 10> positions(const TonightSections& sections)
    {
        std::array<int, 10> out{};
        for (int i = 0; i < 10; ++i) out[size_t(i)] = sections.positionOf(Section(i));
        return out;
    }
};

TEST_F(TonightSectionsTest, StoredOrderingsGiveTenDistinctPositions)
{
    const nlohmann::json fullDefault = {
        {"SunAndMoonSection", 0},      {"FeaturedEventSection", 1}, {"EventsSection", 2},      {"ArticleSection", 3},
        {"LightPollutionSection", 4},  {"CalendarSection", 5},      {"SolarSystemSection", 6}, {"DeepSkySection", 7},
        {"PictureOfTheDaySection", 8}, {"AstroWeatherSection", 9}};
    nlohmann::json withoutFeatured = fullDefault;
    withoutFeatured.erase("FeaturedEventSection");
    // An ordering from before the observing conditions: nine sections at 0 … 8.
    nlohmann::json withoutWeather = fullDefault;
    withoutWeather.erase("AstroWeatherSection");
    // From before both: eight sections at 0 … 7.
    const nlohmann::json withoutBoth = {
        {"SunAndMoonSection", 0}, {"EventsSection", 1},      {"ArticleSection", 2}, {"LightPollutionSection", 3},
        {"CalendarSection", 4},   {"SolarSystemSection", 5}, {"DeepSkySection", 6}, {"PictureOfTheDaySection", 7}};
    // Damaged: two sections share a place, one far outside, one negative, one not a number.
    nlohmann::json damaged = fullDefault;
    damaged["CalendarSection"] = 3;
    damaged["DeepSkySection"] = 40;
    damaged["SunAndMoonSection"] = -4;
    damaged["EventsSection"] = "two";
    struct Case {
        const char* label;
        nlohmann::json ordering;
        std::array<int, 10> expected;
    } cases[] = {
        {"nothing stored", nullptr, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9}},
        {"not a dictionary", nlohmann::json::array({1, 2}), {0, 1, 2, 3, 4, 5, 6, 7, 8, 9}},
        {"the order page's default", fullDefault, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9}},
        // The featured event first, the others one place down.
        {"without the featured event", withoutFeatured, {1, 0, 2, 3, 4, 5, 6, 7, 8, 9}},
        // The observing conditions after the sections stored at the place the shift gives them.
        {"without the observing conditions", withoutWeather, {0, 1, 3, 4, 5, 6, 7, 8, 9, 2}},
        {"without both", withoutBoth, {1, 0, 3, 4, 5, 6, 7, 8, 9, 2}},
        {"damaged", damaged, {0, 2, 1, 3, 5, 4, 6, 9, 7, 8}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        TonightSections sections(fnd::UserDefaults::standard());
        sections.loadPositionsFromOrdering(c.ordering);
        EXPECT_EQ(positions(sections), c.expected);
        EXPECT_EQ(sections.numSections(), 10);
        // Every table section shows exactly one section, and the order page lists all ten.
        std::vector<std::string> order = sections.buildSectionSortingArray();
        EXPECT_EQ(order.size(), 10u);
        std::sort(order.begin(), order.end());
        EXPECT_EQ(std::adjacent_find(order.begin(), order.end()), order.end());
    }
}

TEST_F(TonightSectionsTest, TheOrderPagesResultIsStoredAndReadBack)
{
    TonightSections sections(fnd::UserDefaults::standard());
    sections.loadTonightSectionPositions();
    std::vector<std::string> order = sections.buildSectionSortingArray();
    ASSERT_EQ(order.front(), "SunAndMoonSection");
    order.erase(std::find(order.begin(), order.end(), "CalendarSection"));
    order.insert(order.begin(), "CalendarSection");
    sections.updateSectionPositionsFromArray(order);
    EXPECT_EQ(positions(sections), (std::array<int, 10>{1, 2, 3, 4, 5, 0, 6, 7, 8, 9}));
    const nlohmann::json stored = fnd::UserDefaults::standard().objectForKey(TonightSections::kOrderingKey);
    ASSERT_TRUE(stored.is_object());
    EXPECT_EQ(stored.size(), 10u);
    EXPECT_EQ(stored["CalendarSection"], 0);
    EXPECT_EQ(stored["SunAndMoonSection"], 1);
    TonightSections again(fnd::UserDefaults::standard());
    again.loadTonightSectionPositions();
    EXPECT_EQ(again.buildSectionSortingArray(), order);
    Section top;
    ASSERT_TRUE(again.sectionAt(0, &top));
    EXPECT_EQ(top, Section::Calendar);
}

TEST_F(TonightSectionsTest, HiddenSectionsKeepTheirPlaceWithoutRows)
{
    fnd::UserDefaults& defaults = fnd::UserDefaults::standard();
    app::ChartModel chartModel;
    tonightscreen::TonightAtAGlanceViewController screen(
        info::InfoContext{chartModel, app::UserProfile::userProfile(), fnd::UserDefaults::standard()});
    // Everything shown, no chart: the card, the events placeholder and its spacer, headers of
    // the sections with header views, and no rows where nothing was loaded.
    auto rows = [&screen](Section s) { return screen.numberOfRowsInSection(screen.sections().positionOf(s)); };
    auto header = [&screen](Section s) { return screen.heightForHeaderInSection(screen.sections().positionOf(s)); };
    EXPECT_EQ(rows(Section::SunAndMoon), 1);
    EXPECT_EQ(header(Section::SunAndMoon), 8);
    EXPECT_EQ(rows(Section::Events), 2);
    EXPECT_TRUE(screen.isASpacerAtIndexPath(screen.sections().positionOf(Section::Events), 1));
    EXPECT_EQ(header(Section::Calendar), TonightSections::kHeaderViewHeight);
    EXPECT_EQ(rows(Section::Calendar), 0);
    // No featured event in the remote configuration: no rows, no header, whatever its switch.
    EXPECT_EQ(rows(Section::FeaturedEvent), 0);
    EXPECT_EQ(header(Section::FeaturedEvent), TonightSections::kHiddenHeaderHeight);

    for (const char* key : kNineKeys) defaults.setBool(key, false);
    screen.reloadTable();
    EXPECT_EQ(screen.numberOfSections(), 10);
    for (int s = 0; s < 10; ++s) {
        Section section;
        ASSERT_TRUE(screen.sections().sectionAt(s, &section));
        SCOPED_TRACE(tonightscreen::InfoOf(section).identifier);
        if (section == Section::Events) {
            EXPECT_EQ(screen.numberOfRowsInSection(s), 2);
            EXPECT_EQ(screen.heightForHeaderInSection(s), TonightSections::kHeaderViewHeight);
        } else {
            EXPECT_EQ(screen.numberOfRowsInSection(s), 0);
            EXPECT_EQ(screen.heightForHeaderInSection(s), 0.01);
        }
    }
    // The table holds a header and a 16-point footer for each of the ten, and the events' rows.
    const QAbstractItemModel* model = screen.mainTable()->model();
    ASSERT_EQ(model->rowCount(), 10 * 2 + 2);
    int footers = 0;
    for (int r = 0; r < model->rowCount(); ++r)
        footers += model->index(r, 0).data(Qt::SizeHintRole).toSize().height() == 16;
    EXPECT_EQ(footers, 10) << "only footers are 16 points high";
    EXPECT_NE(screen.headerButton(Section::Events), nullptr);
    EXPECT_TRUE(screen.viewAllHeaderButton(Section::Events)->isHidden());
    for (int r = 0; r < model->rowCount(); ++r)
        if (model->index(r, 0).data(Qt::SizeHintRole).toSize().height() != 16) {
            EXPECT_EQ(screen.mainTable()->indexWidget(model->index(r, 0)), nullptr) << "row " << r << " is drawn";
        }
    EXPECT_EQ(screen.headerButton(Section::Calendar), nullptr);

    // The events section follows its own switch too (the section page offers it).
    defaults.setBool("ShowEventsSection", false);
    screen.reloadTable();
    EXPECT_EQ(rows(Section::Events), 0);
    EXPECT_EQ(header(Section::Events), 0.01);
}

TEST_F(TonightSectionsTest, SectionPageWritesSwitchesAtOnceAndHandsBackTheOrder)
{
    TonightSections sections(fnd::UserDefaults::standard());
    sections.loadTonightSectionPositions();
    tonightscreen::TonightOrderViewController page(fnd::UserDefaults::standard());
    std::vector<std::vector<std::string>> received;
    page.setSortedSections(sections.buildSectionSortingArray());
    page.setSortingStorageDelegate([&received](const std::vector<std::string>& order) { received.push_back(order); });
    page.resize(420, 600);
    page.show();
    EXPECT_EQ(page.windowTitle(), "Hide Sections");
    EXPECT_EQ(page.editButton()->text(), "Reorder");

    // "Calendar" off: written at once, the row greys and says so.
    const int calendarRow = sections.positionOf(Section::Calendar);
    kit::SwitchedTableViewCell* calendar = page.switchCell(calendarRow);
    ASSERT_NE(calendar, nullptr);
    EXPECT_EQ(calendar->textLabel()->text(), "Calendar");
    EXPECT_TRUE(calendar->checked());
    calendar->onOffSwitch()->click();
    EXPECT_FALSE(fnd::UserDefaults::standard().boolForKey("ShowCalendarSection"));
    calendar = page.switchCell(calendarRow);
    EXPECT_FALSE(calendar->textLabel()->isEnabled());
    EXPECT_EQ(calendar->detailTextLabel()->text(), "(Hidden)");
    EXPECT_TRUE(page.switchCell(0)->textLabel()->isEnabled());
    EXPECT_EQ(page.switchCell(0)->detailTextLabel()->text(), "");

    // Leaving without a move still hands the order back.
    page.hide();
    ASSERT_EQ(received.size(), 1u);
    EXPECT_EQ(received.back(), sections.buildSectionSortingArray());

    // Reordering mode: the button and the title change; "Viewing Conditions" to the top.
    page.show();
    page.editButton()->trigger();
    EXPECT_TRUE(page.isEditing());
    EXPECT_EQ(page.editButton()->text(), "Hiding");
    EXPECT_EQ(page.windowTitle(), "Reorder Sections");
    page.moveRow(sections.positionOf(Section::AstroWeather), 0);
    page.editButton()->trigger();
    EXPECT_EQ(page.editButton()->text(), "Reorder");
    EXPECT_EQ(page.windowTitle(), "Hide Sections");
    page.hide();
    ASSERT_EQ(received.size(), 2u);
    std::vector<std::string> expected = sections.buildSectionSortingArray();
    expected.erase(std::find(expected.begin(), expected.end(), "AstroWeatherSection"));
    expected.insert(expected.begin(), "AstroWeatherSection");
    EXPECT_EQ(received.back(), expected);
}

// An object row's rise and set column holds its values whole: "Does not set" and "Does not rise"
// take the room they need (a time keeps the usual column), never more than half the row.
TEST_F(TonightSectionsTest, AnObjectRowsRiseAndSetColumnHoldsItsValuesWhole)
{
    using tonightscreen::TonightAtAGlanceViewController;
    QFont font = QGuiApplication::font();
    font.setPixelSize(12);
    font.setWeight(QFont::DemiBold);
    const QFontMetricsF metrics(font);
    const double row = TonightAtAGlanceViewController::kPanelWidth - 32;
    const double caption = 40;
    EXPECT_EQ(TonightAtAGlanceViewController::riseSetColumnWidth("04:32", "14:48", row), 92);
    for (const char* value : {"Does not set", "Does not rise", "Always up"}) {
        SCOPED_TRACE(value);
        const double column = TonightAtAGlanceViewController::riseSetColumnWidth("21:59", value, row);
        EXPECT_GE(column - caption, metrics.horizontalAdvance(value));
        EXPECT_EQ(metrics.elidedText(value, Qt::ElideRight, column - caption), value);
        EXPECT_LE(column, row / 2);
    }
}

}  // namespace
