// The picture of the day: a cloud record of class "AstrobinImageOfTheDay" (its fields as JSON),
// read for the tonight screen's picture cell: the licence icon, the author, the pages on the
// picture site with the referral item, and where the picture lies on the sky.
#pragma once

#include <SkyConstants.h>

#include <nlohmann/json.hpp>

#include <optional>
#include <string>
#include <string_view>

namespace tonight {

constexpr double kArcsecondsPerRadian = kRadToArcsecFull;

// The application image of the record's "license_name": "copyright/cc-…" for the six Creative
// Commons names, "copyright/c" for any other text, empty when the name is missing or null.
std::string LicenceIconName(const nlohmann::json& record);
// "real_name" when it is a text, else "user" when that is one.
std::optional<std::string> PictureAuthor(const nlohmann::json& record);
// The URL with every query item named "r" dropped and "r" = "VANTRO" appended after the others.
std::string URLByAppendingVantroRefCode(std::string_view url);
// The author's page (site + "/users/" + "user") and the picture's page (site + "/" + "hash"),
// with the referral item; none when the field is missing or not a text.
std::optional<std::string> PictureAuthorPageURL(std::string_view site, const nlohmann::json& record);
std::optional<std::string> PicturePageURL(std::string_view site, const nlohmann::json& record);
std::string PictureSiteHomeURL(std::string_view site);
// The site's archive of past pictures (site + "/iotd/archive/"), with the referral item.
std::string PictureArchiveURL(std::string_view site);

// Where the picture lies on the sky: angles in radians, the chart's field in degrees.
struct PicturePlacement {
    double width = 0, height = 0;  // angular size
    double positionAngle = 0, ra = 0, dec = 0;  // J2000 centre
    double fieldOfViewDegrees = 0;  // 1.5 x the width
};
// True when "ra", "dec", "w", "h", "pixscale" and "orientation" are all numbers.
bool HasPlateSolution(const nlohmann::json& record);
std::optional<PicturePlacement> PlacementOf(const nlohmann::json& record);

}  // namespace tonight
