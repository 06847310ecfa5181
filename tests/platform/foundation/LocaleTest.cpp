// Counted phrases, dates, numbers and time zones in the interface languages, from ICU's locale
// data. The expected texts follow the published CLDR plural rules and formats.

#include <Calendar.h>
#include <DateFormatter.h>
#include <gtest/gtest.h>
#include <NumberFormatter.h>
#include <PluralFormatter.h>
#include <TimeZone.h>

#include <clocale>
#include <cstring>

namespace {

// 2024-03-10 20:30:00 UTC, a Sunday; 21:30 in Berlin (winter time).
constexpr double kSundayEvening = 1710102600;

// Dereferences the lookup without a check, so the id must be one that is known. The test for an
// unknown name calls named() itself.
fnd::TimeZone Zone(const char* id) { return *fnd::TimeZone::named(id); }

TEST(PluralFormatter, CountedPhrasesFollowEachLanguagesPluralRule)
{
    // Language, then plural category, then phrase; the count replaces %@. Each language lists just
    // the categories its whole numbers need here, and Japanese has a single form for all counts.
    const std::map<std::string, std::map<std::string, std::string>> forms = {
        {"en", {{"one", "%@ object"}, {"other", "%@ objects"}}},
        {"de", {{"one", "%@ Objekt"}, {"other", "%@ Objekte"}}},
        {"fr", {{"one", "%@ objet"}, {"other", "%@ objets"}}},
        {"ru", {{"one", "%@ объект"}, {"few", "%@ объекта"}, {"many", "%@ объектов"}, {"other", "%@ объекта"}}},
        {"ja", {{"other", "%@個の天体"}}},
    };
    struct Case {
        const char* language;
        long long count;
        const char* text;
    };
    // The counts sit where the rules part. French treats 0 as singular, while English and German
    // do not. In Russian the last digits decide: 1 and 21 take "one", 2 and 22 take "few", but 11
    // and 111 take "many" although they end in 1.
    const Case cases[] = {
        {"en", 1, "1 object"},
        {"en", 5, "5 objects"},
        {"en", 0, "0 objects"},
        {"en", 21, "21 objects"},
        {"de", 1, "1 Objekt"},
        {"de", 5, "5 Objekte"},
        {"de", 0, "0 Objekte"},
        {"fr", 0, "0 objet"},
        {"fr", 1, "1 objet"},
        {"fr", 2, "2 objets"},
        {"fr", 5, "5 objets"},
        {"ru", 1, "1 объект"},
        {"ru", 2, "2 объекта"},
        {"ru", 5, "5 объектов"},
        {"ru", 11, "11 объектов"},
        {"ru", 21, "21 объект"},
        {"ru", 22, "22 объекта"},
        {"ru", 111, "111 объектов"},
        {"ja", 1, "1個の天体"},
        {"ja", 5, "5個の天体"},
        {"en", 1234567, "1234567 objects"},  // plain digits, no grouping
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.language) + " " + std::to_string(c.count));
        // forms.at() throws for a language without an entry above, so a new case needs its forms
        // added too.
        EXPECT_EQ(fnd::PluralFormatter::format(fnd::Locale(c.language), c.count, forms.at(c.language)), c.text);
    }
    // With only a singular and a plural form, every category but "one" takes the plural.
    EXPECT_EQ(fnd::PluralFormatter::format(fnd::Locale("ru"), 2, "%@ Session", "%@ Sessions"), "2 Sessions");
    // Russian 21 falls into "one" and so takes the singular, where 2 falls into "few" and takes
    // the plural.
    EXPECT_EQ(fnd::PluralFormatter::format(fnd::Locale("ru"), 21, "%@ Session", "%@ Sessions"), "21 Session");
    // %ld works as the placeholder as well as %@.
    EXPECT_EQ(fnd::PluralFormatter::format(fnd::Locale("fr"), 0, "%ld Site", "%ld Sites"), "0 Site");
}

