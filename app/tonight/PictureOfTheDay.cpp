/*
 * Reads a picture's JSON record and derives what is needed to show it: licence icon, author, page
 * addresses and its placement on the sky. Text fields go through textOf, which treats a missing or
 * non-string value as absent. Each address built here ends in URLByAppendingVantroRefCode, and
 * PlacementOf relies on HasPlateSolution before it reads a number.
 */
#include "PictureOfTheDay.h"
#include "SkyConstants.h"

#include <QString>
#include <QUrl>
#include <QUrlQuery>

#include <array>
#include <cmath>
#include <utility>

namespace tonight {
namespace {

std::optional<std::string> textOf(const nlohmann::json& record, const char* key)
{
    if (!record.is_object()) return std::nullopt;
    const auto it = record.find(key);
    if (it == record.end() || !it->is_string()) return std::nullopt;
    return it->get<std::string>();
}

// Throws when the key is missing or not a number, so HasPlateSolution must have accepted the
// record first.
double numberOf(const nlohmann::json& record, const char* key) { return record.at(key).get<double>(); }

std::string joinPath(std::string_view site, const std::string& path)
{
    std::string url(site);
    while (!url.empty() && url.back() == '/') url.pop_back();
    // The whole path is percent-encoded, including any "/" in it, so it forms a single segment.
    // PictureAuthorPageURL therefore adds the user name as a separate step.
    return url + "/" + QUrl::toPercentEncoding(QString::fromStdString(path)).toStdString();
}

}  // namespace

std::string LicenceIconName(const nlohmann::json& record)
{
    static constexpr std::array<std::pair<const char*, const char*>, 6> kIcons = {{
        {"ATTRIBUTION_NON_COMMERCIAL_SHARE_ALIKE", "copyright/cc-by-nc-sa"},
        {"ATTRIBUTION_NON_COMMERCIAL", "copyright/cc-by-nc"},
        {"ATTRIBUTION_NON_COMMERCIAL_NO_DERIVS", "copyright/cc-by-nc-nd"},
        {"ATTRIBUTION", "copyright/cc-by"},
        {"ATTRIBUTION_SHARE_ALIKE", "copyright/cc-by-sa"},
        {"ATTRIBUTION_NO_DERIVS", "copyright/cc-by-nd"},
    }};
    const std::optional<std::string> licence = textOf(record, "license_name");
    if (!licence) return {};
    for (const auto& [name, icon] : kIcons)
        if (*licence == name) return icon;
    return "copyright/c";
}

std::optional<std::string> PictureAuthor(const nlohmann::json& record)
{
    // An empty "real_name" is still a string and is used; "user" is consulted only when the field
    // is absent or not text.
    if (std::optional<std::string> name = textOf(record, "real_name")) return name;
    return textOf(record, "user");
}

std::string URLByAppendingVantroRefCode(std::string_view url)
{
    QUrl parsed(QString::fromUtf8(url.data(), qsizetype(url.size())));
    QUrlQuery query(parsed);
    // Any "r" already present is removed first, so the result has exactly one: "?r=abc&p=2"
    // becomes "?p=2&r=VANTRO".
    query.removeAllQueryItems(QStringLiteral("r"));
    query.addQueryItem(QStringLiteral("r"), QStringLiteral("VANTRO"));
    parsed.setQuery(query);
    return parsed.toString(QUrl::FullyEncoded).toStdString();
}

std::optional<std::string> PictureAuthorPageURL(std::string_view site, const nlohmann::json& record)
{
    const std::optional<std::string> user = textOf(record, "user");
    if (!user) return std::nullopt;
    return URLByAppendingVantroRefCode(joinPath(site, "users") + "/" +
                                       QUrl::toPercentEncoding(QString::fromStdString(*user)).toStdString());
}

std::optional<std::string> PicturePageURL(std::string_view site, const nlohmann::json& record)
{
    const std::optional<std::string> hash = textOf(record, "hash");
    if (!hash) return std::nullopt;
    return URLByAppendingVantroRefCode(joinPath(site, *hash));
}

std::string PictureSiteHomeURL(std::string_view site)
{
    std::string url(site);
    while (!url.empty() && url.back() == '/') url.pop_back();
    return URLByAppendingVantroRefCode(url + "/");
}

std::string PictureArchiveURL(std::string_view site)
{
    std::string url(site);
    while (!url.empty() && url.back() == '/') url.pop_back();
    return URLByAppendingVantroRefCode(url + "/iotd/archive/");
}

bool HasPlateSolution(const nlohmann::json& record)
{
    if (!record.is_object()) return false;
    // All six values are required, because PlacementOf reads them without further checks. Integers
    // and fractions both count as numbers.
    for (const char* key : {"ra", "dec", "w", "h", "pixscale", "orientation"}) {
        const auto it = record.find(key);
        if (it == record.end() || !it->is_number()) return false;
    }
    return true;
}

std::optional<PicturePlacement> PlacementOf(const nlohmann::json& record)
{
    if (!HasPlateSolution(record)) return std::nullopt;
    constexpr double kRadian = kDegToRadFull;
    PicturePlacement p;
    const double scale = numberOf(record, "pixscale");
    // Pixels times arcseconds per pixel, converted to radians: 3600 pixels at a scale of 1 span
    // 3600 arcseconds, which is one degree or about 0.01745.
    p.width = numberOf(record, "w") * scale / kArcsecondsPerRadian;
    p.height = numberOf(record, "h") * scale / kArcsecondsPerRadian;
    p.positionAngle = numberOf(record, "orientation") * kRadian;
    p.ra = numberOf(record, "ra") * kRadian;
    p.dec = numberOf(record, "dec") * kRadian;
    // Half as much again as the picture's width, back in degrees, so a picture one degree wide
    // gets a field of 1.5. The height plays no part.
    p.fieldOfViewDegrees = p.width / kRadian * 1.5;
    return p;
}

}  // namespace tonight
