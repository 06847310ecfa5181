/*
 * Builds one day's sky data into a view tree for one of three widget sizes, then has it laid out
 * and painted. DrawEntry copies the entry, replaces control characters in the copy's texts, and
 * asks ZenitharaWidgetEntryView for the family's layout. That layout nests the smaller views'
 * bodies over a gradient and wraps regions in links. The body methods keep no state and do no
 * drawing: they return nodes, and Draw does the measuring and painting once the whole tree exists.
 */
#include "WidgetViews.h"

#include "WidgetAssets.h"

#include <QCoreApplication>

namespace widget {

namespace {

// The text is also the lookup key in the "Widget" context; Qt hands it back unchanged when no
// translation is found, so a missing entry still shows something.
std::string Localized(const char* text) { return QCoreApplication::translate("Widget", text).toStdString(); }

QColor White(double opacity)
{
    QColor colour(Qt::white);
    colour.setAlphaF(float(opacity));
    return colour;
}

View SmallText(std::string text, QColor colour = Qt::white) { return Text(std::move(text), {12, colour}); }

// The Sun and Moon block of the medium and large layouts.
View SunAndMoonLink(const SunInfo& sun, const MoonInfo& moon)
{
    // The padding sits inside the link, so the 15 points on each side belong to the tappable area.
    return Link(Padding(HStack(VAlign::center, std::nullopt, {SunInfoView{sun}.body(), MoonInfoView{moon}.body()}),
                        Edges::horizontal(15)),
                kSunAndMoonURL);
}

// A body image in its square, at fixed size, beside its rows.
View BodyInfo(const char* image, std::vector<View> rows)
{
    // The frame reserves 56 by 56 without scaling the image, and the fixed size keeps that square
    // when the row is short of room, so the texts give way instead.
    return HStack(VAlign::center, 2,
                  {FixedSize(Frame(Image(image), 56, 56)), VStack(HAlign::center, 5, std::move(rows))});
}

}  // namespace

QSizeF FamilySize(WidgetFamily family)
{
    // With no default label, compilers can warn about a family added to the enum but not handled
    // here. Large leaves the switch and takes the size below.
    switch (family) {
    case WidgetFamily::small: return {170, 170};
    case WidgetFamily::medium: return {364, 170};
    case WidgetFamily::large: break;
    }
    return {364, 382};
}

std::optional<WidgetFamily> FamilyNamed(const std::string& name)
{
    // The match is exact and case-sensitive: "Small" gives none.
    if (name == "small") return WidgetFamily::small;
    if (name == "medium") return WidgetFamily::medium;
    if (name == "large") return WidgetFamily::large;
    return std::nullopt;
}

View GradientBackgroundView::body() const
{
    return LinearGradient(WidgetAssets::colourOrMarker("GradientTop"), WidgetAssets::colourOrMarker("GradientBottom"));
}

View TinyInfoView::body() const
{
    const char* image = icon == Icon::up ? "Arrow-up" : icon == Icon::down ? "Arrow-down" : "Illumination-duotone";
    // One line that may shrink to half size, from 12 down to 6 points, so a long time or
    // percentage fits beside its icon.
    TextStyle style{12, Qt::white, 1, 0.5};
    return HStack(VAlign::center, 5, {Image(image), Text(label, style), Spacer()});
}

View SunInfoView::body() const
{
    return BodyInfo("Sun-duotone", {TinyInfoView{TinyInfoView::Icon::up, info.riseTime}.body(),
                                    TinyInfoView{TinyInfoView::Icon::down, info.setTime}.body()});
}

View MoonInfoView::body() const
{
    return BodyInfo("Moon", {TinyInfoView{TinyInfoView::Icon::up, info.riseTime}.body(),
                             TinyInfoView{TinyInfoView::Icon::down, info.setTime}.body(),
                             TinyInfoView{TinyInfoView::Icon::illumination, info.illumination}.body()});
}

View TonightEventView::body() const
{
    // A missing event still yields a full card with placeholders, so the layout around it keeps
    // its structure.
    const std::string title = tonightEvent ? tonightEvent->title : Localized("---");
    const std::string text = tonightEvent ? tonightEvent->body : Localized("---");
    View content = VStack(
        HAlign::leading, 10,
        {HStack(VAlign::center, std::nullopt,
                {SmallText(title, WidgetAssets::colourOrMarker("Blue30")), Image("Angle-right-12x12"), Spacer()}),
         SmallText(text)});
    // Zero to unbounded in both directions makes the frame take all the room offered, which pins
    // the text to the top leading corner instead of centring it in the card.
    View framed = FlexibleFrame(Padding(std::move(content), Edges::all(10)), {0, kUnbounded, 0, kUnbounded},
                                {HAlign::leading, VAlign::top});
    View card = ZStack({}, {Fill(White(0.05)), std::move(framed)});
    // The height cap leaves 66 - 2 * 10 = 46 points for the title and text inside the padding. The
    // clip goes outside the cap, so it rounds the corners of the card at its final height.
    return ClipRoundedRect(
        FlexibleFrame(std::move(card), {std::nullopt, std::nullopt, std::nullopt, kTonightCardMaxHeight},
                      {HAlign::leading, VAlign::center}),
        12);
}

View UpcomingEventsView::body() const
{
    View header = Padding(
        HStack(VAlign::center, std::nullopt,
               {HStack(VAlign::center, std::nullopt,
                       {Text(Localized("Upcoming Events"), {16, Qt::white}), Image("Angle-right-16x16"), Spacer()}),
                Spacer()}),
        Edges::vertical(10));
    // Equal minimum and maximum heights make a line exactly 1 point thick across the offered
    // width; the bottom padding adds 10 points before the rows.
    View separator = Padding(FlexibleFrame(Fill(White(0.05)), {std::nullopt, kUnbounded, 1, 1}), {0, 0, 10, 0});
    std::vector<View> rows;
    // A missing list and an empty one both lead to the single placeholder row, which has no link.
    if (upcomingEvents && !upcomingEvents->empty()) {
        for (const UpcomingEvent& event : *upcomingEvents)
            rows.push_back(Link(HStack(VAlign::center, std::nullopt,
                                       {SmallText(event.title), Spacer(), SmallText(event.formattedTime, White(0.5))}),
                                kEventURL));
    } else {
        rows.push_back(HStack(VAlign::center, std::nullopt, {SmallText(Localized("---"))}));
    }
    // The header with its separator and the event rows carry separate links side by side, so a
    // caller should not need to wrap this view in another one.
    return VStack(HAlign::center, std::nullopt,
                  {Link(VStack(HAlign::center, 0, {std::move(header), std::move(separator)}), kEventsURL),
                   VStack(HAlign::center, 10, std::move(rows))});
}

View SmallWidgetView::body() const
{
    // The edges run top, leading, bottom, trailing: of the 170 points of width, 170 - 10 - 5 = 155
    // remain for the content.
    View content = Padding(VStack(HAlign::center, 10, {SunInfoView{sunInfo}.body(), MoonInfoView{moonInfo}.body()}),
                           {0, 10, 0, 5});
    return ZStack({}, {GradientBackgroundView{}.body(), Link(std::move(content), kSunAndMoonURL)});
}

View MediumWidgetView::body() const
{
    // The two side paddings add up for the Sun and Moon block: 364 - 2 * 12 - 2 * 15 = 310 points,
    // while the card gets 340.
    View content =
        Padding(VStack(HAlign::center, 5,
                       {SunAndMoonLink(sunInfo, moonInfo), Link(TonightEventView{tonightEvent}.body(), kCalendarURL)}),
                Edges::horizontal(12));
    return ZStack({}, {GradientBackgroundView{}.body(), std::move(content)});
}

View LargeWidgetView::body() const
{
    // The card's 10 points of top padding lie inside its link, so that gap opens the calendar too.
    // The events view is padded without a link because it brings its own.
    View content = Padding(VStack(HAlign::center, 5,
                                  {SunAndMoonLink(sunInfo, moonInfo),
                                   Link(Padding(TonightEventView{tonightEvent}.body(), {10, 0, 0, 0}), kCalendarURL),
                                   Padding(UpcomingEventsView{upcomingEvents}.body(), {10, 0, 0, 0})}),
                           Edges::horizontal(12));
    return ZStack({}, {GradientBackgroundView{}.body(), std::move(content)});
}

View ZenitharaWidgetEntryView::body() const
{
    const WidgetDailyData& day = entry.dailyData;
    switch (family) {
    case WidgetFamily::small: return SmallWidgetView{day.sun, day.moon}.body();
    case WidgetFamily::medium: return MediumWidgetView{day.sun, day.moon, day.tonight}.body();
    case WidgetFamily::large: break;
    }
    return LargeWidgetView{day.sun, day.moon, day.tonight, day.upcomingEvents}.body();
}

namespace {

// The text as the widget shows it: control characters (but line breaks) become spaces, which the
// fonts draw without looking through every fallback font for a glyph.
void Shown(std::string& text)
{
    // The cast matters where char is signed: bytes of multi-byte UTF-8 characters would be
    // negative, count as below 0x20 and be overwritten. Each replacement is one byte for one byte,
    // so the length stays the same; a tab becomes a space.
    for (char& c : text)
        if ((static_cast<unsigned char>(c) < 0x20 && c != '\n') || c == 0x7F) c = ' ';
}

}  // namespace

Drawing DrawEntry(const SkyDailyEntry& entry, WidgetFamily family, QPainter* painter)
{
    const QSizeF size = FamilySize(family);
    // The views copy their strings from the entry, so the replacement has to happen on this copy
    // before the tree is built. A text field added to the day's data needs its own call to Shown
    // below.
    SkyDailyEntry shown = entry;
    WidgetDailyData& day = shown.dailyData;
    for (std::string* text :
         {&day.sun.riseTime, &day.sun.setTime, &day.moon.riseTime, &day.moon.setTime, &day.moon.illumination})
        Shown(*text);
    if (day.tonight) {
        Shown(day.tonight->title);
        Shown(day.tonight->body);
    }
    if (day.upcomingEvents)
        for (UpcomingEvent& event : *day.upcomingEvents) {
            Shown(event.title);
            Shown(event.formattedTime);
        }
    // The rectangle starts at the origin, so the returned link and text boxes are relative to the
    // widget's top left corner.
    return Draw(ZenitharaWidgetEntryView{shown, family}.body(), QRectF(QPointF(0, 0), size), painter);
}

}  // namespace widget