TEST(DateFormatter, DatesInEachLanguageAndZone)
{
    struct Case {
        const char* locale;
        fnd::DateFormatter::Style dateStyle;
        const char* text;
    };
    // Full adds the weekday to what Long shows. The Russian text has a narrow no-break space
    // before its last part, so an ordinary space there would fail the comparison.
    const Case cases[] = {
        {"en_US", fnd::DateFormatter::Style::Long, "March 10, 2024"},
        {"de_DE", fnd::DateFormatter::Style::Long, "10. März 2024"},
        {"fr_FR", fnd::DateFormatter::Style::Long, "10 mars 2024"},
        {"ru_RU", fnd::DateFormatter::Style::Long, "10 марта 2024\u202fг."},
        {"ja_JP", fnd::DateFormatter::Style::Long, "2024年3月10日"},
        {"de_DE", fnd::DateFormatter::Style::Full, "Sonntag, 10. März 2024"},
        {"fr_FR", fnd::DateFormatter::Style::Full, "dimanche 10 mars 2024"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.locale);
        fnd::DateFormatter formatter(fnd::Locale(c.locale), Zone("Europe/Berlin"));
        formatter.setDateStyle(c.dateStyle);
        EXPECT_EQ(formatter.stringFromDate(kSundayEvening), c.text);
    }

    // One formatter goes through three zones: changing the zone keeps the pattern and changes just
    // the clock reading.
    fnd::DateFormatter clock(fnd::Locale("de_DE"), Zone("Europe/Berlin"));
    clock.setDateFormat("HH:mm");
    EXPECT_EQ(clock.stringFromDate(kSundayEvening), "21:30");
    // Tokyo is nine hours ahead of UTC, so 20:30 becomes 05:30 on the next day.
    clock.setTimeZone(Zone("Asia/Tokyo"));
    EXPECT_EQ(clock.stringFromDate(kSundayEvening), "05:30");
    // The offset is in seconds, negative to the west: 3 h 30 min behind 20:30 UTC is 17:00.
    clock.setTimeZone(fnd::TimeZone::withOffset(-(3 * 3600 + 30 * 60)));
    EXPECT_EQ(clock.stringFromDate(kSundayEvening), "17:00");

    // The locale orders and punctuates the fields of a template itself.
    fnd::DateFormatter short_(fnd::Locale("en_US"), fnd::TimeZone::utc());
    short_.setLocalizedDateFormatFromTemplate("MMMd");
    EXPECT_EQ(short_.stringFromDate(kSundayEvening), "Mar 10");
    short_.setLocale(fnd::Locale("de_DE"));
    // The template is applied again after the change of locale, because the order of day and month
    // it yields depends on the locale in force.
    short_.setLocalizedDateFormatFromTemplate("MMMd");
    EXPECT_EQ(short_.stringFromDate(kSundayEvening), "10. März");
}

TEST(DateFormatter, ParsesOnlyTextThatMatchesThePatternWhole)
{
    // The fixed POSIX locale and UTC keep the parsing independent of the user's settings, so the
    // text maps back to exactly kSundayEvening.
    fnd::DateFormatter formatter(fnd::Locale("en_US_POSIX"), fnd::TimeZone::utc());
    formatter.setDateFormat("yyyy-MM-dd'T'HH:mm:ss");
    EXPECT_EQ(formatter.dateFromString("2024-03-10T20:30:00"), kSundayEvening);
    EXPECT_FALSE(formatter.dateFromString("2024-03-10T20:30:00 trailing"));
    // 30 February is refused, not rolled over to 1 March.
    EXPECT_FALSE(formatter.dateFromString("2024-02-30T20:30:00"));
    EXPECT_FALSE(formatter.dateFromString("yesterday"));
    EXPECT_EQ(fnd::DateFormatter().stringFromDate(0), "");  // no pattern, no styles
}

