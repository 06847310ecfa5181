// The picture of the day's record: licence icons, the author, the pages with the referral item,
// and the picture's size and place on the sky from its plate solution.
#include "PictureOfTheDay.h"

#include <gtest/gtest.h>

namespace {

using nlohmann::json;

// Feeds small hand-written JSON records to the picture-of-the-day functions and compares the text,
// addresses and numbers they return. The tests use no window, network or shared state, and each
// builds its own input, so their order does not matter. Null values and missing keys are tried
// beside filled ones, because a record may lack any of them and the functions must then give an
// empty result.
TEST(PictureOfTheDay, LicenceIconsAndAuthor)
{
    const struct {
        json licence;
        const char* icon;
    } licences[] = {
        {"ATTRIBUTION_NON_COMMERCIAL_SHARE_ALIKE", "copyright/cc-by-nc-sa"},
        {"ATTRIBUTION_NON_COMMERCIAL", "copyright/cc-by-nc"},
        {"ATTRIBUTION_NON_COMMERCIAL_NO_DERIVS", "copyright/cc-by-nc-nd"},
        {"ATTRIBUTION", "copyright/cc-by"},
        {"ATTRIBUTION_SHARE_ALIKE", "copyright/cc-by-sa"},
        {"ATTRIBUTION_NO_DERIVS", "copyright/cc-by-nd"},
        {"ALL_RIGHTS_RESERVED", "copyright/c"},
        {"attribution", "copyright/c"},
        {nullptr, ""},
    };
    for (const auto& c : licences)
        EXPECT_EQ(tonight::LicenceIconName({{"license_name", c.licence}}), c.icon) << c.licence;
    EXPECT_EQ(tonight::LicenceIconName(json::object()), "");

    EXPECT_EQ(tonight::PictureAuthor({{"real_name", "Ana Ruiz"}, {"user", "aruiz"}}), "Ana Ruiz");
    EXPECT_EQ(tonight::PictureAuthor({{"real_name", nullptr}, {"user", "aruiz"}}), "aruiz");
    EXPECT_EQ(tonight::PictureAuthor({{"real_name", nullptr}, {"user", nullptr}}), std::nullopt);
}

TEST(PictureOfTheDay, PagesCarryOneReferralItemAfterTheOthers)
{
    // Existing r items are dropped, even repeated ones, and the new one goes last but before a
    // fragment. Names are compared whole, so rr=1 stays.
    const struct {
        const char* url;
        const char* expected;
    } urls[] = {
        {"https://pictures.test/", "https://pictures.test/?r=VANTRO"},
        {"https://pictures.test/abc/?a=1&r=OTHER&b=2&r=X", "https://pictures.test/abc/?a=1&b=2&r=VANTRO"},
        {"https://pictures.test/abc/?r=VANTRO", "https://pictures.test/abc/?r=VANTRO"},
        {"https://pictures.test/abc/?rr=1#top", "https://pictures.test/abc/?rr=1&r=VANTRO#top"},
    };
    for (const auto& c : urls) EXPECT_EQ(tonight::URLByAppendingVantroRefCode(c.url), c.expected) << c.url;

    const json record = {{"user", "a ruiz"}, {"hash", "x7k2q"}};
    EXPECT_EQ(tonight::PictureAuthorPageURL("https://pictures.test", record),
              "https://pictures.test/users/a%20ruiz?r=VANTRO");
    EXPECT_EQ(tonight::PicturePageURL("https://pictures.test/", record), "https://pictures.test/x7k2q?r=VANTRO");
    EXPECT_EQ(tonight::PictureSiteHomeURL("https://pictures.test"), "https://pictures.test/?r=VANTRO");
    EXPECT_FALSE(tonight::PictureAuthorPageURL("https://pictures.test", {{"user", nullptr}}));
    EXPECT_FALSE(tonight::PicturePageURL("https://pictures.test", json::object()));
}

TEST(PictureOfTheDay, PlateSolutionGivesSizeAndField)
{
    // At 1 arcsecond per pixel, 4000 pixels span 4000 / 3600 = 1.111 degrees, or 0.01939 radians.
    // The field is 1.5 times that, 1.667 degrees.
    json record = {{"ra", 83.82}, {"dec", -5.39}, {"w", 4000}, {"h", 3000}, {"pixscale", 1.0}, {"orientation", 90}};
    const std::optional<tonight::PicturePlacement> p = tonight::PlacementOf(record);
    ASSERT_TRUE(p);
    EXPECT_NEAR(p->width, 0.01939, 5e-6);
    EXPECT_NEAR(p->height, 0.01454, 5e-6);
    EXPECT_NEAR(p->width * 180 / M_PI, 1.111, 5e-4);
    EXPECT_NEAR(p->fieldOfViewDegrees, 1.667, 5e-4);
    EXPECT_NEAR(p->positionAngle, M_PI / 2, 1e-12);
    EXPECT_NEAR(p->ra, 83.82 * M_PI / 180, 1e-12);
    // One missing value is enough to refuse the solution, whether its key holds null or is absent.
    for (const char* key : {"ra", "dec", "w", "h", "pixscale", "orientation"}) {
        json partial = record;
        partial[key] = nullptr;
        EXPECT_FALSE(tonight::HasPlateSolution(partial)) << key;
        partial.erase(key);
        EXPECT_FALSE(tonight::PlacementOf(partial)) << key;
    }
}

}  // namespace
