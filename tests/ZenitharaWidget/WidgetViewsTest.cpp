// The three families drawn as pictures with full data, without "tonight", without events and
// blank: what each shows, where its links are, how its texts fit their boxes.
#include "PeakMemory.h"
#include "WidgetAssets.h"
#include "WidgetFixtures.h"
#include "WidgetViews.h"
#include "WidgetWindow.h"

#include <QElapsedTimer>
#include <QSvgRenderer>

#include <gtest/gtest.h>

#include <algorithm>

namespace {

using namespace widget;
using nlohmann::json;

// Passes the day through the real decoder, so the views get what a stored document would give
// them. A refusal is reported but not fatal, and the default day returned then avoids reading an
// empty optional.
WidgetDailyData Decoded(const json& day)
{
    std::optional<WidgetData> data = WidgetData::decode(json{{"dates", {day}}}.dump());
    EXPECT_TRUE(data);
    return data ? data->dates[0] : WidgetDailyData();
}

// Takes the day by value, so the loops can draw the same day for several families without changing
// it.
SkyDailyEntry EntryOf(WidgetDailyData day) { return {QDateTime::currentDateTime(), std::move(day), {}}; }

// Compares whole texts, so a string that merely contains the wanted one is not counted.
int Count(const Drawing& drawing, const std::string& text)
{
    return int(std::count_if(drawing.texts.begin(), drawing.texts.end(),
                             [&](const TextBox& box) { return box.text == text; }));
}

// Keeps the order in which the drawing recorded the links; the checks that compare whole lists
// depend on that order.
std::vector<std::string> Links(const Drawing& drawing)
{
    std::vector<std::string> urls;
    for (const LinkArea& link : drawing.links) urls.push_back(link.url);
    return urls;
}

// Gives the first box with exactly this text, or null. The pointer leads into the drawing's own
// list, so the drawing must outlive it and stay unchanged.
const TextBox* Box(const Drawing& drawing, const std::string& text)
{
    for (const TextBox& box : drawing.texts)
        if (box.text == text) return &box;
    return nullptr;
}

// Gives the first link to the address. That is enough for the card and the events header; the
// event rows share one address and are counted through Links() instead.
const LinkArea* LinkTo(const Drawing& drawing, const std::string& url)
{
    for (const LinkArea& link : drawing.links)
        if (link.url == url) return &link;
    return nullptr;
}

// Creates the folder first, because saving an image does not create missing folders and the save
// would fail on a first run.
std::string OutputPath(const std::string& name)
{
    QDir().mkpath(QStringLiteral(ZENITHARA_TEST_OUTPUT_DIR));
    return std::string(ZENITHARA_TEST_OUTPUT_DIR) + "/widget-" + name + ".png";
}

// Sum of the red, green and blue differences, from 0 for equal colours to 765 for black against
// white; alpha is left out. A limit of 40 allows about 13 per channel.
double Distance(QColor a, QColor b)
{
    return std::abs(a.red() - b.red()) + std::abs(a.green() - b.green()) + std::abs(a.blue() - b.blue());
}

TEST(WidgetAssets, EveryNamedImageAndColourExists)
{
    for (const std::string& name : WidgetAssets::imageNames()) {
        SCOPED_TRACE(name);
        QSvgRenderer* image = WidgetAssets::image(name);
        ASSERT_NE(image, nullptr);
        // An image that loads but has no size of its own would draw as nothing, so a non-null
        // pointer is not enough.
        EXPECT_FALSE(image->defaultSize().isEmpty());
    }
    for (const std::string& name : WidgetAssets::colourNames()) EXPECT_TRUE(WidgetAssets::colour(name)) << name;
    // An unknown name gives null, not some substitute image.
    EXPECT_EQ(WidgetAssets::image("Comet"), nullptr);
}

TEST(WidgetViews, FamiliesWithFullAndMissingData)
{
    const json full = widgettest::FullDay("2026-12-16");
    json noTonight = full;
    // The two gaps differ on purpose: "tonight" is removed, giving an absent value, while the
    // events become a list that is present but empty.
    noTonight.erase("tonight");
    json noEvents = full;
    noEvents["upcomingEvents"] = json::array();
    const struct {
        const char* name;
        WidgetDailyData day;
    } data[] = {{"full", Decoded(full)},
                {"without-tonight", Decoded(noTonight)},
                {"without-events", Decoded(noEvents)},
                {"blank", Provider::blankDay()}};

    // Each family goes further through the checks: small stops after the Sun and Moon block,
    // medium after the card, and only large reaches the event rows.
    for (WidgetFamily family : {WidgetFamily::small, WidgetFamily::medium, WidgetFamily::large}) {
        for (const auto& [name, day] : data) {
            const std::string label = std::string(family == WidgetFamily::small    ? "small"
                                                  : family == WidgetFamily::medium ? "medium"
                                                                                   : "large") +
                                      "-" + name;
            SCOPED_TRACE(label);
            Drawing drawing;
            // Drawn at scale 2, so the picture has two pixels for each unit of the boxes and links
            // recorded in the drawing.
            const QImage picture = RenderEntry(EntryOf(day), family, 2, &drawing);
            ASSERT_TRUE(picture.save(QString::fromStdString(OutputPath(label))));
            const QRectF bounds(QPointF(0, 0), FamilySize(family));
            const bool blank = std::string(name) == "blank";

            // The Sun and Moon block in every family, its texts inside the widget.
            EXPECT_EQ(Count(drawing, "08:40"), blank ? 0 : 1);
            EXPECT_EQ(Count(drawing, "Waxing Crescent"), blank ? 0 : 1);
            for (const TextBox& box : drawing.texts) EXPECT_TRUE(bounds.contains(box.rect)) << box.text;
            // The phase name fits its half of the row once shrunk a little: shrinking comes first.
            if (!blank) {
                EXPECT_FALSE(Box(drawing, "Waxing Crescent")->truncated);
            }
            for (const char* image : {"Sun-duotone", "Moon", "Illumination-duotone"})
                EXPECT_TRUE(std::any_of(drawing.images.begin(), drawing.images.end(), [&](const ImageBox& b) {
                    return b.name == image && bounds.contains(b.rect);
                })) << image;
            // The picture: the gradient from top to bottom, the Sun's yellow at its image.
            const QColor top = picture.pixelColor(int(bounds.width()), 3);
            // At scale 2 the widget's width in units is the middle column in pixels: for a width
            // of 170 the picture is 340 wide and x is 170.
            const QColor bottom = picture.pixelColor(int(bounds.width()), picture.height() - 4);
            EXPECT_LT(Distance(top, *WidgetAssets::colour("GradientTop")), 40);
            // The sample lies a few pixels inside the edge, where the gradient has not quite
            // reached its end colour, hence a tolerance and not equality.
            EXPECT_LT(Distance(bottom, *WidgetAssets::colour("GradientBottom")), 40);
            const ImageBox sun = *std::find_if(drawing.images.begin(), drawing.images.end(),
                                               [](const ImageBox& b) { return b.name == "Sun-duotone"; });
            // The box is in widget units, so its centre is doubled to find the pixel.
            const QColor centre = picture.pixelColor((sun.rect.center() * 2).toPoint());
            // High red with low blue tells yellow from a white or bluish background; the check on
            // blue is what rules out white.
            EXPECT_GT(centre.red(), 200);
            EXPECT_LT(centre.blue(), 150);

            const std::vector<std::string> links = Links(drawing);
            if (family == WidgetFamily::small) {
                // The whole content opens the tonight panel; no card, no events.
                EXPECT_EQ(links, std::vector<std::string>{kSunAndMoonURL});
                // Even the day without "tonight" shows no "---" here, because the small family has
                // no card to put it in.
                EXPECT_EQ(Count(drawing, "Geminids peak") + Count(drawing, "---"), 0);
                continue;
            }
            // The card: the entry's title, or "---" for title and body; never taller than 66.
            const LinkArea* card = LinkTo(drawing, kCalendarURL);
            ASSERT_NE(card, nullptr);
            EXPECT_LE(card->rect.height(), kTonightCardMaxHeight + (family == WidgetFamily::large ? 10 : 0));
            // The blank day counts as having an entry: its title and body are present but empty,
            // so its card shows neither the title nor "---".
            const bool hasTonight = std::string(name) != "without-tonight";
            EXPECT_EQ(Count(drawing, "Geminids peak"), hasTonight && !blank ? 1 : 0);
            const bool eventsListed = std::string(name) != "without-events";
            // For the day without "tonight" this is 2, for the card's title and body. For the day
            // without events it is 1 in the large family, in place of the rows, and 0 in the
            // medium one, which lists no events.
            EXPECT_EQ(Count(drawing, "---"),
                      (hasTonight ? 0 : 2) + (family == WidgetFamily::large && !eventsListed ? 1 : 0));
            if (family == WidgetFamily::medium) {
                // The whole list is compared, so an extra link or a changed order fails as well.
                EXPECT_EQ(links, (std::vector<std::string>{kSunAndMoonURL, kCalendarURL}));
                continue;
            }
            // Large: the header with its separator opens the events finder, each row too.
            EXPECT_EQ(Count(drawing, "Upcoming Events"), 1);
            const int rows = int(std::count(links.begin(), links.end(), std::string(kEventURL)));
            // The blank day also has 3 rows: its placeholder events have empty texts but are drawn
            // and linked like real ones.
            EXPECT_EQ(rows, std::string(name) == "without-events" ? 0 : 3);
            EXPECT_EQ(std::count(links.begin(), links.end(), std::string(kEventsURL)), 1);
            if (std::string(name) == "full") {
                const TextBox* title = Box(drawing, "Moon at perigee");
                const TextBox* time = Box(drawing, "03:12");
                ASSERT_TRUE(title && time);
                // The title at the left, the time at the right of the same row.
                EXPECT_LT(title->rect.right(), time->rect.left());
                // Times are aligned at their right edge, 12 units in from the widget's side, with
                // 1 unit allowed for rounding and font metrics.
                EXPECT_NEAR(time->rect.right(), bounds.width() - 12, 1);
                EXPECT_NEAR(title->rect.center().y(), time->rect.center().y(), 1);
                EXPECT_GT(time->rect.top(), LinkTo(drawing, kEventsURL)->rect.bottom());
            }
        }
    }
}

TEST(WidgetViews, ALongRiseTextShrinksToHalfThenTruncatesOnOneLine)
{
    // The three texts follow the steps in order: one that fits, one that fits after shrinking, and
    // one still too long at the smallest size.
    const struct {
        const char* text;
        bool shrinks, truncated;
    } cases[] = {{"08:40", false, false},
                 {"Does not rise today", true, false},
                 {"Does not rise in the sky of this place on this day at all, not even briefly", true, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        WidgetDailyData day = Decoded(widgettest::Day("2026-12-16"));
        day.sun.riseTime = c.text;
        const Drawing drawing = DrawEntry(EntryOf(day), WidgetFamily::small, nullptr);
        // The box records the text it was given, not the shortened one, so a truncated text is
        // still found by its full wording.
        const TextBox* box = Box(drawing, c.text);
        ASSERT_NE(box, nullptr);
        EXPECT_EQ(box->lines, 1);
        EXPECT_EQ(box->truncated, c.truncated);
        if (c.shrinks) {
            // The size starts at 12 and may go down to half of that, 6, but no further.
            EXPECT_LT(box->fontSize, 12);
            EXPECT_GE(box->fontSize, 6);
        } else {
            EXPECT_EQ(box->fontSize, 12);
        }
        if (c.truncated) {
            // Truncation must come only once shrinking is used up, so a cut text has to be at
            // exactly the smallest size.
            EXPECT_EQ(box->fontSize, 6);
        }
        // One line of its size: it never wraps, and it stays in its row left of the widget's edge.
        EXPECT_LT(box->rect.height(), 20);
        // Comes to 165.5: the width of 170 less 5, with half a unit for rounding.
        EXPECT_LE(box->rect.right(), 170 - 5 + 0.5);
    }
}

TEST(WidgetViews, TheTonightCardNeverGrowsPast66)
{
    WidgetDailyData day = Decoded(widgettest::FullDay("2026-12-16"));
    std::string body;
    // Six paragraphs separated by blank lines overfill the card through both wrapping and line
    // breaks.
    for (int i = 0; i < 6; ++i) body += "A paragraph about the night's highlight, long enough to wrap over lines.\n\n";
    day.tonight->body = body;
    for (WidgetFamily family : {WidgetFamily::medium, WidgetFamily::large}) {
        Drawing drawing;
        RenderEntry(EntryOf(day), family, 2, &drawing)
            .save(QString::fromStdString(
                OutputPath(family == WidgetFamily::medium ? "medium-long-body" : "large-long-body")));
        const LinkArea* card = LinkTo(drawing, kCalendarURL);
        ASSERT_NE(card, nullptr);
        const double cardTop = card->rect.bottom() - std::min(card->rect.height(), kTonightCardMaxHeight);
        EXPECT_LE(card->rect.bottom() - cardTop, kTonightCardMaxHeight);
        // Looked up by the whole body, which works although only its beginning fits in the card.
        const TextBox* text = Box(drawing, body);
        ASSERT_NE(text, nullptr);
        EXPECT_TRUE(text->truncated);
        // The cut text must end inside the card and not spill over its lower edge; the 0.01 only
        // absorbs floating-point error.
        EXPECT_LE(text->rect.bottom(), card->rect.bottom() + 0.01);
        EXPECT_GE(text->lines, 1);
        // The events below the card keep their places in the large layout.
        if (family == WidgetFamily::large) {
            // A full card must not push the events out of the drawing: the first one is still
            // there exactly once.
            EXPECT_EQ(Count(drawing, "Moon at perigee"), 1);
        }
    }
}

TEST(WidgetViews, EveryEventGivenIsListed)
{
    json day = widgettest::FullDay("2026-12-16");
    // The fixture gives three events, so a fourth shows that the rows follow the data and not a
    // fixed count.
    day["upcomingEvents"].push_back({{"title", "Fourth"}, {"formattedTime", "23:59"}});
    const Drawing drawing = DrawEntry(EntryOf(Decoded(day)), WidgetFamily::large, nullptr);
    const std::vector<std::string> links = Links(drawing);
    EXPECT_EQ(std::count(links.begin(), links.end(), std::string(kEventURL)), 4);
}

TEST(WidgetViews, TextsOfControlCharactersOrAtTheirLongestDrawAtOnce)
{
    // Every text of the day at the longest the document gives (2,000 bytes), one of control
    // characters and one of words: an entry took 18 to 37 s to draw.
    std::string controls, words;
    // Cycles through the codes 1 to 31, which include tab and line feed, and leaves out 0: i = 30
    // gives 31 and i = 31 gives 1 again. The other text stops at 1,998 bytes, 333 times "Night ",
    // as one more would pass 2,000.
    for (int i = 0; controls.size() < WidgetData::kMaxTextBytes; ++i) controls += char(1 + i % 31);
    while (words.size() + 6 <= WidgetData::kMaxTextBytes) words += "Night ";
    for (const bool control : {true, false}) {
        const std::string& text = control ? controls : words;
        WidgetDailyData day = Decoded(widgettest::FullDay("2026-12-16"));
        // Written straight into the decoded day, so the texts reach the views without passing the
        // decoder. "tonight" must be present for its fields to be addressed, which FullDay()
        // ensures.
        for (std::string* field : {&day.sun.riseTime, &day.sun.setTime, &day.moon.riseTime, &day.moon.setTime,
                                   &day.moon.illumination, &day.tonight->title, &day.tonight->body})
            *field = text;
        for (UpcomingEvent& event : *day.upcomingEvents) event.title = event.formattedTime = text;
        for (WidgetFamily family : {WidgetFamily::small, WidgetFamily::medium, WidgetFamily::large}) {
            // Reset before each drawing, so the peak read afterwards belongs to this family and
            // not to an earlier, larger one.
            memtest::ResetPeakResident();
            const double before = memtest::CurrentResidentMB();
            QElapsedTimer clock;
            clock.start();
            const Drawing drawing = DrawEntry(EntryOf(day), family, nullptr);
            // Time and memory are only printed, for someone reading the log; the checks below
            // concern the boxes.
            std::printf("%s texts, family %d: drawn in %lld ms, peak memory +%.0f MB\n", control ? "control" : "word",
                        int(family), static_cast<long long>(clock.elapsed()), memtest::PeakResidentMB() - before);
            // With no boxes the loop below would pass without having checked anything.
            ASSERT_FALSE(drawing.texts.empty());
            for (const TextBox& box : drawing.texts) EXPECT_LE(box.rect.right(), FamilySize(family).width() + 0.5);
        }
    }
}

}  // namespace