TEST(NumberFormatter, NumbersInEachLanguage)
{
    struct Case {
        const char* locale;
        const char* text;
    };
    // Grouping uses a narrow no-break space in French and a plain no-break space in Russian. They
    // look alike on screen, so they are written as escapes.
    const Case cases[] = {
        {"en_US", "1,234,567.891"},           {"de_DE", "1.234.567,891"}, {"fr_FR", "1\u202f234\u202f567,891"},
        {"ru_RU", "1\u00a0234\u00a0567,891"}, {"ja_JP", "1,234,567.891"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.locale);
        fnd::NumberFormatter decimal(fnd::Locale(c.locale), fnd::NumberFormatter::Style::Decimal);
        EXPECT_EQ(decimal.stringFromNumber(1234567.891), c.text);
        // The formatted text must parse back to the same double, which also proves that the
        // grouping characters are accepted on input.
        EXPECT_EQ(decimal.numberFromString(c.text), 1234567.891);
    }
    fnd::NumberFormatter plain(fnd::Locale("de_DE"));
    EXPECT_EQ(plain.stringFromNumber(100000.6), "100001");  // no style: no grouping, no fraction
    // The settings add up on one formatter. With two fraction digits 3.14159 is cut to "3,14";
    // with two integer digits as well, 5 is padded on both sides to "05,00".
    plain.setMinimumFractionDigits(2);
    EXPECT_EQ(plain.stringFromNumber(3.14159), "3,14");
    plain.setMinimumIntegerDigits(2);
    EXPECT_EQ(plain.stringFromNumber(5), "05,00");
    EXPECT_EQ(plain.decimalSeparator(), ",");
    // Leading digits are not enough: the whole text has to be a number.
    EXPECT_FALSE(plain.numberFromString("12abc"));
    EXPECT_FALSE(plain.numberFromString(""));
    fnd::NumberFormatter percent(fnd::Locale("fr_FR"), fnd::NumberFormatter::Style::Percent);
    // Percent style multiplies by 100, so 0.25 reads as 25, and French puts a no-break space
    // before the sign.
    EXPECT_EQ(percent.stringFromNumber(0.25), "25\u00a0%");
}

TEST(TimeZone, OffsetsDaylightSavingAndNames)
{
    const double january = 1704067200;  // 2024-01-01 00:00 UTC
    const double july = 1719792000;  // 2024-07-01 00:00 UTC
    const auto berlin = Zone("Europe/Berlin");
    // Offsets are seconds east of UTC and depend on the moment asked about: one hour in winter,
    // two in summer.
    EXPECT_EQ(berlin.offsetAt(january), 3600);
    EXPECT_EQ(berlin.offsetAt(july), 7200);
    EXPECT_FALSE(berlin.isDaylightSavingTime(january));
    EXPECT_TRUE(berlin.isDaylightSavingTime(july));
    EXPECT_EQ(Zone("Australia/Adelaide").offsetAt(january), 37800);  // half-hour zone in summer
    // 5 h 45 min, or 18000 + 2700 seconds, which shows that offsets are not rounded to half hours.
    EXPECT_EQ(Zone("Asia/Kathmandu").offsetAt(july), 20700);
    EXPECT_FALSE(fnd::TimeZone::named("Mars/Olympus_Mons"));

    const fnd::Locale english("en_US");
    // The name style picks the standard or daylight name without a date, while abbreviationAt()
    // below chooses by the moment it is given.
    EXPECT_EQ(berlin.localizedName(fnd::TimeZone::NameStyle::Daylight, english), "Central European Summer Time");
    EXPECT_EQ(berlin.localizedName(fnd::TimeZone::NameStyle::Standard, fnd::Locale("de_DE")),
              "Mitteleuropäische Normalzeit");
    const auto newYork = Zone("America/New_York");
    EXPECT_EQ(newYork.abbreviationAt(january, english), "EST");
    EXPECT_EQ(newYork.abbreviationAt(july, english), "EDT");
    // A fixed offset has no summer time: 5 h 30 min stays 19800 seconds in July.
    EXPECT_EQ(fnd::TimeZone::withOffset(19800).offsetAt(july), 19800);
}

// Components are given as year, month, day, hour, minute and second. For the skipped time in
// March, 02:30 read at one hour ahead of UTC is 01:30 UTC, an instant that Berlin clocks show as
// 03:30.
TEST(Calendar, CivilTimesInAZoneAndBack)
{
    const auto berlin = Zone("Europe/Berlin");
    // 1 January 2016 22:00 in Berlin is 21:00 UTC.
    EXPECT_EQ(fnd::Calendar::dateFromComponents({2016, 1, 1, 22, 0, 0}, berlin), 1451682000.0);
    // A wall time skipped by the change to summer time takes the offset before the change.
    EXPECT_EQ(fnd::Calendar::dateFromComponents({2024, 3, 31, 2, 30, 0}, berlin), 1711848600.0);
    // A field out of range gives no date at all: neither day 30 of February, month 13 nor hour 24
    // is carried into the next larger unit.
    EXPECT_FALSE(fnd::Calendar::dateFromComponents({2024, 2, 30, 12, 0, 0}, berlin));
    EXPECT_FALSE(fnd::Calendar::dateFromComponents({2024, 13, 1, 12, 0, 0}, berlin));
    EXPECT_FALSE(fnd::Calendar::dateFromComponents({2024, 1, 1, 24, 0, 0}, berlin));
    // 29 February exists in 2024, and the half second survives into the result.
    EXPECT_EQ(fnd::Calendar::dateFromComponents({2024, 2, 29, 0, 0, 12.5}, fnd::TimeZone::utc()), 1709164812.5);

    // A quarter second has an exact binary form, but added to a large timestamp it tests that the
    // fraction is kept apart from the whole seconds.
    const auto c = fnd::Calendar::componentsFromDate(kSundayEvening + 0.25, berlin);
    EXPECT_EQ(c.year, 2024);
    EXPECT_EQ(c.month, 3);
    EXPECT_EQ(c.day, 10);
    EXPECT_EQ(c.hour, 21);
    EXPECT_EQ(c.minute, 30);
    EXPECT_DOUBLE_EQ(c.second, 0.25);
    // Weekdays count from 1 for Sunday.
    EXPECT_EQ(c.weekday, 1);
}

TEST(Locale, IdentifiersFromTheEnvironmentFormAndTheProcessLocaleIsLeftAlone)
{
    // With a null argument setlocale() just queries. The answer is copied because a later call may
    // overwrite the buffer it points to.
    const std::string before = std::setlocale(LC_ALL, nullptr);
    // The encoding suffix is dropped, a hyphen becomes an underscore, and "C" maps to the POSIX
    // locale.
    EXPECT_EQ(fnd::Locale("de_DE.UTF-8").identifier(), "de_DE");
    EXPECT_EQ(fnd::Locale("pt-BR").identifier(), "pt_BR");
    EXPECT_EQ(fnd::Locale("C").identifier(), "en_US_POSIX");
    EXPECT_EQ(fnd::Locale("ru_RU").languageCode(), "ru");
    // The current locale is shared by the whole process. A Locale built without an argument
    // follows it, hence the French comma in "1,5" below.
    fnd::Locale::setCurrent("fr_FR");
    EXPECT_EQ(fnd::Locale::current().identifier(), "fr_FR");
    EXPECT_EQ(fnd::NumberFormatter(fnd::Locale(), fnd::NumberFormatter::Style::Decimal).stringFromNumber(1.5), "1,5");
    fnd::Locale::setCurrent("");
    EXPECT_EQ(std::setlocale(LC_ALL, nullptr), before);
}

}  // namespace
